/* tyx_pdf: PDF names. A name read from a PDF is a Sym record of a name
 * list, not of the runtime's symbol table: equal texts read into one
 * list share one record. The list owns its records; a value holding a
 * name (and every copy of it) is valid only until its list is deleted:
 * pdf_file_clean for the names of a file's body, and
 * tyx_pdf_name_list_delete_all for the global list, which holds the
 * names read without a file, those of every trailer and those of the
 * objects looked up in a file. */
#ifndef TYX_PDF_NAME_H
#define TYX_PDF_NAME_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

/* The list used when no list (or no file) is given. Shared by every
 * thread without a lock. */
TYX_API extern SymList *g_pdf_name_list;

/* The interned name of that text in the list (the global one for
 * NULL), added when new; NULL when memory is short. */
TYX_API const Sym * pdf_name_1 (SymList **list, const char *text);
TYX_API const Sym * pdf_name_from_str (SymList **list, const Str *text);
/* The name of that text already in the list, or NULL. */
TYX_API const Sym * pdf_name_find (SymList **list, const Str *text);
/* A new record pushed at the front of the list, whether or not the text
 * is there already; NULL when memory is short. */
TYX_API const Sym * pdf_name_new (SymList **list, const Str *text);
/* Releases every record and node; the list is empty after. */
TYX_API void        pdf_name_list_delete_all (SymList **list);
TYX_API void        tyx_pdf_name_list_delete_all (void);

TYX_EXTERN_C_END

#endif
