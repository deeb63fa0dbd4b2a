// HTTP responses: the bytes written for each body form, the heads that
// are refused with nothing written, reading a response back, headers,
// and the language's struct types laid out as the native records.
#include <cstddef>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <utility>
#include <vector>
#include "http/response.h"
#include "response_fixture.h"
#include "struct_layout.h"

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

class Responses : public ResponseTest {
protected:
  void SetUp () override
  {
    ResponseTest::SetUp();
    if (env_)
      require("HTTP.Response");
  }

  static List * headers (const Headers &list)
  {
    List *head = nullptr;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      head = list_new(head);
      tag_init_tuple(&head->tag, 2);
      head->tag.data.tuple.tag[0] = str(it->first);
      head->tag.data.tuple.tag[1] = str(it->second);
    }
    return head;
  }

  static HTTPResponse response (U16 code, const Headers &list, Tag body)
  {
    HTTPResponse r = {};
    r.code = code;
    r.headers = headers(list);
    r.body = body;
    return r;
  }

  // What a write put in a fresh output Buf, with its result.
  std::string write (const HTTPResponse &r, bool send_body, Sw *result,
                     Uw size = 1 << 20)
  {
    Buf *out = buf_new_alloc(size);
    *result = http_response_buf_write(&r, out, send_body);
    std::string text = buf_text(out);
    buf_delete(out);
    return text;
  }

  // A file of the test's directory holding the bytes; its descriptor.
  int file (const std::string &bytes)
  {
    std::string p = path("body");
    std::ofstream(p, std::ios::binary) << bytes;
    int fd = open(p.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    return fd;
  }

  static Tag range (int fd, Sw start, Sw end)
  {
    Tag m;
    tag_init_map(&m, 3);
    const char *keys[] = {"end_", "fd", "start"};
    for (int i = 0; i < 3; i++)
      tag_init_psym(m.data.map.key + i, sym_1(keys[i]));
    tag_init_sw(m.data.map.value, end);
    tag_init_s32(m.data.map.value + 1, fd);
    tag_init_sw(m.data.map.value + 2, start);
    return m;
  }

  static bool is_open (int fd) { return fcntl(fd, F_GETFD) != -1; }
};

