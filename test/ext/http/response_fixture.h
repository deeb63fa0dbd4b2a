// Test helper: a started environment over the language's module
// library with the HTTP library's module files, their dlopen reaching
// the library this test is linked with.
#pragma once

#include <string>
#include "control_fixture.h"

class ResponseTest : public ControlTest {
protected:
  void SetUp () override
  {
    ControlTest::SetUp();
    if (! env_)
      return;
    namespace fs = std::filesystem;
    fs::path source = fs::path(TYX_TEST_DIR) / "../lib/tyx/0.1";
    for (const char *name : {"buf.tyx", "http/response.tyx",
                             "http/mime_type.tyx"}) {
      fs::create_directories((dir_ / "lib/tyx/0.1" / name).parent_path());
      fs::copy_file(source / name, dir_ / "lib/tyx/0.1" / name);
    }
    for (const char *lib : {"libtyx_http.so", "libtyx_http_debug.so"})
      fs::create_symlink(fs::path(TYX_BUILD_DIR) / "lib" / lib,
                         dir_ / "lib" / lib);
  }

  void require (const char *module)
  {
    ASSERT_TRUE(env_module_load(env_, sym_1(module))) << err();
    ASSERT_EQ(err(), "");
  }

  static Tag str (const std::string &text)
  {
    Tag t;
    EXPECT_TRUE(tag_init_str_alloc_copy(&t, text.size(), text.data()));
    return t;
  }

  // A path in the test's own directory.
  std::string path (const char *name) { return (dir_ / name).string(); }
};
