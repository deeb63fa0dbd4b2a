// Markdown for programs: CommonMark rendered to HTML through md4c's
// renderer, and a document's headings numbered by their outline place.
#include <cstdio>
#include <md4c-html.h>
#include "libtyx/tyx.h"
#include "markdown/markdown.h"

namespace {

// Raw HTML blocks and spans are read as text: a page that shows
// Markdown from its users must not carry their markup. The heading list
// reads the text the same way, so its titles match the rendered ones.
constexpr unsigned PARSER_FLAGS = MD_FLAG_NOHTML;

// The parse state is a Tuple of cells: the last level, the list, the current title, then one
// counter for each of the LEVELS heading levels from STATE_COUNTERS on, so 3 + 6 = 9. Changing
// LEVELS or the order means changing STATE_COUNT too.
constexpr Uw STATE_COUNT = 9;
constexpr Uw STATE_LAST = 0;
constexpr Uw STATE_LIST = 1;
constexpr Uw STATE_TITLE = 2;
constexpr Uw STATE_COUNTERS = 3;
constexpr unsigned LEVELS = 6;

// Checks the count before a callback indexes the cells. The types of the cells are checked where
// they are used.
Tuple * state_tuple (void *state, const char *report)
{
  Tuple *tuple = static_cast<Tuple *>(state);
  if (! tuple || tuple->count != STATE_COUNT) {
    err_puts(report);
    return nullptr;
  }
  return tuple;
}

} // namespace

void markdown_to_html_str_callback (const MD_CHAR *text, MD_SIZE size,
                                    void *tail)
{
  // *end is the address of the link to fill next: first the caller's list head, later the next
  // field of the newest node. Appending therefore never walks the list.
  List ***end = static_cast<List ***>(tail);
  if (! *end)
    return;
  List *node = list_new_str_alloc_copy(size, text, nullptr);
  if (! node) {
    // This callback returns nothing and cannot stop md_html, so the null link is what makes later
    // calls do nothing.
    err_puts("markdown_to_html_str_callback: list_new_str_cpy");
    *end = nullptr;
    return;
  }
  **end = node;
  *end = &node->next.data.plist;
}

Str * markdown_to_html_str (const Str *markdown, Str *dest)
{
  List *chunks = nullptr;
  List **tail = &chunks;
  int r = md_html(markdown->ptr, markdown->size,
                  markdown_to_html_str_callback, &tail, PARSER_FLAGS, 0);
  if (r) {
    err_puts("markdown_to_html_str: md_html");
    list_delete_all(chunks);
    return nullptr;
  }
  Str html;
  // md_html can return 0 although a chunk was lost, so tail is tested as well. The text is joined
  // into a local, which leaves dest untouched on failure.
  bool ok = tail && str_init_concatenate_list(&html, chunks);
  list_delete_all(chunks);
  if (! ok)
    return nullptr;
  *dest = html;
  return dest;
}

List ** markdown_titles (const Str *markdown, List **dest)
{
  Tuple state;
  if (! tuple_init(&state, STATE_COUNT))
    return nullptr;
  tag_init_u8(&state.tag[STATE_LAST], 0);
  tag_init_plist(&state.tag[STATE_LIST], nullptr);
  // The title starts as a Str, not Void, because markdown_titles_text fills only a Void title:
  // text ahead of the first heading is thus passed over.
  if (! tag_init_str_empty(&state.tag[STATE_TITLE])) {
    tuple_clean(&state);
    return nullptr;
  }
  for (Uw i = 0; i < LEVELS; i++)
    tag_init_u8(&state.tag[STATE_COUNTERS + i], 0);
  MD_PARSER parser = {};
  parser.abi_version = 0;
  parser.flags = PARSER_FLAGS;
  parser.enter_block = markdown_titles_enter_block;
  parser.leave_block = markdown_titles_leave_block;
  parser.enter_span = markdown_titles_enter_span;
  parser.leave_span = markdown_titles_leave_span;
  parser.text = markdown_titles_text;
  // A callback that stops the parse leaves the titles found before it.
  md_parse(markdown->ptr, markdown->size, &parser, &state);
  Tag *list = &state.tag[STATE_LIST];
  *dest = list->type == TAG_PLIST ? list->data.plist : nullptr;
  // The list now belongs to the caller; voiding its cell keeps tuple_clean from releasing it.
  if (list->type == TAG_PLIST)
    tag_init_void(list);
  tuple_clean(&state);
  return dest;
}

