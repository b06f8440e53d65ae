// Capability search: a few typed words, possibly misspelt or still being
// typed, answered with the model's capabilities that match, best first.
// Each query word is expanded into weighted variants from the index's
// vocabulary, the capabilities are scored from their weighted word fields,
// and the hits are written as a compact JSON array.
//
// Contents:
//   WordVariant, VariantList, word_variants   - weighted variants of one word
//   ScoredCapability, score_capabilities      - the shared scorer (search and reader)
//   search_capabilities, search_score_text    - the search, as JSON text
#pragma once

#include "ask_index.hpp"
#include "pack.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Variant weights: exact, prefix (typing / complete), edit distance 1 / 2.
inline constexpr float kVariantExact = 1.0f;
inline constexpr float kVariantPrefixTyping = 0.85f;
inline constexpr float kVariantPrefix = 0.7f;
inline constexpr float kVariantEdit1 = 0.65f;
inline constexpr float kVariantEdit2 = 0.5f;
// Most variants kept per query word.
inline constexpr size_t kMaxVariants = 40;

struct WordVariant {
    std::string word;  // a vocabulary word
    float weight = 0.0f;
};

// The variants of one query word: weight descending, then word ascending.
using VariantList = std::vector<WordVariant>;

// The vocabulary words (ascending bytes) that may stand for a canonical
// query word: itself (1.0); longer words it begins (0.85 while typed, else
// 0.7; from 3 characters, or 2 while typed); from 4 characters, words within
// edit distance 1 (0.65), and from 7 characters distance 2 (0.5), over the
// first 40 characters. At most 40.
VariantList word_variants(const std::vector<std::string>& vocabulary, std::string_view word, bool is_prefix);
// The same list over the index's vocabulary, found through its tables.
VariantList word_variants(const QuestionIndex& index, std::string_view word, bool is_prefix);

struct ScoredCapability {
    uint64_t capability = 0;  // position in the index's records
    float score = 0.0f;
};

// Every capability with a positive score for the query words (one variant
// list each, in query order): per word the best field weight x variant
// weight x term weight, plus 4 x the share of the name's term weight that
// exact words (weight 1.0) cover. Best first, ties by key.
std::vector<ScoredCapability> score_capabilities(const QuestionIndex& index, const std::vector<VariantList>& lists);

// A final score as the search writes it: rounded to 3 decimals (half away
// from zero) in 64-bit, shortest round-trip text with ".0" on whole numbers.
std::string search_score_text(float score);

// The capabilities of the model matching a query, as the compact JSON text
// of an array of {"key","name","kind","topic","score","snippet"}, best first,
// at most `limit`. Reads the first 200 characters and the first 12 words;
// the last word is taken as still being typed unless the query ends in white
// space. Never fails: "[]" when nothing matches.
std::string search_capabilities(const Model& model, std::string_view query, uint64_t limit);

}  // namespace qv
