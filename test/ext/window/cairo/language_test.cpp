// Cairo windows whose callbacks are callables of the language, made
// through the module files and called as the backend calls them, on an
// image surface.
#include <cairo.h>
#include "ext_library.h"
#include "window/cairo/window_cairo.h"

namespace {

// Checks that a map of language callables can serve as the callbacks of a Cairo window. The
// fixture installs the window and Cairo modules, and callbacks() evaluates program text into the
// map that tyx_window_cairo_new takes. The first test then plays the backend, setting the handle
// and calling the window's function pointers itself, so no display is involved. The second feeds
// in maps that must be refused, then creates and deletes a window from program text.
class WindowLanguageTest : public ExtLibrary {
protected:
  void SetUp () override
  {
    ExtLibrary::SetUp();
    install("libtyx_window", {"window.tyx"}, {});
    install("libtyx_window_cairo", {"cairo.tyx", "window/cairo.tyx"},
            {"Window", "Cairo", "Window.Cairo"});
  }

  // A map of callables read from program text.
  Tag callbacks (const char *text)
  {
    Tag map{};
    EXPECT_TRUE(eval(text, &map)) << err();
    EXPECT_EQ(map.type, TAG_MAP);
    return map;
  }
};

TEST_F(WindowLanguageTest, CallablesDrawAndAnswerForTheWindow)
{
  Tag map = callbacks(R"(%{
    render: fn (w) {
      cr = Window.Cairo.cr(w)
      Cairo.set_source_rgb(cr, 0.0, 0.0, 1.0)
      Cairo.rectangle(cr, 0.0, 0.0, Window.w(w) * 0.5, Window.h(w) * 1.0)
      Cairo.fill(cr)
      true
    },
    key: fn (w, k) { k == (U32) 97 },
    button: fn (w, b, x, y) { puts([b, x, y]); true },
    resize: fn (w, width, height) { puts([width, height]); :not_a_bool },
    unload: fn (w) { puts(:unloaded) }
  })");
  Str title;
  str_init_1(&title, nullptr, "Language");
  WindowCairo *w = nullptr;
  ASSERT_EQ(tyx_window_cairo_new(&w, 1, 2, 20, 10, &title, &map.data.map),
            &w) << err();
  // The callbacks are called after this, so the window must keep the callables alive without the
  // caller's map.
  tag_clean(&map);
  EXPECT_STREQ(w->title, "Language");
  // The map has no load entry, so the default stays in place.
  EXPECT_EQ(w->load, window_cairo_load_default);
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 10);
  w->handle = cairo_create(s);
  EXPECT_TRUE(w->render(w));
  // Pending drawing has to reach the image memory before the pixels are read directly.
  cairo_surface_flush(s);
  const uint32_t *px =
    reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(s));
  // RGB24 leaves the top byte of a pixel undefined, hence the mask. The blue rectangle is 20 * 0.5
  // = 10 wide, so column 0 is blue and column 15 keeps the black of a new surface.
  EXPECT_EQ(px[0] & 0xffffff, 0x0000ffu);
  EXPECT_EQ(px[9 * 20 + 15] & 0xffffff, 0x000000u);
  EXPECT_TRUE(w->key(w, 97));
  EXPECT_FALSE(w->key(w, 98));
  EXPECT_TRUE(w->button(w, 3, -1, 600));
  // Anything but true ends the loop.
  EXPECT_FALSE(w->resize(w, 30, 40));
  cairo_destroy(static_cast<cairo_t *>(w->handle));
  cairo_surface_destroy(s);
  tyx_window_cairo_delete(&w);
  EXPECT_EQ(w, nullptr);
  // The last line comes from the unload callable, which runs during the delete above.
  EXPECT_EQ(out(), "[3,\n (S64) -1,\n (S64) 600]\n"
            "[(U64) 30,\n (U64) 40]\n"
            ":unloaded\n");
  EXPECT_EQ(err(), "");
  // The first delete set w to null, so a repeated one reports a message.
  tyx_window_cairo_delete(&w);
  EXPECT_EQ(err(), "tyx_window_cairo_delete: the window was deleted\n");
}

TEST_F(WindowLanguageTest, OnlyKnownCallbacksAndCallablesAreTaken)
{
  struct { const char *map, *message; } cases[] = {
    {"%{draw: fn (w) { true }}",
     "tyx_window_cairo_new: unknown callback: :draw\n"},
    {"%{render: 1}", "tyx_window_cairo_new: not a Callable: render\n"},
  };
  for (const auto &c : cases) {
    Tag map = callbacks(c.map);
    Str title;
    str_init_1(&title, nullptr, "x");
    WindowCairo *w = nullptr;
    EXPECT_EQ(tyx_window_cairo_new(&w, 0, 0, 1, 1, &title, &map.data.map),
              nullptr);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(err(), c.message);
    tag_clean(&map);
  }
  // Through the module: void for a refused map, and a window whose
  // geometry may be given as numbers of any type.
  EXPECT_EQ(run("Window.Cairo.new(0, 0, 1, 1, \"x\", %{draw: 1})"), "void");
  // Drops the message of the refused map, so that the final check sees what came later.
  err();
  std::string made = run("w = Window.Cairo.new((S8) -3, 2, 300, (U16) 200,"
                         " \"x\", %{key: fn (w, k) { true }})");
  EXPECT_EQ(made.rfind("%Window.Cairo{", 0), 0u) << made;
  EXPECT_EQ(run("Window.Cairo.delete(w)"), "void");
  // The delete also clears the pointer inside the program's own value w.
  EXPECT_EQ(run("w.ptr"), "(Ptr) 0x0");
  EXPECT_EQ(err(), "");
}

} // namespace
