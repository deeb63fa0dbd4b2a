// Fuzz target: the HTTP request parser, over pipelined requests in
// memory and then over a Buf refilled a few bytes at a time. A request
// read has an absolute path with no NUL byte and no ".." segment, and
// a Buf that holds the whole input reads the same requests however it
// is refilled. Uploads land in a scratch folder emptied after each
// input.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "fuzz.h"
#include "http/request.h"

namespace {

namespace fs = std::filesystem;

fs::path g_scratch;

void remove_scratch ()
{
  std::error_code error;
  fs::remove_all(g_scratch, error);
}

// The module library's HTTP modules, loaded at level 0 since they
// open the library, with uploads sent to the scratch folder.
void start ()
{
  if (! g_scratch.empty())
    return;
  char tmpl[] = "/tmp/tyx_fuzz_http_XXXXXX";
  if (! mkdtemp(tmpl))
    abort();
  g_scratch = tmpl;
  atexit(remove_scratch);
  if (! module_load(sym_1("HTTP.Request")))
    fuzz::fail("cannot load HTTP.Request", nullptr);
  std::string text = "defmodule HTTP.Upload do def tmp_filename_prefix = \"" +
    (g_scratch / "tmp/upload_").string() + "\" end";
  Tag form, value;
  if (! tag_init_1(&form, text.c_str()) ||
      ! env_eval_tag(env_global(), &form, &value))
    fuzz::fail("cannot set the upload folder", nullptr);
  tag_clean(&form);
  tag_clean(&value);
}

bool safe (const Str *url)
{
  std::string path(url->ptr, url->size);
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
    return false;
  return (path + "/").find("/../") == std::string::npos;
}

// What stays the same however the Buf is refilled: the time and the
// random part of temporary paths do not.
std::string summary (const Tag *tag)
{
  if (tag->type == TAG_VOID)
    return "void";
  if (tag->type != TAG_PSTRUCT)
    fuzz::fail("the parser gave neither a request nor void", tag);
  const auto *req = static_cast<const HTTPRequest *>(tag->data.pstruct->data);
  if (! safe(&req->url))
    fuzz::fail("a request's path could leave the served tree", tag);
  std::string s(req->url.ptr, req->url.size);
  s += ' ';
  s.append(req->protocol.ptr, req->protocol.size);
  s += ' ' + std::to_string(list_length(req->headers)) + ' ' +
    std::to_string(list_length(req->cookies)) + ' ' +
    std::to_string(req->body.type);
  if (req->body.type == TAG_PLIST)
    s += ' ' + std::to_string(list_length(req->body.data.plist));
  return s;
}

std::vector<std::string> parse_all (Buf *buf)
{
  std::vector<std::string> results;
  for (int i = 0; i < 8; i++) {
    Tag tag;
    http_request_buf_parse(&tag, buf);
    if (buf->rpos > buf->wpos)
      fuzz::fail("the parser read past the Buf's data", nullptr);
    results.push_back(summary(&tag));
    // A request read consumed its request line at least; the end of
    // the data gives void.
    bool more = tag.type != TAG_VOID;
    tag_clean(&tag);
    if (! more)
      break;
  }
  return results;
}

void remove_uploads ()
{
  std::error_code error;
  fs::remove_all(g_scratch / "tmp", error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size)
{
  fuzz::begin();
  start();
  Buf memory;
  buf_init_const(&memory, size, data);
  std::vector<std::string> whole = parse_all(&memory);
  buf_clean(&memory);
  remove_uploads();
  if (! size)
    return 0;
  // The last byte chooses how the input trickles in; a Buf of the
  // input's size must read what memory read.
  U8 how = data[size - 1];
  fuzz::Source source = {data, size, 0, Uw(1) + how % 8};
  bool holds_all = how & 128;
  Uw capacity = holds_all ? size + 1 : Uw(64) << (how / 8 % 6);
  Buf refilled;
  if (fuzz::init_refilled(&refilled, capacity, &source)) {
    std::vector<std::string> trickled = parse_all(&refilled);
    buf_clean(&refilled);
    if (holds_all && trickled != whole) {
      for (const auto *results : {&whole, &trickled}) {
        fputs(results == &whole ? "memory:\n" : "refilled:\n", stderr);
        for (const std::string &r : *results)
          fprintf(stderr, "  %s\n", r.c_str());
      }
      fuzz::fail("a refilled Buf reads other requests than memory", nullptr);
    }
  }
  remove_uploads();
  return 0;
}
