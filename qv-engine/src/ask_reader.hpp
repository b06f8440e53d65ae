// The question reader: a question in words answered with an AskAnswer, a JSON
// object whose members keep the order first set. The documented road matches
// the question token for token against the model's documented questions; the
// word road scores the capabilities by the question's words, reads the best
// of them into reading candidates and chooses one, or answers why not.
//
// Contents:
//   kMaxAskChars, kMaxDocumentedMatches, kMaxQuestionWords, kMaxReadCandidates
//   ask_question, question_words                      - the entry
//   make_answer, write_ask_answer, make_alternatives,
//   describe_capability, answer_set, answer_remove    - the answer object
//   choose_reading, sort_candidates, equally_good,
//   asked_meaning_words, top_scored_keys,
//   kNegationWords                                    - the choice of a reading
#pragma once

#include "ask_candidate.hpp"
#include "ask_index.hpp"
#include "ask_search.hpp"
#include "ask_words.hpp"
#include "json.hpp"
#include "pack.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

inline constexpr size_t kMaxAskChars = 2000;
inline constexpr size_t kMaxDocumentedMatches = 17;
inline constexpr size_t kMaxQuestionWords = 60;
inline constexpr size_t kMaxReadCandidates = 12;

// The answer to a question about the model. Never fails: every outcome is in
// the answer (its "outcome" and "message").
JsonValue ask_question(const Model& model, std::string_view question);

// The word road's words: canonical Word tokens of the span, without
// apostrophes, stop words and repeats, at most 60, one exact variant each.
std::vector<VariantList> question_words(const std::vector<QuestionToken>& tokens, size_t start, size_t end);

// ---------------------------------------------------------------------------
// The answer object
// ---------------------------------------------------------------------------

// Sets a member: replaced in place when present, else appended.
void answer_set(JsonValue& answer, std::string_view key, JsonValue value);
// Removes a member; the last member moves into its place.
void answer_remove(JsonValue& answer, std::string_view key);

// {"outcome", "capability": null, "inputs": {}, "target": null, "message"}.
JsonValue make_answer(std::string_view outcome, std::string_view message);

// The name and kind ("formula", "procedure") of a capability; both empty
// when the model has none with the key.
std::pair<std::string, std::string> describe_capability(const Model& model, std::string_view key);

// [{"capability": key, "name": name}, ...] in the keys' order.
JsonValue make_alternatives(const Model& model, const std::vector<std::string>& keys);

// The answer for one reading ("form" or "reader"): the request read, then
// NEEDS_INPUT with what it lacks, or the engine's answer to the request.
JsonValue write_ask_answer(const Model& model, const ReadingCandidate& candidate, std::string_view reading,
                           const JsonValue& alternatives);

// ---------------------------------------------------------------------------
// Choosing a reading
// ---------------------------------------------------------------------------

// Words that change a question's meaning in a way the reader does not read.
extern const std::array<std::string_view, 27> kNegationWords;

// Score descending, then key ascending; stable.
void sort_candidates(std::vector<ReadingCandidate>& candidates);

// Whether another complete reading rivals the first complete one.
bool equally_good(const Model& model, const ReadingCandidate& other, const ReadingCandidate& first);

// The canonical head words of the meaning of the output the candidate
// targets; nothing when there is no such output or no head word.
std::optional<std::vector<std::string>> asked_meaning_words(const Model& model, const ReadingCandidate& candidate);

// The keys of the first n scored capabilities.
std::vector<std::string> top_scored_keys(const std::vector<ScoredCapability>& scored, const QuestionIndex& index,
                                         size_t n);

// The answer of the word road: one reading, one that needs input, an
// ambiguity, or out of scope. Writes the QV_ASK_DEBUG lines.
JsonValue choose_reading(const Model& model, const QuestionIndex& index, std::vector<ReadingCandidate> candidates,
                         const std::vector<QuestionToken>& tokens, const std::vector<ScoredCapability>& scored,
                         const std::vector<std::string>& question_notes);

}  // namespace qv
