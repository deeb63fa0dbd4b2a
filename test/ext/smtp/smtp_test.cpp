// E-mail sending against a local SMTP server that the tests start:
// clear text without STARTTLS, STARTTLS, and TLS from the first byte,
// over a CA made for the run.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "started.h"
#include "smtp/tyx_smtp.h"

namespace {

namespace fs = std::filesystem;

// Asks the dynamic loader which file holds tyx_smtp_open and looks for "_debug" in its path, so
// the answer follows the library loaded at run time, not how the tests were compiled. A failed
// lookup counts as a release build.
bool debug_build ()
{
  Dl_info info;
  return dladdr(reinterpret_cast<void *>(&tyx_smtp_open), &info) &&
    info.dli_fname && strstr(info.dli_fname, "_debug");
}

// The server runs for the whole suite; its messages land in dir.
struct Server {
  fs::path dir;
  // Stays -1 until fork. The teardown signals a pid above 0 only, since kill with 0 or -1 would
  // reach a process group or every process it may signal.
  pid_t pid = -1;
  // Ports as decimal text, the form in which the server prints them and open() takes them.
  std::string plain, starttls, tls;
};
Server g_server;

// A failure that the release build reports and the debug build stops
// on with an assertion.
#define EXPECT_STOPS(expr, report)                                      \
  do {                                                                  \
    if (debug_build()) {                                                \
      EXPECT_DEATH((void) (expr), "");                                  \
    }                                                                   \
    else {                                                              \
      EXPECT_FALSE(expr);                                               \
      EXPECT_EQ(err(), report);                                         \
    }                                                                   \
  } while (0)

class Smtp : public Started {
protected:
  // One server serves all tests of the suite. The parent blocks on a pipe until the server has
  // printed its port line, so no test starts before the ports are known.
  static void SetUpTestSuite ()
  {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/tyx_smtp_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    g_server.dir = tmpl;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    std::string script = std::string(TYX_TEST_DIR) + "/ext/smtp/smtp_server.py";
    g_server.pid = fork();
    ASSERT_GE(g_server.pid, 0);
    if (! g_server.pid) {
      // The server goes with the tests, and keeps its reports away
      // from the pipes of whoever runs them.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int log = ::open((g_server.dir / "server.log").c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // stderr goes to the log and stdout to the pipe, where the parent expects the port line. The
      // copies are made before the pipe's own descriptors are closed.
      dup2(log, 2);
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      // Debian's interpreter, which has the aiosmtpd package.
      execl("/usr/bin/python3", "python3", script.c_str(),
            g_server.dir.c_str(), nullptr);
      // Reached when exec fails. _exit skips the exit handlers and stdio buffers inherited from
      // the test process; the pipe then closes, and the parent sees an empty line.
      _exit(127);
    }
    // The parent must drop its own write end, or the read below would never see end of file when
    // the child dies before printing a newline.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
      line += c;
    close(out[0]);
    std::istringstream ports(line);
    // Ports come in this order. A short line leaves the later strings empty, so checking the last
    // one covers all three.
    ports >> g_server.plain >> g_server.starttls >> g_server.tls;
    ASSERT_FALSE(g_server.tls.empty()) << "the SMTP test server did not start";
  }

  static void TearDownTestSuite ()
  {
    if (g_server.pid > 0) {
      kill(g_server.pid, SIGTERM);
      // Waiting reaps the child and makes sure it has stopped writing before its directory is
      // removed.
      waitpid(g_server.pid, nullptr, 0);
    }
    fs::remove_all(g_server.dir);
  }

  // Closes a connection that a test left open, for example after a failed ASSERT. This relies on a
  // successful close setting smtp_ to null, and on tests not leaving a made-up pointer there.
  void TearDown () override
  {
    if (smtp_)
      tyx_smtp_close(&smtp_);
    Started::TearDown();
  }

  // A Str over text that the helper keeps.
  struct S {
    std::string text;
    Str str;
    explicit S (const std::string &t) : text(t)
    {
      // The length is passed explicitly, so zero bytes inside the text reach the library instead
      // of ending the string.
      str_init(&str, nullptr, text.size(), text.data());
    }
    // A copied str would still refer to the text of the object it came from.
    S (const S &) = delete;
  };

  static std::string ca (const char *name = "ca")
  {
    return (g_server.dir / (std::string(name) + ".pem")).string();
  }

