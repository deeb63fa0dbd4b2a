// The cairo demo's scenes and driver on image surfaces, with clocks set
// by the test: colours, rows, the flies' board, the Mandelbrot view and
// the overlay, read back from the state maps and the pixels.
#include <cmath>
#include <cairo.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include "started.h"
#include "window/cairo/demo/window_cairo_demo.h"

namespace fs = std::filesystem;

// Allocation failures on demand: the n-th allocation while g_fail_at
// counts down fails. Sanitizers bring allocators of their own, which
// this would bypass.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
# define FAULT_INJECTION 0
#else
# define FAULT_INJECTION 1
namespace {
bool g_counting = false;
int g_fail_at = 0;
}
extern "C" {
void * __libc_malloc (size_t size);
void * __libc_calloc (size_t count, size_t size);

void * calloc (size_t count, size_t size)
{
  if (g_counting && g_fail_at && ! --g_fail_at)
    return nullptr;
  return __libc_calloc(count, size);
}

void * malloc (size_t size)
{
  if (g_counting && g_fail_at && ! --g_fail_at)
    return nullptr;
  return __libc_malloc(size);
}
}
#endif

namespace {

// A pixel of an image surface as 0xRRGGBB.
uint32_t pixel (cairo_surface_t *s, int x, int y)
{
  cairo_surface_flush(s);
  const unsigned char *data = cairo_image_surface_get_data(s);
  return *reinterpret_cast<const uint32_t *>(
    data + y * cairo_image_surface_get_stride(s) + 4 * x) & 0xffffff;
}

bool near (uint32_t a, uint32_t b, int tolerance = 2)
{
  for (int shift = 0; shift < 24; shift += 8) {
    int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
    if (d > tolerance || d < -tolerance)
      return false;
  }
  return true;
}

uint32_t rgb (double r, double g, double b)
{
  auto c = [] (double v) { return uint32_t(lround(v * 255)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

// The share of the rectangle's pixels near rgb.
double share (cairo_surface_t *s, int x0, int y0, int x1, int y1,
              uint32_t rgb, int tolerance = 2)
{
  int n = 0, in = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++, n++)
      in += near(pixel(s, x, y), rgb, tolerance);
  return n ? double(in) / n : 0;
}

// The value at position i of a map.
Tag & at (Tag &map, Uw i)
{
  EXPECT_EQ(map.type, TAG_MAP);
  return map.data.map.value[i];
}

std::vector<F64> row_ys (Tag &rows)
{
  std::vector<F64> ys;
  for (List *r = rows.data.plist; r; r = list_next(r))
    ys.push_back(at(r->tag, 1).data.f64);
  return ys;
}

class DemoTest : public Started {
protected:
  // A cairo window of w x h over an image surface, with one scene.
  void open (U64 w, U64 h, U32 scenes = 1)
  {
    ASSERT_TRUE(window_cairo_init(&window_, 0, 0, w, h, nullptr, scenes));
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w),
                                          int(h));
    window_.handle = cairo_create(surface_);
    opened_ = true;
  }

  Sequence * scene (f_sequence load, f_sequence render, f_sequence unload)
  {
    return sequence_init(&window_.sequence[0], 0, "scene", load, render,
                         unload, &window_);
  }

  // The demo's files as the build makes them, beside the program.
  void link_files ()
  {
    fs::create_directory_symlink(fs::path(TYX_BUILD_DIR) / "img",
                                 dir_ / "img");
    fs::create_directory_symlink(fs::path(TYX_BUILD_DIR) / "fonts",
                                 dir_ / "fonts");
  }

  void TearDown () override
  {
    if (opened_) {
      window_cairo_clean(&window_);
      cairo_destroy(static_cast<cairo_t *>(window_.handle));
      cairo_surface_destroy(surface_);
    }
    window_cairo_demo_unload(&window_);
    Started::TearDown();
  }

  WindowCairo window_ = {};
  cairo_surface_t *surface_ = nullptr;
  bool opened_ = false;
};

TEST_F(DemoTest, BackgroundColoursFadeThroughTheTable)
{
  open(40, 30);
  Sequence *seq = scene(bg_rect_load, bg_rect_render, bg_rect_unload);
  ASSERT_TRUE(bg_rect_load(seq));
  const struct { F64 t; uint32_t colour; } cases[] = {
    {0, rgb(0, 0, 0)}, {0.5, rgb(0.5, 0, 0)}, {1, rgb(1, 0, 0)},
    {2.25, rgb(0.75, 1, 0)}, {7.5, rgb(0.5, 0.5, 0.5)}, {8, rgb(0, 0, 0)},
    {13, rgb(0, 0, 1)},
  };
  for (const auto &c : cases) {
    seq->t = c.t;
    ASSERT_TRUE(bg_rect_render(seq));
    EXPECT_TRUE(near(pixel(surface_, 0, 0), c.colour)) << c.t;
    EXPECT_TRUE(near(pixel(surface_, 39, 29), c.colour)) << c.t;
  }
  EXPECT_TRUE(bg_rect_unload(seq));
}

TEST_F(DemoTest, ToastersFillTheWindowWithRowsAndMoveThem)
{
  link_files();
  ASSERT_TRUE(cairo_sprite_init(&g_sprite_toaster, "img/flaps.png", 4, 1,
                                4)) << err();
  ASSERT_TRUE(cairo_sprite_init(&g_sprite_toast, "img/toast.png", 1, 1, 1));
  open(800, 600);
  Sequence *seq = scene(toasters_load, toasters_render, toasters_unload);
  ASSERT_TRUE(toasters_load(seq));
  Tag &toasters = at(seq->tag, 0), &toasts = at(seq->tag, 1);
  EXPECT_EQ(toasters.data.plist, nullptr);
  EXPECT_EQ(toasts.data.plist, nullptr);
  ASSERT_TRUE(toasters_render(seq));
  // Newest row first: the largest y leads.
  EXPECT_EQ(row_ys(toasts),
            (std::vector<F64>{580, 410, 240, 70, -100, -270, -440}));
  EXPECT_EQ(row_ys(toasters),
            (std::vector<F64>{1090, 920, 750, 580, 410, 240, 70}));
  for (Tag *rows : {&toasts, &toasters})
    for (List *r = rows->data.plist; r; r = list_next(r))
      EXPECT_EQ(list_length(at(r->tag, 0).data.plist), 1);
  // The toaster of the row at 410 starts at -150 and is drawn there.
  List *row = toasters.data.plist->next.data.plist->next.data.plist
    ->next.data.plist->next.data.plist;
  Tag &toaster = row->tag.data.map.value[0].data.plist->tag;
  EXPECT_EQ(at(toaster, 0).data.f64, -150);
  EXPECT_EQ(at(toaster, 1).data.f64, 410);
  // A second later it has moved by (80, -40); a toaster at x = 59
  // still holds the next one back, one at 61 lets it start.
  seq->dt = 1;
  ASSERT_TRUE(toasters_render(seq));
  EXPECT_EQ(at(toaster, 0).data.f64, -70);
  EXPECT_EQ(at(toaster, 1).data.f64, 370);
  Tag &items = row->tag.data.map.value[0];
  seq->dt = 0;
  at(toaster, 0).data.f64 = 59;
  ASSERT_TRUE(toasters_render(seq));
  EXPECT_EQ(list_length(items.data.plist), 1);
  at(toaster, 0).data.f64 = 61;
  ASSERT_TRUE(toasters_render(seq));
  ASSERT_EQ(list_length(items.data.plist), 2);
  EXPECT_EQ(at(items.data.plist->tag, 0).data.f64, -150);
  // A toast that falls past the bottom goes at once and its element is
  // dropped from the row at the next render.
  Tag &low = toasts.data.plist->tag;            // the row at 580
  Tag &toast = at(low, 0).data.plist->tag;
  at(toast, 0).data.f64 = 400;
  at(toast, 1).data.f64 = 599;
  seq->dt = 0.1;
  ASSERT_TRUE(toasters_render(seq));
  EXPECT_EQ(toast.type, TAG_VOID);
  ASSERT_TRUE(toasters_render(seq));
  for (List *i = at(low, 0).data.plist; i; i = list_next(i))
    EXPECT_EQ(i->tag.type, TAG_MAP);
  // Toasts and toasters are on the sky.
  ASSERT_TRUE(toasters_render(seq));
  uint32_t sky = rgb(0.7, 0.95, 1);
  double sky_share = share(surface_, 0, 0, 800, 600, sky);
  EXPECT_GT(sky_share, 0.5);
  EXPECT_LT(sky_share, 0.98);
}

TEST_F(DemoTest, ToastersWithoutSpritesShowTheSkyOnly)
{
  open(200, 100);
  Sequence *seq = scene(toasters_load, toasters_render, toasters_unload);
  ASSERT_TRUE(toasters_load(seq));
  ASSERT_TRUE(toasters_render(seq));
  EXPECT_EQ(at(seq->tag, 0).data.plist, nullptr);
  EXPECT_EQ(share(surface_, 0, 0, 200, 100, rgb(0.7, 0.95, 1)), 1.0);
}

// The flies' board: cell (x, y), x the column, y the row from the top.
U8 & cell (Sequence *seq, Uw x, Uw y)
{
  Uw address[2] = {x, y};
  return *static_cast<U8 *>(array_data(&at(seq->tag, 0).data.array,
                                       address));
}

int count (Sequence *seq, U8 item)
{
  int n = 0;
  for (Uw x = 0; x < 25; x++)
    for (Uw y = 0; y < 25; y++)
      n += cell(seq, x, y) == item;
  return n;
}

TEST_F(DemoTest, FliesStartWithABoardAndOneFlyAtTheEntrance)
{
  open(800, 600);
  Sequence *seq = scene(flies_load, flies_render, flies_unload);
  ASSERT_TRUE(flies_load(seq));
  EXPECT_EQ(at(seq->tag, 1).data.uw, 1u);    // in
  EXPECT_EQ(at(seq->tag, 2).data.uw, 0u);    // out
  EXPECT_EQ(at(seq->tag, 3).data.uw, 0u);    // t
  EXPECT_EQ(cell(seq, 12, 0), 2);
  EXPECT_EQ(cell(seq, 12, 24), 0);           // the exit
  EXPECT_EQ(cell(seq, 0, 5), 1);
  EXPECT_EQ(cell(seq, 24, 24), 1);
  EXPECT_EQ(cell(seq, 1, 12), 1);
  EXPECT_EQ(cell(seq, 13, 12), 0);
  EXPECT_EQ(cell(seq, 12, 6), 1);
  EXPECT_EQ(cell(seq, 12, 5), 0);
  EXPECT_EQ(cell(seq, 6, 18), 1);
  EXPECT_EQ(cell(seq, 5, 18), 0);
  EXPECT_EQ(count(seq, 2), 1);
  // Every render moves the one fly on and ages it. Where it ends is
  // chance: a fly moved into a later row is moved again when the scan
  // reaches it, and may come back to the entrance.
  ASSERT_TRUE(flies_render(seq));
  EXPECT_GE(at(seq->tag, 3).data.uw, 1u);
  for (int i = 0; i < 20; i++) {
    ASSERT_TRUE(flies_render(seq));
    EXPECT_EQ(count(seq, 2), 1);
  }
  // The board at the top, centred, in its colour, with blue walls.
  EXPECT_TRUE(near(pixel(surface_, 10, 300), rgb(0.5, 0.5, 0.5)));
  EXPECT_TRUE(near(pixel(surface_, 400, 420), rgb(0.6, 0.7, 0.9)));
  EXPECT_TRUE(near(pixel(surface_, 300, 10), rgb(0, 0, 1)));
}

TEST_F(DemoTest, AFlyLeavesByTheExitOrDiesWhereItIsStuck)
{
  open(800, 600);
  Sequence *seq = scene(flies_load, flies_render, flies_unload);
  struct Case {
    const char *name;
    Uw x, y, t;
    U8 there;       // the cell afterwards
    Uw in, out, t_after;
  };
  const Case cases[] = {
    {"at the exit", 12, 24, 50, 0, 2, 1, 0},
    {"stuck, young", 1, 1, 5, 2, 1, 0, 6},
    {"stuck, old", 1, 1, 200, 3, 2, 0, 0},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(flies_load(seq));
    cell(seq, 12, 0) = 0;
    // Walls all round (1, 1).
    cell(seq, 2, 1) = cell(seq, 1, 2) = cell(seq, 2, 2) = 1;
    cell(seq, c.x, c.y) = 2;
    at(seq->tag, 3).data.uw = c.t;
    ASSERT_TRUE(flies_render(seq)) << c.name;
    EXPECT_EQ(cell(seq, c.x, c.y), c.there) << c.name;
    EXPECT_EQ(at(seq->tag, 1).data.uw, c.in) << c.name;
    EXPECT_EQ(at(seq->tag, 2).data.uw, c.out) << c.name;
    EXPECT_EQ(at(seq->tag, 3).data.uw, c.t_after) << c.name;
    // A new fly waits at the entrance when the old one has gone.
    EXPECT_EQ(cell(seq, 12, 0), c.there == 2 ? 0 : 2) << c.name;
  }
}

TEST_F(DemoTest, FliesInALowWindowOrWithoutABoardDrawTheBackgroundOnly)
{
  open(200, 60);
  Sequence *seq = scene(flies_load, flies_render, flies_unload);
  ASSERT_TRUE(flies_load(seq));
  ASSERT_TRUE(flies_render(seq));
  EXPECT_EQ(at(seq->tag, 3).data.uw, 0u);
  EXPECT_EQ(share(surface_, 0, 0, 200, 60, rgb(0.5, 0.5, 0.5)), 1.0);
  // A board whose cells are gone is not read.
  window_.h = 600;
  array_free(&at(seq->tag, 0).data.array);
  ASSERT_TRUE(flies_render(seq));
  tag_clean(&seq->tag);
  tag_init_void(&seq->tag);
  ASSERT_TRUE(flies_render(seq));
  EXPECT_EQ(share(surface_, 0, 0, 200, 60, rgb(0.5, 0.5, 0.5)), 1.0);
}

#if FAULT_INJECTION && ! defined(TYX_DEBUG)
// Each allocation of the flies' load failing in turn: load answers
// false and render paints the background without reading a board.
TEST_F(DemoTest, FliesLoadAnswersFalseWhenMemoryRunsOut)
{
  open(200, 300);
  Sequence *seq = scene(flies_load, flies_render, flies_unload);
  ASSERT_TRUE(flies_load(seq));       // the keys' symbols are interned
  alloc_cache_close();                // every block comes from malloc
  int failures = 0;
  for (int n = 1; ; n++) {
    g_fail_at = n;
    g_counting = true;
    bool made = flies_load(seq);
    bool injected = g_fail_at == 0;
    g_counting = false;
    g_fail_at = 0;
    if (! injected)
      break;
    EXPECT_FALSE(made) << "allocation " << n;
    failures += ! made;
    ASSERT_TRUE(flies_render(seq)) << "allocation " << n;
    EXPECT_EQ(share(surface_, 0, 0, 200, 300, rgb(0.5, 0.5, 0.5)), 1.0);
    err();
  }
  EXPECT_GE(failures, 3);
}
#endif

TEST_F(DemoTest, StarsStreakOutwardsAndAreReborn)
{
  open(80, 60);
  Sequence *seq = scene(lightspeed_load, lightspeed_render,
                        lightspeed_unload);
  ASSERT_TRUE(lightspeed_load(seq));
  ASSERT_EQ(seq->tag.type, TAG_TUPLE);
  ASSERT_EQ(seq->tag.data.tuple.count, 1000u);
  seq->dt = 0.5;
  for (int frame = 0; frame < 3; frame++)
    ASSERT_TRUE(lightspeed_render(seq));
  for (Uw i = 0; i < 1000; i++) {
    Tag &star = seq->tag.data.tuple.tag[i];
    F64 speed = at(star, 0).data.f64, x = at(star, 1).data.f64,
      y = at(star, 2).data.f64;
    EXPECT_TRUE(speed == 0 || speed == 0.5 || speed == 1 || speed == 1.5);
    EXPECT_TRUE(x >= -1 && x <= 1 && y >= -1 && y <= 1);
  }
  // A black sky with white streaks.
  double black = share(surface_, 0, 0, 80, 60, 0, 8);
  EXPECT_GT(black, 0.3);
  EXPECT_LT(black, 1.0);
}

TEST_F(DemoTest, MandelbrotCentresOnClicksAndZoomsWithTheWheel)
{
  open(800, 600);
  Sequence *seq = scene(mandelbrot_f64_load, mandelbrot_f64_render,
                        mandelbrot_f64_unload);
  ASSERT_TRUE(mandelbrot_f64_load(seq));
  EXPECT_EQ(at(seq->tag, 3).data.f64, 0.01);
  ASSERT_TRUE(mandelbrot_f64_render(seq));
  EXPECT_EQ(at(seq->tag, 5).data.uw, 800u);   // the image's size
  EXPECT_EQ(at(seq->tag, 0).data.uw, 600u);
  // The point 0 at the centre is in the set; the corners are far out.
  EXPECT_EQ(pixel(surface_, 400, 300), 0u);
  EXPECT_EQ(pixel(surface_, 799, 0), 0xffffffu);
  EXPECT_EQ(pixel(surface_, 0, 0), 0xffffffu);
  // A click at the centre changes nothing; one 100 right and 10 below
  // moves the view there (y counts from the bottom).
  F64 &x = at(seq->tag, 1).data.f64, &y = at(seq->tag, 2).data.f64,
    &z = at(seq->tag, 3).data.f64;
  EXPECT_TRUE(mandelbrot_f64_button(seq, 1, 400, 300));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(mandelbrot_f64_button(seq, 1, 500, 290));
  EXPECT_DOUBLE_EQ(x, 1.0);
  EXPECT_DOUBLE_EQ(y, 0.1);
  for (U8 b : {2, 3, 6})
    EXPECT_TRUE(mandelbrot_f64_button(seq, b, 0, 0));
  EXPECT_DOUBLE_EQ(x, 1.0);
  EXPECT_DOUBLE_EQ(z, 0.01);
  // The clicked pixel is the new centre: the point 0 is now 100 to the
  // left of it and 10 below.
  ASSERT_TRUE(mandelbrot_f64_render(seq));
  EXPECT_EQ(at(seq->tag, 6).data.f64, 1.0);
  EXPECT_EQ(pixel(surface_, 300, 290), 0u);
  EXPECT_TRUE(near(pixel(surface_, 400, 300), 0xffffff));
  // The wheel: two steps in halve the scale, two out double it.
  mandelbrot_f64_button(seq, 4, 0, 0);
  mandelbrot_f64_button(seq, 4, 0, 0);
  EXPECT_NEAR(z, 0.005, 1e-15);
  mandelbrot_f64_button(seq, 5, 0, 0);
  mandelbrot_f64_button(seq, 5, 0, 0);
  EXPECT_NEAR(z, 0.01, 1e-15);
  // A new window size computes a new image.
  window_.w = 400;
  ASSERT_TRUE(mandelbrot_f64_render(seq));
  EXPECT_EQ(at(seq->tag, 5).data.uw, 400u);
  EXPECT_TRUE(mandelbrot_f64_unload(seq));
}

class DriverTest : public DemoTest {
protected:
  void TearDown () override
  {
    g_tyx_exit_code = 1;
    DemoTest::TearDown();
  }

