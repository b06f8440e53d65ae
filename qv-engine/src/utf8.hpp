// UTF-8 text helpers shared by the runtime and the engine: decoding one code
// point at a byte offset, encoding one code point, counting code points, and
// Unicode White_Space with trimming.
//
// Contents:
//   utf8_decode_at, utf8_decode_loose_at   - one code point at a byte offset
//   utf8_append                             - one code point appended as UTF-8
//   char_count                              - code points of a UTF-8 text
//   unicode_white_space, trim_unicode_space - Unicode White_Space
//   lower_text                              - full Unicode lower case
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Decodes the well-formed code point at s[i] and advances i past it. An
// ill-formed byte (bad lead byte, missing continuation byte, overlong form,
// surrogate, value above U+10FFFF) gives U+FFFD and advances one byte.
// Requires i < s.size().
char32_t utf8_decode_at(std::string_view s, size_t& i);

// Decodes the code point at s[i] by the shape of its bytes only (lead byte
// and continuation bytes; overlong forms and surrogates are not rejected)
// and advances i. A bad lead byte, a missing continuation byte or a sequence
// cut off by the end gives U+FFFD and advances one byte. Requires i < s.size().
char32_t utf8_decode_loose_at(std::string_view s, size_t& i);

// Appends c encoded as UTF-8 (one to four bytes; c is written as given).
void utf8_append(std::string& out, char32_t c);

// Number of code points of a UTF-8 text (bytes that are not continuation
// bytes 0x80..0xBF).
uint64_t char_count(std::string_view utf8);

// Unicode White_Space.
bool unicode_white_space(char32_t c);

// The text with Unicode white space removed from both ends (UTF-8 in and out).
std::string_view trim_unicode_space(std::string_view text);

// Full Unicode lower-casing, as Python's str.lower() (UTF-8 in and out).
std::string lower_text(std::string_view s);

}  // namespace qv
