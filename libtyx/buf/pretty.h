/* tyx: pretty-printing state of a Buf. */
#ifndef TYX_PRETTY_H
#define TYX_PRETTY_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The column state of pretty-printing, and what a nested printer
 * saves of it. */
struct pretty {
  Sw base_column;
  Sw column;
};

struct pretty_save {
  Sw base_column;
};

TYX_API Pretty *     pretty_indent (Pretty *pretty, Sw amount);
TYX_API Pretty *     pretty_indent_at_column (Pretty *pretty, Sw column);
TYX_API Pretty *     pretty_indent_from_column (Pretty *pretty, Sw amount);
TYX_API PrettySave * pretty_save_init (PrettySave *save,
                                       const Pretty *pretty);
TYX_API Pretty *     pretty_save_clean (const PrettySave *save,
                                        Pretty *pretty);

TYX_EXTERN_C_END

#endif
