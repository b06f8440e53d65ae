// Words of questions and capability texts: the tokeniser every reader of
// words works on, canonical words (plural and Greek-letter folding), the
// stop words, word sets and the byte-order string sort.
//
// Contents:
//   TokenKind, QuestionToken, tokenize_question   - a text as tokens
//   canonical_word, text_words                    - canonical content words
//   kStopWords, is_stop_word                      - the 110 stop words
//   WordSet, string_set_insert                    - sets of distinct texts
//   sort_strings, sort_strings_small,
//   dedup_sorted_strings                          - byte-order sort, repeats out
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Tokens
// ---------------------------------------------------------------------------

enum class TokenKind : uint8_t { Word = 0, Number = 1, Group = 2, Symbol = 3 };

struct QuestionToken {
    std::string lower;        // text lower-cased (a number list: an exact copy of text)
    std::string text;         // as written, after the typographic normalisation
    double value = 0.0;       // a Number's value; NaN for every other kind
    uint8_t after_space = 0;  // 1 when first in the text or after white space
    TokenKind kind = TokenKind::Symbol;
};

// Characters read from a text and tokens made from it, at most.
inline constexpr size_t kMaxQuestionChars = 2000;
inline constexpr size_t kMaxQuestionTokens = 400;

// The tokens of the first 2000 characters of a UTF-8 text (an ill-formed
// byte reads as U+FFFD), at most 400, in text order. Curly quotes, dashes,
// the minus sign, no-break space, "×", "·", "⋅", "≤" and "≥" are first
// normalised to ASCII. Words, numbers (signed, fraction, exponent), "[...]"
// groups, "(a, b, ...)" number lists and single symbols; white space makes
// no token. Never fails.
std::vector<QuestionToken> tokenize_question(std::string_view text);

// ---------------------------------------------------------------------------
// Canonical words
// ---------------------------------------------------------------------------

// A lower-case word in canonical form: "times" kept; a single Greek letter
// spelled out ("σ" gives "sigma"); words of 4 or more characters lose a
// plural "s" (not after "s", "u" or "i"), those of 5 or more turn "ies" into
// "y".
std::string canonical_word(std::string_view word);

// The canonical content words of a text's words, in text order, repeats
// kept: apostrophes removed, stop words dropped, and a hyphenated word also
// gives each of its pieces.
std::vector<std::string> text_words(std::string_view text);

// The stop words, compared by exact bytes.
extern const std::array<std::string_view, 110> kStopWords;
bool is_stop_word(std::string_view word);

// ---------------------------------------------------------------------------
// Word sets and string lists
// ---------------------------------------------------------------------------

// Hashing that takes std::string_view probes without a copy.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// A set of distinct texts, equal when their bytes are equal.
using WordSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// Adds text to the set; true when an equal text was already there (the set
// is then unchanged).
bool string_set_insert(WordSet& set, std::string text);

// Ascending byte order (a prefix before the longer text), stable, in place.
void sort_strings(std::vector<std::string>& texts);
// The same order by insertion, for lists of fewer than 21 texts.
void sort_strings_small(std::vector<std::string>& texts);
// Removes every text equal to the one before it.
void dedup_sorted_strings(std::vector<std::string>& texts);

}  // namespace qv
