/* tyx: thin wrappers over GTK 4, GIO and GObject for programs that hold
 * their objects in Ptr cells. Each checks the object's class (GTK's
 * cast macros) before the call; nothing here calls back into the
 * language. */
#include <cstring>
#include <initializer_list>
#include <gtk/gtk.h>
#include "gtk4/gtk4.h"
#include "gtk4/gtk4_internal.h"
#include "libtyx/tyx.h"

// Every wrapper here reaches its GTK object through this call. The pointer comes back untyped and
// still belongs to the cell: no reference is taken, so nothing has to be dropped after use. The
// casts at the call sites give it its class.
void * gtk4_object (void **cell)
{
  TYX_ASSERT(cell);
  // Written so that a null cell fails only the assertion above and is not dereferenced here. Where
  // assertions are compiled out, a null cell gives NULL.
  TYX_ASSERT(! cell || *cell);
  return cell ? *cell : nullptr;
}

// Gives GTK the terminator it expects, since a Str carries its size separately. The result is
// always allocated, even for a null Str, so callers can pass it to g_free without a test.
char * gtk4_text (const Str *str)
{
  TYX_ASSERT(str);
  if (! str)
    return g_strdup("");
  return g_strndup(str->ptr, str->size);
}

namespace {

// Stores a new object, or gives NULL when GTK gave none.
void ** made (void **dest, void *object)
{
  TYX_ASSERT(dest);
  if (! object || ! dest)
    return nullptr;
  *dest = object;
  return dest;
}

void message (const char *text)
{
  err_puts(text);
}

// The value of an enumeration symbol, by the first match in its table;
// -1 when none matches.
int symbol_value (const Sym * const *sym,
                  std::initializer_list<const char *> names)
{
  // Covers both a null argument and a cell holding no symbol, before the table is looked at.
  if (! sym || ! *sym)
    return -1;
  int i = 0;
  for (const char *name : names) {
    // Compares addresses, not spellings, so it relies on sym_1 giving the same Sym for the same
    // name.
    if (*sym == sym_1(name))
      return i;
    i++;
  }
  return -1;
}

// The position in the list is the GtkOrientation value, so the order must stay horizontal (0),
// vertical (1). For :vertical the first name fails, i becomes 1 and the second returns 1. Callers
// test for a negative result before the cast.
int orientation (const Sym * const *sym)
{
  return symbol_value(sym, {"horizontal", "vertical"});
}

// A null tag gives false and leaves dest unset, so callers must not read the number unless this
// returns true.
bool s32_of (const Tag *tag, S32 *dest)
{
  // s32_init_cast takes the address of a Sym pointer, hence this local.
  const Sym *type = &g_sym_S32;
  return tag && s32_init_cast(dest, &type, tag);
}

// The number of UTF-8 characters of a text that is UTF-8 between its
// zero bytes (each zero byte one character); -1 when it is not.
glong utf8_length (const Str *str)
{
  glong count = 0;
  const char *p = str->ptr, *end = str->ptr + str->size;
  while (p < end) {
    // The text is checked piece by piece because g_utf8_validate, when given a length, rejects a
    // zero byte. The four bytes C3 A9 00 61 make a piece of one character, the zero byte, then a
    // last piece of one character: the count is 3.
    const char *zero = static_cast<const char *>(memchr(p, 0, end - p));
    const char *stop = zero ? zero : end;
    if (! g_utf8_validate(p, stop - p, nullptr))
      return -1;
    count += g_utf8_strlen(p, stop - p);
    if (! zero)
      break;
    count++;
    // With a zero byte at the very end, p reaches end here and the loop stops, the zero byte
    // already counted.
    p = zero + 1;
  }
  return count;
}

} // namespace

void ** tyx_gtk4_application_new (void **dest, const Str *name,
                                  const Str *id)
{
  char *n = gtk4_text(name);
  char *i = gtk4_text(id);
  // This name belongs to the whole process, not to the application object. GLib keeps its own
  // copy, so n can be freed below.
  g_set_application_name(n);
  // GTK gives NULL for an id that is not a valid application id; made then returns NULL and dest
  // keeps its old content.
  GtkApplication *app = gtk_application_new(i, G_APPLICATION_DEFAULT_FLAGS);
  g_free(n);
  g_free(i);
  return made(dest, app);
}

