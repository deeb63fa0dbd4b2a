/* tyx: libtls contexts and configurations held in cells of programs,
 * and the search for a CA bundle. */
#ifndef TYX_TLS_CONTEXT_H
#define TYX_TLS_CONTEXT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

struct tls;
struct tls_config;

/* Contexts and configurations live in cells of the caller: operations
 * take a pointer to the cell; constructors fill a destination cell and
 * return it, or write a message to the error Buf and return NULL with
 * the cell unchanged. Freeing clears the cell, and every operation
 * refuses a cleared cell, so a freed handle is never used again.
 * Descriptors are Socket cells (S64). */
TYX_API Tag *                tyx_tls_init (Tag *dest);
TYX_API struct tls **        tyx_tls_client (struct tls **dest);
TYX_API struct tls **        tyx_tls_server (struct tls **dest);
TYX_API struct tls **        tyx_tls_configure (struct tls **ctx,
                                                struct tls_config **config,
                                                struct tls **dest);
TYX_API struct tls **        tyx_tls_connect_socket (struct tls **ctx,
                                                     const S64 *sockfd,
                                                     const Str *servername,
                                                     struct tls **dest);
TYX_API struct tls **        tyx_tls_accept_socket (struct tls **ctx,
                                                    struct tls **dest,
                                                    const S64 *sockfd);
TYX_API struct tls **        tyx_tls_close (struct tls **ctx,
                                            struct tls **dest);
TYX_API void                 tyx_tls_free (struct tls **ctx);

/* A new configuration verifies the peer's certificate and host name. */
TYX_API struct tls_config ** tyx_tls_config_new (struct tls_config **dest);
TYX_API void                 tyx_tls_config_free (struct tls_config **config);
TYX_API Str *                tyx_tls_config_error (struct tls_config **config,
                                                   Str *dest);
TYX_API struct tls_config ** tyx_tls_config_set_ca_file
  (struct tls_config **config, const Str *path, struct tls_config **dest);
TYX_API struct tls_config ** tyx_tls_config_set_cert_file
  (struct tls_config **config, const Str *path, struct tls_config **dest);
TYX_API struct tls_config ** tyx_tls_config_set_key_file
  (struct tls_config **config, const Str *path, struct tls_config **dest);

/* SSL_CERT_FILE when readable, then libtls's default file, then the
 * usual system paths. */
TYX_API Str *                tyx_tls_ca_cert_path (Str *dest);

TYX_EXTERN_C_END

#endif
