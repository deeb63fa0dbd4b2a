// A small SMTP client over libcurl: libcurl speaks the protocol, TLS
// and STARTTLS; this file checks what goes into the message and writes
// its headers.
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <new>
#include <string>
#include <vector>
#include <curl/curl.h>
#include <netdb.h>
#include "libtyx/tyx.h"
#include "smtp/smtp_client.h"

struct SmtpClient {
  CURL *curl = nullptr;
  bool has_from = false;
  std::string sender;           // the envelope sender, "<address>"
  std::string sender_domain;    // names the Message-ID
  std::string from;             // mailboxes of the From, To and Cc headers
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::vector<std::string> headers;
  curl_slist *recipients = nullptr;
};

namespace {

// Header field bodies: no byte of C0 but the tab, no DEL; so no line
// break can start a header of its own.
bool is_line_text (const char *text)
{
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
       *p; p++)
    if ((*p < 0x20 && *p != '\t') || *p == 0x7f)
      return false;
  return true;
}

bool is_utf8 (const char *text)
{
  Str s;
  str_init_1(&s, nullptr, text);
  return str_is_utf8(&s);
}

bool is_ascii (const char *text, size_t size)
{
  for (size_t i = 0; i < size; i++)
    if (static_cast<unsigned char>(text[i]) >= 0x80)
      return false;
  return true;
}

bool same_ascii_case (const std::string &a, const char *b)
{
  return strcasecmp(a.c_str(), b) == 0;
}

// A field name: printable ASCII without blank or colon.
bool is_header_key (const char *key)
{
  size_t size = strlen(key);
  if (! size || size > 76)
    return false;
  for (size_t i = 0; i < size; i++)
    if (key[i] <= ' ' || key[i] > '~' || key[i] == ':')
      return false;
  return true;
}

// An address as the envelope and the headers carry it: one "@" with
// text on both sides, and nothing that could close the angle brackets,
// start a comment or a list, or break the line. Quoted local parts and
// address literals are not taken.
bool is_address (const char *address)
{
  size_t size = strlen(address);
  if (size < 3 || size > 254)
    return false;
  const char *at = strchr(address, '@');
  if (! at || at == address || ! at[1] || strchr(at + 1, '@'))
    return false;
  for (const unsigned char *p =
         reinterpret_cast<const unsigned char *>(address); *p; p++)
    if (*p <= ' ' || *p == 0x7f || strchr("<>()[]\\,;:\"", *p))
      return false;
  return is_utf8(address);
}

// A display name as a quoted string, or as encoded words when it is
// not ASCII, each word under the 75 characters a word may have and
// never splitting a character.
bool display_name (const char *name, std::string *dest)
{
  size_t size = strlen(name);
  if (is_ascii(name, size)) {
    dest->push_back('"');
    for (size_t i = 0; i < size; i++) {
      if (name[i] == '"' || name[i] == '\\')
        dest->push_back('\\');
      dest->push_back(name[i]);
    }
    dest->push_back('"');
    return true;
  }
  size_t start = 0;
  while (start < size) {
    size_t end = start + 45 < size ? start + 45 : size;
    while (end < size && (static_cast<unsigned char>(name[end]) & 0xc0) ==
           0x80)
      end--;
    Str raw;
    Str encoded;
    str_init(&raw, nullptr, end - start, name + start);
    if (! base64_encode(&raw, &encoded))
      return false;
    if (start)
      dest->append("\r\n ");
    dest->append("=?UTF-8?B?");
    dest->append(encoded.ptr, encoded.size);
    dest->append("?=");
    str_clean(&encoded);
    start = end;
  }
  return true;
}

std::string header_list (const char *key, const std::vector<std::string> &l)
{
  std::string line = key;
  line.append(": ");
  for (size_t i = 0; i < l.size(); i++) {
    if (i)
      line.append(",\r\n ");
    line.append(l[i]);
  }
  return line;
}

bool has_header (const SmtpClient *smtp, const char *key)
{
  size_t size = strlen(key);
  for (const std::string &h : smtp->headers)
    if (h.size() > size && h[size] == ':' &&
        same_ascii_case(h.substr(0, size), key))
      return true;
  return false;
}

