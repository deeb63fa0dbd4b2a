// The PDF document writer and its pages. A writer in memory passes
// its 64 KiB Buf on to a growing block, so that a document of any
// size is written whole; every object's offset is noted as it starts,
// so that the cross-reference table and startxref are right.
#include <cstdlib>
#include <cstring>
#include <string>
#include "pdf/pdf_document.h"
#include "pdf/pdf_parse.h"
#include "pdf/pdf_write.h"

namespace {

// Builds a PDF in one forward pass over the writer's Buf: header first, then each object as it is
// completed, and at close the objects and tables that depend on all the others. Object numbers 1
// to 3 are kept for close, so counting starts at 4 and a page can refer to 2 and 3 before they are
// written. Page operations append to the page's own Buf, which adding the page copies into the
// writer. Fonts, images and pages therefore have to be added before close, and the bytes of a
// writer in memory are complete only after it.
constexpr Uw writer_buf_size = 65536;

// The bytes of a document written in memory.
struct Memory {
  // taken <= size <= capacity holds throughout. Null data with capacity 0 stands for a block that
  // has not grown yet.
  U8 *data;
  Uw size;
  Uw capacity;
  // Bytes already handed out by pdf_write_to_str.
  Uw taken;
};

Memory * memory_of (const Buf *buf)
{
  return static_cast<Memory *>(buf->user_ptr);
}

// The flush callback of a writer in memory: appends the pending bytes to the block and empties the
// Buf. The result is the room the Buf then has, or -1 with the pending bytes kept.
Sw memory_flush (Buf *buf)
{
  Memory *m = memory_of(buf);
  // A wpos beyond size would make the memcpy below read past the end of the Buf.
  if (buf->rpos || buf->wpos > buf->size)
    return -1;
  if (buf->wpos) {
    if (m->size + buf->wpos > m->capacity) {
      // Doubling keeps the number of reallocations small: with 60000 bytes stored, 10000 pending
      // and a capacity of 65536, the 70000 needed give 131072.
      Uw capacity = m->capacity ? m->capacity : writer_buf_size;
      while (capacity < m->size + buf->wpos)
        capacity *= 2;
      // The result goes to a local first, so that on failure m->data still holds the old block for
      // pdf_write_clean to free.
      U8 *data = static_cast<U8 *>(realloc(m->data, capacity));
      if (! data) {
        err_puts("pdf_write: out of memory for the document");
        return -1;
      }
      m->data = data;
      m->capacity = capacity;
    }
    memcpy(m->data + m->size, buf->ptr, buf->wpos);
    m->size += buf->wpos;
    buf->wpos = 0;
  }
  return static_cast<Sw>(buf->size);
}

// The position in the whole document, not in the Buf: with 65536 bytes flushed and 120 pending it
// is 65656. Offsets can so be taken without a flush.
Uw * memory_tell (Buf *buf, Uw *dest)
{
  *dest = memory_of(buf)->size + buf->wpos;
  return dest;
}

// Sums a run of writes; the first failure sticks.
class Out {
public:
  explicit Out (Buf *buf) : buf_(buf) {}
  Out & add (Sw r)
  {
    // After a failure text, number and real send nothing more, so a whole chain needs a single
    // look at ok(). An argument given to add has already run by then, whatever the state.
    if (ok_ && r < 0)
      ok_ = false;
    return *this;
  }
  Out & text (const char *t) { return ok_ ? add(buf_write_1(buf_, t)) : *this; }
  Out & number (U64 x)
  {
    // The largest U64 has 20 digits, which fits with the terminating NUL.
    char digits[24];
    snprintf(digits, sizeof(digits), "%llu",
             static_cast<unsigned long long>(x));
    return text(digits);
  }
  Out & real (F32 x) { return ok_ ? add(pdf_buf_write_float(buf_, x)) : *this; }
  bool ok () const { return ok_; }

private:
  Buf *buf_;
  bool ok_ = true;
};

// The numbers of a list in the order they were added (the list holds
// the most recent first).
std::basic_string<U32> in_order (const List *list)
{
  std::basic_string<U32> numbers;
  // Inserting at the front turns the list around: 9, 6, 4 becomes 4, 6, 9. The names /F1 and /Im1
  // and the page order depend on this.
  for (const List *l = list; l; l = list_next(l))
    numbers.insert(numbers.begin(), l->tag.data.u32);
  return numbers;
}

bool refused (const void *cell, const char *function)
{
  if (cell)
    return false;
  err_write_1(function);
  err_puts(": no writer or page (deleted?)");
  return true;
}

PDFWrite * writer_of (PDFWrite **w, const char *function)
{
  TYX_ASSERT(w);
  // A null handle is treated like a cleared cell, so neither is dereferenced.
  return refused(w ? *w : nullptr, function) ? nullptr : *w;
}

PDFWritePage * page_of (PDFWritePage **page, const char *function)
{
  TYX_ASSERT(page);
  return refused(page ? *page : nullptr, function) ? nullptr : *page;
}

// The result of a page operation: its first argument, or NULL after a
// message when the content did not fit.
PDFWritePage ** page_result (PDFWritePage **page, bool ok,
                             const char *function)
{
  if (ok)
    return page;
  err_write_1(function);
  err_puts(": the page's content is full (64 KiB)");
  return nullptr;
}

} // namespace

