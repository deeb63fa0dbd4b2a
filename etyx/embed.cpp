// Templates compiled into the program text of a function of no
// arguments that joins its items with str, then read into that
// function. Each section is a complete form: code is a do block whose
// value is "", an expression goes through HTML.escape, a raw one
// through the Str cast.
#include <cstring>
#include "etyx/etyx.h"
#include "etyx/text_internal.h"

namespace {

struct Compiler {
  Text out;
  bool first;   // no item written yet
};

const char * separator (void *context)
{
  Compiler *c = static_cast<Compiler *>(context);
  bool first = c->first;
  c->first = false;
  return first ? "\n  " : ",\n  ";
}

bool text_item (void *context, const Str *run)
{
  Compiler *c = static_cast<Compiler *>(context);
  return text_write_run(&c->out, run, separator, c);
}

bool section_item (void *context, Section kind, const Str *token)
{
  Compiler *c = static_cast<Compiler *>(context);
  Text *out = &c->out;
  if (! token->size)
    return true;
  bool ok;
  switch (kind) {
  case SECTION_CODE:
    ok = text_write_1(out, separator(c)) && text_write_1(out, "do ") &&
      text_write(out, token->ptr, token->size) &&
      text_write_1(out, "\n    \"\"\n  end");
    break;
  case SECTION_EXPRESSION:
    ok = text_write_1(out, separator(c)) &&
      text_write_1(out, "HTML.escape(") &&
      text_write(out, token->ptr, token->size) && text_write_1(out, ")");
    break;
  case SECTION_RAW:
    ok = text_write_1(out, c->first ? "\n (Str) " : ",\n (Str) ") &&
      text_write(out, token->ptr, token->size);
    c->first = false;
    break;
  default:
    err_puts("embed_parse_template: EMBED_STATE_VOID 2");
    ok = false;
  }
  return ok;
}

bool end_item (void *context, bool in_section, Section kind,
               const Str *token)
{
  (void) kind;
  if (! in_section)
    return text_item(context, token);
  if (token->size) {
    err_puts("embed_parse_template: unterminated code section");
    return false;
  }
  return true;
}

// The program text read into its value; a text that does not read
// whole as one form is a template that does not compile.
Tag * compile (const Text *text, Tag *dest)
{
  Str str = text_str(text);
  Buf buf;
  buf_init_str_const(&buf, &str);
  Tag tmp = {};
  Sw r = buf_parse_tag(&buf, &tmp);
  buf_clean(&buf);
  if (r != static_cast<Sw>(str.size)) {
    if (r > 0)
      tag_clean(&tmp);
    err_write_1("embed_parse_template: the template does not compile: ");
    err_inspect_str(&str);
    err_puts("");
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

} // namespace

Tag * embed_parse_template (Buf *input, Tag *dest)
{
  if (! input || ! dest) {
    err_puts("embed_parse_template: NULL argument");
    return nullptr;
  }
  Compiler c = {{}, true};
  ScanHandler h = {text_item, section_item, end_item, &c, true};
  bool ok = text_write_1(&c.out, "fn () do str([") &&
    template_scan(input, &h, "embed_parse_template") &&
    text_write_1(&c.out, " ])\nend");
  Tag *r = ok ? compile(&c.out, dest) : nullptr;
  text_clean(&c.out);
  return r;
}

Tag * embed_parse_template_1 (const char *text, Tag *dest)
{
  if (! text || ! dest) {
    err_puts("embed_parse_template_1: NULL argument");
    return nullptr;
  }
  return template_compile_bytes(text, strlen(text), dest,
                                embed_parse_template);
}

Tag * embed_parse_template_str (const Str *text, Tag *dest)
{
  if (! text || ! dest) {
    err_puts("embed_parse_template_str: invalid argument");
    return nullptr;
  }
  return template_compile_bytes(text->ptr, text->size, dest,
                                embed_parse_template);
}

Tag * embed_parse_template_file (const Str *path, Tag *dest)
{
  if (! path || ! dest) {
    err_puts("embed_parse_template_file: invalid argument");
    return nullptr;
  }
  Env *env = env_global();
  bool trace = env && env->trace;
  if (trace) {
    err_write_1("embed_parse_template_file: ");
    err_inspect_str(path);
    err_write_1("\n");
  }
  Tag *r = nullptr;
  FILE *fp = file_open(path, "r");
  if (fp) {
    Buf buf;
    if (buf_init_alloc(&buf, 1 << 16)) {
      if (buf_file_open_r(&buf, fp)) {
        r = embed_parse_template(&buf, dest);
        buf_file_close(&buf);
      }
      buf_clean(&buf);
    }
    fclose(fp);
  }
  if (trace) {
    err_write_1("embed_parse_template_file: ");
    err_inspect_str(path);
    err_write_1(r ? ": OK\n" : ": ERROR\n");
  }
  return r;
}
