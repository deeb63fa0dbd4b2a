// Do-blocks, a counted sequence of forms.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/code/do_block.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/value/tag.h"

// Builds, copies and releases blocks, each an array of cells with its count. The builders fill a
// local block and store it in the destination only once complete, so a failure leaves the
// destination untouched. They do not release what the destination held before. The block owns its
// cells, which do_block_clean releases together with the array.
Block * do_block_init (Block *block, Uw count)
{
  Block tmp = {};
  // A count of zero needs no array: tag stays NULL and the block is valid.
  if (count &&
      ! (tmp.tag = static_cast<Tag *>(alloc(count * sizeof(Tag)))))
    return nullptr;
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

Block * do_block_init_from_list (Block *block, const List *list)
{
  Sw len = list_length(list);
  // A negative length gives no usable count, so it is refused before the conversion to unsigned.
  if (len < 0)
    return nullptr;
  Block tmp;
  if (! do_block_init(&tmp, static_cast<Uw>(len)))
    return nullptr;
  Uw i = 0;
  for (const List *l = list; l && i < tmp.count; l = list_next(l), i++)
    if (! tag_init_copy(&tmp.tag[i], &l->tag)) {
      // The count is cut to the cells already filled, so the clean skips the rest: a failure at
      // index 2 of 5 cleans cells 1 and 0, then frees the whole array.
      tmp.count = i;
      do_block_clean(&tmp);
      return nullptr;
    }
  *block = tmp;
  return block;
}

Block * do_block_init_copy (Block *block, const Block *src)
{
  Block tmp;
  if (! do_block_init(&tmp, src->count))
    return nullptr;
  for (Uw i = 0; i < src->count; i++)
    if (! tag_init_copy(&tmp.tag[i], &src->tag[i])) {
      tmp.count = i;
      do_block_clean(&tmp);
      return nullptr;
    }
  // do_block_init leaves this flag false, so it has to be carried over separately.
  tmp.short_form = src->short_form;
  *block = tmp;
  return block;
}

Block * do_block_init_cast (Block *block, const Sym * const *type,
                            const Tag *tag)
{
  (void) type;
  if (tag->type == TAG_DO_BLOCK)
    return do_block_init_copy(block, &tag->data.do_block);
  err_write_1("do_block_init_cast: cannot cast ");
  err_inspect_tag_type(tag->type);
  err_puts(" to Do_Block");
  return nullptr;
}

void do_block_clean (Block *block)
{
  Uw i = block->count;
  while (i--)
    tag_clean(&block->tag[i]);
  free(block->tag);
  block->tag = nullptr;
  block->count = 0;
}

// For a block from do_block_new; one embedded in another record, such as a clause body, gets
// do_block_clean alone.
void do_block_delete (Block *block)
{
  do_block_clean(block);
  free(block);
}
