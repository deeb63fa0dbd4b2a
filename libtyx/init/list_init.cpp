// The list constructor families over the variants of tag_variants.h.
#include <cstdlib>
#include <cstring>
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/init/list_init.h"
#include "libtyx/init/tag_init.h"

// The comma goes in only when something follows first. For a row without parameters, such as
// time_now, TYX_UNPAREN () expands to nothing, and a plain comma would leave an empty parameter in
// the signature.
#define WITH_FIRST(first, ...) first __VA_OPT__(,) __VA_ARGS__
// Puts next after the variant's own parameters: tuple_2 gives (const Tag *a, const Tag *b, List
// *next), and time_now gives just (List *next).
#define WITH_LAST(last, ...) __VA_ARGS__ __VA_OPT__(,) last

// p is the variant's parameter list, a its argument list.
#define DEFINE_LIST_FAMILIES(v, p, a)                                   \
  List * list_init_##v (WITH_FIRST(List *dest, TYX_UNPAREN p),          \
                        List *next)                                     \
  {                                                                     \
    List tmp;                                                           \
    list_init(&tmp, next);                                              \
    if (! tag_init_##v(WITH_FIRST(&tmp.tag, TYX_UNPAREN a))) {          \
      err_puts("list_init_" #v ": tag_init_" #v);                       \
      return nullptr;                                                   \
    }                                                                   \
    memcpy(dest, &tmp, sizeof(List));                                   \
    return dest;                                                        \
  }                                                                     \
  List * list_new_##v (WITH_LAST(List *next, TYX_UNPAREN p))            \
  {                                                                     \
    List *node = list_new(next);                                        \
    if (! node) {                                                       \
      err_puts("list_new_" #v ": list_new");                            \
      return nullptr;                                                   \
    }                                                                   \
    if (! tag_init_##v(WITH_FIRST(&node->tag, TYX_UNPAREN a))) {        \
      err_puts("list_new_" #v ": tag_init_" #v);                        \
      /* Nothing was built in it, and next stays the caller's. */       \
      free(node);                                                       \
      return nullptr;                                                   \
    }                                                                   \
    return node;                                                        \
  }

// The value goes to tag_init_<v> as given. For pointer rows such as plist only the pointer is
// stored, so the node shares what it points to.
#define DEFINE_INLINE(v, code, field, T)                                \
  DEFINE_LIST_FAMILIES(v, (T value), (value))
// tag_init_<v> reads *src without a null check, so src must point to a live record; the node keeps
// a copy of it.
#define DEFINE_RECORD(v, code, field, T)                                \
  DEFINE_LIST_FAMILIES(v, (const T *src), (src))
// params and args arrive already in parentheses and pass through as they are. These rows and the
// BUILT0 ones are where tag_init_<v> can fail, since the INLINE and RECORD fills return true.
#define DEFINE_BUILT(v, code, field, ctor, params, args)                \
  DEFINE_LIST_FAMILIES(v, params, args)
// The empty pairs stand for no parameters and no arguments, leaving (dest, next) and (next).
#define DEFINE_BUILT0(v, code, field, ctor)                             \
  DEFINE_LIST_FAMILIES(v, (), ())

// Defines two functions per row. list_init.h declares them from the same table, so the parameter
// lists built here must match those written there.
TYX_TAG_VARIANTS(DEFINE_INLINE, DEFINE_RECORD, DEFINE_BUILT, DEFINE_BUILT0)
