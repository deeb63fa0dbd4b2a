// The headless OpenGL ES 3 context of the tests, and their images.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <png.h>
#include "gles_context.h"
#include <EGL/eglext.h>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
// The fallback lets the file build where the EGL headers don't define this platform name; where
// they do, theirs is used.
# define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// Pixels lie row after row, four bytes each: in an image 10 wide, (3, 2) starts at byte 4 * (2 *
// 10 + 3) = 92. Nothing checks the range, so x and y must lie inside the image.
Rgba Image::at (int x, int y) const
{
  const unsigned char *p = rgba.data() + 4 * (static_cast<size_t>(y) * width + x);
  return {p[0], p[1], p[2], p[3]};
}

// The channels are promoted to int before the subtraction, so a difference may be negative and
// does not wrap. With tolerance 2, 10 matches 12 but not 13; alpha counts like the colours.
bool near (Rgba a, Rgba b, int tolerance)
{
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
    std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// The rectangle must lie inside the image, since at() does not check. With 6 of the 8 pixels of a
// 4 x 2 rectangle matching, the result is 0.75.
double Image::share (int x0, int y0, int x1, int y1, Rgba colour,
                     int tolerance) const
{
  long hit = 0, all = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      all++;
      if (near(at(x, y), colour, tolerance))
        hit++;
    }
  // An empty rectangle gives 0 instead of dividing by zero.
  return all ? static_cast<double>(hit) / all : 0;
}

bool Image::write_png (const std::string &path) const
{
  FILE *f = fopen(path.c_str(), "wb");
  if (! f)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr,
                                            nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, so a failure in any png_ call below
  // ends in this clean-up. A null png leaves info null too, so png_jmpbuf is reached only with a
  // valid png.
  if (! info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, rgba.data() + 4 * static_cast<size_t>(y) * width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so its result decides whether the write
  // succeeded.
  return fclose(f) == 0;
}

bool GlesContext::open (int width, int height, std::string *why)
{
  // The software renderer draws the same on every machine, with or
  // without a graphics card.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  // Reads the EGL error before close(), whose own EGL calls would replace it, then undoes whatever
  // part of the set-up was done.
  auto fail = [&] (const char *what) {
    char code[16];
    snprintf(code, sizeof(code), " 0x%x", eglGetError());
    *why = std::string(what) + code;
    close();
    return false;
  };
  display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                   EGL_DEFAULT_DISPLAY, nullptr);
  if (display_ == EGL_NO_DISPLAY)
    return fail("eglGetPlatformDisplay");
  if (! eglInitialize(display_, nullptr, nullptr))
    return fail("eglInitialize");
  if (! eglBindAPI(EGL_OPENGL_ES_API))
    return fail("eglBindAPI");
  // No depth size is asked for here: depth comes from the renderbuffer attached below.
  const EGLint config_attribs[] = {
    EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
    EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
    EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  // The call can succeed and still match nothing, hence the test of count.
  if (! eglChooseConfig(display_, config_attribs, &config, 1, &count) ||
      count < 1)
    return fail("eglChooseConfig");
  const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT,
                              context_attribs);
  if (context_ == EGL_NO_CONTEXT)
    return fail("eglCreateContext");
  // Without a surface there is no default framebuffer to draw on; everything goes to the
  // framebuffer object bound below.
  if (! eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
    return fail("eglMakeCurrent");
  width_ = width;
  height_ = height;
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glGenRenderbuffers(1, &colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                            GL_RENDERBUFFER, colour_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                            GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return fail("glCheckFramebufferStatus");
  glViewport(0, 0, width, height);
  if (glGetError() != GL_NO_ERROR)
    return fail("framebuffer set-up");
  return true;
}

// May be called at any stage of open() and more than once: each handle is reset as it is released,
// and the destructor then finds nothing left to do.
void GlesContext::close ()
{
  if (display_ == EGL_NO_DISPLAY)
    return;
  if (context_ != EGL_NO_CONTEXT) {
    // The framebuffer is set only once the context is current, which the deletions need.
    if (framebuffer_) {
      glDeleteFramebuffers(1, &framebuffer_);
      glDeleteRenderbuffers(1, &colour_);
      glDeleteRenderbuffers(1, &depth_);
      framebuffer_ = colour_ = depth_ = 0;
    }
    // A context that is still current would only be marked for deletion, so it is released first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    context_ = EGL_NO_CONTEXT;
  }
  eglTerminate(display_);
  display_ = EGL_NO_DISPLAY;
}

void GlesContext::clear (Rgba c)
{
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

Image GlesContext::read () const
{
  Image image;
  image.width = width_;
  image.height = height_;
  std::vector<unsigned char> rows(4 * static_cast<size_t>(width_) * height_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // OpenGL ES reads the bottom row first.
  image.rgba.resize(rows.size());
  size_t stride = 4 * static_cast<size_t>(width_);
  // Turns the rows over so that the top one comes first: with height 3, row 0 is copied from row 2
  // of what was read.
  for (int y = 0; y < height_; y++)
    std::copy_n(rows.data() + (height_ - 1 - y) * stride, stride,
                image.rgba.data() + y * stride);
  return image;
}

// Both shaders are compiled before either is checked, so one call can report the errors of both.
// Messages are appended to the log, which is not emptied first. The caller owns the returned
// program.
GLuint GlesContext::program (const char *vertex, const char *fragment,
                             std::string *log)
{
  auto compile = [&] (GLenum kind, const char *text) -> GLuint {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (! ok) {
      char text_log[1024] = "";
      glGetShaderInfoLog(s, sizeof(text_log), nullptr, text_log);
      *log += text_log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  };
  GLuint vs = compile(GL_VERTEX_SHADER, vertex);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
  if (! vs || ! fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // The shaders are only marked here; they stay until the program they are attached to is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (! ok) {
    char text_log[1024] = "";
    glGetProgramInfoLog(p, sizeof(text_log), nullptr, text_log);
    *log += text_log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

std::string png_path (const std::string &name)
{
  namespace fs = std::filesystem;
  fs::path dir = fs::path(TYX_BUILD_DIR) / "png";
  fs::create_directories(dir);
  // The link names the running binary itself, however it was started. A binary "draw" and the name
  // "red" give "draw.red.png".
  std::string program = fs::read_symlink("/proc/self/exe").filename();
  return (dir / (program + "." + name + ".png")).string();
}
