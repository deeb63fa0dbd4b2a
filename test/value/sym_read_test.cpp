// Symbols read from a Buf.
#include <string>
#include "capture.h"

namespace {

class SymRead : public Captured {
protected:
  void TearDown () override
  {
    buf_clean(&buf_);
    Captured::TearDown();
  }

  // A memory Buf over a copy of the text.
  Buf * mem (const std::string &text)
  {
    // A test may call this many times, so the earlier buffer is released first. The first call
    // finds buf_ zeroed.
    buf_clean(&buf_);
    Str s;
    str_init(&s, nullptr, text.size(), text.data());
    return buf_init_str_copy(&buf_, &s);
  }

  Buf buf_ = {};
};

TEST_F(SymRead, ReadToSymInterns)
{
  const Sym *sym = nullptr;
  EXPECT_EQ(buf_read_to_sym(mem("hello_sym"), &sym), 9);
  EXPECT_EQ(sym, sym_1("hello_sym"));
  sym = nullptr;
  EXPECT_EQ(buf_read_to_sym(mem(""), &sym), 0);
  EXPECT_EQ(sym, nullptr);
}

TEST_F(SymRead, ReadSymAsAWholeWord)
{
  const Sym *sym = sym_1("do");
  struct Case { const char *input; Sw result; };
  // The character after the match decides: "done" goes on with a word character and gives 0, while
  // "do(" and "do.x" give 2.
  const Case cases[] = {
    {"done", 0}, {"do end", 2}, {"do(", 2}, {"do", 2}, {"do.x", 2},
    {"d", 0}, {"x", 0},
  };
  for (const Case &c : cases) {
    Buf *buf = mem(c.input);
    EXPECT_EQ(buf_read_sym(buf, sym), c.result) << c.input;
    // A failed match must leave the read position at 0.
    EXPECT_EQ(buf->rpos, static_cast<Uw>(c.result)) << c.input;
    EXPECT_EQ(buf->save, nullptr);
  }
}

} // namespace
