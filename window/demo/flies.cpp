// The flies scene: a 25 x 25 board with walls, an entrance at the top
// and an exit at the bottom. One fly at a time wanders at random, three
// tries a frame, with a bias towards the exit; one that leaves is
// counted out and the next enters; one that has not found the exit
// after 200 visits dies where it is and blocks the way of the others.
#include <cstdlib>
#include "window/demo/demo_internal.h"
#include "window/demo/demo_state.h"
#include "window/demo/window_demo.h"

namespace {

// The enum gives each key's position in the map, and KEYS and TYPES follow that same order, so a
// new field has to go into all three at the same place.
const char * const KEYS[] = {"board", "in", "out", "t"};
enum { BOARD, IN, OUT, T };
const TagType TYPES[] = {TAG_ARRAY, TAG_UW, TAG_UW, TAG_UW};

constexpr Uw SIZE = 25;
constexpr U8 g_board_item_space = 0;
constexpr U8 g_board_item_block = 1;
constexpr U8 g_board_item_fly = 2;
constexpr U8 g_board_item_dead_fly = 3;
constexpr Uw ENTRANCE_X = 12;
constexpr Uw EXIT_X = 12;
constexpr Uw AGE_MAX = 200;

// Direction d stands for dx = d % 3 - 1 and dy = d / 3 - 1: 0 is up and left, 4 stays put, and 6
// to 8 go down, towards the exit row.
const int DX[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
const int DY[9] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};

Uw & uw_at (Tag *map, Uw i)
{
  return demo::at(map, i)->data.uw;
}

U8 * cell (Tag *map, Uw x, Uw y)
{
  const Uw address[] = {x, y};
  return static_cast<U8 *>(array_data(&demo::at(map, BOARD)->data.array,
                                      address));
}

// Puts a fly in the entrance whatever the cell held, restarts the age and counts the entry. IN and
// T must already hold numbers, so flies_load sets them to 0 first.
void fly_init (Tag *map)
{
  *cell(map, ENTRANCE_X, 0) = g_board_item_fly;
  uw_at(map, T) = 0;
  uw_at(map, IN) += 1;
}

// The random bits of one render: four at a time.
struct Draws {
  U32 pool = 0;
  int bits = 0;
  // Holds the direction of the last step made, for fly_move to repeat. It starts at 4, which stays
  // put and so leads to no free cell until a first step has been made.
  int last = 4;

  // Returns 0 to 15 from the low end of the pool. One arc4random call serves eight draws before
  // the pool is filled again.
  int draw ()
  {
    if (bits < 4) {
      pool = arc4random();
      bits = 32;
    }
    int d = int(pool & 0xf);
    pool >>= 4;
    bits -= 4;
    return d;
  }
};

// Moves the fly at (x, y) three steps and ages it.
void fly_move (Tag *map, Uw x, Uw y, Draws &draws)
{
  // The exit is tested at the start of a visit, so a fly that steps onto it is still drawn there
  // once before it is counted out and replaced.
  if (x == EXIT_X && y == SIZE - 1) {
    *cell(map, x, y) = g_board_item_space;
    uw_at(map, OUT) += 1;
    fly_init(map);
    return;
  }
  for (int step = 0; step < 3; step++) {
    // Draws can repeat, so a direction lowers the count just the first time it fails. A step ends
    // when a move succeeds or when all nine directions have failed, which leaves a walled-in fly
    // where it is.
    bool allowed[9] = {true, true, true, true, true, true, true, true, true};
    int left = 9;
    while (left) {
      int d = draws.draw();
      // A draw of 12 to 15 repeats the last step, which gives the fly some momentum. A draw of 9
      // to 11 folds onto 6 to 8, for example 10 becomes 6 + 4 % 3 = 7, so each downward direction
      // comes up twice as often as an upward or sideways one.
      if (d >= 12)
        d = draws.last;
      if (d >= 9)
        d = 6 + (d - 6) % 3;
      // A step of -1 from 0 wraps to the largest Uw, so the single test against SIZE below rejects
      // both ends of the board. It must come before the cell is read.
      Uw qx = x + Uw(S64(DX[d]));
      Uw qy = y + Uw(S64(DY[d]));
      if (qx < SIZE && qy < SIZE && *cell(map, qx, qy) == g_board_item_space) {
        *cell(map, x, y) = g_board_item_space;
        *cell(map, qx, qy) = g_board_item_fly;
        x = qx;
        y = qy;
        draws.last = d;
        break;
      }
      if (allowed[d]) {
        allowed[d] = false;
        left--;
      }
    }
  }
  uw_at(map, T) += 1;
  // T has just been raised, so a fly still moves on its 200th visit and dies at the end of its
  // 201st.
  if (uw_at(map, T) > AGE_MAX) {
    *cell(map, x, y) = g_board_item_dead_fly;
    // This follows the marking of the dead fly, so one that dies in the entrance is overwritten by
    // its successor and the entrance stays usable.
    fly_init(map);
  }
}

void sprite_draw (const GLSprite *sprite, F64 iw, F64 ih, F32 scale)
{
  if (! demo_sprite_ready(sprite))
    return;
  // The matrix is restored at the end but not sent to the shader again, so whoever draws next must
  // update it, as the board loop does for each cell.
  Mat4 saved = g_ortho.model_matrix;
  // The scale passed in makes a sprite two cells wide, so a shift of half a cell to the left
  // centres it across its cell.
  mat4_translate(&g_ortho.model_matrix, F32(-iw / 2), F32(-ih / 2), 0);
  mat4_scale(&g_ortho.model_matrix, scale, scale, 1);
  gl_ortho_update_model_matrix(&g_ortho);
  gl_ortho_bind_texture(&g_ortho, gl_sprite_texture(sprite, 0));
  gl_ortho_color(&g_ortho, 1, 1, 1, 1);
  gl_ortho_rect(&g_ortho, 0, 0, sprite->pt_w, sprite->pt_h);
  gl_ortho_bind_texture(&g_ortho, 0);
  g_ortho.model_matrix = saved;
}

// "<label><n>" in a 25-byte buffer.
void counter_text (char *text, const char *label, Uw n)
{
  Buf buf;
  // The buffer is told 24 bytes so that the closing zero fits in the 25th. "Out " and the 20
  // digits of the largest 64-bit number fill exactly 24.
  buf_init(&buf, false, 24, reinterpret_cast<U8 *>(text));
  buf_write_1(&buf, label);
  buf_inspect_uw_decimal(&buf, n);
  text[buf.wpos] = 0;
}

} // namespace

