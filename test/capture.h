// Test helper: a current environment whose output and error Bufs are
// memory Bufs, so that tests can read back exactly what was written.
#pragma once

#include <string>
#include <gtest/gtest.h>
#include <libtyx/tyx.h>

class Captured : public ::testing::Test {
protected:
  void SetUp () override;
  void TearDown () override;

  // What the error (output) Buf received since the last call.
  std::string err ();
  std::string out ();

  Env *env_ = nullptr;
};

std::string buf_text (const Buf *buf);
