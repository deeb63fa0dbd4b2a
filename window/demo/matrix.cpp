// The matrix scene: the window is cut into columns 20 points wide; in
// each, columns of 10 to 49 random green glyphs fall by 20 points a
// little more than ten times a second, a shade drawn over all of each
// but its lowest 20 points. New texts enter at the top of a column as
// soon as the one before has come down, with a random gap; texts that
// have left at the bottom are freed.
#include "window/demo/demo_internal.h"
#include "window/demo/demo_state.h"
#include "window/demo/window_demo.h"

namespace {

const char * const TEXT_KEYS[] = {"spacing", "text", "y"};
// Positions of the keys in a text's map. matrix_text_clean relies on "text" being at position 1 by
// reading the map directly.
enum { SPACING, TEXT, Y };

constexpr F32 COLUMN_W = 20;
constexpr F32 STEP = 20;
constexpr F64 STEP_INTERVAL = 0.1;

GLFont g_matrix_font;
GLSprite g_matrix_shade;
// The time of the last fall. All texts share it, so they drop in the same frame.
F64 g_matrix_time;

// Tells whether this frame is one in which the texts drop. The answer has to stay the same for a
// whole frame, so g_matrix_time may change only after all columns are drawn.
bool falls (const Sequence *seq)
{
  return seq->t - g_matrix_time > STEP_INTERVAL;
}

// The y of a text map whose layout is the scene's own, or NULL.
F32 * text_y (Tag *text)
{
  if (! demo::map_is(text, TEXT_KEYS, 3) ||
      demo::at(text, Y)->type != TAG_F32)
    return nullptr;
  return &demo::at(text, Y)->data.f32;
}

} // namespace

bool matrix_load (Sequence *seq)
{
  demo_require(seq && seq->window, "matrix_load: no window");
  F32 scale = seq->window->pixel_w ?
    F32(seq->window->w) / F32(seq->window->pixel_w) : 1;
  if (! gl_font_init(&g_matrix_font, "fonts/Noto Sans/NotoSans-Regular.ttf",
                     scale))
    return false;
  gl_font_set_size(&g_matrix_font, 20);
  // The screen starts without columns; the first render adds as many as the window needs.
  matrix_screen_init(&seq->tag);
  if (! gl_sprite_init(&g_matrix_shade, "img/matrix_shade.png", 1, 1, 1,
                       1.0f)) {
    gl_font_clean(&g_matrix_font);
    return false;
  }
  g_matrix_time = seq->t;
  return true;
}

bool matrix_render (Sequence *seq)
{
  demo_require(seq && seq->window, "matrix_render: no window");
  DEMO_GL(glClearColor(0, 0, 0, 0));
  DEMO_GL(glClear(GL_COLOR_BUFFER_BIT));
  matrix_screen_render(seq, &seq->tag);
  // The time is set to now and not advanced by the interval, so after a long pause the texts drop
  // one step and do not catch up.
  if (falls(seq))
    g_matrix_time = seq->t;
  return true;
}

bool matrix_unload (Sequence *seq)
{
  demo_require(seq != nullptr, "matrix_unload: no sequence");
  // The texts are deleted while the list still leads to them and before their font is cleaned;
  // tag_void then drops the list itself.
  matrix_screen_clean(&seq->tag);
  tag_void(&seq->tag);
  gl_font_clean(&g_matrix_font);
  gl_sprite_clean(&g_matrix_shade);
  return true;
}

bool matrix_screen_init (Tag *screen)
{
  demo_require(screen != nullptr, "matrix_screen_init: no tag");
  // A screen made again lets go of the texts of the one before.
  if (screen->type == TAG_PLIST)
    matrix_screen_clean(screen);
  tag_void(screen);
  tag_init_plist(screen, nullptr);
  return true;
}

