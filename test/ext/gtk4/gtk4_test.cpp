// The GTK 4 binding under a display of its own: the wrappers' refusals
// and conversions, texts set and read back, signals and actions calling
// a program's callables, the main loop's stop flag, connections released
// with their objects, and a window of widgets drawn to a PNG.
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>
#include <gtk/gtk.h>
#include "ext_library.h"
#include "gtk4/gtk4.h"

namespace {

// A Str over a copy of the text kept for the rest of the run, so that
// a Str made from a temporary stays valid.
Str text (const std::string &s)
{
  static std::deque<std::string> kept;
  kept.push_back(s);
  Str str;
  str_init(&str, nullptr, kept.back().size(), kept.back().data());
  return str;
}

std::string str_text (Str *s)
{
  std::string t(s->ptr, s->size);
  str_clean(s);
  return t;
}

class Gtk4 : public ExtLibrary {
protected:
  void SetUp () override
  {
    ExtLibrary::SetUp();
    ASSERT_TRUE(gtk_init_check()) << "no display";
  }

  void load ()
  {
    install("libtyx_gtk4", {"gtk4.tyx"}, {"Gtk4"});
  }

  // Evaluates forms in order; the value of the last in *dest.
  bool run_all (std::initializer_list<const char *> forms, Tag *dest)
  {
    *dest = Tag{};
    for (const char *f : forms) {
      tag_clean(dest);
      if (! eval(f, dest)) {
        ADD_FAILURE() << f;
        return false;
      }
    }
    return true;
  }

  // Runs the main context until nothing is pending.
  static void drain ()
  {
    while (g_main_context_iteration(nullptr, FALSE))
      ;
  }
};

TEST_F(Gtk4, EnumerationsAndNumbers)
{
  void *box = nullptr;
  const Sym *diagonal = sym_1("diagonal"), *vertical = sym_1("vertical");
  Tag spacing;
  tag_init_s32(&spacing, 6);
  EXPECT_EQ(tyx_gtk4_box_new(&box, &diagonal, &spacing), nullptr);
  EXPECT_EQ(err(), "tyx_gtk4_box_new: invalid orientation, choose between "
                   ":horizontal or :vertical.\n");
  EXPECT_EQ(box, nullptr);
  // A spacing given as text is parsed; a list is refused.
  Tag twelve;
  tag_init_str_1_alloc(&twelve, "12");
  ASSERT_EQ(tyx_gtk4_box_new(&box, &vertical, &twelve), &box) << err();
  EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(box)), 12);
  EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(box)),
            GTK_ORIENTATION_VERTICAL);
  tag_clean(&twelve);
  Tag list;
  tag_init_plist(&list, list_new_s32(1, nullptr));
  void *other = nullptr;
  EXPECT_EQ(tyx_gtk4_box_new(&other, &vertical, &list), nullptr);
  std::string e = err();
  EXPECT_NE(e.find("cannot cast"), std::string::npos) << e;
  EXPECT_NE(e.find("tyx_gtk4_box_set_pixel: invalid spacing\n"),
            std::string::npos) << e;
  void *paned = nullptr;
  EXPECT_EQ(tyx_gtk4_paned_new(&paned, &diagonal), nullptr);
  EXPECT_EQ(err(), "tyx_gtk4_paned_new: invalid orientation, choose between "
                   ":horizontal or :vertical.\n");
  EXPECT_EQ(tyx_gtk4_paned_set_position(&box, &list), nullptr);
  EXPECT_NE(err().find("tyx_gtk4_paned_set_position: invalid position"),
            std::string::npos);
  tag_clean(&list);

  // Alignments in the table's order (GTK keeps a horizontal
  // :baseline, 4, as fill).
  const char *aligns[] = {"fill", "start", "end", "center", "baseline"};
  for (int i = 0; i < 5; i++) {
    const Sym *a = sym_1(aligns[i]);
    EXPECT_EQ(tyx_gtk4_widget_set_halign(&box, &a), &box);
    EXPECT_EQ(int(gtk_widget_get_halign(GTK_WIDGET(box))), i % 4);
  }
  EXPECT_EQ(tyx_gtk4_widget_set_halign(&box, &diagonal), nullptr);
  EXPECT_EQ(err(), "tyx_gtk4_widget_set_halign: invalid alignement\n");

  // A width beyond 32 bits is cut to its low 32 bits.
  Tag w, h;
  tag_init_s64(&w, (S64(1) << 32) + 40);
  tag_init_s32(&h, 30);
  EXPECT_EQ(tyx_gtk4_widget_set_size_request(&box, &w, &h), &box);
  int width, height;
  gtk_widget_get_size_request(GTK_WIDGET(box), &width, &height);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 30);
  g_object_ref_sink(box);
  g_object_unref(box);
}

