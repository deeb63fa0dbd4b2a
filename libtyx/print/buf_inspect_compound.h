/* tyx: printers of lists, maps, tuples, structs, struct types, arrays,
 * pointers, variables, copy-on-write cells and times, each with its
 * _size twin; and raw typed data printed by its type symbol. */
#ifndef TYX_BUF_INSPECT_COMPOUND_H
#define TYX_BUF_INSPECT_COMPOUND_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

#define TYX_BUF_INSPECT_TWINS(name, T)                                  \
  TYX_API Sw buf_inspect_ ## name (Buf *buf, T v);                      \
  TYX_API Sw buf_inspect_ ## name ## _size (Pretty *pretty, T v);

TYX_BUF_INSPECT_TWINS(list, const List *)
TYX_BUF_INSPECT_TWINS(list_tag, const Tag *)
TYX_BUF_INSPECT_TWINS(plist, List * const *)
TYX_BUF_INSPECT_TWINS(map, const Map *)
TYX_BUF_INSPECT_TWINS(tuple, const Tuple *)
TYX_BUF_INSPECT_TWINS(struct, const Struct *)
TYX_BUF_INSPECT_TWINS(pstruct, Struct * const *)
TYX_BUF_INSPECT_TWINS(struct_type, const StructType *)
TYX_BUF_INSPECT_TWINS(pstruct_type, StructType * const *)
TYX_BUF_INSPECT_TWINS(array, const Array *)
TYX_BUF_INSPECT_TWINS(array_data, const Array *)
TYX_BUF_INSPECT_TWINS(pointer, const Pointer *)
TYX_BUF_INSPECT_TWINS(ptr, void * const *)
TYX_BUF_INSPECT_TWINS(ptr_free, void * const *)
TYX_BUF_INSPECT_TWINS(ptag, Tag * const *)
TYX_BUF_INSPECT_TWINS(pfacts, Facts * const *)
TYX_BUF_INSPECT_TWINS(var, const Var *)
TYX_BUF_INSPECT_TWINS(cow, Cow *)
TYX_BUF_INSPECT_TWINS(pcow, Cow * const *)
TYX_BUF_INSPECT_TWINS(time, const Time *)

#undef TYX_BUF_INSPECT_TWINS

/* The list a slot holds as a parenthesised argument list; no twin. */
TYX_API Sw buf_inspect_plist_paren (Buf *buf, List * const *list);

/* One nesting level of an array's elements at `depth`; the cursors
 * (raw data, or element tags when the array has no data) advance
 * through every level below it. */
TYX_API Sw buf_inspect_array_data_rec (Buf *buf, const Array *a,
                                       const char **data, const Tag **tag,
                                       Uw *index, Uw depth);
TYX_API Sw buf_inspect_array_data_size_rec (Pretty *pretty, const Array *a,
                                            const char **data,
                                            const Tag **tag, Uw *index,
                                            Uw depth);

/* "0x" and the address. */
TYX_API Sw buf_inspect_c_pointer (Buf *buf, const void *p);

/* A raw value of the type found at the address. */
TYX_API Sw data_buf_inspect (Buf *buf, const Sym *type, const void *data);
TYX_API Sw data_buf_inspect_size (Pretty *pretty, const Sym *type,
                                  const void *data);

TYX_EXTERN_C_END

#endif
