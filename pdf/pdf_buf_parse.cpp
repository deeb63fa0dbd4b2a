// The PDF lexer and object parser. Every reader backtracks through the
// Buf's save stack, so that a failed construct leaves the input where
// it was and the next kind can be tried. Nothing here evaluates code,
// so the save guards may clean up in destructors.
#include <string>
#include "pdf/pdf_file.h"
#include "pdf/pdf_internal.h"
#include "pdf/pdf_parse.h"
#include "pdf/pdf_stream.h"

namespace {

// Arrays, dictionaries and indirect objects nested deeper than this
// fail, so that a hostile file cannot run the reader out of stack.
constexpr Uw max_depth = 256;
// Names and strings are collected up to this many bytes.
constexpr Uw scratch_max = 65535;

// A saved read position, popped when the reader returns. Saves stack:
// an inner guard is always dropped before an outer one.
class Saved {
public:
  explicit Saved (Buf *buf) : buf_(buf) { buf_save_init(buf_, &save_); }
  ~Saved () { drop(); }
  // A copied guard would clean the same save twice, once in each destructor.
  Saved (const Saved &) = delete;
  Saved & operator= (const Saved &) = delete;

  // Back to the saved position; r passes through.
  Sw restore (Sw r)
  {
    // Only the read position moves back here. The save itself stays on the Buf's stack until
    // drop() or the destructor takes it off.
    if (live_)
      buf_save_restore_rpos(buf_, &save_);
    return r;
  }
  // Past this point a failure no longer restores; the position is
  // released so that the input may be sought.
  void drop ()
  {
    // The flag lets a reader drop early and the destructor run later without popping a second
    // entry, which would belong to an outer guard.
    if (live_) {
      buf_save_clean(buf_, &save_);
      live_ = false;
    }
  }
  Uw rpos () const { return save_.rpos; }

private:
  Buf *buf_;
  BufSave save_;
  bool live_ = true;
};

SymList ** names_of (PDFFile *file)
{
  // Text parsed without a file has no name table of its own, so the name lookups are then handed
  // null.
  return file ? &file->names : nullptr;
}

// Adds a positive count, for the token ends whose count is negative at
// the end of the input.
void add (Sw *total, Sw r)
{
  // For "true" at the very end of the input the token counts 4 and the end count is negative; the
  // sum has to stay 4, since a smaller total could read as a failure.
  if (r > 0)
    *total += r;
}

// Appends a value at a list's tail; false when memory is short.
bool append (List ***tail, Tag *value)
{
  // The tail is the address of the link to fill: first the caller's head pointer, then the next
  // link of the newest node. Elements so keep their input order without a walk along the list. On
  // false the value was not stored and is still the caller's to clean.
  List *node = list_new(nullptr);
  if (! node)
    return false;
  node->tag = *value;
  **tail = node;
  *tail = &node->next.data.plist;
  return true;
}

int hex_value (U8 c)
{
  // Letters count on from 10, so 'b' gives 11. Any other byte gives -1, which callers must test
  // before they combine two digits, or the result would be a wrong byte.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_number_type (TagType type)
{
  // Integers come out of tag_integer_reduce and may have different widths, so all numeric types
  // are accepted before a cast.
  switch (type) {
  case TAG_F32: case TAG_F64: case TAG_INTEGER:
  case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16: case TAG_S8:
  case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW:
    return true;
  default:
    return false;
  }
}

bool is_reference (const Tag *tag)
{
  // An object read together with its value has four elements, so the count of 3 keeps it from
  // being taken for a reference. Symbols are compared by address.
  return tag->type == TAG_TUPLE && tag->data.tuple.count == 3 &&
    tag->data.tuple.tag[0].type == TAG_PSYM &&
    tag->data.tuple.tag[0].data.psym == sym_1("indirect_object");
}

Sw parse_object (Buf *buf, PDFFile *file, Tag *dest, Uw depth);
Sw parse_indirect_object (Buf *buf, PDFFile *file, Tuple *dest,
                          Uw depth, bool *head_read = nullptr);
Sw parse_stream (Buf *buf, PDFFile *file, Tag *dest, Uw depth);
Sw parse_array (Buf *buf, PDFFile *file, List **dest, Uw depth);
Sw parse_dictionnary (Buf *buf, PDFFile *file, Map *dest, Uw depth);

bool too_deep (Uw depth)
{
  // The outermost construct has depth 0, so 256 nested arrays pass, the last at depth 255, and one
  // more fails.
  if (depth < max_depth)
    return false;
  err_puts("pdf_buf_parse_object: nesting deeper than 256");
  return true;
}

// Tries each kind in turn and returns the bytes consumed, 0 when nothing matched, or a negative
// value on failure. The order matters: "1 0 R" starts like a number, so indirect objects come
// first, and "<<" starts like a hex string, so dictionaries come before strings. Ownership of the
// value passes to dest when a kind matches.
Sw parse_object (Buf *buf, PDFFile *file, Tag *dest, Uw depth)
{
  Sw total = buf_ignore_spaces(buf);
  if (total < 0)
    return total;
  bool object_failed = false;
  Sw r = pdf_buf_parse_comments(buf);
  if (r < 0)
    return r;
  total += r;
  Tag value = {};
  Tuple tuple;
  // A plain number such as "7 " also ends up here first: the second integer is missing, the
  // position is restored, and the number reader below gets its turn. A failure therefore counts as
  // final only if object_failed was set.
  if ((r = parse_indirect_object(buf, file, &tuple, depth,
                                 &object_failed)) > 0) {
    dest->type = TAG_TUPLE;
    dest->data.tuple = tuple;
    return total + r;
  }
  // An object whose value failed after its head consumed the input:
  // nothing else can be read from the middle of it.
  if (r < 0 && object_failed)
    return r;
  Bool b;
  if ((r = pdf_buf_parse_bool(buf, &b)) > 0) {
    tag_init_bool(dest, b);
    return total + r;
  }
  if ((r = pdf_buf_parse_null(buf, &value)) > 0 ||
      (r = pdf_buf_parse_number(buf, &value)) > 0) {
    *dest = value;
    return total + r;
  }
  Map map;
  // A negative result is not passed on at this point. The position is back at the start, and the
  // remaining kinds are tried.
  if ((r = parse_dictionnary(buf, file, &map, depth)) > 0) {
    dest->type = TAG_MAP;
    dest->data.map = map;
    return total + r;
  }
  if ((r = pdf_buf_parse_string(buf, &value)) > 0) {
    *dest = value;
    return total + r;
  }
  const Sym *name;
  if ((r = pdf_buf_parse_name(buf, file, &name)) > 0) {
    tag_init_psym(dest, name);
    return total + r;
  }
  List *list;
  if ((r = parse_array(buf, file, &list, depth)) > 0) {
    tag_init_plist(dest, list);
    return total + r;
  }
  // White space alone is void only where it ends the input or a
  // container: before anything else it is the start of an object that
  // did not read, which the enclosing reader must not read again (that
  // would take exponential time on nested failures).
  if (total > 0) {
    U8 c;
    if (buf_peek_u8(buf, &c) > 0 && c != ']' && c != '>')
      return -1;
    // Void with a positive count tells the caller that spaces were consumed, whereas 0 would mean
    // that nothing was read.
    tag_init_void(dest);
  }
  return total;
}

// Reads either a reference or a whole object, which share the two leading integers. "12 0 R" gives
// the tuple (indirect_object, 12, 0); "12 0 obj" followed by a value gives the same three elements
// and the value as a fourth. The closing "endobj" is left in the input for the caller.
Sw parse_indirect_object (Buf *buf, PDFFile *file, Tuple *dest, Uw depth,
                          bool *head_read)
{
  Saved saved(buf);
  Tag number = {};
  Tag generation = {};
  Sw total = 0;
  Sw r = pdf_buf_parse_integer(buf, &number);
  if (r <= 0)
    return saved.restore(r);
  total += r;
  if ((r = pdf_buf_parse_integer(buf, &generation)) <= 0) {
    // A parsed integer may own memory, so both tags are cleaned on every way out.
    tag_clean(&number);
    return saved.restore(r);
  }
  total += r;
  // The longer form is tried first; r then holds the count of whichever keyword matched, and
  // object records which one it was.
  bool object = (r = pdf_buf_parse_token(buf, "obj")) > 0;
  if (! object && (r = pdf_buf_parse_token(buf, "R")) <= 0) {
    tag_clean(&number);
    tag_clean(&generation);
    return saved.restore(r);
  }
  total += r;
  // Besides ending the restores, this takes the entry off the save stack. parse_stream refuses to
  // seek a seekable Buf that still has a save on it, so an object read at the top could not skip
  // its stream data if this save stayed.
  saved.drop();
  if (head_read)
    *head_read = true;
  U32 n = 0;
  U16 g = 0;
  const Sym *sym_U32 = &g_sym_U32;
  const Sym *sym_U16 = &g_sym_U16;
  // The integer reader accepts numbers of any size, so the range is checked here: the object
  // number must fit 32 bits and the generation 16. "5 70000 R" is rejected because 70000 is above
  // 65535.
  bool n_ok = u32_init_cast(&n, &sym_U32, &number);
  bool g_ok = n_ok && u16_init_cast(&g, &sym_U16, &generation);
  tag_clean(&number);
  tag_clean(&generation);
  if (! n_ok) {
    err_puts("pdf_buf_parse_indirect_object: invalid object number");
    return -1;
  }
  if (! g_ok) {
    err_puts("pdf_buf_parse_indirect_object: invalid generation number");
    return -1;
  }
  Tag value = {};
  if (object) {
    if (too_deep(depth))
      return -1;
    // A stream begins with a dictionary, so it has to be tried before the general reader, which
    // would stop after ">>" and leave the data unread. When no "stream" keyword follows,
    // parse_stream restores the position and returns 0, and the dictionary is read again as an
    // ordinary value.
    r = parse_stream(buf, file, &value, depth + 1);
    if (r < 0)
      return r;
    // Past the head nothing restores the position: a value that does
    // not read is an error, never "no object here".
    if (! r && (r = parse_object(buf, file, &value, depth + 1)) <= 0)
      return r < 0 ? r : -1;
    total += r;
  }
  Tuple t;
  if (! tuple_init(&t, object ? 4 : 3)) {
    // Until it is put into the tuple the value belongs to this function.
    tag_clean(&value);
    return -1;
  }
  tag_init_psym(t.tag, sym_1("indirect_object"));
  tag_init_u32(t.tag + 1, n);
  tag_init_u16(t.tag + 2, g);
  if (object)
    t.tag[3] = value;
  *dest = t;
  return total;
}

// Reads a dictionary, the keyword and the data that follows, and returns 0 with the position
// restored if this is merely a dictionary. The data is not copied: the struct records where it
// starts and, when known, its length.
Sw parse_stream (Buf *buf, PDFFile *file, Tag *dest, Uw depth)
{
  Saved saved(buf);
  Map dictionary;
  Sw total = parse_dictionnary(buf, file, &dictionary, depth);
  if (total <= 0)
    return saved.restore(total);
  // The keyword is read without pdf_buf_parse_token, since that would also skip spaces and
  // comments, and after the line end such bytes are already stream data.
  Sw r = buf_read_1(buf, "stream");
  if (r > 0) {
    total += r;
    // The carriage return is optional but the line feed is required, so that the offset taken
    // below is that of the first data byte.
    if ((r = buf_read_1(buf, "\r")) > 0)
      total += r;
    r = buf_read_1(buf, "\n");
  }
  if (r <= 0) {
    map_clean(&dictionary);
    return saved.restore(r < 0 ? r : 0);
  }
  total += r;
  // The dictionary and keyword are accepted now. Were this save still on the stack, the test of
  // buf->save further down would refuse every stream of a known length in a seekable Buf.
  saved.drop();
  Tag tag = {};
  if (! tag_init_pstruct(&tag, sym_1("PDF.Stream")) ||
      ! pdf::stream_layout_ok(tag.data.pstruct) ||
      ! struct_allocate(tag.data.pstruct)) {
    err_puts("pdf_buf_parse_stream: failed to init pstruct");
    tag_clean(&tag);
    map_clean(&dictionary);
    return -1;
  }
  PDFStream *stream = static_cast<PDFStream *>(tag.data.pstruct->data);
  // From here on the struct owns the dictionary, so later failures clean the tag alone; cleaning
  // the local map as well would free its entries twice. The local variable remains usable for the
  // lookup of the length.
  stream->dictionary = dictionary;
  Uw offset;
  if (! buf_tell_r(buf, &offset)) {
    err_puts("pdf_buf_parse_stream: buf_tell_r");
    tag_clean(&tag);
    return -1;
  }
  stream->offset = static_cast<S64>(offset);
  Tag key = {};
  Tag length = {};
  // The key comes from the same name table that the dictionary's own keys were read into.
  const Sym *name = pdf_name_1(names_of(file), "Length");
  if (name && (tag_init_psym(&key, name), map_get(&dictionary, &key,
                                                  &length))) {
    // The length may stand in another object, as in "/Length 8 0 R". It is then looked up through
    // the file, and the reference is replaced by the value found.
    if (is_reference(&length)) {
      Tag resolved = {};
      if (! pdf_file_get_indirect_object(file, &length, &resolved)) {
        err_puts("pdf_buf_parse_stream: pdf_file_get_indirect_object");
        tag_clean(&length);
        tag_clean(&tag);
        return -1;
      }
      tag_clean(&length);
      length = resolved;
    }
    S64 n = 0;
    const Sym *sym_S64 = &g_sym_S64;
    // Zero, negative and non-numeric lengths are ignored rather than treated as errors; the end of
    // the data is then found by searching for the keyword.
    if (is_number_type(length.type) && s64_init_cast(&n, &sym_S64, &length)
        && n > 0)
      stream->length = n;
    tag_clean(&length);
  }
  bool found = false;
  if (stream->length) {
    // A sought file Buf drops the block that positions saved by outer
    // readers point into: only a stream read at the top may seek it.
    S64 end = stream->offset + stream->length;
    if ((buf->seek && buf->save) || pdf::seek(buf, end) != end) {
      err_puts("pdf_buf_parse_stream: buf_seek");
      tag_clean(&tag);
      return -1;
    }
    total += stream->length;
    // Writers commonly put a line end between the data and "endstream" that the length does not
    // include, so spaces are skipped before the keyword is tested.
    if ((r = buf_ignore_spaces(buf)) < 0) {
      err_puts("pdf_buf_parse_stream: endstream: buf_ignore_spaces");
      tag_clean(&tag);
      return -1;
    }
    total += r;
    if ((r = pdf_buf_parse_token(buf, "endstream")) < 0) {
      err_puts("pdf_buf_parse_stream: endstream: pdf_buf_parse_token");
      err_inspect_buf(buf);
      tag_clean(&tag);
      return -1;
    }
    found = r > 0;
    total += r;
  }
  if (! found) {
    // Reached without a usable length, or when the keyword is not where the length said. The
    // search goes forward from the current position, so a length that is too short still leads to
    // the keyword. The count goes into the total and does not change stream->length.
    if ((r = pdf_buf_ignore_until_token(buf, "endstream")) <= 0) {
      err_puts("pdf_buf_parse_stream: endstream: pdf_buf_ignore_until_token");
      tag_clean(&tag);
      return -1;
    }
    total += r;
  }
  *dest = tag;
  return total;
}

// Collects elements until "]". In "[1 2]" the bracket counts 1, "1 " counts 2 because a number
// takes the spaces after it, then "2" and "]" count 1 each, 5 in all.
Sw parse_array (Buf *buf, PDFFile *file, List **dest, Uw depth)
{
  Saved saved(buf);
  Sw total = buf_read_1(buf, "[");
  if (total <= 0)
    return saved.restore(total < 0 ? 0 : total);
  if (too_deep(depth))
    return saved.restore(-1);
  List *list = nullptr;
  List **tail = &list;
  for (;;) {
    // The bracket is tested before each element, so "[]" gives a null list and still counts 2.
    Sw r = buf_read_1(buf, "]");
    if (r > 0) {
      total += r;
      bool end;
      r = pdf_buf_parse_object_end(buf, &end);
      if (! end) {
        // The closing bracket must end the token: "[1]x" is no array. The elements read so far are
        // freed, and 0 lets the caller try something else.
        list_delete_all(list);
        return saved.restore(0);
      }
      add(&total, r);
      *dest = list;
      return total;
    }
    Tag value = {};
    r = parse_object(buf, file, &value, depth + 1);
    if (r <= 0) {
      // Failure inside an element fails the whole array, and its code is passed up with the
      // position back at "[".
      list_delete_all(list);
      return saved.restore(r);
    }
    total += r;
    if (! append(&tail, &value)) {
      tag_clean(&value);
      list_delete_all(list);
      return saved.restore(-2);
    }
  }
}

// Keys and values are gathered in two lists that grow in step, then joined into a map at ">>".
// Breaking out of the loop is the failure path: it frees both lists and restores the position with
// the code in r.
Sw parse_dictionnary (Buf *buf, PDFFile *file, Map *dest, Uw depth)
{
  Saved saved(buf);
  Sw total = buf_read_1(buf, "<<");
  if (total <= 0)
    return saved.restore(total < 0 ? 0 : total);
  if (too_deep(depth))
    return saved.restore(-1);
  // The name reader wants its "/" at the very next byte, so the spaces are skipped first. Later
  // keys need no such step, as each value takes the spaces behind it.
  add(&total, buf_ignore_spaces(buf));
  List *keys = nullptr;
  List *values = nullptr;
  List **key_tail = &keys;
  List **value_tail = &values;
  Sw r;
  for (;;) {
    if ((r = buf_read_1(buf, ">>")) > 0) {
      total += r;
      // parse_stream looks for "stream" directly after the dictionary, so the spaces behind ">>"
      // have to be consumed here.
      add(&total, buf_ignore_spaces(buf));
      Map map;
      bool ok = map_init_from_lists(&map, keys, values);
      list_delete_all(keys);
      list_delete_all(values);
      if (! ok) {
        err_puts("pdf_buf_parse_dictionnary: map_init_from_lists");
        return saved.restore(-1);
      }
      *dest = map;
      return total;
    }
    const Sym *name;
    // Anything but a name in key position ends the dictionary as a failure, as there is no other
    // way to resume at a known pair.
    if ((r = pdf_buf_parse_name(buf, file, &name)) <= 0)
      break;
    total += r;
    Tag key = {};
    tag_init_psym(&key, name);
    Tag value = {};
    // A key without a value, as in "<</A>>", reads 0 bytes here and fails the dictionary.
    if ((r = parse_object(buf, file, &value, depth + 1)) <= 0)
      break;
    total += r;
    if (! append(&key_tail, &key)) {
      tag_clean(&value);
      r = -1;
      break;
    }
    // The key is already in its list, which is now one longer than the other. That is harmless
    // because no map is built after the break.
    if (! append(&value_tail, &value)) {
      tag_clean(&value);
      r = -1;
      break;
    }
  }
  list_delete_all(keys);
  list_delete_all(values);
  return saved.restore(r);
}

} // namespace

bool pdf_character_is_delimiter (Character c)
{
  switch (c) {
  case '%': case '(': case ')': case '/': case '<': case '>':
  case '[': case ']':
    return true;
  default:
    return character_is_space(c);
  }
}

// Builds the same three-element tuple that the parser makes for "12 0 R", so both are recognised
// as references. The destination is written only on success.
Tag * pdf_tag_init_xref (Tag *dest, U32 number, U16 generation)
{
  Tag tmp = {};
  if (! tag_init_tuple(&tmp, 3))
    return nullptr;
  tag_init_psym(tmp.data.tuple.tag, sym_1("indirect_object"));
  tag_init_u32(tmp.data.tuple.tag + 1, number);
  tag_init_u16(tmp.data.tuple.tag + 2, generation);
  *dest = tmp;
  return dest;
}

Tag * pdf_parse_from_str (const Str *src, Tag *dest)
{
  return pdf_parse_object_from_str(src, nullptr, dest);
}

Tag * pdf_parse_object_from_str (const Str *src, PDFFile *file, Tag *dest)
{
  Buf buf;
  buf_init_str_const(&buf, src);
  Tag value = {};
  // Only the first object is read; text after it is not looked at. A result of 0 means that the
  // text starts no known object, which is reported as void and not as an error.
  Sw r = parse_object(&buf, file, &value, 0);
  if (r < 0)
    return nullptr;
  if (! r)
    tag_init_void(&value);
  *dest = value;
  return dest;
}

Sw pdf_buf_parse_object (Buf *buf, PDFFile *file, Tag *dest)
{
  TYX_ASSERT(buf && dest);
  // The public readers start a new nesting count at 0. Code inside this parser must call the
  // internal readers with depth + 1 instead, or the limit would start afresh at every level.
  return parse_object(buf, file, dest, 0);
}

Sw pdf_buf_parse_indirect_object (Buf *buf, PDFFile *file, Tuple *dest)
{
  TYX_ASSERT(buf && dest);
  return parse_indirect_object(buf, file, dest, 0);
}

Sw pdf_buf_parse_stream (Buf *buf, PDFFile *file, Tag *dest)
{
  TYX_ASSERT(buf && dest);
  return parse_stream(buf, file, dest, 0);
}

Sw pdf_buf_parse_array (Buf *buf, PDFFile *file, List **dest)
{
  TYX_ASSERT(buf && dest);
  return parse_array(buf, file, dest, 0);
}

Sw pdf_buf_parse_dictionnary (Buf *buf, PDFFile *file, Map *dest)
{
  TYX_ASSERT(buf && dest);
  return parse_dictionnary(buf, file, dest, 0);
}

// Tells whether a token may end here, and consumes the spaces and comments that follow it. The end
// is set for "true]" with 0 bytes consumed and cleared for "truex". When it is cleared nothing was
// consumed, which is why the name reader can call this before each character.
Sw pdf_buf_parse_object_end (Buf *buf, bool *end)
{
  Sw total = buf_ignore_spaces(buf);
  // The end of the input ends a token too, so the flag is set although the count is negative.
  // Callers must test the flag first and add the count through add().
  if (total < 0) {
    *end = true;
    return total;
  }
  Sw r = pdf_buf_parse_comments(buf);
  if (r < 0) {
    *end = true;
    return r;
  }
  total += r;
  Character c;
  r = buf_peek_character_utf8(buf, &c);
  if (r < 0) {
    *end = true;
    return total ? total : r;
  }
  *end = total > 0 || (r > 0 && pdf_character_is_delimiter(c));
  return total;
}

Sw pdf_buf_parse_comment (Buf *buf)
{
  Character c;
  if (buf_peek_character_utf8(buf, &c) <= 0 || c != '%')
    return 0;
  Sw total = buf_ignore(buf, 1);
  if (total < 0)
    return total;
  // The save is taken after the "%", so restoring leaves the position just behind it, in agreement
  // with the count of 1.
  Saved saved(buf);
  for (;;) {
    Sw r = buf_read_character_utf8(buf, &c);
    // A last comment without a line feed is complete at the end of the input.
    if (r < 0)
      return total;
    if (! r)
      // Text that is not UTF-8: the comment is the "%" alone.
      return saved.restore(1);
    total += r;
    if (c == '\n')
      return total;
  }
}

Sw pdf_buf_parse_comments (Buf *buf)
{
  Sw total = 0;
  for (;;) {
    Sw r = pdf_buf_parse_comment(buf);
    if (r < 0)
      return r;
    // At the end of the input no white space is left to skip.
    Sw s = buf_ignore_spaces(buf);
    if (s < 0)
      s = 0;
    // Each further turn has consumed at least one byte, so the loop must end once neither a
    // comment nor a space is found.
    if (! r && ! s)
      return total;
    total += r + s;
  }
}

// Matches a whole keyword and returns its length plus the spaces and comments after it, so "null "
// gives 5. A mismatch or a longer word gives 0 with the position restored, which lets callers
// chain alternatives.
Sw pdf_buf_parse_token (Buf *buf, const char *token)
{
  Saved saved(buf);
  Sw r = buf_read_1(buf, token);
  if (r <= 0)
    return saved.restore(0);
  bool end;
  Sw e = pdf_buf_parse_object_end(buf, &end);
  if (! end)
    return saved.restore(0);
  add(&r, e);
  return r;
}

Sw pdf_buf_ignore_until_token (Buf *buf, const char *token)
{
  Sw skipped = 0;
  // The token must not be empty, because its first byte steers the search.
  U8 first = static_cast<U8>(token[0]);
  for (;;) {
    // Most bytes cannot start the token: skip them without a test.
    if (buf->rpos < buf->wpos && buf->ptr[buf->rpos] != first) {
      buf->rpos++;
      skipped++;
      continue;
    }
    // The token needs a proper end but no separator in front, since "endstream" may follow
    // directly on the last data byte.
    Sw r = pdf_buf_parse_token(buf, token);
    if (r > 0)
      return skipped + r;
    if (r < 0)
      return r;
    // Just one byte is skipped after a mismatch: in "eendstream" the first "e" fails and the match
    // starts at the second, for a count of 10. At the end of the input this call fails and stops
    // the loop.
    if ((r = buf_ignore(buf, 1)) < 0)
      return r;
    skipped += r;
  }
}

Sw pdf_buf_parse_bool (Buf *buf, Bool *dest)
{
  Sw r;
  if ((r = pdf_buf_parse_token(buf, "true")) > 0) {
    *dest = true;
    return r;
  }
  if ((r = pdf_buf_parse_token(buf, "false")) > 0) {
    *dest = false;
    return r;
  }
  return r;
}

Sw pdf_buf_parse_null (Buf *buf, Tag *dest)
{
  Sw r = pdf_buf_parse_token(buf, "null");
  if (r > 0)
    tag_init_void(dest);
  return r;
}

Sw pdf_buf_parse_number (Buf *buf, Tag *dest)
{
  // "1.5" makes the integer reader fail at the ".", which ends no token. Its position is restored,
  // so the float reader starts again at the first digit or sign.
  Sw r = pdf_buf_parse_integer(buf, dest);
  if (r > 0)
    return r;
  F64 f;
  if ((r = pdf_buf_parse_float(buf, &f)) > 0)
    tag_init_f64(dest, f);
  return r;
}

namespace {

// An optional "+", else an optional "-": the bytes read.
Sw parse_sign (Buf *buf, bool *negative)
{
  *negative = false;
  // The sign is consumed without a save of its own; the calling reader's guard puts it back if no
  // digits follow.
  if (buf_read_1(buf, "+") > 0)
    return 1;
  if (buf_read_1(buf, "-") > 0) {
    *negative = true;
    return 1;
  }
  return 0;
}

} // namespace

Sw pdf_buf_parse_integer (Buf *buf, Tag *dest)
{
  Saved saved(buf);
  bool negative;
  Sw total = parse_sign(buf, &negative);
  Tag big = {};
  big.type = TAG_INTEGER;
  Sw r = buf_parse_integer_decimal(buf, negative, &big.data.integer);
  if (r <= 0)
    return saved.restore(r);
  total += r;
  bool end;
  Sw e = pdf_buf_parse_object_end(buf, &end);
  if (! end) {
    tag_clean(&big);
    // Digits that run into other text are a failure, whereas no digits at all gave 0 above.
    return saved.restore(-1);
  }
  add(&total, e);
  Tag reduced = {};
  // The big integer is only a stage on the way. Callers get the reduced value and should cast it
  // to the width they need rather than expect one type.
  bool ok = tag_integer_reduce(&big, &reduced);
  tag_clean(&big);
  if (! ok)
    return saved.restore(-1);
  *dest = reduced;
  return total;
}

Sw pdf_buf_parse_float (Buf *buf, F64 *dest)
{
  Saved saved(buf);
  bool negative;
  Sw total = parse_sign(buf, &negative);
  F64 value = 0;
  Sw digits = 0;
  U8 d;
  while (buf_parse_digit_dec(buf, &d) > 0) {
    value = value * 10 + d;
    digits++;
  }
  if (! digits)
    return saved.restore(0);
  total += digits;
  if (buf_read_1(buf, ".") > 0) {
    total++;
    F64 divisor = 10;
    while (buf_parse_digit_dec(buf, &d) > 0) {
      // In "12.25" the loop above leaves 12, then 2 / 10 and 5 / 100 are added for 12.25.
      value += d / divisor;
      divisor *= 10;
      total++;
    }
    bool end;
    Sw e = pdf_buf_parse_object_end(buf, &end);
    if (! end)
      return saved.restore(-1);
    add(&total, e);
  }
  *dest = negative ? -value : value;
  return total;
}

Sw pdf_buf_parse_string (Buf *buf, Tag *dest)
{
  Str s;
  // A failed "(" string is not retried as hex, because only a result of 0 means that the first
  // byte did not match.
  Sw r = pdf_buf_parse_string_paren(buf, &s);
  if (! r)
    r = pdf_buf_parse_string_hex(buf, &s);
  if (r > 0) {
    dest->type = TAG_STR;
    dest->data.str = s;
  }
  return r;
}

namespace {

bool store (const std::string &bytes, Str *dest)
{
  // An empty string is a valid value and needs no allocation.
  if (bytes.empty()) {
    str_init_empty(dest);
    return true;
  }
  return str_init_alloc_copy(dest, bytes.size(), bytes.data());
}

} // namespace

Sw pdf_buf_parse_string_paren (Buf *buf, Str *dest)
{
  U8 c;
  if (buf_peek_u8(buf, &c) <= 0 || c != '(')
    return 0;
  Saved saved(buf);
  // The peek has already brought this byte into the block, so the position can be advanced
  // directly.
  buf->rpos++;
  Sw total = 1;
  // Byte by byte: a UTF-8 character and bytes that are none are both
  // copied as they are, and every delimiter is a single byte.
  std::string bytes;
  Uw depth = 1;
  for (;;) {
    if (buf_read_u8(buf, &c) <= 0)
      return saved.restore(-1);
    total++;
    if (c == '\\') {
      if (buf_read_u8(buf, &c) <= 0)
        return saved.restore(-1);
      total++;
      switch (c) {
      case 'n': bytes += '\n'; break;
      case 'r': bytes += '\r'; break;
      case 't': bytes += '\t'; break;
      case 'b': bytes += '\b'; break;
      case 'f': bytes += '\f'; break;
      // A backslash before a line feed joins the two lines: neither byte is stored, though both
      // are counted.
      case '\n': break;
      // The first digit stops at 3 so that the value fits a byte: "\101" gives 64 + 0 + 1 = 65,
      // and "\377" gives 255.
      case '0': case '1': case '2': case '3': {
        U8 d1, d2;
        if (buf_read_u8(buf, &d1) <= 0 || buf_read_u8(buf, &d2) <= 0 ||
            d1 < '0' || d1 > '7' || d2 < '0' || d2 > '7')
          return saved.restore(-1);
        total += 2;
        // The byte itself: binary strings (UTF-16 text) stay intact.
        bytes += static_cast<char>((c - '0') * 64 + (d1 - '0') * 8 +
                                   (d2 - '0'));
        break;
      }
      default:
        bytes += static_cast<char>(c);
      }
    }
    else if (c == '(') {
      // Balanced parentheses need no escape: "(a(b)c)" yields "a(b)c", and only the ")" that
      // brings the depth to 0 closes the string.
      depth++;
      bytes += '(';
    }
    else if (c == ')') {
      if (! --depth)
        break;
      bytes += ')';
    }
    else
      bytes += static_cast<char>(c);
    // A string of exactly 65535 bytes passes, and the next byte fails it.
    if (bytes.size() > scratch_max)
      return saved.restore(-1);
  }
  bool end;
  Sw e = pdf_buf_parse_object_end(buf, &end);
  if (! end)
    return saved.restore(-1);
  add(&total, e);
  if (! store(bytes, dest))
    return saved.restore(-1);
  return total;
}

Sw pdf_buf_parse_string_hex (Buf *buf, Str *dest)
{
  U8 c;
  if (buf_peek_u8(buf, &c) <= 0 || c != '<')
    return 0;
  Saved saved(buf);
  buf->rpos++;
  Sw total = 1;
  std::string bytes;
  // Holds the first digit of a pair, or -1 between pairs. "<48 65>" gives 4 * 16 + 8 = 72 and 6 *
  // 16 + 5 = 101, the text "He"; spaces may stand anywhere between digits.
  int high = -1;
  for (;;) {
    Sw r = buf_ignore_spaces(buf);
    if (r < 0)
      return saved.restore(-1);
    total += r;
    if (buf_read_u8(buf, &c) <= 0)
      return saved.restore(-1);
    total++;
    if (c == '>')
      break;
    int v = hex_value(c);
    if (v < 0)
      return saved.restore(-1);
    if (high < 0)
      high = v;
    else {
      bytes += static_cast<char>(high * 16 + v);
      high = -1;
      if (bytes.size() > scratch_max)
        return saved.restore(-1);
    }
  }
  if (high >= 0)
    return saved.restore(-1);
  bool end;
  Sw e = pdf_buf_parse_object_end(buf, &end);
  if (! end)
    return saved.restore(-1);
  add(&total, e);
  if (! store(bytes, dest))
    return saved.restore(-1);
  return total;
}

Sw pdf_buf_parse_name (Buf *buf, PDFFile *file, const Sym **dest)
{
  U8 c;
  if (buf_peek_u8(buf, &c) <= 0 || c != '/')
    return 0;
  Saved saved(buf);
  buf->rpos++;
  Sw total = 1;
  std::string bytes;
  for (;;) {
    bool end;
    Sw e = pdf_buf_parse_object_end(buf, &end);
    // Tested before each character, on the raw input. An escaped delimiter such as "#2F" therefore
    // becomes part of the name instead of ending it.
    if (end) {
      add(&total, e);
      break;
    }
    Character ch;
    Sw r = buf_peek_character_utf8(buf, &ch);
    if (r <= 0)
      break;
    // "/A#20B" becomes the name "A B", with three input bytes counted for the one stored.
    if (ch == '#') {
      buf->rpos++;
      U8 h, l;
      if (buf_read_u8(buf, &h) <= 0 || buf_read_u8(buf, &l) <= 0 ||
          hex_value(h) < 0 || hex_value(l) < 0)
        return saved.restore(0);
      // The byte itself, as the file encodes it.
      bytes += static_cast<char>(hex_value(h) * 16 + hex_value(l));
      total += 3;
    }
    else {
      // The peek left all r bytes of the character in the block, so they are copied from there
      // unchanged.
      bytes.append(reinterpret_cast<const char *>(buf->ptr + buf->rpos),
                   static_cast<Uw>(r));
      buf->rpos += static_cast<Uw>(r);
      total += r;
    }
    if (bytes.size() > scratch_max)
      return saved.restore(-1);
  }
  Str text;
  str_init(&text, nullptr, bytes.size(), bytes.data());
  const Sym *name = pdf_name_from_str(names_of(file), &text);
  if (! name)
    return saved.restore(-2);
  *dest = name;
  return total;
}