bool matrix_screen_render (Sequence *seq, Tag *screen)
{
  if (! screen || screen->type != TAG_PLIST) {
    err_puts("matrix_screen_render: invalid tag");
    demo_require(false, "matrix_screen_render: invalid tag");
    return false;
  }
  F32 w = F32(seq->window->w);
  F32 x = 0;
  // Columns beyond the window's width go when it shrinks.
  Tag *link = screen;
  List *last = nullptr;
  // link is the tag that points to the current column: first the screen, then the next field of
  // each column kept. Removing a column rewrites that tag, so the first one needs no special case,
  // and link stays put after a removal.
  while (link->data.plist) {
    List *column = link->data.plist;
    // x is the left edge of the column. One that starts exactly at w is kept, though the loop
    // below would not create it.
    if (x > w) {
      matrix_column_clean(&column->tag);
      link->data.plist = list_delete(column);
      continue;
    }
    x += COLUMN_W;
    last = column;
    link = &column->next;
    if (link->type != TAG_PLIST)
      break;
  }
  // x now stands just past the last column kept, and last is where new ones are attached. An empty
  // screen and w = 90 give columns at 0, 20, 40, 60 and 80.
  while (x < w) {
    List *column = list_new(nullptr);
    if (! column)
      return false;
    if (last)
      last->next.data.plist = column;
    else
      screen->data.plist = column;
    last = column;
    if (! matrix_column_init(seq, &column->tag))
      return false;
    x += COLUMN_W;
  }
  // Each column draws from x = 0 of its own, and the matrix moves on by one column width after
  // each. It is put back on failure too, so the caller finds it unchanged.
  Mat4 saved = g_ortho.model_matrix;
  for (List *column = screen->data.plist; column;
       column = list_next(column)) {
    if (! matrix_column_render(seq, &column->tag)) {
      g_ortho.model_matrix = saved;
      return false;
    }
    mat4_translate(&g_ortho.model_matrix, COLUMN_W, 0, 0);
  }
  g_ortho.model_matrix = saved;
  return true;
}

// Deletes the texts but leaves the lists and maps in place, so the caller must drop the screen tag
// afterwards. Cleaning the same texts again would be reported as invalid.
void matrix_screen_clean (Tag *screen)
{
  if (! screen || screen->type != TAG_PLIST) {
    err_puts("matrix_screen_clean: invalid tag");
    demo_require(false, "matrix_screen_clean: invalid tag");
    return;
  }
  for (List *column = screen->data.plist; column;
       column = list_next(column))
    matrix_column_clean(&column->tag);
}

// Gives a column its first text, placed above the window's top edge. The list goes into the column
// tag only once that text is complete.
bool matrix_column_init (Sequence *seq, Tag *column)
{
  List *list = list_new(nullptr);
  if (! list)
    return false;
  if (! matrix_text_init(&list->tag, F32(seq->window->h))) {
    list_delete_all(list);
    return false;
  }
  tag_init_plist(column, list);
  return true;
}

bool matrix_column_render (Sequence *seq, Tag *column)
{
  if (! column || column->type != TAG_PLIST) {
    err_puts("matrix_column_render: invalid tag");
    demo_require(false, "matrix_column_render: invalid tag");
    return false;
  }
  F32 h = F32(seq->window->h);
  List *first = column->data.plist;
  // New texts are put at the front, so the first one is the newest and the highest. Once its top
  // has dropped below the window's top edge there is room for another; an empty column gets one at
  // once.
  F32 *newest = first ? text_y(&first->tag) : nullptr;
  if (! newest || *newest < h) {
    List *text = list_new(column->data.plist);
    if (! text)
      return false;
    column->data.plist = text;
    if (! matrix_text_init(&text->tag, h))
      return false;
  }
  Tag *link = column;
  while (link->data.plist) {
    List *text = link->data.plist;
    F32 *y = nullptr;
    if (! matrix_text_render(seq, &text->tag, &y))
      return false;
    // y is the top of the text, so below 0 nothing of it is left in the window. A NULL y marks a
    // text whose map was not valid; it is passed over and stays in the list.
    if (y && *y < 0) {
      // The glyph texture is released first, while the node still holds the pointer to it. y
      // points into that same node and must not be used after the deletion.
      matrix_text_clean(&text->tag);
      link->data.plist = list_delete(text);
      continue;
    }
    link = &text->next;
    if (link->type != TAG_PLIST)
      break;
  }
  return true;
}

void matrix_column_clean (Tag *column)
{
  if (! column || column->type != TAG_PLIST) {
    err_puts("matrix_column_clean: invalid tag");
    demo_require(false, "matrix_column_clean: invalid tag");
    return;
  }
  for (List *text = column->data.plist; text; text = list_next(text))
    matrix_text_clean(&text->tag);
}

