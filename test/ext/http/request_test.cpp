// HTTP requests read from a Buf: the fields of a request, forms and
// cookies, pipelined requests, the refusals that keep a request from
// being read two ways or a path from leaving the served tree, the
// client-side writer, and the struct type matching the record.
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include "http_fixture.h"
#include "struct_layout.h"

namespace {

class Request : public HttpTest {
protected:
  // Parses text from a memory Buf; the Buf's read position after.
  Tag parse (const std::string &text, Uw *rpos = nullptr)
  {
    Buf buf;
    buf_init_const(&buf, text.size(),
                   reinterpret_cast<const U8 *>(text.data()));
    Tag dest;
    EXPECT_EQ(http_request_buf_parse(&dest, &buf), &dest);
    if (rpos)
      *rpos = buf.rpos;
    buf_clean(&buf);
    return dest;
  }
};

TEST_F(Request, ReadsMethodDecodedPathProtocolAndHeaders)
{
  Tag tag = parse("GET /a%20b?x=1 HTTP/1.1\r\nHost: h\r\n\r\n");
  const HTTPRequest *req = request(&tag);
  ASSERT_NE(req, nullptr) << err();
  EXPECT_EQ(req->method.type, TAG_PSYM);
  EXPECT_EQ(print(&req->method), "GET");
  EXPECT_EQ(text(&req->url), "/a b");
  EXPECT_EQ(text(&req->protocol), "HTTP/1.1");
  Tag headers;
  tag_init_plist(&headers, req->headers);
  EXPECT_EQ(print(&headers), "[{\"Host\", \"h\"}]");
  EXPECT_EQ(req->cookies, nullptr);
  EXPECT_EQ(req->body.type, TAG_VOID);
  EXPECT_GT(req->time.tv_sec, 0);
  tag_clean(&tag);
  EXPECT_EQ(err(), "");
}

TEST_F(Request, MethodsNotListedStayText)
{
  for (const char *method : {"BREW", "get"}) {
    Tag tag = parse(std::string(method) + " / HTTP/1.1\r\n\r\n");
    ASSERT_NE(request(&tag), nullptr) << err();
    EXPECT_EQ(print(&request(&tag)->method), "\"" + std::string(method) + "\"");
    tag_clean(&tag);
  }
}

// A program that changes the setting sees the change at the next
// request; the list is borrowed, so a stale or freed one would show.
TEST_F(Request, AllowedMethodsAreReadAtEveryRequest)
{
  struct Case {
    const char *definition;
    const char *brew;
  };
  const Case cases[] = {
    {"defmodule HTTP.Request do def allowed_methods = [:GET, :BREW] end",
     "BREW"},
    {"defmodule HTTP.Request do def allowed_methods = [:GET] end",
     "\"BREW\""},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(eval(c.definition)) << err();
    Tag tag = parse("BREW / HTTP/1.1\r\n\r\n");
    ASSERT_NE(request(&tag), nullptr) << err();
    EXPECT_EQ(print(&request(&tag)->method), c.brew) << c.definition;
    tag_clean(&tag);
  }
}

TEST_F(Request, FormBodyCookiesAndMethodOverride)
{
  std::string body = "_method=PUT&x=1";
  Tag tag = parse("POST /f HTTP/1.1\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\n"
                  "Content-Length: 15\r\n"
                  "Cookie: a=1; b=2; c\r\n"
                  "Cookie: d=x=y\r\n\r\n" + body);
  const HTTPRequest *req = request(&tag);
  ASSERT_NE(req, nullptr) << err();
  EXPECT_EQ(req->method.type, TAG_PSYM);
  EXPECT_EQ(print(&req->method), "PUT");
  EXPECT_EQ(print(&req->body),
            "[{\"_method\", \"PUT\"},\n {\"x\", \"1\"}]");
  Tag list;
  tag_init_plist(&list, req->cookies);
  EXPECT_EQ(print(&list), "[{\"a\", \"1\"},\n {\"b\", \"2\"},\n"
                          " {\"d\", \"x=y\"}]");
  tag_init_plist(&list, req->headers);
  EXPECT_NE(print(&list).find("{\"Content-Length\", (Uw) 15}"),
            std::string::npos) << print(&list);
  tag_clean(&tag);
}

// The body's declared length is read exactly: what follows is the next
// request, and a body left unread by its content type stays for the
// application.
TEST_F(Request, PipelinedRequestsReadOneAfterTheOther)
{
  std::string first = "POST /a HTTP/1.1\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\n"
    "Content-Length: 3\r\n\r\nx=1";
  std::string json = "POST /j HTTP/1.1\r\nContent-Type: application/json\r\n"
    "Content-Length: 2\r\n\r\n";
  Uw rpos;
  Tag tag = parse(first + "GET /b HTTP/1.1\r\n\r\n", &rpos);
  ASSERT_NE(request(&tag), nullptr) << err();
  EXPECT_EQ(rpos, first.size());
  tag_clean(&tag);
  tag = parse(json + "{}", &rpos);
  ASSERT_NE(request(&tag), nullptr) << err();
  EXPECT_EQ(request(&tag)->body.type, TAG_VOID);
  EXPECT_EQ(rpos, json.size());
  tag_clean(&tag);
}

TEST_F(Request, RefusedRequestsGiveVoidAndSayWhy)
{
  struct Refused {
    std::string head;
    std::string message;
  };
  const std::string get = "GET / HTTP/1.1\r\n";
  const std::string form = "POST / HTTP/1.1\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\n";
  const std::string url = "http_request_buf_parse: invalid URL\n";
  const std::string line = "http_request_buf_parse: invalid request line\n";
  std::string many;
  for (int i = 0; i < 101; i++)
    many += "A: 1\r\n";
  const std::string header = "http_request_buf_parse: invalid header\n";
  const std::string length = "http_request_buf_parse: invalid Content-Length\n";
  const std::string coding =
    "http_request_buf_parse: Transfer-Encoding is not supported\n";
  const Refused cases[] = {
    {"GET * HTTP/1.1\r\n", url},
    {"GET http://h/ HTTP/1.1\r\n", url},
    {"GET  HTTP/1.1\r\n", url},
    {"GET /a/%2e%2e/b HTTP/1.1\r\n", url},
    {"GET /..%2Fetc/passwd HTTP/1.1\r\n", url},
    {"GET /a/.. HTTP/1.1\r\n", url},
    {"GET /a%00.txt HTTP/1.1\r\n", url},
    {"GET /\r\n", line},
    {"GARBAGE\r\n", line},
    {" / HTTP/1.1\r\n", line},
    {"GET /\r\nHost: x\r\n", line},
    {"GET /a\rb HTTP/1.1\r\n", line},
    {"GET /a\nb HTTP/1.1\r\n", line},
    {std::string("GET /a\0b HTTP/1.1\r\n", 19), line},
    {"GET / HTTP/1.1\rX\r\n", line},
    {get + many, "http_request_buf_parse: too many header lines\n"},
    {get + "A: " + std::string(70000, 'b') + "\r\n",
     "http_request_buf_parse: request head too large\n"},
    {form + "Content-Length: 11\r\n\r\nname=%ff%fe",
     "url_www_form_decode: invalid UTF-8\n"},
    {get + "Host:h\r\n", "http_header_split: missing separator\n"},
    {get + ": v\r\n", header},
    {get + "Content Length: 5\r\n", header},
    {get + "X: a\nContent-Length: 5\r\n", header},
    {get + std::string("X: a\0b\r\n", 8), header},
    {get + "Content-Length: abc\r\n", length},
    {get + "Content-Length: +5\r\n", length},
    {get + "Content-Length:  5\r\n", length},
    {get + "Content-Length: 5 \r\n", length},
    {get + "Content-Length: \r\n", length},
    {get + "Content-Length: 4294967296\r\n", length},
    {get + "Content-Length: 5\r\nContent-Length: 6\r\n",
     "http_request_buf_parse: conflicting Content-Length\n"},
    {get + "Transfer-Encoding: chunked\r\n", coding},
    {get + "Content-Length: 3\r\ntransfer-encoding: identity\r\n", coding},
    {form + "Content-Length: 16777217\r\n",
     "http_request_buf_parse: body too large\n"},
    {form + "Content-Length: 9\r\n\r\nx=1",
     "http_request_buf_parse: incomplete body\n"},
  };
  for (const Refused &c : cases) {
    std::string text = c.head;
    if (text.find("\r\n\r\n") == std::string::npos)
      text += "\r\n";
    Tag tag = parse(text);
    EXPECT_EQ(tag.type, TAG_VOID) << c.head;
    EXPECT_EQ(err(), c.message) << c.head;
    tag_clean(&tag);
  }
}

// Equal duplicate lengths say the same thing and pass.
TEST_F(Request, EqualDuplicateLengthsPass)
{
  Tag tag = parse("POST / HTTP/1.1\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\n"
                  "Content-Length: 3\r\nContent-Length: 3\r\n\r\nx=1");
  ASSERT_NE(request(&tag), nullptr) << err();
  EXPECT_EQ(print(&request(&tag)->body), "[{\"x\", \"1\"}]");
  tag_clean(&tag);
}

// Over a pipe, as over a socket: the Buf refills from the descriptor
// while the request is read.
TEST_F(Request, ReadsFromADescriptor)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string text = "POST /p HTTP/1.1\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\n"
    "Content-Length: 7\r\n\r\nk=a%20b";
  std::thread writer([&] {
    for (char c : text)
      ASSERT_EQ(write(fds[1], &c, 1), 1);
    close(fds[1]);
  });
  Buf buf;
  ASSERT_TRUE(buf_init_alloc(&buf, 256));
  ASSERT_TRUE(buf_fd_open_r(&buf, fds[0]));
  Tag tag;
  http_request_buf_parse(&tag, &buf);
  writer.join();
  ASSERT_NE(request(&tag), nullptr) << err();
  EXPECT_EQ(print(&request(&tag)->body), "[{\"k\", \"a b\"}]");
  tag_clean(&tag);
  buf_fd_close(&buf);
  buf_clean(&buf);
  close(fds[0]);
}

