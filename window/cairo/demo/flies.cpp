// Flies: a 25 x 25 walled board with an entrance at the top and an exit
// at the bottom. One fly at a time enters and wanders at random, three
// tries a visit, leaning towards the exit; at the exit it is counted
// out and the next one enters; after 200 visits without finding it, it
// dies where it is and stays as an obstacle. Cell (x, y): column x
// from the left, row y from the top.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "window/cairo/demo/demo_state.h"

namespace {

const U8 g_board_item_space = 0;
const U8 g_board_item_block = 1;
const U8 g_board_item_fly = 2;
const U8 g_board_item_dead_fly = 3;

const Uw g_board_size = 25;
const Uw g_entrance_x = 12;       // at row 0
const Uw g_exit_x = 12;           // at row 24
const Uw g_fly_lifetime = 200;    // visits

const char * const g_state_keys[] = {"board", "in", "out", "t"};
enum { BOARD, IN, OUT, T, STATE_KEYS };

// Directions 0 to 8 as (dx, dy); 4 stays in place and never succeeds.
const int g_direction[9][2] = {
  {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1},
  {1, 1},
};

// The board of a state whose layout has been checked.
struct Board {
  Array *array;

  U8 & at (Uw x, Uw y) const
  {
    Uw address[2] = {x, y};
    U8 *cell = static_cast<U8 *>(array_data(array, address));
    TYX_ASSERT(cell);
    return *cell;
  }
};

bool state_ok (Tag *tag)
{
  if (! demo::map_is(tag, g_state_keys, STATE_KEYS))
    return false;
  const Tag *v = tag->data.map.value;
  if (v[BOARD].type != TAG_ARRAY || v[IN].type != TAG_UW ||
      v[OUT].type != TAG_UW || v[T].type != TAG_UW)
    return false;
  // Render reads every cell: only a whole board will do.
  const Array &a = v[BOARD].data.array;
  return a.data && a.dimension_count == 2 &&
    a.dimensions[0].count == g_board_size &&
    a.dimensions[1].count == g_board_size &&
    a.dimensions[1].item_size == 1;
}

void fly_init (Tag *state)
{
  Board board = {&demo::value(state, BOARD, TAG_ARRAY)->data.array};
  board.at(g_entrance_x, 0) = g_board_item_fly;
  demo::uw_at(state, T) = 0;
  demo::uw_at(state, IN) += 1;
}

// Random directions, four bits a draw, and the last direction that
// succeeded: both start afresh at each render.
struct Draws {
  U32 pool = 0;
  int bits = 0;
  Uw last = 4;

  Uw next ()
  {
    if (bits < 4) {
      pool = arc4random();
      bits = 32;
    }
    Uw d = pool & 0xf;
    pool >>= 4;
    bits -= 4;
    return d;
  }
};

// Moves the fly found at (x, y): out by the exit, or three steps, then
// older by one visit.
void fly_move (Tag *state, Board board, Uw x, Uw y, Draws *draws)
{
  if (x == g_exit_x && y == g_board_size - 1) {
    board.at(x, y) = g_board_item_space;
    demo::uw_at(state, OUT) += 1;
    fly_init(state);
    return;
  }
  for (int step = 0; step < 3; step++) {
    bool allowed[9] = {true, true, true, true, true, true, true, true,
                       true};
    auto any = [&] () {
      for (bool a : allowed)
        if (a)
          return true;
      return false;
    };
    while (any()) {
      Uw d = draws->next();
      // 12 to 15 repeat the last move; 9 to 11 lean towards the exit.
      if (d >= 12)
        d = draws->last;
      if (d >= 9)
        d = 6 + (d - 6) % 3;
      // Unsigned: a step left of column 0 wraps far past the board.
      Uw qx = x + Uw(S64(g_direction[d][0]));
      Uw qy = y + Uw(S64(g_direction[d][1]));
      if (qx < g_board_size && qy < g_board_size &&
          board.at(qx, qy) == g_board_item_space) {
        board.at(x, y) = g_board_item_space;
        board.at(qx, qy) = g_board_item_fly;
        x = qx;
        y = qy;
        draws->last = d;
        break;
      }
      allowed[d] = false;
    }
  }
  Uw &t = demo::uw_at(state, T);
  t += 1;
  if (t > g_fly_lifetime) {
    board.at(x, y) = g_board_item_dead_fly;
    fly_init(state);
  }
}

void sprite_draw (const CairoSprite *sprite, F64 iw, F64 ih, cairo_t *cr)
{
  // A sheet without frames or width has nothing to scale.
  if (! sprite->frame_count || ! sprite->frame_w)
    return;
  F64 scale = 2 * iw / F64(sprite->frame_w);
  cairo_translate(cr, -iw / 2, -ih / 2);
  cairo_scale(cr, scale, scale);
  cairo_sprite_blit(sprite, 0, cr, 0, 0);
}

void counter_draw (cairo_t *cr, const char *label, Uw n, F64 x, F64 bh,
                   F64 ih)
{
  char text[25];
  snprintf(text, sizeof(text), "%s%lu", label, (unsigned long) n);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  cairo_move_to(cr, x, bh + ih + e.height + e.y_bearing);
  cairo_show_text(cr, text);
}

} // namespace

