// UTF-8 text helpers shared by the runtime and the engine: decoding one code
// point at a byte offset, encoding one code point, counting code points, and
// Unicode White_Space with trimming.
//
// Contents:
//   utf8_decode_at, utf8_decode_loose_at   - one code point at a byte offset
//   utf8_append                             - one code point appended as UTF-8
//   char_count                              - code points of a UTF-8 text
//   unicode_white_space, ascii_white_space,
//   trim_unicode_space,
//   trim_leading_unicode_space              - Unicode White_Space
//   unicode_uppercase, unicode_lowercase    - Unicode Uppercase / Lowercase properties
//   append_upper_full, append_lower_full    - full case mappings of one code point
//   unicode_alphabetic, unicode_numeric     - Alphabetic; general category N*
//   ascii_lower, ascii_equal_nocase         - ASCII case folding
//   lower_text, upper_text                  - full Unicode lower- and upper-casing
//   join_with                               - texts joined by a separator
//   indefinite_article                      - "a" or "an" before a word
//   append_with_article                     - "an inductance", "a voltage"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Unicode White_Space among ASCII bytes: TAB..CR and SPACE.
inline bool ascii_white_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The text with Unicode white space removed from both ends (UTF-8 in and out).
std::string_view trim_unicode_space(std::string_view text);

// Unicode Uppercase and Lowercase properties.
bool unicode_uppercase(char32_t c);
bool unicode_lowercase(char32_t c);

// Appends the full (unconditional, locale-free) upper- or lower-case mapping
// of c as UTF-8: one to three code points (U+00DF gives "SS").
void append_upper_full(std::string& out, char32_t c);
void append_lower_full(std::string& out, char32_t c);

// Unicode Alphabetic property (ASCII letters included).
bool unicode_alphabetic(char32_t c);

// A numeric character: general category Nd, Nl or No (such as "7", "²", "½").
bool unicode_numeric(char32_t c);

// "A".."Z" mapped to "a".."z"; every other byte unchanged.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// a and b equal after ASCII case folding of both.
bool ascii_equal_nocase(std::string_view a, std::string_view b);

// The full Unicode lower-case mapping of a UTF-8 text, as Python's
// str.lower(): context-dependent final sigma, multi-character mappings
// ("İ" gives "i̇"). An ill-formed byte becomes U+FFFD.
std::string lower_text(std::string_view s);

// The full Unicode upper-case mapping of a UTF-8 text (root locale, as
// Python's str.upper(): "straße" gives "STRASSE"). An ill-formed byte becomes
// U+FFFD.
std::string upper_text(std::string_view s);

// The texts with sep between each two ("" for none).
std::string join_with(const std::vector<std::string>& parts, std::string_view sep);

// The English article that goes before a word or phrase: "an" when its
// first word begins with a vowel sound, else "a". The sound is read from the
// spelling conservatively: a vowel letter (a, e, i, o, u, any case) gives
// "an", except the words that begin with a "y" or "w" sound ("unit",
// "uniform", "user", "usual", "utility", "euro", "ewe", "one", "once"); a
// silent h gives "an" ("hour", "honest", "honour", "heir"). Anything else,
// digits and the empty text included, gives "a".
std::string_view indefinite_article(std::string_view word);

// Appends the word with its indefinite article and a space before it.
void append_with_article(std::string& out, std::string_view word);

// The text with Unicode white space removed from its start only.
std::string_view trim_leading_unicode_space(std::string_view text);

}  // namespace qv
