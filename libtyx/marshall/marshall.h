/* tyx: the binary form of values. A writer (Marshall) appends values to
 * a main section and the bodies of shared objects to a heap section,
 * and serialises both behind a 32-byte header; a reader (MarshallRead)
 * reads them back in writing order. Every operation takes a heap flag:
 * false for the main section, true for the heap section. */
#ifndef TYX_MARSHALL_H
#define TYX_MARSHALL_H

#include "libtyx/base/types.h"
#include "libtyx/buf/buf.h"
#include "libtyx/compound/ht.h"

TYX_EXTERN_C_BEGIN

/* The writer. `ht` knows every object whose body is in the heap (a
 * Tuple of its address and heap offset). It spans one value written at
 * the top of the main section and is emptied after it: the writer holds
 * no reference to what it met, so an address is trusted only while the
 * value that holds it is being written. `depth` counts the tags being
 * written. */
struct marshall {
  Buf buf;
  Uw buf_pos;
  Buf heap;
  Uw heap_count;
  Uw heap_pos;
  Ht ht;
  Uw depth;
};

/* The reader. `buf_pos`, `heap_count` and `heap_pos` are the header's
 * main size, heap count and heap size. `table` maps the offset of each
 * body read (or being read) to the object made from it, for the value
 * being read at the top of the main section: an open-addressed table
 * of its own (marshall_heap.cpp), emptied in one step, where a hash
 * table of tuples cost a third of restoring a dump; NULL when the
 * header announces no heap. `ht` is left without buckets. `code` lets
 * native and language functions be read: off unless the data is
 * trusted as code (an environment dump), since reading a native
 * function binds any exported symbol and a struct type's clean
 * function runs on release.
 * `made` counts the tags read and the tags copied for a later holder
 * of a body read before; it never exceeds the size of the data, so a
 * body held many times cannot make more than the data backs. `kept`
 * holds the values read for records that keep none of them (the facts
 * of a dump, once the database has its copies): the table knows their
 * addresses, so they live until it is emptied. */
typedef struct marshall_read_table MarshallReadTable;

struct marshall_read {
  Buf buf;
  Uw buf_pos;
  Buf heap;
  Uw heap_count;
  Uw heap_pos;
  Ht ht;
  Uw depth;
  bool code;
  Uw made;
  Tag **kept;
  Uw kept_count;
  Uw kept_size;
  MarshallReadTable *table;
};

/* Header and sections (the frame of the format). */
TYX_API Marshall *     marshall_init (Marshall *m);
TYX_API Marshall *     marshall_new (void);
TYX_API void           marshall_clean (Marshall *m);
TYX_API void           marshall_delete (Marshall *m);
TYX_API Sw             marshall_size (const Marshall *m);
TYX_API Marshall *     marshall_1 (Marshall *m, bool heap, const char *text);
TYX_API Sw             marshall_to_buf (Marshall *m, Buf *out);
TYX_API Str *          marshall_to_str (Marshall *m, Str *dest);
TYX_API Sw             marshall_to_file (Marshall *m, const Str *path);

TYX_API MarshallRead * marshall_read_init (MarshallRead *mr);
TYX_API MarshallRead * marshall_read_new (void);
TYX_API MarshallRead * marshall_read_init_str (MarshallRead *mr,
                                               const Str *src);
TYX_API MarshallRead * marshall_read_new_str (const Str *src);
TYX_API MarshallRead * marshall_read_init_1 (MarshallRead *mr,
                                             const char *p, Uw size);
TYX_API MarshallRead * marshall_read_init_file (MarshallRead *mr,
                                                const Str *path);
TYX_API MarshallRead * marshall_read_header (MarshallRead *mr);
TYX_API void           marshall_read_clean (MarshallRead *mr);
TYX_API void           marshall_read_delete (MarshallRead *mr);
TYX_API Sw             marshall_read_size (const MarshallRead *mr);
TYX_API MarshallRead * marshall_read_1 (MarshallRead *mr, bool heap,
                                        const char *text);

/* Shared objects: a marker and the heap offset of the body. */
TYX_API Marshall *     marshall_heap_pointer (Marshall *m, bool heap,
                                              const void *p,
                                              bool *present);
TYX_API Marshall *     marshall_offset (Marshall *m, bool heap, U64 offset);
TYX_API MarshallRead * marshall_read_heap_pointer (MarshallRead *mr,
                                                   bool heap, U64 *offset,
                                                   void **present);
TYX_API MarshallRead * marshall_read_offset (MarshallRead *mr, bool heap,
                                             U64 *offset);
TYX_API MarshallRead * marshall_read_ht_add (MarshallRead *mr, U64 offset,
                                             void *p);
TYX_API S8             marshall_read_ht_compare (const Tag *a,
                                                 const Tag *b);
TYX_API Uw             marshall_read_ht_hash (const Tag *tag);

/* One writer and one reader per kind of shared object: X(kind, T) for
 * a holder of a T pointer. */
