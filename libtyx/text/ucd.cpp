// The Unicode table lives in zero-filled storage and is expanded from
// the compact generated rows when the library is loaded, so that the
// library carries a few hundred kilobytes instead of 36 MB while a
// lookup stays one indexed read.
//
// Loading costs the pages the rows land on, about 360 of the table's
// 8704 (the others stay untouched zero pages): every row holds a name
// pointer, so each of those pages is the process's own. The table is
// kept out of transparent huge pages, which would turn each touched
// page into a zero-filled 2 MB block.
#include <sys/mman.h>
#include "libtyx/text/character.h"
#include "libtyx/text/ucd_data.h"

namespace {

alignas(4096) UcdEntry g_ucd_table[TYX_UCD_SIZE];

__attribute__((constructor(101)))
void ucd_load ()
{
  // Advice only: a kernel without it fills the table all the same.
  madvise(g_ucd_table, sizeof(g_ucd_table), MADV_NOHUGEPAGE);
  for (U32 i = 0; i < g_ucd_row_count; i++) {
    const UcdRow *row = g_ucd_rows + i;
    UcdEntry *entry = g_ucd_table + UCD_ROW_CODE(row);
    entry->flags = g_ucd_category_flags[UCD_ROW_CATEGORY(row)];
    entry->name = g_ucd_names + row->name;
  }
  for (U32 i = 0; i < g_ucd_lower_count; i++)
    g_ucd_table[g_ucd_lower[i].code].to_lower = g_ucd_lower[i].to;
  for (U32 i = 0; i < g_ucd_upper_count; i++)
    g_ucd_table[g_ucd_upper[i].code].to_upper = g_ucd_upper[i].to;
}

} // namespace

const UcdEntry * const g_ucd = g_ucd_table;