bool flies_load (Sequence *seq)
{
  demo_require(seq && seq->window, "flies_load: no window");
  if (! demo::map_make(&seq->tag, KEYS, 4))
    return false;
  Tag *m = &seq->tag;
  const Uw dimensions[] = {SIZE, SIZE};
  if (! tag_init_array(demo::at(m, BOARD), sym_1("U8[]"), 2, dimensions) ||
      ! array_allocate(&demo::at(m, BOARD)->data.array)) {
    err_puts("flies_load: cannot allocate the board");
    return false;
  }
  tag_init_uw(demo::at(m, IN), 0);
  tag_init_uw(demo::at(m, OUT), 0);
  tag_init_uw(demo::at(m, T), 0);
  for (Uw i = 0; i < SIZE; i++)
    for (Uw j = 0; j < SIZE; j++)
      *cell(m, i, j) = g_board_item_space;
  // The four borders are closed first and the two openings cut afterwards; in the other order the
  // walls would cover them.
  for (Uw i = 0; i < SIZE; i++) {
    *cell(m, i, 0) = g_board_item_block;
    *cell(m, i, SIZE - 1) = g_board_item_block;
    *cell(m, 0, i) = g_board_item_block;
    *cell(m, SIZE - 1, i) = g_board_item_block;
  }
  *cell(m, ENTRANCE_X, 0) = g_board_item_space;
  *cell(m, EXIT_X, SIZE - 1) = g_board_item_space;
  // The wall in row 12 leaves a passage at x = 13 to 23, and the one in row 18 leaves x = 1 to 5.
  // A fly therefore has to pass on the right, then on the left, before it can reach the exit.
  for (Uw i = 1; i <= 12; i++)
    *cell(m, i, 12) = g_board_item_block;
  for (Uw j = 6; j <= 11; j++)
    *cell(m, 12, j) = g_board_item_block;
  for (Uw i = 6; i <= 23; i++)
    *cell(m, i, 18) = g_board_item_block;
  fly_init(m);
  if (! gl_text_init_1(&g_text_flies_in, &g_font_flies, "In 0"))
    return false;
  gl_text_update(&g_text_flies_in);
  if (! gl_text_init_1(&g_text_flies_out, &g_font_flies, "Out 0")) {
    gl_text_clean(&g_text_flies_in);
    return false;
  }
  gl_text_update(&g_text_flies_out);
  return true;
}

