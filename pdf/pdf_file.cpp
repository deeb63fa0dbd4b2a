// Whole PDF files: the header, the trailer found by searching back
// from the end, the classic cross-reference table, and every object it
// lists, read at its offset. One 64 KiB Buf serves the whole file:
// stream data are skipped by seeking, never loaded.
#include <cstring>
#include "pdf/pdf_file.h"
#include "pdf/pdf_internal.h"

namespace {

// Reads a PDF in a fixed order: the header from the start, the trailer from the end, the table at
// the offset the trailer gives, then the body, which walks the table and seeks to each entry in
// use. The steps share the Buf's read position, so each one seeks or relies on where the last one
// stopped. The whole-file readers build their result in a local record and assign it to the
// caller's only on success. Later lookups scan the body's map and give copies whose names belong
// to the global list.
constexpr Uw file_buf_size = 65536;

// Holds a saved read position for one scope: the destructor drops the save on every way out, early
// returns included. The Buf must outlive it. Copying is deleted because two owners would clean the
// same save twice.
class Saved {
public:
  explicit Saved (Buf *buf) : buf_(buf) { buf_save_init(buf_, &save_); }
  ~Saved () { buf_save_clean(buf_, &save_); }
  Saved (const Saved &) = delete;
  Saved & operator= (const Saved &) = delete;
  Sw restore (Sw r)
  {
    buf_save_restore_rpos(buf_, &save_);
    return r;
  }
  void update () { buf_save_update(buf_, &save_); }
  Uw rpos () const { return save_.rpos; }

private:
  Buf *buf_;
  BufSave save_;
};

// Adds a node at the end without walking the list: *tail is the address of the link to fill next,
// and moves on to the new node's own link. The tag is taken over by plain assignment, so on true
// the list owns its contents and on false the caller still does.
bool append (List ***tail, Tag *value)
{
  List *node = list_new(nullptr);
  if (! node)
    return false;
  node->tag = *value;
  **tail = node;
  *tail = &node->next.data.plist;
  return true;
}

// A line end of the table: "\n" or "\r\n"; the bytes read, else 0.
Sw read_eol (Buf *buf)
{
  if (buf_read_1(buf, "\n") > 0)
    return 1;
  if (buf_read_1(buf, "\r\n") > 0)
    return 2;
  return 0;
}

// {number, generation} of a table entry or an objects map.
bool key_init (Tag *dest, U32 number, U16 generation)
{
  if (! tag_init_tuple(dest, 2))
    return false;
  tag_init_u32(dest->data.tuple.tag, number);
  tag_init_u16(dest->data.tuple.tag + 1, generation);
  return true;
}

bool key_read (const Tag *key, U32 *number, U16 *generation)
{
  if (key->type != TAG_TUPLE || key->data.tuple.count != 2 ||
      key->data.tuple.tag[0].type != TAG_U32 ||
      key->data.tuple.tag[1].type != TAG_U16)
    return false;
  *number = key->data.tuple.tag[0].data.u32;
  *generation = key->data.tuple.tag[1].data.u16;
  return true;
}

void report_invalid (const char *what, Buf *buf)
{
  err_puts(what);
  err_inspect_buf(buf);
}

// Compares addresses, not texts: the question is whether this very record belongs to the list.
bool in_list (const SymList *names, const Sym *sym)
{
  for (; names; names = names->next)
    if (names->sym == sym)
      return true;
  return false;
}

// A value copied out of a file given names that outlive the file: each
// name of the file's own list becomes the equal name of the global
// list, which stays until tyx_pdf_name_list_delete_all. A stream
// shared with the file's objects is copied first, so that the file
// keeps its own names. false when memory is short. The reader bounds
// the nesting, which bounds the recursion.
bool names_to_global (const SymList *names, Tag *value)
{
  switch (value->type) {
  case TAG_PSYM:
    if (in_list(names, value->data.psym)) {
      const Sym *global = pdf_name_from_str(nullptr, value->data.psym);
      if (! global)
        return false;
      value->data.psym = global;
    }
    return true;
  case TAG_PLIST:
    for (List *l = value->data.plist; l; l = l->next.data.plist)
      if (! names_to_global(names, &l->tag))
        return false;
    return true;
  case TAG_TUPLE:
    for (Uw i = 0; i < value->data.tuple.count; i++)
      if (! names_to_global(names, value->data.tuple.tag + i))
        return false;
    return true;
  case TAG_MAP:
    // Equal texts keep the keys' order.
    for (Uw i = 0; i < value->data.map.count; i++)
      if (! names_to_global(names, value->data.map.key + i) ||
          ! names_to_global(names, value->data.map.value + i))
        return false;
    return true;
  case TAG_PSTRUCT: {
    Struct *s = value->data.pstruct;
    // A struct without data or with another layout cannot be read as a PDFStream; it stays
    // unchanged and counts as success.
    if (! s || ! s->data || ! pdf::stream_layout_ok(s))
      return true;
    if (s->ref_count > 1) {
      Struct *own = struct_new_copy(s);
      if (! own)
        return false;
      // The reference to the shared struct is given up only once the copy exists. When the copy
      // fails, value still holds it for the caller to clean.
      pstruct_clean(&value->data.pstruct);
      value->data.pstruct = s = own;
    }
    // A borrowed view: its key and value arrays are the stream's own, so renaming through it
    // changes the stream's dictionary. It must not be cleaned, since the struct still owns the
    // map.
    Tag dictionary = {};
    dictionary.type = TAG_MAP;
    dictionary.data.map = static_cast<PDFStream *>(s->data)->dictionary;
    return names_to_global(names, &dictionary);
  }
  default:
    return true;
  }
}

} // namespace

