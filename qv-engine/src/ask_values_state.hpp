// The value matcher's working state of one call and its phases, shared by
// the matcher's files only (the entry is in ask_values.hpp).
#pragma once

#include "ask_candidate.hpp"
#include "ask_index.hpp"
#include "ask_numbers.hpp"
#include "ask_reader_words.hpp"
#include "ask_words.hpp"
#include "lib.hpp"
#include "pack.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

struct MatchState {
    const Model& model;
    const QuestionIndex& index;
    const Procedure& procedure;
    const std::vector<QuestionToken>& tokens;
    ReadingCandidate candidate;
    std::vector<uint8_t> used_tokens;  // consumed by a value, a list or a unit
    std::vector<uint8_t> unit_tokens;  // part of the unit of a placed value or list
    GivenValues given_values;  // input symbol -> value placed so far
    WordSet question_word_set;
    AskedPhrase asked_phrase;  // the question's asked phrase (phase 10), for phase 11
    float significance_threshold = 0.0f;
    size_t record = 0;  // the procedure's record in the index; the record count when it has none
};

// The kind of an input: nullptr when the model has no such kind (read as a
// pure number).
const Kind* input_kind(const MatchState& s, const InputSpec& input);
// A kind the model holds whose exponents are not all zero.
bool kind_dimensioned(const Kind* kind);
// Inserts the canonical form of each '_'-separated piece of a lower-cased symbol.
void insert_symbol_pieces(WordSet& set, const std::string& symbol);

void place_explicit_assignments(MatchState& s);  // phase 2
void place_lists(MatchState& s);                 // phase 3
// Marks the unit read after a list whose last token is `last` ("K/W" after
// "[0.05, 0.1]"), as a placed number's unit is marked.
void mark_unit_after_list(MatchState& s, size_t last);
void place_numbers(MatchState& s);               // phase 4
void check_target(MatchState& s);                // phase 7
void check_foreign_words(MatchState& s);         // phase 8
void check_siblings(MatchState& s);              // phase 9
void check_asked_phrase(MatchState& s);          // phase 10
void check_of_phrase(MatchState& s);             // phase 11

}  // namespace qv
