/* tyx: the compact Unicode tables generated at build time (private).
 * g_ucd is expanded from them when the library is loaded. */
#ifndef TYX_UCD_DATA_H
#define TYX_UCD_DATA_H

#include "libtyx/base/types.h"

/* One row of the data: the code point in the low 24 bits and the
 * index of its category in g_ucd_category_flags above them, and the
 * offset of its name in g_ucd_names. */
typedef struct ucd_row {
  U32 code_category;
  U32 name;
} UcdRow;

#define UCD_ROW_CODE(row)     ((row)->code_category & 0xFFFFFF)
#define UCD_ROW_CATEGORY(row) ((row)->code_category >> 24)

typedef struct ucd_case {
  U32 code;
  U32 to;
} UcdCase;

extern const U64     g_ucd_category_flags[];
extern const UcdRow  g_ucd_rows[];
extern const U32     g_ucd_row_count;
extern const UcdCase g_ucd_lower[];
extern const U32     g_ucd_lower_count;
extern const UcdCase g_ucd_upper[];
extern const U32     g_ucd_upper_count;
extern const char    g_ucd_names[];

#endif