  // Returns what tyx_smtp_open returns: the address of smtp_ on success, null on failure. Tests
  // compare with &smtp_ to check both the result and where the handle went.
  void ** open (const std::string &port, const char *security,
                const std::string &ca_file, const char *host = "localhost",
                const char *flag = "none")
  {
    S h(host), p(port), c(ca_file);
    const Sym *sec = sym_1(security), *f = sym_1(flag);
    return tyx_smtp_open(&h.str, &p.str, &sec, &f, &c.str, &smtp_);
  }

  bool address (const char *type, const std::string &a,
                const std::string &name = "")
  {
    const Sym *t = sym_1(type);
    S as(a), ns(name);
    return tyx_smtp_address_add(&smtp_, &t, &as.str, &ns.str);
  }

  bool header (const std::string &key, const std::string &value)
  {
    S k(key), v(value);
    return tyx_smtp_header_add(&smtp_, &k.str, &v.str);
  }

  bool mail (const std::string &body)
  {
    S b(body);
    return tyx_smtp_mail(&smtp_, &b.str);
  }

  // The message received with this Subject: sender line, recipients
  // line, data.
  static std::string received (const std::string &subject)
  {
    // Scans the messages stored by the whole suite, so each test needs its own subject. Matching
    // the complete header line keeps a subject from matching a longer one that begins the same
    // way. There is no retry: the message file must exist when this is called.
    for (const auto &entry : fs::directory_iterator(g_server.dir)) {
      if (entry.path().extension() != ".txt")
        continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)),
                       std::istreambuf_iterator<char>());
      if (text.find("\r\nSubject: " + subject + "\r\n") != std::string::npos)
        return text;
    }
    return "";
  }

  void *smtp_ = nullptr;
};

// Envelope and headers for each kind of connection; the Bcc recipient
// is in the envelope only.
TEST_F(Smtp, MessageArrives)
{
  struct Case { const char *security; std::string port; };
  const Case cases[] = {
    {"starttls", g_server.starttls},
    {"tls", g_server.tls},
    {"none", g_server.plain},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.security);
    ASSERT_EQ(open(c.port, c.security, ca()), &smtp_) << err();
    std::string subject = std::string("over ") + c.security;
    ASSERT_TRUE(address("from", "alice@example.org", "Alice Example"));
    ASSERT_TRUE(address("to", "bob@example.org", "Bob"));
    ASSERT_TRUE(address("to", "bert@example.org"));
    ASSERT_TRUE(address("cc", "carol@example.org", "Zoë Ünal"));
    ASSERT_TRUE(address("bcc", "dave@example.org", "Dave"));
    ASSERT_TRUE(header("Subject", subject));
    // A leading dot has to be doubled on the wire and restored by the receiver. The text also has
    // bare newlines and no final one; the check below expects CRLF after each line, the last
    // included.
    ASSERT_TRUE(mail("Hello\n.line with a dot\nlast"));
    EXPECT_TRUE(tyx_smtp_close(&smtp_));
    EXPECT_EQ(smtp_, nullptr);
    EXPECT_EQ(err(), "");
    std::string m = received(subject);
    ASSERT_NE(m, "");
    // The first two lines are the server's record of the envelope and end in a bare newline; the
    // message itself starts at From. Both To recipients share one folded header.
    EXPECT_TRUE(m.starts_with("alice@example.org\n"
                              "bob@example.org bert@example.org"
                              " carol@example.org dave@example.org\n"
                              "From: \"Alice Example\" <alice@example.org>\r\n"
                              "To: \"Bob\" <bob@example.org>,\r\n"
                              " bert@example.org\r\n"
                              "Cc: =?UTF-8?B?Wm/DqyDDnG5hbA==?="
                              " <carol@example.org>\r\n"
                              "Subject: " + subject + "\r\nDate: ")) << m;
    EXPECT_NE(m.find("\r\nMessage-ID: <"), std::string::npos) << m;
    EXPECT_TRUE(m.ends_with("\r\n\r\nHello\r\n.line with a dot\r\nlast\r\n"))
      << m;
    // The first '\r' ends the From line, so the search skips the envelope record, where the Bcc
    // address does belong.
    EXPECT_EQ(m.find("dave@example.org", m.find('\r')), std::string::npos)
      << m;
  }
}

