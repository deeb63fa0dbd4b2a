// SHA-crypt "$6$" password hashes over libxcrypt's crypt_rn. The key
// reaches libcrypt only as a NUL-terminated copy, which is wiped with
// libcrypt's work area once the hash is made.
#include <crypt.h>
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/crypto/password.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/number/str_random.h"
#include "libtyx/text/str.h"

namespace {

// A published SHA-crypt vector with an explicit rounds setting.
const char g_test_key[] =
  "a very much longer text to encrypt.  This one even stretches over "
  "morethan one line.";
const char g_test_setting[] = "$6$rounds=1400$anotherlongsaltstring";
const char g_test_expected[] =
  "$6$rounds=1400$anotherlongsalts$POfYwTEok97VWcjxIiSOjiykti.o/pQs.wPv"
  "MxQ6Fm7I6IoYN3CmLs66x9t0oSwbtEW7o7UmJEiDwGqd8p4ur1";

const char g_prefix[] = "$6$";
const char g_new_setting[] = "$6$rounds=123456$";
const Uw g_salt_size = 16;

// A NUL-terminated copy of str, or NULL when str holds a NUL byte (a
// C string would end there and hash a shorter text) or memory runs
// out.
char * c_copy (const Str *str, const char *what)
{
  if (str->size && memchr(str->ptr, 0, str->size)) {
    err_write_1("crypt_sha512: ");
    err_write_1(what);
    err_puts(" holds a NUL byte");
    return nullptr;
  }
  char *copy = static_cast<char *>(alloc(static_cast<Uw>(str->size) + 1));
  if (copy && str->size)
    memcpy(copy, str->ptr, str->size);
  return copy;
}

void wipe_free (void *block, Uw size)
{
  if (! block)
    return;
  explicit_bzero(block, size);
  free(block);
}

bool starts_with_prefix (const Str *setting)
{
  Uw n = sizeof(g_prefix) - 1;
  return setting->size >= n && ! memcmp(setting->ptr, g_prefix, n);
}

// Equal sizes and bytes, in a time that does not depend on where the
// bytes differ.
bool equal_constant_time (const Str *a, const Str *b)
{
  if (a->size != b->size)
    return false;
  volatile U8 diff = 0;
  for (U32 i = 0; i < a->size; i++)
    diff = diff | (static_cast<U8>(a->ptr[i]) ^ static_cast<U8>(b->ptr[i]));
  return diff == 0;
}

} // namespace

Str * crypt_sha512 (const Str *key, const Str *setting, Str *dest)
{
  if (! starts_with_prefix(setting)) {
    err_puts("crypt_sha512: sha512_crypt p");
    return nullptr;
  }
  char *k = c_copy(key, "key");
  char *s = k ? c_copy(setting, "setting") : nullptr;
  crypt_data *data =
    s ? static_cast<crypt_data *>(alloc(sizeof(crypt_data))) : nullptr;
  Str tmp;
  bool ok = false;
  if (data) {
    const char *p = crypt_rn(k, s, data, sizeof(crypt_data));
    if (! p)
      err_puts("crypt_sha512: sha512_crypt p");
    else if (str_init_copy_1(&tmp, p)) {
      const char *q = crypt_rn(g_test_key, g_test_setting, data,
                               sizeof(crypt_data));
      if (! q)
        err_puts("crypt_sha512: sha512_crypt q");
      else if (strcmp(q, g_test_expected))
        err_puts("crypt_sha512: memcmp");
      else
        ok = true;
      if (! ok)
        str_clean(&tmp);
    }
  }
  wipe_free(data, sizeof(crypt_data));
  wipe_free(s, static_cast<Uw>(setting->size) + 1);
  wipe_free(k, static_cast<Uw>(key->size) + 1);
  if (! ok)
    return nullptr;
  *dest = tmp;
  return dest;
}

Str * crypt_hash_password (const Str *password, Str *dest)
{
  Tag length;
  tag_init_uw(&length, g_salt_size);
  Str salt;
  if (! str_init_random_base64(&salt, &length))
    return nullptr;
  const Uw prefix = sizeof(g_new_setting) - 1;
  char setting[prefix + g_salt_size];
  memcpy(setting, g_new_setting, prefix);
  memcpy(setting + prefix, salt.ptr, g_salt_size);
  str_clean(&salt);
  Str s = {nullptr, sizeof(setting), setting};
  return crypt_sha512(password, &s, dest);
}

Bool * crypt_check_password (const Str *password, const Str *hash,
                             Bool *dest)
{
  Str computed;
  if (! crypt_sha512(password, hash, &computed)) {
    err_puts("crypt_check_password: crypt_sha512");
    *dest = false;
    return dest;
  }
  *dest = equal_constant_time(&computed, hash);
  str_clean(&computed);
  return dest;
}
