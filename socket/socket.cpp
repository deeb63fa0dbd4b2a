// Stream sockets: listening, connecting and accepting, and the small
// operations on IPv4 and IPv6 socket addresses.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>
#include "libtyx/tyx.h"
#include "socket/socket.h"
#include "socket/socket_internal.h"

namespace {

// What one walk over the resolved entries does with each of them.
enum class Walk { LISTEN, CONNECT };

// The entry's socket made ready (bound and listening, or connected);
// on failure the socket is closed and *what and *error say why.
int open_entry (const addrinfo *ai, Walk walk, const char **what,
                int *error)
{
  bool listen_ = walk == Walk::LISTEN;
  // The entries come from all-zero hints, so one address may be listed for several socket types.
  // The type is fixed to SOCK_STREAM while the protocol stays the entry's: an entry for UDP fails
  // here and the walk moves on to the next one.
  int fd = socket(ai->ai_family, SOCK_STREAM, ai->ai_protocol);
  if (fd < 0) {
    *error = errno;
    *what = listen_ ? "socket_init_listen: socket: "
                    : "socket_init_connect: socket: ";
    return -1;
  }
  if (listen_) {
    int on = 1;
    // The option has to be set before bind to have an effect; it lets a restarted server take its
    // port again while old connections are still in TIME_WAIT. The chain stops at the first
    // failing step, so errno belongs to the step named in *what.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)))
      *what = "setsockopt(SO_REUSEADDR)";
    else if (bind(fd, ai->ai_addr, ai->ai_addrlen))
      *what = "socket_init_listen: bind: ";
    else if (listen(fd, 128))
      *what = "socket_init_listen: listen: ";
    else
      return fd;
  }
  else if (connect(fd, ai->ai_addr, ai->ai_addrlen))
    *what = "socket_init_connect: connect: ";
  else
    return fd;
  *error = errno;
  // close may change errno, which is why it was saved first.
  close(fd);
  return -1;
}

// The first resolved entry that gets through every step wins.
Socket * open_first (Socket *dest, const Str *host, const Str *service,
                     Walk walk)
{
  TYX_ASSERT(dest && host && service);
  if (! libsocket_init())
    return nullptr;
  const char *name = walk == Walk::LISTEN ? "socket_init_listen"
                                          : "socket_init_connect";
  addrinfo *res = nullptr;
  if (! socket_resolve(name, host, service, &res))
    return nullptr;
  // Each failing entry overwrites both, so the line written at the end tells of the last entry
  // tried.
  const char *what = nullptr;
  int error = 0;
  for (const addrinfo *ai = res; ai; ai = ai->ai_next) {
    int fd = open_entry(ai, walk, &what, &error);
    if (fd >= 0) {
      // The list is freed on this exit and after the loop; dest is written only here, on success.
      freeaddrinfo(res);
      *dest = fd;
      return dest;
    }
  }
  freeaddrinfo(res);
  err_write_1(what ? what : name);
  err_puts(strerror(error));
  return nullptr;
}

// The port field, at the same place in both layouts.
in_port_t * port_field (const sockaddr *addr)
{
  // The result points to a field in network byte order. The const is cast away so that the reader
  // and the writer of the port can share this switch.
  switch (addr->sa_family) {
  case AF_INET:
    return &reinterpret_cast<sockaddr_in *>
      (const_cast<sockaddr *>(addr))->sin_port;
  case AF_INET6:
    return &reinterpret_cast<sockaddr_in6 *>
      (const_cast<sockaddr *>(addr))->sin6_port;
  default:
    return nullptr;
  }
}

} // namespace

