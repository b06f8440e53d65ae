// Documented questions: the model's stored test questions (its "forms"),
// read once into the question index so that a user's question can be
// matched against them token for token.
//
// Contents:
//   SlotFormKind, SlotForm, ExpectedInput, DocumentedQuestion - the records
//   add_documented_questions                                  - the index's reader of the forms
#pragma once

#include "ask_words.hpp"
#include "json.hpp"
#include "pack.hpp"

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

// Step of the index build that reads the model's stored forms, in order,
// appending one entry per form that reads as a documented question.
void add_documented_questions(const Model& model, std::vector<DocumentedQuestion>& documented);

}  // namespace qv
