// Programs read and fill the connection records as the struct types
// TLS.Client and TLS.Server of the module library: the same members at
// the same offsets.
#include <cstdio>
#include <cstddef>
#include <fstream>
#include <string>
#include <unistd.h>
#include <gtest/gtest.h>
#include "tls/tls_conn.h"

namespace {

// What the runner prints for the program text.
std::string run (const std::string &text)
{
  // The release and debug tests run at once: each writes its own file.
  std::string path = std::string(TYX_BUILD_DIR) + "/tls_layout_test_" +
    std::to_string(getpid()) + ".tyx";
  std::ofstream(path) << text;
  std::string command = std::string(TYX_BUILD_DIR) + "/bin/tyx_run " +
    path + " 2>&1";
  FILE *p = popen(command.c_str(), "r");
  std::string out;
  char bytes[256];
  size_t n;
  while ((n = fread(bytes, 1, sizeof(bytes), p)) > 0)
    out.append(bytes, n);
  pclose(p);
  std::remove(path.c_str());
  return out;
}

} // namespace

TEST(TlsLayout, StructTypesMatchTheRecords)
{
  struct Member { const char *name; size_t offset; };
  const Member members[] = {
    {"addr", offsetof(SocketBuf, addr)},
    {"addr_len", offsetof(SocketBuf, addr_len)},
    {"addr_str", offsetof(SocketBuf, addr_str)},
    {"sockfd", offsetof(SocketBuf, sockfd)},
    {"r", offsetof(SocketBuf, buf_rw) + offsetof(BufRW, r)},
    {"w", offsetof(SocketBuf, buf_rw) + offsetof(BufRW, w)},
  };
  static_assert(offsetof(TLSClient, socket_buf) == 0);
  static_assert(offsetof(TLSServer, socket_buf) == 0);
  std::string text = "require(TLS.Client)\nrequire(TLS.Server)\n";
  std::string expected;
  for (const char *type : {"TLS.Client", "TLS.Server"})
    for (const Member &m : members) {
      text += std::string("write(\"#{offsetof(") + type + ", :" + m.name +
        ")}\\n\")\n";
      expected += std::to_string(m.offset) + "\n";
    }
  EXPECT_EQ(run(text), expected);
}
