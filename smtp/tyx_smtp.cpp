// E-mail sending for programs: symbols and Strs of the language
// turned into the arguments of the SMTP client, its results into
// reports and booleans.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "libtyx/tyx.h"
#include "smtp/smtp_client.h"
#include "smtp/tyx_smtp.h"

namespace {

// A Str as the client reads it, zero-terminated; a zero byte inside
// would cut the text short, so such a Str is refused.
bool c_text (const Str *str, std::string *dest)
{
  if (! str || (str->size && memchr(str->ptr, 0, str->size)))
    return false;
  dest->assign(str->ptr, str->size);
  return true;
}

// A symbol of the language and the value the client takes for it.
struct Choice {
  const char *name;
  int value;
};

template <size_t N>
bool choose (const Sym *sym, const Choice (&choices)[N], int *dest,
             const char *report)
{
  for (const Choice &c : choices)
    if (sym == sym_1(c.name)) {
      *dest = c.value;
      return true;
    }
  err_puts(report);
  TYX_ASSERT(! "a symbol of the table");
  return false;
}

// The connections open now. A program's cells keep their value when
// the connection closes, so a handle used again after close is looked
// up here and refused instead of being freed twice.
std::mutex g_open_lock;
std::vector<SmtpClient *> g_open;

bool is_open (SmtpClient *smtp)
{
  std::lock_guard<std::mutex> hold(g_open_lock);
  return std::find(g_open.begin(), g_open.end(), smtp) != g_open.end();
}

void set_open (SmtpClient *smtp, bool open)
{
  std::lock_guard<std::mutex> hold(g_open_lock);
  if (open)
    g_open.push_back(smtp);
  else
    g_open.erase(std::remove(g_open.begin(), g_open.end(), smtp),
                 g_open.end());
}

SmtpClient * client (void **smtp, const char *report)
{
  bool open = smtp && *smtp && is_open(static_cast<SmtpClient *>(*smtp));
  TYX_ASSERT(open);
  if (! open) {
    err_write_1(report);
    err_puts(": no connection");
    return nullptr;
  }
  return static_cast<SmtpClient *>(*smtp);
}

} // namespace

void ** tyx_smtp_open (const Str *host, const Str *port,
                       const Sym * const *security, const Sym * const *flag,
                       const Str *ca_file, void **dest)
{
  static const Choice securities[] = {
    {"starttls", SMTP_STARTTLS}, {"tls", SMTP_TLS}, {"none", SMTP_NONE}};
  static const Choice flags[] = {{"none", 0}, {"debug", SMTP_FLAG_DEBUG}};
  int security_value, flag_value;
  if (! choose(*security, securities, &security_value,
               "tyx_smtp_open: invalid argument: security") ||
      ! choose(*flag, flags, &flag_value, "tyx_smtp_open: invalid flag"))
    return nullptr;
  std::string h, p, ca;
  SmtpClient *smtp = nullptr;
  if (! c_text(host, &h) || ! c_text(port, &p) || ! c_text(ca_file, &ca) ||
      smtp_open(h.c_str(), p.c_str(), security_value, flag_value,
                ca.empty() ? nullptr : ca.c_str(), &smtp)) {
    err_puts("tyx_smtp_open: smtp_open");
    TYX_ASSERT(! "smtp_open");
    return nullptr;
  }
  set_open(smtp, true);
  *dest = smtp;
  return dest;
}

bool tyx_smtp_address_add (void **smtp, const Sym * const *type,
                           const Str *address, const Str *name)
{
  SmtpClient *c = client(smtp, "tyx_smtp_address_add");
  if (! c)
    return false;
  static const Choice types[] = {
    {"from", SMTP_FROM}, {"to", SMTP_TO}, {"cc", SMTP_CC}, {"bcc", SMTP_BCC}};
  int type_value;
  if (! choose(*type, types, &type_value,
               "tyx_smtp_address_add: invalid address type"))
    return false;
  std::string a, n;
  int r = c_text(address, &a) && c_text(name, &n) ?
    smtp_address_add(c, type_value, a.c_str(), n.c_str()) :
    SMTP_REFUSED;
  if (r) {
    err_write_1("tyx_smtp_address_add: smtp_address_add: ");
    err_inspect_s32_decimal(r);
    err_write_u8('\n');
    return false;
  }
  return true;
}

bool tyx_smtp_header_add (void **smtp, const Str *key, const Str *value)
{
  SmtpClient *c = client(smtp, "tyx_smtp_header_add");
  if (! c)
    return false;
  std::string k, v;
  if (! c_text(key, &k) || ! c_text(value, &v) ||
      smtp_header_add(c, k.c_str(), v.c_str())) {
    err_puts("tyx_smtp_header_add: smtp_header_add");
    TYX_ASSERT(! "smtp_header_add");
    return false;
  }
  return true;
}

bool tyx_smtp_mail (void **smtp, const Str *body)
{
  SmtpClient *c = client(smtp, "tyx_smtp_mail");
  if (! c)
    return false;
  std::string b;
  if (! c_text(body, &b) || smtp_mail(c, b.c_str())) {
    err_puts("tyx_smtp_mail: smtp_mail");
    TYX_ASSERT(! "smtp_mail");
    return false;
  }
  return true;
}

bool tyx_smtp_close (void **smtp)
{
  SmtpClient *c = client(smtp, "tyx_smtp_close");
  if (! c)
    return false;
  // The client is freed whatever the result: the cell must not keep it.
  *smtp = nullptr;
  set_open(c, false);
  int r = smtp_close(c);
  if (r) {
    err_write_1("tyx_smtp_close: smtp_close: ");
    err_inspect_s32_decimal(r);
    err_write_u8('\n');
    return false;
  }
  return true;
}
