/* etyx: growable text, and the template scanner that the two template
 * compilers share (internal, C++). */
#ifndef ETYX_TEXT_INTERNAL_H
#define ETYX_TEXT_INTERNAL_H

#include "libtyx/tyx.h"

/* Bytes that grow as they are written; all zero is empty. No
 * destructor: text_clean releases them. */
struct Text {
  U8 *ptr;
  Uw size;
  Uw capacity;
};

/* Room for size more bytes. */
bool text_reserve (Text *text, Uw size);
bool text_write (Text *text, const void *bytes, Uw size);
bool text_write_1 (Text *text, const char *bytes);
/* The bytes as a Str that does not own them. */
Str  text_str (const Text *text);
void text_clean (Text *text);

/* Writes a text run as Str literals of program text, each one after
 * `before`: a run holding "#{" is cut between "#" and "{", so that no
 * literal reads back as an interpolation. */
bool text_write_run (Text *text, const Str *run,
                     const char *(*before) (void *context),
                     void *context);

/* What a template section holds. */
enum Section { SECTION_CODE, SECTION_EXPRESSION, SECTION_RAW };

/* Called by template_scan: at each "<%" with the text before it (maybe
 * empty), at each "%>" with the section's text, and at the end with
 * what was left open. Each answers false to fail the scan. */
struct ScanHandler {
  bool (*text) (void *context, const Str *run);
  bool (*section) (void *context, Section kind, const Str *token);
  bool (*end) (void *context, bool in_section, Section kind,
               const Str *token);
  void *context;
  bool raw;  /* "<%= raw" opens a raw section */
};

/* Reads the template one character at a time; false when a handler
 * failed or memory ran out (reported), or at invalid UTF-8 (reported
 * with `name`). "<" opens a section only with "%" right after it, and
 * "%" closes one only with ">" right after it. */
bool template_scan (Buf *input, const ScanHandler *handler,
                    const char *name);

/* The template in the size bytes at `text`, compiled by `compile`
 * through a constant Buf. */
Tag * template_compile_bytes (const char *text, Uw size, Tag *dest,
                              Tag * (*compile) (Buf *, Tag *));

#endif