// Whether the connection may stay open after the answer, as the
// request tells it.
TEST_F(Request, KeepsConnectionUnlessTheRequestEndsIt)
{
  const std::string form =
    "Content-Type: application/x-www-form-urlencoded\r\n";
  struct Case {
    std::string text;
    bool keeps;
  };
  const Case cases[] = {
    {"GET / HTTP/1.1\r\nHost: h\r\n\r\n", true},
    {"GET / HTTP/1.0\r\nHost: h\r\n\r\n", false},
    {"GET / http/1.1\r\n\r\n", false},
    {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
    {"GET / HTTP/1.1\r\nconnection: CLOSE\r\n\r\n", false},
    {"GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", true},
    {"GET / HTTP/1.1\r\nConnection: close, x\r\n\r\n", true},
    // A body the parser leaves in the Buf would be read as a request.
    {"POST / HTTP/1.1\r\nContent-Type: text/plain\r\n"
     "Content-Length: 2\r\n\r\nab", false},
    {"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", false},
    {"POST / HTTP/1.1\r\n" + form + "Content-Length: 3\r\n\r\nx=1", true},
  };
  for (const Case &c : cases) {
    Tag tag = parse(c.text);
    ASSERT_NE(request(&tag), nullptr) << c.text << err();
    EXPECT_EQ(http_request_keeps_connection(request(&tag)), c.keeps)
      << c.text;
    tag_clean(&tag);
  }
}

// A socket Buf waits for the next request in one receive; a reset by
// the peer is the end of the connection, as its close is, and says
// nothing.
TEST_F(Request, WaitEndsQuietlyAtAReset)
{
  for (bool reset : {false, true}) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Buf buf;
    ASSERT_TRUE(buf_init_alloc(&buf, 64));
    ASSERT_TRUE(buf_fd_open_r(&buf, fds[0]));
    ASSERT_EQ(write(fds[1], "GET", 3), 3);
    EXPECT_EQ(http_request_buf_wait(&buf, fds[0]), 3);
    EXPECT_EQ(http_request_buf_wait(&buf, fds[0]), 3);  // unread: no receive
    buf.rpos = buf.wpos;
    if (reset) {
      // Bytes left unread at the close make the kernel reset the peer.
      ASSERT_EQ(write(fds[0], "x", 1), 1);
    }
    close(fds[1]);
    EXPECT_EQ(http_request_buf_wait(&buf, fds[0]), 0) << reset;
    EXPECT_EQ(err(), "");
    buf_fd_close(&buf);
    buf_clean(&buf);
    close(fds[0]);
  }
}