std::string date_now ()
{
  static const char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri",
                                   "Sat"};
  static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May",
                                     "Jun", "Jul", "Aug", "Sep", "Oct",
                                     "Nov", "Dec"};
  time_t now = time(nullptr);
  struct tm t;
  gmtime_r(&now, &t);
  char text[40];
  snprintf(text, sizeof(text), "%s, %02d %s %d %02d:%02d:%02d +0000",
           days[t.tm_wday], t.tm_mday, months[t.tm_mon], t.tm_year + 1900,
           t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::string message_id (const SmtpClient *smtp)
{
  unsigned char random[16];
  arc4random_buf(random, sizeof(random));
  std::string id = "<";
  static const char hex[] = "0123456789abcdef";
  for (unsigned char byte : random) {
    id.push_back(hex[byte >> 4]);
    id.push_back(hex[byte & 15]);
  }
  return id + "@" + smtp->sender_domain + ">";
}

// The body with every line ending in CRLF (libcurl adds the dots).
void append_body (std::string *message, const char *body)
{
  for (const char *p = body; *p; p++) {
    if (*p == '\r') {
      message->append("\r\n");
      if (p[1] == '\n')
        p++;
    }
    else if (*p == '\n')
      message->append("\r\n");
    else
      message->push_back(*p);
  }
}

struct Upload {
  const std::string *text;
  size_t offset;
};

size_t read_message (char *buffer, size_t size, size_t count, void *data)
{
  Upload *upload = static_cast<Upload *>(data);
  size_t left = upload->text->size() - upload->offset;
  size_t n = size * count < left ? size * count : left;
  memcpy(buffer, upload->text->data() + upload->offset, n);
  upload->offset += n;
  return n;
}

// The dialogue, never the message itself, which may be private.
int debug_dialogue (CURL *curl, curl_infotype type, char *data, size_t size,
                    void *user)
{
  (void) curl; (void) user;
  const char *prefix = type == CURLINFO_TEXT ? "smtp: * " :
    type == CURLINFO_HEADER_IN ? "smtp: < " :
    type == CURLINFO_HEADER_OUT ? "smtp: > " : nullptr;
  if (prefix) {
    err_write_1(prefix);
    err_write(data, size);
  }
  return 0;
}

// A port as a number, or a service name looked up as TCP's.
bool port_number (const char *port, unsigned *dest)
{
  char *end = nullptr;
  unsigned long n = strtoul(port, &end, 10);
  if (*port >= '0' && *port <= '9' && ! *end) {
    if (! n || n > 65535)
      return false;
    *dest = static_cast<unsigned>(n);
    return true;
  }
  struct servent entry;
  struct servent *found = nullptr;
  char buffer[1024];
  if (getservbyname_r(port, "tcp", &entry, buffer, sizeof(buffer), &found) ||
      ! found)
    return false;
  *dest = ntohs(static_cast<uint16_t>(found->s_port));
  return true;
}

// A host name or address literal, put in a URL as it is (IPv6 in
// brackets): nothing that a URL would read as another part.
bool is_host (const char *host)
{
  if (! *host || strlen(host) > 253)
    return false;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(host);
       *p; p++)
    if (*p <= ' ' || *p >= 0x7f || strchr("/\\?#@[]%", *p))
      return false;
  return true;
}

void client_delete (SmtpClient *smtp)
{
  curl_easy_cleanup(smtp->curl);
  curl_slist_free_all(smtp->recipients);
  delete smtp;
}

} // namespace

int smtp_open (const char *host, const char *port, int security, int flags,
               const char *ca_file, SmtpClient **dest)
{
  unsigned number = 0;
  if (security < SMTP_STARTTLS || security > SMTP_NONE || ! is_host(host) ||
      ! port_number(port, &number))
    return SMTP_REFUSED;
  SmtpClient *smtp = new (std::nothrow) SmtpClient;
  if (! smtp)
    return CURLE_OUT_OF_MEMORY;
  smtp->curl = curl_easy_init();
  if (! smtp->curl) {
    delete smtp;
    return CURLE_FAILED_INIT;
  }
  std::string url = security == SMTP_TLS ? "smtps://" : "smtp://";
  if (strchr(host, ':'))
    url.append("[").append(host).append("]");
  else
    url.append(host);
  url.append(":").append(std::to_string(number));
  CURL *c = smtp->curl;
  // Peer and host checks keep libcurl's defaults, which are on.
  CURLcode r = curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  if (! r)
    r = curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  if (! r)
    r = curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // STARTTLS that the server does not offer fails: no fall back to
  // clear text.
  if (! r)
    r = curl_easy_setopt(c, CURLOPT_USE_SSL, security == SMTP_NONE ?
                         static_cast<long>(CURLUSESSL_NONE) :
                         static_cast<long>(CURLUSESSL_ALL));
  if (! r && ca_file)
    r = curl_easy_setopt(c, CURLOPT_CAINFO, ca_file);
  if (! r && (flags & SMTP_FLAG_DEBUG)) {
    r = curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, debug_dialogue);
    if (! r)
      r = curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  }
  // libcurl holds the whole dialogue in one transfer: a connection of
  // its own, closed at once, shows now whether the server is there and
  // its certificate holds.
  if (! r) {
    CURL *probe = curl_easy_duphandle(c);
    if (! probe)
      r = CURLE_OUT_OF_MEMORY;
    else {
      r = curl_easy_setopt(probe, CURLOPT_CONNECT_ONLY, 1L);
      if (! r)
        r = curl_easy_perform(probe);
      curl_easy_cleanup(probe);
    }
  }
  if (r) {
    client_delete(smtp);
    return r;
  }
  *dest = smtp;
  return 0;
}

