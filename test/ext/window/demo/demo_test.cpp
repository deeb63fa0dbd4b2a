// The OpenGL ES demo scenes, each run in a headless OpenGL ES context
// with a scene clock set by the test, and looked at through the
// framebuffer read back (kept as PNG in the build folder's png/).
#include <cmath>
#include <fstream>
#include "ext_library.h"
#include "gles_context.h"
#include "gl/camera.h"
#include "window/demo/window_demo.h"

namespace {

const char *MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char *EARTH = TYX_BUILD_DIR "/img/earth.png";

constexpr Rgba BLACK = {0, 0, 0, 255};
constexpr Rgba WHITE = {255, 255, 255, 255};

// The scenes' globals filled as a driving program fills them, in a
// window of W x H points over a framebuffer of the same size.
class DemoTest : public ExtLibrary {
protected:
  DemoTest () { module_library_ = true; }

  void SetUp () override
  {
    ExtLibrary::SetUp();
    // The meshes are arrays of the module library's struct types.
    install("libtyx_gl", {"vec3.tyx", "mat4.tyx", "gl/vertex.tyx",
                          "gl/triangle.tyx", "gl/object.tyx",
                          "gl/sphere.tyx"}, {"GL.Sphere"});
    // The scenes' own fonts and pictures, found along the search path
    // as from the build tree.
    for (const char *d : {"fonts", "img"})
      std::filesystem::create_symlink(std::string(TYX_BUILD_DIR) + "/" + d,
                                      dir_ / d);
    std::string why;
    ASSERT_TRUE(gl_.open(W, H, &why)) << why;
    ASSERT_TRUE(window_init(&window_, 0, 0, W, H, "demo", 1));
    window_.pixel_w = W;
    window_.pixel_h = H;
    seq_ = window_.sequence;
    sequence_init(seq_, 0, nullptr, nullptr, nullptr, nullptr, &window_);
    ASSERT_TRUE(gl_ortho_init(&g_ortho));
    gl_ortho_resize(&g_ortho, 0, W, 0, H, -1, 1);
  }

  void TearDown () override
  {
    window_clean(&window_);
    gl_ortho_clean(&g_ortho);
    gl_.close();
    ExtLibrary::TearDown();
  }

  Image look (const char *name)
  {
    Image image = gl_.read();
    image.write_png(png_path(name));
    return image;
  }

  void size (U64 w, U64 h)
  {
    window_.w = window_.pixel_w = w;
    window_.h = window_.pixel_h = h;
  }

