// Test helper: a throw-away certificate authority and a localhost
// server certificate made once per test program with the openssl
// command (make_certs.sh), and an environment whose error Buf the
// tests read back.
#pragma once

#include <string>
#include "capture.h"

class Pki : public Captured {
protected:
  static void SetUpTestSuite ();
  static void TearDownTestSuite ();

  // A file of the test PKI: ca.pem, other.pem, server.pem, server.key.
  static std::string path (const char *name);
  static Str str (const std::string &text);

  static std::string dir_;
};
