/* tyx: the value cell, the records it holds and the few others every
 * layer reads, and the names of the records that higher layers lay
 * out. Plain, standard-layout records; this header compiles as C and
 * C++. */
#ifndef TYX_TYPES_H
#define TYX_TYPES_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <tommath.h>
#include <sha1.h>

#ifdef __cplusplus
# define TYX_EXTERN_C_BEGIN extern "C" {
# define TYX_EXTERN_C_END }
#else
# define TYX_EXTERN_C_BEGIN
# define TYX_EXTERN_C_END
#endif

/* Everything the headers declare is exported; the rest of each
 * library stays hidden (-fvisibility=hidden). */
#define TYX_API __attribute__((visibility("default")))

/* Exported data. While the core library itself is compiled its records
 * are protected: it reads them without a look-up at every start, and a
 * program that would take a copy of one (a copy relocation, which
 * would make two records of a predefined symbol) fails to link instead.
 * Programs and libraries reach them through their global offset table
 * (code compiled -fPIC). */
#ifdef TYX_CORE_BUILD
# define TYX_DATA __attribute__((visibility("protected")))
#else
# define TYX_DATA TYX_API
#endif

TYX_EXTERN_C_BEGIN

/* Scalar types, named as the language names them. */
typedef bool     Bool;
typedef uint32_t Character;
typedef float    F32;
typedef double   F64;
typedef int8_t   S8;
typedef int16_t  S16;
typedef int32_t  S32;
typedef int64_t  S64;
typedef int64_t  Sw;
typedef uint8_t  U8;
typedef uint16_t U16;
typedef uint32_t U32;
typedef uint64_t U64;
typedef uint64_t Uw;

#define S8_MIN  INT8_MIN
#define S8_MAX  INT8_MAX
#define S16_MIN INT16_MIN
#define S16_MAX INT16_MAX
#define S32_MIN INT32_MIN
#define S32_MAX INT32_MAX
#define S64_MIN INT64_MIN
#define S64_MAX INT64_MAX
#define SW_MIN  INT64_MIN
#define SW_MAX  INT64_MAX
#define U8_MAX  UINT8_MAX
#define U16_MAX UINT16_MAX
#define U32_MAX UINT32_MAX
#define U64_MAX UINT64_MAX
#define UW_MAX  UINT64_MAX

/* The 43 type codes. The numbering is observable (value order and
 * hashing use it), gaps included: 7 and 8 are reserved. */
typedef enum tag_type {
  TAG_VOID          = 0,
  TAG_ARRAY         = 1,
  TAG_DO_BLOCK      = 2,
  TAG_BOOL          = 3,
  TAG_CHARACTER     = 4,
  TAG_F32           = 5,
  TAG_F64           = 6,
  TAG_FACT          = 9,
  TAG_INTEGER       = 10,
  TAG_RATIO         = 11,
  TAG_SW            = 12,
  TAG_S64           = 13,
  TAG_S32           = 14,
  TAG_S16           = 15,
  TAG_S8            = 16,
  TAG_U8            = 17,
  TAG_U16           = 18,
  TAG_U32           = 19,
  TAG_U64           = 20,
  TAG_UW            = 21,
  TAG_PLIST         = 22,
  TAG_MAP           = 23,
  TAG_PCALL         = 24,
  TAG_PCALLABLE     = 25,
  TAG_PCOMPLEX      = 26,
  TAG_PCOW          = 27,
  TAG_PFACTS        = 28,
  TAG_POINTER       = 29,
  TAG_PSTRUCT       = 30,
  TAG_PSTRUCT_TYPE  = 31,
  TAG_PSYM          = 32,
  TAG_PTAG          = 33,
  TAG_PTR           = 34,
  TAG_PTR_FREE      = 35,
  TAG_PVAR          = 36,
  TAG_QUOTE         = 37,
  TAG_STR           = 38,
  TAG_TIME          = 39,
  TAG_TUPLE         = 40,
  TAG_UNQUOTE       = 41,
  TAG_IDENT         = 42
} e_tag_type;

