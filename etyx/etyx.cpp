// The older template form: text runs and "<%= expr %>" sections become
// calls of ETYX.verbose, "<% code %>" sections their code as written.
// Every text run and section must be non-empty.
#include <cstring>
#include "etyx/etyx.h"
#include "etyx/text_internal.h"

namespace {

const char * verbose (void *context)
{
  (void) context;
  return "\nETYX.verbose ";
}

// An empty run gives false before anything is written.
bool text_element (void *context, const Str *run)
{
  return run->size &&
    text_write_run(static_cast<Text *>(context), run, verbose, nullptr);
}

bool section_element (void *context, Section kind, const Str *token)
{
  Text *out = static_cast<Text *>(context);
  if (! token->size ||
      (kind != SECTION_CODE && ! text_write_1(out, verbose(nullptr))))
    return false;
  return text_write(out, token->ptr, token->size);
}

// The rest of the input is handled as if its section or run had ended there, so an empty rest
// gives false as well.
bool end_element (void *context, bool in_section, Section kind,
                  const Str *token)
{
  return in_section ? section_element(context, kind, token)
                    : text_element(context, token);
}

} // namespace

Tag * etyx_parse_template (Buf *input, Tag *dest)
{
  if (! input || ! dest) {
    err_puts("etyx_parse_template_from_stream: invalid arguments");
    return nullptr;
  }
  Text out = {};
  ScanHandler h = {text_element, section_element, end_element, &out,
                   false};
  // Nothing but the text has been built at this point, so it is all there is to release.
  if (! template_scan(input, &h, "etyx_parse_template")) {
    text_clean(&out);
    return nullptr;
  }
  Str str = text_str(&out);
  Buf buf;
  buf_init_str_const(&buf, &str);
  // The value is read into tmp, so that dest is written only on success.
  Tag tmp = {};
  // The text opens with a line end before its first form.
  Sw r = buf_ignore_spaces(&buf);
  // A negative result skips the parse and reaches the error branch below. One form is read; unlike
  // compile in embed.cpp, text left after it is no error.
  if (r >= 0)
    r = buf_parse_tag(&buf, &tmp);
  if (r <= 0) {
    err_write_1("etyx_parse_template: buf_parse_tag");
    err_inspect_buf(&buf);
    err_puts("");
  }
  else
    *dest = tmp;
  // The buffer goes before the text it was set up to read.
  buf_clean(&buf);
  text_clean(&out);
  return r > 0 ? dest : nullptr;
}

Tag * etyx_parse_template_1 (const char *text, Tag *dest)
{
  if (! text || ! dest) {
    err_puts("etyx_parse_template_1: invalid arguments");
    return nullptr;
  }
  return template_compile_bytes(text, strlen(text), dest,
                                etyx_parse_template);
}

Tag * etyx_parse_template_str (const Str *text, Tag *dest)
{
  if (! text || ! dest) {
    err_puts("etyx_parse_template_str: invalid arguments");
    return nullptr;
  }
  // The size comes from the Str, not from a search for a zero byte as in the variant above.
  return template_compile_bytes(text->ptr, text->size, dest,
                                etyx_parse_template);
}