TEST_F(Gtk4, TextsRoundTrip)
{
  void *frame = nullptr;
  Str empty = text("");
  ASSERT_EQ(tyx_gtk4_frame_new(&frame, &empty), &frame);
  EXPECT_EQ(gtk_frame_get_label(GTK_FRAME(frame)), nullptr);
  g_object_ref_sink(frame);
  g_object_unref(frame);

  void *entry = nullptr;
  ASSERT_EQ(tyx_gtk4_entry_new(&entry), &entry);
  g_object_ref_sink(entry);
  Str got;
  for (std::string t : {std::string("héllo wörld ✓"), std::string(""),
                        std::string("a\0b", 3)}) {
    Str s = text(t);
    tyx_gtk4_entry_set_text(&entry, &s);
    ASSERT_EQ(tyx_gtk4_entry_get_text(&entry, &got), &got);
    EXPECT_EQ(str_text(&got), t);
  }
  GtkEntryBuffer *buffer = gtk_entry_get_buffer(GTK_ENTRY(entry));
  EXPECT_EQ(gtk_entry_buffer_get_bytes(buffer), 3u);
  // Text that is not UTF-8 is refused, and the entry keeps its text.
  Str bad = text("ab\xf0");
  tyx_gtk4_entry_set_text(&entry, &bad);
  EXPECT_EQ(err(), "tyx_gtk4_entry_set_text: invalid UTF-8\n");
  EXPECT_EQ(gtk_entry_buffer_get_bytes(buffer), 3u);
  // The buffer functions stop at a zero byte.
  void *buf = nullptr;
  Str zero = text(std::string("x\0y", 3));
  ASSERT_EQ(tyx_gtk4_entry_buffer_new(&zero, &buf), &buf);
  EXPECT_EQ(gtk_entry_buffer_get_bytes(GTK_ENTRY_BUFFER(buf)), 1u);
  Str de = text(std::string("déf\0g", 6));
  tyx_gtk4_entry_buffer_set_text(&buf, &de);
  EXPECT_STREQ(gtk_entry_buffer_get_text(GTK_ENTRY_BUFFER(buf)), "déf");
  tyx_gtk4_entry_buffer_delete(&buf);
  g_object_unref(entry);

  void *view = nullptr;
  ASSERT_EQ(tyx_gtk4_text_view_new(&view), &view);
  g_object_ref_sink(view);
  Str lines = text("première ligne\nΔεύτερη γραμμή\n");
  tyx_gtk4_text_view_set_text(&view, &lines);
  ASSERT_EQ(tyx_gtk4_text_view_get_text(&view, &got), &got);
  EXPECT_EQ(str_text(&got), "première ligne\nΔεύτερη γραμμή\n");
  g_object_unref(view);
  EXPECT_EQ(err(), "");
}