bool matrix_text_init (Tag *text, F32 y)
{
  if (! demo::map_make(text, TEXT_KEYS, 3))
    return false;
  U8 gap = 0;
  U8 count = 0;
  // The gap is 0 to 9 steps of 20 points, so 0 to 180 points, and the count of 0 to 39 is added to
  // 10 below.
  u8_random_uniform(&gap, 10);
  u8_random_uniform(&count, 40);
  F32 spacing = 20.0f * gap;
  GLVText *vtext = gl_vtext_new(&g_matrix_font);
  if (! vtext)
    return false;
  if (! gl_vtext_render_to_texture_random(vtext, 10u + count)) {
    gl_vtext_delete(vtext);
    return false;
  }
  tag_init_f32(demo::at(text, SPACING), spacing);
  // The map holds a bare pointer; matrix_text_clean is what deletes the text behind it.
  tag_init_ptr(demo::at(text, TEXT), vtext);
  // The lower end starts spacing points above the edge y. With y = 600, a height of 400 and a
  // spacing of 60, the top starts at 1060, and after 24 falls it is at 580, the first value below
  // 600.
  tag_init_f32(demo::at(text, Y), y + vtext->pt_h + spacing);
  return true;
}

// Drops the text if this is a falling frame, draws it and hands back a pointer to its y, so the
// column can tell when it has left. For an invalid map it hands back NULL and still returns true,
// which lets the rest of the column be drawn.
bool matrix_text_render (Sequence *seq, Tag *text, F32 **y_out)
{
  F32 *y = text_y(text);
  Tag *t = y ? demo::at(text, TEXT) : nullptr;
  if (! t || t->type != TAG_PTR || ! t->data.ptr) {
    demo_require(false, "matrix_text_render: invalid tag");
    *y_out = nullptr;
    return true;
  }
  const GLVText *vtext = static_cast<const GLVText *>(t->data.ptr);
  if (falls(seq))
    *y -= STEP;
  Mat4 saved = g_ortho.model_matrix;
  // Centres the text in its column: a text 12 points wide is moved 4 to the right.
  mat4_translate(&g_ortho.model_matrix, (COLUMN_W - vtext->pt_w) / 2, *y, 0);
  gl_ortho_update_model_matrix(&g_ortho);
  gl_ortho_color(&g_ortho, 0, 1, 0, 1);
  DEMO_GL(glEnable(GL_BLEND));
  // Alpha has its own factors so that coverage adds up properly: 0.5 drawn over 0 stays 0.5, where
  // the colour factors would give 0.25.
  DEMO_GL(glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                              GL_ONE_MINUS_SRC_ALPHA));
  gl_ortho_vtext_render(&g_ortho, vtext);
  DEMO_GL(glDisable(GL_DEPTH_TEST));
  // The colour goes back to white so that the green of the glyphs does not tint the shade, which
  // is drawn over them.
  gl_ortho_color(&g_ortho, 1, 1, 1, 1);
  gl_ortho_bind_texture(&g_ortho, gl_sprite_texture(&g_matrix_shade, 0));
  // The shade reaches from 20 points above the text's lower end up to its top at 0. For a height
  // of 400 it starts at -380 and is 380 high, which leaves the leading glyph bright.
  gl_ortho_rect(&g_ortho, 0, 20 - vtext->pt_h, vtext->pt_w,
                vtext->pt_h - 20);
  gl_ortho_bind_texture(&g_ortho, 0);
  g_ortho.model_matrix = saved;
  DEMO_GL(glDisable(GL_BLEND));
  *y_out = y;
  return true;
}

void matrix_text_clean (Tag *text)
{
  // Checks the layout field by field before the pointer is deleted. Since the pointer is set to
  // NULL afterwards, a second call for the same text ends in the error below and not in a second
  // deletion.
  if (text && text->type == TAG_MAP && text->data.map.count == 3 &&
      text->data.map.key[1].type == TAG_PSYM &&
      text->data.map.key[1].data.psym == sym_1("text") &&
      text->data.map.value[1].type == TAG_PTR &&
      text->data.map.value[1].data.ptr) {
    gl_vtext_delete(static_cast<GLVText *>(text->data.map.value[1].data.ptr));
    // The map stays in its list; its text is gone.
    text->data.map.value[1].data.ptr = nullptr;
    return;
  }
  err_puts("matrix_text_clean: invalid tag");
  demo_require(false, "matrix_text_clean: invalid tag");
}
