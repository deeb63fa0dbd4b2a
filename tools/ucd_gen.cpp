// ucd_gen UNICODE_DATA OUTPUT: turns UnicodeData.txt into the Unicode
// table of libtyx, constant data looked up where it lies: a block
// number for each 256 code points, a record number for each code point
// of a block holding any, and one record per row, whose name is an
// offset into one string of all names (no pointer, so nothing is
// relocated or written when the library is loaded). The output depends
// on the input file alone.
//
// Rules: one entry per row (ranges given by "<..., First>" and
// "<..., Last>" rows fill only those two code points); the flags are
// the bit of the category's major class and the bit of the category;
// case mappings come from the names: "CAPITAL" and "SMALL" swapped
// once, kept only when the other name exists.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
  unsigned code;
  std::string name;
  unsigned category;
  unsigned to_lower = 0;
  unsigned to_upper = 0;
};

// Category abbreviation, its bit and the bit of its major class.
struct Category {
  const char *name;
  unsigned bit;
  unsigned major;
};

const Category categories[] = {
  {"Ll", 1, 0},  {"Lm", 2, 0},  {"Lo", 3, 0},  {"Lt", 4, 0},
  {"Lu", 5, 0},  {"Mc", 7, 6},  {"Me", 8, 6},  {"Mn", 9, 6},
  {"Nd", 11, 10}, {"Nl", 12, 10}, {"No", 13, 10}, {"Pe", 15, 14},
  {"Pc", 16, 14}, {"Pd", 17, 14}, {"Pf", 18, 14}, {"Pi", 19, 14},
  {"Ps", 20, 14}, {"Po", 21, 14}, {"Sc", 23, 22}, {"Sm", 24, 22},
  {"Sk", 25, 22}, {"So", 26, 22}, {"Zl", 28, 27}, {"Zp", 29, 27},
  {"Zs", 30, 27}, {"Cc", 32, 31}, {"Cf", 33, 31}, {"Cs", 34, 31},
  {"Co", 35, 31},
};
const unsigned category_count = sizeof(categories) / sizeof(categories[0]);

[[noreturn]] void fail (const std::string &what)
{
  std::cerr << "ucd_gen: " << what << "\n";
  std::exit(1);
}

unsigned category_index (const std::string &abbr, unsigned line)
{
  for (unsigned i = 0; i < category_count; i++)
    if (abbr == categories[i].name)
      return i;
  fail("line " + std::to_string(line) + ": unknown category " + abbr);
}

std::vector<std::string> split (const std::string &line)
{
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    auto end = line.find(';', start);
    fields.push_back(line.substr(start, end - start));
    if (end == std::string::npos)
      return fields;
    start = end + 1;
  }
}

// The code point of the row named as `name` with its first `from`
// replaced by `to`, or 0.
unsigned counterpart (const std::map<std::string, unsigned> &by_name,
                      const std::string &name, const std::string &from,
                      const std::string &to)
{
  if (name.empty() || name[0] == '<')
    return 0;
  auto at = name.find(from);
  if (at == std::string::npos)
    return 0;
  std::string other = name;
  other.replace(at, from.size(), to);
  auto found = by_name.find(other);
  return found == by_name.end() ? 0 : found->second;
}

} // namespace

