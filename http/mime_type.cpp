// MIME types of file extensions: facts of the environment's database,
// a loader for the types file and the lookup with its default.
#include <cstdio>
#include "libtyx/tyx.h"
#include "http/mime_type.h"

namespace {

constexpr Uw FILE_BUF_SIZE = 65536;

Tag psym (const Sym *sym)
{
  Tag t;
  tag_init_psym(&t, sym);
  return t;
}

// Skips blanks (line ends too); the count skipped, negative at a read
// error.
Sw skip_blanks (Buf *buf)
{
  return buf_ignore_spaces(buf);
}

// The extension: the characters before the next blank or ";". False at
// the end of the input or at a byte that is not UTF-8, with the read
// position back at the extension's start.
bool read_extension (Buf *buf, Str *dest)
{
  BufSave save;
  if (! buf_save_init(buf, &save))
    return false;
  for (;;) {
    Character c;
    Sw r = buf_peek_character_utf8(buf, &c);
    if (r <= 0) {
      buf_save_restore_rpos(buf, &save);
      buf_save_clean(buf, &save);
      return false;
    }
    if (c == ';' || character_is_space(c))
      break;
    buf_read_character_utf8(buf, &c);
  }
  bool ok = buf_slice_to_str(buf, save.rpos, buf->rpos, dest);
  if (! ok)
    buf_save_restore_rpos(buf, &save);
  buf_save_clean(buf, &save);
  return ok;
}

} // namespace

bool * http_mime_type_load (const Str *path, bool *dest)
{
  *dest = false;
  FILE *fp = file_open(path, "rb");
  if (! fp)
    return dest;
  Buf buf;
  if (! buf_init_alloc(&buf, FILE_BUF_SIZE)) {
    fclose(fp);
    return dest;
  }
  if (buf_file_open_r(&buf, fp)) {
    *dest = http_mime_type_buf_parse(&buf);
    if (! *dest) {
      err_puts("http_mime_type_load: http_mime_type_buf_parse");
      err_inspect_buf(&buf);
      err_puts("");
    }
    buf_file_close(&buf);
  }
  buf_clean(&buf);
  fclose(fp);
  return dest;
}

bool http_mime_type_buf_parse (Buf *buf)
{
  if (skip_blanks(buf) < 0 || buf_read_1(buf, "types") <= 0 ||
      skip_blanks(buf) < 0 || buf_read_1(buf, "{") <= 0)
    return false;
  // An entry comes before "}" is looked for: an empty block is refused.
  for (;;) {
    if (! http_mime_type_buf_parse_type(buf) || skip_blanks(buf) < 0)
      return false;
    if (buf_read_1(buf, "}") > 0)
      return true;
  }
}

bool http_mime_type_buf_parse_type (Buf *buf)
{
  Str text;
  if (skip_blanks(buf) < 0 || buf_read_until_space_into_str(buf, &text) <= 0)
    return false;
  const Sym *type = str_to_sym(&text);
  str_clean(&text);
  if (! type)
    return false;
  for (;;) {
    if (skip_blanks(buf) <= 0)
      return false;
    Str ext;
    if (! read_extension(buf, &ext))
      return false;
    if (ext.size) {
      const Sym *sym = str_to_sym(&ext);
      str_clean(&ext);
      bool stored = false;
      Tag subject;
      if (! sym || ! http_mime_type_def(tag_init_psym(&subject, sym), &type,
                                        &stored) || ! stored)
        return false;
    }
    else
      str_clean(&ext);
    if (buf_read_1(buf, ";") > 0)
      return true;
  }
}

bool * http_mime_type_def (const Tag *extension, const Sym * const *type,
                           bool *dest)
{
  // The lookup finds symbols only: any other subject would never match.
  if (extension->type != TAG_PSYM || ! extension->data.psym || ! *type) {
    err_puts("http_mime_type_def: the extension and type must be Syms");
    *dest = false;
    return dest;
  }
  Env *env = env_global();
  Tag predicate = psym(sym_1("mime_type"));
  Tag object = psym(*type);
  *dest = env && env->facts &&
    facts_replace_tags(env->facts, extension, &predicate, &object);
  return dest;
}

const Sym ** http_mime_type (const Str *extension, const Sym **dest)
{
  *dest = sym_1("application/octet-stream");
  Env *env = env_global();
  // Only an existing symbol can be the subject of a fact.
  const Sym *sym = sym_find(extension);
  if (! sym || ! env || ! env->facts)
    return dest;
  Tag subject = psym(sym);
  Tag predicate = psym(sym_1("mime_type"));
  Tag object;
  if (! tag_init_pvar(&object, &g_sym_Sym))
    return dest;
  FactsCursor cursor;
  if (facts_with_tags(env->facts, &cursor, &subject, &predicate, &object)) {
    Fact *fact = nullptr;
    if (facts_cursor_next(&cursor, &fact) && fact &&
        fact->object->type == TAG_PSYM)
      *dest = fact->object->data.psym;
    facts_cursor_clean(&cursor);
  }
  tag_clean(&object);
  return dest;
}
