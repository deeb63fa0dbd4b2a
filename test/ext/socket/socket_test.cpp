// Sockets: listening, connecting and accepting on the loopback
// address, the one-line failure reports, and socket addresses.
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/un.h>
#include "capture.h"
#include "ext/socket/loopback.h"
#include "socket/socket.h"

namespace {

// Each test makes its own descriptors or address structures and judges a call by its result: the
// destination pointer on success, null on failure. Listening on service "0" lets the system choose
// the port, so local_port reads it back and its text becomes the service to connect to. Listen
// comes before connect and connect before accept; one thread can play both ends because the kernel
// completes a loopback connection while it still waits in the backlog. Reports collect until err()
// takes them, so a check of err() covers the calls since the previous one.
class Sockets : public Captured {};

TEST_F(Sockets, ListenConnectAcceptAndClose)
{
  Str host = text("127.0.0.1");
  Str any = text("0");
  // Starting at -2 keeps a destination that was never written apart from the -1 that socket_close
  // leaves.
  Socket listening = -2;
  ASSERT_EQ(socket_init_listen(&listening, &host, &any), &listening)
    << err();
  std::string port = std::to_string(local_port(listening));
  Str service = text(port);
  Socket client = -2, server = -2;
  ASSERT_EQ(socket_init_connect(&client, &host, &service), &client) << err();
  ASSERT_EQ(socket_init_accept(&server, &listening), &server) << err();
  ASSERT_EQ(write(client, "ping", 4), 4);
  char got[4];
  ASSERT_EQ(read(server, got, 4), 4);
  EXPECT_EQ(std::string(got, 4), "ping");
  for (Socket *s : {&client, &server, &listening}) {
    // The number is kept because socket_close overwrites the variable; fcntl on the old number
    // then shows that the descriptor itself is gone.
    int fd = static_cast<int>(*s);
    socket_close(s);
    EXPECT_EQ(*s, -1);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  }
  EXPECT_EQ(err(), "");
}

// The side that closes first leaves its connection waiting; the port
// is still free to listen on at once.
TEST_F(Sockets, ListenAgainWhileAConnectionWaits)
{
  Str host = text("127.0.0.1");
  Str any = text("0");
  Socket listening = -1, client = -1, server = -1;
  ASSERT_TRUE(socket_init_listen(&listening, &host, &any)) << err();
  std::string port = std::to_string(local_port(listening));
  Str service = text(port);
  ASSERT_TRUE(socket_init_connect(&client, &host, &service)) << err();
  ASSERT_TRUE(socket_init_accept(&server, &listening)) << err();
  socket_close(&server);
  char end;
  // A result of 0 means the server's close has arrived. Waiting for it before closing the client
  // makes the server's end, which uses the listening port, the one that lingers.
  EXPECT_EQ(read(static_cast<int>(client), &end, 1), 0);
  socket_close(&client);
  socket_close(&listening);
  // This binds the same port number, not "0"; without address reuse the bind would fail while the
  // old connection lingers.
  EXPECT_EQ(socket_init_listen(&listening, &host, &service), &listening)
    << err();
  socket_close(&listening);
}

// Every failure is one line on the error output, NULL and the
// destination untouched. The resolver gives several entries for one
// address, so only the ends of the line are fixed.
TEST_F(Sockets, FailuresWriteOneLine)
{
  // This socket has a port but does not listen, so connecting is refused and accepting is invalid.
  // Holding it open keeps others from taking the port meanwhile.
  int refusing = bound_socket();
  ASSERT_GE(refusing, 0);
  std::string port = std::to_string(local_port(refusing));
  Str host = text("127.0.0.1");
  Str closed = text(port);
  Str unknown = text("no-such-service");
  Socket not_listening = refusing;
  struct Case {
    const char *name;
    // One signature fits all three calls; the lambdas capture nothing, so they convert to plain
    // function pointers.
    Socket * (*call) (Socket *, const Str *, const Str *, const Socket *);
    const Str *service;
    std::string begins;
    std::string ends;
  };
  const Case cases[] = {
    {"refused",
     [] (Socket *d, const Str *h, const Str *s, const Socket *) {
       return socket_init_connect(d, h, s); },
     &closed, "socket_init_connect: connect: ", "Connection refused\n"},
    {"unknown service",
     [] (Socket *d, const Str *h, const Str *s, const Socket *) {
       return socket_init_listen(d, h, s); },
     &unknown,
     "socket_init_listen(127.0.0.1, no-such-service): getaddrinfo: -8 ",
     "\n"},
    {"accept on a socket that does not listen",
     [] (Socket *d, const Str *, const Str *, const Socket *l) {
       return socket_init_accept(d, l); },
     &closed, "socket_init_accept: (S64) " + std::to_string(refusing) +
     ": accept: ", "Invalid argument\n"},
  };
  for (const Case &c : cases) {
    Socket dest = -2;
    EXPECT_EQ(c.call(&dest, &host, c.service, &not_listening), nullptr)
      << c.name;
    EXPECT_EQ(dest, -2) << c.name;
    std::string e = err();
    EXPECT_TRUE(e.starts_with(c.begins)) << c.name << ": " << e;
    EXPECT_TRUE(e.ends_with(c.ends)) << c.name << ": " << e;
    // The first newline must be the last character, which rules out a second line. An empty report
    // would pass this check too, since both sides wrap to the same value; the prefix check
    // excludes it.
    EXPECT_EQ(e.find('\n'), e.size() - 1) << c.name << ": " << e;
  }
  close(refusing);
}

// The text and the port come from the address bytes and the port
// field of each family, never from the IPv6 flow information.
TEST_F(Sockets, AddressTextAndPort)
{
  sockaddr_in in{};
  in.sin_family = AF_INET;
  // Ports are stored in network order: 8080 is 0x1f90, and read unswapped on a little-endian
  // machine it would be 0x901f, 36895.
  in.sin_port = htons(8080);
  inet_pton(AF_INET, "192.0.2.7", &in.sin_addr);
  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  in6.sin6_port = htons(443);
  // The flow information sits where an IPv4 structure has its address, so reading this one as IPv4
  // would give 0.171.205.239.
  in6.sin6_flowinfo = htonl(0xabcdef);
  // With no run of zeros to shorten, this gives eight full groups and seven colons, 39 characters.
  inet_pton(AF_INET6, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe",
            &in6.sin6_addr);
  struct Case {
    const sockaddr *addr;
    U32 length;
    const char *text;
    S32 port;
  };
  const Case cases[] = {
    {reinterpret_cast<sockaddr *>(&in), sizeof(in), "192.0.2.7", 8080},
    {reinterpret_cast<sockaddr *>(&in6), sizeof(in6),
     "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe", 443},
  };
  for (const Case &c : cases) {
    // Setting the port below changes only this copy, which socket_addr_delete releases.
    sockaddr *copy = socket_addr_new_copy(c.addr, c.length);
    ASSERT_NE(copy, nullptr);
    Str s = {};
    ASSERT_EQ(socket_addr_to_str(&s, copy, c.length), &s);
    EXPECT_EQ(std::string(s.ptr, s.size), c.text);
    str_clean(&s);
    EXPECT_EQ(socket_addr_port(copy), c.port);
    EXPECT_EQ(socket_addr_port_set(copy, 1), 0);
    EXPECT_EQ(socket_addr_port(copy), 1);
    socket_addr_delete(copy);
  }
  sockaddr_un un{};
  un.sun_family = AF_UNIX;
  sockaddr_un before = un;
  sockaddr *other = reinterpret_cast<sockaddr *>(&un);
  EXPECT_EQ(socket_addr_port(other), -1);
  EXPECT_EQ(socket_addr_port_set(other, 1), -1);
  EXPECT_EQ(memcmp(&un, &before, sizeof(un)), 0);
  Str s = {};
  // An unsupported family still returns the destination, with empty text and a report, while the
  // port functions answer -1 silently; the single line expected below shows both.
  EXPECT_EQ(socket_addr_to_str(&s, other, sizeof(un)), &s);
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(err(), "socket_addr_to_str: inet_ntop\n");
}

} // namespace
