// Reads every object of a generated PDF of about 20 MB (pages with
// text content streams, a classic cross-reference table) with the PDF
// reader, and checks the same file with qpdf --check, in one run each;
// prints both times and their ratio.
// usage: pdf_read_bench [MEGABYTES] (default 20)
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
#include <unistd.h>
#include "pdf/pdf_file.h"

namespace {

double now_ms ()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Pages of text until the file reaches the size; returns the path.
std::string make_pdf (double megabytes, Uw *object_count)
{
  // Offsets in the cross-reference table count from the first byte of this header, so all the text
  // goes through this one string.
  std::string text = "%PDF-1.4\n";
  std::vector<Uw> offsets;
  // The offset is stored before the number is written, so the new size of offsets is the object's
  // number: the first call writes "1 0 obj". References are spelled out as numbers, so the order
  // of the calls must stay: catalog 1, page tree 2, font 3.
  auto add = [&] (const std::string &body) {
    offsets.push_back(text.size());
    text += std::to_string(offsets.size()) + " 0 obj\n" + body +
      "\nendobj\n";
  };
  std::string content;
  // Baselines go down 12 units a line, from 760 to 760 - 59 * 12 = 52, still on the page.
  for (int line = 0; line < 60; line++)
    content += "BT /F1 10 Tf 72 " + std::to_string(760 - line * 12) +
      " Td (The quick brown fox jumps over the lazy dog " +
      std::to_string(line) + ") Tj ET\n";
  // The size is approximate: the division rounds down, and a request smaller than one page gives
  // no pages.
  Uw pages = Uw(megabytes * 1e6) / (content.size() + 300);
  add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Page i is object 4 + 2i and its content 5 + 2i: 4 and 5 for the first page, 6 and 7 for the
  // second. The loop that adds them relies on the same pairing.
  for (Uw i = 0; i < pages; i++)
    kids += std::to_string(4 + 2 * i) + " 0 R ";
  add("<< /Type /Pages /Kids [" + kids + "] /Count " +
      std::to_string(pages) + " >>");
  add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (Uw i = 0; i < pages; i++) {
    add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] "
        "/Resources << /Font << /F1 3 0 R >> >> /Contents " +
        std::to_string(5 + 2 * i) + " 0 R >>");
    add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
        content + "endstream");
  }
  Uw xref = text.size();
  text += "xref\n0 " + std::to_string(offsets.size() + 1) +
    "\n0000000000 65535 f \n";
  for (Uw o : offsets) {
    // A classic entry is exactly 20 bytes, the space and line end included; readers find entries
    // by that width.
    char entry[24];
    snprintf(entry, sizeof(entry), "%010lu 00000 n \n",
             static_cast<unsigned long>(o));
    text += entry;
  }
  text += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
    " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  // A writable array, since mkstemp replaces the X's in place.
  char path[] = "/tmp/tyx_pdf_bench_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, text.data(), text.size()) !=
      static_cast<ssize_t>(text.size()))
    exit(1);
  close(fd);
  *object_count = offsets.size();
  return path;
}

} // namespace

int main (int argc, char **argv)
{
  double megabytes = argc > 1 ? atof(argv[1]) : 20;
  int targc = 1;
  char *targv[] = {argv[0], nullptr};
  char **pargv = targv;
  if (! env_init(nullptr, &targc, &pargv) || ! module_load(sym_1("PDF")))
    return 1;
  Uw objects;
  std::string path = make_pdf(megabytes, &objects);
  Str s;
  str_init_1(&s, nullptr, path.c_str());
  double t0 = now_ms();
  PDFFile file;
  if (! pdf_parse_from_file(&s, &file))
    return 1;
  double ours = now_ms() - t0;
  // Counted after the clock is read and before the clean, so neither is part of the time.
  Uw read = file.objects.count - 1;
  pdf_file_clean(&file);
  std::string check = "/usr/bin/qpdf --check " + path + " > /dev/null";
  t0 = now_ms();
  // The time includes starting the shell and qpdf. A failure is only marked in the output; the
  // exit status stays 0.
  int status = system(check.c_str());
  double qpdf = now_ms() - t0;
  unlink(path.c_str());
  printf("pdf %.1f MB, %lu objects (%lu read)\n", megabytes,
         static_cast<unsigned long>(objects), static_cast<unsigned long>(read));
  printf("libtyx_pdf read   %8.1f ms\n", ours);
  printf("qpdf --check      %8.1f ms%s\n", qpdf,
         status ? " (qpdf failed)" : "");
  printf("ratio tyx / qpdf  %8.2f\n", ours / qpdf);
  return 0;
}
