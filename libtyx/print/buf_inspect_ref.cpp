// Printers of arrays, pointers, variables, copy-on-write cells and
// times, and of raw typed data by its type symbol.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_compound.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/print/print_hooks.h"
#include "libtyx/cell/cow.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"

namespace {

// The same call serves both passes: a counting sink asks the size function, which needs only the
// pretty state, and a writing sink prints into its buffer. Both must be given the same x, or the
// measured size and the text disagree.
Sw inspect_hex (Sink &s, Uw x)
{
  return s.counting() ? buf_inspect_uw_hexadecimal_size(s.pretty, x)
    : buf_inspect_uw_hexadecimal(s.buf, x);
}

// A raw pointer: its type in parentheses and the address, or whether
// it is null in the boolean-pointer mode.
Sw inspect_raw_pointer (Sink &s, const char *type, const void *p)
{
  Sw total = 0;
  if (! add(&total, s.write_1(type)))
    return total;
  // In this mode the text depends only on whether the pointer is null, giving "(Ptr) 1" or "(Ptr)
  // 0", so it does not vary with the address.
  if (print_bool_ptr()) {
    if (! add(&total, s.write_1(p ? " 1" : " 0")))
      return total;
    return total;
  }
  if (! add(&total, s.write_1(" 0x")) ||
      ! add(&total, inspect_hex(s, reinterpret_cast<Uw>(p))))
    return total;
  return total;
}

// The position of the next element, shared by all the levels of one recursion. A non-null data is
// stepped through as raw elements; otherwise tag is stepped through one cell at a time.
struct ArrayCursor {
  const char *data;
  const Tag *tag;
};

// Prints dimension depth and calls itself for the next one. The innermost level alone moves the
// cursor, so elements are taken in storage order, last index fastest: with counts 2 and 3, six
// elements come out as "{{a, b, c},", a newline, then "{d, e, f}}" (indentation aside). Needs
// depth < dimension_count and an index with one entry per dimension. A result of 0 or less from
// any element or separator stops the whole print and is returned as it is.
Sw inspect_array_data_rec (Sink &s, const Array *a, ArrayCursor *cursor,
                           Uw *index, Uw depth)
{
  Sw r = s.write_1("{");
  if (r <= 0)
    return r;
  Sw total = r;
  SinkIndent indent(s);
  pretty_indent_from_column(s.pretty, 0);
  const ArrayDimension *dim = a->dimensions + depth;
  index[depth] = 0;
  // A dimension of no entries has nothing to print.
  while (index[depth] < dim->count) {
    if (depth + 1 < a->dimension_count)
      r = inspect_array_data_rec(s, a, cursor, index, depth + 1);
    else if (cursor->data) {
      r = inspect_data(s, a->element_type, cursor->data);
      // The step is the item size of the innermost dimension, which is therefore the distance
      // between two consecutive elements.
      cursor->data += dim->item_size;
    }
    else if (cursor->tag)
      r = inspect_tag(s, cursor->tag++);
    else
      r = -1;
    if (r <= 0)
      return r;
    total += r;
    // Leaving here, before the separator is written, keeps one from following the last entry.
    if (++index[depth] == dim->count)
      break;
    r = s.write_1(depth + 1 == a->dimension_count ? ", " : ",\n");
    if (r <= 0)
      return r;
    total += r;
  }
  pretty_save_clean(&indent.save, s.pretty);
  if ((r = s.write_1("}")) <= 0)
    return r;
  return total + r;
}

// Sets the global type that surrounding text has already stated, for the length of a scope. The
// former value comes back on each way out, so an array nested in an element leaves the outer
// array's type in place afterwards. Copying is deleted because a second destructor would restore
// the value again, possibly too late.
struct InspectType {
  const Sym *saved;
  explicit InspectType (const Sym *type) : saved(g_buf_inspect_type)
  {
    g_buf_inspect_type = type;
  }
  ~InspectType () { g_buf_inspect_type = saved; }
  InspectType (const InspectType &) = delete;
  InspectType & operator= (const InspectType &) = delete;
};

Sw inspect_array_data_raw (Sink &s, const Array *a)
{
  // The recursion reads the first dimension unconditionally, so an array without dimensions has to
  // be answered before it.
  if (! a->dimension_count)
    return s.write_1("{}");
  Uw *index = static_cast<Uw *>(alloc(a->dimension_count * sizeof(Uw)));
  if (! index)
    return -1;
  // Raw data wins over cells when both are present. With neither, the first element fails with -1,
  // while an empty dimension still prints "{}".
  ArrayCursor cursor = {static_cast<const char *>(a->data),
                        a->data ? nullptr : a->tag};
  Sw r = inspect_array_data_rec(s, a, &cursor, index, 0);
  free(index);
  return r;
}

} // namespace