bool flies_render (Sequence *seq)
{
  demo_require(seq && seq->window, "flies_render: no window");
  DEMO_GL(glClearColor(0.5f, 0.5f, 0.5f, 1));
  DEMO_GL(glClear(GL_COLOR_BUFFER_BIT));
  Tag *m = &seq->tag;
  if (! demo::map_is(m, KEYS, 4, TYPES))
    return false;
  F64 W = F64(seq->window->w);
  F64 H = F64(seq->window->h);
  // Below 60 points of height there is no room for the board.
  if (H <= 60)
    return true;
  // The height above the lowest 60 points is shared by 25 board rows and one line of text. With H
  // = 840, ih is 30, the text stands at 60 and the board reaches from 90 to 840.
  F64 ih = (H - 60) / 26;
  F64 iw = ih * 0.666;
  F64 bw = SIZE * iw;
  F64 bh = SIZE * ih;
  F64 bx = (W - bw) / 2;
  // A sprite without a width gets scale 0 in place of a division by zero.
  F32 fly_scale = g_sprite_fly.pt_w > 0 ? F32(2 * iw / g_sprite_fly.pt_w) : 0;
  F32 dead_scale = g_sprite_dead_fly.pt_w > 0 ?
    F32(2 * iw / g_sprite_dead_fly.pt_w) : 0;
  gl_ortho_render(&g_ortho);
  DEMO_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                          GL_LINEAR_MIPMAP_LINEAR));
  mat4_init_identity(&g_ortho.model_matrix);
  mat4_translate(&g_ortho.model_matrix, F32(bx), 60, 0);
  gl_ortho_update_model_matrix(&g_ortho);
  gl_ortho_color(&g_ortho, 1, 1, 1, 1);
  char text[25];
  counter_text(text, "In ", uw_at(m, IN));
  gl_font_set_size(&g_font_flies, F32(ih));
  gl_text_update_1(&g_text_flies_in, text);
  gl_ortho_text_render(&g_ortho, &g_text_flies_in);
  counter_text(text, "Out ", uw_at(m, OUT));
  gl_text_update_1(&g_text_flies_out, text);
  Mat4 saved = g_ortho.model_matrix;
  mat4_translate(&g_ortho.model_matrix, F32(13 * iw), 0, 0);
  gl_ortho_update_model_matrix(&g_ortho);
  gl_ortho_text_render(&g_ortho, &g_text_flies_out);
  g_ortho.model_matrix = saved;
  mat4_translate(&g_ortho.model_matrix, 0, F32(ih), 0);
  gl_ortho_update_model_matrix(&g_ortho);
  gl_ortho_bind_texture(&g_ortho, 0);
  gl_ortho_color(&g_ortho, 0.6f, 0.7f, 0.9f, 1);
  gl_ortho_rect(&g_ortho, 0, 0, F32(bw), F32(bh));
  gl_ortho_color(&g_ortho, 1, 1, 1, 1);
  // Draws lives for one frame, so leftover bits and the last direction are dropped between frames.
  Draws draws;
  for (Uw y = 0; y < SIZE; y++)
    for (Uw x = 0; x < SIZE; x++) {
      Mat4 board = g_ortho.model_matrix;
      // Board row 0 is at the top while y grows upwards on the screen. With ih = 30, row 0 is
      // drawn at 720 and row 24 at 0.
      mat4_translate(&g_ortho.model_matrix, F32(x * iw),
                     F32(bh - ih - y * ih), 0);
      gl_ortho_update_model_matrix(&g_ortho);
      switch (*cell(m, x, y)) {
      case g_board_item_block:
        gl_ortho_bind_texture(&g_ortho, 0);
        gl_ortho_color(&g_ortho, 0, 0, 1, 1);
        // The extra point makes neighbouring blocks overlap, so no seam shows where cell sizes are
        // fractions.
        gl_ortho_rect(&g_ortho, 0, 0, F32(iw + 1), F32(ih + 1));
        gl_ortho_color(&g_ortho, 1, 1, 1, 1);
        break;
      case g_board_item_dead_fly:
        sprite_draw(&g_sprite_dead_fly, iw, ih, dead_scale);
        break;
      case g_board_item_fly:
        sprite_draw(&g_sprite_fly, iw, ih, fly_scale);
        // The fly is drawn before it moves. If it lands on a cell that the scan has yet to reach,
        // it is drawn and moved again in the same frame, so its age counts visits and not frames.
        fly_move(m, x, y, draws);
        break;
      default:
        break;
      }
      g_ortho.model_matrix = board;
    }
  mat4_init_identity(&g_ortho.model_matrix);
  mat4_translate(&g_ortho.model_matrix, F32(bx), 60, 0);
  gl_ortho_render_end(&g_ortho);
  return true;
}

// Releases the two texts that load made. The board stays in seq->tag.
bool flies_unload (Sequence *seq)
{
  (void) seq;
  gl_text_clean(&g_text_flies_in);
  gl_text_clean(&g_text_flies_out);
  return true;
}