int main (int argc, char **argv)
{
  if (argc != 3)
    fail("usage: ucd_gen UNICODE_DATA OUTPUT");
  std::ifstream in(argv[1]);
  if (! in)
    fail(std::string("cannot read ") + argv[1]);
  std::vector<Row> rows;
  std::map<std::string, unsigned> by_name;
  std::string line;
  unsigned line_number = 0;
  while (std::getline(in, line)) {
    line_number++;
    if (line.empty())
      continue;
    auto fields = split(line);
    if (fields.size() < 3)
      fail("line " + std::to_string(line_number) + ": too few fields");
    char *end;
    unsigned long code = std::strtoul(fields[0].c_str(), &end, 16);
    if (*end || fields[0].empty() || code > 0x10FFFF)
      fail("line " + std::to_string(line_number) + ": bad code point");
    if (! rows.empty() && code <= rows.back().code)
      fail("line " + std::to_string(line_number) + ": rows out of order");
    if (fields[1].empty() || fields[1].find('\0') != std::string::npos ||
        fields[1].find('"') != std::string::npos ||
        fields[1].find('\\') != std::string::npos)
      fail("line " + std::to_string(line_number) + ": unexpected name");
    Row row;
    row.code = static_cast<unsigned>(code);
    row.name = fields[1];
    row.category = category_index(fields[2], line_number);
    if (row.name[0] != '<')
      by_name.emplace(row.name, row.code);
    rows.push_back(row);
  }
  unsigned lower_count = 0, upper_count = 0;
  for (auto &row : rows) {
    row.to_lower = counterpart(by_name, row.name, "CAPITAL", "SMALL");
    row.to_upper = counterpart(by_name, row.name, "SMALL", "CAPITAL");
    if (row.to_lower && row.to_upper)
      fail("both case mappings for " + row.name);
    lower_count += row.to_lower != 0;
    upper_count += row.to_upper != 0;
  }

  // Record 0 is the entry of every code point without a row; name
  // offset 0 is the empty string before the first name.
  if (rows.size() + 1 > 0xFFFF)
    fail("too many rows for 16-bit record numbers");
  constexpr unsigned BLOCK = 256, BLOCKS = 0x110000 / BLOCK;
  std::vector<unsigned> record_of(0x110000, 0);
  for (unsigned i = 0; i < rows.size(); i++)
    record_of[rows[i].code] = i + 1;
  // Block 0 is the empty block, shared by every block without a row.
  std::vector<unsigned> block_of(BLOCKS, 0);
  unsigned blocks = 1;
  for (unsigned b = 0; b < BLOCKS; b++)
    for (unsigned i = 0; i < BLOCK; i++)
      if (record_of[b * BLOCK + i]) {
        block_of[b] = blocks++;
        break;
      }

  std::ostringstream out;
  out << "// Generated by tools/ucd_gen.cpp from " << argv[1]
      << "; do not edit.\n"
      << "// " << rows.size() << " entries, " << lower_count
      << " lower-case and " << upper_count << " upper-case mappings, "
      << blocks << " blocks.\n"
      << "#include \"libtyx/text/ucd_data.h\"\n\n"
      << "const U16 g_ucd_block[" << BLOCKS << "] = {";
  for (unsigned b = 0; b < BLOCKS; b++)
    out << (b % 16 ? " " : "\n  ") << block_of[b] << ",";
  out << "\n};\n\nconst U16 g_ucd_slot[" << blocks * BLOCK << "] = {";
  unsigned n = 0;
  for (unsigned i = 0; i < BLOCK; i++)
    out << (n++ % 16 ? " " : "\n  ") << "0,";
  for (unsigned b = 0; b < BLOCKS; b++)
    if (block_of[b])
      for (unsigned i = 0; i < BLOCK; i++)
        out << (n++ % 16 ? " " : "\n  ") << record_of[b * BLOCK + i] << ",";
  out << "\n};\n\nconst UcdEntry g_ucd_record[" << rows.size() + 1
      << "] = {\n  {0, 0, 0, 0},\n";
  std::string names(1, '\0');
  for (const auto &row : rows) {
    out << "  {0x" << std::hex << ((1ull << categories[row.category].major) |
                                   (1ull << categories[row.category].bit))
        << "ull, " << std::dec << names.size() << ", 0x" << std::hex
        << row.to_lower << ", 0x" << row.to_upper << std::dec << "},\n";
    names += row.name;
    names += '\0';
  }
  out << "};\n\nconst char g_ucd_names[] =\n"
      << "  \"\\0\"\n";
  // One literal per name keeps every "\0" apart from the next digit.
  std::string::size_type start = 1;
  while (start < names.size()) {
    auto end = names.find('\0', start);
    out << "  \"" << names.substr(start, end - start) << "\\0\"\n";
    start = end + 1;
  }
  out << "  ;\n";

  std::string text = out.str();
  std::string tmp = std::string(argv[2]) + ".tmp";
  std::FILE *f = std::fopen(tmp.c_str(), "wb");
  if (! f || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
      std::fclose(f))
    fail("cannot write " + tmp);
  if (std::rename(tmp.c_str(), argv[2]))
    fail(std::string("cannot rename to ") + argv[2]);
  std::cout << "ucd_gen: " << rows.size() << " entries, " << lower_count
            << " to_lower, " << upper_count << " to_upper\n";
  return 0;
}