bool socket_resolve (const char *name, const Str *host, const Str *service,
                     addrinfo **dest)
{
  // The resolver reads C strings: the texts are copied with their end.
  char host_c[NI_MAXHOST];
  char service_c[NI_MAXSERV];
  int r = EAI_OVERFLOW;
  // The strict comparison keeps one byte for the ending zero. A text that is too long never
  // reaches the resolver: r stays EAI_OVERFLOW and is reported like a resolver error.
  if (host->size < sizeof(host_c) && service->size < sizeof(service_c)) {
    memcpy(host_c, host->ptr, host->size);
    host_c[host->size] = 0;
    memcpy(service_c, service->ptr, service->size);
    service_c[service->size] = 0;
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    r = getaddrinfo(host_c, service_c, &hints, dest);
  }
  // On success the caller owns the list and must pass it to freeaddrinfo.
  if (! r)
    return true;
  err_write_1(name);
  err_write_1("(");
  err_write_str(host);
  err_write_1(", ");
  err_write_str(service);
  err_write_1("): getaddrinfo: ");
  err_inspect_s32_decimal(r);
  err_write_1(" ");
  err_puts(gai_strerror(r));
  return false;
}

bool libsocket_init (void)
{
  // No setup is needed here, but open_first still checks the result before it resolves anything.
  return true;
}

void libsocket_clean (void)
{
}

Socket * socket_init_listen (Socket *dest, const Str *host,
                             const Str *service)
{
  return open_first(dest, host, service, Walk::LISTEN);
}

Socket * socket_init_connect (Socket *dest, const Str *host,
                              const Str *service)
{
  return open_first(dest, host, service, Walk::CONNECT);
}

Socket * socket_init_accept (Socket *dest, const Socket *listening)
{
  TYX_ASSERT(dest && listening);
  int fd = accept(static_cast<int>(*listening), nullptr, nullptr);
  if (fd < 0) {
    // Saved before the error Buf is written to, since those calls may change errno.
    int e = errno;
    err_write_1("socket_init_accept: ");
    err_inspect_s64(*listening);
    err_write_1(": accept: ");
    err_puts(strerror(e));
    return nullptr;
  }
  *dest = fd;
  return dest;
}

void socket_close (Socket *s)
{
  TYX_ASSERT(s);
  // Closing twice is harmless: the second call passes -1, which close refuses with EBADF.
  close(static_cast<int>(*s));
  *s = -1;
}

sockaddr * socket_addr_new (U32 length)
{
  TYX_ASSERT(length);
  return static_cast<sockaddr *>(alloc(length));
}

sockaddr * socket_addr_new_copy (const sockaddr *addr, U32 length)
{
  TYX_ASSERT(addr && length);
  sockaddr *copy = socket_addr_new(length);
  if (copy)
    memcpy(copy, addr, length);
  return copy;
}

void socket_addr_delete (sockaddr *addr)
{
  // free accepts null, which release in socket_buf.cpp needs for a record that was already closed.
  free(addr);
}

Str * socket_addr_to_str (Str *dest, const sockaddr *addr, U32 length)
{
  TYX_ASSERT(dest && addr && length);
  // Room for the longest IPv6 text and its end.
  char text[INET6_ADDRSTRLEN];
  // The address bytes, read only when the length covers them.
  const void *bytes = nullptr;
  if (addr->sa_family == AF_INET && length >= sizeof(sockaddr_in))
    bytes = &reinterpret_cast<const sockaddr_in *>(addr)->sin_addr;
  else if (addr->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6))
    bytes = &reinterpret_cast<const sockaddr_in6 *>(addr)->sin6_addr;
  // Another family or a short length leaves bytes null. The destination is then returned
  // unwritten, so the result does not reveal the failure; socket_buf_init zeroes its text
  // beforehand for this case.
  if (! bytes || ! inet_ntop(addr->sa_family, bytes, text, sizeof(text))) {
    err_puts("socket_addr_to_str: inet_ntop");
    return dest;
  }
  str_init_1_alloc(dest, text);
  return dest;
}

S32 socket_addr_port (const sockaddr *addr)
{
  TYX_ASSERT(addr);
  const in_port_t *port = port_field(addr);
  // The wider signed result keeps -1 apart from the ports 0 to 65535.
  return port ? ntohs(*port) : -1;
}

S32 socket_addr_port_set (sockaddr *addr, U16 port)
{
  TYX_ASSERT(addr);
  in_port_t *field = port_field(addr);
  if (! field)
    return -1;
  *field = htons(port);
  return 0;
}