// Blocks in the GTK main loop until the application ends, then returns its exit status.
S32 tyx_gtk4_application_run (void **app)
{
  Env *env = env_global();
  char *argv0 = const_cast<char *>("tyx");
  char **argv = env && env->argv && env->argv[0] ? env->argv : &argv0;
  // The count is 1, so GApplication sees only the program name; further command-line arguments are
  // not passed to it. Without an argv in Env the name is "tyx".
  return g_application_run(G_APPLICATION(gtk4_object(app)), 1, argv);
}

void tyx_gtk4_application_set_accel_for_action (void **app, const Str *action,
                                                const Str *accel)
{
  char *a = gtk4_text(action);
  char *k = gtk4_text(accel);
  // GTK reads accelerators up to the NULL. The list replaces what the action had before, so one
  // action keeps one accelerator through this function.
  const char *accels[] = {k, nullptr};
  gtk_application_set_accels_for_action(GTK_APPLICATION(gtk4_object(app)), a,
                                        accels);
  g_free(a);
  g_free(k);
}

// GTK accepts this only once the application is registered, so the place to call it is a startup
// handler or later, not between creation and run.
void tyx_gtk4_application_set_menubar (void **app, void **menu)
{
  gtk_application_set_menubar(GTK_APPLICATION(gtk4_object(app)),
                              G_MENU_MODEL(gtk4_object(menu)));
}

void tyx_gtk4_application_delete (void **app)
{
  g_object_unref(G_OBJECT(gtk4_object(app)));
}

void ** tyx_gtk4_application_window_new (void **app, void **dest)
{
  return made(dest, gtk_application_window_new(
                GTK_APPLICATION(gtk4_object(app))));
}

void tyx_gtk4_application_window_delete (void **window)
{
  g_object_unref(G_OBJECT(gtk4_object(window)));
}

void ** tyx_gtk4_window_new (void **dest)
{
  TYX_ASSERT(dest);
  GtkWidget *w = gtk_window_new();
  *dest = w;
  return w ? dest : nullptr;
}

// Stores the same address in a second cell, without a new reference. Both cells then name one
// window, which must be released through one of them only.
void ** tyx_gtk4_window (void **object, void **dest)
{
  return made(dest, GTK_WINDOW(gtk4_object(object)));
}

// GTK itself holds a reference to each toplevel window; this is the call that makes it let go and
// close the window.
void tyx_gtk4_window_destroy (void **window)
{
  gtk_window_destroy(GTK_WINDOW(gtk4_object(window)));
}

void tyx_gtk4_window_present (void **window)
{
  gtk_window_present(GTK_WINDOW(gtk4_object(window)));
}

// The window takes over the child and drops the one it had before.
void tyx_gtk4_window_set_child (void **window, void **child)
{
  gtk_window_set_child(GTK_WINDOW(gtk4_object(window)),
                       GTK_WIDGET(gtk4_object(child)));
}

void tyx_gtk4_window_set_title (void **window, const Str *title)
{
  char *t = gtk4_text(title);
  gtk_window_set_title(GTK_WINDOW(gtk4_object(window)), t);
  g_free(t);
}

void tyx_gtk4_window_set_default_size (void **window, S32 width, S32 height)
{
  gtk_window_set_default_size(GTK_WINDOW(gtk4_object(window)), width,
                              height);
}

void ** tyx_gtk4_box_new (void **dest, const Sym * const *orient,
                          const Tag *spacing)
{
  int o = orientation(orient);
  // Stops here because -1 is no GtkOrientation and must not reach the cast below.
  if (o < 0) {
    message("tyx_gtk4_box_new: invalid orientation, choose between "
            ":horizontal or :vertical.");
    return nullptr;
  }
  S32 s;
  // Converted before anything is created, so a bad spacing leaves no box behind. With :vertical
  // and 4 the call below is gtk_box_new(GTK_ORIENTATION_VERTICAL, 4).
  if (! s32_of(spacing, &s)) {
    message("tyx_gtk4_box_set_pixel: invalid spacing");
    return nullptr;
  }
  return made(dest, gtk_box_new(static_cast<GtkOrientation>(o), s));
}

void tyx_gtk4_box_append (void **box, void **child)
{
  gtk_box_append(GTK_BOX(gtk4_object(box)), GTK_WIDGET(gtk4_object(child)));
}

void ** tyx_gtk4_paned_new (void **dest, const Sym * const *orient)
{
  int o = orientation(orient);
  if (o < 0) {
    message("tyx_gtk4_paned_new: invalid orientation, choose between "
            ":horizontal or :vertical.");
    return nullptr;
  }
  return made(dest, gtk_paned_new(static_cast<GtkOrientation>(o)));
}

