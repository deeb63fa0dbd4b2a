// Test helper: a started environment over a library directory of its
// own in a temporary directory, with memory Bufs for output and error
// so that tests read back exactly what was written.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <gtest/gtest.h>
#include <libtyx/tyx.h>

class Started : public ::testing::Test {
protected:
  void SetUp () override;
  void TearDown () override;

  // What the error (output) Buf received since the last call.
  std::string err ();
  std::string out ();

  // Writes a file of the library directory.
  void write_lib (const std::string &name, const std::string &text);
  std::string lib_path (const std::string &name);

  // Values made on the spot.
  static Tag u8 (U8 v);
  static Tag ident (const char *text);
  static Tag sym (const char *text);
  static Tag mident (const char *module, const char *text);
  void bind (const char *name, const Tag &value);

  // Set in a fixture's constructor to start over a copy of the
  // language's own module library instead of empty TYX and Init.
  bool module_library_ = false;

  std::filesystem::path dir_;
  std::string prog_;
  const char *args_[2] = {};
  Env *env_ = nullptr;
  Buf *saved_out_ = nullptr;
  Buf *saved_err_ = nullptr;
};

std::string buf_text (const Buf *buf);
