// Test helper: a started environment over the language's own library,
// with the control builtins bound as the language binds them, and
// forms read from program text.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include "started.h"

class ControlTest : public Started {
protected:
  void write_library () override
  {
    std::string lib = TYX_TEST_DIR "/../lib/tyx/0.1/";
    write_lib("tyx.facts", slurp(lib + "tyx.facts"));
    write_lib("init.tyx", slurp(lib + "init.tyx") + kBindings);
  }

  static std::string slurp (const std::string &path)
  {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // A form read from text; Void (and a failed assertion) when the
  // text does not read as one value.
  Tag form (const char *text)
  {
    Tag t = {};
    EXPECT_NE(tag_init_1(&t, text), nullptr) << text << "\n" << err();
    return t;
  }

  // Reads and evaluates a text; true with the value in *dest.
  bool eval (const char *text, Tag *dest)
  {
    Tag f = form(text);
    bool ok = env_eval_tag(env_, &f, dest);
    tag_clean(&f);
    return ok;
  }

  // The value of a text printed as program text, or "<failed>".
  std::string run (const char *text)
  {
    Tag value;
    if (! eval(text, &value))
      return "<failed>";
    std::string s = print(value);
    tag_clean(&value);
    return s;
  }

  static std::string print (const Tag &value)
  {
    Buf *buf = buf_new_alloc(1 << 12);
    Sw r = buf_inspect_tag(buf, &value);
    std::string text = r < 0 ? "<unprintable>" : buf_text(buf);
    buf_delete(buf);
    return text;
  }

  void expect_stacks_empty ()
  {
    EXPECT_EQ(env_->unwind_protect, nullptr);
    EXPECT_EQ(env_->block, nullptr);
    EXPECT_EQ(env_->loop_context, nullptr);
    EXPECT_EQ(env_->stacktrace, nullptr);
    EXPECT_FALSE(env_->silence_errors);
    EXPECT_EQ(env_->frame, frame_);
  }

  void SetUp () override
  {
    Started::SetUp();
    if (env_)
      frame_ = env_->frame;
  }

  Frame *frame_ = nullptr;

  static constexpr const char *kBindings = R"(
defspecial_operator block = cfn Tag "tyx_block" (Tag, Tag, Result)
defspecial_operator return = cfn Void "tyx_return" (Tag)
defspecial_operator return_from = cfn Void "tyx_return_from" (Sym, Tag)
defspecial_operator break = cfn Void "tyx_break" ()
defspecial_operator continue = cfn Void "tyx_continue" ()
defspecial_operator match = cfn Tag "tyx_match" (Tag, Map, Result)
defspecial_operator while = cfn Tag "tyx_while" (Tag, Tag, Result)
defspecial_operator and = cfn Tag "tyx_and" (Tag, Tag, Result)
defspecial_operator or = cfn Tag "tyx_or" (Tag, Tag, Result)
defspecial_operator let = cfn Tag "tyx_let" (Tag, Tag, Result)
defspecial_operator unwind_protect =
  cfn Tag "tyx_unwind_protect" (Tag, Tag, Result)
defspecial_operator if_then_else =
  cfn Tag "tyx_if_then_else" (Tag, Tag, Tag, Result)
defspecial_operator quote_cfn = cfn Tag "tyx_quote_cfn" (Sym, Result)
def identity = cfn Tag "tyx_identity" (Tag, Result)
def stacktrace = cfn List "tyx_stacktrace" (Result)
def puts = cfn Sw "io_inspect" (Tag)
)";
};
