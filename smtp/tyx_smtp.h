/* tyx: e-mail sending for programs: open a connection to an SMTP
 * server, add the sender, recipients and headers, send one message,
 * close. */
#ifndef TYX_SMTP_H
#define TYX_SMTP_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* security is :starttls (never continues in clear text when the server
 * does not offer STARTTLS), :tls or :none (clear text, for a relay on
 * the same host only); flag is :none or :debug (the dialogue on the
 * error Buf). The server's certificate is checked against ca_file, or
 * the system's CAs when it is empty, and its name against host. The
 * server is reached and checked now. dest holds the connection on
 * success and is left untouched on failure. */
TYX_API void ** tyx_smtp_open (const Str *host, const Str *port,
                               const Sym * const *security,
                               const Sym * const *flag, const Str *ca_file,
                               void **dest);
/* type is :from (one sender), :to, :cc or :bcc (in no header). Line
 * breaks, control characters and zero bytes are refused in addresses
 * and names; the name is quoted, or encoded when it is not ASCII. */
TYX_API bool    tyx_smtp_address_add (void **smtp, const Sym * const *type,
                                      const Str *address, const Str *name);
/* Refuses a key that is not a header field name and a value with a
 * line break, a control character or a zero byte. */
TYX_API bool    tyx_smtp_header_add (void **smtp, const Str *key,
                                     const Str *value);
/* Sends the message made of what was added and body. */
TYX_API bool    tyx_smtp_mail (void **smtp, const Str *body);
/* Ends the dialogue and frees the connection, whatever the result, and
 * empties the cell. Every operation refuses a connection that is not
 * open, such as a copy of the cell kept past the close. */
TYX_API bool    tyx_smtp_close (void **smtp);

TYX_EXTERN_C_END

#endif
