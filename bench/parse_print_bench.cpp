// Reads a generated text of values (maps, lists, tuples, integers of
// both signs, floats, strings, symbols) with the parser, prints the
// values back with the printer, and reports both rates in MB/s.
// usage: parse_print_bench [MEGABYTES [PRINT_MEGABYTES]] (default 10)
// With PRINT_MEGABYTES the parsed values are copied until their text
// reaches about that size, so that printing is timed on a large set
// without waiting for the parser; OUT=FILE keeps the printed text.
// Instructions per byte: bench/parse_print_callgrind.sh runs this under
// callgrind, once collecting only bench_parse and once only bench_print
// (--toggle-collect on these two functions, which the reader's and
// printer's own recursion cannot toggle), and divides by the byte counts.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
#include <libtyx/tyx.h>

namespace {

double now_ms ()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One line of values; i varies the numbers so that nothing repeats.
void append_form (std::string &text, unsigned i)
{
  char line[512];
  snprintf(line, sizeof line,
           "%%{id: %u, name: \"item %u\", price: %u.25, delta: -%u,\n"
           "  tags: [:red, :green, \"blue\"], pos: {%u, -%u, [1, 2, [3, 4]]},\n"
           "  big: %u%u%u%u, nested: %%{a: [%u, -%u], b: {\"x\", :y}}}\n",
           i, i, i % 1000, i % 977, i % 100, i % 37, i + 1000000000u,
           i + 1000000000u, i + 1000000000u, i + 1000000000u, i, i % 13);
  text += line;
}

} // namespace

// Reads every value of in; false when a value does not read.
extern "C" __attribute__((noinline)) bool bench_parse (Buf *in,
                                                       std::vector<Tag> *values)
{
  for (;;) {
    while (buf_ignore_spaces(in) > 0) {}
    Tag t{};
    if (buf_parse_tag(in, &t) <= 0)
      break;
    values->push_back(t);
  }
  return in->rpos == in->wpos;
}

// Prints every value to out, one a line.
extern "C" __attribute__((noinline)) bool bench_print (Buf *out,
                                                       const std::vector<Tag> *values)
{
  for (const Tag &t : *values)
    if (buf_inspect_tag(out, &t) <= 0 || buf_write_1(out, "\n") <= 0)
      return false;
  return true;
}

int main (int argc, char **argv)
{
  double megabytes = argc > 1 ? atof(argv[1]) : 10;
  int targc = 1;
  char *targv[] = {argv[0], nullptr};
  char **pargv = targv;
  if (! env_init(nullptr, &targc, &pargv))
    return 1;
  std::string text;
  for (unsigned i = 0; text.size() < megabytes * 1e6; i++)
    append_form(text, i);
  Buf in;
  buf_init_const(&in, text.size(), reinterpret_cast<const U8 *>(text.data()));
  std::vector<Tag> values;
  double t0 = now_ms();
  bool parsed_all = bench_parse(&in, &values);
  double t1 = now_ms();
  if (! parsed_all) {
    fprintf(stderr, "parse_print_bench: stopped at byte %llu of %zu\n",
            (unsigned long long) in.rpos, text.size());
    return 1;
  }
  double print_megabytes = argc > 2 ? atof(argv[2]) : 0;
  size_t copies = print_megabytes > megabytes ?
    static_cast<size_t>(print_megabytes / megabytes + 0.5) : 1;
  size_t parsed = values.size();
  for (size_t c = 1; c < copies; c++)
    for (size_t i = 0; i < parsed; i++) {
      Tag t{};
      tag_init_copy(&t, &values[i]);
      values.push_back(t);
    }
  Buf out;
  buf_init_alloc(&out, text.size() * 2 * copies);
  double t2 = now_ms();
  if (! bench_print(&out, &values)) {
    fprintf(stderr, "parse_print_bench: print failed\n");
    return 1;
  }
  double t3 = now_ms();
  if (const char *path = getenv("OUT")) {
    FILE *f = fopen(path, "wb");
    if (! f || fwrite(out.ptr, 1, out.wpos, f) != out.wpos || fclose(f)) {
      fprintf(stderr, "parse_print_bench: cannot write %s\n", path);
      return 1;
    }
  }
  double in_mb = text.size() / 1e6, out_mb = out.wpos / 1e6;
  printf("parse %.1f MB (%zu bytes) in %.0f ms: %.1f MB/s\n", in_mb,
         text.size(), t1 - t0, in_mb / ((t1 - t0) / 1e3));
  printf("print %.1f MB (%llu bytes) in %.0f ms: %.1f MB/s\n", out_mb,
         (unsigned long long) out.wpos, t3 - t2, out_mb / ((t3 - t2) / 1e3));
  for (Tag &t : values)
    tag_clean(&t);
  buf_clean(&out);
  env_clean(nullptr);
  return 0;
}