PDFFile * pdf_file_init (PDFFile *file)
{
  memset(file, 0, sizeof(PDFFile));
  return file;
}

void pdf_file_clean (PDFFile *file)
{
  pdf_trailer_clean(&file->trailer);
  str_clean(&file->version);
  map_clean(&file->objects);
  map_clean(&file->xref);
  // The names go after the maps, whose values point into this list.
  pdf_name_list_delete_all(&file->names);
  pdf_file_init(file);
}

PDFTrailer * pdf_trailer_init (PDFTrailer *trailer)
{
  memset(trailer, 0, sizeof(PDFTrailer));
  return trailer;
}

void pdf_trailer_clean (PDFTrailer *trailer)
{
  map_clean(&trailer->dictionary);
  pdf_trailer_init(trailer);
}

PDFFile * pdf_parse_from_file (const Str *path, PDFFile *dest)
{
  FILE *fp = file_open(path, "rb");
  if (! fp)
    return nullptr;
  Buf buf;
  if (! buf_init_alloc(&buf, file_buf_size)) {
    err_puts("pdf_parse_from_file: buf_init_alloc");
    fclose(fp);
    return nullptr;
  }
  if (! buf_file_open_r(&buf, fp)) {
    err_puts("pdf_parse_from_file: buf_file_open_r");
    buf_clean(&buf);
    fclose(fp);
    return nullptr;
  }
  PDFFile file;
  Sw r = pdf_buf_parse_file(&buf, &file);
  // The Buf lets go of fp before it is released itself; fp, opened here, is closed last.
  buf_file_close(&buf);
  buf_clean(&buf);
  fclose(fp);
  if (r <= 0) {
    err_puts("pdf_parse_from_file: pdf_buf_parse_file");
    return nullptr;
  }
  *dest = file;
  return dest;
}

Sw pdf_buf_parse_file (Buf *buf, PDFFile *dest)
{
  PDFFile file;
  pdf_file_init(&file);
  Sw header = pdf_buf_parse_file_header(buf, &file.version);
  if (header <= 0) {
    err_puts("pdf_buf_parse_file: pdf_buf_parse_file_header");
    return header;
  }
  // The trailer's names go to the global list, not the file's.
  Sw trailer = pdf_buf_parse_trailer(buf, nullptr, &file.trailer);
  if (trailer <= 0) {
    err_puts("pdf_buf_parse_file: pdf_buf_parse_trailer");
    pdf_file_clean(&file);
    return trailer;
  }
  // An offset above the signed 64-bit maximum turns negative in this cast and is refused before
  // any seek.
  S64 xref = static_cast<S64>(file.trailer.startxref);
  if (xref < 0 || buf_seek(buf, xref, 0) != xref) {
    err_puts("pdf_buf_parse_file: buf_seek");
    pdf_file_clean(&file);
    return -1;
  }
  if (pdf_buf_parse_xref(buf, &file.xref) <= 0) {
    err_puts("pdf_buf_parse_file: pdf_buf_parse_xref f");
    pdf_file_clean(&file);
    return -1;
  }
  Sw body = pdf_buf_parse_file_body(buf, &file);
  if (body <= 0) {
    err_puts("pdf_buf_parse_file: pdf_buf_parse_file_body");
    pdf_file_clean(&file);
    return -1;
  }
  *dest = file;
  return header + trailer + body;
}

