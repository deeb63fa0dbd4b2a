// Socket buffers: a connection made from both ends, closing and
// cleaning, the failure reports, the ownership of the descriptor on
// every failure path, and the language's struct type of the record.
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include "ext/socket/loopback.h"
#include "ext_library.h"
#include "socket/socket_buf.h"
#include "struct_layout.h"

// Allocation failures on demand: the n-th allocation of the runtime
// while g_fail_at counts down fails, and g_live counts the blocks
// allocated minus those freed meanwhile. Sanitizers bring allocators
// of their own, which this would bypass.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
# define FAULT_INJECTION 0
#else
# define FAULT_INJECTION 1
namespace {
bool g_counting = false;
int g_fail_at = 0;
long g_live = 0;
}
extern "C" {
void * __libc_malloc (size_t size);
void * __libc_calloc (size_t count, size_t size);
void   __libc_free (void *p);

void * calloc (size_t count, size_t size)
{
  if (g_counting && g_fail_at && ! --g_fail_at)
    return nullptr;
  void *p = __libc_calloc(count, size);
  if (g_counting && p)
    g_live++;
  return p;
}

void * malloc (size_t size)
{
  if (g_counting && g_fail_at && ! --g_fail_at)
    return nullptr;
  void *p = __libc_malloc(size);
  if (g_counting && p)
    g_live++;
  return p;
}

void free (void *p)
{
  if (g_counting && p)
    g_live--;
  __libc_free(p);
}
}
#endif

namespace {

bool is_open (int fd)
{
  return fcntl(fd, F_GETFD) != -1;
}

class SocketBufs : public ExtLibrary {
protected:
  void SetUp () override
  {
    ExtLibrary::SetUp();
    Str any = text("0");
    ASSERT_EQ(socket_init_listen(&listening_, &host_, &any), &listening_)
      << err();
    port_ = std::to_string(local_port(listening_));
  }

  void TearDown () override
  {
    socket_close(&listening_);
    ExtLibrary::TearDown();
  }

  // Bytes left in a write Buf's block, not yet flushed.
  static void hold (Buf *w, const std::string &bytes)
  {
    memcpy(w->ptr + w->wpos, bytes.data(), bytes.size());
    w->wpos += bytes.size();
  }

  // Reads from the descriptor until its end.
  static std::string read_all (int fd)
  {
    std::string all;
    char block[256];
    ssize_t n;
    while ((n = read(fd, block, sizeof(block))) > 0)
      all.append(block, n);
    return all;
  }