int markdown_titles_enter_block (MD_BLOCKTYPE type, void *detail,
                                 void *state)
{
  (void) detail;
  Tuple *tuple = state_tuple(state,
                             "markdown_titles_enter_block: invalid tuple");
  if (! tuple)
    return -1;
  if (type == MD_BLOCK_H) {
    // After an earlier heading the title is Void and picks up the first text of the paragraph that
    // follows. That text is dropped here, so that the heading starts with an empty slot.
    tag_clean(&tuple->tag[STATE_TITLE]);
    tag_init_void(&tuple->tag[STATE_TITLE]);
  }
  return 0;
}

// Numbers the finished heading and appends it. Headings of levels 1, 2, 2, 1, 2 get "1.", "1.1.",
// "1.2.", "2." and "2.1."; a document that opens at level 2 starts with "0.1.".
int markdown_titles_leave_block (MD_BLOCKTYPE type, void *detail,
                                 void *state)
{
  if (type != MD_BLOCK_H)
    return 0;
  Tuple *tuple = state_tuple(state,
                             "markdown_titles_leave_block: invalid tuple");
  if (! tuple)
    return -1;
  unsigned level = static_cast<MD_BLOCK_H_DETAIL *>(detail)->level;
  if (level < 1 || level > LEVELS) {
    err_puts("markdown_titles_leave_block: invalid level");
    return -1;
  }
  Tag *count = &tuple->tag[STATE_COUNTERS + level - 1];
  if (count->type != TAG_U8) {
    err_puts("markdown_titles_leave_block: tuple_count_level is not a U8");
    return -1;
  }
  count->data.u8++;
  Tag *last = &tuple->tag[STATE_LAST];
  if (last->type != TAG_U8) {
    err_puts("markdown_titles_leave_block: tuple_last is not a U8");
    return -1;
  }
  last->data.u8 = static_cast<U8>(level - 1);
  // At most six levels of "255.", then the blank.
  char number[LEVELS * 4 + 2];
  int size = 0;
  for (unsigned i = 0; i < LEVELS; i++) {
    Tag *counter = &tuple->tag[STATE_COUNTERS + i];
    // Levels below this heading start over, so the next subheading counts from 1 again.
    if (i >= level) {
      tag_clean(counter);
      tag_init_u8(counter, 0);
    }
    else if (counter->type != TAG_U8) {
      err_puts("markdown_titles_leave_block: tuple_count_level is not"
               " a U8");
      return -1;
    }
    else
      size += snprintf(number + size, sizeof(number) - size, "%u.",
                       counter->data.u8);
  }
  // The blank replaces the terminator snprintf wrote, so number is no longer a C string and its
  // length has to go along in size.
  number[size++] = ' ';
  const Tag *title = &tuple->tag[STATE_TITLE];
  // Still Void when the heading had no text; the -1 then ends the parse and markdown_titles
  // returns the earlier headings.
  if (title->type != TAG_STR) {
    err_puts("markdown_titles_leave_block: tuple_str is not a Str");
    return -1;
  }
  Tag *list = &tuple->tag[STATE_LIST];
  if (list->type != TAG_PLIST) {
    err_puts("markdown_titles_leave_block: tuple_list is not a List");
    return -1;
  }
  Str prefix;
  str_init(&prefix, nullptr, static_cast<Uw>(size), number);
  List *node = list_new_str_concatenate(&prefix, &title->data.str, nullptr);
  if (! node)
    return -1;
  // Walks to the final null link, so titles stay in document order and an empty list needs no case
  // of its own.
  List **end = &list->data.plist;
  while (*end)
    end = &(*end)->next.data.plist;
  *end = node;
  tag_clean(&tuple->tag[STATE_TITLE]);
  tag_init_void(&tuple->tag[STATE_TITLE]);
  return 0;
}

// Spans need no handling: their text reaches markdown_titles_text like any other, and 0 lets the
// parse go on.
int markdown_titles_enter_span (MD_SPANTYPE type, void *detail, void *state)
{
  (void) type; (void) detail; (void) state;
  return 0;
}

int markdown_titles_leave_span (MD_SPANTYPE type, void *detail, void *state)
{
  (void) type; (void) detail; (void) state;
  return 0;
}

int markdown_titles_text (MD_TEXTTYPE type, const MD_CHAR *text,
                          MD_SIZE size, void *state)
{
  (void) type;
  Tuple *tuple = state_tuple(state, "markdown_titles_text: invalid tuple");
  if (! tuple)
    return -1;
  Tag *title = &tuple->tag[STATE_TITLE];
  // Only the first run finds the title Void, so later runs are ignored: "# *A* b" arrives as "A"
  // and " b" and is titled "A".
  if (title->type == TAG_VOID &&
      ! tag_init_str_alloc_copy(title, size, text))
    return -1;
  return 0;
}
