// The toasters scene: rows of flying toasters crossing a light blue sky
// from the lower left to the upper right, toasts falling the other way.
// Positions count from the top of the window downwards, as the model
// matrix is flipped for the scene.
#include <cmath>
#include "window/demo/demo_internal.h"
#include "window/demo/demo_state.h"
#include "window/demo/window_demo.h"

namespace {

// The order of the keys fixes the indices used below: 0 is the toasters' rows, 1 the toasts' rows.
// toasters_load and toasters_render reach them by number, so a reordering must change both.
const char * const STATE_KEYS[] = {"toasters", "toasts"};
const char * const TOASTER_ROW_KEYS[] = {"toasters", "y"};
const char * const TOAST_ROW_KEYS[] = {"toasts", "y"};
const char * const ITEM_KEYS[] = {"x", "y"};
// Passed to map_is so that x and y are known to be F64 before f64_at reads them.
const TagType ITEM_TYPES[] = {TAG_F64, TAG_F64};

// Points per unit of seq->dt. Two points across go with one point up or down, which is why the row
// limits in toasters_render use half the window's width.
constexpr F64 SPEED_X = 80;
constexpr F64 SPEED_Y = 40;

// One kind of row: the rules that differ between toasts and toasters.
struct Kind {
  const char * const *row_keys;
  F64 start;          // the first row's y, less one spacing
  F64 bound;          // rows are added while the front row is above it
  bool toast;
};

// Gives a reference into the map with no check of the type: callers test the tag first, and
// writing through the result changes the scene's state.
F64 & f64_at (Tag *map, Uw i)
{
  return demo::at(map, i)->data.f64;
}

void item_init (Tag *element, F64 x, F64 y)
{
  if (! demo::map_make(element, ITEM_KEYS, 2))
    return;
  tag_init_f64(demo::at(element, 0), x);
  tag_init_f64(demo::at(element, 1), y);
}

void item_render (Tag *item, const Sequence *seq, const Kind &kind)
{
  // An element that is not a complete item is passed over rather than read as numbers.
  if (! demo::map_is(item, ITEM_KEYS, 2, ITEM_TYPES))
    return;
  // References, so the move below is kept for the next frame. With dt = 0.1 a toast goes 8 to the
  // left and 4 down.
  F64 &x = f64_at(item, 0);
  F64 &y = f64_at(item, 1);
  F64 w = F64(seq->window->w);
  F64 h = F64(seq->window->h);
  F64 dt = seq->dt;
  bool gone;
  if (kind.toast) {
    x -= SPEED_X * dt;
    y += SPEED_Y * dt;
    gone = x < -100 || y > h;
  }
  else {
    x += SPEED_X * dt;
    y -= SPEED_Y * dt;
    gone = x > w || y < -300;
  }
  // Only voided here, as the caller is still walking the list; rows_render unlinks it in the next
  // frame.
  if (gone) {
    tag_void(item);
    return;
  }
  const GLSprite *sprite = kind.toast ? &g_sprite_toast : &g_sprite_toaster;
  if (! demo_sprite_ready(sprite))
    return;
  // The whole set of frames plays once per unit of t: with 4 frames and t = 2.6, 10.4 mod 4 is
  // 2.4, so frame 2. The test for zero frames keeps fmod from dividing by zero.
  U64 frame = 0;
  if (! kind.toast && sprite->frame_count) {
    F64 n = F64(sprite->frame_count);
    frame = U64(std::floor(std::fmod(seq->t * n, n)));
  }
  F32 s = kind.toast ? 0.52f : 0.4f;
  // Restored after the drawing, or each item would be placed relative to the one before.
  Mat4 saved = g_ortho.model_matrix;
  // The scene already counts y downwards, so the negative scale turns the sprite upright again.
  // With y = 50, pt_h = 100 and s = 0.4 it covers y from 150 up to 110.
  mat4_translate(&g_ortho.model_matrix, F32(x), F32(y) + sprite->pt_h, 0);
  mat4_scale(&g_ortho.model_matrix, s, -s, 1);
  gl_ortho_update_model_matrix(&g_ortho);
  gl_ortho_bind_texture(&g_ortho, gl_sprite_texture(sprite, frame));
  gl_ortho_rect(&g_ortho, 0, 0, sprite->pt_w, sprite->pt_h);
  g_ortho.model_matrix = saved;
}

void rows_render (Tag *rows, const Sequence *seq, const Kind &kind,
                  F64 spacing)
{
  if (rows->type != TAG_PLIST)
    return;
  F64 w = F64(seq->window->w);
  List *first = rows->data.plist;
  F64 y = kind.start;
  // New rows go in front with a growing y, so the first one holds the largest y and the filling
  // resumes from there, for instance after the window has grown.
  if (first && demo::map_is(&first->tag, kind.row_keys, 2))
    y = f64_at(&first->tag, 1);
  // With w = 800, h = 600 and p = 100, toasts start at -470 and are bound by 560: steps of 80 make
  // 13 rows, from -390 to 570.
  while (y < kind.bound) {
    y += spacing;
    List *row = list_new(rows->data.plist);
    if (! row)
      return;
    rows->data.plist = row;
    if (! demo::map_make(&row->tag, kind.row_keys, 2))
      return;
    tag_init_plist(demo::at(&row->tag, 0), nullptr);
    tag_init_f64(demo::at(&row->tag, 1), y);
  }
  for (List *row = rows->data.plist; row; row = list_next(row)) {
    // Tested without types, so the list and the y are checked one by one below.
    if (! demo::map_is(&row->tag, kind.row_keys, 2))
      continue;
    Tag *items = demo::at(&row->tag, 0);
    if (items->type != TAG_PLIST || demo::at(&row->tag, 1)->type != TAG_F64)
      continue;
    F64 row_y = f64_at(&row->tag, 1);
    List *newest = items->data.plist;
    bool spawn;
    if (kind.toast) {
      // An empty row counts as x = 0, so it spawns once the window is wider than 160. After that a
      // toast must be 160 points in from the right edge before the next enters.
      F64 x = 0;
      if (newest && demo::map_is(&newest->tag, ITEM_KEYS, 2, ITEM_TYPES))
        x = f64_at(&newest->tag, 0);
      spawn = x < w - 160;
    }
    else {
      // An empty row counts as x = 1000 and spawns at once. A toaster enters at -150 and the next
      // follows when it has passed 60, 210 points later.
      F64 x = 1000;
      if (newest && demo::map_is(&newest->tag, ITEM_KEYS, 2, ITEM_TYPES))
        x = f64_at(&newest->tag, 0);
      spawn = x > 60;
    }
    if (spawn) {
      List *item = list_new(items->data.plist);
      if (item) {
        items->data.plist = item;
        item_init(&item->tag, kind.toast ? w : -150, row_y);
      }
    }
    // Drops the items voided in the last frame before they are drawn; the head's address is passed
    // because the first item may be the one to go.
    plist_remove_void(&items->data.plist);
    for (List *item = items->data.plist; item; item = list_next(item))
      item_render(&item->tag, seq, kind);
  }
}

} // namespace

