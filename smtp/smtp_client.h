/* tyx: a small SMTP client over libcurl, the five operations that the
 * e-mail binding calls; internal C++ header, not exported. Every
 * result is 0 for success or a libcurl status code. The functions are
 * hidden so that their plain names never reach the process's dlsym
 * namespace, where programs bind native functions by name. */
#ifndef TYX_SMTP_CLIENT_H
#define TYX_SMTP_CLIENT_H

#include <curl/curl.h>

#define SMTP_LOCAL __attribute__((visibility("hidden")))

/* What the client answers for an argument it refuses. */
constexpr int SMTP_REFUSED = CURLE_BAD_FUNCTION_ARGUMENT;

struct SmtpClient;

enum SmtpSecurity {
  SMTP_STARTTLS = 0,    /* plain connection upgraded, never left plain */
  SMTP_TLS = 1,         /* TLS from the first byte */
  SMTP_NONE = 2,        /* clear text: for a relay on the same host only */
};

enum SmtpFlag {
  SMTP_FLAG_DEBUG = 1,  /* the dialogue, not the message, to the error Buf */
};

enum SmtpAddressType {
  SMTP_FROM = 0,
  SMTP_TO = 1,
  SMTP_CC = 2,
  SMTP_BCC = 3,         /* an envelope recipient only, in no header */
};

/* Connects to check the server (greeting, STARTTLS, handshake with the
 * peer certificate checked against ca_file, or the system's CAs when
 * it is NULL, and its name against host), then keeps what the mail
 * needs; the message goes out over a connection of its own in
 * smtp_mail. On failure nothing stays allocated. */
SMTP_LOCAL int smtp_open (const char *host, const char *port, int security,
                          int flags, const char *ca_file, SmtpClient **dest);
/* Address and display name are checked (no line breaks or controls,
 * one "@", no angle brackets); the name is quoted or encoded. One
 * sender only. */
SMTP_LOCAL int smtp_address_add (SmtpClient *smtp, int type,
                                 const char *address, const char *name);
/* The key is a header field name, the value holds no line break. */
SMTP_LOCAL int smtp_header_add (SmtpClient *smtp, const char *key,
                                const char *value);
/* Sends the message: the address headers, the added ones, then Date,
 * Message-ID and the MIME headers of a UTF-8 body unless given. */
SMTP_LOCAL int smtp_mail (SmtpClient *smtp, const char *body);
/* Frees the client whatever happens. */
SMTP_LOCAL int smtp_close (SmtpClient *smtp);

#endif
