/* tyx: the one table of the 68 variants behind the constructor
 * families tag_init_<v>, tag_new_<v>, tag_<v>, list_init_<v> and
 * list_new_<v>, in their fixed order.
 *
 * TYX_TAG_VARIANTS(INLINE, RECORD, BUILT, BUILT0) calls
 *   INLINE (v, code, field, Type)            the argument is the payload
 *   RECORD (v, code, field, Type)            *argument is the payload
 *   BUILT  (v, code, field, ctor, (params), (args))
 *   BUILT0 (v, code, field, ctor)            a constructor without arguments
 */
#ifndef TYX_TAG_VARIANTS_H
#define TYX_TAG_VARIANTS_H

/* A new row yields five functions and needs VARIANT_COUNT's assertion in tag_init.cpp raised.
   Names in v must be unique, because they are pasted into function names. field must be the data
   member that belongs to code, as the macros do not check the pairing. args repeats the names in
   params in the order ctor takes them after the payload address: pstruct_with_data calls
   pstruct_init_with_data(&t->data.pstruct, module, data, free_data). ctor must answer false or
   null on failure and leave nothing to release, since only the cell is freed then. Parameters must
   not be called dest, next, t, tmp or node, which the generated bodies use. */
#define TYX_TAG_VARIANTS(INLINE, RECORD, BUILT, BUILT0)                  \
  BUILT(array, TAG_ARRAY, array, array_init,                               \
       (const Sym *array_type, Uw dimension_count, const Uw *dimensions), \
       (array_type, dimension_count, dimensions))                         \
  BUILT(array_copy, TAG_ARRAY, array, array_init_copy,                     \
       (const Array *src), (src))                                         \
  INLINE(character, TAG_CHARACTER, character, Character)                  \
  INLINE(f32, TAG_F32, f32, F32)                                          \
  INLINE(f64, TAG_F64, f64, F64)                                          \
  RECORD(ident, TAG_IDENT, ident, Ident)                                  \
  BUILT(ident_1, TAG_IDENT, ident, ident_init_1,                           \
       (const char *text), (text))                                        \
  BUILT(integer_1, TAG_INTEGER, integer, integer_init_1,                   \
       (const char *text), (text))                                        \
  BUILT(integer_copy, TAG_INTEGER, integer, integer_init_copy,             \
       (const Integer *src), (src))                                       \
  BUILT0(integer_zero, TAG_INTEGER, integer, integer_init_zero)            \
  BUILT(map, TAG_MAP, map, map_init, (Uw count), (count))                  \
  BUILT(map_1, TAG_MAP, map, map_init_1, (const char *text), (text))       \
  BUILT(map_from_lists, TAG_MAP, map, map_init_from_lists,                 \
       (const List *keys, const List *values), (keys, values))            \
  BUILT0(pcall, TAG_PCALL, pcall, pcall_init)                             \
  BUILT(pcall_call_cast, TAG_PCALL, pcall, pcall_init_call_cast,          \
       (const Sym *type), (type))                                         \
  BUILT(pcall_copy, TAG_PCALL, pcall, pcall_init_copy,                    \
       (Call * const *src), (src))                                        \
  BUILT0(pcallable, TAG_PCALLABLE, pcallable, pcallable_init)             \
  BUILT(pcallable_copy, TAG_PCALLABLE, pcallable, pcallable_init_copy,    \
       (Callable * const *src), (src))                                    \
  INLINE(pcomplex, TAG_PCOMPLEX, pcomplex, Complex *)                     \
  INLINE(plist, TAG_PLIST, plist, List *)                                 \
  BUILT(plist_1, TAG_PLIST, plist, plist_init_1,                           \
       (const char *text), (text))                                        \
  BUILT(pointer, TAG_POINTER, pointer, pointer_init,                       \
       (const Sym *pointer_type, const Sym *target_type, void *address),  \
       (pointer_type, target_type, address))                              \
  BUILT(pstruct, TAG_PSTRUCT, pstruct, pstruct_init,                       \
       (const Sym *module), (module))                                     \
  BUILT(pstruct_copy, TAG_PSTRUCT, pstruct, pstruct_init_copy,             \
       (Struct **src), (src))                                             \
  BUILT(pstruct_copy_data, TAG_PSTRUCT, pstruct, pstruct_init_copy_data,   \
       (const Sym *module, const void *data), (module, data))             \
  BUILT(pstruct_with_data, TAG_PSTRUCT, pstruct, pstruct_init_with_data,   \
       (const Sym *module, void *data, Bool free_data),                   \
       (module, data, free_data))                                         \
  BUILT(pstruct_with_type, TAG_PSTRUCT, pstruct, pstruct_init_with_type,   \
       (StructType *st), (st))                                            \
  BUILT(pstruct_type, TAG_PSTRUCT_TYPE, pstruct_type, pstruct_type_init,   \
       (const Sym *module, const List *spec), (module, spec))             \
  BUILT(pstruct_type_clean, TAG_PSTRUCT_TYPE, pstruct_type,                \
       pstruct_type_init_clean,                                           \
       (const StructType *src, Callable *clean), (src, clean))            \
  INLINE(psym, TAG_PSYM, psym, const Sym *)                               \
  BUILT(psym_anon, TAG_PSYM, psym, psym_init_anon,                         \
       (const Str *prefix), (prefix))                                     \
  BUILT(ptr, TAG_PTR, ptr, ptr_init, (void *address), (address))           \
  BUILT(ptr_free, TAG_PTR_FREE, ptr_free, ptr_free_init,                   \
       (void *address), (address))                                        \
  BUILT(pvar, TAG_PVAR, pvar, pvar_init, (const Sym *type), (type))        \
  BUILT(pvar_copy, TAG_PVAR, pvar, pvar_init_copy, (Var **src), (src))     \
  BUILT(quote, TAG_QUOTE, quote, quote_init, (const Tag *src), (src))     \
  BUILT(quote_copy, TAG_QUOTE, quote, quote_init_copy,                    \
        (const Quote *src), (src))                                        \
  BUILT(ratio_1, TAG_RATIO, ratio, ratio_init_1,                           \
       (const char *text), (text))                                        \
  BUILT0(ratio, TAG_RATIO, ratio, ratio_init)                              \
  BUILT(ratio_copy, TAG_RATIO, ratio, ratio_init_copy,                     \
       (const Ratio *src), (src))                                         \
  BUILT0(ratio_zero, TAG_RATIO, ratio, ratio_init_zero)                    \
  INLINE(s8, TAG_S8, s8, S8)                                              \
  INLINE(s16, TAG_S16, s16, S16)                                          \
  INLINE(s32, TAG_S32, s32, S32)                                          \
  INLINE(s64, TAG_S64, s64, S64)                                          \
  BUILT(str, TAG_STR, str, str_init,                                      \
        (void *to_free, Uw size, const void *bytes),                      \
        (to_free, size, bytes))                                           \
  BUILT(str_1, TAG_STR, str, str_init_1,                                  \
        (void *to_free, const char *text), (to_free, text))               \
  BUILT(str_1_alloc, TAG_STR, str, str_init_1_alloc,                      \
        (const char *text), (text))                                       \
  BUILT(str_alloc_copy, TAG_STR, str, str_init_alloc_copy,                \
        (Uw size, const void *bytes), (size, bytes))                      \
  BUILT(str_cast, TAG_STR, str, str_init_cast,                            \
       (const Sym * const *type, const Tag *src), (type, src))            \
  BUILT(str_concatenate, TAG_STR, str, str_init_concatenate,              \
       (const Str *a, const Str *b), (a, b))                              \
  BUILT(str_concatenate_list, TAG_STR, str, str_init_concatenate_list,    \
       (const List *src), (src))                                          \
  BUILT(str_concatenate_plist, TAG_STR, str, str_init_concatenate_plist,  \
       (List * const *src), (src))                                        \
  BUILT(str_copy, TAG_STR, str, str_init_copy, (const Str *src), (src))   \
  BUILT0(str_empty, TAG_STR, str, str_init_empty)                         \
  BUILT(str_inspect_buf, TAG_STR, str, str_init_inspect_buf,              \
       (const Buf *buf), (buf))                                           \
  BUILT(str_inspect_str, TAG_STR, str, str_init_inspect_str,              \
       (const Str *src), (src))                                           \
  INLINE(sw, TAG_SW, sw, Sw)                                              \
  BUILT(tuple, TAG_TUPLE, tuple, tuple_init, (Uw count), (count))          \
  BUILT(tuple_2, TAG_TUPLE, tuple, tuple_init_2,                           \
       (const Tag *a, const Tag *b), (a, b))                              \
  BUILT(time_add, TAG_TIME, time, time_init_add,                           \
       (const Time *a, const Time *b), (a, b))                            \
  BUILT0(time_now, TAG_TIME, time, time_init_now)                          \
  INLINE(u8, TAG_U8, u8, U8)                                              \
  INLINE(u16, TAG_U16, u16, U16)                                          \
  INLINE(u32, TAG_U32, u32, U32)                                          \
  INLINE(u64, TAG_U64, u64, U64)                                          \
  BUILT(unquote_copy, TAG_UNQUOTE, unquote, unquote_init_copy,            \
        (const Unquote *src), (src))                                      \
  INLINE(uw, TAG_UW, uw, Uw)

/* Strips the parentheses that carry a row's list through the macros as one argument: TYX_UNPAREN
   (a, b) becomes a, b. Without them the comma in tuple_2's list would split it into two macro
   arguments. It must be followed directly by a parenthesised list, otherwise the name stays in the
   output unexpanded. An empty pair gives no tokens at all, and the BUILT declarations in
   tag_init.h and list_init.h put a plain comma beside the result, so a constructor without
   arguments has to be a BUILT0 row, not a BUILT row with (). Being defined below the table does no
   harm, because macros expand where they are used. */
#define TYX_UNPAREN(...) __VA_ARGS__

#endif
