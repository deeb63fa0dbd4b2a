// The renderers in a headless OpenGL ES context: the lit camera over a
// sphere, the 2-D renderer's rectangles and texts, text textures in
// DejaVu Sans horizontally and as columns. The PNGs of what was drawn
// go to the build folder's png/.
#include <algorithm>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "ext_library.h"
#include "gl/camera.h"
#include "gl/font.h"
#include "gl/ortho.h"
#include "gl/shapes.h"
#include "gles_context.h"

namespace {

const char *sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

constexpr Rgba background = {0, 0, 64, 255};
constexpr Rgba red = {255, 0, 0, 255};

class Render : public ExtLibrary {
protected:
  void SetUp () override
  {
    ExtLibrary::SetUp();
    install("libtyx_gl",
            {"vec2.tyx", "vec3.tyx", "dvec2.tyx", "dvec3.tyx", "mat4.tyx",
             "gl/vertex.tyx", "gl/triangle.tyx", "gl/object.tyx"},
            {"GL.Object"});
    std::string why;
    ASSERT_TRUE(gles_.open(200, 200, &why)) << why;
    gles_.clear(background);
  }

  void TearDown () override
  {
    gles_.close();
    ExtLibrary::TearDown();
  }

  void save (const Image &image, const char *name)
  {
    EXPECT_TRUE(image.write_png(png_path(name))) << name;
  }

  GlesContext gles_;
};

TEST_F(Render, AspectRatio)
{
  GLCamera c = {};
  const struct { U64 w, h; F32 ratio; } cases[] = {
    {0, 0, 1}, {1920, 1080, 1.7777778f}, {0, 4, 0.25f}, {3, 0, 3},
  };
  for (const auto &k : cases)
    EXPECT_EQ(gl_camera_set_aspect_ratio(&c, k.w, k.h)->aspect_ratio,
              k.ratio) << k.w << "x" << k.h;
}

// A sphere lit from the left by the default light: bright on the left,
// black on the right, where no light reaches (no ambient term).
TEST_F(Render, LitSphere)
{
  GLCamera *camera = gl_camera_new(200, 200);
  ASSERT_TRUE(camera) << err();
  EXPECT_EQ(camera->fov, 90);
  EXPECT_EQ(camera->light_count, 1u);
  EXPECT_EQ(camera->rotation.x, 1.5707964f);
  GLSphere sphere;
  ASSERT_EQ(gl_sphere_init(&sphere, 64, 32), &sphere);
  gl_object_update(&sphere.object);
  mat4_init_scale(&camera->model_matrix, 5, 5, 5);
  glEnable(GL_DEPTH_TEST);
  gl_camera_render(camera);
  gl_sphere_render(&sphere);
  gl_camera_render_end(camera);
  Image image = gles_.read();
  save(image, "lit_sphere");
  // Radius 5 at distance 10, scale cot(45) = 0.6174: about 31 pixels.
  EXPECT_GT(image.at(75, 100).r, 120);
  EXPECT_TRUE(near(image.at(125, 100), {0, 0, 0, 255}, 4));
  EXPECT_TRUE(near(image.at(100, 20), background));
  EXPECT_TRUE(near(image.at(10, 100), background));
  // Rendering again without changes draws the same: nothing
  // accumulates in the matrices.
  Mat4 projection = camera->projection_matrix, view = camera->view_matrix;
  gles_.clear(background);
  gl_camera_render(camera);
  EXPECT_EQ(memcmp(&projection, &camera->projection_matrix, sizeof(Mat4)), 0);
  EXPECT_EQ(memcmp(&view, &camera->view_matrix, sizeof(Mat4)), 0);
  gl_sphere_render(&sphere);
  EXPECT_EQ(gles_.read().rgba, image.rgba);

  // Without lights: the plain colour, white, unlit.
  camera->light_count = 0;
  gles_.clear(background);
  gl_camera_render(camera);
  gl_sphere_render(&sphere);
  image = gles_.read();
  EXPECT_TRUE(near(image.at(125, 100), {255, 255, 255, 255}));

  // A count past the 16 slots reads only the 16.
  camera->light_count = 1000;
  gl_camera_render(camera);
  GLint uploaded = -1;
  glGetUniformiv(camera->gl_shader_program, camera->light_count_loc,
                 &uploaded);
  EXPECT_EQ(uploaded, 16);
  EXPECT_EQ(camera->light_count, 1000u);
  gl_camera_render_end(camera);
  gl_sphere_clean(&sphere);
  gl_camera_delete(camera);
  glDisable(GL_DEPTH_TEST);
  EXPECT_EQ(err(), "");
}

TEST_F(Render, CameraFailures)
{
  GLCamera c = {};
  gl_camera_render(&c);
  EXPECT_EQ(err(), "gl_camera_render: shader program is 0!\n");
  const char *saved = g_gl_camera_fragment_shader_src;
  g_gl_camera_fragment_shader_src = "#version 300 es\nnot glsl\n";
  EXPECT_EQ(gl_camera_new(4, 4), nullptr);
  g_gl_camera_fragment_shader_src = saved;
  EXPECT_EQ(err().rfind("gl_camera_init: fragment shader compilation "
                        "failed: ", 0), 0u);
}

class Ortho : public Render {
protected:
  void SetUp () override
  {
    Render::SetUp();
    ASSERT_TRUE(ortho_ = gl_ortho_new()) << err();
    gl_ortho_resize(ortho_, 0, 200, 0, 200, -1, 1);
  }