int smtp_address_add (SmtpClient *smtp, int type, const char *address,
                      const char *name)
{
  if (type < SMTP_FROM || type > SMTP_BCC || ! is_address(address) ||
      ! is_line_text(name) || strchr(name, '\t') || ! is_utf8(name) ||
      (type == SMTP_FROM && smtp->has_from))
    return SMTP_REFUSED;
  std::string angle = std::string("<") + address + ">";
  std::string mailbox;
  if (*name) {
    if (! display_name(name, &mailbox))
      return CURLE_OUT_OF_MEMORY;
    mailbox.append(" ").append(angle);
  }
  else
    mailbox = address;
  if (type == SMTP_FROM) {
    smtp->sender = angle;
    smtp->sender_domain = strchr(address, '@') + 1;
    smtp->from = mailbox;
    smtp->has_from = true;
    return 0;
  }
  curl_slist *list = curl_slist_append(smtp->recipients, angle.c_str());
  if (! list)
    return CURLE_OUT_OF_MEMORY;
  smtp->recipients = list;
  if (type == SMTP_TO)
    smtp->to.push_back(mailbox);
  else if (type == SMTP_CC)
    smtp->cc.push_back(mailbox);
  return 0;
}

int smtp_header_add (SmtpClient *smtp, const char *key, const char *value)
{
  if (! is_header_key(key) || ! is_line_text(value))
    return SMTP_REFUSED;
  smtp->headers.push_back(std::string(key) + ": " + value);
  return 0;
}

int smtp_mail (SmtpClient *smtp, const char *body)
{
  if (! smtp->has_from || ! smtp->recipients)
    return SMTP_REFUSED;
  std::string message = "From: " + smtp->from + "\r\n";
  if (! smtp->to.empty())
    message.append(header_list("To", smtp->to)).append("\r\n");
  if (! smtp->cc.empty())
    message.append(header_list("Cc", smtp->cc)).append("\r\n");
  for (const std::string &h : smtp->headers)
    message.append(h).append("\r\n");
  if (! has_header(smtp, "Date"))
    message.append("Date: ").append(date_now()).append("\r\n");
  if (! has_header(smtp, "Message-ID"))
    message.append("Message-ID: ").append(message_id(smtp)).append("\r\n");
  if (! is_ascii(body, strlen(body))) {
    if (! has_header(smtp, "MIME-Version"))
      message.append("MIME-Version: 1.0\r\n");
    if (! has_header(smtp, "Content-Type"))
      message.append("Content-Type: text/plain; charset=UTF-8\r\n");
    if (! has_header(smtp, "Content-Transfer-Encoding"))
      message.append("Content-Transfer-Encoding: 8bit\r\n");
  }
  message.append("\r\n");
  append_body(&message, body);
  Upload upload = {&message, 0};
  CURL *c = smtp->curl;
  CURLcode r = curl_easy_setopt(c, CURLOPT_MAIL_FROM, smtp->sender.c_str());
  if (! r)
    r = curl_easy_setopt(c, CURLOPT_MAIL_RCPT, smtp->recipients);
  if (! r)
    r = curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  if (! r)
    r = curl_easy_setopt(c, CURLOPT_READFUNCTION, read_message);
  if (! r)
    r = curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  if (! r)
    r = curl_easy_perform(c);
  curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
  return r;
}

int smtp_close (SmtpClient *smtp)
{
  if (smtp)
    client_delete(smtp);
  return 0;
}