void ** tyx_gtk4_paned_set_start_child (void **paned, void **child)
{
  gtk_paned_set_start_child(GTK_PANED(gtk4_object(paned)),
                            GTK_WIDGET(gtk4_object(child)));
  return paned;
}

void ** tyx_gtk4_paned_set_end_child (void **paned, void **child)
{
  gtk_paned_set_end_child(GTK_PANED(gtk4_object(paned)),
                          GTK_WIDGET(gtk4_object(child)));
  return paned;
}

void ** tyx_gtk4_paned_set_position (void **paned, const Tag *position)
{
  S32 p;
  // On failure the divider stays where it was and NULL tells the caller so; on success the paned
  // cell comes back.
  if (! s32_of(position, &p)) {
    message("tyx_gtk4_paned_set_position: invalid position");
    return nullptr;
  }
  gtk_paned_set_position(GTK_PANED(gtk4_object(paned)), p);
  return paned;
}

// Defines one setter per use: the argument is pasted into both the wrapper's name and the GTK
// function's name, so it must spell the GTK property setter exactly. Only the lowest bit of the
// Bool counts, here and in the other Bool setters: 3 is true, 2 is false.
#define TYX_GTK4_PANED_FLAG(what)                                      \
  void ** tyx_gtk4_paned_set_ ## what (void **paned, Bool value)        \
  {                                                                     \
    gtk_paned_set_ ## what(GTK_PANED(gtk4_object(paned)), value & 1);   \
    return paned;                                                       \
  }
TYX_GTK4_PANED_FLAG(resize_start_child)
TYX_GTK4_PANED_FLAG(shrink_start_child)
TYX_GTK4_PANED_FLAG(resize_end_child)
TYX_GTK4_PANED_FLAG(shrink_end_child)
#undef TYX_GTK4_PANED_FLAG

void ** tyx_gtk4_scrolled_window_new (void **dest)
{
  return made(dest, gtk_scrolled_window_new());
}

// GTK puts a child that cannot scroll by itself, such as a box, inside a viewport of its own.
void tyx_gtk4_scrolled_window_set_child (void **window, void **child)
{
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(gtk4_object(window)),
                                GTK_WIDGET(gtk4_object(child)));
}

void ** tyx_gtk4_list_box_new (void **dest)
{
  return made(dest, gtk_list_box_new());
}

// GTK wraps a child that is not a GtkListBoxRow in a new row, so the child's parent is then that
// row and not the list box.
void tyx_gtk4_list_box_append (void **list_box, void **child)
{
  gtk_list_box_append(GTK_LIST_BOX(gtk4_object(list_box)),
                      GTK_WIDGET(gtk4_object(child)));
}

void ** tyx_gtk4_frame_new (void **dest, const Str *label)
{
  // NULL asks GTK for a frame without a label widget, so a missing or empty label does not go
  // through gtk4_text. g_free accepts the NULL below.
  char *l = label && label->size ? gtk4_text(label) : nullptr;
  GtkWidget *frame = gtk_frame_new(l);
  g_free(l);
  if (! frame) {
    message("tyx_gtk4_frame_new: error");
    return nullptr;
  }
  return made(dest, frame);
}

void tyx_gtk4_frame_delete (void **frame)
{
  g_object_unref(G_OBJECT(gtk4_object(frame)));
}

void ** tyx_gtk4_button_new (void **dest)
{
  return made(dest, gtk_button_new());
}

void ** tyx_gtk4_button_new_with_label (void **dest, const Str *label)
{
  char *l = gtk4_text(label);
  GtkWidget *button = gtk_button_new_with_label(l);
  g_free(l);
  return made(dest, button);
}

void ** tyx_gtk4_label_new (void **dest, const Str *text)
{
  char *t = gtk4_text(text);
  GtkWidget *label = gtk_label_new(t);
  g_free(t);
  return made(dest, label);
}

// When on, GTK parses the label's text as Pango markup, so characters such as an ampersand must be
// escaped in it.
void tyx_gtk4_label_set_use_markup (void **label, Bool value)
{
  gtk_label_set_use_markup(GTK_LABEL(gtk4_object(label)), value & 1);
}

void ** tyx_gtk4_entry_new (void **dest)
{
  return made(dest, gtk_entry_new());
}

