/* tyx: GTK 4 applications, windows and widgets, GIO menus, actions and
 * files, held by programs as Ptr cells. */
#ifndef TYX_GTK4_H
#define TYX_GTK4_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Every GTK or GIO object lives in a cell of the caller (a Ptr); the
 * operations take a pointer to the cell and check the object's class
 * before the GTK call. Constructors fill a destination cell and return
 * it, or return NULL with the cell unchanged (tyx_gtk4_window_new
 * stores what GTK gave, even NULL). The _delete and unref operations
 * drop the caller's reference; the cell keeps its address, which must
 * not be used again. Texts given back are new Strs the caller owns.
 * Orientations are :horizontal or :vertical, alignments :fill,
 * :start, :end, :center or :baseline; numbers converted to S32 take
 * any value the core converts (wider ones cut to 32 bits). */
TYX_API void ** tyx_gtk4_application_new (void **dest, const Str *name,
                                          const Str *id);
TYX_API S32     tyx_gtk4_application_run (void **app);
TYX_API void    tyx_gtk4_application_set_accel_for_action
  (void **app, const Str *action, const Str *accel);
TYX_API void    tyx_gtk4_application_set_menubar (void **app, void **menu);
TYX_API void    tyx_gtk4_application_delete (void **app);
TYX_API void ** tyx_gtk4_application_window_new (void **app, void **dest);
TYX_API void    tyx_gtk4_application_window_delete (void **window);
TYX_API void ** tyx_gtk4_window_new (void **dest);
TYX_API void ** tyx_gtk4_window (void **object, void **dest);
TYX_API void    tyx_gtk4_window_destroy (void **window);
TYX_API void    tyx_gtk4_window_present (void **window);
TYX_API void    tyx_gtk4_window_set_child (void **window, void **child);
TYX_API void    tyx_gtk4_window_set_title (void **window, const Str *title);
TYX_API void    tyx_gtk4_window_set_default_size (void **window, S32 width,
                                                  S32 height);

TYX_API void ** tyx_gtk4_box_new (void **dest, const Sym * const *orientation,
                                  const Tag *spacing);
TYX_API void    tyx_gtk4_box_append (void **box, void **child);
TYX_API void ** tyx_gtk4_paned_new (void **dest,
                                    const Sym * const *orientation);
TYX_API void ** tyx_gtk4_paned_set_start_child (void **paned, void **child);
TYX_API void ** tyx_gtk4_paned_set_end_child (void **paned, void **child);
TYX_API void ** tyx_gtk4_paned_set_position (void **paned,
                                             const Tag *position);
TYX_API void ** tyx_gtk4_paned_set_resize_start_child (void **paned,
                                                       Bool value);
TYX_API void ** tyx_gtk4_paned_set_shrink_start_child (void **paned,
                                                       Bool value);
TYX_API void ** tyx_gtk4_paned_set_resize_end_child (void **paned,
                                                     Bool value);
TYX_API void ** tyx_gtk4_paned_set_shrink_end_child (void **paned,
                                                     Bool value);
TYX_API void ** tyx_gtk4_scrolled_window_new (void **dest);
TYX_API void    tyx_gtk4_scrolled_window_set_child (void **window,
                                                    void **child);
TYX_API void ** tyx_gtk4_list_box_new (void **dest);
TYX_API void    tyx_gtk4_list_box_append (void **list_box, void **child);
TYX_API void ** tyx_gtk4_frame_new (void **dest, const Str *label);
TYX_API void    tyx_gtk4_frame_delete (void **frame);

TYX_API void ** tyx_gtk4_button_new (void **dest);
TYX_API void ** tyx_gtk4_button_new_with_label (void **dest,
                                                const Str *label);
