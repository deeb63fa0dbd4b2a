/*
 * SetUp makes a zeroed environment with two memory Bufs current, the tests take text from between
 * a Buf's read and write positions, and TearDown undoes it all.
 */
#include <cstdlib>
#include "capture.h"

namespace {

std::string take (Buf *buf)
{
  std::string text = buf_text(buf);
  buf_empty(buf);
  return text;
}

} // namespace

std::string buf_text (const Buf *buf)
{
  return std::string(reinterpret_cast<const char *>(buf->ptr) + buf->rpos,
                     buf->wpos - buf->rpos);
}

void Captured::SetUp ()
{
  env_ = static_cast<Env *>(calloc(1, sizeof(Env)));
  sym_init_g_sym();
  env_->out = buf_new_alloc(1 << 16);
  env_->err = buf_new_alloc(1 << 16);
  env_default_set(env_);
}

void Captured::TearDown ()
{
  // Unset first, so the current environment never points at freed memory.
  env_default_set(nullptr);
  buf_delete(env_->out);
  buf_delete(env_->err);
  // The environment's own caches, made by look-ups of its facts.
  free(env_->struct_type_cache);
  free(env_);
}

std::string Captured::err () { return take(env_->err); }
std::string Captured::out () { return take(env_->out); }
