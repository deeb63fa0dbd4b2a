/*
 * Builds, copies and frees a Block, a counted array of Tags that it owns. The init and clean
 * functions work on a Block whose storage belongs to the caller, while new and delete add a heap
 * allocation around them. Results are built in a local and stored last, so a failed init leaves
 * the caller's Block as it was.
 */
#include <cstdlib>
#include <cstring>
#include "alloc.h"
#include "do_block.h"
#include "tag.h"

Block * do_block_init (Block *block, Uw count)
{
  Block tmp = {};
  if (count) {
    // Without this test the product could wrap, and a short array would pass for one of count
    // Tags.
    if (count > SIZE_MAX / sizeof(Tag))
      return nullptr;
    tmp.tag = static_cast<Tag *>(alloc(count * sizeof(Tag)));
    if (! tmp.tag)
      return nullptr;
  }
  tmp.count = count;
  *block = tmp;
  return block;
}

Block * do_block_new (Uw count)
{
  Block *block = static_cast<Block *>(alloc(sizeof(Block)));
  if (! block)
    return nullptr;
  if (! do_block_init(block, count)) {
    free(block);
    return nullptr;
  }
  return block;
}

Block * do_block_init_copy (Block *block, const Block *src)
{
  Block tmp;
  if (! do_block_init(&tmp, src->count))
    return nullptr;
  for (Uw i = 0; i < src->count; i++)
    if (! tag_init_copy(&tmp.tag[i], &src->tag[i])) {
      // Forms after i were never filled: they are still Void.
      tmp.tag[i] = Tag{};
      // Cleaning visits all count Tags, not just those copied so far, so each must be in a state
      // that tag_clean accepts.
      do_block_clean(&tmp);
      return nullptr;
    }
  tmp.short_form = src->short_form;
  *block = tmp;
  return block;
}

void do_block_clean (Block *block)
{
  Uw i = block->count;
  while (i--)
    tag_clean(&block->tag[i]);
  free(block->tag);
}

void do_block_delete (Block *block)
{
  do_block_clean(block);
  free(block);
}
