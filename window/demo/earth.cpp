// The earth scene: a textured globe turning about its axis under one
// warm directional light, seen by a camera that rocks back and forth.
// The state owns the camera's memory; the sphere and the camera's
// program are released when the scene is left.
#include <cmath>
#include "gl/camera.h"
#include "window/demo/demo_internal.h"
#include "window/demo/demo_state.h"
#include "window/demo/window_demo.h"

namespace {

const char * const KEYS[] = {"camera", "camera_rot_x_speed",
                             "earth_rot_z_speed", "sphere"};
enum { CAMERA, CAMERA_SPEED, EARTH_SPEED, SPHERE };
const TagType TYPES[] = {TAG_PTR_FREE, TAG_F64, TAG_F64, TAG_PSTRUCT};

constexpr F64 PI = 3.141592653589793;

GLCamera * camera_of (Tag *map)
{
  return static_cast<GLCamera *>(demo::at(map, CAMERA)->data.ptr_free);
}

GLSphere * sphere_of (Tag *map)
{
  return static_cast<GLSphere *>(demo::at(map, SPHERE)->data.pstruct->data);
}

} // namespace

bool earth_load (Sequence *seq)
{
  demo_require(seq && seq->window, "earth_load: no window");
  GLCamera *camera = gl_camera_new(seq->window->w, seq->window->h);
  if (! camera)
    return false;
  GLSphere *sphere = gl_sphere_new(200, 100);
  if (! sphere) {
    gl_camera_delete(camera);
    return false;
  }
  Mat4 scale;
  mat4_init_scale(&scale, 5, 5, 5);
  gl_object_transform(&sphere->object, &scale);
  gl_object_update(&sphere->object);
  Tag *m = &seq->tag;
  if (! demo::map_make(m, KEYS, 4)) {
    gl_sphere_delete(sphere);
    gl_camera_delete(camera);
    return false;
  }
  tag_init_ptr_free(demo::at(m, CAMERA), camera);
  tag_init_f64(demo::at(m, CAMERA_SPEED), 0.1);
  tag_init_f64(demo::at(m, EARTH_SPEED), 0.1);
  if (! tag_init_pstruct_with_data(demo::at(m, SPHERE), sym_1("GL.Sphere"),
                                   sphere, false)) {
    // The camera's memory goes with the state; its program and the
    // sphere are released here.
    gl_camera_clean(camera);
    gl_sphere_delete(sphere);
    tag_void(m);
    return false;
  }
  return true;
}

bool earth_render (Sequence *seq)
{
  demo_require(seq && seq->window, "earth_render: no window");
  Tag *m = &seq->tag;
  if (m->type != TAG_MAP || m->data.map.count != 4) {
    err_puts("earth_render: invalid seq->tag");
    return false;
  }
  if (! demo::map_is(m, KEYS, 4, TYPES)) {
    err_puts("earth_render: invalid map");
    return false;
  }
  GLCamera *camera = camera_of(m);
  gl_camera_set_aspect_ratio(camera, seq->window->w, seq->window->h);
  camera->light_count = 1;
  camera->light_pos[0][0] = -20;
  camera->light_pos[0][1] = 0;
  camera->light_pos[0][2] = 0;
  camera->light_pos[0][3] = 0;
  camera->light_intensity[0] = {1.0f, 0.98f, 0.95f};
  F64 &speed = demo::at(m, CAMERA_SPEED)->data.f64;
  camera->rotation.x = F32(camera->rotation.x + 2 * PI * speed * seq->dt);
  if (camera->rotation.x > PI || camera->rotation.x < 0)
    speed = -speed;
  camera->rotation.z = F32(-0.6 * PI);
  F64 spin = demo::at(m, EARTH_SPEED)->data.f64;
  const Vec3 axis = {0, 0, 1};
  mat4_init_identity(&camera->model_matrix);
  mat4_rotate_axis(&camera->model_matrix, F32(2 * PI * spin * seq->t), &axis);
  gl_camera_render(camera);
  DEMO_GL(glClearColor(0, 0, 0, 1));
  DEMO_GL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
  DEMO_GL(glEnable(GL_DEPTH_TEST));
  gl_camera_bind_texture(camera, demo_sprite_ready(&g_sprite_earth) ?
                         gl_sprite_texture(&g_sprite_earth, 0) : 0);
  DEMO_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                          GL_LINEAR_MIPMAP_LINEAR));
  gl_sphere_render(sphere_of(m));
  DEMO_GL(glDisable(GL_DEPTH_TEST));
  return true;
}

bool earth_unload (Sequence *seq)
{
  demo_require(seq != nullptr, "earth_unload: no sequence");
  // Every entry builds a sphere and a camera program: leaving releases
  // both, and the state that held them.
  Tag *m = &seq->tag;
  if (demo::map_is(m, KEYS, 4, TYPES)) {
    gl_camera_clean(camera_of(m));
    gl_sphere_delete(sphere_of(m));
    tag_void(m);
  }
  return true;
}
