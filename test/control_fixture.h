// Test helper: a started environment over the language's own library,
// with the control builtins bound as the language binds them, and
// forms read from program text.
#pragma once

#include <string>
#include "started.h"

class ControlTest : public Started {
protected:
  ControlTest () { module_library_ = true; }

  // A form read from text; Void (and a failed assertion) when the
  // text does not read as one value.
  Tag form (const char *text)
  {
    Tag t = {};
    if (! tag_init_1(&t, text)) {
      ADD_FAILURE() << text << "\n" << err();
      return Tag{};
    }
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

  // Reports that end the process go to the real standard error, where
  // a death test reads them.
  void err_to_stderr ()
  {
    Buf *buf = buf_new_alloc(1024);
    buf_file_open_w(buf, stderr);
    buf_delete(env_->err);
    env_->err = buf;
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
    if (! env_)
      return;
    frame_ = env_->frame;
    // A printer for the tests, loaded in the root module.
    write_lib("control.tyx", kBindings);
    std::string path = lib_path("control.tyx");
    Str s;
    str_init_1(&s, nullptr, path.c_str());
    ASSERT_TRUE(env_load(env_, &s)) << err();
    ASSERT_EQ(err(), "");
  }

  Frame *frame_ = nullptr;

  // The control forms are bound by the module library itself.
  static constexpr const char *kBindings = R"(
def show = cfn Sw "io_inspect" (Tag)
)";
};