  static constexpr int W = 160;
  static constexpr int H = 120;
  GlesContext gl_;
  Window window_;
  Sequence *seq_ = nullptr;
};

TEST_F(DemoTest, TheBackgroundRunsThroughTheColoursOnceASecond)
{
  const struct {
    double t;
    Rgba colour;
  } cases[] = {
    {0, {0, 0, 0, 255}},
    {0.5, {128, 0, 0, 255}},
    {1, {255, 0, 0, 255}},
    {2.25, {191, 255, 0, 255}},
    {7.5, {128, 128, 128, 255}},
    {8, {0, 0, 0, 255}},
  };
  ASSERT_TRUE(bg_rect_load(seq_));
  for (const auto &c : cases) {
    seq_->t = c.t;
    ASSERT_TRUE(bg_rect_render(seq_));
    Image image = gl_.read();
    EXPECT_GT(image.share(0, 0, W, H, c.colour, 1), 0.999) << "t = " << c.t;
  }
  EXPECT_TRUE(bg_rect_unload(seq_));
}

TEST_F(DemoTest, ThePlayerCannotBeEntered)
{
  EXPECT_FALSE(player_load(seq_));
  EXPECT_TRUE(player_render(seq_));
  EXPECT_TRUE(player_unload(seq_));
  // A window switched to it fails at its load.
  sequence_init(seq_, 0, "player", player_load, player_render,
                player_unload, &window_);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(window_set_sequence_pos(&window_, 0));
  testing::internal::GetCapturedStdout();
}

// The stars made so far: the elements of the state that are maps.
Uw stars (const Sequence *seq)
{
  Uw n = 0;
  for (Uw i = 0; i < seq->tag.data.tuple.count; i++)
    n += seq->tag.data.tuple.tag[i].type == TAG_MAP;
  return n;
}

TEST_F(DemoTest, LightspeedMakesAStarPer200SquarePointsAsTheLinesAllow)
{
  ASSERT_TRUE(gl_lines_init(&g_lines_stars));
  ASSERT_TRUE(gl_lines_allocate(&g_lines_stars, 10000));
  size(800, 600);
  ASSERT_TRUE(lightspeed_load(seq_));
  EXPECT_EQ(stars(seq_), 2400u);
  size(W, H);
  seq_->dt = 0.5;
  for (int i = 0; i < 20; i++)
    ASSERT_TRUE(lightspeed_render(seq_));
  Image image = look("lightspeed.png");
  EXPECT_GT(image.share(0, 0, W, H, BLACK, 8), 0.5);
  EXPECT_LT(image.share(0, 0, W, H, BLACK, 8), 0.999);
  // A larger window makes the stars it lacks as it renders.
  size(2000, 1000);
  ASSERT_TRUE(lightspeed_render(seq_));
  EXPECT_EQ(stars(seq_), 10000u);
  // Beyond what the line set holds, the count stops there instead of
  // writing past its vertices.
  size(4000, 4000);
  ASSERT_TRUE(lightspeed_render(seq_));
  EXPECT_EQ(stars(seq_), 10000u);
  EXPECT_TRUE(lightspeed_unload(seq_));
  gl_lines_clean(&g_lines_stars);
}

TEST_F(DemoTest, TheMandelbrotSetIsBlackAtItsCentreAndMovesByButton)
{
  ASSERT_TRUE(mandelbrot_f64_load(seq_)) << err();
  ASSERT_TRUE(mandelbrot_f64_render(seq_)) << err();
  Image image = look("mandelbrot.png");
  // The point 0 is in the set; the text's outline is white.
  EXPECT_TRUE(near(image.at(W / 2, H / 2), BLACK, 2));
  EXPECT_GT(image.share(0, 0, W, 60, WHITE, 2), 0.02);
  std::string e = err();
  EXPECT_NE(e.find("mandelbrot_f64_resize: (U64) 160 x (U64) 120\n"),
            std::string::npos) << e;
  EXPECT_NE(e.find("mandelbrot_f64_update: 160 x 120\n"), std::string::npos);
  // In a window of 500 x 500, a pixel 250 out of 0.01 each is more than
  // 2 from 0: white (the image's row 0 is the bottom of the window).
  size(500, 500);
  ASSERT_TRUE(mandelbrot_f64_render(seq_));
  const U8 *pixels = static_cast<const U8 *>(
    seq_->tag.data.map.value[4].data.array.data);
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[(250 * 500 + 250) * 4], 0);
  EXPECT_EQ(pixels[(250 * 500 + 250) * 4 + 3], 255);
  size(W, H);
  ASSERT_TRUE(mandelbrot_f64_render(seq_));
  err();
  // A second frame of the same view computes nothing.
  ASSERT_TRUE(mandelbrot_f64_render(seq_));
  EXPECT_EQ(err(), "");
  Tag *m = &seq_->tag;
  F64 &next_x = m->data.map.value[1].data.f64;
  F64 &next_y = m->data.map.value[2].data.f64;
  F64 &next_z = m->data.map.value[3].data.f64;
  EXPECT_TRUE(mandelbrot_f64_button(seq_, 1, W / 2, H / 2));
  EXPECT_EQ(next_x, 0);
  EXPECT_EQ(next_y, 0);
  EXPECT_TRUE(mandelbrot_f64_button(seq_, 1, W / 2 + 100, H / 2 - 10));
  EXPECT_DOUBLE_EQ(next_x, 1.0);
  EXPECT_DOUBLE_EQ(next_y, -0.1);
  EXPECT_TRUE(mandelbrot_f64_button(seq_, 4, 0, 0));
  EXPECT_TRUE(mandelbrot_f64_button(seq_, 4, 0, 0));
  EXPECT_DOUBLE_EQ(next_z, 0.005);
  EXPECT_TRUE(mandelbrot_f64_button(seq_, 5, 0, 0));
  EXPECT_TRUE(mandelbrot_f64_button(seq_, 5, 0, 0));
  EXPECT_TRUE(mandelbrot_f64_button(seq_, 2, 0, 0));
  EXPECT_TRUE(mandelbrot_f64_button(seq_, 3, 0, 0));
  EXPECT_DOUBLE_EQ(next_z, 0.01);
  ASSERT_TRUE(mandelbrot_f64_render(seq_));
  EXPECT_NE(err().find("mandelbrot_f64_update: 160 x 120\n"),
            std::string::npos);
  EXPECT_TRUE(mandelbrot_f64_unload(seq_));
}