Sw pdf_buf_parse_file_header (Buf *buf, Str *dest)
{
  Saved saved(buf);
  if (buf_read_1(buf, "%PDF-") <= 0)
    return saved.restore(0);
  U16 major = 0;
  if (buf_parse_u16_decimal(buf, &major) <= 0 || major < 1) {
    err_puts("pdf_buf_parse_file_header: buf_parse_u16_decimal 1");
    return saved.restore(-1);
  }
  if (buf_read_1(buf, ".") <= 0) {
    err_puts("pdf_buf_parse_file_header: buf_read_1 2");
    return saved.restore(-1);
  }
  U16 minor;
  if (buf_parse_u16_decimal(buf, &minor) <= 0) {
    err_puts("pdf_buf_parse_file_header: buf_parse_u16_decimal");
    return saved.restore(-1);
  }
  // Measured from the saved position: for "%PDF-1.7" the read position has moved 8 bytes, so
  // version becomes those 8 characters. What follows on the line is left unread.
  Uw size = buf->rpos - saved.rpos();
  if (! str_init_alloc_copy(dest, size, buf->ptr + saved.rpos()))
    return saved.restore(-1);
  return static_cast<Sw>(size);
}

Sw pdf_buf_parse_rewind_to_trailer (Buf *buf)
{
  // The search steps back over the loaded block through a read-only
  // view, which never refills or compacts under it.
  Buf view;
  buf_init_const(&view, buf->wpos, buf->ptr);
  view.line = -1;
  Uw pos = buf->rpos > 8 ? buf->rpos - 9 : buf->rpos;
  while (pos) {
    pos--;
    view.rpos = pos;
    bool end;
    // A match needs white space or a comment before the word, so "trailer" inside a longer word
    // does not count. For "\ntrailer\n<<" tried at the first "\n", e is 1 and r is 8: the read
    // position lands on "<<" and 9 is returned. As the search runs backwards, the first match is
    // the last trailer in the block.
    Sw e = pdf_buf_parse_object_end(&view, &end);
    if (! end || e <= 0)
      continue;
    Sw r = pdf_buf_parse_token(&view, "trailer");
    if (r > 0) {
      buf->rpos = view.rpos;
      return e + r;
    }
  }
  return -1;
}

Sw pdf_buf_parse_trailer (Buf *buf, PDFFile *file, PDFTrailer *dest)
{
  Uw total;
  if (! buf_total_size(buf, &total) || ! total) {
    err_puts("pdf_buf_parse_trailer: invalid buf_total_size");
    return -1;
  }
  // At most one Buf of data is searched: with 200000 bytes and a 65536-byte Buf the window starts
  // at 134464. A trailer keyword further back is not found.
  Uw window = total < buf->size ? total : buf->size;
  Sw r = buf_seek(buf, static_cast<Sw>(total - window), 0);
  if (r != static_cast<Sw>(total - window)) {
    err_puts("pdf_buf_parse_trailer: buf_seek");
    return r < 0 ? r : -1;
  }
  // The whole window has to be loaded at once, since the backward search looks only at bytes
  // already in the block.
  if (buf_refill(buf, static_cast<Sw>(window)) <
      static_cast<Sw>(window)) {
    err_puts("pdf_buf_parse_trailer: buf_refill");
    return -1;
  }
  buf->rpos = buf->wpos;
  Sw count = pdf_buf_parse_rewind_to_trailer(buf);
  if (count <= 0) {
    err_puts("pdf_buf_parse_trailer: pdf_buf_parse_rewind_to_trailer");
    return -1;
  }
  Map dictionary;
  if ((r = pdf_buf_parse_dictionnary(buf, file, &dictionary)) <= 0) {
    err_puts("pdf_buf_parse_trailer: pdf_buf_parse_dictionnary");
    err_inspect_buf(buf);
    return r < 0 ? r : -1;
  }
  count += r;
  // From here on this function owns dictionary, so each failure below has to clean it.
  if ((r = pdf_buf_parse_token(buf, "startxref")) <= 0) {
    err_puts("pdf_buf_parse_trailer: pdf_buf_parse_token startxref");
    map_clean(&dictionary);
    return r < 0 ? r : -1;
  }
  count += r;
  Tag offset = {};
  if ((r = pdf_buf_parse_integer(buf, &offset)) <= 0) {
    err_puts("pdf_buf_parse_trailer: pdf_buf_parse_integer");
    map_clean(&dictionary);
    return r < 0 ? r : -1;
  }
  count += r;
  U64 startxref;
  const Sym *sym_U64 = &g_sym_U64;
  bool ok = u64_init_cast(&startxref, &sym_U64, &offset);
  tag_clean(&offset);
  if (! ok) {
    err_puts("pdf_buf_parse_trailer: u64_init_cast");
    map_clean(&dictionary);
    return -1;
  }
  U8 byte;
  // "%%EOF" reads as a comment, so the integer reader has already skipped it with the white space
  // after the offset. A byte still left here is data after the end mark, and the trailer is
  // refused.
  if (buf_peek_u8(buf, &byte) > 0) {
    err_puts("pdf_buf_parse_trailer: data after %%EOF");
    map_clean(&dictionary);
    return -1;
  }
  dest->dictionary = dictionary;
  dest->startxref = startxref;
  return count;
}

