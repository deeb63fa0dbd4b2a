// Fuzz target: the daemon's connection reader, over a socket pair. The
// input is sent once whole and once split at points the input itself
// chooses, a read of the reader after each piece, as a slow client
// would send it. Either way the reader gives the same steps (requests,
// refusal codes), every request read has a safe path, a refused
// connection lingers and closes, and the reader never waits for bytes
// that are not there (the loop would stall) nor reads past what came.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "fuzz.h"
#include "http/connection.h"
#include "http/request.h"

namespace {

namespace fs = std::filesystem;

fs::path g_scratch;
List *g_read;

void remove_scratch ()
{
  std::error_code error;
  fs::remove_all(g_scratch, error);
}

// The HTTP modules, with uploads sent to the scratch folder and bodies
// of more than 4 KiB limited, so that small inputs reach every limit.
void start ()
{
  if (! g_scratch.empty())
    return;
  char tmpl[] = "/tmp/tyx_fuzz_conn_XXXXXX";
  if (! mkdtemp(tmpl))
    abort();
  g_scratch = tmpl;
  atexit(remove_scratch);
  if (! module_load(sym_1("HTTP.Request")))
    fuzz::fail("cannot load HTTP.Request", nullptr);
  std::string texts[] = {
    "defmodule HTTP.Upload do def tmp_filename_prefix = \"" +
      (g_scratch / "tmp/upload_").string() + "\" end",
    "defmodule HTTP.Request do def max_head_size = (Uw) 512 end",
    "defmodule HTTP.Request do def max_head_lines = (Uw) 8 end",
    "defmodule HTTP.Request do def max_body_size = (Uw) 4096 end",
  };
  for (const std::string &text : texts) {
    Tag form, value;
    if (! tag_init_1(&form, text.c_str()) ||
        ! env_eval_tag(env_global(), &form, &value))
      fuzz::fail("cannot set the limits", nullptr);
    tag_clean(&form);
    tag_clean(&value);
  }
  g_read = list_new_psym(&g_sym_read, nullptr);
}

bool safe (const Str *url)
{
  std::string path(url->ptr, url->size);
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
    return false;
  return (path + "/").find("/../") == std::string::npos;
}

std::string summary (const Tag *step)
{
  const auto *req = static_cast<const HTTPRequest *>(step->data.pstruct->data);
  if (! safe(&req->url))
    fuzz::fail("a request's path could leave the served tree", step);
  std::string s = "request ";
  s.append(req->url.ptr, req->url.size);
  s += ' ' + std::to_string(list_length(req->headers)) + ' ' +
    std::to_string(req->body.type);
  return s;
}

bool readable (int fd)
{
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP));
}

struct Run {
  int client;
  int server;
  Buf r;
  HTTPConnection *conn;
  std::vector<std::string> steps;
  bool ended;
};

// One event of the loop: the steps the reader gives until it waits.
void event (Run *run, bool receive)
{
  List *none = nullptr;
  Tag step;
  http_connection_next(&run->conn, receive ? &g_read : &none, &step);
  for (int n = 0; ; n++) {
    if (n > 1000)
      fuzz::fail("the reader gives requests without end", nullptr);
    if (step.type == TAG_PSTRUCT) {
      run->steps.push_back(summary(&step));
      tag_clean(&step);
      http_connection_next(&run->conn, &none, &step);
      continue;
    }
    if (step.type == TAG_U16) {
      run->steps.push_back("code " + std::to_string(step.data.u16));
      http_connection_linger(&run->conn, &step);
      if (step.type != TAG_TIME)
        fuzz::fail("a refused connection does not linger", &step);
      return;
    }
    if (step.type == TAG_PSYM && ! strcmp(step.data.psym->ptr, "close"))
      run->ended = true;
    else if (step.type != TAG_TIME && ! (step.type == TAG_PSYM &&
                                         ! strcmp(step.data.psym->ptr,
                                                  "wait")))
      fuzz::fail("the reader gave an unknown step", &step);
    tag_clean(&step);
    return;
  }
}

// Sends the pieces one after the other, the reader running as the loop
// would after each, then the client's end.
std::vector<std::string> run (const uint8_t *data, size_t size,
                              const std::vector<size_t> &cuts)
{
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds))
    abort();
  Run r = {fds[0], fds[1], {}, nullptr, {}, false};
  if (! buf_init_alloc(&r.r, 1024) || ! buf_fd_open_r(&r.r, r.server))
    abort();
  Str addr;
  str_init_1(&addr, nullptr, "fuzz");
  r.conn = http_connection_new(&r.r, r.server, &addr);
  if (! r.conn)
    fuzz::fail("no connection reader", nullptr);
  Tag first;
  tag_init_void(&first);
  size_t from = 0;
  for (size_t i = 0; i <= cuts.size() && ! r.ended; i++) {
    size_t to = i < cuts.size() ? cuts[i] : size;
    if (to > from && write(r.client, data + from, to - from) !=
        ssize_t(to - from))
      abort();
    from = to;
    if (i == cuts.size())
      shutdown(r.client, SHUT_WR);
    while (! r.ended && readable(r.server))
      event(&r, true);
  }
  if (! r.ended)
    fuzz::fail("the client ended and the reader waits on", nullptr);
  http_connection_delete(&r.conn);
  buf_fd_close(&r.r);
  buf_clean(&r.r);
  close(r.client);
  close(r.server);
  return r.steps;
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
  if (size > 16384)
    return 0;
  std::vector<std::string> whole = run(data, size, {});
  remove_uploads();
  // Cut points drawn from a generator the input seeds: any byte may
  // end a read.
  U32 seed = 2166136261u;
  for (size_t i = 0; i < size; i++)
    seed = (seed ^ data[i]) * 16777619u;
  std::vector<size_t> cuts;
  for (size_t at = 0; ;) {
    seed = seed * 1103515245u + 12345u;
    at += 1 + (seed >> 16) % 24;
    if (at >= size)
      break;
    cuts.push_back(at);
  }
  std::vector<std::string> split = run(data, size, cuts);
  remove_uploads();
  if (split != whole) {
    for (const auto *steps : {&whole, &split}) {
      fputs(steps == &whole ? "whole:\n" : "split:\n", stderr);
      for (const std::string &s : *steps)
        fprintf(stderr, "  %s\n", s.c_str());
    }
    fuzz::fail("the reader gives other steps when the input is split",
               nullptr);
  }
  return 0;
}