  void TearDown () override
  {
    gl_ortho_delete(ortho_);
    Render::TearDown();
  }

  GLOrtho *ortho_ = nullptr;
};

TEST_F(Ortho, RectangleAndModelMatrix)
{
  gl_ortho_render(ortho_);
  Mat4 before;
  mat4_translate(mat4_init_identity(&ortho_->model_matrix), 10, 0, 0);
  before = ortho_->model_matrix;
  gl_ortho_update_model_matrix(ortho_);
  gl_ortho_color(ortho_, 1, 0, 0, 1);
  gl_ortho_rect(ortho_, 40, 50, 100, 60);
  // Zero width: nothing.
  gl_ortho_rect(ortho_, 0, 150, 0, 40);
  EXPECT_EQ(memcmp(&before, &ortho_->model_matrix, sizeof(Mat4)), 0);
  F32 uploaded[16];
  glGetUniformfv(ortho_->gl_shader_program, ortho_->model_matrix_loc,
                 uploaded);
  EXPECT_EQ(memcmp(uploaded, before.m, sizeof(uploaded)), 0);
  gl_ortho_render_end(ortho_);
  Image image = gles_.read();
  save(image, "ortho_rect");
  // x 50 to 150, y 50 to 110 from the bottom: rows 90 to 150 from the
  // top.
  EXPECT_GT(image.share(52, 92, 148, 148, red), 0.999);
  EXPECT_GT(image.share(0, 0, 200, 88, background), 0.999);
  EXPECT_GT(image.share(0, 152, 200, 200, background), 0.999);
  EXPECT_GT(image.share(0, 92, 48, 148, background), 0.999);
  EXPECT_EQ(err(), "");
}

TEST_F(Ortho, ABrokenShaderStillGivesARenderer)
{
  const char *saved = g_gl_ortho_vertex_shader_src;
  g_gl_ortho_vertex_shader_src = "#version 300 es\nnot glsl\n";
  GLOrtho *broken = gl_ortho_new();
  g_gl_ortho_vertex_shader_src = saved;
  ASSERT_TRUE(broken);
  std::string e = err();
  EXPECT_EQ(e.rfind("gl_ortho_init: shader compilation failed: ", 0), 0u);
  EXPECT_NE(e.find("gl_ortho_init: program linking failed: "),
            std::string::npos);
  EXPECT_EQ(broken->projection_matrix_loc, -1);
  gl_ortho_delete(broken);
}

class Texts : public Ortho {
protected:
  void SetUp () override
  {
    Ortho::SetUp();
    ASSERT_EQ(gl_font_init(&font_, sans, 1), &font_) << err();
    gl_font_set_size(&font_, 20);
  }