TEST_F(Smtp, NamesAreQuotedOrEncoded)
{
  ASSERT_EQ(open(g_server.starttls, "starttls", ca()), &smtp_) << err();
  std::string long_name;
  for (int i = 0; i < 30; i++)
    long_name += "é";
  ASSERT_TRUE(address("from", "a@example.org", "Ann \"The\" O\\Brien"));
  ASSERT_TRUE(address("to", "b@example.org", long_name));
  ASSERT_TRUE(header("Subject", "names"));
  ASSERT_TRUE(mail("Grüße\n"));
  ASSERT_TRUE(tyx_smtp_close(&smtp_));
  std::string m = received("names");
  EXPECT_NE(m.find("\nFrom: \"Ann \\\"The\\\" O\\\\Brien\" <a@example.org>"
                   "\r\n"), std::string::npos) << m;
  // 60 bytes of name: two encoded words of whole characters, none
  // over 75 characters.
  size_t to = m.find("\r\nTo: ") + 6;
  std::string words = m.substr(to, m.find(" <b@example.org>") - to);
  // Each "é" is 2 bytes. The first word holds 22 of them: 44 bytes, 60 base64 characters, 72 with
  // the 12 of framing. A 23rd would make 64 + 12 = 76, over the limit, so the other 8 go into a
  // folded second word.
  EXPECT_EQ(words, "=?UTF-8?B?w6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOp"
                   "w6nDqcOpw6k=?=\r\n =?UTF-8?B?w6nDqcOpw6nDqcOpw6nDqQ==?=")
    << m;
  EXPECT_NE(m.find("\r\nContent-Type: text/plain; charset=UTF-8\r\n"),
            std::string::npos) << m;
}

// Line breaks, zero bytes and brackets never reach the dialogue or the
// headers; what was refused is not sent.
TEST_F(Smtp, InjectionIsRefused)
{
  ASSERT_EQ(open(g_server.plain, "none", ""), &smtp_) << err();
  // The length is needed: without it the string would end at the zero byte and be just "a".
  const std::string nul("a\0b", 3);
  const std::string refused_address =
    "tyx_smtp_address_add: smtp_address_add: 43\n";
  struct Case { std::string address, name; };
  // The first seven entries have a bad address with an empty name; the last four have a good
  // address with a bad name, the final one not being valid UTF-8.
  const Case addresses[] = {
    {"x@example.org>\r\nRCPT TO:<evil@example.org", ""},
    {"<x@example.org>", ""},
    {"x y@example.org", ""},
    {"x@example.org,evil@example.org", ""},
    {"x@y@example.org", ""},
    {"example.org", ""},
    {"x@example.org" + nul, ""},
    {"x@example.org", "X\r\nBcc: evil@example.org"},
    {"x@example.org", "X\nY"},
    {"x@example.org", "X" + nul},
    {"x@example.org", "\xff"},
  };
  for (const Case &c : addresses) {
    EXPECT_FALSE(address("to", c.address, c.name)) << c.address << c.name;
    EXPECT_EQ(err(), refused_address) << c.address << c.name;
  }
  const std::string refused_header = "tyx_smtp_header_add: smtp_header_add\n";
  const std::pair<std::string, std::string> headers[] = {
    {"Subject\r\nBcc", "evil@example.org"},
    {"Subject:", "x"},
    {"Sub ject", "x"},
    {"", "x"},
    {"X" + nul, "x"},
    {"Subject", "x\r\nBcc: evil@example.org"},
    {"Subject", "x\ny"},
    {"Subject", "x" + nul},
  };
  // In a debug build each call dies in a child process, so this process's connection stays usable
  // for the message below.
  for (const auto &[key, value] : headers)
    EXPECT_STOPS(header(key, value), refused_header);
  ASSERT_TRUE(address("from", "a@example.org"));
  // A second sender is refused and the first one stays, as the envelope check below confirms.
  EXPECT_FALSE(address("from", "b@example.org"));
  EXPECT_EQ(err(), refused_address);
  ASSERT_TRUE(address("to", "b@example.org"));
  ASSERT_TRUE(header("Subject", "after refusals"));
  ASSERT_TRUE(mail("text"));
  std::string m = received("after refusals");
  EXPECT_TRUE(m.starts_with("a@example.org\nb@example.org\n")) << m;
  EXPECT_EQ(m.find("evil"), std::string::npos) << m;
}

TEST_F(Smtp, InvalidSymbols)
{
  EXPECT_STOPS(open(g_server.tls, "foo", ca()),
               "tyx_smtp_open: invalid argument: security\n");
  EXPECT_STOPS(open(g_server.tls, "tls", ca(), "localhost", "foo"),
               "tyx_smtp_open: invalid flag\n");
  // The type check needs a working connection, so that the symbol is the one thing wrong with the
  // call.
  ASSERT_EQ(open(g_server.tls, "tls", ca()), &smtp_) << err();
  EXPECT_STOPS(address("reply_to", "a@example.org"),
               "tyx_smtp_address_add: invalid address type\n");
}

