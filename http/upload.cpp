// Multipart form bodies: plain fields become texts, file fields are
// streamed into new temporary files whose names the server alone makes
// (the client's file name is kept only as a member of the upload), and
// nothing past the body's declared length is read.
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include "libtyx/tyx.h"
#include "http/request.h"
#include "http/upload_internal.h"

namespace {

// Only reports: each caller returns its own failure value afterwards.
void refuse (const char *what)
{
  err_write_1("http_request_buf_parse: ");
  err_puts(what);
}

// The body as a source: at most `left` more bytes of the request's
// Buf, taken as the reads ask for them.
struct Bounded {
  Buf *src;
  Uw left;
};

// The refill callback of the Buf that multipart_read sets up. It moves bytes already buffered in
// src, capped both by the room in buf and by what is left of the body. With left at 10, room for
// 4096 and 50 bytes ready in src, it copies 10 and leaves 40 in src for whatever follows the body.
Sw bounded_refill (Buf *buf)
{
  Bounded *b = static_cast<Bounded *>(buf->user_ptr);
  Uw want = buf->size - buf->wpos;
  if (want > b->left)
    want = b->left;
  // Zero means a full block or a used-up length. Going on would ask src for bytes beyond the body.
  if (! want)
    return 0;
  Sw r = buf_refill(b->src, 1);
  if (r <= 0)
    return r;
  Uw n = static_cast<Uw>(r) < want ? static_cast<Uw>(r) : want;
  memcpy(buf->ptr + buf->wpos, b->src->ptr + b->src->rpos, n);
  b->src->rpos += n;
  buf->wpos += n;
  // Kept in step with src->rpos, so that drain later knows exactly how much of the body is still
  // unread.
  b->left -= n;
  return static_cast<Sw>(n);
}

// What follows the closing delimiter within the declared length is
// consumed too, so that it cannot pass for the next request.
bool drain (Bounded *b)
{
  while (b->left) {
    Sw r = buf_refill(b->src, 1);
    // The source ended or failed before the declared length was reached, so the body is
    // incomplete.
    if (r <= 0)
      return false;
    Uw n = static_cast<Uw>(r) < b->left ? static_cast<Uw>(r) : b->left;
    b->src->rpos += n;
    b->left -= n;
  }
  return true;
}

struct Part {
  Str name;
  Str filename;
};

void part_clean (Part *part)
{
  str_clean(&part->name);
  str_clean(&part->filename);
}

// form-data; name="n"[; filename="f"], nothing else.
bool disposition (const Str *value, Part *part)
{
  Buf buf;
  buf_init_str_const(&buf, value);
  // A part may repeat its Content-Disposition header; the strings of the earlier one are released
  // here and the last one counts.
  part_clean(part);
  *part = {};
  str_init_empty(&part->name);
  str_init_empty(&part->filename);
  if (buf_read_1(&buf, "form-data; name=\"") <= 0) {
    refuse("unknown content disposition");
    return false;
  }
  if (buf_read_until_1_into_str(&buf, "\"", &part->name) <= 0) {
    refuse("invalid name");
    return false;
  }
  // With no filename parameter the first read does not match and filename stays empty, which
  // part_read takes as a plain field. An empty filename="" passes too, with the same effect.
  if (buf_read_1(&buf, "; filename=\"") > 0 &&
      (buf_read_until_1_into_str(&buf, "\"", &part->filename) <= 0 ||
       (part->filename.size &&
        memchr(part->filename.ptr, '/', part->filename.size)))) {
    refuse("invalid filename");
    return false;
  }
  // Anything left over is refused: form-data; name="a"; x=1 stops after the name with rpos short
  // of wpos.
  if (buf.rpos != buf.wpos) {
    refuse("failed to parse content disposition header");
    return false;
  }
  return true;
}

// The part's header lines, up to the empty one.
bool part_headers (Buf *buf, Part *part)
{
  for (;;) {
    Str line;
    if (buf_read_until_1_into_str(buf, "\r\n", &line) <= 0) {
      refuse("invalid multipart header");
      return false;
    }
    // The empty line ends the headers and is already consumed, so buf now stands at the first byte
    // of the content.
    if (! line.size)
      return true;
    Tag header;
    bool ok = http_header_split(&line, &header);
    str_clean(&line);
    if (! ok)
      return false;
    Str name;
    str_init_1(&name, nullptr, "Content-Disposition");
    // Zero means equal. Other headers, such as Content-Type, must still split correctly but are
    // then dropped.
    if (! compare_str_case_insensitive(&header.data.tuple.tag[0].data.str,
                                       &name))
      ok = disposition(&header.data.tuple.tag[1].data.str, part);
    tag_clean(&header);
    if (! ok)
      return false;
  }
}

// prefix then random characters: a name no client chooses.
bool temporary_path (const UploadSettings *settings, Str *dest)
{
  Tag length;
  tag_init_u8(&length, settings->random_length);
  Str random;
  if (! str_init_random_base64(&random, &length)) {
    refuse("str_init_random_base64");
    return false;
  }
  // Shallow copies: the prefix stays owned by the settings, and random is cleaned once, below.
  Str parts[] = {settings->prefix, random};
  bool ok = str_init_concatenate(dest, parts, parts + 1);
  str_clean(&random);
  if (! ok)
    refuse("str_init_concatenate(path)");
  return ok;
}

// Streams the part's content up to the separator into a file made for
// it alone; answers the bytes consumed, separator included, or -1.
Sw stream_to_file (Buf *buf, const Str *separator, const Str *path,
                   List **files)
{
  Tag mode;
  tag_init_u32(&mode, 0700);
  if (! file_ensure_parent_directory(path, &mode)) {
    err_puts("http_request_buf_parse,file_ensure_directory");
    return -1;
  }
  S64 fd;
  if (! file_open_w_exclusive(path, &fd)) {
    refuse("file_open_w_exclusive");
    return -1;
  }
  // The path is listed before any content is written, so that after a later failure
  // upload_files_remove can still find the file. Until the node is linked, this function must
  // unlink the file itself.
  List *node = list_new(*files);
  if (! node || ! tag_init_str_copy(&node->tag, path)) {
    free(node);
    close(static_cast<int>(fd));
    unlink(path->ptr);
    return -1;
  }
  *files = node;
  Buf out;
  if (! buf_init_alloc(&out, 1 << 16)) {
    close(static_cast<int>(fd));
    return -1;
  }
  // Stays negative when the output Buf cannot be opened, so that case is reported like a failed
  // read.
  Sw r = -1;
  if (buf_fd_open_w(&out, fd)) {
    r = buf_read_until_str_into_buf(buf, separator, &out);
    // The last bytes may still sit in the block of out; if they cannot be written the upload
    // fails, even though the separator was found.
    if (buf_flush(&out) < 0)
      r = -1;
    buf_fd_close(&out);
  }
  buf_clean(&out);
  close(static_cast<int>(fd));
  if (r < 0)
    refuse("buf_read_until_str_into_file");
  return r;
}

bool upload_struct (const Str *filename, Sw size, const Str *path, Tag *dest)
{
  Struct *s = nullptr;
  if (! pstruct_init(&s, sym_1("HTTP.Upload")) || ! struct_allocate(s)) {
    pstruct_clean(&s);
    return false;
  }
  Tag members[3];
  tag_init_str_copy(members, filename);
  tag_init_sw(members + 1, size);
  tag_init_str_copy(members + 2, path);
  const char *keys[] = {"filename", "size", "tmp_path"};
  bool ok = true;
  // The loop continues after a failure because each of the three tags still needs cleaning; ok
  // only stops further struct_set calls.
  for (int i = 0; i < 3; i++) {
    ok = ok && members[i].type != TAG_VOID &&
      struct_set(s, sym_1(keys[i]), members + i);
    tag_clean(members + i);
  }
  if (! ok) {
    pstruct_clean(&s);
    return false;
  }
  // Ownership of the struct passes to dest, so cleaning that tag is what releases it.
  dest->type = TAG_PSTRUCT;
  dest->data.pstruct = s;
  return true;
}

// The path here is a working copy, since the file list and the struct each hold their own. If
// building the struct fails, the file remains on disk but is listed in files for removal.
bool upload (Buf *buf, const Str *separator, const UploadSettings *settings,
             const Part *part, Tag *dest, List **files)
{
  Str path;
  if (! temporary_path(settings, &path))
    return false;
  Sw count = stream_to_file(buf, separator, &path, files);
  bool ok = count >= 0;
  if (ok) {
    err_write_1("http_request_buf_parse: upload ");
    err_inspect_str(&path);
    err_write_1(" (");
    err_inspect_sw_decimal(count);
    err_puts(")");
    ok = upload_struct(&part->filename, count, &path, dest);
  }
  str_clean(&path);
  return ok;
}

// One part read and put at the front of the body.
bool part_read (Buf *buf, const Str *separator, const UploadSettings *settings,
                List **body, List **files)
{
  if (buf_read_1(buf, "\r\n") <= 0) {
    refuse("missing newline");
    return false;
  }
  Part part = {};
  Tag value = {};
  bool ok = part_headers(buf, &part);
  if (ok && part.filename.size)
    ok = upload(buf, separator, settings, &part, &value, files);
  else if (ok) {
    // The separator counts as read, so an empty field still gives a positive result.
    ok = buf_read_until_str_into_str(buf, separator, &value.data.str) > 0;
    if (ok)
      value.type = TAG_STR;
    else
      refuse("failed to parse multipart value");
  }
  List *node = ok ? list_new(*body) : nullptr;
  // Name and value move into the tuple, so only filename is cleaned on success. Cleaning the
  // others would free strings the body now holds.
  if (node && tag_init_tuple(&node->tag, 2)) {
    node->tag.data.tuple.tag[0].type = TAG_STR;
    node->tag.data.tuple.tag[0].data.str = part.name;
    node->tag.data.tuple.tag[1] = value;
    str_clean(&part.filename);
    *body = node;
    return true;
  }
  free(node);
  tag_clean(&value);
  part_clean(&part);
  return false;
}

// For boundary X the opening is --X and the separator is CRLF--X. The line break before a
// delimiter belongs to the delimiter, so a field sent as hi, CRLF, --X has the value hi.
bool parts_read (Buf *buf, const Str *boundary,
                 const UploadSettings *settings, List **body, List **files)
{
  Str parts[] = {{nullptr, 2, "--"}, *boundary};
  Str opening, separator;
  if (! str_init_concatenate(&opening, parts, parts + 1))
    return false;
  Str crlf_parts[] = {{nullptr, 2, "\r\n"}, opening};
  if (! str_init_concatenate(&separator, crlf_parts, crlf_parts + 1)) {
    str_clean(&opening);
    return false;
  }
  bool ok = buf_read_str(buf, &opening) > 0;
  if (! ok)
    refuse("invalid first multipart boundary");
  while (ok) {
    ok = part_read(buf, &separator, settings, body, files);
    if (! ok)
      break;
    // After a delimiter, two dashes close the body. Zero means they are absent, and the next
    // part_read then requires a line break.
    Sw r = buf_read_1(buf, "--");
    if (r < 0) {
      refuse("buf_read_str(buf, dash)");
      ok = false;
    }
    else if (r > 0) {
      ok = buf_read_1(buf, "\r\n") > 0;
      if (! ok)
        refuse("missing final newline");
      break;
    }
  }
  str_clean(&separator);
  str_clean(&opening);
  return ok;
}

} // namespace

// On failure, parts and files gathered so far stay in *body and *files for the caller to release.
bool multipart_read (Buf *buf, const Str *boundary, Uw length,
                     const UploadSettings *settings, List **body,
                     List **files)
{
  Bounded bounded = {buf, length};
  Buf body_buf;
  Uw size = buf->size < 4096 ? 4096 : buf->size;
  if (! buf_init_alloc(&body_buf, size))
    return false;
  body_buf.refill = bounded_refill;
  body_buf.user_ptr = &bounded;
  bool ok = parts_read(&body_buf, boundary, settings, body, files);
  buf_clean(&body_buf);
  // Runs only after a successful parse; otherwise the rest of the body stays unread in buf.
  if (ok && ! drain(&bounded)) {
    refuse("incomplete body");
    ok = false;
  }
  return ok;
}

// The result of unlink is ignored, so a file already moved or removed is no error. The list ends
// up empty, which makes a second call harmless.
void upload_files_remove (List **files)
{
  for (List *l = *files; l; l = list_next(l))
    if (l->tag.type == TAG_STR)
      unlink(l->tag.data.str.ptr);
  list_delete_all(*files);
  *files = nullptr;
}