TEST_F(DemoTest, ToastersFillTheSkyWithRowsAndDrawOnlyTheSkyWithoutASprite)
{
  ASSERT_TRUE(toasters_load(seq_));
  seq_->dt = 0.01;
  // No toaster sprite: no height to space the rows by.
  ASSERT_TRUE(toasters_render(seq_));
  Image sky = look("toasters_sky.png");
  EXPECT_GT(sky.share(0, 0, W, H, {179, 242, 255, 255}, 2), 0.999);
  EXPECT_EQ(seq_->tag.data.map.value[0].data.plist, nullptr);
  ASSERT_TRUE(gl_sprite_init(&g_sprite_toaster, EARTH, 4, 1, 4, 0.25f));
  ASSERT_TRUE(gl_sprite_init(&g_sprite_toast, EARTH, 1, 1, 1, 0.1f));
  size(800, 600);
  ASSERT_TRUE(toasters_render(seq_));
  // Rows 0.8 P apart: toasts until one reaches H - 0.4 P, toasters
  // until one reaches H + W/2 + 0.8 P, each row with one item.
  F64 p = g_sprite_toaster.pt_h;
  Uw toaster_rows = 0, toast_rows = 0;
  F64 first_toaster_y = 0;
  for (List *r = seq_->tag.data.map.value[0].data.plist; r; r = list_next(r)) {
    if (! toaster_rows)
      first_toaster_y = r->tag.data.map.value[1].data.f64;
    toaster_rows++;
  }
  for (List *r = seq_->tag.data.map.value[1].data.plist; r; r = list_next(r))
    toast_rows++;
  EXPECT_GE(first_toaster_y, 600 + 400 + 0.8 * p);
  EXPECT_EQ(toaster_rows, Uw(std::ceil((1000 + 0.8 * p - (-40 - 0.8 * p)) /
                                       (0.8 * p))));
  EXPECT_GT(toast_rows, 0u);
  size(W, H);
  ASSERT_TRUE(toasters_render(seq_));
  look("toasters.png");
  EXPECT_TRUE(toasters_unload(seq_));
  gl_sprite_clean(&g_sprite_toaster);
  gl_sprite_clean(&g_sprite_toast);
}

