// The question reader's word lists and word operations (the words of tokens
// and names, the question verb, the asked phrase, content-word sets, the
// inputs still open for a value) and the target reader, which picks the
// output a question asks for.
//
// Contents:
//   kQuestionVerbs, kPhraseFillers, kListNouns,
//   kBoundaryWords, kOpenerWords                 - the fixed word lists
//   token_words, phrase_words                    - words of tokens, of a name
//   find_question_verb, AskedPhrase,
//   read_asked_phrase, asked_head_words          - what a question asks for
//   content_word_set, insert_content_word,
//   content_words_not_in, hyphen_parts,
//   input_word_set, capability_has_word,
//   count_common_words                           - content words
//   open_list_inputs, open_number_inputs,
//   open_choice_inputs                           - inputs still open for a value
//   clone_input_value, clone_inputs              - independent copies of inputs
//   read_target                                  - the output asked for
#pragma once

#include "ask_index.hpp"
#include "ask_words.hpp"
#include "lib.hpp"
#include "pack.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

bool is_question_verb(std::string_view word);
bool is_phrase_filler(std::string_view word);
bool is_list_noun(std::string_view word);
// A list noun or the canonical form of one ("sery", from "series"): for
// canonical words.
bool is_canonical_list_noun(std::string_view word);
bool is_boundary_word(std::string_view word);
bool is_opener_word(std::string_view word);

// The Word tokens' lower texts split at "-" (empty pieces dropped), each
// piece without apostrophes, in order.
std::vector<std::string> token_words(const std::vector<QuestionToken>& tokens);

// token_words of the lower-cased text with "-" and "_" as spaces.
std::vector<std::string> phrase_words(std::string_view text);

// (index of the last question verb, 0 when none; the first ".", "?", "!" or
// ";" after it, or the token count).
std::pair<size_t, size_t> find_question_verb(const std::vector<QuestionToken>& tokens);

struct AskedPhrase {
    std::vector<std::string> head;  // at most 8
    std::vector<std::string> of;    // at most 6
};

// The head words (fillers skipped before the first, a boundary word ends
// them) and the words of an "of"/"in"/"for"/"about"/"around" phrase after
// them, read from start up to end.
AskedPhrase read_asked_phrase(const std::vector<QuestionToken>& tokens, size_t start, size_t end);

// The head words after the question verb, or from the start when there is
// none and the question does not open with an opener word.
std::vector<std::string> asked_head_words(const std::vector<QuestionToken>& tokens);

// text_words of at least 3 characters, without "-", that are no list noun.
WordSet content_word_set(std::string_view text);
// Inserts canonical_word(word) unless it is a stop word or a list noun.
void insert_content_word(WordSet& set, std::string_view word);
// The words of at least 3 characters that are no stop word, no list noun
// and not in the set, in order.
std::vector<std::string> content_words_not_in(std::vector<std::string> words, const WordSet& set);
// canonical_word of each piece between "-" (empty pieces kept).
std::vector<std::string> hyphen_parts(std::string_view text);
// text_words of the meaning and the canonical pieces of the lower-cased
// symbol split at "_".
WordSet input_word_set(const InputSpec& input);
// Whether any field of the record at `index` holds the word.
bool capability_has_word(const std::vector<CapabilityRecord>& records, size_t index, std::string_view word);
size_t count_common_words(const WordSet& a, const WordSet& b);

// Values already given: input symbol -> value.
using GivenValues = std::unordered_map<std::string, InputValue>;
// The inputs, in stored order, without a given value and of type
// "edges"/"vector"/"matrix"; "number"/"integer"/none; "choice".
std::vector<const InputSpec*> open_list_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given);
std::vector<const InputSpec*> open_number_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given);
std::vector<const InputSpec*> open_choice_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given);

InputValue clone_input_value(const InputValue& value);
std::vector<InputEntry> clone_inputs(std::span<const InputEntry> inputs);

// The symbol of the procedure's output that the question asks for (the
// asked phrase's key word against the outputs' meanings and symbols, then
// the procedure's name, then the question's words); nothing when the
// wording does not single one out.
std::optional<std::string> read_target(const Procedure& procedure, const std::vector<QuestionToken>& tokens);

}  // namespace qv