Str * tyx_gtk4_entry_get_text (void **entry, Str *dest)
{
  // The buffer belongs to the entry and no reference is taken, so it is not released here.
  GtkEntryBuffer *buffer = gtk_entry_get_buffer(GTK_ENTRY(gtk4_object(entry)));
  if (! buffer) {
    message("tyx_gtk4_entry_get_text: gtk_entry_get_buffer");
    return nullptr;
  }
  // Points into the buffer and holds only until the text changes, which is why the bytes are
  // copied into dest.
  const char *text = gtk_entry_buffer_get_text(buffer);
  if (! text) {
    message("tyx_gtk4_entry_get_text: gtk_entry_buffer_get_text");
    return nullptr;
  }
  // Every byte the buffer holds, past a zero byte too.
  return str_init_alloc_copy(dest, gtk_entry_buffer_get_bytes(buffer), text);
}

void tyx_gtk4_entry_set_text (void **entry, const Str *text)
{
  GtkEntryBuffer *buffer = gtk_entry_get_buffer(GTK_ENTRY(gtk4_object(entry)));
  if (! buffer) {
    message("tyx_gtk4_entry_set_text: gtk_entry_get_buffer");
    return;
  }
  // GTK takes a count of characters and walks the bytes by their UTF-8
  // lead bytes: a byte size, or a text that is not UTF-8, would send it
  // past the end of the text.
  glong length = utf8_length(text);
  if (length < 0) {
    message("tyx_gtk4_entry_set_text: invalid UTF-8");
    return;
  }
  // The length is in characters: "é" followed by "a" is 3 bytes but passes 2.
  gtk_entry_buffer_set_text(buffer, text->ptr, static_cast<int>(length));
}

void ** tyx_gtk4_entry_buffer_new (const Str *text, void **dest)
{
  char *t = gtk4_text(text);
  // With -1 GTK counts the characters itself up to the terminator gtk4_text added. It copies the
  // text, so t is freed at once.
  GtkEntryBuffer *buffer = gtk_entry_buffer_new(t, -1);
  g_free(t);
  return made(dest, buffer);
}

void tyx_gtk4_entry_buffer_set_text (void **buffer, const Str *text)
{
  char *t = gtk4_text(text);
  gtk_entry_buffer_set_text(GTK_ENTRY_BUFFER(gtk4_object(buffer)), t, -1);
  g_free(t);
}

void tyx_gtk4_entry_buffer_delete (void **buffer)
{
  g_object_unref(G_OBJECT(gtk4_object(buffer)));
}

void ** tyx_gtk4_text_new (void **dest)
{
  return made(dest, gtk_text_new());
}

void ** tyx_gtk4_text_new_with_buffer (void **buffer, void **dest)
{
  return made(dest, gtk_text_new_with_buffer(
                GTK_ENTRY_BUFFER(gtk4_object(buffer))));
}

void tyx_gtk4_text_delete (void **text)
{
  g_object_unref(G_OBJECT(gtk4_object(text)));
}

void ** tyx_gtk4_text_view_new (void **dest)
{
  return made(dest, gtk_text_view_new());
}

void ** tyx_gtk4_text_view_new_with_buffer (void **dest, void **buffer)
{
  return made(dest, gtk_text_view_new_with_buffer(
                GTK_TEXT_BUFFER(gtk4_object(buffer))));
}

Str * tyx_gtk4_text_view_get_text (void **view, Str *dest)
{
  GtkTextBuffer *buffer =
    gtk_text_view_get_buffer(GTK_TEXT_VIEW(gtk4_object(view)));
  if (! buffer) {
    message("tyx_gtk4_text_view_get_text: gtk_text_view_get_buffer");
    return nullptr;
  }
  GtkTextIter start, end;
  // The two iterators span the whole text. They are valid only while the buffer is unchanged, so
  // they are used at once.
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  // FALSE leaves out text hidden by tags. GTK returns a fresh string, freed once dest has been
  // filled.
  char *text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  if (! text) {
    message("tyx_gtk4_text_view_get_text: gtk_text_buffer_get_text");
    return nullptr;
  }
  Str *result = str_init_1_alloc(dest, text);
  g_free(text);
  return result;
}

void tyx_gtk4_text_view_set_text (void **view, const Str *text)
{
  GtkTextBuffer *buffer =
    gtk_text_view_get_buffer(GTK_TEXT_VIEW(gtk4_object(view)));
  if (! buffer) {
    message("tyx_gtk4_text_view_set_text: gtk_text_view_get_buffer");
    return;
  }
  // This length is in bytes, unlike the character count of tyx_gtk4_entry_set_text. GTK replaces
  // the whole content and expects UTF-8.
  gtk_text_buffer_set_text(buffer, text->ptr, static_cast<int>(text->size));
}

