// libtls contexts and configurations in cells of programs, and the
// search for a CA bundle.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <tls.h>
#include <unistd.h>
#include "libtyx/base/tyx_assert.h"
#include "libtyx/buf/io.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "tls/tls_context.h"
#include "tls/tls_internal.h"

namespace {

// Setters of a configuration: the libtls call and the message prefix.
using ConfigSetter = int (*) (struct tls_config *, const char *);

// Common body of the three path setters below. With a dest, the handle is copied there and dest is
// returned; without one, the caller gets its own config cell back. Either way there is still one
// configuration, changed in place, and a failed setter leaves dest unwritten.
struct tls_config ** config_set (struct tls_config **config,
                                 const Str *path, struct tls_config **dest,
                                 ConfigSetter set, const char *fn,
                                 const char *prefix)
{
  TYX_ASSERT(path && path->size);
  struct tls_config *c = tls_handle(config, fn, "configuration");
  if (! c)
    return nullptr;
  if (set(c, path->ptr)) {
    tls_report(prefix, tls_config_error(c));
    return nullptr;
  }
  if (! dest)
    return config;
  *dest = c;
  return dest;
}

// A new context in the destination, or the failure text.
struct tls ** made (struct tls **dest, struct tls *ctx, const char *failure)
{
  TYX_ASSERT(dest);
  if (! ctx) {
    err_puts(failure);
    return nullptr;
  }
  *dest = ctx;
  return dest;
}

// False for NULL and for an empty path, so the results of getenv and libtls can be passed in
// unchecked.
bool readable (const char *path)
{
  return path && path[0] && ! access(path, R_OK);
}

// Order is priority: the search takes the first readable entry and looks no further.
constexpr const char *g_ca_paths[] = {
  "/etc/certs/ca-certificates.crt",
  "/etc/pki/tls/certs/ca-bundle.crt",
  "/etc/ssl/cert.pem",
  "/etc/ssl/certs/ca-certificates.crt",
  "/usr/share/certs/ca-root-nss.crt",
  "/usr/local/share/certs/ca-root-nss.crt",
  "/usr/ssl/certs/ca-bundle.crt",
};

} // namespace

namespace {

// Sees a SIGPIPE waiting for this thread or for the whole process, as sigpending reports both.
bool sigpipe_pending ()
{
  sigset_t set;
  sigpending(&set);
  return sigismember(&set, SIGPIPE);
}

} // namespace

// Must be paired with sigpipe_restore on the same thread and the same record, on error paths too,
// because the mask belongs to the thread.
void sigpipe_block (SigpipeBlock *b)
{
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  // Noted before the guarded call, so that the restore can tell a SIGPIPE that was already waiting
  // from one the call raised.
  b->pending = sigpipe_pending();
  pthread_sigmask(SIG_BLOCK, &set, &b->old);
}

void sigpipe_restore (SigpipeBlock *b)
{
  // A SIGPIPE that was waiting beforehand is left for the caller. Otherwise the new one is
  // consumed while still blocked; unblocking first would deliver it and could end the process.
  if (! b->pending && sigpipe_pending()) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    // A zero timeout makes sigtimedwait a poll, so it cannot hang if the signal is gone by now.
    const timespec now = {0, 0};
    sigtimedwait(&set, nullptr, &now);
  }
  // Puts back the whole saved mask instead of unblocking SIGPIPE, so a caller that had it blocked
  // keeps it blocked and pairs can nest.
  pthread_sigmask(SIG_SETMASK, &b->old, nullptr);
}

void tls_report (const char *prefix, const char *reason)
{
  err_write_1(prefix);
  err_puts(reason ? reason : "");
}

Tag * tyx_tls_init (Tag *dest)
{
  TYX_ASSERT(dest);
  if (tls_init()) {
    err_puts("tyx_tls_init: tls_init");
    return nullptr;
  }
  return tag_init_psym(dest, sym_1("TLS"));
}

struct tls ** tyx_tls_client (struct tls **dest)
{
  return made(dest, tls_client(), "tyx_tls_client: tls_client");
}

struct tls ** tyx_tls_server (struct tls **dest)
{
  return made(dest, tls_server(), "tyx_tls_server: tls_server: ");
}

struct tls ** tyx_tls_configure (struct tls **ctx,
                                 struct tls_config **config,
                                 struct tls **dest)
{
  const char *prefix = "tyx_tls_configure: tls_configure: ";
  struct tls *t = tls_handle(ctx, "tyx_tls_configure", "context");
  // The configuration is looked up only once the context is known to be there, so one call reports
  // at most one missing handle.
  struct tls_config *c = t ? tls_handle(config, "tyx_tls_configure",
                                        "configuration")
                           : nullptr;
  if (! c)
    return nullptr;
  if (tls_configure(t, c)) {
    tls_report(prefix, tls_error(t));
    return nullptr;
  }
  if (! dest)
    return ctx;
  *dest = t;
  return dest;
}

