/* tyx: the SHA-1 update behind value hashing; not exported. It keeps
 * libmd's SHA1_CTX exactly as libmd's own SHA1Update would, so either
 * may continue a context the other fed. */
#ifndef TYX_HASH_SHA1_H
#define TYX_HASH_SHA1_H

#include <string.h>
#include <sha1.h>
#include "libtyx/base/types.h"

/* Compresses count 64-byte blocks into state: with the CPU's SHA
 * instructions where it has them, else with libmd's SHA1Transform. */
void hash_sha1_blocks (uint32_t state[5], const U8 *data, Uw count);

/* Whether the SHA instructions are used; a test switches them off to
 * check the portable path. */
bool hash_sha1_native (void);
void hash_sha1_set_native (bool native);

/* SHA1Update, inlined for the many short pieces a value is fed in. */
static inline void hash_sha1_update (SHA1_CTX *c, const U8 *data, Uw size)
{
  Uw used = (Uw) (c->count >> 3) & 63;
  c->count += (uint64_t) size << 3;
  if (used + size < SHA1_BLOCK_LENGTH) {
    memcpy(c->buffer + used, data, size);
    return;
  }
  Uw head = SHA1_BLOCK_LENGTH - used;
  memcpy(c->buffer + used, data, head);
  hash_sha1_blocks(c->state, c->buffer, 1);
  Uw blocks = (size - head) / SHA1_BLOCK_LENGTH;
  if (blocks)
    hash_sha1_blocks(c->state, data + head, blocks);
  Uw done = head + blocks * SHA1_BLOCK_LENGTH;
  memcpy(c->buffer, data + done, size - done);
}

#endif