void tyx_gtk4_text_view_set_monospace (void **view, Bool value)
{
  gtk_text_view_set_monospace(GTK_TEXT_VIEW(gtk4_object(view)), value & 1);
}

void ** tyx_gtk4_widget_set_halign (void **widget, const Sym * const *align)
{
  // The names follow the GtkAlign values from 0, so their order must not change: :center is found
  // at position 3, GTK_ALIGN_CENTER.
  int a = symbol_value(align, {"fill", "start", "end", "center",
                               "baseline"});
  if (a < 0) {
    message("tyx_gtk4_widget_set_halign: invalid alignement");
    return nullptr;
  }
  gtk_widget_set_halign(GTK_WIDGET(gtk4_object(widget)),
                        static_cast<GtkAlign>(a));
  return widget;
}

void tyx_gtk4_widget_set_hexpand (void **widget, Bool value)
{
  gtk_widget_set_hexpand(GTK_WIDGET(gtk4_object(widget)), value & 1);
}

void tyx_gtk4_widget_set_vexpand (void **widget, Bool value)
{
  gtk_widget_set_vexpand(GTK_WIDGET(gtk4_object(widget)), value & 1);
}

// Sets a minimum size, not a fixed one; -1 for either side leaves that side to the widget's
// natural request.
void ** tyx_gtk4_widget_set_size_request (void **widget, const Tag *width,
                                          const Tag *height)
{
  S32 w, h;
  if (! s32_of(width, &w)) {
    message("tyx_gtk4_widget_set_size_request: invalid width");
    return nullptr;
  }
  // Both numbers are converted before GTK is called, so a bad height does not leave the new width
  // applied alone.
  if (! s32_of(height, &h)) {
    message("tyx_gtk4_widget_set_size_request: invalid height");
    return nullptr;
  }
  gtk_widget_set_size_request(GTK_WIDGET(gtk4_object(widget)), w, h);
  return widget;
}

void ** tyx_gtk4_menu_new (void **dest)
{
  return made(dest, g_menu_new());
}

void ** tyx_gtk4_menu_item_new (void **dest, const Str *label,
                                const Str *action)
{
  char *l = gtk4_text(label);
  char *a = gtk4_text(action);
  // The action is a detailed name with its group prefix, such as "app.quit" for an action added to
  // the application.
  GMenuItem *item = g_menu_item_new(l, a);
  g_free(l);
  g_free(a);
  return made(dest, item);
}

// GMenu copies the item's attributes and links, so changing or releasing the item afterwards does
// not alter the menu.
void tyx_gtk4_menu_append_item (void **menu, void **item)
{
  g_menu_append_item(G_MENU(gtk4_object(menu)),
                     G_MENU_ITEM(gtk4_object(item)));
}

// The section is linked, not copied: items added to it later appear in this menu too.
void tyx_gtk4_menu_append_section (void **menu, const Str *label,
                                   void **section)
{
  char *l = gtk4_text(label);
  g_menu_append_section(G_MENU(gtk4_object(menu)), l,
                        G_MENU_MODEL(gtk4_object(section)));
  g_free(l);
}

// The map, an application or an application window for instance, takes its own reference and
// replaces an action of the same name. The caller may then drop its own reference.
void tyx_gtk4_action_map_add_action (void **map, void **action)
{
  g_action_map_add_action(G_ACTION_MAP(gtk4_object(map)),
                          G_ACTION(gtk4_object(action)));
}

void ** tyx_gtk4_file_new_for_uri (void **dest, const Str *uri)
{
  char *u = gtk4_text(uri);
  // Does no input or output and does not fail for a bad URI; errors appear only when the file is
  // used.
  GFile *file = g_file_new_for_uri(u);
  g_free(u);
  return made(dest, file);
}

// Works for any GObject, so it also serves the types without a _delete of their own, such as
// menus, menu items, files and actions. The object goes only when its last reference does.
void tyx_gtk4_object_unref (void **object)
{
  g_object_unref(G_OBJECT(gtk4_object(object)));
}

void tyx_gtk4_gsk_gl_renderer_new (void)
{
}

void tyx_gtk4_gsk_renderer_render (void)
{
}