// A head found whole in the block is read in place; one with other
// than ASCII bytes goes the Buf's general way. Both count lines and
// columns as reading character by character does.
TEST_F(Request, HeadLinesReadInPlaceOrByCharacter)
{
  const char *values[] = {"y", "\xc3\xa9t\xc3\xa9"};
  for (const char *value : values) {
    std::string head = "GET /a HTTP/1.1\r\nHost: h\r\nX: " +
      std::string(value) + "\r\n\r\n";
    std::string text = head + "GET";
    Buf buf;
    buf_init_const(&buf, text.size(),
                   reinterpret_cast<const U8 *>(text.data()));
    buf.line = 1;
    buf.pretty.column = 5;
    Tag tag;
    http_request_buf_parse(&tag, &buf);
    ASSERT_NE(request(&tag), nullptr) << head << err();
    EXPECT_EQ(text.substr(buf.rpos), "GET") << head;
    EXPECT_EQ(buf.line, 5) << head;
    EXPECT_EQ(buf.pretty.column, 0u) << head;
    Tag headers;
    tag_init_plist(&headers, request(&tag)->headers);
    EXPECT_EQ(print(&headers), "[{\"Host\", \"h\"},\n {\"X\", \"" +
              std::string(value) + "\"}]");
    tag_clean(&tag);
    buf_clean(&buf);
  }
}

