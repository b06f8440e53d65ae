// Documented questions: the model's stored test questions (its "forms"),
// read once into the question index so that a user's question can be
// matched against them token for token.
//
// Contents:
//   SlotFormKind, SlotForm, ExpectedInput, DocumentedQuestion - the records
//   skip_lead_phrases                                         - filler words and closing marks cut
//   read_documented_question, add_documented_questions        - stored forms read for the index
//   confirm_slots, values_equivalent                          - slots confirmed by the stored checks
//   match_documented_question, looks_like_symbol,
//   remove_white_space, input_value_to_json                   - a question matched token for token
#pragma once

#include "ask_words.hpp"
#include "json.hpp"
#include "lib.hpp"
#include "pack.hpp"

#include <map>
#include <utility>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// How a slot's value is written in a documented question.
enum class SlotFormKind : uint8_t { PlainNumber, Percent, UnitText, ScaledNumber, ListElement, ListArray, ListText };

struct SlotForm {
    SlotFormKind kind = SlotFormKind::PlainNumber;
    bool whole = false;      // PlainNumber, ListElement
    std::string unit;        // UnitText, ScaledNumber
    bool negated = false;    // UnitText
    uint64_t index = 0;      // ListElement
    bool bracketed = false;  // ListText
};

// One input of a documented question: a slot read from the user's question
// at `position`, or a fixed value.
struct ExpectedInput {
    std::string name;
    bool is_slot = false;
    uint64_t position = 0;  // slot: index into the question's tokens
    SlotForm form;          // slot
    JsonValue value;        // fixed
};

struct DocumentedQuestion {
    std::vector<QuestionToken> tokens;  // the stored question, lead phrases and closing marks cut
    std::vector<uint8_t> unit_flags;    // 1 for a token of a slot's unit
    std::string outcome;                // stored outcome, empty when none
    std::string key;                    // empty unless the outcome is "SOLVED"
    std::vector<ExpectedInput> inputs;  // in the order of the form's "inputs"
    std::optional<std::string> target;
};

// The span of tokens to read: leading filler phrases ("please", "can you",
// "what is", "the", ...) skipped while a token stays after them, closing
// ".", "?" and "!" cut. start <= end <= the token count.
std::pair<size_t, size_t> skip_lead_phrases(const std::vector<QuestionToken>& tokens);

// A stored form ("q", "outcome", "key", "inputs", "target", "checks") read
// as a documented question: each input a slot (the token that states its
// value, confirmed by the checks) or a fixed value. Nothing for a form
// without "q", or a SOLVED form without key or "inputs" object.
std::optional<DocumentedQuestion> read_documented_question(const Model& model, const JsonValue& form);

// Step of the index build that reads the model's stored forms, in order,
// appending one entry per form that reads as a documented question.
void add_documented_questions(const Model& model, std::vector<DocumentedQuestion>& documented);

// Slot map of a form being read: input name -> (token position, form).
using SlotMap = std::map<std::string, std::pair<size_t, SlotForm>, std::less<>>;

// Removes from the slot map every slot that no check of the form (its first
// 32) confirms, or that a check refutes.
void confirm_slots(const Model& model, const JsonValue& form, const std::vector<QuestionToken>& tokens,
                   SlotMap& slots, bool formula);

// Stored values equivalent for the checks: numbers within 1e-6 (relative),
// texts read as lists or token by token, lists element by element; with si,
// the members "si" of both within 1e-6.
bool values_equivalent(const JsonValue& a, const JsonValue& b, bool si);

// The question's tokens (the span of skip_lead_phrases) worded like the
// documented question, values in its slots: the inputs read, in the
// documented question's order. Nothing when they differ.
std::optional<std::vector<InputEntry>> match_documented_question(const DocumentedQuestion& d,
                                                                  const std::vector<QuestionToken>& tokens);

// A Word that is no stop word and has fewer than 3 characters or an
// uppercase letter after its first: compared as written.
bool looks_like_symbol(const QuestionToken& token);

// The text without any white-space character.
std::string remove_white_space(std::string_view text);

// Text as a string, Integer and Number as numbers (a non-finite Number as
// null), Json copied.
JsonValue input_value_to_json(const InputValue& value);

}  // namespace qv