  // Moves the current scene's start back by seconds.
  void age (time_t seconds)
  {
    window_.sequence[window_.sequence_pos].t0.tv_sec -= seconds;
  }
};

TEST_F(DriverTest, LoadWantsFiveScenesAndTheFont)
{
  open(80, 60, 3);
  window_.load = window_cairo_demo_load;
  EXPECT_FALSE(window_cairo_demo_load(&window_));
  EXPECT_EQ(err(), "window_cairo_demo_load: window->sequence_count = "
            "(U32) 3\n");
  // The context open made stays the window's, for TearDown to release.
  void *handle = window_.handle;
  window_cairo_clean(&window_);
  ASSERT_TRUE(window_cairo_init(&window_, 0, 0, 80, 60, nullptr, 5));
  window_.handle = handle;
  EXPECT_FALSE(window_cairo_demo_load(&window_));
  EXPECT_EQ(err(), "cairo_font_init: file not found: "
            "fonts/Courier New/Courier New.ttf\n");
}

TEST_F(DriverTest, TheDemoPlaysItsScenesWithTheOverlay)
{
  link_files();
  open(800, 600, WINDOW_CAIRO_DEMO_SEQUENCE_COUNT);
  ASSERT_TRUE(window_cairo_demo_load(&window_)) << err();
  EXPECT_EQ(out(), "01. Background rectangles\n");
  const char *titles[] = {"01. Background rectangles", "02. Lightspeed",
                          "03. Toasters", "04. Flies",
                          "05. Mandelbrot (f64)"};
  const F64 durations[] = {8, 20, 60, 60, 3600};
  for (int i = 0; i < 5; i++) {
    EXPECT_STREQ(window_.sequence[i].title, titles[i]);
    EXPECT_EQ(window_.sequence[i].duration, durations[i]);
  }
  EXPECT_EQ(window_.sequence[4].button, mandelbrot_f64_button);
  EXPECT_EQ(g_sprite_toaster.frame_count, 4u);
  // Halfway through the scene the bar is half drawn: black in a white
  // border, 12 points above the bottom edge.
  age(4);
  ASSERT_TRUE(window_cairo_demo_render(&window_));
  EXPECT_TRUE(near(pixel(surface_, 19, 589), 0xffffff));
  EXPECT_TRUE(near(pixel(surface_, 200, 588), 0xffffff));
  EXPECT_EQ(pixel(surface_, 200, 590), 0u);
  EXPECT_EQ(pixel(surface_, 379, 590), 0u);
  EXPECT_FALSE(near(pixel(surface_, 500, 590), 0, 8));
  // The title, outlined, sits in the bottom left corner above the bar;
  // the frame rate at the top left.
  EXPECT_GT(share(surface_, 18, 560, 300, 582, 0, 16), 0.05);
  EXPECT_GT(share(surface_, 18, 560, 300, 582, 0xffffff, 16), 0.05);
  EXPECT_GT(share(surface_, 18, 18, 120, 42, 0, 16), 0.05);
  // Keys: another key is only printed; Left from the first scene goes
  // to the last, Right from the last back to the first.
  EXPECT_TRUE(window_cairo_demo_key(&window_, XKB_KEY_a));
  EXPECT_EQ(out(), "tyx_window_cairo_demo_key: 97 a\n");
  EXPECT_TRUE(window_cairo_demo_key(&window_, XKB_KEY_Left));
  EXPECT_EQ(window_.sequence_pos, 4u);
  EXPECT_EQ(out(), "05. Mandelbrot (f64)\n");
  ASSERT_TRUE(window_cairo_demo_render(&window_));
  // Buttons are printed; on the Mandelbrot scene a click recentres.
  EXPECT_TRUE(window_cairo_demo_button(&window_, 1, 500, 300));
  EXPECT_EQ(out(), "tyx_window_cairo_demo_button: 1 (500, 300)\n");
  EXPECT_EQ(at(window_.sequence[4].tag, 1).data.f64, 1.0);
  EXPECT_TRUE(window_cairo_demo_key(&window_, XKB_KEY_Right));
  EXPECT_EQ(window_.sequence_pos, 0u);
  EXPECT_TRUE(window_cairo_demo_button(&window_, 3, 1, 2));
  EXPECT_EQ(out(), "01. Background rectangles\n"
            "tyx_window_cairo_demo_button: 3 (1, 2)\n");
  EXPECT_TRUE(window_cairo_demo_resize(&window_, 10, 10));
  // Every scene draws through the driver.
  for (U32 i = 0; i < 5; i++) {
    ASSERT_TRUE(window_cairo_demo_render(&window_)) << i;
    ASSERT_TRUE(window_cairo_demo_key(&window_, XKB_KEY_Right)) << i;
  }
  // q and Escape end the loop with exit status 0.
  for (U32 key : {XKB_KEY_q, XKB_KEY_Escape}) {
    g_tyx_exit_code = 1;
    EXPECT_FALSE(window_cairo_demo_key(&window_, key));
    EXPECT_EQ(g_tyx_exit_code, 0);
  }
}

TEST_F(DriverTest, TheBarFollowsAResizedWindow)
{
  link_files();
  open(1000, 700, WINDOW_CAIRO_DEMO_SEQUENCE_COUNT);
  ASSERT_TRUE(window_cairo_demo_load(&window_));
  age(6);
  ASSERT_TRUE(window_cairo_demo_render(&window_));
  // Three quarters of (w - 40) + 2 from x = 19, 12 points above the
  // bottom of the taller window.
  EXPECT_TRUE(near(pixel(surface_, 19, 689), 0xffffff));
  EXPECT_TRUE(near(pixel(surface_, 700, 688), 0xffffff));
  EXPECT_EQ(pixel(surface_, 700, 690), 0u);
  EXPECT_FALSE(near(pixel(surface_, 900, 689), 0xffffff));
  EXPECT_FALSE(near(pixel(surface_, 900, 690), 0, 8));
}

} // namespace
