// The cairo window's defaults, sprites, fonts and outlined text, drawn
// on image surfaces: no display needed.
#include <cairo.h>
#include "started.h"
#include "window/cairo/cairo_font.h"
#include "window/cairo/cairo_sprite.h"
#include "window/cairo/window_cairo.h"

namespace {

// The tests draw into memory and compare single pixels, read through pixel(), with known colours.
// sheet() writes a PNG whose cells follow the CELL table and returns a relative path; the sprite
// tests load that path and check each frame against the same table, so both sides must number
// cells row by row. Window callbacks are called directly, with a cairo context placed in the
// handle by the test. Messages are compared through err(), which empties what it returns.
const char *FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A pixel of an image surface as 0xAARRGGBB.
uint32_t pixel (cairo_surface_t *s, int x, int y)
{
  // Cairo may still hold pending drawing; it must be flushed before the memory is read directly.
  cairo_surface_flush(s);
  const unsigned char *data = cairo_image_surface_get_data(s);
  // Rows are stride bytes apart, which may be more than 4 * width. A pixel is one native-endian
  // 32-bit value, so no byte swapping is needed. The coordinates are not checked and must lie
  // inside the surface.
  return *reinterpret_cast<const uint32_t *>(
    data + y * cairo_image_surface_get_stride(s) + 4 * x);
}

// Compares each channel by itself, tolerance included, so 0xff7f7f7f is near 0xff808080 at 1.
// Alpha counts like the colours.
bool near (uint32_t a, uint32_t b, int tolerance)
{
  for (int shift = 0; shift < 32; shift += 8) {
    // The conversion to int comes before the subtraction, so a difference can be negative instead
    // of wrapping.
    int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
    if (d > tolerance || d < -tolerance)
      return false;
  }
  return true;
}

// Opaque colours of the cells of a sheet, row by row.
const uint32_t CELL[] = {
  0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xff00ffff, 0xffff00ff,
};

// Surfaces from canvas() belong to the test, which destroys them after their context.
class CairoTest : public Started {
protected:
  // A sheet of cols x rows cells of cell_w x cell_h, cell i in CELL[i]
  // with a white pixel at (1 + i, 1) inside it, written under img/.
  std::string sheet (const char *name, int cols, int rows, int cell_w,
                     int cell_h, int extra_w = 0)
  {
    // The extra_w columns lie to the right of the grid and keep the grey painted first, so a frame
    // cut too wide would show it.
    cairo_surface_t *s = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, cols * cell_w + extra_w, rows * cell_h);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    for (int i = 0; i < cols * rows; i++) {
      // CELL has six entries, so cols * rows must not exceed 6.
      uint32_t c = CELL[i];
      // With 3 columns of 8 x 8 cells, cell 4 is in column 1 of row 1 and starts at (8, 8).
      int x = (i % cols) * cell_w, y = (i / cols) * cell_h;
      cairo_set_source_rgb(cr, ((c >> 16) & 0xff) / 255.0,
                           ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0);
      cairo_rectangle(cr, x, y, cell_w, cell_h);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      // The mark moves right with i, so a frame is known by its mark as well as its colour. A cell
      // must be wider than 1 + i, or the mark lands outside it.
      cairo_rectangle(cr, x + 1 + i, y + 1, 1, 1);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    std::filesystem::create_directories(dir_ / "img");
    std::string path = (dir_ / "img" / name).string();
    EXPECT_EQ(cairo_surface_write_to_png(s, path.c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    return std::string("img/") + name;
  }

  static cairo_surface_t * canvas (int w, int h)
  {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  }
};

TEST_F(CairoTest, InitGivesTheCairoTitleAndTheDefaults)
{
  WindowCairo w;
  ASSERT_EQ(window_cairo_init(&w, 0, 0, 800, 600, nullptr, 2), &w);
  EXPECT_STREQ(w.title, "TYX.Window.Cairo");
  EXPECT_EQ(w.sequence_count, 2u);
  EXPECT_EQ(w.render, window_cairo_render_default);
  EXPECT_EQ(w.key, window_cairo_key_default);
  EXPECT_EQ(w.unload, window_cairo_unload_default);
  window_cairo_clean(&w);
  ASSERT_TRUE(window_cairo_init(&w, 0, 0, 8, 6, "Mine", 0));
  EXPECT_STREQ(w.title, "Mine");
  window_cairo_clean(&w);
}

TEST_F(CairoTest, TheDefaultsReportAndRenderWhite)
{
  WindowCairo w;
  ASSERT_TRUE(window_cairo_init(&w, 0, 0, 20, 10, nullptr, 0));
  cairo_surface_t *s = canvas(20, 10);
  // The default render draws through this context. The test made it, so the test destroys it
  // before cleaning the window.
  w.handle = cairo_create(s);
  EXPECT_TRUE(w.load(&w));
  EXPECT_TRUE(w.render(&w));
  EXPECT_TRUE(w.key(&w, 97));
  EXPECT_TRUE(w.button(&w, 3, 10, -20));
  // Motion has no line in the expected text below: its default succeeds silently.
  EXPECT_TRUE(w.motion(&w, 1, 2));
  EXPECT_TRUE(w.resize(&w, 300, 200));
  EXPECT_EQ(err(), "window_cairo_load_default\n"
            "window_cairo_render_default\n"
            "window_cairo_key_default: 97 a\n"
            "window_cairo_button_default: 3 (10, -20)\n"
            "window_cairo_resize_default: (U64) 300 x (U64) 200\n");
  // A new ARGB32 surface is fully transparent, so opaque white in two opposite corners comes from
  // the render.
  EXPECT_EQ(pixel(s, 0, 0), 0xffffffffu);
  EXPECT_EQ(pixel(s, 19, 9), 0xffffffffu);
  cairo_destroy(static_cast<cairo_t *>(w.handle));
  cairo_surface_destroy(s);
  window_cairo_clean(&w);
}

TEST_F(CairoTest, ASheetIsCutIntoFramesWithItsPixels)
{
  std::string path = sheet("row.png", 4, 1, 64, 64);
  CairoSprite sp;
  ASSERT_EQ(cairo_sprite_init(&sp, path.c_str(), 4, 1, 4), &sp) << err();
  EXPECT_EQ(std::string(sp.path.ptr, sp.path.size), path);
  EXPECT_EQ(sp.total_w, 256u);
  EXPECT_EQ(sp.total_h, 64u);
  EXPECT_EQ(sp.frame_count, 4u);
  EXPECT_EQ(sp.frame_w, 64u);
  EXPECT_EQ(sp.frame_h, 64u);
  for (int i = 0; i < 4; i++) {
    cairo_surface_t *f = sp.surface[i];
    EXPECT_EQ(cairo_image_surface_get_width(f), 64);
    EXPECT_EQ(cairo_image_surface_get_format(f), CAIRO_FORMAT_ARGB32);
    // Opposite corners both in the cell's colour show that the cut is neither shifted nor reaching
    // into a neighbour.
    EXPECT_EQ(pixel(f, 0, 0), CELL[i]) << i;
    EXPECT_EQ(pixel(f, 63, 63), CELL[i]) << i;
    EXPECT_EQ(pixel(f, 1 + i, 1), 0xffffffffu) << i;
  }
  // Frame numbers wrap: 5 draws frame 1.
  cairo_surface_t *s = canvas(64, 64);
  cairo_t *cr = cairo_create(s);
  cairo_sprite_blit(&sp, 5, cr, 0, 0);
  // 5 % 4 is 1, so the colour is CELL[1] and the mark is at (1 + 1, 1).
  EXPECT_EQ(pixel(s, 10, 10), CELL[1]);
  EXPECT_EQ(pixel(s, 2, 1), 0xffffffffu);
  double r, g, b, a;
  // This succeeds only for a solid colour, so the blit has not left the frame's surface as the
  // context's source; the source is opaque black.
  EXPECT_EQ(cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a),
            CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(r + g + b, 0);
  EXPECT_EQ(a, 1);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  cairo_sprite_clean(&sp);
  // The two path strings are released here in addition to cairo_sprite_clean.
  str_clean(&sp.path);
  str_clean(&sp.real_path);
  EXPECT_EQ(err(), "");
}

TEST_F(CairoTest, FrameCountsAgainstTheGrid)
{
  struct Case {
    int cols, rows, extra_w;
    // The last case makes a sheet 3 * 8 + 2 = 26 pixels wide, and 26 / 3 still gives frames of 8.
    U64 frame_count, want_count, want_w;
  } cases[] = {
    {3, 2, 0, 0, 6, 8},    // 0: the whole grid, row by row
    {2, 2, 0, 2, 2, 8},    // fewer: only the top row is cut
    {2, 2, 0, 9, 4, 8},    // more than the grid: cut to it
    {3, 1, 2, 0, 3, 8},    // remainder columns at the right are lost
  };
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "grid" + std::to_string(n++) + ".png";
    std::string path = sheet(name.c_str(), c.cols, c.rows, 8, 8, c.extra_w);
    CairoSprite sp;
    ASSERT_TRUE(cairo_sprite_init(&sp, path.c_str(), c.cols, c.rows,
                                  c.frame_count)) << err();
    EXPECT_EQ(sp.frame_count, c.want_count) << name;
    EXPECT_EQ(sp.frame_w, c.want_w) << name;
    for (U64 i = 0; i < sp.frame_count; i++)
      EXPECT_EQ(pixel(sp.surface[i], 7, 7), CELL[i]) << name << " " << i;
    // Every frame number draws a frame that exists.
    cairo_surface_t *s = canvas(8, 8);
    cairo_t *cr = cairo_create(s);
    // Twelve numbers go at least twice round the largest grid of 6. The canvas is not cleared in
    // between, because each opaque frame covers the one before.
    for (U64 f = 0; f < 12; f++) {
      cairo_sprite_blit(&sp, f, cr, 0, 0);
      EXPECT_EQ(pixel(s, 7, 7), CELL[f % sp.frame_count]) << name;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    cairo_sprite_clean(&sp);
    str_clean(&sp.path);
    str_clean(&sp.real_path);
  }
}

TEST_F(CairoTest, SpritesThatCannotLoadSayWhy)
{
  CairoSprite sp;
  EXPECT_EQ(cairo_sprite_init(&sp, "img/none.png", 1, 1, 0), nullptr);
  EXPECT_EQ(err(), "cairo_sprite_init: file not found: img/none.png\n");
  // The path climbs out of the library directory, so the file lands in img/ under dir_, where
  // relative paths are looked up.
  write_lib("../../../img/text.png", "not a picture");
  EXPECT_EQ(cairo_sprite_init(&sp, "img/text.png", 1, 1, 0), nullptr);
  EXPECT_EQ(err(), "cairo_sprite_init: error loading image: " +
            (dir_ / "./img/text.png").string() + "\n");
  // A sheet narrower than its grid has no pixels for a frame.
  std::string path = sheet("tiny.png", 2, 1, 1, 4);
  // The sheet is 2 pixels wide and is asked for 4 columns: 2 / 4 is 0, a frame without width.
  EXPECT_EQ(cairo_sprite_init(&sp, path.c_str(), 4, 1, 0), nullptr);
  EXPECT_EQ(err(), "cairo_sprite_init: sheet smaller than its grid: " +
            (dir_ / "." / path).string() + "\n");
}

TEST_F(CairoTest, FontsComeFromFilesOrNotAtAll)
{
  CairoFont font;
  ASSERT_EQ(cairo_font_init(&font, FONT), &font);
  EXPECT_EQ(cairo_font_face_get_type(font.face), CAIRO_FONT_TYPE_FT);
  cairo_surface_t *s = canvas(10, 10);
  cairo_t *cr = cairo_create(s);
  cairo_font_set(cr, &font);
  // The context holds a reference of its own to the face, so it is destroyed before the font is
  // cleaned.
  EXPECT_EQ(cairo_get_font_face(cr), font.face);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  cairo_font_clean(&font);
  EXPECT_EQ(font.face, nullptr);
  EXPECT_EQ(cairo_font_init(&font, "fonts/none.ttf"), nullptr);
  EXPECT_EQ(err(), "cairo_font_init: file not found: fonts/none.ttf\n");
  // A file the font library cannot read: none, and no message.
  write_lib("../../../fonts/text.ttf", "not a font");
  // Only the null result tells of this failure, so a caller cannot rely on a message.
  EXPECT_EQ(cairo_font_init(&font, "fonts/text.ttf"), nullptr);
  EXPECT_EQ(err(), "");
}

TEST_F(CairoTest, OutlinedTextIsBlackInAWhiteRing)
{
  CairoFont font;
  ASSERT_TRUE(cairo_font_init(&font, FONT));
  cairo_surface_t *s = canvas(160, 60);
  cairo_t *cr = cairo_create(s);
  // A grey ground differs from both the black ink and the white ring, so all three can be counted
  // apart.
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_paint(cr);
  cairo_font_set(cr, &font);
  cairo_set_font_size(cr, 40);
  cairo_text_outline(cr, 10, 45, "Hi!");
  double r, g, b, a;
  cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a);
  // Colour components are never negative, so a sum of 0 means that each is 0: the source is left
  // black.
  EXPECT_EQ(r + g + b, 0);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  cairo_surface_write_to_png(s, TYX_BUILD_DIR "/outline.png");
  // The ink is black; every fully black pixel has a white neighbour
  // or black ones only, and every pixel beside a black edge toward the
  // grey background is white: the ring closes the ink.
  int black = 0, white = 0, grey_beside_black = 0;
  // The outermost pixels are skipped so that the neighbours at x ± 1 and y ± 1 stay inside the 160
  // x 60 surface.
  for (int y = 1; y < 59; y++)
    for (int x = 1; x < 159; x++) {
      uint32_t p = pixel(s, x, y);
      black += near(p, 0xff000000, 16);
      white += near(p, 0xffffffff, 16);
      // The narrow tolerance picks untouched background only; blended edge pixels mostly fall
      // outside it. The eight neighbours, diagonals included, are then searched for ink.
      if (near(p, 0xff808080, 2))
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++)
            grey_beside_black += near(pixel(s, x + dx, y + dy),
                                      0xff000000, 16);
    }
  // Without these minimums an empty drawing would pass, since no grey pixel could then touch
  // black.
  EXPECT_GT(black, 200);
  EXPECT_GT(white, 100);
  EXPECT_EQ(grey_beside_black, 0);
  cairo_surface_destroy(s);
  cairo_font_clean(&font);
}

} // namespace