Sw pdf_buf_parse_xref (Buf *buf, Map *dest)
{
  Sw total = pdf_buf_parse_token(buf, "xref");
  if (total <= 0) {
    err_puts(" pdf_buf_parse_xref: pdf_buf_parse_token");
    return total;
  }
  Saved saved(buf);
  List *keys = nullptr;
  List *values = nullptr;
  List **key_tail = &keys;
  List **value_tail = &values;
  Sw result = -1;
  for (;;) {
    saved.update();
    U32 first;
    U32 count;
    Sw a, b, c;
    // Each pass expects a subsection line such as "0 6\n", which adds 1 + 1 + 1 + 1 = 4 bytes to
    // total. Anything else, normally the trailer keyword, ends the table and is put back unread.
    if ((a = buf_parse_u32_decimal(buf, &first)) <= 0 ||
        buf_read_1(buf, " ") <= 0 ||
        (b = buf_parse_u32_decimal(buf, &count)) <= 0 ||
        ! (c = read_eol(buf))) {
      saved.restore(0);
      break;
    }
    total += a + 1 + b + c;
    for (U32 i = 0; i < count; i++) {
      // A table longer than the Buf reads on: the saved position
      // follows the entries, so that none stays pinned.
      saved.update();
      U32 offset;
      U16 generation;
      U8 kind;
      Sw eol = 0;
      // An entry is exactly 20 bytes: 10 digits, a space, 5 digits, a space, the kind and a
      // two-byte line end. "0000000017 00000 n \n" fits; an entry ended by "\n" alone fails the
      // whole table.
      if (buf_parse_u32_decimal(buf, &offset) != 10 ||
          buf_read_1(buf, " ") <= 0 ||
          buf_parse_u16_decimal(buf, &generation) != 5 ||
          buf_read_1(buf, " ") <= 0 ||
          buf_read_u8(buf, &kind) <= 0 ||
          ! ((eol = buf_read_1(buf, " \n")) > 0 ||
             (eol = buf_read_1(buf, "\r\n")) > 0)) {
        report_invalid("pdf_buf_parse_xref: invalid xref", buf);
        goto fail;
      }
      if (kind != 'n' && kind != 'f') {
        err_puts("pdf_buf_parse_xref: expected 'n' or 'f'");
        goto fail;
      }
      total += 20;
      Tag key = {};
      Tag value = {};
      // Numbers run on from the first of the subsection: after "3 2" the two entries are objects 3
      // and 4.
      if (! key_init(&key, first + i, generation))
        goto fail;
      // A free entry keeps the zeroed tag, which is Void; the body reader tells the two kinds
      // apart by the tag's type.
      if (kind == 'n')
        tag_init_u64(&value, offset);
      // Keys and values are paired by position, so both lists must grow in step. Only key needs
      // cleaning on failure: value holds a plain number or nothing.
      if (! append(&key_tail, &key)) {
        tag_clean(&key);
        goto fail;
      }
      if (! append(&value_tail, &value))
        goto fail;
    }
  }
  if (! keys) {
    report_invalid("pdf_buf_parse_xref: empty xref", buf);
    goto fail;
  }
  if (! map_init_from_lists(dest, keys, values)) {
    err_puts("pdf_buf_parse_xref: map_init_from_lists");
    goto fail;
  }
  result = total;
 // Success comes through here too: both lists are released either way, and result, still -1 unless
 // the map was built, picks the answer. A failure rewinds to the last saved position, which has
 // moved along the table, not to the "xref" word.
 fail:
  list_delete_all(keys);
  list_delete_all(values);
  return result > 0 ? result : saved.restore(-1);
}