  void TearDown () override
  {
    gl_font_clean(&font_);
    Ortho::TearDown();
  }

  // pix_w and pix_h of a text rendered alone.
  std::pair<U64, U64> size (const char *s)
  {
    GLText t;
    gl_text_init_1(&t, &font_, s);
    EXPECT_TRUE(gl_text_render_to_texture(&t));
    std::pair<U64, U64> r = {t.pix_w, t.pix_h};
    gl_text_clean(&t);
    return r;
  }

  GLFont font_ = {};
};

TEST_F(Texts, Layout)
{
  auto [a_w, line] = size("A");
  auto [v_w, v_h] = size("V");
  EXPECT_EQ(v_h, line);
  EXPECT_GT(line, 15u);
  // A negative kerning pair.
  EXPECT_LT(size("AV").first, a_w + v_w);
  EXPECT_EQ(size("AV").second, line);
  EXPECT_EQ(size("A\nV"), std::make_pair(std::max(a_w, v_w), 2 * line));
  EXPECT_EQ(size("\n"), std::make_pair(U64(0), 2 * line));
  EXPECT_EQ(size("A\n"), std::make_pair(a_w, 2 * line));
  // Laid out up to an invalid sequence only.
  EXPECT_EQ(size("A\xff" "VVV"), size("A"));
  // A combining mark alone advances nothing: its whole bitmap falls
  // outside a texture 0 pixels wide and is cut off.
  EXPECT_EQ(size("\xcd\xa1"), std::make_pair(U64(0), line));
  EXPECT_EQ(err(), "");
}

TEST_F(Texts, SetAndUpdate)
{
  GLText t;
  ASSERT_EQ(gl_text_init(&t, &font_), &t);
  EXPECT_NE(t.texture, 0u);
  // An empty string leaves the texture and the sizes as they were.
  t.pix_w = 7;
  EXPECT_TRUE(gl_text_render_to_texture(&t));
  EXPECT_EQ(t.pix_w, 7u);
  EXPECT_TRUE(gl_text_set_text_1(&t, "Hello"));
  EXPECT_FALSE(gl_text_set_text_1(&t, "Hello"));
  EXPECT_FALSE(gl_text_update_1(&t, "Hello"));
  EXPECT_EQ(t.pix_w, 7u);
  EXPECT_TRUE(gl_text_update_1(&t, "Hi"));
  U64 hi = t.pix_w;
  EXPECT_GT(hi, 7u);
  Buf *buf = buf_new_alloc(64);
  buf_write_1(buf, "Hi");
  EXPECT_FALSE(gl_text_update_buf(&t, buf));
  buf_write_1(buf, " there");
  EXPECT_TRUE(gl_text_update_buf(&t, buf));
  EXPECT_GT(t.pix_w, hi);
  EXPECT_EQ(std::string(t.str.ptr, t.str.size), "Hi there");
  buf_delete(buf);
  GLFont other = {};
  EXPECT_FALSE(gl_text_set_font(&t, &font_));
  EXPECT_TRUE(gl_text_set_font(&t, &other));
  gl_text_clean(&t);
  EXPECT_EQ(err(), "");
}

TEST_F(Texts, FontSizesAndFailures)
{
  GLFont f;
  ASSERT_EQ(gl_font_init(&f, sans, 0.5f), &f);
  gl_font_set_size(&f, 20);
  EXPECT_EQ(f.ft_face->size->metrics.y_ppem, 40);
  GLText t;
  gl_text_init_1(&t, &f, "Wide text");
  gl_text_update(&t);
  EXPECT_EQ(t.pt_w, t.pix_w * 0.5f);
  EXPECT_EQ(t.pt_h, t.pix_h * 0.5f);
  gl_text_clean(&t);
  gl_font_clean(&f);
  GLFont untouched;
  memset(&untouched, 0xAB, sizeof(untouched));
  GLFont g = untouched;
  EXPECT_EQ(gl_font_init(&g, "fonts/x.ttf", 1), nullptr);
  EXPECT_EQ(err(), "gl_font_init: file not found: fonts/x.ttf\n");
  std::string bad = (dir_ / "bad.ttf").string();
  FILE *fp = fopen(bad.c_str(), "w");
  fputs("not a font", fp);
  fclose(fp);
  EXPECT_EQ(gl_font_init(&g, bad.c_str(), 1), nullptr);
  EXPECT_EQ(err(), "gl_font_init: error loading font: " + bad + "\n");
  EXPECT_EQ(memcmp(&g, &untouched, sizeof(g)), 0);
}

void text_in_little_memory (GLFont *font);

// The pixel buffer of a text that cannot be allocated: false, and the
// texture and sizes as they were. The address space is cut down in a
// child process so the allocation fails.
TEST_F(Texts, AFailedAllocationLeavesTheTexture)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(text_in_little_memory(&font_),
              ::testing::ExitedWithCode(0), "");
}