// No silent fall back to clear text, and the peer's certificate and
// name are checked. A failed open leaves the destination untouched.
TEST_F(Smtp, OpenFailsWithoutAProtectedServer)
{
  struct Case { std::string port; const char *security; std::string ca;
                const char *host; };
  // In order: a server without STARTTLS, the wrong CA for each kind of TLS, a host name that
  // differs from the working setup, and no CA file.
  const Case cases[] = {
    {g_server.plain, "starttls", ca(), "localhost"},
    {g_server.tls, "tls", ca("other_ca"), "localhost"},
    {g_server.starttls, "starttls", ca("other_ca"), "localhost"},
    {g_server.tls, "tls", ca(), "127.0.0.1"},
    {g_server.starttls, "starttls", "", "localhost"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.port + " " + c.security + " " + c.ca + " " + c.host);
    // The marker is not null, so a failed open that stored either null or a handle would show. It
    // is never dereferenced, and is reset below so that TearDown does not try to close it.
    void *before = smtp_ = reinterpret_cast<void *>(1);
    EXPECT_STOPS(open(c.port, c.security, c.ca, c.host) != nullptr,
                 "tyx_smtp_open: smtp_open\n");
    EXPECT_EQ(smtp_, before);
    smtp_ = nullptr;
  }
}

// :debug shows the dialogue on the error Buf, never the message.
TEST_F(Smtp, DebugShowsTheDialogueOnly)
{
  ASSERT_EQ(open(g_server.starttls, "starttls", ca(), "localhost", "debug"),
            &smtp_);
  ASSERT_TRUE(address("from", "a@example.org"));
  ASSERT_TRUE(address("to", "b@example.org"));
  ASSERT_TRUE(header("Subject", "private subject"));
  ASSERT_TRUE(mail("private body"));
  ASSERT_TRUE(tyx_smtp_close(&smtp_));
  std::string e = err();
  EXPECT_NE(e.find("smtp: > STARTTLS\r\n"), std::string::npos) << e;
  EXPECT_NE(e.find("smtp: > RCPT TO:<b@example.org>"), std::string::npos)
    << e;
  // Subject and body both contain this word, so one search covers headers and text.
  EXPECT_EQ(e.find("private"), std::string::npos) << e;
}

// A handle kept past its close is refused, not freed again.
TEST_F(Smtp, ClosedConnectionIsRefused)
{
  ASSERT_EQ(open(g_server.tls, "tls", ca()), &smtp_) << err();
  // Closing through smtp_ clears that variable but not this copy, so the calls below must be
  // refused on the stale value itself.
  void *kept = smtp_;
  ASSERT_TRUE(tyx_smtp_close(&smtp_));
  EXPECT_EQ(smtp_, nullptr);
  EXPECT_STOPS(tyx_smtp_close(&kept), "tyx_smtp_close: no connection\n");
  Str body;
  str_init_1(&body, nullptr, "x");
  EXPECT_STOPS(tyx_smtp_mail(&kept, &body), "tyx_smtp_mail: no connection\n");
}

// The module library's bindings, called from a program.
TEST_F(Smtp, ProgramSendsThroughTheModule)
{
  fs::path prog = g_server.dir / "send.tyx";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // program before the runner reads it.
  std::ofstream(prog) <<
    "require(SMTP)\n"
    "smtp = SMTP.open(\"localhost\", \"" << g_server.starttls <<
    "\", :starttls, :none, \"" << ca() << "\")\n"
    "puts(SMTP.address_add(smtp, :from, \"p@example.org\", \"P\"))\n"
    "puts(SMTP.address_add(smtp, :bcc, \"q@example.org\", \"\"))\n"
    "puts(SMTP.header_add(smtp, \"Subject\", \"from a program\"))\n"
    "puts(SMTP.mail(smtp, \"body\"))\n"
    "puts(SMTP.close(smtp))\n";
  // Picks the runner of the same build as the library loaded here.
  std::string runner = std::string(TYX_BUILD_DIR) + "/bin/tyx_run" +
    (debug_build() ? "_debug" : "");
  // Error output joins the captured text, so any message breaks the exact comparison below and
  // appears in the failure report.
  std::string command = runner + " " + prog.string() + " 2>&1";
  FILE *p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof(buffer), p))
    out.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << out;
  // One "true" for each of the five puts calls; the result of open is not printed.
  EXPECT_EQ(out, "true\ntrue\ntrue\ntrue\ntrue\n");
  std::string m = received("from a program");
  EXPECT_TRUE(m.starts_with("p@example.org\nq@example.org\n"
                            "From: \"P\" <p@example.org>\r\n")) << m;
}

} // namespace
