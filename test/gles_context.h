// Test helper: a headless OpenGL ES 3 context of the tests' own (EGL on
// Mesa's surfaceless platform, no display server, the software
// renderer), drawing into a framebuffer object that is read back into
// an image, written as PNG and probed by pixel and by region with a
// tolerance, since software rasterisers differ slightly between
// versions.
#pragma once

#include <string>
#include <vector>
#include <EGL/egl.h>
#include <GLES3/gl3.h>

struct Rgba {
  unsigned char r, g, b, a;
};

// Pixels read back, top row first, four bytes each.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;

  Rgba at (int x, int y) const;
  // The share (0 to 1) of the pixels of the rectangle [x0, x1) x
  // [y0, y1) whose every channel is within tolerance of the colour.
  double share (int x0, int y0, int x1, int y1, Rgba colour,
                int tolerance = 2) const;
  // Writes the image as an 8-bit RGBA PNG; false on failure.
  bool write_png (const std::string &path) const;
};

bool near (Rgba a, Rgba b, int tolerance = 2);

class GlesContext {
public:
  ~GlesContext () { close(); }

  // A current context with a width x height framebuffer object (RGBA 8
  // bits per channel, 24-bit depth) bound and set as the viewport;
  // false with the reason.
  bool open (int width, int height, std::string *why);
  void close ();

  // Clears the framebuffer to a colour (depth to 1).
  void clear (Rgba colour);
  // The framebuffer as it stands.
  Image read () const;
  // A linked program of two GLSL ES 3.00 sources; 0 with the log.
  GLuint program (const char *vertex, const char *fragment,
                  std::string *log);

  int width () const { return width_; }
  int height () const { return height_; }

private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint framebuffer_ = 0;
  GLuint colour_ = 0;
  GLuint depth_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// Where a test writes the PNG of what it drew: the build folder's
// "png/" with the test binary's name in front, so that the release and
// debug runs keep theirs apart.
std::string png_path (const std::string &name);