#define TAG_TYPE_COUNT 43

typedef U32 TagType;

/* Records laid out below. */
typedef struct tag            Tag;
typedef struct list           List;
typedef struct str            Str;
typedef Str                   Sym;
typedef struct sym_list       SymList;
typedef struct ident          Ident;
typedef struct array_dimension ArrayDimension;
typedef struct array          Array;
typedef struct do_block       Block;
typedef struct fact           Fact;
typedef struct ratio          Ratio;
typedef struct complex        Complex;
typedef struct map            Map;
typedef struct pointer        Pointer;
typedef struct time_          Time;
typedef struct tuple          Tuple;
typedef struct quote          Quote;
typedef struct unquote        Unquote;
typedef struct var            Var;
typedef struct cow            Cow;
typedef struct struct_        Struct;
typedef struct struct_type    StructType;
typedef struct struct_member  StructMember;
typedef struct frame          Frame;
typedef struct binding        Binding;

/* The big integer: libtommath's mp_int, held by value in the cell,
 * which is why this header includes tommath.h. */
typedef mp_int                Integer;

/* The value-hashing context: libmd's SHA-1 state. Every hasher holds
 * one by value and the type has no tag to declare it by, so this
 * header includes sha1.h. */
typedef SHA1_CTX              Hash;

/* libffi's type description, passed by pointer only. */
typedef struct _ffi_type      ffi_type;

/* Records laid out in their own layer's header; lower layers only
 * pass pointers to them. */
typedef struct arg_node       ArgNode;        /* base/arg.h */
typedef struct ucd_entry      UcdEntry;       /* text/character.h */
typedef struct pretty         Pretty;         /* buf/pretty.h */
typedef struct pretty_save    PrettySave;     /* buf/pretty.h */
typedef struct buf_save       BufSave;        /* buf/buf_save.h */
typedef struct buf            Buf;            /* buf/buf.h */
typedef struct buf_rw         BufRW;          /* buf/buf_rw.h */
typedef struct log            Log;            /* buf/log.h */
typedef struct mutex          Mutex;          /* buf/mutex.h */
typedef struct ht             Ht;             /* compound/ht.h */
typedef struct ht             Ops;            /* compound/ht.h */
typedef struct call           Call;           /* code/call.h */
typedef struct fn             Fn;             /* code/fn.h */
typedef struct fn_clause      FnClause;       /* code/fn.h */
typedef struct cfn            Cfn;            /* code/callable.h */
typedef struct callable       Callable;       /* code/callable.h */
typedef struct op             Op;             /* read/op_table.h */
typedef struct facts          Facts;          /* facts/facts.h */
typedef struct env            Env;            /* env/env.h */
typedef struct named_block    NamedBlock;     /* env/named_block.h */
typedef struct unwind_protect UnwindProtect;  /* env/unwind_protect.h */
typedef struct loop_context   LoopContext;    /* env/unwind_protect.h */
typedef struct error_handler  ErrorHandler;   /* env/error_handler.h */
typedef struct counter        Counter;        /* env/counter.h */
typedef struct queue          Queue;          /* compound/queue.h */
typedef struct sequence       Sequence;       /* compound/sequence.h */

/* Records the core passes by pointer only: the marshalling writer and
 * reader, and the window library's window, which owns scenes. */
typedef struct marshall       Marshall;
typedef struct marshall_read  MarshallRead;
typedef struct window         Window;

/* Text: owns its bytes exactly when `free` is set. */
struct str {
  void *free;
  U32 size;
  const char *ptr;
};

struct sym_list {
  const Sym *sym;
  Sym *free_sym;
  SymList *next;
};

struct ident {
  const Sym *module;
  const Sym *sym;
};

struct array_dimension {
  Uw count;
  Uw item_size;
};