// A program builds a window of a box, a button, an entry and a text
// view; emitting "clicked" calls its callable with the button and the
// value, once per connection; each action calls its own callable.
TEST_F(Gtk4, SignalsAndActionsCallTheProgram)
{
  load();
  Tag v{};
  ASSERT_TRUE(run_all({
        R"(window = Gtk4.window_new())",
        R"(box = Gtk4.box_new(:vertical, 4))",
        R"(button = Gtk4.button_new_with_label("Press"))",
        R"(entry = Gtk4.entry_new())",
        R"(view = Gtk4.text_view_new())",
        R"(Gtk4.box_append(box, button))",
        R"(Gtk4.box_append(box, entry))",
        R"(Gtk4.box_append(box, view))",
        R"(Gtk4.window_set_child(window, box))",
        R"(Gtk4.signal_connect(button, "clicked", fn (b, value) { puts(b == button); puts(value) }, "one"))",
        R"(Gtk4.signal_connect(button, "clicked", fn (b, value) { puts(value) }, 2))",
        R"(a1 = Gtk4.simple_action_new("go", fn (a, value) { puts({:a1, value}) }, 1))",
        R"(a2 = Gtk4.simple_action_new("go", fn (a, value) { puts({:a2, value}) }, 2))",
        R"(Gtk4.entry_set_text(entry, "entrée"))",
        R"(Gtk4.text_view_set_text(view, "vue ✓"))",
        R"({Gtk4.entry_get_text(entry), Gtk4.text_view_get_text(view)})",
      }, &v)) << err();
  EXPECT_EQ(print(v), "{\"entrée\", \"vue ✓\"}");
  tag_clean(&v);
  ASSERT_TRUE(eval("button", &v)) << err();
  ASSERT_EQ(v.type, TAG_PTR);
  g_signal_emit_by_name(v.data.ptr, "clicked");
  EXPECT_EQ(out(), "true\none\n2\n");
  tag_clean(&v);
  ASSERT_TRUE(eval("{a1, a2}", &v)) << err();
  g_action_activate(G_ACTION(v.data.tuple.tag[1].data.ptr), nullptr);
  g_action_activate(G_ACTION(v.data.tuple.tag[0].data.ptr), nullptr);
  EXPECT_EQ(out(), "{:a2, 2}\n{:a1, 1}\n");
  tag_clean(&v);
  ASSERT_TRUE(eval("Gtk4.window_destroy(window)", &v)) << err();
  tag_clean(&v);
  EXPECT_EQ(err(), "");
}

gboolean stop_loop (gpointer data)
{
  (void) data;
  g_tyx_g_main_stop = true;
  return G_SOURCE_REMOVE;
}

TEST_F(Gtk4, TheStopFlagEndsTheMainLoop)
{
  g_tyx_g_main_stop = false;
  g_timeout_add(10, stop_loop, nullptr);
  tyx_g_main();
  EXPECT_TRUE(g_tyx_g_main_stop);
  // Already set: returns without iterating (an idle source stays).
  bool ran = false;
  guint id = g_idle_add([] (gpointer p) {
    *static_cast<bool *>(p) = true;
    return G_SOURCE_REMOVE;
  }, &ran);
  tyx_g_main();
  EXPECT_FALSE(ran);
  Bool dispatched = false;
  EXPECT_EQ(tyx_g_main_context_iteration(&dispatched), &dispatched);
  EXPECT_TRUE(dispatched);
  EXPECT_TRUE(ran);
  (void) id;
  g_tyx_g_main_stop = false;
}

// What a connection holds goes with its object: the callable's
// references come back to where they were after a thousand windows
// opened and closed, and so does the action list.
TEST_F(Gtk4, ConnectionsAreReleasedWithTheirObjects)
{
  Callable *callable = callable_new();
  ASSERT_NE(callable, nullptr);
  S64 refs = callable->ref_count;
  Tag value;
  tag_init_str_1_alloc(&value, "held by each connection");
  Str clicked = text("clicked"), keys = text("keys-changed"),
    name = text("act"), bogus = text("no-such-signal");
  for (int i = 0; i < 1000; i++) {
    void *window = nullptr, *button = nullptr, *action = nullptr;
    ASSERT_EQ(tyx_gtk4_window_new(&window), &window);
    ASSERT_EQ(tyx_gtk4_button_new(&button), &button);
    tyx_gtk4_window_set_child(&window, &button);
    tyx_gtk4_signal_connect(&button, &clicked, &callable, &value);
    tyx_gtk4_signal_connect(&window, &keys, &callable, &value);
    if (i == 0) {
      // A signal the object does not have connects nothing and keeps
      // nothing.
      EXPECT_EQ(tyx_gtk4_signal_connect(&window, &bogus, &callable, &value),
                0u);
      EXPECT_EQ(callable->ref_count, refs + 2);
    }
    ASSERT_EQ(tyx_gtk4_simple_action_new(&action, &name, &callable, &value),
              &action);
    EXPECT_EQ(callable->ref_count, refs + 3);
    // Shown now and then: mapping a window under the test's display is
    // what takes the time.
    if (i % 50 == 0) {
      tyx_gtk4_window_present(&window);
      drain();
    }
    tyx_gtk4_window_destroy(&window);
    tyx_gtk4_object_unref(&action);
    drain();
  }
  EXPECT_EQ(callable->ref_count, refs);
  tag_clean(&value);
  callable_delete(callable);
}

