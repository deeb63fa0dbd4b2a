/* tyx: value hashing. A SHA-1 context is fed a short marker per kind
 * of value and the bytes of each part; the first eight bytes of the
 * digest are the hash. Hashes follow the representation: values that
 * compare equal but differ in type (U8 1, S8 1) hash differently. */
#ifndef TYX_HASH_H
#define TYX_HASH_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Hash * hash_init (Hash *h);
TYX_API bool   hash_update (Hash *h, const void *data, Uw size);
TYX_API Uw     hash_to_uw (Hash *h);
TYX_API U64    hash_to_u64 (Hash *h);
TYX_API void   hash_clean (Hash *h);
/* The hash of one value; ends the process when it cannot be fed. */
TYX_API Uw     hash_tag (const Tag *tag);
/* The same into dest; NULL when it cannot be fed (tag_hash_uw after a
 * report naming the value). */
TYX_API Uw *   tag_hash_uw (const Tag *tag, Uw *dest);
TYX_API U64 *  tag_hash_u64 (const Tag *tag, U64 *dest);
TYX_API Uw *   ident_hash_uw (const Ident *ident, Uw *dest);
/* The hash of an unsigned fixed-width value. */
TYX_API Uw *   u8_hash_uw (U8 value, Uw *dest);
TYX_API Uw *   u16_hash_uw (U16 value, Uw *dest);
TYX_API Uw *   u32_hash_uw (U32 value, Uw *dest);
TYX_API Uw *   u64_hash_uw (U64 value, Uw *dest);
TYX_API Uw *   uw_hash_uw (Uw value, Uw *dest);

TYX_API bool hash_update_1 (Hash *h, const char *text);
TYX_API bool hash_update_char (Hash *h, char c);
TYX_API bool hash_update_tag (Hash *h, const Tag *tag);

TYX_API bool hash_update_array (Hash *h, const Array *a);
TYX_API bool hash_update_bool (Hash *h, Bool b);
TYX_API bool hash_update_character (Hash *h, Character c);
TYX_API bool hash_update_complex (Hash *h, const Complex *c);
TYX_API bool hash_update_cow (Hash *h, const Cow *cow);
TYX_API bool hash_update_do_block (Hash *h, const Block *b);
TYX_API bool hash_update_f32 (Hash *h, F32 x);
TYX_API bool hash_update_f64 (Hash *h, F64 x);
TYX_API bool hash_update_fact (Hash *h, const Fact *fact);
TYX_API bool hash_update_ident (Hash *h, const Ident *ident);
TYX_API bool hash_update_integer (Hash *h, const Integer *i);
TYX_API bool hash_update_list (Hash *h, const List *list);
TYX_API bool hash_update_map (Hash *h, const Map *map);
TYX_API bool hash_update_pcomplex (Hash *h, Complex * const *c);
TYX_API bool hash_update_pfacts (Hash *h, const Facts *facts);
TYX_API bool hash_update_plist (Hash *h, List * const *list);
TYX_API bool hash_update_pointer (Hash *h, const Pointer *p);
TYX_API bool hash_update_psym (Hash *h, const Sym * const *sym);
TYX_API bool hash_update_ptag (Hash *h, const Tag *ptag);
TYX_API bool hash_update_ptr (Hash *h, const void *ptr);
TYX_API bool hash_update_ptr_free (Hash *h, const void *ptr);
TYX_API bool hash_update_quote (Hash *h, const Quote *quote);
TYX_API bool hash_update_ratio (Hash *h, const Ratio *r);
TYX_API bool hash_update_s8 (Hash *h, S8 x);
TYX_API bool hash_update_s16 (Hash *h, S16 x);
TYX_API bool hash_update_s32 (Hash *h, S32 x);
TYX_API bool hash_update_s64 (Hash *h, S64 x);
TYX_API bool hash_update_str (Hash *h, const Str *str);
TYX_API bool hash_update_struct (Hash *h, const Struct *s);
TYX_API bool hash_update_struct_type (Hash *h, const StructType *st);
TYX_API bool hash_update_sw (Hash *h, Sw x);
TYX_API bool hash_update_sym (Hash *h, const Sym *sym);
TYX_API bool hash_update_time (Hash *h, const Time *time);
TYX_API bool hash_update_tuple (Hash *h, const Tuple *tuple);
TYX_API bool hash_update_u8 (Hash *h, U8 x);
TYX_API bool hash_update_unquote (Hash *h, const Unquote *unquote);
TYX_API bool hash_update_u16 (Hash *h, U16 x);
TYX_API bool hash_update_u32 (Hash *h, U32 x);
TYX_API bool hash_update_u64 (Hash *h, U64 x);
TYX_API bool hash_update_uw (Hash *h, Uw x);
TYX_API bool hash_update_var (Hash *h, const Var *var);
TYX_API bool hash_update_void (Hash *h);

TYX_EXTERN_C_END

#endif