// Prepares a writer in memory in storage the caller owns, without writing the PDF header;
// pdf_write_new does that. On failure nothing allocated here is left behind.
PDFWrite * pdf_write_init (PDFWrite *w)
{
  memset(w, 0, sizeof(PDFWrite));
  Memory *m = static_cast<Memory *>(alloc(sizeof(Memory)));
  if (! m)
    return nullptr;
  if (! (w->buf = buf_new_alloc(writer_buf_size))) {
    free(m);
    return nullptr;
  }
  w->buf->user_ptr = m;
  // This pointer is also the mark of a writer in memory: pdf_write_to_str and pdf_write_clean
  // compare against it before they use user_ptr as a Memory.
  w->buf->flush = memory_flush;
  w->buf->tell = memory_tell;
  w->next_object_number = 4;
  return w;
}

PDFWrite * pdf_write_new (void)
{
  PDFWrite *w = static_cast<PDFWrite *>(alloc(sizeof(PDFWrite)));
  if (! w)
    return nullptr;
  if (! pdf_write_init(w)) {
    free(w);
    return nullptr;
  }
  if (pdf_buf_write_header(w->buf) < 0) {
    // From here the writer owns a Buf and a Memory, so it needs the full delete; after a failed
    // init above, freeing the struct is enough.
    pdf_write_delete(w);
    return nullptr;
  }
  return w;
}

PDFWrite * pdf_write_init_file (PDFWrite *w, const Str *path)
{
  memset(w, 0, sizeof(PDFWrite));
  FILE *fp = file_open(path, "wb");
  if (! fp)
    return nullptr;
  if (! (w->buf = buf_new_alloc(writer_buf_size))) {
    fclose(fp);
    return nullptr;
  }
  if (! buf_file_open_w(w->buf, fp)) {
    buf_delete(w->buf);
    w->buf = nullptr;
    fclose(fp);
    return nullptr;
  }
  // Set last: the failure paths above close the local fp themselves, and from here on the file
  // belongs to the writer, to be closed by pdf_write_close or pdf_write_clean.
  w->fp = fp;
  w->next_object_number = 4;
  return w;
}

PDFWrite * pdf_write_new_file (const Str *path)
{
  PDFWrite *w = static_cast<PDFWrite *>(alloc(sizeof(PDFWrite)));
  if (! w)
    return nullptr;
  if (! pdf_write_init_file(w, path)) {
    free(w);
    return nullptr;
  }
  if (pdf_buf_write_header(w->buf) < 0) {
    pdf_write_delete(w);
    return nullptr;
  }
  return w;
}

// Only reserves a number. One that never gets an offset becomes a free entry in the
// cross-reference table.
U32 pdf_write_object_number_register (PDFWrite *w)
{
  TYX_ASSERT(w);
  return w->next_object_number++;
}

// Has to be called right before the object's first byte is written, since it records the current
// end of the output.
bool pdf_write_object_offset (PDFWrite *w, U32 number)
{
  if (number >= w->offsets_count) {
    U32 count = w->offsets_count ? w->offsets_count : 64;
    // The number is used as an index, so count must exceed it: for number 130, 64 grows to 128 and
    // then 256.
    while (count <= number)
      count *= 2;
    U64 *offsets = static_cast<U64 *>(realloc(w->offsets,
                                              count * sizeof(U64)));
    if (! offsets) {
      err_puts("pdf_write_object_offset: out of memory");
      return false;
    }
    // realloc leaves the added part undefined, while pdf_write_close reads 0 as "never written". A
    // real offset is not 0 once the header has been written.
    memset(offsets + w->offsets_count, 0,
           (count - w->offsets_count) * sizeof(U64));
    w->offsets = offsets;
    w->offsets_count = count;
  }
  Uw position;
  if (! buf_tell_w(w->buf, &position))
    return false;
  w->offsets[number] = position;
  return true;
}

