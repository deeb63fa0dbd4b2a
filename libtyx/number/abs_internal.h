/* tyx: the templates behind abs_<t>, sign_<t> and ceiling_<t>; not
 * exported. Negation goes through the unsigned type so that the most
 * negative value wraps instead of overflowing. */
#ifndef TYX_ABS_INTERNAL_H
#define TYX_ABS_INTERNAL_H

#include <type_traits>

template <typename T>
std::make_unsigned_t<T> magnitude (T x)
{
  using U = std::make_unsigned_t<T>;
  return x < 0 ? static_cast<U>(0u - static_cast<U>(x)) : static_cast<U>(x);
}

template <typename T>
T abs_of (T x)
{
  return static_cast<T>(magnitude(x));
}

template <typename T>
T sign_of (T x)
{
  return static_cast<T>(x < 0 ? -1 : x > 0 ? 1 : 0);
}

#endif
