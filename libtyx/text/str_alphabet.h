/* tyx: the RFC 4648 alphabets the text encoders write; internal
 * (C++). The reader's digit sets hold the same characters. */
#ifndef TYX_STR_ALPHABET_H
#define TYX_STR_ALPHABET_H

inline constexpr char k_str_base32[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
inline constexpr char k_str_base64url[] =
  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

#endif
