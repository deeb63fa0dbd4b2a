// Multipart bodies: fields and uploads, temporary files named by the
// server alone and made for the request only, the body bounded by its
// declared length, no file left by a refused request, and the upload
// settings refused when a name would be guessable.
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include "http_fixture.h"

namespace fs = std::filesystem;

namespace {

// Builds multipart requests as text, runs them through http_request_buf_parse and checks three
// results: the returned Tag, the error log and the files left under tmp. A body is chained by hand
// as "--XyZ", then any number of field() or file() parts, then "--" and CRLF. Each part ends with
// the delimiter that the next part or the closing dashes continue, so a part added without that
// ending breaks the chain.
class Upload : public HttpTest {
protected:
  // A multipart request of the body; `declared` overrides its length.
  static std::string post (const std::string &body, Sw declared = -1)
  {
    // Any negative value means the body's real size, so 0 can still be declared on purpose.
    Uw length = declared < 0 ? body.size() : Uw(declared);
    return "POST /up HTTP/1.1\r\n"
      "Content-Type: multipart/form-data; boundary=XyZ\r\n"
      "Content-Length: " + std::to_string(length) + "\r\n\r\n" + body;
  }

  Tag parse (const std::string &text, Uw *rpos = nullptr)
  {
    // The Buf is set over the caller's bytes, so text has to live until the parse returns; a
    // temporary from post() does, as it lasts to the end of the full expression.
    Buf buf;
    buf_init_const(&buf, text.size(),
                   reinterpret_cast<const U8 *>(text.data()));
    Tag dest;
    http_request_buf_parse(&dest, &buf);
    // The read position has to be taken before buf_clean. It tells how much of the input the parse
    // consumed.
    if (rpos)
      *rpos = buf.rpos;
    buf_clean(&buf);
    return dest;
  }

  // The files under the upload folder.
  std::vector<std::string> uploads ()
  {
    std::vector<std::string> names;
    // Iterating a missing folder would throw, so a request refused before tmp exists counts as
    // leaving no file.
    if (fs::exists(dir_ / "tmp"))
      for (const auto &e : fs::directory_iterator(dir_ / "tmp"))
        names.push_back(e.path().filename().string());
    return names;
  }

  static std::string field (const char *name, const char *content)
  {
    return std::string("\r\nContent-Disposition: form-data; name=\"") +
      name + "\"\r\n\r\n" + content + "\r\n--XyZ";
  }