void text_in_little_memory (GLFont *font)
{
  {
      GLText t;
      gl_text_init_1(&t, font, "AV");
      gl_text_render_to_texture(&t);
      U64 w = t.pix_w, h = t.pix_h;
      gl_font_set_size(font, 400);
      gl_text_set_text_1(&t, std::string(400, 'W').c_str());
      rlimit limit;
      getrlimit(RLIMIT_AS, &limit);
      // About 56 MB of pixels: a few MB are left.
      FILE *f = fopen("/proc/self/statm", "r");
      unsigned long pages = 0;
      if (f && fscanf(f, "%lu", &pages) == 1)
        fclose(f);
      limit.rlim_cur = pages * 4096 + (8 << 20);
      setrlimit(RLIMIT_AS, &limit);
      bool ok = gl_text_render_to_texture(&t);
      exit(! ok && t.pix_w == w && t.pix_h == h ? 0 : 1);
  }
}

TEST_F(Texts, OutlinedText)
{
  gl_font_set_size(&font_, 48);
  GLText t;
  gl_text_init_1(&t, &font_, "Hi");
  gl_text_update(&t);
  constexpr Rgba black = {0, 0, 0, 255};
  gles_.clear(black);
  gl_ortho_render(ortho_);
  const Vec3 blue = {0, 0, 1}, yellow = {1, 1, 0};
  gl_ortho_text_render_outline(ortho_, &t, 40, 80, &blue, &yellow);
  GLfloat colour[4];
  glGetUniformfv(ortho_->gl_shader_program, ortho_->color_loc, colour);
  EXPECT_EQ(colour[0], 1);
  EXPECT_EQ(colour[2], 0);
  EXPECT_EQ(colour[3], 1);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  gl_ortho_render_end(ortho_);
  Image image = gles_.read();
  save(image, "outlined_text");
  // Every fully yellow pixel has its outline on the left: the first
  // yellow pixel of each row comes after a blue one.
  constexpr Rgba full_yellow = {255, 255, 0, 255};
  constexpr Rgba full_blue = {0, 0, 255, 255};
  int rows = 0;
  for (int y = 0; y < 200; y++) {
    int first = -1;
    for (int x = 0; x < 200 && first < 0; x++)
      if (near(image.at(x, y), full_yellow, 40))
        first = x;
    if (first < 0)
      continue;
    rows++;
    bool outlined = false;
    for (int x = std::max(0, first - 3); x < first; x++)
      outlined |= image.at(x, y).b > 150 && image.at(x, y).r < 100;
    EXPECT_TRUE(outlined) << "row " << y;
  }
  EXPECT_GT(rows, 25);
  EXPECT_GT(image.share(0, 0, 200, 200, full_blue, 40), 0.003);
  EXPECT_GT(image.share(0, 0, 200, 200, full_yellow, 40), 0.01);
  // The text lies where it was put: x from 40, y from 80 up.
  EXPECT_GT(image.share(0, 0, 36, 200, black), 0.999);
  EXPECT_GT(image.share(0, 124, 200, 200, black), 0.999);
  gl_text_clean(&t);
  glDisable(GL_BLEND);
  EXPECT_EQ(err(), "");
}

