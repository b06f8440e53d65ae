// Stand-in for the question reader's shared pieces that the value matcher
// calls (reading candidate, units and lists in questions, the reader's word
// lists and operations, the target reader) until the reader's own modules
// are merged; then this file goes and the includes switch to those.
#pragma once

#include "ask_index.hpp"
#include "ask_words.hpp"
#include "json.hpp"
#include "lib.hpp"
#include "pack.hpp"
#include "units.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// needs lists inputs still missing, unread counts stated values that could not be placed, and
// doubt holds reasons the reading may be wrong. The reader writes all three into its message when
// a candidate is incomplete. score is the index score plus bonus.
struct ReadingCandidate {
    std::string key;
    std::vector<InputEntry> inputs;
    std::vector<std::string> needs;
    std::vector<std::string> doubt;
    std::optional<std::string> target;
    uint64_t unread = 0;
    float score = 0.0f;
    float bonus = 0.0f;
};

// text is the glued unit text, and token_count is how many tokens after the number it consumed.
struct UnitReading {
    std::string text;
    size_t token_count = 0;
    units::Unit unit;
};

// Returns nothing when no glued run of tokens after the number at n parses as a unit.
std::optional<UnitReading> read_unit_after(const std::vector<QuestionToken>& tokens, size_t n);
std::optional<JsonValue> read_number_list(std::string_view text);
bool same_dimension(const Dimension& a, const Dimension& b);
bool is_dimensionless(const Dimension& d);

bool is_list_noun(std::string_view w);
bool is_question_verb(std::string_view w);

// head holds up to 8 words of the asked phrase, and of holds up to 6 words after an opener such as
// "of" or "for".
struct AskedPhrase {
    std::vector<std::string> head;
    std::vector<std::string> of;
};

using GivenValues = std::unordered_map<std::string, InputValue>;

std::vector<std::string> token_words(const std::vector<QuestionToken>& tokens);
std::vector<std::string> phrase_words(std::string_view text);
// The pair is the index of the question verb (0 when there is none) and the index where its
// sentence ends.
std::pair<size_t, size_t> find_question_verb(const std::vector<QuestionToken>& tokens);
AskedPhrase read_asked_phrase(const std::vector<QuestionToken>& tokens, size_t start, size_t end);
std::vector<std::string> asked_head_words(const std::vector<QuestionToken>& tokens);
WordSet content_word_set(std::string_view text);
void insert_content_word(WordSet& set, std::string_view word);
std::vector<std::string> content_words_not_in(std::vector<std::string> words, const WordSet& set);
std::vector<std::string> hyphen_parts(std::string_view text);
WordSet input_word_set(const InputSpec& input);
bool capability_has_word(const std::vector<CapabilityRecord>& records, size_t index, std::string_view word);
size_t count_common_words(const WordSet& a, const WordSet& b);
// The three open_* readers return pointers into inputs, which must outlive the result.
std::vector<const InputSpec*> open_list_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given);
std::vector<const InputSpec*> open_number_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given);
std::vector<const InputSpec*> open_choice_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given);

std::optional<std::string> read_target(const Procedure& procedure, const std::vector<QuestionToken>& tokens);

}  // namespace qv
