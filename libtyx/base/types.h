/* tyx: the records shared by every part of the runtime.
 * Plain, standard-layout records; this header compiles as C and C++. */
#ifndef TYX_TYPES_H
#define TYX_TYPES_H

#include <setjmp.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <tommath.h>
#include <sha1.h>
#include <ffi.h>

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
typedef mp_int                Integer;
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
typedef struct pretty         Pretty;
typedef struct pretty_save    PrettySave;
typedef struct buf_save       BufSave;
typedef struct buf            Buf;
typedef struct buf_rw         BufRW;
typedef struct env            Env;

/* The value-hashing context: libmd's SHA-1 state, held by value. */
typedef SHA1_CTX              Hash;
typedef struct ucd_entry      UcdEntry;

/* The value-hashing context: libmd's SHA-1 state, held by value. */
typedef SHA1_CTX              Hash;

/* Records whose layout belongs to later parts of the runtime. */
typedef struct call           Call;
typedef struct callable       Callable;
typedef struct cfn            Cfn;
typedef struct fn             Fn;
typedef struct fn_clause      FnClause;
typedef struct arg_node       ArgNode;
typedef struct facts          Facts;
typedef struct struct_        Struct;
typedef struct struct_type    StructType;
typedef struct frame          Frame;
typedef struct binding        Binding;
typedef struct named_block    NamedBlock;
typedef struct op             Op;
typedef struct ht             Ops;
typedef struct ht             Ht;
typedef struct error_handler  ErrorHandler;
typedef struct loop_context   LoopContext;
typedef struct unwind_protect UnwindProtect;
typedef struct counter        Counter;

/* Text: owns its bytes exactly when `free` is set. */
struct str {
  void *free;
  U32 size;
  const char *ptr;
};

/* One code point of the Unicode table: general-category bits, the
 * name from the data (NULL when none) and the case counterparts
 * (0 when none). */
