// draw_sprites DIR: draws the cairo demo's sprite sheets into DIR as
// PNG files: flaps.png (a toaster, four frames of its wings), toast.png,
// fly-noto.png and fly-dead.png. The demo's pictures are the project's
// own, drawn here at build time.
#include <cmath>
#include <cstdio>
#include <string>
#include <cairo.h>

namespace {

const double PI = 3.141592653589793;

void rgb (cairo_t *cr, unsigned c, double a = 1)
{
  cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0,
                        ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0, a);
}

void rounded (cairo_t *cr, double x, double y, double w, double h, double r)
{
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, PI / 2, PI);
  cairo_arc(cr, x + r, y + r, r, PI, 3 * PI / 2);
  cairo_close_path(cr);
}

// One wing, a fan of feathers from its root at (x, y) reaching back,
// lifted by angle (radians: 0 level, growing upwards).
void wing (cairo_t *cr, double x, double y, double angle)
{
  for (int i = 3; i >= 0; i--) {
    double a = angle - 0.22 * i;
    double len = 40 - 6 * i;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, PI + a);
    cairo_scale(cr, len, 6);
    cairo_arc(cr, 0.5, 0, 0.5, 0, 2 * PI);
    cairo_restore(cr);
    rgb(cr, 0xffffff);
    cairo_fill_preserve(cr);
    rgb(cr, 0x8a8a9a);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

// A chrome toaster facing right, its wings at one of four angles.
void toaster (cairo_t *cr, double ox, int frame)
{
  cairo_save(cr);
  cairo_translate(cr, ox, 0);
  cairo_pattern_t *p = cairo_pattern_create_linear(0, 24, 0, 74);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.95, 0.95, 0.97);
  cairo_pattern_add_color_stop_rgb(p, 0.5, 0.7, 0.72, 0.78);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.45, 0.47, 0.52);
  rounded(cr, 22, 24, 60, 50, 10);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  rgb(cr, 0x3a3a44);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // The slot on top, the lever and the dial on the side.
  rounded(cr, 34, 26, 36, 5, 2);
  rgb(cr, 0x222228);
  cairo_fill(cr);
  cairo_rectangle(cr, 76, 40 + 2 * (frame % 2), 10, 5);
  rgb(cr, 0x222228);
  cairo_fill(cr);
  cairo_arc(cr, 36, 58, 5, 0, 2 * PI);
  rgb(cr, 0xc03020);
  cairo_fill(cr);
  const double angles[4] = {1.0, 0.55, 0.1, 0.55};
  wing(cr, 48, 42, angles[frame]);
  cairo_restore(cr);
}

void toast (cairo_t *cr)
{
  // The crust, then the crumb, then a pat of butter.
  cairo_move_to(cr, 12, 56);
  cairo_line_to(cr, 12, 26);
  cairo_curve_to(cr, 2, 24, 4, 6, 20, 8);
  cairo_curve_to(cr, 28, 0, 40, 0, 46, 8);
  cairo_curve_to(cr, 62, 6, 62, 24, 52, 26);
  cairo_line_to(cr, 52, 56);
  cairo_close_path(cr);
  rgb(cr, 0x9a5a1c);
  cairo_fill_preserve(cr);
  rgb(cr, 0x5a3210);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_move_to(cr, 17, 52);
  cairo_line_to(cr, 17, 24);
  cairo_curve_to(cr, 9, 22, 10, 11, 22, 12);
  cairo_curve_to(cr, 29, 5, 37, 5, 43, 12);
  cairo_curve_to(cr, 55, 11, 55, 22, 47, 24);
  cairo_line_to(cr, 47, 52);
  cairo_close_path(cr);
  rgb(cr, 0xe8b060);
  cairo_fill(cr);
  rounded(cr, 25, 24, 14, 10, 3);
  rgb(cr, 0xfff0a0);
  cairo_fill(cr);
}

// A fly seen from above, head up; a dead one lies on its back, grey,
// legs in the air and crosses for eyes.
void fly (cairo_t *cr, bool dead)
{
  unsigned body = dead ? 0x707070 : 0x1c1c24;
  cairo_set_line_width(cr, 2.5);
  rgb(cr, body);
  for (int side = -1; side <= 1; side += 2)
    for (int i = 0; i < 3; i++) {
      double y = 28 + 8 * i;
      cairo_move_to(cr, 32, y);
      if (dead) {
        cairo_line_to(cr, 32 + side * 12, y - 6);
        cairo_line_to(cr, 32 + side * 14, y - 14);
      }
      else {
        cairo_line_to(cr, 32 + side * 16, y - 2 + 4 * i);
        cairo_line_to(cr, 32 + side * 22, y + 4 + 4 * i);
      }
      cairo_stroke(cr);
    }
  if (! dead)
    for (int side = -1; side <= 1; side += 2) {
      cairo_save(cr);
      cairo_translate(cr, 32 + side * 12, 34);
      cairo_rotate(cr, side * 0.5);
      cairo_scale(cr, 9, 17);
      cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
      cairo_restore(cr);
      rgb(cr, 0xc8dcf0, 0.75);
      cairo_fill_preserve(cr);
      rgb(cr, 0x607080);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  cairo_save(cr);
  cairo_translate(cr, 32, 38);
  cairo_scale(cr, 9, 16);
  cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
  cairo_restore(cr);
  rgb(cr, body);
  cairo_fill(cr);
  cairo_arc(cr, 32, 20, 8, 0, 2 * PI);
  rgb(cr, body);
  cairo_fill(cr);
  for (int side = -1; side <= 1; side += 2) {
    double ex = 32 + side * 5, ey = 17;
    if (dead) {
      rgb(cr, 0xffffff);
      cairo_set_line_width(cr, 1.5);
      cairo_move_to(cr, ex - 3, ey - 3);
      cairo_line_to(cr, ex + 3, ey + 3);
      cairo_move_to(cr, ex + 3, ey - 3);
      cairo_line_to(cr, ex - 3, ey + 3);
      cairo_stroke(cr);
    }
    else {
      cairo_arc(cr, ex, ey, 4, 0, 2 * PI);
      rgb(cr, 0xc02020);
      cairo_fill(cr);
    }
  }
}

bool save (cairo_surface_t *s, const std::string &dir, const char *name)
{
  std::string path = dir + "/" + name;
  if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "draw_sprites: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

template <typename F>
bool sheet (const std::string &dir, const char *name, int w, int h, F draw)
{
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t *cr = cairo_create(s);
  draw(cr);
  cairo_destroy(cr);
  bool ok = save(s, dir, name);
  cairo_surface_destroy(s);
  return ok;
}

} // namespace

int main (int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: draw_sprites DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  bool ok = sheet(dir, "flaps.png", 4 * 96, 80, [] (cairo_t *cr) {
    for (int i = 0; i < 4; i++)
      toaster(cr, 96.0 * i, i);
  });
  ok = sheet(dir, "toast.png", 64, 64, toast) && ok;
  ok = sheet(dir, "fly-noto.png", 64, 64,
             [] (cairo_t *cr) { fly(cr, false); }) && ok;
  ok = sheet(dir, "fly-dead.png", 64, 64,
             [] (cairo_t *cr) { fly(cr, true); }) && ok;
  return ok ? 0 : 1;
}
