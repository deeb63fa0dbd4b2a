// Test helper: descriptors on the loopback address for the socket and
// event tests, on ports the system picks, and the Strs they name.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <libtyx/tyx.h>

// A Str over text that outlives it.
inline Str text (const std::string &s)
{
  Str str;
  str_init(&str, nullptr, s.size(), s.data());
  return str;
}

inline Str text (const char *s)
{
  Str str;
  str_init_1(&str, nullptr, s);
  return str;
}

// The local port of a bound IPv4 or IPv6 socket.
inline int local_port (int fd)
{
  sockaddr_storage a{};
  socklen_t len = sizeof(a);
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len))
    return -1;
  if (a.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<sockaddr_in6 *>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in *>(&a)->sin_port);
}

// A socket bound to 127.0.0.1 on a port of the system's choice and
// not listening: while it is open, connections to that port are
// refused. -1 on failure.
inline int bound_socket ()
{
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a))) {
    close(fd);
    return -1;
  }
  return fd;
}
