// Bufs over a TLS session, through a socket pair whose other end a
// thread serves with libtls directly.
#include <csignal>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <tls.h>
#include <unistd.h>
#include "pki.h"
#include "tls/tls_buf.h"
#include "tls/tls_context.h"

namespace {

// Reads n bytes, answers reply, then ends the session and the socket.
void serve (int fd, std::string cert, std::string key, size_t n,
            std::string reply, std::string *got)
{
  // A client that gave up has closed its end: writing to it must not
  // end the test program.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  struct tls_config *config = tls_config_new();
  tls_config_set_cert_file(config, cert.c_str());
  tls_config_set_key_file(config, key.c_str());
  struct tls *server = tls_server();
  struct tls *conn = nullptr;
  if (! tls_configure(server, config) &&
      ! tls_accept_socket(server, &conn, fd)) {
    char bytes[64];
    while (got->size() < n) {
      ssize_t r = tls_read(conn, bytes, sizeof(bytes));
      if (r == TLS_WANT_POLLIN || r == TLS_WANT_POLLOUT)
        continue;
      if (r <= 0)
        break;
      got->append(bytes, static_cast<size_t>(r));
    }
    if (! reply.empty())
      tls_write(conn, reply.data(), reply.size());
    tls_close(conn);
    tls_free(conn);
  }
  close(fd);
  tls_free(server);
  tls_config_free(config);
}

} // namespace

class TlsBuf : public Pki {
protected:
  // A client over the library's own configuration, trusting ca and
  // expecting servername.
  void connect (size_t n, const std::string &reply,
                const char *ca = "ca.pem",
                const char *servername = "localhost")
  {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    fd_ = fds[0];
    server_ = std::thread(serve, fds[1], path("server.pem"),
                          path("server.key"), n, reply, &got_);
    ASSERT_TRUE(tyx_tls_config_new(&config_));
    std::string ca_path = path(ca), name = servername;
    Str ca_s = str(ca_path), name_s = str(name);
    ASSERT_TRUE(tyx_tls_config_set_ca_file(&config_, &ca_s, nullptr));
    ASSERT_TRUE(tyx_tls_client(&ctx_));
    ASSERT_TRUE(tyx_tls_configure(&ctx_, &config_, nullptr));
    S64 fd = fd_;
    ASSERT_TRUE(tyx_tls_connect_socket(&ctx_, &fd, &name_s, &ctx_));
    r_ = buf_new_alloc(64);
    w_ = buf_new_alloc(64);
    ASSERT_EQ(tls_buf_open_r(r_, ctx_), r_);
    ASSERT_EQ(tls_buf_open_w(w_, ctx_), w_);
  }

  // The socket closes before the server is awaited, which may still be
  // reading from a client that gave up.
  void disconnect ()
  {
    if (r_) {
      tls_buf_close(r_);
      tls_buf_close(w_);
      buf_delete(r_);
      buf_delete(w_);
      r_ = w_ = nullptr;
    }
    if (ctx_)
      tyx_tls_free(&ctx_);
    if (config_)
      tyx_tls_config_free(&config_);
    if (fd_ >= 0)
      close(fd_);
    fd_ = -1;
    if (server_.joinable())
      server_.join();
    got_.clear();
  }

  void TearDown () override
  {
    disconnect();
    Pki::TearDown();
  }

  int fd_ = -1;
  std::thread server_;
  std::string got_;
  struct tls_config *config_ = nullptr;
  struct tls *ctx_ = nullptr;
  Buf *r_ = nullptr;
  Buf *w_ = nullptr;
};

// A save holds back what was written after it: a flush sends only the
// bytes before it and keeps the rest, in order, at the front.
TEST_F(TlsBuf, FlushSendsWhatNoSaveHoldsBackAndReadsToTheEnd)
{
  connect(6, "pong");
  EXPECT_EQ(buf_flush(w_), 64);
  buf_write_1(w_, "abc");
  BufSave save;
  buf_save_init(w_, &save);
  buf_write_1(w_, "def");
  EXPECT_EQ(buf_flush(w_), 64 - 3);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(w_->ptr), w_->wpos), "def");
  EXPECT_EQ(save.wpos, 0u);
  buf_save_clean(w_, &save);
  EXPECT_EQ(buf_flush(w_), 64);

  // The peer's answer, then its end of the stream.
  EXPECT_EQ(tls_buf_open_r_refill(r_), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(r_->ptr), r_->wpos),
            "pong");
  EXPECT_EQ(tls_buf_open_r_refill(r_), 0);
  server_.join();
  EXPECT_EQ(got_, "abcdef");
  EXPECT_EQ(err(), "");
}

TEST_F(TlsBuf, OpeningWithoutBufOrContextIsRefused)
{
  Buf buf;
  buf_init_alloc(&buf, 8);
  struct tls *ctx = tls_client();
  EXPECT_EQ(tls_buf_open_r(nullptr, ctx), nullptr);
  EXPECT_EQ(err(), "buf_tls_open_r: invalid input\n");
  EXPECT_EQ(tls_buf_open_w(&buf, nullptr), nullptr);
  EXPECT_EQ(err(), "buf_tls_open_w: invalid input\n");
  EXPECT_EQ(buf.user_ptr, nullptr);
  buf_clean(&buf);
  tls_free(ctx);
}

// A configuration made here verifies the peer's certificate and its
// name without being asked to.
TEST_F(TlsBuf, VerificationIsOnByDefault)
{
  struct { const char *ca, *servername, *reason; } cases[] = {
    {"other.pem", "localhost", "certificate verification failed"},
    {"ca.pem", "wrong.example", "wrong.example"},
  };
  for (const auto &c : cases) {
    connect(1, "", c.ca, c.servername);
    int r;
    do
      r = tls_handshake(ctx_);
    while (r == TLS_WANT_POLLIN || r == TLS_WANT_POLLOUT);
    EXPECT_EQ(r, -1) << c.ca << " " << c.servername;
    std::string reason = tls_error(ctx_) ? tls_error(ctx_) : "";
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    disconnect();
  }
}

// Writing to a peer that has gone fails the flush; it does not end the
// process with SIGPIPE.
TEST_F(TlsBuf, FlushToAPeerThatHasGoneFails)
{
  connect(1, "");
  buf_write_1(w_, "x");
  ASSERT_EQ(buf_flush(w_), 64);
  server_.join();
  Sw r = 0;
  for (int i = 0; i < 10 && r >= 0; i++) {
    buf_write_1(w_, "more");
    r = buf_flush(w_);
  }
  EXPECT_EQ(r, -1);
  EXPECT_EQ(err().rfind("tls_buf_open_w_flush: tls_write: ", 0), 0u);
}