// Wraps x in a temporary cell so that it prints through the same code as a fixed-size integer held
// in a tag.
Sw inspect_uw (Sink &s, Uw x)
{
  Tag t = {};
  t.type = TAG_UW;
  t.data.uw = x;
  return inspect_fixed(s, &t);
}

// Alone, the elements print with their own cast prefixes: only the
// array printer has written the type they would leave out.
Sw inspect_array_data (Sink &s, const Array *a)
{
  return inspect_array_data_raw(s, a);
}

Sw inspect_array (Sink &s, const Array *a)
{
  Sw total = 0;
  Sw r = inspect_paren_sym(s, a->array_type);
  if (r <= 0)
    return r;
  total += r;
  if (! add(&total, s.write_1(" ")))
    return total;
  if (! a->dimension_count) {
    add(&total, s.write_1("{}"));
    return total;
  }
  {
    // The type is set only after the array's own prefix is written, and the block ends before the
    // error report, so neither is printed under the element type.
    InspectType type(sym_array_type(a->array_type));
    r = inspect_array_data_raw(s, a);
  }
  if (r <= 0) {
    err_puts(s.counting() ? "buf_inspect_array_size: buf_inspect_array_data"
             : "buf_inspect_array: buf_inspect_array_data");
    return r;
  }
  return total + r;
}

Sw inspect_pointer (Sink &s, const Pointer *p)
{
  Sw total = 0;
  if (! add(&total, inspect_paren_sym(s, p->pointer_type)))
    return total;
  if (print_bool_ptr()) {
    add(&total, s.write_1(p->ptr ? " 1" : " 0"));
    return total;
  }
  if (! add(&total, s.write_1(" 0x")) ||
      ! add(&total, inspect_hex(s, reinterpret_cast<Uw>(p->ptr))))
    return total;
  return total;
}

Sw inspect_ptr (Sink &s, void * const *p)
{
  return inspect_raw_pointer(s, "(Ptr)", *p);
}

Sw inspect_ptr_free (Sink &s, void * const *p)
{
  return inspect_raw_pointer(s, "(PtrFree)", *p);
}

// Prints the address held, without following it; a null pointer is fine, and the boolean-pointer
// mode is not consulted.
Sw inspect_ptag (Sink &s, Tag * const *p)
{
  Sw total = 0;
  if (! add(&total, s.write_1("@0x")) ||
      ! add(&total, inspect_hex(s, reinterpret_cast<Uw>(*p))))
    return total;
  return total;
}

Sw inspect_pfacts (Sink &s, Facts * const *p)
{
  Sw r = s.write_1("(Facts*) 0x");
  if (r <= 0)
    return r;
  Sw h = inspect_hex(s, reinterpret_cast<Uw>(*p));
  if (h < 0)
    return h;
  return r + h;
}

