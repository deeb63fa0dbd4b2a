/* tyx: the total order of values and the comparison operators. Every comparison answers -1 when
 * the first operand comes first, 0 when equal, 1 when it comes after;
 * -2 where a comparison can fail. This order is not a strict weak
 * order for some mixed number pairs and NaN: never hand it to
 * std::sort, std::map or std::set. */
#ifndef TYX_COMPARE_H
#define TYX_COMPARE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The open ends: recognised by address, before and after every value. */
TYX_DATA extern Tag g_tag_first;
TYX_DATA extern Tag g_tag_last;

TYX_API S8 compare_tag (const Tag *a, const Tag *b);
TYX_API S8 compare_tag_deref (const Tag *a, const Tag *b);
TYX_API S8 compare_tag_number (const Tag *a, const Tag *b);

/* The comparison operators bound by name. */
TYX_API Bool * tag_eq (const Tag *a, const Tag *b, Bool *dest);
TYX_API Bool * tag_not_eq (const Tag *a, const Tag *b, Bool *dest);
TYX_API Bool * tag_lt (const Tag *a, const Tag *b, Bool *dest);
TYX_API Bool * tag_lte (const Tag *a, const Tag *b, Bool *dest);
TYX_API Bool * tag_gt (const Tag *a, const Tag *b, Bool *dest);
TYX_API Bool * tag_gte (const Tag *a, const Tag *b, Bool *dest);

/* Fixed-width and float family. */
TYX_API S8 compare_s8 (S8 a, S8 b);
TYX_API S8 compare_s16 (S16 a, S16 b);
TYX_API S8 compare_s32 (S32 a, S32 b);
TYX_API S8 compare_s64 (S64 a, S64 b);
TYX_API S8 compare_sw (Sw a, Sw b);
TYX_API S8 compare_u8 (U8 a, U8 b);
TYX_API S8 compare_u16 (U16 a, U16 b);
TYX_API S8 compare_u32 (U32 a, U32 b);
TYX_API S8 compare_u64 (U64 a, U64 b);
TYX_API S8 compare_uw (Uw a, Uw b);
TYX_API S8 compare_f32 (F32 a, F32 b);
TYX_API S8 compare_f64 (F64 a, F64 b);
TYX_API S8 compare_s64_u64 (S64 a, U64 b);

/* Numbers of any size. */
TYX_API S8 compare_integer (const Integer *a, const Integer *b);
TYX_API S8 compare_integer_s64 (const Integer *a, S64 b);
TYX_API S8 compare_integer_u64 (const Integer *a, U64 b);
TYX_API S8 compare_ratio (const Ratio *a, const Ratio *b);
TYX_API S8 compare_complex (const Complex *a, const Complex *b);
TYX_API S8 compare_pcomplex (Complex * const *a, Complex * const *b);

/* Order within a type. */
TYX_API S8 compare_array (const Array *a, const Array *b);
TYX_API S8 compare_bool (Bool a, Bool b);
TYX_API S8 compare_character (Character a, Character b);
TYX_API S8 compare_cow (const Cow *a, const Cow *b);
TYX_API S8 compare_do_block (const Block *a, const Block *b);
TYX_API S8 compare_ident (const Ident *a, const Ident *b);
TYX_API S8 compare_list (const List *a, const List *b);
TYX_API S8 compare_map (const Map *a, const Map *b);
TYX_API S8 compare_pfacts (const Facts *a, const Facts *b);
TYX_API S8 compare_plist (List * const *a, List * const *b);
TYX_API S8 compare_pointer (const Pointer *a, const Pointer *b);
TYX_API S8 compare_psym (const Sym * const *a, const Sym * const *b);
TYX_API S8 compare_ptag (const Tag *a, const Tag *b);
TYX_API S8 compare_ptr (const void *a, const void *b);
TYX_API S8 compare_quote (const Quote *a, const Quote *b);
TYX_API S8 compare_str (const Str *a, const Str *b);
TYX_API S8 compare_str_case_insensitive (const Str *a, const Str *b);
TYX_API S8 compare_struct (const Struct *a, const Struct *b);
TYX_API S8 compare_struct_type (const StructType *a, const StructType *b);
TYX_API S8 compare_sym (const Sym *a, const Sym *b);
TYX_API S8 compare_time (const Time *a, const Time *b);
TYX_API S8 compare_tuple (const Tuple *a, const Tuple *b);
TYX_API S8 compare_unquote (const Unquote *a, const Unquote *b);
TYX_API S8 compare_var (const Var *a, const Var *b);

/* The orders of the fact indexes. */
TYX_API S8 compare_fact (const Fact *a, const Fact *b);
TYX_API S8 compare_fact_id (const Fact *a, const Fact *b);
TYX_API S8 compare_fact_osp (const Fact *a, const Fact *b);
TYX_API S8 compare_fact_pos (const Fact *a, const Fact *b);
TYX_API S8 compare_fact_unbound_var_count (const Fact *a, const Fact *b);

TYX_EXTERN_C_END

#endif