// Ties an already connected descriptor to the context. libtls checks the peer's certificate
// against servername, and the handshake itself is left to a later call. Unlike in
// tyx_tls_configure, dest is required.
struct tls ** tyx_tls_connect_socket (struct tls **ctx, const S64 *sockfd,
                                      const Str *servername,
                                      struct tls **dest)
{
  TYX_ASSERT(sockfd && servername && dest);
  const char *prefix = "tyx_tls_connect_socket: tls_connect_socket: ";
  struct tls *t = tls_handle(ctx, "tyx_tls_connect_socket", "context");
  if (! t)
    return nullptr;
  if (tls_connect_socket(t, static_cast<int>(*sockfd), servername->ptr)) {
    tls_report(prefix, tls_error(t));
    return nullptr;
  }
  *dest = t;
  return dest;
}

// The context in ctx goes on listening, while dest receives a new context for this one peer, to be
// freed separately. The two cells must therefore differ, or the listening handle would be
// overwritten.
struct tls ** tyx_tls_accept_socket (struct tls **ctx, struct tls **dest,
                                     const S64 *sockfd)
{
  TYX_ASSERT(dest && sockfd);
  const char *prefix = "tyx_tls_accept_socket: tls_accept_socket: ";
  struct tls *t = tls_handle(ctx, "tyx_tls_accept_socket", "context");
  if (! t)
    return nullptr;
  struct tls *conn = nullptr;
  if (tls_accept_socket(t, &conn, static_cast<int>(*sockfd))) {
    tls_report(prefix, tls_error(t));
    return nullptr;
  }
  *dest = conn;
  return dest;
}

// Ends the session but does not free the context: the handle stays in its cell and still needs
// tyx_tls_free.
struct tls ** tyx_tls_close (struct tls **ctx, struct tls **dest)
{
  TYX_ASSERT(dest);
  const char *prefix = "tyx_tls_close: tls_close: ";
  struct tls *t = tls_handle(ctx, "tyx_tls_close", "context");
  if (! t)
    return nullptr;
  SigpipeBlock b;
  sigpipe_block(&b);
  // The result is kept until the signal mask is back, so that success and failure both pass
  // through the restore.
  int r = tls_close(t);
  sigpipe_restore(&b);
  if (r) {
    tls_report(prefix, tls_error(t));
    return nullptr;
  }
  *dest = t;
  return dest;
}

void tyx_tls_free (struct tls **ctx)
{
  struct tls *t = tls_handle(ctx, "tyx_tls_free", "context");
  if (! t)
    return;
  *ctx = nullptr;
  tls_free(t);
}

struct tls_config ** tyx_tls_config_new (struct tls_config **dest)
{
  TYX_ASSERT(dest);
  struct tls_config *c = tls_config_new();
  if (! c) {
    err_write_1("tyx_tls_config_new");
    err_puts(": tls_config_new");
    return nullptr;
  }
  // Stated rather than inherited: a client must never trust a peer
  // that the bundle does not vouch for, or one of another name.
  tls_config_verify(c);
  *dest = c;
  return dest;
}

void tyx_tls_config_free (struct tls_config **config)
{
  struct tls_config *c = tls_handle(config, "tyx_tls_config_free",
                                    "configuration");
  if (! c)
    return;
  *config = nullptr;
  tls_config_free(c);
}

Str * tyx_tls_config_error (struct tls_config **config, Str *dest)
{
  TYX_ASSERT(dest);
  struct tls_config *c = tls_handle(config, "tyx_tls_config_error",
                                    "configuration");
  if (! c)
    return nullptr;
  // The text belongs to the configuration and may change with its next error, hence the copy. No
  // recorded error gives an empty string, whereas NULL is kept for a cleared cell.
  const char *text = tls_config_error(c);
  if (! text)
    return str_init_empty(dest);
  return str_init_copy_1(dest, text);
}

struct tls_config ** tyx_tls_config_set_ca_file
  (struct tls_config **config, const Str *path, struct tls_config **dest)
{
  return config_set(config, path, dest, tls_config_set_ca_file,
                    "tyx_tls_config_set_ca_file",
                    "tyx_tls_config_set_ca_file: tls_config_set_ca_file: ");
}

struct tls_config ** tyx_tls_config_set_cert_file
  (struct tls_config **config, const Str *path, struct tls_config **dest)
{
  return config_set(config, path, dest, tls_config_set_cert_file,
                    "tyx_tls_config_set_cert_file",
                    "tyx_tls_config_set_cert_file:"
                    " tls_config_set_cert_file: ");
}

struct tls_config ** tyx_tls_config_set_key_file
  (struct tls_config **config, const Str *path, struct tls_config **dest)
{
  return config_set(config, path, dest, tls_config_set_key_file,
                    "tyx_tls_config_set_key_file",
                    "tyx_tls_config_set_key_file:"
                    " tls_config_set_key_file: ");
}

Str * tyx_tls_ca_cert_path (Str *dest)
{
  TYX_ASSERT(dest);
  const char *env = getenv("SSL_CERT_FILE");
  // An unset, empty or unreadable SSL_CERT_FILE is not an error; the search moves on without a
  // message. The value is copied because a later change to the environment could alter it.
  if (readable(env))
    return str_init_copy_1(dest, env);
  const char *fallback = tls_default_ca_cert_file();
  if (readable(fallback))
    return str_init_copy_1(dest, fallback);
  for (const char *path : g_ca_paths)
    if (readable(path))
      return str_init_1(dest, nullptr, path);
  err_puts("tyx_tls_ca_cert_path: not found");
  return nullptr;
}