PDFWrite * pdf_write_indirect_object (PDFWrite *w, U32 number,
                                      U16 generation)
{
  if (! pdf_write_object_offset(w, number))
    return nullptr;
  Out o(w->buf);
  o.number(number).text(" ").number(generation).text(" obj\n");
  return o.ok() ? w : nullptr;
}

bool pdf_write_close (PDFWrite *w)
{
  TYX_ASSERT(w);
  Buf *buf = w->buf;
  Out o(buf);
  // The numbers 1 to 3 are fixed because pages already written refer to 2 as their parent and 3 as
  // their resources.
  if (! pdf_write_object_offset(w, 1))
    return false;
  o.text("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  if (! pdf_write_object_offset(w, 2))
    return false;
  o.text("2 0 obj\n<< /Type /Pages /Kids [");
  std::basic_string<U32> pages = in_order(w->pages);
  for (Uw i = 0; i < pages.size(); i++)
    o.text(i ? " " : "").number(pages[i]).text(" 0 R");
  o.text("] /Count ").number(pages.size()).text(" >>\nendobj\n");
  if (! pdf_write_object_offset(w, 3))
    return false;
  o.text("3 0 obj\n<<");
  std::basic_string<U32> fonts = in_order(w->fonts);
  if (! fonts.empty()) {
    o.text(" /Font <<");
    // The position in the list gives the name: fonts with object numbers 4 and 9 come out as /F1 4
    // 0 R /F2 9 0 R. Images are named the same way below.
    for (Uw i = 0; i < fonts.size(); i++)
      o.text(" /F").number(i + 1).text(" ").number(fonts[i]).text(" 0 R");
    o.text(" >>");
  }
  std::basic_string<U32> images = in_order(w->images);
  if (! images.empty()) {
    o.text(" /XObject <<");
    for (Uw i = 0; i < images.size(); i++)
      o.text(" /Im").number(i + 1).text(" ").number(images[i])
        .text(" 0 R");
    o.text(" >>");
  }
  o.text(" >>\nendobj\n");
  Uw xref;
  // The position is taken before the word "xref" goes out, because startxref has to point exactly
  // there.
  if (! o.ok() || ! buf_tell_w(buf, &xref)) {
    err_puts("pdf_write_close: the document could not be written");
    return false;
  }
  // One more than the highest number given out, as /Size requires. The table then has an entry for
  // each number from 0 to size - 1.
  U32 size = w->next_object_number;
  o.text("xref\n0 ").number(size).text("\n0000000000 65535 f \n");
  for (U32 i = 1; i < size; i++) {
    U64 offset = i < w->offsets_count ? w->offsets[i] : 0;
    // Each entry has to be exactly 20 bytes, counting the space before the newline, because
    // readers find entry i by multiplication.
    char entry[40];
    if (offset)
      snprintf(entry, sizeof(entry), "%010llu 00000 n \n",
               static_cast<unsigned long long>(offset));
    else
      // A number taken by an object that failed: a free entry.
      snprintf(entry, sizeof(entry), "0000000000 65535 f \n");
    o.text(entry);
  }
  o.text("trailer\n<< /Size ").number(size)
    .text(" /Root 1 0 R >>\nstartxref\n").number(xref)
    .text("\n%%EOF\n");
  // The flush has to come before the file is closed, or the tail of the document, trailer
  // included, would be lost.
  bool ok = o.ok() && buf_flush(buf) >= 0;
  if (w->fp) {
    buf_file_close(buf);
    if (fclose(w->fp))
      ok = false;
    // Keeps pdf_write_clean from closing the same file a second time.
    w->fp = nullptr;
  }
  if (! ok)
    err_puts("pdf_write_close: the document could not be written");
  return ok;
}

Str * pdf_write_to_str (PDFWrite *w, Str *dest)
{
  TYX_ASSERT(w && dest);
  if (w->buf->flush != memory_flush)
    return nullptr;
  Memory *m = memory_of(w->buf);
  // The flush moves pending bytes into the block first, so that size covers everything written so
  // far.
  if (buf_flush(w->buf) < 0 || m->size == m->taken)
    return nullptr;
  if (! str_init_alloc_copy(dest, m->size - m->taken, m->data + m->taken))
    return nullptr;
  // Moves on only after the copy succeeded, so a failed call leaves the same bytes to be asked for
  // again.
  m->taken = m->size;
  return dest;
}

// Releases what the writer holds but not the struct itself. Fields are reset as they are released,
// so a second call finds nothing to free.
void pdf_write_clean (PDFWrite *w)
{
  if (w->buf) {
    if (w->buf->flush == memory_flush) {
      Memory *m = memory_of(w->buf);
      free(m->data);
      free(m);
      // Detached before buf_delete, so that the Buf no longer refers to the Memory just freed.
      w->buf->user_ptr = nullptr;
      w->buf->flush = nullptr;
      w->buf->tell = nullptr;
    }
    else if (w->fp)
      // Never closed: what the Buf still holds is discarded.
      buf_file_close(w->buf);
    buf_delete(w->buf);
    w->buf = nullptr;
  }
  if (w->fp) {
    fclose(w->fp);
    w->fp = nullptr;
  }
  list_delete_all(w->pages);
  list_delete_all(w->fonts);
  list_delete_all(w->images);
  w->pages = w->fonts = w->images = nullptr;
  free(w->offsets);
  w->offsets = nullptr;
  w->offsets_count = 0;
}

void pdf_write_delete (PDFWrite *w)
{
  pdf_write_clean(w);
  free(w);
}

PDFWritePage * pdf_write_page_init (PDFWritePage *page, PDFWrite *w,
                                    const F32 *media_box)
{
  TYX_ASSERT(page && w && media_box);
  memset(page, 0, sizeof(PDFWritePage));
  Map *d = &page->dictionary;
  if (! map_init(d, 5))
    return nullptr;
  // Both numbers are taken now so that the dictionary can name its contents before they are
  // written. A page that is never added leaves two free entries.
  page->page_number = pdf_write_object_number_register(w);
  page->contents_number = pdf_write_object_number_register(w);
  if (! pdf_stream_init(&page->content)) {
    map_clean(d);
    return nullptr;
  }
  const char *keys[] = {"Type", "Parent", "Resources", "MediaBox",
                        "Contents"};
  for (int i = 0; i < 5; i++)
    tag_init_psym(d->key + i, sym_1(keys[i]));
  tag_init_psym(d->value, sym_1("Page"));
  // The values go in by index and must match the order of keys above: 1 is Parent, 2 Resources, 3
  // MediaBox, 4 Contents.
  if (! pdf_tag_init_xref(d->value + 1, 2, 0) ||
      ! pdf_tag_init_xref(d->value + 2, 3, 0) ||
      ! tag_init_pstruct_copy_data(d->value + 3, sym_1("PDF.Rect"),
                                   media_box) ||
      ! pdf_tag_init_xref(d->value + 4, page->contents_number, 0)) {
    pdf_write_page_clean(page);
    return nullptr;
  }
  return page;
}

void pdf_write_page_clean (PDFWritePage *page)
{
  pdf_stream_clean(&page->content);
  map_clean(&page->dictionary);
}

PDFWrite ** tyx_pdf_write_new (PDFWrite **dest)
{
  TYX_ASSERT(dest);
  PDFWrite *w = pdf_write_new();
  if (! w)
    return nullptr;
  *dest = w;
  return dest;
}

PDFWrite ** tyx_pdf_write_new_file (PDFWrite **dest, const Str *path)
{
  TYX_ASSERT(dest && path);
  PDFWrite *w = pdf_write_new_file(path);
  if (! w)
    return nullptr;
  *dest = w;
  return dest;
}

PDFWritePage ** tyx_pdf_write_page_new (PDFWritePage **dest, PDFWrite **w,
                                        const F32 *media_box)
{
  TYX_ASSERT(dest && media_box);
  PDFWrite *writer = writer_of(w, "tyx_pdf_write_page_new");
  if (! writer)
    return nullptr;
  PDFWritePage *page =
    static_cast<PDFWritePage *>(alloc(sizeof(PDFWritePage)));
  if (! page)
    return nullptr;
  if (! pdf_write_page_init(page, writer, media_box)) {
    err_puts("tyx_pdf_write_page_new: pdf_write_page_init");
    // The failed init has already released its own parts, so only the struct is left to free.
    free(page);
    return nullptr;
  }
  *dest = page;
  return dest;
}

PDFWritePage ** tyx_pdf_write_page_text (PDFWritePage **page, F32 x, F32 y,
                                         U32 font, F32 size,
                                         const Str *text)
{
  PDFWritePage *p = page_of(page, "tyx_pdf_write_page_text");
  if (! p)
    return nullptr;
  Buf *buf = p->content.buf;
  Out o(buf);
  // pdf_buf_write_string_hex writes straight to buf as an argument of add. It lands after "Td"
  // because C++17 evaluates the chain before the argument.
  o.text("BT\n/F").number(font).text(" ").real(size).text(" Tf\n")
    .real(x).text(" ").real(y).text(" Td\n")
    .add(pdf_buf_write_string_hex(buf, text)).text(" Tj\nET\n");
  return page_result(page, o.ok(), "tyx_pdf_write_page_text");
}

PDFWritePage ** tyx_pdf_write_page_rectangle (PDFWritePage **page,
                                              const F32 *rect)
{
  PDFWritePage *p = page_of(page, "tyx_pdf_write_page_rectangle");
  if (! p)
    return nullptr;
  Out o(p->content.buf);
  // S strokes the path and ends it, so nothing of this rectangle carries over into the next
  // operation.
  o.real(rect[0]).text(" ").real(rect[1]).text(" ").real(rect[2])
    .text(" ").real(rect[3]).text(" re\nS\n");
  return page_result(page, o.ok(), "tyx_pdf_write_page_rectangle");
}

PDFWritePage ** tyx_pdf_write_page_set_color_rgb (PDFWritePage **page,
                                                  F32 red, F32 green,
                                                  F32 blue)
{
  PDFWritePage *p = page_of(page, "tyx_pdf_write_page_set_color_rgb");
  if (! p)
    return nullptr;
  Out o(p->content.buf);
  // rg sets the fill colour only; rectangles are drawn with S and keep the stroke colour.
  o.real(red).text(" ").real(green).text(" ").real(blue).text(" rg\n");
  return page_result(page, o.ok(), "tyx_pdf_write_page_set_color_rgb");
}

PDFWritePage ** tyx_pdf_write_page_image (PDFWritePage **page,
                                          const F32 *rect, U32 image)
{
  PDFWritePage *p = page_of(page, "tyx_pdf_write_page_image");
  if (! p)
    return nullptr;
  Out o(p->content.buf);
  // cm maps the unit square an image occupies onto rect: {50, 100, 200, 80} gives the matrix 200 0
  // 0 80 50 100, hence width and height first. q and Q confine it to this image.
  o.text("q\n").real(rect[2]).text(" 0 0 ").real(rect[3]).text(" ")
    .real(rect[0]).text(" ").real(rect[1]).text(" cm\n/Im").number(image)
    .text(" Do\nQ\n");
  return page_result(page, o.ok(), "tyx_pdf_write_page_image");
}

PDFWrite ** tyx_pdf_write_add_page (PDFWrite **w, PDFWritePage **page)
{
  PDFWrite *writer = writer_of(w, "tyx_pdf_write_add_page");
  PDFWritePage *p = writer ? page_of(page, "tyx_pdf_write_add_page")
                           : nullptr;
  if (! p)
    return nullptr;
  List *node = list_new_u32(p->page_number, writer->pages);
  if (! node)
    return nullptr;
  writer->pages = node;
  Buf *buf = writer->buf;
  Buf *content = p->content.buf;
  Out o(buf);
  bool ok = pdf_write_indirect_object(writer, p->page_number, 0);
  o.add(ok ? pdf_buf_write_dictionnary(buf, &p->dictionary) : -1)
    .text("\nendobj\n");
  // Called only once the page object has been written to its end, so that the offset noted is that
  // of the contents object.
  ok = o.ok() && pdf_write_indirect_object(writer, p->contents_number, 0);
  // Passes a failed object start on to the chain, which then ends in the error below. The length
  // can precede the stream because the page's content is already complete in its own Buf.
  o.add(ok ? 0 : -1).text("<< /Length ").number(content->wpos)
    .text(" >>\nstream\n")
    .add(content->wpos ? buf_write(buf, content->ptr, content->wpos) : 0)
    .text("endstream\nendobj\n");
  if (! o.ok()) {
    err_puts("tyx_pdf_write_add_page: the page could not be written");
    return nullptr;
  }
  return w;
}

PDFWrite ** tyx_pdf_write_close (PDFWrite **w)
{
  PDFWrite *writer = writer_of(w, "tyx_pdf_write_close");
  if (! writer || ! pdf_write_close(writer))
    return nullptr;
  return w;
}

Str * tyx_pdf_write_to_str (PDFWrite **w, Str *dest)
{
  PDFWrite *writer = writer_of(w, "tyx_pdf_write_to_str");
  return writer ? pdf_write_to_str(writer, dest) : nullptr;
}

void tyx_pdf_write_page_delete (PDFWritePage **page)
{
  if (! page || ! *page)
    return;
  pdf_write_page_clean(*page);
  free(*page);
  *page = nullptr;
}

void tyx_pdf_write_delete (PDFWrite **w)
{
  if (! w || ! *w)
    return;
  // Does not finish the document: without an earlier tyx_pdf_write_close the output has no
  // cross-reference table or trailer.
  pdf_write_delete(*w);
  *w = nullptr;
}