TEST_F(Texts, Columns)
{
  auto [a_w, line] = size("a");
  U64 b_w = size("b").first;
  GLVText *v = gl_vtext_new_1(&font_, "ab");
  ASSERT_TRUE(v);
  EXPECT_TRUE(gl_vtext_render_to_texture(v));
  EXPECT_EQ(v->pix_w, std::max(a_w, b_w));
  EXPECT_EQ(v->pix_h, 2 * line);
  // The column hangs below the model origin.
  gl_font_set_size(&font_, 40);
  EXPECT_TRUE(gl_vtext_update(v));
  gl_ortho_render(ortho_);
  mat4_translate(mat4_init_identity(&ortho_->model_matrix), 80, 190, 0);
  gl_ortho_update_model_matrix(ortho_);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl_ortho_vtext_render(ortho_, v);
  glDisable(GL_BLEND);
  gl_ortho_render_end(ortho_);
  Image image = gles_.read();
  save(image, "vertical_text");
  constexpr Rgba white = {255, 255, 255, 255};
  U64 h = v->pix_h;
  // Glyphs between 10 and 10 + h from the top, in x 80 to 80 + w.
  EXPECT_GT(image.share(80, 10, 80 + int(v->pix_w), 10 + int(h), white, 30),
            0.05);
  EXPECT_GT(image.share(0, 0, 200, 8, background), 0.999);
  EXPECT_GT(image.share(0, 12 + int(h), 200, 200, background), 0.999);
  gl_vtext_delete(v);

  // Random columns: n + 2 line heights, one pixel wider than the widest
  // advance; two of them differ.
  gl_font_set_size(&font_, 20);
  GLVText r;
  gl_vtext_init_1(&r, &font_, "kept");
  EXPECT_TRUE(gl_vtext_render_to_texture_random(&r, 0));
  EXPECT_EQ(r.pix_w, 1u);
  EXPECT_EQ(r.pix_h, 2 * line);
  auto pixels = [&] {
    GLuint fb;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                           GL_TEXTURE_2D, r.texture, 0);
    std::string p(r.pix_w * r.pix_h * 4, '\0');
    glReadPixels(0, 0, GLsizei(r.pix_w), GLsizei(r.pix_h), GL_RGBA,
                 GL_UNSIGNED_BYTE, p.data());
    glDeleteFramebuffers(1, &fb);
    return p;
  };
  std::string previous;
  for (int i = 0; i < 2; i++) {
    EXPECT_TRUE(gl_vtext_render_to_texture_random(&r, 12));
    EXPECT_EQ(r.pix_h, 14 * line);
    EXPECT_GT(r.pix_w, 1u);
    std::string p = pixels();
    EXPECT_NE(p, previous);
    previous = p;
  }
  EXPECT_EQ(std::string(r.str.ptr, r.str.size), "kept");

  // A face with fewer than three glyphs, or none wide enough among those
  // picked from, is refused instead of searched for ever.
  FT_Long glyphs = font_.ft_face->num_glyphs;
  font_.ft_face->num_glyphs = 2;
  EXPECT_FALSE(gl_vtext_render_to_texture_random(&r, 1));
  EXPECT_EQ(err(), "gl_vtext_render_to_texture_random: the font has fewer "
            "than 3 glyphs\n");
  font_.ft_face->num_glyphs = 3;   // glyph 1 only, which draws nothing
  EXPECT_FALSE(gl_vtext_render_to_texture_random(&r, 1));
  EXPECT_EQ(err(), "gl_vtext_render_to_texture_random: no glyph found "
            "after 1000 tries\n");
  font_.ft_face->num_glyphs = glyphs;
  EXPECT_EQ(r.pix_h, 14 * line);
  gl_vtext_clean(&r);
}

} // namespace