// The window of widgets drawn by GTK's own renderer into a PNG: the
// button, the entry and the text view are there, not a blank window.
TEST_F(Gtk4, AWindowOfWidgetsIsDrawn)
{
  load();
  Tag v{};
  ASSERT_TRUE(run_all({
        R"(window = Gtk4.window_new())",
        R"(Gtk4.window_set_title(window, "tyx"))",
        R"(Gtk4.window_set_default_size(window, (S32) 320, (S32) 240))",
        R"(box = Gtk4.box_new(:vertical, 8))",
        R"(button = Gtk4.button_new_with_label("Press me"))",
        R"(entry = Gtk4.entry_new())",
        R"(Gtk4.entry_set_text(entry, "an entry"))",
        R"(view = Gtk4.text_view_new())",
        R"(Gtk4.text_view_set_text(view, "a text view\nwith two lines"))",
        R"(Gtk4.widget_set_vexpand(view, true))",
        R"(Gtk4.box_append(box, button))",
        R"(Gtk4.box_append(box, entry))",
        R"(Gtk4.box_append(box, view))",
        R"(Gtk4.window_set_child(window, box))",
        R"(Gtk4.window_present(window))",
        R"(window)",
      }, &v)) << err();
  GtkWidget *window = GTK_WIDGET(v.data.ptr);
  for (int i = 0; i < 50 && gtk_widget_get_width(window) == 0; i++) {
    drain();
    g_usleep(10000);
  }
  drain();
  GdkPaintable *paintable = gtk_widget_paintable_new(window);
  int width = gtk_widget_get_width(window);
  int height = gtk_widget_get_height(window);
  ASSERT_GT(width, 0);
  GtkSnapshot *snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, width, height);
  GskRenderNode *node = gtk_snapshot_free_to_node(snapshot);
  ASSERT_NE(node, nullptr);
  GskRenderer *renderer = gtk_native_get_renderer(GTK_NATIVE(window));
  GdkTexture *texture = gsk_renderer_render_texture(renderer, node, nullptr);
  std::string png = std::string(TYX_BUILD_DIR) + "/gtk4_window.png";
  EXPECT_TRUE(gdk_texture_save_to_png(texture, png.c_str()));
  // Count the distinct shades of the picture's rows: widgets with text
  // and frames give many; an empty window gives one.
  int w = gdk_texture_get_width(texture), h = gdk_texture_get_height(texture);
  std::vector<guint32> pixels(size_t(w) * h);
  gdk_texture_download(texture, reinterpret_cast<guchar *>(pixels.data()),
                       w * 4);
  std::set<guint32> shades(pixels.begin(), pixels.end());
  EXPECT_GT(shades.size(), 20u);
  // The text view's white fills the lower part, the button's grey sits
  // above it: the top and bottom rows differ.
  EXPECT_NE(pixels[size_t(w) * (h / 8) + w / 2],
            pixels[size_t(w) * (h * 7 / 8) + w / 2]);
  g_object_unref(texture);
  gsk_render_node_unref(node);
  g_object_unref(paintable);
  tag_clean(&v);
  ASSERT_TRUE(eval("Gtk4.window_destroy(window)", &v));
  tag_clean(&v);
}

} // namespace