Sw pdf_buf_parse_file_body (Buf *buf, PDFFile *file)
{
  Map objects;
  if (! map_init(&objects, file->xref.count)) {
    err_puts("pdf_buf_parse_file_body: map_init");
    return -1;
  }
  Sw total = 0;
  for (Uw i = 0; i < file->xref.count; i++) {
    const Tag *key = file->xref.key + i;
    const Tag *entry = file->xref.value + i;
    // The key is copied before the kind is checked, so that a free entry keeps its key beside a
    // Void value.
    if (! tag_init_copy(objects.key + i, key)) {
      err_puts("pdf_buf_parse_file_body: tag_init_copy key");
      map_clean(&objects);
      return -1;
    }
    if (entry->type != TAG_U64)
      continue;
    S64 offset = static_cast<S64>(entry->data.u64);
    if (pdf::seek(buf, offset) != offset) {
      err_puts("pdf_buf_parse_file_body: buf_seek");
      map_clean(&objects);
      return -1;
    }
    Tuple tuple;
    Sw r = pdf_buf_parse_indirect_object(buf, file, &tuple);
    // One bad object does not fail the file: its slot becomes an error tuple whose text shows the
    // Buf at that moment, and the walk goes on. Its bytes are not added to total.
    if (r <= 0) {
      U32 number = 0;
      U16 generation = 0;
      key_read(key, &number, &generation);
      err_write_1("pdf_buf_parse_file_body: failed to parse indirect "
                  "object ");
      err_inspect_u32_decimal(number);
      err_write_1(" ");
      err_inspect_u16_decimal(generation);
      err_write_1(" at offset ");
      err_inspect_s64_decimal(offset);
      err_write_1(" , r = ");
      err_inspect_sw_decimal(r);
      err_puts("");
      err_inspect_buf(buf);
      Tag *error = objects.value + i;
      if (! tag_init_tuple(error, 2) ||
          ! tag_init_str_inspect_buf(error->data.tuple.tag + 1, buf)) {
        map_clean(&objects);
        return -1;
      }
      tag_init_psym(error->data.tuple.tag, &g_sym_error);
      continue;
    }
    if (tuple.count != 4) {
      err_puts("pdf_buf_parse_file_body: pdf_buf_parse_indirect_object "
               "count != 4)");
      tuple_clean(&tuple);
      map_clean(&objects);
      return -1;
    }
    // The value, fourth after the mark, number and generation, is moved, not copied. Voiding its
    // place in the tuple keeps tuple_clean from releasing what the map now owns.
    objects.value[i] = tuple.tag[3];
    tag_init_void(tuple.tag + 3);
    tuple_clean(&tuple);
    total += r;
  }
  map_clean(&file->objects);
  file->objects = objects;
  // A file whose objects are all free still read.
  return total ? total : 1;
}

Tag * pdf_file_get_indirect_object (PDFFile *file, const Tag *ref,
                                    Tag *dest)
{
  if (! file)
    return tag_init_void(dest);
  // A reference has exactly three elements; the four-element tuple of an indirect object, which
  // starts with the same mark, is refused.
  if (ref->type != TAG_TUPLE || ref->data.tuple.count != 3 ||
      ref->data.tuple.tag[0].type != TAG_PSYM ||
      ref->data.tuple.tag[0].data.psym != sym_1("indirect_object") ||
      ref->data.tuple.tag[1].type != TAG_U32 ||
      ref->data.tuple.tag[2].type != TAG_U16) {
    err_write_1("pdf_file_get_indirect_object: invalid indirect object "
                "reference:");
    err_inspect_tag(ref);
    err_puts("");
    return nullptr;
  }
  U32 number = ref->data.tuple.tag[1].data.u32;
  U16 generation = ref->data.tuple.tag[2].data.u16;
  for (Uw i = 0; i < file->objects.count; i++) {
    U32 n;
    U16 g;
    if (! key_read(file->objects.key + i, &n, &g)) {
      err_puts("pdf_file_get_indirect_object: invalid pdf file body");
      return nullptr;
    }
    if (n == number && g == generation) {
      // The renaming works on a local copy, so dest stays untouched on failure and the file's
      // entry keeps its own names.
      Tag copy = {};
      if (! tag_init_copy(&copy, file->objects.value + i))
        return nullptr;
      if (! names_to_global(file->names, &copy)) {
        err_puts("pdf_file_get_indirect_object: pdf_name_from_str");
        tag_clean(&copy);
        return nullptr;
      }
      *dest = copy;
      return dest;
    }
  }
  return tag_init_void(dest);
}
