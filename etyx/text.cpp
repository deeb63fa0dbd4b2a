// Growable text and the template scanner shared by the two template
// compilers. Template text of any length is kept whole.
#include <cstdlib>
#include <cstring>
#include "etyx/text_internal.h"

// Makes room without changing size. Capacity starts at 256 and doubles until the request fits:
// with 250 bytes held of 256, asking for 10 more finds only 6 free and grows to 512. Growing may
// move the block, so pointers taken into it earlier, those of text_str included, must not be used
// afterwards.
bool text_reserve (Text *text, Uw size)
{
  if (text->capacity - text->size >= size)
    return true;
  Uw capacity = text->capacity ? text->capacity : 256;
  while (capacity - text->size < size)
    capacity *= 2;
  // The result goes to a local first: when realloc fails the old block is still allocated, and
  // text must keep pointing to it for text_clean.
  U8 *ptr = static_cast<U8 *>(realloc(text->ptr, capacity));
  if (! ptr) {
    err_puts("etyx: out of memory");
    return false;
  }
  text->ptr = ptr;
  text->capacity = capacity;
  return true;
}

bool text_write (Text *text, const void *bytes, Uw size)
{
  if (! text_reserve(text, size))
    return false;
  if (size)
    memcpy(text->ptr + text->size, bytes, size);
  text->size += size;
  return true;
}

bool text_write_1 (Text *text, const char *bytes)
{
  return text_write(text, bytes, strlen(bytes));
}

Str text_str (const Text *text)
{
  Str str;
  // The Str points straight into the block, so it holds only until the next growing write or
  // text_clean.
  str_init(&str, nullptr, text->size,
           reinterpret_cast<const char *>(text->ptr));
  return str;
}

void text_clean (Text *text)
{
  free(text->ptr);
  *text = Text{};
}

namespace {

// One piece of a run as a Str literal, printed in place.
bool write_literal (Text *text, const char *bytes, Uw size)
{
  // Prints in two passes: the first measures, the second writes through a Buf laid over the
  // reserved room. Size moves only when both counts agree, so a failed print leaves the text as it
  // was.
  Str piece;
  str_init(&piece, nullptr, size, bytes);
  Pretty pretty = {};
  Sw n = buf_inspect_str_size(&pretty, &piece);
  if (n <= 0 || ! text_reserve(text, static_cast<Uw>(n)))
    return false;
  Buf buf;
  buf_init(&buf, false, static_cast<Uw>(n), text->ptr + text->size);
  bool ok = buf_inspect_str(&buf, &piece) == n;
  buf_clean(&buf);
  if (ok)
    text->size += static_cast<Uw>(n);
  return ok;
}

} // namespace

bool text_write_run (Text *text, const Str *run,
                     const char *(*before) (void *context), void *context)
{
  Uw start = 0;
  while (start < run->size) {
    // Starting one past start makes every piece at least one byte long and keeps end - 1 inside
    // it. The run "a#{b" gives "a#", then "{b"; an empty run writes nothing.
    Uw end = start + 1;
    while (end < run->size &&
           ! (run->ptr[end] == '{' && run->ptr[end - 1] == '#'))
      end++;
    if (! text_write_1(text, before(context)) ||
        ! write_literal(text, run->ptr + start, end - start))
      return false;
    start = end;
  }
  return true;
}

namespace {

enum State { STATE_TEXT, STATE_OPENING, STATE_SECTION };

// After "<%=": "raw" and a blank make a raw section, and the blanks
// after "raw" are not part of it; otherwise the expression starts
// right after the "=".
Section expression_kind (Buf *buf, bool raw)
{
  if (! raw)
    return SECTION_EXPRESSION;
  BufSave save;
  buf_save_init(buf, &save);
  Character c;
  if (buf_ignore_spaces(buf) >= 0 && buf_read_1(buf, "raw") > 0 &&
      buf_peek_character_utf8(buf, &c) > 0 && character_is_space(c) &&
      buf_ignore_spaces(buf) > 0) {
    buf_save_clean(buf, &save);
    return SECTION_RAW;
  }
  // Gives back what was read, so in "<%= rawdata" the expression keeps its whole name.
  buf_save_restore_rpos(buf, &save);
  buf_save_clean(buf, &save);
  return SECTION_EXPRESSION;
}

} // namespace

bool template_scan (Buf *input, const ScanHandler *h, const char *name)
{
  Text token = {};
  State state = STATE_TEXT;
  Section kind = SECTION_CODE;
  // A "<" in text, or a "%" in a section, that the next character
  // decides on.
  bool held = false;
  bool ok = true;
  Character c;
  Sw r = -1;
  // r is the character's length in bytes, 0 for invalid UTF-8 and negative at the end of input.
  while (ok && (r = buf_read_character_utf8(input, &c)) > 0) {
    // The character's bytes as they came, just read: text is kept
    // byte for byte.
    const U8 *bytes = input->ptr + input->rpos - r;
    if (state == STATE_TEXT) {
      if (held && c == '%') {
        held = false;
        Str run = text_str(&token);
        ok = h->text(h->context, &run);
        // Only the size is reset, so the block is used again for the section. The handler's Str
        // points into it and must not be kept.
        token.size = 0;
        state = STATE_OPENING;
        continue;
      }
      // The held "<" was plain text. It is written before c is looked at, so "<<%" gives the text
      // "<" and still opens a section.
      if (held && ! (ok = text_write_1(&token, "<")))
        break;
      held = c == '<';
      if (! held)
        ok = text_write(&token, bytes, static_cast<Uw>(r));
      continue;
    }
    if (state == STATE_OPENING) {
      state = STATE_SECTION;
      if (c == '=') {
        kind = expression_kind(input, h->raw);
        continue;
      }
      // Without "=", the character already belongs to the code and goes on to the tests below: in
      // "<%%>" it is the "%" that closes an empty section.
      kind = SECTION_CODE;
    }
    if (held && c == '>') {
      held = false;
      Str text = text_str(&token);
      ok = h->section(h->context, kind, &text);
      token.size = 0;
      state = STATE_TEXT;
      continue;
    }
    if (held && ! (ok = text_write_1(&token, "%")))
      break;
    held = c == '%';
    if (! held)
      ok = text_write(&token, bytes, static_cast<Uw>(r));
  }
  if (ok && r == 0) {
    err_write_1(name);
    err_puts(": invalid UTF-8 character");
    ok = false;
  }
  // No character came to decide on the held one, so it is ordinary content.
  if (ok && held)
    ok = text_write_1(&token, state == STATE_TEXT ? "<" : "%");
  if (ok && state != STATE_OPENING) {
    Str rest = text_str(&token);
    ok = h->end(h->context, state == STATE_SECTION, kind, &rest);
  }
  text_clean(&token);
  return ok;
}

Tag * template_compile_bytes (const char *text, Uw size, Tag *dest,
                              Tag * (*compile) (Buf *, Tag *))
{
  Buf buf;
  buf_init_const(&buf, size, reinterpret_cast<const U8 *>(text));
  Tag *r = compile(&buf, dest);
  buf_clean(&buf);
  return r;
}