TEST_F(DemoTest, FliesEnterTheBoardAndCountThemselves)
{
  ASSERT_TRUE(gl_font_init(&g_font_flies, MONO, 1));
  ASSERT_TRUE(gl_sprite_init(&g_sprite_fly, EARTH, 1, 1, 1, 0.05f));
  ASSERT_TRUE(gl_sprite_init(&g_sprite_dead_fly, EARTH, 1, 1, 1, 0.05f));
  ASSERT_TRUE(flies_load(seq_));
  Tag *m = &seq_->tag;
  EXPECT_EQ(m->data.map.value[1].data.uw, 1u);
  EXPECT_EQ(m->data.map.value[2].data.uw, 0u);
  const Uw entrance[] = {12, 0};
  EXPECT_EQ(*static_cast<U8 *>(array_data(&m->data.map.value[0].data.array,
                                          entrance)), 2);
  EXPECT_STREQ(g_text_flies_in.str.ptr, "In 0");
  ASSERT_TRUE(flies_render(seq_));
  EXPECT_STREQ(g_text_flies_in.str.ptr, "In 1");
  // A fly lives 200 visits at most: after a few hundred frames some
  // have died or left, and exactly one is alive.
  for (int i = 0; i < 600; i++)
    ASSERT_TRUE(flies_render(seq_));
  Image image = look("flies.png");
  EXPECT_GT(m->data.map.value[1].data.uw, 1u);
  int alive = 0;
  for (Uw x = 0; x < 25; x++)
    for (Uw y = 0; y < 25; y++) {
      const Uw at[] = {x, y};
      alive += *static_cast<U8 *>(array_data(&m->data.map.value[0].data.array,
                                             at)) == 2;
    }
  EXPECT_EQ(alive, 1);
  // Grey under the counters, blue walls on the board.
  EXPECT_GT(image.share(0, H - 20, W, H, {128, 128, 128, 255}, 2), 0.99);
  EXPECT_GT(image.share(0, 0, W, H, {0, 0, 255, 255}, 2), 0.02);
  // A state of another shape draws the grey only, and fails.
  tag_void(m);
  EXPECT_FALSE(flies_render(seq_));
  EXPECT_TRUE(flies_unload(seq_));
  gl_sprite_clean(&g_sprite_fly);
  gl_sprite_clean(&g_sprite_dead_fly);
  gl_font_clean(&g_font_flies);
}

class EarthTest : public DemoTest {
protected:
  void SetUp () override
  {
    DemoTest::SetUp();
    ASSERT_TRUE(gl_sprite_init(&g_sprite_earth, EARTH, 1, 1, 1, 1));
  }

  void TearDown () override
  {
    gl_sprite_clean(&g_sprite_earth);
    DemoTest::TearDown();
  }
};

// The resident set of the process, in KiB.
long resident_kib ()
{
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  return 0;
}

TEST_F(EarthTest, TheGlobeIsLitOnOneSideAndLeavingReleasesIt)
{
  ASSERT_TRUE(earth_load(seq_)) << err();
  seq_->t = 1;
  seq_->dt = 0.01;
  ASSERT_TRUE(earth_render(seq_));
  Image image = look("earth.png");
  EXPECT_TRUE(near(image.at(1, 1), BLACK, 2));
  EXPECT_LT(image.share(W / 4, H / 4, 3 * W / 4, 3 * H / 4, BLACK, 8), 0.9);
  Tag *m = &seq_->tag;
  GLCamera *camera = static_cast<GLCamera *>(m->data.map.value[0].data.ptr_free);
  U32 program = camera->gl_shader_program;
  GLint deleted = GL_TRUE;
  glGetProgramiv(program, GL_DELETE_STATUS, &deleted);
  EXPECT_EQ(deleted, GL_FALSE);
  EXPECT_TRUE(earth_unload(seq_));
  // Deleted, though still in use until another program takes its place.
  glGetProgramiv(program, GL_DELETE_STATUS, &deleted);
  EXPECT_EQ(deleted, GL_TRUE);
  glUseProgram(0);
  EXPECT_FALSE(glIsProgram(program));
  EXPECT_EQ(seq_->tag.type, TAG_VOID);
  // A hundred entries leave the process as it was, give or take. The
  // address sanitizer keeps freed blocks in quarantine: its resident
  // memory grows whatever the process releases.
  ASSERT_TRUE(earth_load(seq_));
  ASSERT_TRUE(earth_unload(seq_));
  long before = resident_kib();
  for (int i = 0; i < 100; i++) {
    ASSERT_TRUE(earth_load(seq_));
    ASSERT_TRUE(earth_unload(seq_));
  }
#if ! defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(resident_kib() - before, 20000);
#else
  (void) before;
#endif
}

