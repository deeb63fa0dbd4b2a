/* tyx: the facts text format: the header "%{module: TYX.Facts.Dump,\n
 *   version: 1}\n" and lines "add {s, p, o}", "replace {…}" (read in
 * dumps only) and "remove {…}" (logs); dumps, journal lines, facts
 * files with their journal, and companion logs. */
#ifndef TYX_FACTS_FILE_H
#define TYX_FACTS_FILE_H

#include "libtyx/base/types.h"
#include "libtyx/facts/fact.h"
#include "libtyx/facts/facts_with.h"

TYX_EXTERN_C_BEGIN

TYX_API Sw buf_parse_fact (Buf *buf, Fact *dest);
TYX_API Sw buf_parse_fact_w (Buf *buf, FactW *dest);
/* The fact written in the whole text; its three values are heap cells
 * owned by the caller (fact_clean_all). */
TYX_API Fact * fact_init_1 (Fact *fact, const char *text);
TYX_API Sw buf_inspect_facts_spec (Buf *buf, FactsSpec spec);
TYX_API Sw facts_log_add (Log *log, const Fact *fact);
TYX_API Sw facts_log_remove (Log *log, const Fact *fact);
TYX_API Sw facts_dump (Facts *facts, Buf *buf);
TYX_API Sw facts_dump_file (Facts *facts, const Str *path);
TYX_API Sw facts_load (Facts *facts, Buf *buf, const Str *path);
TYX_API Sw facts_load_file (Facts *facts, const Str *path);
TYX_API Sw facts_open_log (Facts *facts, Buf *buf);
TYX_API Sw facts_open_buf (Facts *facts, Buf *buf, const Str *path);
TYX_API Sw facts_open_file (Facts *facts, const Str *path);
TYX_API Sw facts_open_file_binary (Facts *facts, const Str *path);
TYX_API Sw facts_save_file (Facts *facts, const Str *path);
TYX_API void facts_close (Facts *facts);

TYX_EXTERN_C_END

#endif
