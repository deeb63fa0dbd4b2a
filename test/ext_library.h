// Test helper: a started environment over the language's own library
// and the module files of extension libraries, whose dlopen paths
// reach the built libraries.
#pragma once

#include <initializer_list>
#include <string>
#include "control_fixture.h"

class ExtLibrary : public ControlTest {
protected:
  // Copies the module files into the library directory, links the
  // library's release and debug builds where their dlopen path leads
  // ("../../NAME.so") and requires the modules in order.
  void install (const char *library,
                std::initializer_list<const char *> files,
                std::initializer_list<const char *> modules)
  {
    namespace fs = std::filesystem;
    fs::path source = fs::path(TYX_TEST_DIR) / "../lib/tyx/0.1";
    for (const char *f : files) {
      fs::create_directories((dir_ / "lib/tyx/0.1" / f).parent_path());
      fs::copy_file(source / f, dir_ / "lib/tyx/0.1" / f);
    }
    for (const char *suffix : {".so", "_debug.so"}) {
      std::string name = std::string(library) + suffix;
      fs::path link = dir_ / "lib" / name;
      if (! fs::exists(link))
        fs::create_symlink(fs::path(TYX_BUILD_DIR) / "lib" / name, link);
    }
    for (const char *m : modules) {
      std::string text = std::string("require(") + m + ")";
      Tag value{};
      ASSERT_TRUE(eval(text.c_str(), &value)) << err();
      tag_clean(&value);
    }
    ASSERT_EQ(err(), "");
  }
};