  // The filename goes between the quotes unescaped, which lets a test send "../x" or an empty name
  // exactly as given.
  static std::string file (const char *name, const char *filename,
                           const char *content)
  {
    return std::string("\r\nContent-Disposition: form-data; name=\"") +
      name + "\"; filename=\"" + filename + "\"\r\n"
      "Content-Type: text/plain\r\n\r\n" + content + "\r\n--XyZ";
  }
};

TEST_F(Upload, FieldsAndAFileInNewTemporaryFile)
{
  std::string body = "--XyZ" + field("a", "1") +
    file("f", "t.txt", "hello") + "--\r\n";
  Tag tag = parse(post(body));
  const HTTPRequest *req = request(&tag);
  ASSERT_NE(req, nullptr) << err();
  ASSERT_EQ(req->body.type, TAG_PLIST);
  // The list comes out in reverse of the sending order: "a" was sent first, yet "f" is at the
  // head.
  const List *first = req->body.data.plist;
  ASSERT_NE(first, nullptr);
  const List *second = list_next(first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(list_next(second), nullptr);
  EXPECT_EQ(print(&second->tag), "{\"a\", \"1\"}");
  const Tag *pair = first->tag.data.tuple.tag;
  EXPECT_EQ(print(pair), "\"f\"");
  ASSERT_TRUE(tag_is_struct(pair + 1, sym_1("HTTP.Upload")));
  Struct *upload = pair[1].data.pstruct;
  auto member = [&] (const char *key) {
    return struct_get(upload, sym_1(key));
  };
  EXPECT_EQ(text(static_cast<const Str *>(member("filename"))), "t.txt");
  // 12 is the 5 bytes of "hello" plus the 7 of the delimiter CRLF "--XyZ"; the file itself holds
  // only "hello".
  EXPECT_EQ(*static_cast<const Sw *>(member("size")), 12);
  std::string path = text(static_cast<const Str *>(member("tmp_path")));
  // The prefix and 24 random base64url characters; no client text.
  ASSERT_EQ(path.rfind("tmp/upload_", 0), 0u) << path;
  // 11 is the length of "tmp/upload_", so what remains is the random part alone.
  std::string random = path.substr(11);
  EXPECT_EQ(random.size(), 24u) << path;
  EXPECT_EQ(random.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "abcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos) << path;
  std::stringstream content;
  content << std::ifstream(path).rdbuf();
  EXPECT_EQ(content.str(), "hello");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions: the owner alone may read the
  // file, or enter the folder checked next.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat("tmp", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(err(), "http_request_buf_parse: upload \"" + path + "\" (12)\n");
  tag_clean(&tag);
  // The request's release leaves the file to the application.
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(Upload, EachUploadGetsItsOwnName)
{
  // Both parts carry the same client filename, so two directory entries show that neither
  // overwrote the other.
  std::string body = "--XyZ" + file("f", "same", "1") +
    file("g", "same", "2") + "--\r\n";
  Tag tag = parse(post(body));
  ASSERT_NE(request(&tag), nullptr) << err();
  EXPECT_EQ(uploads().size(), 2u);
  tag_clean(&tag);
}

// Nothing past the declared length is read: what follows the closing
// line within it is consumed, and the next request starts after it.
TEST_F(Upload, BodyEndsAtItsDeclaredLength)
{
  std::string body = "--XyZ" + field("a", "1") + "--\r\nepilogue";
  std::string text = post(body);
  Uw rpos;
  Tag tag = parse(text + "GET / HTTP/1.1\r\n\r\n", &rpos);
  ASSERT_NE(request(&tag), nullptr) << err();
  EXPECT_EQ(rpos, text.size());
  tag_clean(&tag);
  // A closing delimiter beyond the declared length is never reached.
  std::string cut = "--XyZ" + file("f", "t.txt", "hello") + "--\r\n";
  // The last 11 bytes of cut are CRLF, "--XyZ", "--" and CRLF. Declaring 10 fewer leaves just the
  // first CR in range, so the upload's content has no end within the body, although the bytes that
  // follow do hold a delimiter.
  tag = parse(post(cut, Sw(cut.size()) - 10) + "--XyZ--\r\n", &rpos);
  EXPECT_EQ(tag.type, TAG_VOID);
  EXPECT_NE(err().find("http_request_buf_parse: buf_read_until_str_into_file"),
            std::string::npos);
  EXPECT_EQ(uploads(), std::vector<std::string>{});
}

TEST_F(Upload, RefusedRequestsLeaveNoFile)
{
  struct Refused {
    std::string body;
    const char *message;
  };
  // This part is a complete upload ending in its delimiter. In all cases but the preamble one, the
  // fault comes after it, so a file already received has to be removed again.
  const std::string ok = "--XyZ" + file("f", "t.txt", "hello");
  const Refused cases[] = {
    {ok + file("g", "../x", "2") + "--\r\n", "invalid filename"},
    {ok + file("g", "a/b", "2") + "--\r\n", "invalid filename"},
    {ok + "\r\nContent-Disposition: form-data; name=\"g\"; filename=\"x\";"
     " size=1\r\n\r\n2\r\n--XyZ--\r\n",
     "failed to parse content disposition header"},
    {ok + "\r\nContent-Disposition: attachment\r\n\r\n2\r\n--XyZ--\r\n",
     "unknown content disposition"},
    {ok + "--\r", "missing final newline"},
    {"preamble\r\n" + ok + "--\r\n", "invalid first multipart boundary"},
  };
  for (const Refused &c : cases) {
    Tag tag = parse(post(c.body));
    EXPECT_EQ(tag.type, TAG_VOID) << c.body;
    EXPECT_NE(err().find(std::string("http_request_buf_parse: ") + c.message),
              std::string::npos) << c.body;
    EXPECT_EQ(uploads(), std::vector<std::string>{}) << c.body;
  }
}

TEST_F(Upload, LongBodiesAndQuotedBoundariesAreRefused)
{
  // The declared length is 2^24 + 1 while only 9 bytes of body are present, so the refusal rests
  // on the header and not on the bytes received.
  Tag tag = parse(post("--XyZ--\r\n", 16777217));
  EXPECT_EQ(tag.type, TAG_VOID);
  EXPECT_EQ(err(), "http_request_buf_parse: body too large\n");
  std::string body = "--XyZ" + field("a", "1") + "--\r\n";
  // The request is written out here because post() sends the boundary bare. The body's delimiters
  // have no quotes, and the quoted parameter does not match them.
  tag = parse("POST / HTTP/1.1\r\n"
              "Content-Type: multipart/form-data; boundary=\"XyZ\"\r\n"
              "Content-Length: " + std::to_string(body.size()) +
              "\r\n\r\n" + body);
  EXPECT_EQ(tag.type, TAG_VOID);
  EXPECT_EQ(err(),
            "http_request_buf_parse: invalid first multipart boundary\n");
}

TEST_F(Upload, EmptyFileNameMakesAPlainField)
{
  // An empty filename turns the part into a field despite its Content-Type. The content holds CRLF
  // and two dashes, but without "XyZ" after them they do not end the part.
  std::string body = "--XyZ" + file("f", "", "text\r\n--Other inside") +
    "--\r\n";
  Tag tag = parse(post(body));
  ASSERT_NE(request(&tag), nullptr) << err();
  EXPECT_EQ(print(&request(&tag)->body),
            "[{\"f\", \"text\\r\\n--Other inside\"}]");
  EXPECT_EQ(uploads(), std::vector<std::string>{});
  tag_clean(&tag);
}

// The settings are kept from the first parse of the process: each case
// runs in a fresh one.
TEST_F(Upload, SettingsThatWouldMakeGuessableNamesAreRefused)
{
  // The threadsafe style runs the test program anew for each EXPECT_EXIT. The fast style only
  // forks, and the child would inherit settings already kept by an earlier parse.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Setting {
    const char *definition;
    const char *message;
  };
  // 24 is the random length found in the names above, so the second case is refused for its type,
  // Uw, and not for its value.
  const Setting cases[] = {
    {"defmodule HTTP.Upload do def tmp_filename_random_length = (U8) 15 end",
     "http_request_buf_parse: invalid HTTP.Upload.tmp_filename_random_length\n"},
    {"defmodule HTTP.Upload do def tmp_filename_random_length = (Uw) 24 end",
     "http_request_buf_parse: invalid HTTP.Upload.tmp_filename_random_length\n"},
    {"defmodule HTTP.Upload do def tmp_filename_prefix = \"\" end",
     "http_request_buf_parse: invalid HTTP.Upload.tmp_filename_prefix\n"},
    {"defmodule HTTP.Request do def max_body_size = 5 end",
     "http_request_buf_parse: invalid HTTP.Request.max_body_size\n"},
  };
  // The child reports through its exit status alone: 2 when the definition does not evaluate, 1
  // when the parse succeeds or logs another message, 0 when it is refused as expected. A plain GET
  // is enough, as the settings are checked even without a multipart body.
  for (const Setting &c : cases)
    EXPECT_EXIT({
        if (! eval(c.definition))
          _exit(2);
        Tag tag = parse("GET / HTTP/1.1\r\n\r\n");
        _exit(tag.type == TAG_VOID && err() == c.message ? 0 : 1);
      }, ::testing::ExitedWithCode(0), "") << c.definition;
}

} // namespace
