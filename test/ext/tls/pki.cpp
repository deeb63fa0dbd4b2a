// The throw-away PKI of the TLS tests.
#include <cstdlib>
#include <filesystem>
#include "pki.h"

std::string Pki::dir_;

void Pki::SetUpTestSuite ()
{
  if (! dir_.empty())
    return;
  char tmpl[] = "/tmp/tyx_tls_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  std::string command = std::string(TYX_TEST_DIR) +
    "/ext/tls/make_certs.sh " + dir_;
  ASSERT_EQ(system(command.c_str()), 0) << command;
}

void Pki::TearDownTestSuite ()
{
  std::filesystem::remove_all(dir_);
  dir_.clear();
}

std::string Pki::path (const char *name)
{
  return dir_ + "/" + name;
}

// The text stays alive in the caller's std::string.
Str Pki::str (const std::string &text)
{
  Str s;
  str_init(&s, nullptr, text.size(), text.c_str());
  return s;
}
