/* tyx: cells read from program text. */
#ifndef TYX_TAG_TEXT_H
#define TYX_TAG_TEXT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tag *  tag_init_1 (Tag *tag, const char *text);
TYX_API Tag *  tag_new_1 (const char *text);
/* The cell must already hold a valid value, because the old one is released first; tag_init_1
   takes raw memory instead. */
TYX_API Tag *  tag_1 (Tag *tag, const char *text);
TYX_API Tag *  tag_init_from_str (Tag *tag, const Str *str);
TYX_API Tag *  tag_list_1 (Tag *tag, const char *text);

TYX_EXTERN_C_END

#endif