struct array {
  const Sym *array_type;
  const Sym *element_type;
  Uw dimension_count;
  ArrayDimension *dimensions;
  Uw count;
  Tag *tag;
  Uw size;
  void *data;
  void *free_data;
};

struct do_block {
  Uw count;
  Tag *tag;
  bool short_form;
};

struct fact {
  Tag *subject;
  Tag *predicate;
  Tag *object;
  U64 id;
};

struct ratio {
  Integer numerator;
  Integer denominator;
};

struct map {
  Uw count;
  Tag *key;
  Tag *value;
};

struct pointer {
  void *ptr;
  const Sym *pointer_type;
  const Sym *target_type;
};

struct time_ {
  S64 tv_sec;
  S64 tv_nsec;
  Tag *tag;
};

/* A module's record layout: members (key to default value) in
 * declaration order, laid out by the C rules. Held by pointer and
 * counted by reference. The cell operations of value/ read a struct's
 * type and data, so both records sit here. */
/* A member of a struct type as its records' data needs it: its type
 * symbol, and the cell type that holds such data whole when the type
 * is a plain value type (a number, Bool, Character, Sym, Str, List,
 * Tuple or Map), else TAG_VOID. */
struct struct_member {
  const Sym *type;
  TagType cell;
};

struct struct_type {
  const Sym *module;
  Map map;
  Uw *offset;
  U8 align;
  Uw size;
  Callable *clean;
  bool must_clean;
  S64 ref_count;
  /* One per member, worked out with the offsets; NULL when they were
   * not, and every reader then asks the defaults in map. */
  StructMember *member;
};

/* A record of a module: a type reference and its member values, as
 * one data block laid out by the type or as one tag per member. */
struct struct_ {
  StructType *pstruct_type;
  bool free_data;
  void *data;
  Tag *tag;
  S64 ref_count;
};

struct tuple {
  Uw count;
  Tag *tag;
};

/* A quoted (or unquoted) form: one owned heap cell. */
struct quote {
  Tag *tag;
};

struct unquote {
  Tag *tag;
};

union tag_data {
  Array           array;
  Block           do_block;
  bool            bool_;
  Character       character;
  F32             f32;
  F64             f64;
  Fact            fact;
  Integer         integer;
  Ratio           ratio;
  Sw              sw;
  S64             s64;
  S32             s32;
  S16             s16;
  S8              s8;
  U8              u8;
  U16             u16;
  U32             u32;
  U64             u64;
  Uw              uw;
  List           *plist;
  Map             map;
  Call           *pcall;
  Callable       *pcallable;
  Complex        *pcomplex;
  Cow            *pcow;
  Facts          *pfacts;
  Pointer         pointer;
  Struct         *pstruct;
  StructType     *pstruct_type;
  const Sym      *psym;
  Tag            *ptag;
  void           *ptr;
  void           *ptr_free;
  Var            *pvar;
  Quote           quote;
  Str             str;
  Time            time;
  Tuple           tuple;
  Unquote         unquote;
  Ident           ident;
};

/* The value cell. All bytes zero is Void. */
struct tag {
  TagType type;
  union tag_data data;
};

/* One node of a linked list; a list value is a pointer to its first
 * node, NULL being the empty list. */
struct list {
  Tag tag;
  Tag next;
};

struct complex {
  Tag x;
  Tag y;
};

struct var {
  bool bound;
  Ident name;
  Sw ref_count;
  Tag value;
  const Sym *type;
};

struct cow {
  const Sym *type;
  List *list;
  Sw ref_count;
};

/* Local bindings, newest first, in frames searched innermost first.
 * Closures hold frames and the printer walks them, so the records
 * sit here rather than with the environment. */
struct binding {
  const Sym *name;
  Tag value;
  Binding *next;
};

struct frame {
  Binding *bindings;
  Frame *next;
};

TYX_EXTERN_C_END

#endif