  Str host_ = text("127.0.0.1");
  Socket listening_ = -1;
  std::string port_;
};

// Over IPv4 and, where the system has it, IPv6: each end keeps its
// peer's whole address and its text.
TEST_F(SocketBufs, BothEndsOfAConnection)
{
  struct Case { const char *host; U32 addr_len; };
  const Case cases[] = {
    {"127.0.0.1", sizeof(sockaddr_in)},
    {"::1", sizeof(sockaddr_in6)},
  };
  for (const Case &c : cases) {
    Str host = text(c.host);
    Str any = text("0");
    Socket listening = -1;
    if (! socket_init_listen(&listening, &host, &any)) {
      EXPECT_STREQ(c.host, "::1") << err();
      err();
      continue;
    }
    std::string port = std::to_string(local_port(listening));
    Str service = text(port);
    SocketBuf client, server;
    ASSERT_EQ(socket_buf_init_connect(&client, &host, &service), &client)
      << err();
    ASSERT_EQ(socket_buf_init_accept(&server, &listening), &server) << err();
    EXPECT_EQ(socket_addr_port(client.addr), local_port(listening));
    for (SocketBuf *sb : {&client, &server}) {
      EXPECT_EQ(sb->addr_len, c.addr_len) << c.host;
      EXPECT_EQ(std::string(sb->addr_str.ptr, sb->addr_str.size), c.host);
      EXPECT_EQ(sb->buf_rw.r->size, SOCKET_BUF_SIZE);
    }
    // A line each way through the Bufs.
    Str line = text("hello\n");
    ASSERT_EQ(buf_write_str(client.buf_rw.w, &line), 6);
    Str got = {};
    ASSERT_EQ(buf_read_until_1_into_str(server.buf_rw.r, "\n", &got), 6);
    EXPECT_EQ(std::string(got.ptr, got.size), "hello");
    str_clean(&got);
    // Closing sends what the write Buf still holds, then the end.
    hold(server.buf_rw.w, "bye");
    int fd = static_cast<int>(server.sockfd);
    socket_buf_close(&server);
    EXPECT_FALSE(is_open(fd));
    EXPECT_EQ(read_all(static_cast<int>(client.sockfd)), "bye");
    socket_buf_close(&client);
    socket_close(&listening);
  }
  EXPECT_EQ(err(), "");
}

// Cleaning leaves the descriptor open and sends nothing; closing or
// cleaning a record twice, as a program's struct may, frees nothing
// twice and closes no other descriptor.
TEST_F(SocketBufs, CleanKeepsTheDescriptorAndRecordsEndOnce)
{
  Str service = text(port_);
  SocketBuf client, server;
  ASSERT_TRUE(socket_buf_init_connect(&client, &host_, &service)) << err();
  ASSERT_TRUE(socket_buf_init_accept(&server, &listening_)) << err();
  hold(server.buf_rw.w, "unsent");
  int fd = static_cast<int>(server.sockfd);
  socket_buf_clean(&server);
  EXPECT_TRUE(is_open(fd));
  EXPECT_EQ(server.sockfd, -1);
  EXPECT_EQ(server.buf_rw.r, nullptr);
  close(fd);
  EXPECT_EQ(read_all(static_cast<int>(client.sockfd)), "");
  int reused = dup(0);
  socket_buf_close(&client);
  socket_buf_close(&client);
  socket_buf_clean(&client);
  EXPECT_TRUE(is_open(reused));
  close(reused);
  EXPECT_EQ(err(), "");
}

#ifdef TYX_DEBUG
TEST_F(SocketBufs, DebugBuildStopsAtAFailure)
{
  err_to_stderr();
  SocketBuf sb;
  Socket not_listening = 0;
  EXPECT_DEATH(socket_buf_init_accept(&sb, &not_listening),
               "socket_buf_init_accept: 0: accept: ");
}
#else
// The report names the last address tried and its port when there was
// one; the record stays untouched.
TEST_F(SocketBufs, ConnectFailuresWriteOneLine)
{
  int refusing = bound_socket();
  ASSERT_GE(refusing, 0);
  std::string closed = std::to_string(local_port(refusing));
  struct Case {
    std::string service;
    std::string begins;
    std::string ends;
  };
  const Case cases[] = {
    {closed, "socket_buf_init_connect(127.0.0.1, " + closed + "): 127.0.0.1 "
     + closed + ": connect: -1 111 ", "Connection refused\n"},
    {"0", "socket_buf_init_connect(127.0.0.1, 0): ", "\n"},
  };
  for (const Case &c : cases) {
    Str service = text(c.service);
    SocketBuf sb;
    memset(&sb, 0xA5, sizeof(sb));
    SocketBuf before = sb;
    EXPECT_EQ(socket_buf_init_connect(&sb, &host_, &service), nullptr);
    EXPECT_EQ(memcmp(&sb, &before, sizeof(sb)), 0);
    std::string e = err();
    EXPECT_TRUE(e.starts_with(c.begins)) << e;
    EXPECT_TRUE(e.ends_with(c.ends)) << e;
    EXPECT_EQ(e.find('\n'), e.size() - 1) << e;
  }
  close(refusing);
}
#endif

#if FAULT_INJECTION && ! defined(TYX_DEBUG)
// Every allocation of socket_buf_init failing in turn: each failure
// releases all it made and leaves the descriptor open and the
// caller's; accept closes the descriptor it made.
TEST_F(SocketBufs, FailuresReleaseWhatTheyMadeAndCloseNothingTwice)
{
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const sockaddr *addr = reinterpret_cast<sockaddr *>(&peer);
  // Every block must come from malloc and go back to free to be seen.
  alloc_cache_close();
  int failures = 0;
  for (int n = 1; ; n++) {
    SocketBuf sb;
    memset(&sb, 0xA5, sizeof(sb));
    SocketBuf before = sb;
    g_live = 0;
    g_fail_at = n;
    g_counting = true;
    SocketBuf *made = socket_buf_init(&sb, pair[0], addr, sizeof(peer));
    bool injected = g_fail_at == 0;
    if (made)
      socket_buf_clean(&sb);
    g_counting = false;
    g_fail_at = 0;
    EXPECT_EQ(g_live, 0) << "allocation " << n;
    ASSERT_TRUE(is_open(pair[0])) << "allocation " << n;
    if (! injected)
      break;
    if (! made) {
      failures++;
      EXPECT_EQ(memcmp(&sb, &before, sizeof(sb)), 0) << "allocation " << n;
    }
    err();
  }
  EXPECT_GE(failures, 3);
  close(pair[0]);
  close(pair[1]);
  // accept's own descriptor: closed when the record cannot be made.
  Str service = text(port_);
  Socket client = -1;
  ASSERT_TRUE(socket_init_connect(&client, &host_, &service)) << err();
  int next = dup(0);
  close(next);
  SocketBuf sb;
  g_fail_at = 1;
  g_counting = true;
  EXPECT_EQ(socket_buf_init_accept(&sb, &listening_), nullptr);
  g_counting = false;
  g_fail_at = 0;
  int again = dup(0);
  EXPECT_EQ(again, next);
  close(again);
  socket_close(&client);
  EXPECT_TRUE(err().ends_with("socket_buf_init_accept: socket_buf_init\n"));
}
#endif

// What a program sees: a Socket, or void and the one line of the
// failure.
TEST_F(SocketBufs, ProgramsGetASocketOrVoid)
{
  install("libtyx_socket", {"socket.tyx", "socket/buf.tyx"},
          {"Socket", "Socket.Buf"});
  int refusing = bound_socket();
  ASSERT_GE(refusing, 0);
  std::string closed = "Socket.connect(\"127.0.0.1\", \"" +
    std::to_string(local_port(refusing)) + "\")";
  EXPECT_EQ(run(closed.c_str()), "void");
  std::string e = err();
  EXPECT_TRUE(e.starts_with("socket_init_connect: connect: ")) << e;
  EXPECT_TRUE(e.ends_with("Connection refused\n")) << e;
  EXPECT_EQ(e.find('\n'), e.size() - 1) << e;
  close(refusing);
  std::string open = "Socket.connect(\"127.0.0.1\", \"" + port_ + "\")";
  Tag s{};
  ASSERT_TRUE(eval(open.c_str(), &s)) << err();
  ASSERT_EQ(s.type, TAG_PSTRUCT);
  socket_close(static_cast<Socket *>(s.data.pstruct->data));
  tag_clean(&s);
  // The peer's address of a socket buffer, read through the bindings.
  std::string peer = "let %{sb: Socket.Buf.connect(\"127.0.0.1\", \"" +
    port_ + "\")} do"
    " r = {Socket.addr_port(sb.addr),"
    "      Socket.addr_to_str(sb.addr, sb.addr_len), sb.addr_str};"
    " Socket.Buf.close(sb);"
    " r "
    "end";
  EXPECT_EQ(run(peer.c_str()),
            "{(S32) " + port_ + ", \"127.0.0.1\", \"127.0.0.1\"}");
  EXPECT_EQ(err(), "");
}

// Programs fill and read the record as the struct type Socket.Buf:
// the same members at the same offsets, and Socket an S64.
TEST_F(SocketBufs, StructTypesMatchTheRecords)
{
  install("libtyx_socket", {"socket.tyx", "socket/buf.tyx"},
          {"Socket", "Socket.Buf"});
  const Layout records[] = {
    {"Socket", sizeof(Socket), alignof(Socket), {{"fd", 0}}},
    {"Socket.Buf", sizeof(SocketBuf), alignof(SocketBuf),
     {{"addr", offsetof(SocketBuf, addr)},
      {"addr_len", offsetof(SocketBuf, addr_len)},
      {"addr_str", offsetof(SocketBuf, addr_str)},
      {"sockfd", offsetof(SocketBuf, sockfd)},
      {"r", offsetof(SocketBuf, buf_rw) + offsetof(BufRW, r)},
      {"w", offsetof(SocketBuf, buf_rw) + offsetof(BufRW, w)}}},
  };
  for (const Layout &r : records)
    expect_layout(env_, r);
}

} // namespace
