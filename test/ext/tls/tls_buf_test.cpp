// Bufs over a TLS session, through a socket pair whose other end a
// thread serves with libtls directly.
#include <string>
#include <sys/socket.h>
#include <thread>
#include <tls.h>
#include <unistd.h>
#include "pki.h"
#include "tls/tls_buf.h"

namespace {

// Reads n bytes, answers reply, then ends the session and the socket.
void serve (int fd, std::string cert, std::string key, size_t n,
            std::string reply, std::string *got)
{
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
  void connect (size_t n, const std::string &reply)
  {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    fd_ = fds[0];
    server_ = std::thread(serve, fds[1], path("server.pem"),
                          path("server.key"), n, reply, &got_);
    config_ = tls_config_new();
    ASSERT_EQ(tls_config_set_ca_file(config_, path("ca.pem").c_str()), 0);
    ctx_ = tls_client();
    ASSERT_EQ(tls_configure(ctx_, config_), 0);
    ASSERT_EQ(tls_connect_socket(ctx_, fd_, "localhost"), 0);
    r_ = buf_new_alloc(64);
    w_ = buf_new_alloc(64);
    ASSERT_EQ(tls_buf_open_r(r_, ctx_), r_);
    ASSERT_EQ(tls_buf_open_w(w_, ctx_), w_);
  }

  void TearDown () override
  {
    if (server_.joinable())
      server_.join();
    if (r_) {
      tls_buf_close(r_);
      tls_buf_close(w_);
      buf_delete(r_);
      buf_delete(w_);
    }
    if (ctx_)
      tls_free(ctx_);
    if (config_)
      tls_config_free(config_);
    if (fd_ >= 0)
      close(fd_);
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