TEST_F(EarthTest, AStateOfAnotherShapeIsRefused)
{
  ASSERT_TRUE(earth_load(seq_));
  Tag *m = &seq_->tag;
  void *camera = m->data.map.value[0].data.ptr_free;
  // The camera held as a plain pointer.
  m->data.map.value[0].type = TAG_PTR;
  EXPECT_FALSE(earth_render(seq_));
  EXPECT_EQ(err(), "earth_render: invalid map\n");
  m->data.map.value[0].type = TAG_PTR_FREE;
  EXPECT_EQ(m->data.map.value[0].data.ptr_free, camera);
  EXPECT_TRUE(earth_unload(seq_));
  EXPECT_FALSE(earth_render(seq_));
  EXPECT_EQ(err(), "earth_render: invalid seq->tag\n");
}

// Columns and texts of the screen.
Uw columns (const Tag *screen)
{
  Uw n = 0;
  for (List *c = screen->data.plist; c; c = list_next(c))
    n++;
  return n;
}

TEST_F(DemoTest, TheMatrixHasAColumnPer20PointsOfWidth)
{
  // The scene draws with the projection the program's last frame of
  // the renderer gave.
  gl_ortho_render(&g_ortho);
  gl_ortho_render_end(&g_ortho);
  size(810, 600);
  ASSERT_TRUE(matrix_load(seq_)) << err();
  ASSERT_TRUE(matrix_render(seq_));
  EXPECT_EQ(columns(&seq_->tag), 41u);
  size(790, 600);
  ASSERT_TRUE(matrix_render(seq_));
  EXPECT_EQ(columns(&seq_->tag), 40u);
  // Texts fall once the step interval has passed: a text starts above
  // the window, its lower edge its gap over the top.
  Tag *text = &seq_->tag.data.plist->tag.data.plist->tag;
  F32 y = text->data.map.value[2].data.f32;
  GLVText *vtext = static_cast<GLVText *>(text->data.map.value[1].data.ptr);
  EXPECT_FLOAT_EQ(y, 600 + vtext->pt_h + text->data.map.value[0].data.f32);
  seq_->t = 0.1;
  ASSERT_TRUE(matrix_render(seq_));
  EXPECT_EQ(text->data.map.value[2].data.f32, y);
  seq_->t = 0.1001;
  ASSERT_TRUE(matrix_render(seq_));
  EXPECT_EQ(text->data.map.value[2].data.f32, y - 20);
  // Drawn in a small window for a look: green glyphs on black.
  size(W, H);
  for (int i = 0; i < 60; i++) {
    seq_->t += 0.2;
    ASSERT_TRUE(matrix_render(seq_));
  }
  Image image = look("matrix.png");
  int green = 0, dark = 0;
  for (int yy = 0; yy < H; yy++)
    for (int x = 0; x < W; x++) {
      Rgba p = image.at(x, yy);
      green += p.g > 100 && p.r < 60 && p.b < 60;
      dark += p.r < 8 && p.g < 8 && p.b < 8;
    }
  EXPECT_GT(green, 50);
  EXPECT_GT(dark, W * H / 3);
  // A screen made again lets go of its texts.
  EXPECT_TRUE(matrix_screen_init(&seq_->tag));
  EXPECT_EQ(columns(&seq_->tag), 0u);
  EXPECT_TRUE(matrix_unload(seq_));
  EXPECT_EQ(seq_->tag.type, TAG_VOID);
}

// The debug build aborts after the message instead.
#ifndef TYX_DEBUG
TEST_F(DemoTest, MatrixFunctionsRefuseTagsOfAnotherKind)
{
  Tag t;
  tag_init_uw(&t, 1);
  EXPECT_FALSE(matrix_screen_render(seq_, &t));
  EXPECT_FALSE(matrix_column_render(seq_, &t));
  matrix_column_clean(&t);
  matrix_text_clean(&t);
  EXPECT_EQ(err(), "matrix_screen_render: invalid tag\n"
            "matrix_column_render: invalid tag\n"
            "matrix_column_clean: invalid tag\n"
            "matrix_text_clean: invalid tag\n");
}
#endif

} // namespace