struct ucd_entry {
  U64 flags;
  const char *name;
  U64 to_lower;
  U64 to_upper;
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

/* A call form: the called name, its argument forms and, on the
 * evaluator's private copy, the resolved callee. */
struct call {
  Ident ident;
  List *arguments;
  Callable *callable;
  S64 ref_count;
};

typedef enum {
  CALLABLE_VOID = 0,
  CALLABLE_CFN  = 1,
  CALLABLE_FN   = 2
} e_callable_type;

typedef U32 CallableType;

/* A native function reached by symbol name through libffi. Begins with
 * the same two flags as Fn. */
struct cfn {
  bool macro;
  bool special_operator;
  const Sym *c_name;
  Ident name;
  void (*ptr) (void);
  U8 arity;
  const Sym *result_type;
  bool arg_result;
  List *arg_types;
  ffi_cif cif;
  bool ready;
};

struct fn_clause {
  U8 arity;
  List *pattern;
  Block body;
  FnClause *next;
};

/* A language function; a closure once evaluated. */
struct fn {
  bool macro;
  bool special_operator;
  Ident name;
  FnClause *clauses;
  const Sym *module;
  Frame *frame;
};

struct callable {
  CallableType type;
  union {
    Cfn cfn;
    Fn fn;
  } data;
  S64 ref_count;
};

/* An operator definition, and the data of a %TYX.Op{} struct: the
 * member order is that of the language's struct type. */
struct op {
  const Sym *sym;
  U8 arity;
  bool special;
  U8 precedence;
  U8 associativity;
  Callable *callable;
};

struct arg_node {
  Uw a;
  Uw b;
  Uw c;
  ArgNode *next;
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
 * counted by reference. */
struct struct_type {
  const Sym *module;
  Map map;
  Uw *offset;
  U8 align;
  Uw size;
  Callable *clean;
  bool must_clean;
  S64 ref_count;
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

struct pretty {
  Sw base_column;
  Sw column;
};

struct pretty_save {
  Sw base_column;
};

struct buf_save {
  BufSave *next;
  Sw line;
  Uw rpos;
  Uw wpos;
};

typedef Sw  (*f_buf_flush) (Buf *buf);
typedef Sw  (*f_buf_refill) (Buf *buf);
typedef Sw  (*f_buf_seek) (Buf *buf, Sw offset, U8 from);
typedef Uw *(*f_buf_tell) (Buf *buf, Uw *dest);
typedef Uw *(*f_buf_total_size) (Buf *buf, Uw *dest);

struct buf {
  f_buf_flush flush;
  bool free;
  Sw line;
  Pretty pretty;
  U8 *ptr;
  bool read_only;
  f_buf_refill refill;
  Uw rpos;
  BufSave *save;
  f_buf_seek seek;
  Uw size;
  f_buf_tell tell;
  f_buf_total_size total_size;
  void *user_ptr;
  Uw wpos;
};

struct binding {
  const Sym *name;
  Tag value;
  Binding *next;
};

struct frame {
  Binding *bindings;
  Frame *next;
};

struct buf_rw {
  Buf *r;
  Buf *w;
};

/* A named exit point; a return lands in `jump_buf` with the value
 * moved into `value`. */
struct named_block {
  jmp_buf jump_buf;
  const Sym *name;
  Tag value;
  NamedBlock *next;
};

/* A clean-up point that a passing long jump visits: the jump lands in
 * `jump_buf` and continues to `jump` once the owner has cleaned. */
struct unwind_protect {
  jmp_buf jump_buf;
  jmp_buf *jump;
  UnwindProtect *next;
};

/* One running loop: continue and break targets, and its own protect
 * record (after the buffers, so at a higher address). */
struct loop_context {
  jmp_buf continue_buf;
  jmp_buf break_buf;
  UnwindProtect protect;
  LoopContext *next;
};

/* An error-catching point. `unwind_protect` is the top of the
 * unwind-protect stack when the handler was pushed: a raised error
 * runs the protect records above it. */
struct error_handler {
  List *stacktrace;
  jmp_buf jump_buf;
  ErrorHandler *next;
  Tag value;
  UnwindProtect *unwind_protect;
};

/* A named integer counter of an environment; also the data of a
 * struct of the language type Counter, whose members are these. */
struct counter {
  Ident ident;
  U64 reserved;
  Tag value;
};

/* The environment of a running program; fields in alphabetical
 * order. Extension libraries read fields of it. */
struct env {
  Sw             argc;
  List          *args;
  char         **argv;
  Str           *argv0;
  Str           *argv0_dir;
  NamedBlock    *block;
  bool           bool_ptr;
  Time           boot_time;
  Ht            *counters;
  const Sym     *current_defmodule;
  List          *dlopen_list;
  Str            dump_path;
  Buf           *err;
  ErrorHandler  *error_handler;
  Facts         *facts;
  Frame         *frame;
  Frame         *global_frame;
  Buf           *in;
  bool           loaded;
  LoopContext   *loop_context;
  Str           *module_path;
  Ops           *ops;
  Buf           *out;
  Env           *parent_env;
  bool           pass_by_copy;
  List          *path;
  Uw             quote_level;
  Frame         *read_time_frame;
  Str            restore_path;
  List          *search_modules;
  List          *search_modules_default;
  bool           silence_errors;
  List          *stacktrace;
  Sw             stacktrace_depth;
  Frame          toplevel_frame;
  bool           trace;
  Uw             unquote_level;
  UnwindProtect *unwind_protect;
};

/* Hash sets: one template, three element types. The element is the
 * first field of an item, so an item pointer is an element pointer. */
typedef struct set_item__fact   SetItem__fact;
typedef struct set_item__tag    SetItem__tag;
typedef struct set_item__uw     SetItem__uw;
typedef struct set__fact        Set__fact;
typedef struct set__tag         Set__tag;
typedef struct set__uw          Set__uw;
typedef struct set_cursor__fact SetCursor__fact;
typedef struct set_cursor__tag  SetCursor__tag;
typedef struct set_cursor__uw   SetCursor__uw;

struct set_item__fact {
  Fact data;
  U64 hash;
  SetItem__fact *next;
  U64 usage;
};

struct set_item__tag {
  Tag data;
  U64 hash;
  SetItem__tag *next;
  U64 usage;
};

struct set_item__uw {
  Uw data;
  U64 hash;
  SetItem__uw *next;
  U64 usage;
};

struct set__fact {
  U64 collisions;
  U64 count;
  SetItem__fact **buckets;
  U64 max;
};

struct set__tag {
  U64 collisions;
  U64 count;
  SetItem__tag **buckets;
  U64 max;
};

struct set__uw {
  U64 collisions;
  U64 count;
  SetItem__uw **buckets;
  U64 max;
};

struct set_cursor__fact {
  Set__fact *set;
  U64 index;
  SetItem__fact *item;
  U64 count;
};

struct set_cursor__tag {
  Set__tag *set;
  U64 index;
  SetItem__tag *item;
  U64 count;
};

struct set_cursor__uw {
  Set__uw *set;
  U64 index;
  SetItem__uw *item;
  U64 count;
};

/* Set items of one size handed out in order from slabs and taken back
 * for reuse; the slabs are freed together. */
typedef struct set_pool SetPool;

struct set_pool {
  void *free;          /* items taken back, chained by their first word */
  void *slabs;         /* chained by their first word */
  char *next;          /* the unused rest of the newest slab */
  char *end;
  Uw size;             /* of an item */
  Uw slab_items;       /* items of the next slab */
};

/* Skiplist of facts; the record and its height table are one
 * allocation, as is a node and its links. */
typedef struct skiplist_node__fact SkiplistNode__fact;
typedef struct skiplist__fact      Skiplist__fact;
typedef S8 (*f_skiplist_compare__fact) (const Fact *a, const Fact *b);

struct skiplist_node__fact {
  Fact *fact;
  U8 height;
  SkiplistNode__fact *next[];
};

struct skiplist__fact {
  SkiplistNode__fact *head;
  f_skiplist_compare__fact compare;
  U64 length;
  U8 max_height;
  U64 height_table[];
};

/* Hash table of tags with sorted bucket chains. */
typedef struct ht_iterator HtIterator;
typedef S8 (*f_ht_compare) (const Tag *stored, const Tag *key);
typedef Uw (*f_ht_hash) (const Tag *tag);

struct ht {
  f_ht_compare compare;
  U64 count;
  f_ht_hash hash;
  List **buckets;
  U64 size;
  const Sym *type;
  S64 ref_count;
};

struct ht_iterator {
  Ht *ht;
  U64 index;
  List *node;
};

/* Journal of a facts database. */
typedef struct log Log;

struct log {
  Buf buf;
  Str path;
  Buf binary_buf;
  Str binary_path;
};

/* Facts. */
typedef struct fact_w            FactW;
typedef struct fact_list         FactList;
typedef struct fact_action       FactAction;
typedef struct facts_transaction FactsTransaction;

struct fact_w {
  Tag subject;
  Tag predicate;
  Tag object;
  U64 id;
};

struct fact_list {
  Fact *fact;
  FactList *next;
};

struct fact_action {
  U32 kind;
  Fact fact;
  Tag old_object;
  FactAction *next;
};

struct facts_transaction {
  FactAction *actions;
  FactsTransaction *next;
};

/* The ordered indexes of a database and their leaves; their records
 * are the facts layer's own. */
typedef struct facts_index      FactsIndex;
typedef struct facts_index_leaf FactsIndexLeaf;

struct facts {
  Set__tag tags;
  Set__fact facts;
  FactsIndex *index;
  FactsIndex *index_spo;
  FactsIndex *index_pos;
  FactsIndex *index_osp;
  Log *log;
  U64 next_id;
  FactsTransaction *transaction;
  Sw ref_count;
  SetPool tag_items;
  SetPool fact_items;
};

/* Pattern queries. A query pattern is a NULL-separated array of Tag pointers:
 * groups of a subject and (predicate, object) pairs. */
typedef Tag **                     FactsSpec;
typedef struct facts_spec_cursor   FactsSpecCursor;
typedef struct facts_cursor        FactsCursor;
typedef struct facts_with_cursor_level FactsWithCursorLevel;
typedef struct facts_with_cursor   FactsWithCursor;

struct facts_spec_cursor {
  FactsSpec spec;
  Tag *subject;
  U64 pos;
};

/* A range cursor stands before the fact at `slot` of `leaf` (which may
 * be the leaf's end); `leaf` is NULL once the range is exhausted. When
 * the index changed since `version`, the place is found again as the
 * one after `last`, the fact returned last or the last one before the
 * range (NULL: none). */
struct facts_cursor {
  Facts *facts;
  FactsIndex *index;
  FactsIndexLeaf *leaf;
  U64 slot;
  U64 version;
  Fact *last;
  Fact start;
  Fact end;
  Var *pvar_subject;
  Var *pvar_predicate;
  Var *pvar_object;
};

struct facts_with_cursor_level {
  FactsCursor cursor;
  Fact *fact;
  FactsSpec spec;
};

struct facts_with_cursor {
  Facts *facts;
  U64 facts_count;
  FactsWithCursorLevel *levels;
  U64 level;
  FactsSpec spec;
};

TYX_EXTERN_C_END

#endif