bool toasters_load (Sequence *seq)
{
  demo_require(seq && seq->window, "toasters_load: no window");
  if (! demo::map_make(&seq->tag, STATE_KEYS, 2))
    return false;
  tag_init_plist(demo::at(&seq->tag, 0), nullptr);
  tag_init_plist(demo::at(&seq->tag, 1), nullptr);
  return true;
}

bool toasters_render (Sequence *seq)
{
  demo_require(seq && seq->window, "toasters_render: no window");
  F64 w = F64(seq->window->w);
  F64 h = F64(seq->window->h);
  DEMO_GL(glClearColor(0.7f, 0.95f, 1, 1));
  DEMO_GL(glClear(GL_COLOR_BUFFER_BIT));
  gl_ortho_render(&g_ortho);
  // Maps y to h - y: with h = 600, 0 becomes 600 and 600 becomes 0.
  mat4_init_identity(&g_ortho.model_matrix);
  mat4_translate(&g_ortho.model_matrix, 0, F32(h), 0);
  mat4_scale(&g_ortho.model_matrix, 1, -1, 1);
  F64 p = g_sprite_toaster.pt_h;
  // Rows are spaced by the toaster's height: without one the rows
  // would never reach the window's edge.
  if (seq->tag.type == TAG_MAP && p > 0) {
    DEMO_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                            GL_LINEAR_MIPMAP_LINEAR));
    Tag *m = &seq->tag;
    if (demo::map_is(m, STATE_KEYS, 2)) {
      // An item shifts by w / 2 vertically while it crosses the width. Toast rows therefore begin
      // about that far above the window, and toaster rows continue that far below it.
      const Kind toasts = {TOAST_ROW_KEYS, -w / 2 - 1.2 * p + 50,
                           h - 0.4 * p, true};
      const Kind toasters = {TOASTER_ROW_KEYS, -40 - 0.8 * p,
                             h + w / 2 + 0.8 * p, false};
      rows_render(demo::at(m, 1), seq, toasts, 0.8 * p);
      rows_render(demo::at(m, 0), seq, toasters, 0.8 * p);
    }
  }
  gl_ortho_render_end(&g_ortho);
  return true;
}

bool toasters_unload (Sequence *seq)
{
  (void) seq;
  return true;
}
