// Test helper: a started environment over the language's module
// library with its URL, HTTP.Request and HTTP.Upload modules loaded
// (their native library is this program's own), working in the test's
// temporary directory so that uploads land there.
#pragma once

#include <unistd.h>
#include <climits>
#include <string>
#include "started.h"
#include "http/request.h"
#include "http/url.h"

class HttpTest : public Started {
protected:
  HttpTest () { module_library_ = true; }

  void SetUp () override
  {
    Started::SetUp();
    if (! env_)
      return;
    namespace fs = std::filesystem;
    fs::path source = fs::path(TYX_TEST_DIR) / "../lib/tyx/0.1";
    for (const char *name : {"buf.tyx", "url.tyx", "http/request.tyx",
                             "http/upload.tyx"}) {
      fs::create_directories((dir_ / "lib/tyx/0.1" / name).parent_path());
      fs::copy_file(source / name, dir_ / "lib/tyx/0.1" / name);
    }
    // The modules open "../../libtyx_http.so" from the library folder.
    for (const char *lib : {"libtyx_http.so", "libtyx_http_debug.so"})
      fs::create_symlink(fs::path(TYX_BUILD_DIR) / "lib" / lib,
                        dir_ / "lib" / lib);
    ASSERT_NE(getcwd(cwd_, sizeof(cwd_)), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    for (const char *module : {"URL", "HTTP.Request"})
      ASSERT_TRUE(module_load(sym_1(module))) << module << err();
    ASSERT_EQ(err(), "");
  }

  void TearDown () override
  {
    if (cwd_[0])
      EXPECT_EQ(chdir(cwd_), 0);
    Started::TearDown();
  }

  // Evaluates program text, such as a changed setting.
  bool eval (const char *text)
  {
    Tag form, value;
    if (! tag_init_1(&form, text))
      return false;
    bool ok = env_eval_tag(env_, &form, &value);
    tag_clean(&form);
    if (ok)
      tag_clean(&value);
    return ok;
  }

  // Program text of a value.
  static std::string print (const Tag *tag)
  {
    Buf *buf = buf_new_alloc(1 << 16);
    Sw r = buf_inspect_tag(buf, tag);
    std::string text = r < 0 ? "<unprintable>" : buf_text(buf);
    buf_delete(buf);
    return text;
  }

  static Str str (const std::string &text)
  {
    Str s;
    str_init(&s, nullptr, text.size(), text.data());
    return s;
  }

  // The request record of a parsed struct; NULL for Void.
  static const HTTPRequest * request (const Tag *tag)
  {
    if (tag->type != TAG_PSTRUCT)
      return nullptr;
    return static_cast<const HTTPRequest *>(tag->data.pstruct->data);
  }

  static std::string text (const Str *s)
  {
    return std::string(s->ptr, s->size);
  }

  char cwd_[PATH_MAX] = "";
};