// A variable of type Tag shows no type: "?" when unbound, "? = " and the value when bound. Another
// type comes first in parentheses, followed by " ?".
Sw inspect_var (Sink &s, const Var *var)
{
  Sw total = 0;
  if (var->type == &g_sym_Tag) {
    if (! add(&total, s.write_1("?")))
      return total;
  }
  else if (! add(&total, inspect_paren_sym(s, var->type)) ||
           ! add(&total, s.write_1(" ?")))
    return total;
  if (! var->bound)
    return total;
  Sw r = s.write_1(" = ");
  if (r <= 0)
    return r;
  total += r;
  if ((r = inspect_tag(s, &var->value)) <= 0)
    return r;
  return total + r;
}

// A failure after the prefix restores the sink, so "cow " does not remain without its value. A
// prefix result of 0 is turned into -1, since the caller must not take it for a success.
Sw inspect_cow (Sink &s, Cow *cow)
{
  SinkSave save(s);
  Sw r = s.write_1("cow ");
  if (r <= 0) {
    save.restore();
    return r < 0 ? r : -1;
  }
  const Tag *value = cow_read_only(cow);
  Sw v = value ? inspect_tag(s, value) : -1;
  if (v < 0) {
    save.restore();
    return v;
  }
  return r + v;
}

// Fields equal to zero are left out: 5 seconds and 0 nanoseconds give "%Time{tv_sec: 5}", and two
// zeros give "%Time{}". When tag is set it points to two cells, seconds then nanoseconds, which
// replace the plain fields.
Sw inspect_time (Sink &s, const Time *time)
{
  Sw total = 0;
  if (! add(&total, s.write_1("%Time{")))
    return total;
  bool sec, nsec;
  if (time->tag) {
    const Tag *t = time->tag;
    // Only a zero of type Sw counts as absent; a cell of another type is printed whatever it
    // holds.
    sec = ! (t[0].type == TAG_SW && t[0].data.sw == 0);
    nsec = ! (t[1].type == TAG_SW && t[1].data.sw == 0);
  }
  else {
    sec = time->tv_sec != 0;
    nsec = time->tv_nsec != 0;
  }
  if (sec) {
    if (! add(&total, s.write_1("tv_sec: ")) ||
        ! add(&total, time->tag ? inspect_tag(s, time->tag)
              : inspect_sw_decimal(s, time->tv_sec)))
      return total;
  }
  if (nsec) {
    // The comma belongs to the second field and depends on the first having been printed.
    if ((sec && ! add(&total, s.write_1(", "))) ||
        ! add(&total, s.write_1("tv_nsec: ")) ||
        ! add(&total, time->tag ? inspect_tag(s, time->tag + 1)
              : inspect_sw_decimal(s, time->tv_nsec)))
      return total;
  }
  add(&total, s.write_1("}"));
  return total;
}

// Raw data of a type found at an address: the printer of the type,
// given the member's address (or the pointer held there), or the
// struct printer over the block for a struct type's module.
Sw inspect_data (Sink &s, const Sym *type, const void *data)
{
  // The tests run from special layouts to general ones. Arrays, pointers and tags lie in place at
  // data, whereas Var and Cow members hold a pointer that is loaded first.
  if (sym_is_array_type(type) || type == &g_sym_Array)
    return inspect_array(s, static_cast<const Array *>(data));
  if (type == &g_sym_Pointer || sym_is_pointer_type(type, nullptr))
    return inspect_pointer(s, static_cast<const Pointer *>(data));
  if (type == &g_sym_Var)
    return inspect_var(s, *static_cast<Var * const *>(data));
  if (type == &g_sym_Cow)
    return inspect_cow(s, *static_cast<Cow * const *>(data));
  if (type == &g_sym_Ptr)
    return inspect_ptr(s, static_cast<void * const *>(data));
  if (type == &g_sym_PtrFree)
    return inspect_ptr_free(s, static_cast<void * const *>(data));
  if (type == &g_sym_Ptag)
    return inspect_ptag(s, static_cast<Tag * const *>(data));
  if (type == &g_sym_Tag)
    return inspect_tag(s, static_cast<const Tag *>(data));
  TagType code;
  // Facts is kept out of the cell route and goes on to the struct lookup. Void is kept out too, so
  // that it reaches the branch printing "void" without reading data.
  if (type != &g_sym_Facts && sym_to_tag_type(type, &code) &&
      code != TAG_VOID) {
    Uw size;
    // The size limit keeps the copy below inside the cell's payload; a larger type goes on to the
    // struct lookup.
    if (tag_type_size(code, &size) && size <= sizeof(union tag_data)) {
      // The member holds the payload of a cell of that type: print it
      // through a cell that borrows those bytes.
      Tag view = {};
      view.type = code;
      memcpy(&view.data, data, size);
      return inspect_tag(s, &view);
    }
  }
  else if (type == &g_sym_Void)
    return s.write_1("void");
  StructType *st = nullptr;
  // The lookup can succeed and still leave st null, so both are tested before the struct view is
  // built.
  if (pstruct_type_find(type, &st) && st) {
    Struct view = {};
    view.pstruct_type = st;
    view.data = const_cast<void *>(data);
    return inspect_struct(s, &view);
  }
  err_write_1(s.counting() ? "data_buf_inspect_size: unknown type: "
              : "data_buf_inspect: unknown type: ");
  err_write_str(type);
  err_puts("");
  return -1;
}