#define TYX_MARSHALL_POINTERS(X)                                        \
  X(pcall, Call)                                                        \
  X(pcallable, Callable)                                                \
  X(pcomplex, Complex)                                                  \
  X(pcow, Cow)                                                          \
  X(pframe, Frame)                                                      \
  X(plist, List)                                                        \
  X(pstruct, Struct)                                                    \
  X(pstruct_type, StructType)                                           \
  X(ptag, Tag)                                                          \
  X(pvar, Var)
#define TYX_MARSHALL_POINTER_DECLARE(kind, T)                           \
  TYX_API Marshall * marshall_ ## kind (Marshall *m, bool heap,         \
                                        T * const *p);                  \
  TYX_API MarshallRead * marshall_read_ ## kind (MarshallRead *mr,      \
                                                 bool heap, T **dest);
TYX_MARSHALL_POINTERS(TYX_MARSHALL_POINTER_DECLARE)
#undef TYX_MARSHALL_POINTER_DECLARE
TYX_API Marshall *     marshall_psym (Marshall *m, bool heap,
                                      const Sym * const *p);
TYX_API MarshallRead * marshall_read_psym (MarshallRead *mr, bool heap,
                                           const Sym **dest);

/* Values: the tag and its dispatch. */
TYX_API Marshall *     marshall_tag (Marshall *m, bool heap, const Tag *tag);
TYX_API MarshallRead * marshall_read_tag (MarshallRead *mr, bool heap,
                                          Tag *dest);

/* Scalars. */
#define TYX_MARSHALL_FIXED(X)                                           \
  X(u8, U8) X(s8, S8) X(u16, U16) X(s16, S16) X(u32, U32) X(s32, S32)   \
  X(u64, U64) X(s64, S64) X(uw, Uw) X(sw, Sw) X(f32, F32) X(f64, F64)   \
  X(bool, Bool) X(character, Character)
#define TYX_MARSHALL_FIXED_DECLARE(kind, T)                             \
  TYX_API Marshall * marshall_ ## kind (Marshall *m, bool heap, T v);   \
  TYX_API MarshallRead * marshall_read_ ## kind (MarshallRead *mr,      \
                                                 bool heap, T *dest);
TYX_MARSHALL_FIXED(TYX_MARSHALL_FIXED_DECLARE)
#undef TYX_MARSHALL_FIXED_DECLARE

/* X(kind, T) for each value written from and read into a T record. */
#define TYX_MARSHALL_RECORDS(X)                                         \
  X(str, Str) X(ident, Ident) X(integer, Integer) X(ratio, Ratio)       \
  X(complex, Complex) X(time, Time) X(quote, Quote)                     \
  X(unquote, Unquote) X(var, Var) X(list, List) X(map, Map)             \
  X(tuple, Tuple) X(struct, Struct) X(struct_type, StructType)          \
  X(array, Array) X(call, Call) X(callable, Callable) X(cfn, Cfn)       \
  X(fn, Fn) X(do_block, Block) X(frame, Frame) X(pointer, Pointer)
#define TYX_MARSHALL_RECORD_DECLARE(kind, T)                            \
  TYX_API Marshall * marshall_ ## kind (Marshall *m, bool heap,         \
                                        const T *v);                    \
  TYX_API MarshallRead * marshall_read_ ## kind (MarshallRead *mr,      \
                                                 bool heap, T *dest);
TYX_MARSHALL_RECORDS(TYX_MARSHALL_RECORD_DECLARE)
#undef TYX_MARSHALL_RECORD_DECLARE

TYX_API Marshall *     marshall_sym (Marshall *m, bool heap, const Sym *sym);
TYX_API MarshallRead * marshall_read_sym (MarshallRead *mr, bool heap,
                                          const Sym **dest);
TYX_API Marshall *     marshall_ptr (Marshall *m, bool heap, void *p);
TYX_API MarshallRead * marshall_read_ptr (MarshallRead *mr, bool heap,
                                          void **dest);
TYX_API Marshall *     marshall_ptr_free (Marshall *m, bool heap, void *p);
TYX_API MarshallRead * marshall_read_ptr_free (MarshallRead *mr, bool heap,
                                               void **dest);
TYX_API Marshall *     marshall_cow (Marshall *m, bool heap, const Cow *cow);
TYX_API MarshallRead * marshall_read_cow (MarshallRead *mr, bool heap,
                                          Cow *dest);
TYX_API Marshall *     marshall_void (Marshall *m, bool heap);

/* Typed raw data: a slot of plain memory with its type symbol. */
TYX_API Marshall *     marshall_data (Marshall *m, bool heap,
                                      const Sym *type, void *data);
TYX_API MarshallRead * marshall_read_data (MarshallRead *mr, bool heap,
                                           const Sym *type, void *data);
TYX_API MarshallRead * marshall_read_dimensions (MarshallRead *mr,
                                                 bool heap,
                                                 ArrayDimension *dest);
TYX_API MarshallRead * marshall_read_array_data (MarshallRead *mr,
                                                 bool heap, Array *dest);

TYX_EXTERN_C_END

#endif