bool flies_load (Sequence *seq)
{
  Tag *state = &seq->tag;
  if (! demo::map_make(state, g_state_keys, STATE_KEYS))
    return false;
  Tag *v = state->data.map.value;
  Uw dims[2] = {g_board_size, g_board_size};
  if (! tag_init_array(&v[BOARD], sym_1("U8[]"), 2, dims))
    return false;
  if (! array_allocate(&v[BOARD].data.array))
    return false;
  tag_init_uw(&v[IN], 0);
  tag_init_uw(&v[OUT], 0);
  tag_init_uw(&v[T], 0);
  Board board = {&v[BOARD].data.array};
  const Uw last = g_board_size - 1;
  for (Uw x = 0; x < g_board_size; x++)
    for (Uw y = 0; y < g_board_size; y++)
      board.at(x, y) = g_board_item_space;
  for (Uw i = 0; i < g_board_size; i++) {
    board.at(i, 0) = g_board_item_block;
    board.at(i, last) = g_board_item_block;
    board.at(0, i) = g_board_item_block;
    board.at(last, i) = g_board_item_block;
  }
  board.at(g_entrance_x, 0) = g_board_item_space;
  board.at(g_exit_x, last) = g_board_item_space;
  for (Uw i = 1; i <= 12; i++)
    board.at(i, 12) = g_board_item_block;
  for (Uw j = 6; j <= 11; j++)
    board.at(12, j) = g_board_item_block;
  for (Uw i = 6; i <= 23; i++)
    board.at(i, 18) = g_board_item_block;
  fly_init(state);
  return true;
}

bool flies_render (Sequence *seq)
{
  cairo_t *cr = demo::context(seq);
  const Window *window = seq->window;
  F64 w = F64(window->w), h = F64(window->h);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  Tag *state = &seq->tag;
  if (! state_ok(state))
    return true;
  // The board needs 60 points for the counters and some for its
  // cells: a lower window shows the background only.
  if (h <= 60)
    return true;
  F64 ih = (h - 60) / 26;
  F64 iw = ih * 0.6;
  F64 bw = 25 * iw, bh = 25 * ih;
  F64 bx = (w - bw) / 2;
  cairo_set_source_rgb(cr, 0.6, 0.7, 0.9);
  cairo_rectangle(cr, bx, 0, bw, bh);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_font_size(cr, ih);
  cairo_font_set(cr, &g_font_courier_new);
  counter_draw(cr, "In ", demo::uw_at(state, IN), bx, bh, ih);
  counter_draw(cr, "Out ", demo::uw_at(state, OUT), bx + 13 * iw, bh, ih);
  Board board = {&demo::value(state, BOARD, TAG_ARRAY)->data.array};
  Draws draws;
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  for (Uw y = 0; y < g_board_size; y++)
    for (Uw x = 0; x < g_board_size; x++) {
      cairo_set_matrix(cr, &saved);
      cairo_translate(cr, bx + F64(x) * iw, F64(y) * ih);
      U8 cell = board.at(x, y);
      if (cell == g_board_item_block) {
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 0, 0, iw + 1, ih + 1);
        cairo_fill(cr);
      }
      else if (cell == g_board_item_dead_fly)
        sprite_draw(&g_sprite_dead_fly, iw, ih, cr);
      else if (cell == g_board_item_fly) {
        sprite_draw(&g_sprite_fly, iw, ih, cr);
        fly_move(state, board, x, y, &draws);
      }
    }
  cairo_set_matrix(cr, &saved);
  return true;
}

bool flies_unload (Sequence *seq)
{
  (void) seq;
  return true;
}
