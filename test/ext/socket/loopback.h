// Test helper: descriptors on the loopback address for the socket and
// event tests, on ports the system picks.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// The local port of a bound socket.
inline int local_port (int fd)
{
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len))
    return -1;
  return ntohs(a.sin_port);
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