TEST_F(Request, WriterChecksEveryHeaderBeforeWriting)
{
  auto write_request = [&] (const char *headers, std::string *out) {
    HTTPRequest req = {};
    tag_init_psym(&req.method, sym_1("GET"));
    str_init_1(&req.url, nullptr, "/x");
    str_init_1(&req.protocol, nullptr, "HTTP/1.1");
    Tag list;
    EXPECT_TRUE(tag_init_1(&list, headers)) << headers;
    req.headers = list.data.plist;
    Buf *buf = buf_new_alloc(1024);
    Sw r = http_request_buf_write(&req, buf);
    *out = buf_text(buf);
    buf_delete(buf);
    tag_clean(&list);
    return r;
  };
  std::string out;
  Sw r = write_request("[{\"Host\", \"h\"}, {:Accept, \"*/*\"},"
                       " {\"Content-Length\", (Uw) 3}]", &out);
  EXPECT_EQ(r, Sw(out.size()));
  EXPECT_EQ(out, "GET /x HTTP/1.1\r\nHost: h\r\nAccept: */*\r\n"
                 "Content-Length: 3\r\n\r\n");
  const char *refused[] = {
    "[{\"Host\", \"h\"}, {\"X\", \"\"}]",
    "[{\"Host\", \"h\"}, {\"\", \"v\"}]",
    "[{\"Host\", \"h\"}, {\"X\", \"a\\r\\nEvil: 1\"}]",
    "[{\"Host\", \"h\"}, {\"X\\n\", \"v\"}]",
  };
  for (const char *headers : refused) {
    EXPECT_EQ(write_request(headers, &out), -1) << headers;
    EXPECT_EQ(out, "") << headers;
    EXPECT_EQ(err().rfind("http_request_buf_write: invalid header ", 0), 0u)
      << headers;
  }
}

TEST_F(Request, StructTypesMatchTheRecord)
{
#define MEMBER(m) {#m, offsetof(HTTPRequest, m)}
  expect_layout(env_, {"HTTP.Request", sizeof(HTTPRequest),
                       alignof(HTTPRequest),
                       {MEMBER(time), MEMBER(method), MEMBER(url),
                        MEMBER(body), MEMBER(protocol), MEMBER(remote_addr),
                        MEMBER(headers), MEMBER(cookies), MEMBER(params)}});
#undef MEMBER
  StructType *st = nullptr;
  ASSERT_TRUE(pstruct_type_find(sym_1("HTTP.Request"), &st));
  EXPECT_EQ(st->map.count, 9u);
  // HTTP.Upload is filled by member name, with these types.
  const char *u = "HTTP.Upload";
  const char *members[][2] = {{"filename", "Str"}, {"size", "Sw"},
                              {"tmp_path", "Str"}};
  Struct *s = nullptr;
  ASSERT_TRUE(pstruct_init(&s, sym_1(u)));
  for (auto &m : members) {
    const Sym *type = nullptr;
    EXPECT_TRUE(struct_get_type(s, sym_1(m[0]), &type)) << m[0];
    EXPECT_EQ(type, sym_1(m[1])) << m[0];
  }
  pstruct_clean(&s);
  EXPECT_EQ(err(), "");
}

} // namespace
