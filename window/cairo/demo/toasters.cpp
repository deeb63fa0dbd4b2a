// Toasters: flying toasters with flapping wings cross a light blue sky
// from the lower left to the upper right through toasts falling from
// the upper right, in diagonal rows that fill the window. The state is
// a map of two lists of rows (newest row first); a row is a map of its
// items (newest first) and its fixed y; an item a map of x and y. An
// item that has left the window becomes Void and is dropped from its
// row at the row's next render.
#include <cmath>
#include "window/cairo/demo/demo_state.h"

namespace {

const char * const g_state_keys[] = {"toasters", "toasts"};
enum { TOASTERS, TOASTS, STATE_KEYS };
const char * const g_toaster_row_keys[] = {"toasters", "y"};
const char * const g_toast_row_keys[] = {"toasts", "y"};
enum { ITEMS, ROW_Y, ROW_KEYS };
const char * const g_item_keys[] = {"x", "y"};
enum { X, Y, ITEM_KEYS };

const F64 g_speed_x = 80;          // points per second
const F64 g_speed_y = 40;
const F64 g_row_spacing = 170;

// What tells the two kinds of rows apart.
struct Kind {
  const char * const *row_keys;
  F64 (*start) (F64 w);            // the y before the first row
  F64 (*bound) (F64 w, F64 h);     // rows are added while y is below
  bool (*spawns) (const Tag *newest, F64 w);
  F64 (*start_x) (F64 w);
  void (*render) (Tag *item, const Window *window, cairo_t *cr,
                  const Sequence *seq);
};

bool is_item (const Tag *tag)
{
  return demo::map_is(tag, g_item_keys, ITEM_KEYS);
}

// Fills a list element with a new item at x, y; left Void when there
// is no memory, to be dropped at the next render.
void item_init (Tag *tag, F64 x, F64 y)
{
  if (! demo::map_make(tag, g_item_keys, ITEM_KEYS))
    return;
  tag_init_f64(&tag->data.map.value[X], x);
  tag_init_f64(&tag->data.map.value[Y], y);
}

void item_draw (const CairoSprite *sprite, U64 frame, F64 x, F64 y,
                cairo_t *cr)
{
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_translate(cr, x, y);
  cairo_sprite_blit(sprite, frame, cr, 0, 0);
  cairo_set_matrix(cr, &saved);
}

void toast_render (Tag *item, const Window *window, cairo_t *cr,
                   const Sequence *seq)
{
  if (! is_item(item))
    return;
  F64 &x = demo::f64_at(item, X);
  F64 &y = demo::f64_at(item, Y);
  x -= g_speed_x * seq->dt;
  y += g_speed_y * seq->dt;
  if (x < -100 || y > F64(window->h)) {
    tag_clean(item);
    tag_init_void(item);
    return;
  }
  item_draw(&g_sprite_toast, 0, x, y, cr);
}

void toaster_render (Tag *item, const Window *window, cairo_t *cr,
                     const Sequence *seq)
{
  if (! is_item(item))
    return;
  F64 &x = demo::f64_at(item, X);
  F64 &y = demo::f64_at(item, Y);
  x += g_speed_x * seq->dt;
  y -= g_speed_y * seq->dt;
  if (x > F64(window->w) || y < -200) {
    tag_clean(item);
    tag_init_void(item);
    return;
  }
  // n frames a second, wrapping: the wings flap once a second.
  F64 n = F64(g_sprite_toaster.frame_count);
  item_draw(&g_sprite_toaster, U64(fmod(seq->t * n, n)), x, y, cr);
}

const Kind g_toasts = {
  .row_keys = g_toast_row_keys,
  .start = [] (F64 w) { return -w / 2 - 210; },
  .bound = [] (F64 w, F64 h) { (void) w; return h - 100; },
  .spawns = [] (const Tag *newest, F64 w) {
    F64 x = newest ? newest->data.map.value[X].data.f64 : 0;
    return x < w - 160;
  },
  .start_x = [] (F64 w) { return w; },
  .render = toast_render,
};

const Kind g_toasters = {
  .row_keys = g_toaster_row_keys,
  .start = [] (F64 w) { (void) w; return -100.0; },
  .bound = [] (F64 w, F64 h) { return h + w / 2; },
  .spawns = [] (const Tag *newest, F64 w) {
    (void) w;
    F64 x = newest ? newest->data.map.value[X].data.f64 : 1000;
    return x > 60;
  },
  .start_x = [] (F64 w) { (void) w; return -150.0; },
  .render = toaster_render,
};

bool toasters_render_rows (List **rows, const Kind &kind,
                           const Window *window, cairo_t *cr,
                           const Sequence *seq)
{
  F64 w = F64(window->w), h = F64(window->h);
  F64 y = kind.start(w);
  if (*rows && demo::map_is(&(*rows)->tag, kind.row_keys, ROW_KEYS))
    y = demo::f64_at(&(*rows)->tag, ROW_Y);
  // The spacing is a constant, so the loop ends whatever the sizes.
  F64 bound = kind.bound(w, h);
  while (y < bound) {
    y += g_row_spacing;
    List *row = list_new_map(ROW_KEYS, *rows);
    if (! row)
      continue;
    for (Uw i = 0; i < ROW_KEYS; i++)
      tag_init_psym(&row->tag.data.map.key[i], sym_1(kind.row_keys[i]));
    tag_init_plist(&row->tag.data.map.value[ITEMS], nullptr);
    tag_init_f64(&row->tag.data.map.value[ROW_Y], y);
    *rows = row;
  }
  for (List *row = *rows; row; row = list_next(row)) {
    if (! demo::map_is(&row->tag, kind.row_keys, ROW_KEYS))
      continue;
    List **items = &demo::value(&row->tag, ITEMS, TAG_PLIST)->data.plist;
    F64 row_y = demo::f64_at(&row->tag, ROW_Y);
    const Tag *newest = (*items && is_item(&(*items)->tag)) ?
      &(*items)->tag : nullptr;
    if (kind.spawns(newest, w)) {
      if (List *item = list_new(*items)) {
        *items = item;
        item_init(&item->tag, kind.start_x(w), row_y);
      }
    }
    plist_remove_void(items);
    for (List *item = *items; item; item = list_next(item))
      kind.render(&item->tag, window, cr, seq);
  }
  return true;
}

bool has_frames (const CairoSprite *sprite)
{
  return sprite->surface && sprite->frame_count;
}

} // namespace

