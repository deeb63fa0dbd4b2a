/* tyx: the cell conversions of tag_ffi.cpp decided once per declared
 * type, for native calls; internal C++. */
#ifndef TYX_TAG_FFI_INTERNAL_H
#define TYX_TAG_FFI_INTERNAL_H

#include "libtyx/base/types.h"

// Where native code receives a cell declared with a type, when the
// cell holds the type code the plan expects: what tag_to_ffi_pointer
// gives such a cell, without its checks.
enum class FfiPass : U8 {
  GENERAL,  // only tag_to_ffi_pointer decides
  CELL,     // the cell itself: Tag
  DATA,     // the cell's payload
  NOTHING,  // no address: Void
  ADDRESS,  // the address a Ptr or PtrFree holds, when not null
};

struct FfiPlan {
  FfiPass pass;
  TagType code;  // the type code DATA expects, and a result cell's
};

// The plan of an argument type: CELL, DATA, ADDRESS or GENERAL.
FfiPlan tag_ffi_argument_plan (const Sym *type);

// The plan of a result type: how tag_init_sym_type makes its cell (all
// zero bytes but the type code) and where tag_to_ffi_pointer puts that
// cell; GENERAL when the cell needs more.
FfiPlan tag_ffi_result_plan (const Sym *type);

// The address tag_to_ffi_pointer gives an argument cell, or NULL when
// the plan does not cover it: the caller then asks tag_to_ffi_pointer,
// which also reports a refusal.
inline void * tag_ffi_planned (Tag *tag, FfiPlan plan)
{
  switch (plan.pass) {
  case FfiPass::CELL: return tag->type == TAG_PVAR ? nullptr : tag;
  case FfiPass::DATA: return tag->type == plan.code ? &tag->data : nullptr;
  case FfiPass::ADDRESS:
    return tag->type == TAG_PTR ? tag->data.ptr :
      tag->type == TAG_PTR_FREE ? tag->data.ptr_free : nullptr;
  default:            return nullptr;
  }
}

#endif