TEST_F(Responses, HeadAndStrBody)
{
  struct Case {
    U16 code;
    const char *message;
    Headers headers;
    const char *body;
    bool send;
    const char *expected;
  };
  const Case cases[] = {
    {0, "", {}, "hi", true,
     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi"},
    // A given length is not written twice, whatever its case.
    {0, "", {{"Content-Length", "2"}}, "hi", true,
     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi"},
    {0, "", {{"content-length", "2"}}, "hi", true,
     "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nhi"},
    {404, "", {{"A", "1"}, {"B", "x y"}}, "", true,
     "HTTP/1.1 404 Not Found\r\nA: 1\r\nB: x y\r\nContent-Length: 0\r\n\r\n"},
    {299, "", {}, "x", true, "HTTP/1.1 299 \r\nContent-Length: 1\r\n\r\nx"},
    {201, "Made", {}, "x", true,
     "HTTP/1.1 201 Made\r\nContent-Length: 1\r\n\r\nx"},
    // A head alone still frames the body it stands for.
    {0, "", {}, "hello", false, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"},
    {0, "", {{"Content-Length", "9"}}, "hello", false,
     "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n"},
  };
  for (const Case &c : cases) {
    HTTPResponse r = response(c.code, c.headers, str(c.body));
    str_init_1_alloc(&r.message, c.message);
    Sw result;
    std::string text = write(r, c.send, &result);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(result, static_cast<Sw>(text.size())) << c.expected;
    EXPECT_EQ(err(), "");
    http_response_clean(&r);
  }
  // A void body is not looked at when the body is not sent.
  HTTPResponse r = response(204, {}, Tag{});
  Sw result;
  EXPECT_EQ(write(r, false, &result), "HTTP/1.1 204 No Content\r\n\r\n");
  http_response_clean(&r);
}

// A refused head writes nothing at all, so no half response can be
// flushed, and no value of a header is ever echoed to the error log.
TEST_F(Responses, RefusedHeadsWriteNothing)
{
  struct Case {
    U16 code;
    const char *message;
    Headers headers;
    Tag body;
    const char *error;
  };
  const char *invalid = "http_response_buf_write: invalid ";
  Tag hi = str("hi");
  Tag map;
  tag_init_map_1(&map, "%{a: 1}");
  const Case cases[] = {
    {42, "", {}, hi, "response code"},
    {1000, "", {}, hi, "response code"},
    {0, "OK\r\nSet-Cookie: a=b", {}, hi, "message"},
    {0, "", {{"Location", "/x\r\nSet-Cookie: a=b"}}, hi,
     "header value: Location"},
    {0, "", {{"X", "a\nb"}}, hi, "header value: X"},
    {0, "", {{"X", std::string("a\0b", 3)}}, hi, "header value: X"},
    {0, "", {{"X-A b", "1"}}, hi, "header: name is not a token"},
    {0, "", {{"X:", "1"}}, hi, "header: name is not a token"},
    {0, "", {{"", "1"}}, hi, "header: name is not a token"},
    {0, "", {{"Content-Length", "2"}, {"Content-Length", "2"}}, hi,
     "Content-Length"},
    {0, "", {{"Content-Length", "+2"}}, hi, "Content-Length"},
    {0, "", {{"Content-Length", "2 "}}, hi, "Content-Length"},
    {0, "", {{"Content-Length", "3"}}, hi, nullptr},
    {0, "", {}, Tag{}, nullptr},
    {0, "", {}, map, nullptr},
  };
  const char *others[] = {
    "http_response_buf_write: Content-Length does not match the body\n",
    "http_response_buf_write: unknown body type: Void\n",
    "http_response_buf_write: unknown body type: Map\n",
  };
  int other = 0;
  for (const Case &c : cases) {
    HTTPResponse r = response(c.code, c.headers, Tag{});
    tag_init_copy(&r.body, &c.body);
    str_init_1_alloc(&r.message, c.message);
    Sw result;
    EXPECT_EQ(write(r, true, &result), "") << c.message;
    EXPECT_EQ(result, -1);
    std::string expected = c.error ? std::string(invalid) + c.error + "\n"
      : others[other++];
    EXPECT_EQ(err(), expected);
    http_response_clean(&r);
  }
  tag_clean(&hi);
  tag_clean(&map);
  // Headers that are no pairs of Strs.
  HTTPResponse r = response(0, {}, str("hi"));
  r.headers = list_new(nullptr);
  Sw result;
  tag_init_u8(&r.headers->tag, 1);
  EXPECT_EQ(write(r, true, &result), "");
  EXPECT_EQ(err(), std::string(invalid) + "header: not a Tuple\n");
  tag_init_tuple(&r.headers->tag, 2);
  EXPECT_EQ(write(r, true, &result), "");
  EXPECT_EQ(err(), std::string(invalid) + "header: not a Str\n");
  http_response_clean(&r);
}

TEST_F(Responses, DefaultMessagesMustBeAnAListOfStrs)
{
  HTTPResponse r = response(200, {}, str("hi"));
  Sw result;
  Tag ignored;
  ASSERT_TRUE(eval("defmodule HTTP.Response do def default_messages = "
                   "[{200, :ok}] end", &ignored)) << err();
  tag_clean(&ignored);
  EXPECT_EQ(write(r, true, &result), "");
  EXPECT_EQ(err(), "http_response_buf_write: invalid default message:"
            " not a Str\n");
  ASSERT_TRUE(eval("defmodule HTTP.Response do def default_messages = 1"
                   " end", &ignored));
  tag_clean(&ignored);
  EXPECT_EQ(write(r, true, &result), "");
  EXPECT_EQ(err(), "http_response_buf_write: invalid default_messages:"
            " not an AList\n");
  http_response_clean(&r);
}

// The message is read from the definition in force at each write, and
// the length written whole, however many digits it takes.
TEST_F(Responses, DefaultMessageFollowsItsDefinition)
{
  std::string body(1000000, 'x');
  HTTPResponse r = response(200, {}, str(body));
  Sw result;
  EXPECT_EQ(write(r, false, &result),
            "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
  std::string long_message(100, 'm');
  Tag ignored;
  std::string text = "defmodule HTTP.Response do def default_messages = "
    "[{200, \"Fine\"}, {300, \"" + long_message + "\"}] end";
  ASSERT_TRUE(eval(text.c_str(), &ignored)) << err();
  tag_clean(&ignored);
  EXPECT_EQ(write(r, false, &result),
            "HTTP/1.1 200 Fine\r\nContent-Length: 1000000\r\n\r\n");
  r.code = 300;
  EXPECT_EQ(write(r, false, &result), "HTTP/1.1 300 " + long_message +
            "\r\nContent-Length: 1000000\r\n\r\n");
  r.code = 404;
  EXPECT_EQ(write(r, false, &result),
            "HTTP/1.1 404 \r\nContent-Length: 1000000\r\n\r\n");
  EXPECT_EQ(err(), "");
  http_response_clean(&r);
}

// A body sent from a Buf goes to the output only, across as many
// refills of its source as it takes; nothing reaches the error log.
TEST_F(Responses, BufBodyIsSentAndNeverLogged)
{
  std::string bytes(150000, 's');
  for (Uw i = 0; i < bytes.size(); i += 7)
    bytes[i] = static_cast<char>('a' + i % 26);
  bytes += "secret-token";
  std::string p = path("body");
  std::ofstream(p, std::ios::binary) << bytes;
  FILE *fp = fopen(p.c_str(), "rb");
  ASSERT_TRUE(fp);
  Buf *src = buf_new_alloc(4096);
  ASSERT_TRUE(buf_file_open_r(src, fp));
  HTTPResponse r = response(0, {}, Tag{});
  ASSERT_TRUE(tag_init_pstruct_with_data(&r.body, sym_1("Buf"), src, false))
    << err();
  Sw result;
  // An output smaller than the body's pieces takes them in parts.
  Buf *out = buf_new_alloc(1 << 20);
  result = http_response_buf_write(&r, out, true);
  std::string head = "HTTP/1.1 200 OK\r\n\r\n";
  EXPECT_EQ(buf_text(out), head + bytes);
  EXPECT_EQ(result, static_cast<Sw>(head.size() + bytes.size()));
  EXPECT_EQ(err(), "");
  buf_delete(out);
  http_response_clean(&r);
  buf_file_close(src);
  buf_delete(src);
  fclose(fp);
}

// Through a small Buf over a descriptor, as to a connection: the body
// passes in many flushes of the block.
TEST_F(Responses, DescriptorBodyIsSentWholeAndClosed)
{
  std::string bytes(100000, 'd');
  bytes[65535] = 'x';
  bytes[65536] = 'y';
  int fd = file(bytes);
  std::string sent = path("sent");
  int sink = open(sent.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(sink, 0);
  Buf *out = buf_new_alloc(4096);
  ASSERT_TRUE(buf_fd_open_w(out, sink));
  HTTPResponse r = response(0, {}, Tag{});
  tag_init_s32(&r.body, fd);
  Sw result = http_response_buf_write(&r, out, true);
  EXPECT_FALSE(is_open(fd));
  EXPECT_GE(buf_flush(out), 0);
  buf_fd_close(out);
  buf_delete(out);
  close(sink);
  std::ifstream in(sent, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  std::string head = "HTTP/1.1 200 OK\r\n\r\n";
  EXPECT_EQ(text, head + bytes);
  EXPECT_EQ(result, static_cast<Sw>(head.size() + bytes.size()));
  EXPECT_EQ(err(), "");
  http_response_clean(&r);
}

// A range is resolved against the file's own size and framed by its
// own length; one outside the file is refused before anything is
// written, and its descriptor stays the caller's.
TEST_F(Responses, RangesAreCheckedAgainstTheFileAndFramed)
{
  struct Case {
    Sw start;
    Sw end;
    Headers headers;
    const char *body;  // nullptr: refused
  };
  const Case cases[] = {
    {0, -1, {}, "0123456789"},
    {0, -1, {{"Content-Length", "10"}}, "0123456789"},
    {2, 5, {}, "234"},
    {2, 5, {{"Content-Length", "3"}}, "234"},
    {-4, -1, {}, "789"},
    {5, 5, {}, ""},
    {10, 10, {}, ""},
    {6, 5, {}, nullptr},
    {0, 11, {}, nullptr},
    {-12, -1, {}, nullptr},
    {11, 12, {}, nullptr},
    {2, 5, {{"Content-Length", "10"}}, nullptr},
  };
  for (const Case &c : cases) {
    int fd = file("0123456789");
    HTTPResponse r = response(206, c.headers, range(fd, c.start, c.end));
    Sw result;
    std::string text = write(r, true, &result);
    std::string what = std::to_string(c.start) + ", " + std::to_string(c.end);
    if (c.body) {
      std::string length = c.headers.empty()
        ? "Content-Length: " + std::to_string(strlen(c.body)) + "\r\n"
        : "Content-Length: " + c.headers[0].second + "\r\n";
      EXPECT_EQ(text, "HTTP/1.1 206 Partial Content\r\n" + length + "\r\n" +
                c.body) << what;
      EXPECT_EQ(result, static_cast<Sw>(text.size())) << what;
      EXPECT_EQ(err(), "") << what;
      EXPECT_FALSE(is_open(fd)) << what;
    }
    else {
      EXPECT_EQ(text, "") << what;
      EXPECT_EQ(result, -1) << what;
      EXPECT_NE(err(), "") << what;
      EXPECT_TRUE(is_open(fd)) << what;
      close(fd);
    }
    http_response_clean(&r);
  }
  // The message of a range outside the file.
  int fd = file("0123456789");
  HTTPResponse r = response(206, {}, range(fd, 0, 11));
  Sw result;
  write(r, true, &result);
  EXPECT_EQ(err(), "http_response_buf_write: 416 Requested Range Not"
            " Satisfiable\n");
  close(fd);
  http_response_clean(&r);
}

TEST_F(Responses, ParseReadsAResponseOrLeavesTheInputAlone)
{
  const char *text = "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n"
    "X-Empty:\r\n\r\nabcREST";
  Buf *in = buf_new_alloc(1024);
  buf_write_1(in, text);
  HTTPResponse r;
  ASSERT_TRUE(http_response_buf_parse(&r, in, true)) << err();
  EXPECT_EQ(std::string(r.protocol.ptr, r.protocol.size), "HTTP/1.1");
  EXPECT_EQ(r.code, 404);
  EXPECT_EQ(std::string(r.message.ptr, r.message.size), "Not Found");
  ASSERT_EQ(list_length(r.headers), 2);
  Str name;
  str_init_1(&name, nullptr, "x-empty");
  const Tag *empty = http_response_find_header(&r, &name);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->data.str.size, 0u);
  ASSERT_EQ(r.body.type, static_cast<TagType>(TAG_STR));
  EXPECT_EQ(std::string(r.body.data.str.ptr, r.body.data.str.size), "abc");
  EXPECT_EQ(in->rpos, strlen(text) - 4);
  http_response_clean(&r);
  // Without the body flag the body stays unread.
  in->rpos = 0;
  ASSERT_TRUE(http_response_buf_parse(&r, in, false));
  EXPECT_EQ(r.body.type, static_cast<TagType>(TAG_VOID));
  EXPECT_EQ(in->rpos, strlen(text) - 7);
  http_response_clean(&r);
  buf_delete(in);
  // Each failure leaves the input unread.
  const char *failing[] = {
    "HTTP/1.1 200 OK\r\n\r\nabc",
    "HTTP/1.1 042 Low\r\n\r\n",
    "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
    "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab",
    "HTTP/1.1 200 OK\r\nNo colon\r\n\r\n",
    "HTTP/1.1 200OK\r\n\r\n",
    "HTTP/1.1",
  };
  for (const char *f : failing) {
    in = buf_new_alloc(1024);
    buf_write_1(in, "x");
    buf_write_1(in, f);
    in->rpos = 1;
    EXPECT_FALSE(http_response_buf_parse(&r, in, true)) << f;
    // A read past the data may compact the Buf: compare what is unread.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(in->ptr) + in->rpos,
                          in->wpos - in->rpos), f);
    buf_delete(in);
  }
  EXPECT_EQ(err(), "http_response_buf_parse: invalid response code\n");
}

TEST_F(Responses, SetHeaderChangesACopy)
{
  HTTPResponse r = response(200, {{"A", "1"}}, str("body"));
  Str b, a, v;
  str_init_1(&b, nullptr, "B");
  str_init_1(&a, nullptr, "a");
  str_init_1(&v, nullptr, "2");
  HTTPResponse added, changed;
  ASSERT_TRUE(http_response_set_header(&r, &b, &v, &added));
  ASSERT_TRUE(http_response_set_header(&r, &a, &v, &changed));
  Sw result;
  EXPECT_EQ(write(added, true, &result), "HTTP/1.1 200 OK\r\nB: 2\r\nA: 1\r\n"
            "Content-Length: 4\r\n\r\nbody");
  EXPECT_EQ(write(changed, true, &result), "HTTP/1.1 200 OK\r\nA: 2\r\n"
            "Content-Length: 4\r\n\r\nbody");
  EXPECT_EQ(write(r, true, &result), "HTTP/1.1 200 OK\r\nA: 1\r\n"
            "Content-Length: 4\r\n\r\nbody");
  http_response_clean(&added);
  http_response_clean(&changed);
  // A malformed header is reported when looked through.
  tag_clean(&r.headers->tag);
  tag_init_u8(&r.headers->tag, 7);
  EXPECT_FALSE(http_response_set_header(&r, &b, &v, &added));
  EXPECT_EQ(err(), "http_response_find_header: invalid header: 7\n");
  http_response_clean(&r);
}

// A client finds the end of a Str body or of one with a
// Content-Length without the connection closing.
TEST_F(Responses, FramedByAStrBodyOrAContentLength)
{
  Tag fd, none;
  tag_init_s32(&fd, 3);
  tag_init_void(&none);
  struct Case {
    Headers headers;
    const Tag *body;
    bool framed;
  };
  Tag text = str("x");
  const Case cases[] = {
    {{}, &text, true},
    {{{"Content-Type", "text/plain"}}, &fd, false},
    {{{"Content-Type", "text/plain"}, {"content-length", "4"}}, &fd, true},
    {{{"Content-Length-X", "4"}}, &none, false},
  };
  for (const Case &c : cases) {
    HTTPResponse r = response(200, c.headers, *c.body);
    EXPECT_EQ(http_response_framed(&r), c.framed) << print(*c.body);
    list_delete_all(r.headers);
  }
  tag_clean(&text);
}

// Programs fill and read these records by member order.
TEST_F(Responses, StructTypesMatchTheNativeRecords)
{
  const Layout records[] = {
    {"HTTP.Response", sizeof(HTTPResponse), alignof(HTTPResponse),
     {{"protocol", offsetof(HTTPResponse, protocol)},
      {"code", offsetof(HTTPResponse, code)},
      {"message", offsetof(HTTPResponse, message)},
      {"headers", offsetof(HTTPResponse, headers)},
      {"body", offsetof(HTTPResponse, body)}}},
    {"Buf", sizeof(Buf), alignof(Buf),
     {{"flush", offsetof(Buf, flush)}, {"free", offsetof(Buf, free)},
      {"line", offsetof(Buf, line)},
      {"pretty_base_column", offsetof(Buf, pretty.base_column)},
      {"pretty_column", offsetof(Buf, pretty.column)},
      {"ptr", offsetof(Buf, ptr)}, {"read_only", offsetof(Buf, read_only)},
      {"refill", offsetof(Buf, refill)}, {"rpos", offsetof(Buf, rpos)},
      {"save", offsetof(Buf, save)}, {"seek", offsetof(Buf, seek)},
      {"size", offsetof(Buf, size)}, {"tell", offsetof(Buf, tell)},
      {"total_size", offsetof(Buf, total_size)},
      {"user_ptr", offsetof(Buf, user_ptr)}, {"wpos", offsetof(Buf, wpos)}}},
  };
  for (const Layout &r : records) {
    expect_layout(env_, r);
    // Every member is listed: none of the record is left out.
    StructType *st = nullptr;
    ASSERT_TRUE(env_pstruct_type_find(env_, sym_1(r.module), &st));
    EXPECT_EQ(st->map.count, r.members.size()) << r.module;
  }
}

// The module's bindings, from program text: a response filled as a
// struct, written to a Buf held in a struct and read back.
TEST_F(Responses, ProgramsWriteResponsesThroughTheModule)
{
  Buf *out = buf_new_alloc(1024);
  Tag b;
  ASSERT_TRUE(tag_init_pstruct_with_data(&b, sym_1("Buf"), out, false));
  bind("out", b);
  tag_clean(&b);
  EXPECT_EQ(run("HTTP.Response.buf_write(HTTP.Response.set_header("
                "%HTTP.Response{code: (U16) 404, body: \"gone\"}, "
                "\"Content-Type\", \"text/plain\"), out, true)"),
            "(Sw) 75") << err();
  EXPECT_EQ(buf_text(out), "HTTP/1.1 404 Not Found\r\n"
            "Content-Type: text/plain\r\nContent-Length: 4\r\n\r\ngone");
  // And read back from the same Buf.
  EXPECT_EQ(run("HTTP.Response.buf_parse(out, true)"),
            "%HTTP.Response{protocol: \"HTTP/1.1\",\n"
            "               code: 404,\n"
            "               message: \"Not Found\",\n"
            "               headers: [{\"Content-Type\", \"text/plain\"},\n"
            "                         {\"Content-Length\", \"4\"}],\n"
            "               body: \"gone\"}") << err();
  EXPECT_EQ(err(), "");
  buf_delete(out);
}

} // namespace