// Each entry yields a buffer printer and its size twin from one expression, so measuring and
// printing follow the same path. The pcow entry differs from cow only in loading the pointer
// first.
TYX_TWINS(buf_inspect_array, inspect_array(s, v), const Array *v)
TYX_TWINS(buf_inspect_array_data, inspect_array_data(s, v), const Array *v)
TYX_TWINS(buf_inspect_pointer, inspect_pointer(s, v), const Pointer *v)
TYX_TWINS(buf_inspect_ptr, inspect_ptr(s, v), void * const *v)
TYX_TWINS(buf_inspect_ptr_free, inspect_ptr_free(s, v), void * const *v)
TYX_TWINS(buf_inspect_ptag, inspect_ptag(s, v), Tag * const *v)
TYX_TWINS(buf_inspect_pfacts, inspect_pfacts(s, v), Facts * const *v)
TYX_TWINS(buf_inspect_var, inspect_var(s, v), const Var *v)
TYX_TWINS(buf_inspect_cow, inspect_cow(s, v), Cow *v)
TYX_TWINS(buf_inspect_pcow, inspect_cow(s, *v), Cow * const *v)
TYX_TWINS(buf_inspect_time, inspect_time(s, v), const Time *v)

namespace {

// Copies the caller's two positions into a cursor and back out again, also after a failure, so the
// caller finds them just past the last element consumed.
Sw array_data_rec (Sink &s, const Array *a, const char **data,
                   const Tag **tag, Uw *index, Uw depth)
{
  ArrayCursor cursor = {*data, *tag};
  Sw r = inspect_array_data_rec(s, a, &cursor, index, depth);
  *data = cursor.data;
  *tag = cursor.tag;
  return r;
}

} // namespace

// The caller supplies index, with room for each dimension, and may start at an inner depth to
// print only that part.
Sw buf_inspect_array_data_rec (Buf *buf, const Array *a, const char **data,
                               const Tag **tag, Uw *index, Uw depth)
{
  Sink s(buf);
  return array_data_rec(s, a, data, tag, index, depth);
}

// The twin's name has _size before _rec, so TYX_TWINS cannot make it.
Sw buf_inspect_array_data_size_rec (Pretty *pretty, const Array *a,
                                    const char **data, const Tag **tag,
                                    Uw *index, Uw depth)
{
  Sink s(pretty);
  return array_data_rec(s, a, data, tag, index, depth);
}

// Writes the bare address with no type before it, and ignores the boolean-pointer mode.
Sw buf_inspect_c_pointer (Buf *buf, const void *p)
{
  Sink s(buf);
  Sw total = 0;
  if (! add(&total, s.write_1("0x")) ||
      ! add(&total, inspect_hex(s, reinterpret_cast<Uw>(p))))
    return total;
  return total;
}