bool toasters_load (Sequence *seq)
{
  if (! demo::map_make(&seq->tag, g_state_keys, STATE_KEYS))
    return false;
  tag_init_plist(&seq->tag.data.map.value[TOASTERS], nullptr);
  tag_init_plist(&seq->tag.data.map.value[TOASTS], nullptr);
  return true;
}

bool toasters_render (Sequence *seq)
{
  cairo_t *cr = demo::context(seq);
  const Window *window = seq->window;
  cairo_set_source_rgb(cr, 0.7, 0.95, 1);
  cairo_rectangle(cr, 0, 0, F64(window->w), F64(window->h));
  cairo_fill(cr);
  // Without frames to show there is nothing to fly: the sky only.
  if (! has_frames(&g_sprite_toaster) || ! has_frames(&g_sprite_toast))
    return true;
  if (! demo::map_is(&seq->tag, g_state_keys, STATE_KEYS))
    return true;
  Tag *toasts = demo::value(&seq->tag, TOASTS, TAG_PLIST);
  Tag *toasters = demo::value(&seq->tag, TOASTERS, TAG_PLIST);
  toasters_render_rows(&toasts->data.plist, g_toasts, window, cr, seq);
  toasters_render_rows(&toasters->data.plist, g_toasters, window, cr, seq);
  return true;
}

bool toasters_unload (Sequence *seq)
{
  (void) seq;
  return true;
}
