// TLS contexts and configurations in cells, and the CA bundle search.
#include <cstdlib>
#include <tls.h>
#include "pki.h"
#include "tls/tls_context.h"

using TlsContext = Pki;

// A freed handle leaves its cell empty, and every operation refuses an
// empty cell with a message instead of using or freeing it again.
TEST_F(TlsContext, FreeClearsTheCellAndEveryOperationRefusesIt)
{
  struct tls *ctx = nullptr;
  struct tls_config *config = nullptr;
  ASSERT_EQ(tyx_tls_client(&ctx), &ctx);
  ASSERT_EQ(tyx_tls_config_new(&config), &config);
  tyx_tls_free(&ctx);
  tyx_tls_config_free(&config);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(config, nullptr);
  EXPECT_EQ(err(), "");

  tyx_tls_free(&ctx);
  EXPECT_EQ(err(), "tyx_tls_free: NULL context\n");
  tyx_tls_config_free(&config);
  EXPECT_EQ(err(), "tyx_tls_config_free: NULL configuration\n");

  struct tls *dest = nullptr;
  struct tls_config *cdest = nullptr;
  S64 fd = -1;
  std::string ca = path("ca.pem");
  Str name = str("localhost"), file = str(ca);
  Str text;
  EXPECT_EQ(tyx_tls_configure(&ctx, &config, &dest), nullptr);
  EXPECT_EQ(err(), "tyx_tls_configure: NULL context\n");
  EXPECT_EQ(tyx_tls_connect_socket(&ctx, &fd, &name, &dest), nullptr);
  EXPECT_EQ(err(), "tyx_tls_connect_socket: NULL context\n");
  EXPECT_EQ(tyx_tls_accept_socket(&ctx, &dest, &fd), nullptr);
  EXPECT_EQ(err(), "tyx_tls_accept_socket: NULL context\n");
  EXPECT_EQ(tyx_tls_close(&ctx, &dest), nullptr);
  EXPECT_EQ(err(), "tyx_tls_close: NULL context\n");
  EXPECT_EQ(tyx_tls_config_error(&config, &text), nullptr);
  EXPECT_EQ(err(), "tyx_tls_config_error: NULL configuration\n");
  EXPECT_EQ(tyx_tls_config_set_ca_file(&config, &file, &cdest), nullptr);
  EXPECT_EQ(err(), "tyx_tls_config_set_ca_file: NULL configuration\n");

  // A live context with a freed configuration is refused as well.
  ASSERT_EQ(tyx_tls_server(&ctx), &ctx);
  EXPECT_EQ(tyx_tls_configure(&ctx, &config, nullptr), nullptr);
  EXPECT_EQ(err(), "tyx_tls_configure: NULL configuration\n");
  tyx_tls_free(&ctx);
  EXPECT_EQ(dest, nullptr);
  EXPECT_EQ(cdest, nullptr);
}

TEST_F(TlsContext, ConfigureAndSetters)
{
  struct tls *ctx = nullptr, *dest = nullptr;
  struct tls_config *config = nullptr, *cdest = nullptr;
  ASSERT_TRUE(tyx_tls_server(&ctx));
  ASSERT_TRUE(tyx_tls_config_new(&config));
  std::string cert = path("server.pem"), key = path("server.key");
  Str cert_s = str(cert), key_s = str(key);
  // Without a destination a setter answers the cell it was given; with
  // one, the destination holding the same handle.
  EXPECT_EQ(tyx_tls_config_set_cert_file(&config, &cert_s, nullptr),
            &config);
  EXPECT_EQ(tyx_tls_config_set_key_file(&config, &key_s, &cdest), &cdest);
  EXPECT_EQ(cdest, config);
  EXPECT_EQ(tyx_tls_configure(&ctx, &config, nullptr), &ctx);
  EXPECT_EQ(tyx_tls_configure(&ctx, &config, &dest), &dest);
  EXPECT_EQ(dest, ctx);
  EXPECT_EQ(err(), "");

  // A missing file: the message carries libtls's reason, and the
  // configuration keeps it as its error text.
  std::string missing = path("missing.pem");
  Str missing_s = str(missing);
  EXPECT_EQ(tyx_tls_config_set_ca_file(&config, &missing_s, nullptr),
            nullptr);
  std::string prefix =
    "tyx_tls_config_set_ca_file: tls_config_set_ca_file: ";
  std::string message = err();
  ASSERT_EQ(message.compare(0, prefix.size(), prefix), 0) << message;
  Str text;
  ASSERT_EQ(tyx_tls_config_error(&config, &text), &text);
  EXPECT_EQ(prefix + std::string(text.ptr, text.size) + "\n", message);
  EXPECT_NE(message.find("missing.pem"), std::string::npos);
  str_clean(&text);
  tyx_tls_config_free(&config);
  tyx_tls_free(&ctx);
}

TEST_F(TlsContext, InitGivesTheSymbolTLS)
{
  Tag t;
  ASSERT_EQ(tyx_tls_init(&t), &t);
  ASSERT_EQ(t.type, TAG_PSYM);
  EXPECT_EQ(t.data.psym, sym_1("TLS"));
}

// SSL_CERT_FILE wins when readable and is passed over silently when
// not; what comes next does not depend on it.
TEST_F(TlsContext, CaCertPathObeysSslCertFile)
{
  const char *saved = getenv("SSL_CERT_FILE");
  std::string saved_value = saved ? saved : "";
  unsetenv("SSL_CERT_FILE");
  Str fallback;
  bool found = tyx_tls_ca_cert_path(&fallback);
  std::string fallback_text = found ?
    std::string(fallback.ptr, fallback.size) : "";
  if (found)
    str_clean(&fallback);
  else
    EXPECT_EQ(err(), "tyx_tls_ca_cert_path: not found\n");

  std::string ca = path("ca.pem");
  struct { std::string value; std::string expected; } cases[] = {
    {ca, ca},
    {path("missing.pem"), fallback_text},
    {"", fallback_text},
  };
  for (const auto &c : cases) {
    setenv("SSL_CERT_FILE", c.value.c_str(), 1);
    Str s;
    if (c.expected.empty()) {
      EXPECT_EQ(tyx_tls_ca_cert_path(&s), nullptr) << c.value;
      err();
      continue;
    }
    ASSERT_EQ(tyx_tls_ca_cert_path(&s), &s) << c.value;
    EXPECT_EQ(std::string(s.ptr, s.size), c.expected) << c.value;
    str_clean(&s);
  }
  EXPECT_EQ(err(), "");
  if (saved)
    setenv("SSL_CERT_FILE", saved_value.c_str(), 1);
  else
    unsetenv("SSL_CERT_FILE");
}
