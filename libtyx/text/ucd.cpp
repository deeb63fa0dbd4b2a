// The Unicode table's exported look-ups. The table itself is constant
// data generated at build time (ucd_data.h): nothing runs when the
// library is loaded and only the pages looked up are read in.
#include "libtyx/text/ucd_data.h"

const UcdEntry * ucd_entry (Character c)
{
  return ucd_record(c);
}

const char * ucd_name (Character c)
{
  U64 name = ucd_record(c)->name;
  return name ? g_ucd_names + name : nullptr;
}