TYX_API void ** tyx_gtk4_label_new (void **dest, const Str *text);
TYX_API void    tyx_gtk4_label_set_use_markup (void **label, Bool value);
/* The entry's text, all its bytes (a zero byte included). Setting it
 * takes the whole Str; a text that is not UTF-8 is refused with a
 * message. The buffer functions read the text up to its first zero
 * byte. */
TYX_API void ** tyx_gtk4_entry_new (void **dest);
TYX_API Str *   tyx_gtk4_entry_get_text (void **entry, Str *dest);
TYX_API void    tyx_gtk4_entry_set_text (void **entry, const Str *text);
TYX_API void ** tyx_gtk4_entry_buffer_new (const Str *text, void **dest);
TYX_API void    tyx_gtk4_entry_buffer_set_text (void **buffer,
                                                const Str *text);
TYX_API void    tyx_gtk4_entry_buffer_delete (void **buffer);
TYX_API void ** tyx_gtk4_text_new (void **dest);
TYX_API void ** tyx_gtk4_text_new_with_buffer (void **buffer, void **dest);
TYX_API void    tyx_gtk4_text_delete (void **text);
TYX_API void ** tyx_gtk4_text_view_new (void **dest);
TYX_API void ** tyx_gtk4_text_view_new_with_buffer (void **dest,
                                                    void **buffer);
TYX_API Str *   tyx_gtk4_text_view_get_text (void **view, Str *dest);
TYX_API void    tyx_gtk4_text_view_set_text (void **view, const Str *text);
TYX_API void    tyx_gtk4_text_view_set_monospace (void **view, Bool value);

TYX_API void ** tyx_gtk4_widget_set_halign (void **widget,
                                            const Sym * const *align);
TYX_API void    tyx_gtk4_widget_set_hexpand (void **widget, Bool value);
TYX_API void    tyx_gtk4_widget_set_vexpand (void **widget, Bool value);
TYX_API void ** tyx_gtk4_widget_set_size_request (void **widget,
                                                  const Tag *width,
                                                  const Tag *height);

TYX_API void ** tyx_gtk4_menu_new (void **dest);
TYX_API void ** tyx_gtk4_menu_item_new (void **dest, const Str *label,
                                        const Str *action);
TYX_API void    tyx_gtk4_menu_append_item (void **menu, void **item);
TYX_API void    tyx_gtk4_menu_append_section (void **menu, const Str *label,
                                              void **section);
TYX_API void    tyx_gtk4_action_map_add_action (void **map, void **action);
TYX_API void ** tyx_gtk4_file_new_for_uri (void **dest, const Str *uri);
TYX_API void    tyx_gtk4_object_unref (void **object);
/* Kept for programs that name them; they do nothing. */
TYX_API void    tyx_gtk4_gsk_gl_renderer_new (void);
TYX_API void    tyx_gtk4_gsk_renderer_render (void);

/* Signals and actions call a callable of the language with the object
 * (a Ptr) and a copy of the value given when connecting; a failed call
 * ends the process. What a connection holds (the callable and the
 * value) is released when GTK drops the handler or the action. */
TYX_API Uw      tyx_gtk4_signal_connect (void **instance, const Str *signal,
                                         Callable * const *callable,
                                         const Tag *value);
TYX_API void    tyx_gtk4_signal_callback (void *instance, void *data);
TYX_API void ** tyx_gtk4_simple_action_new (void **dest, const Str *name,
                                            Callable * const *callable,
                                            const Tag *value);
TYX_API void    tyx_gtk4_simple_action_callback (void *action,
                                                 void *parameter,
                                                 void *data);

/* One iteration of the default main context, waiting until something
 * is ready: whether it dispatched anything. */
TYX_API Bool *  tyx_g_main_context_iteration (Bool *dest);
/* Iterates the default main context until g_tyx_g_main_stop is true,
 * read before each iteration. Nothing in this library sets it. */
TYX_API void    tyx_g_main (void);
TYX_API extern bool g_tyx_g_main_stop;

TYX_EXTERN_C_END

#endif
