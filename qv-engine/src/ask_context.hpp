// Context words and score assignment: which stated value belongs to which
// input, decided by the words written around each value. The value matcher
// and any other reader of stated values build score tables with these and
// let assign_by_scores pair values with inputs one to one, refusing close
// calls instead of guessing.
//
// Contents:
//   ContextWord, context_words   - weighted words around a span of tokens
//   context_overlap              - a context list scored against a word set
//   Assignment, assign_by_scores - one-to-one pairs from a score table
#pragma once

#include "ask_words.hpp"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// One weighted word around a value, in canonical form.
struct ContextWord {
    std::string word;
    float weight = 0.0f;
};

// The words before the span (at most 6, nearest first, weights 1.0, 1.0,
// then 0.8) and after it (at most 3, nearest first, weights 1.5, then 0.5).
// The span covers tokens start .. start + extra. A number, a group, one of
// ". ? ! ; ," or the word "and" ends each side; other symbols are passed
// over. Each word gives its whole text and then each '-' piece, stop words
// left out. start must not exceed the token count.
std::vector<ContextWord> context_words(const std::vector<QuestionToken>& tokens, size_t start, size_t extra);

using TermWeights = std::unordered_map<std::string, float, TextHash, std::equal_to<>>;

// Sum over the distinct words of the list that the set holds (first entry
// of each counts) of max(term weight, 0.5) x the entry's weight; a word
// without a term weight counts 1.0 x. 0 for an empty list or set.
float context_overlap(const std::vector<ContextWord>& context, const WordSet& words, const TermWeights& term_weights);

struct Assignment {
    std::vector<std::pair<size_t, size_t>> pairs;  // (row, column), in the order made
    std::vector<size_t> open_rows;                 // ascending
    std::vector<size_t> open_columns;              // ascending
};

// Pairs rows with columns by the best score first; a best cell is refused
// (its row, else its column, blocked) when another score in its row or
// column, times ratio, beats it. Every row must be as long as the first.
Assignment assign_by_scores(const std::vector<std::vector<float>>& table, float ratio);

}  // namespace qv
