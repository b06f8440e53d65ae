// The solve road's inner record, shared by the engine's files: an answer as
// the road finds it, before it becomes a SolveAnswer (solve) or JSON text
// (solve_to_json). A computed answer keeps views of the procedure, of its
// prepared texts and of the hook's outcome instead of copies, so the JSON
// road writes it without building the answer record.
//
// Contents:
//   SiSlot, SiList                     - number inputs by position, first-seen order
//   AnswerDraft                        - the answer before its final form
//   solve_draft                        - the road (engine_solve.cpp)
//   answer_of_draft, si_pairs,
//   answer_unreadable_number, answer_wrong_unit - the answer record (engine_answer.cpp)
//   write_draft_json                   - the JSON form (engine_json.cpp)
//   answer_texts_of                    - a procedure's prepared texts (engine_json.cpp)
//   scope_of, failed_condition,
//   solve_by_expressions               - the expression road (engine_exprs.cpp)
#pragma once

#include "engine.hpp"
#include "expr.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

// The SI value of a number input; the input's position in the procedure
// names it (its symbol is the name the request wrote).
struct SiSlot {
    std::size_t input;
    double value;
};

// The number inputs in the order their names first appeared; the first
// kInline live in place.
struct SiList {
    static constexpr std::size_t kInline = 16;
    std::array<SiSlot, kInline> inline_slots;  // the first `count` are set
    std::vector<SiSlot> more;
    std::size_t count = 0;

    SiSlot& operator[](std::size_t i) { return i < kInline ? inline_slots[i] : more[i - kInline]; }
    const SiSlot& operator[](std::size_t i) const { return i < kInline ? inline_slots[i] : more[i - kInline]; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    void push_back(SiSlot s) {
        if (count < kInline) {
            inline_slots[count] = s;
        } else {
            more.push_back(s);
        }
        ++count;
    }
};

// The answer before its final form. When `procedure` is set, a native
// procedure ran and the answer is computed from procedure, texts, si and
// outcome (SOLVED or the failed check); otherwise `built` is the answer.
struct AnswerDraft {
    const Procedure* procedure = nullptr;
    const AnswerTexts* texts = nullptr;
    const NativeOutcome* outcome = nullptr;
    SiList si;
    SolveAnswer built;
    std::shared_ptr<const AnswerTexts> own_texts;  // texts made on use (a procedure built by hand)
};

// Finds the capability and runs the road; the draft holds the answer. A
// computed draft refers to the thread's hook outcome: finish it (answer or
// JSON) before the next solve on the thread.
void solve_draft(const Model& model, std::string_view key, std::span<const InputView> inputs, AnswerDraft& draft,
                 std::optional<std::string_view> target = std::nullopt);

// The answer record of a draft.
SolveAnswer answer_of_draft(AnswerDraft& draft);

// INVALID_INPUT for a number input that does not read, and for one whose
// unit is of another kind.
SolveAnswer answer_unreadable_number(const InputView& entry, const Kind& kind);
SolveAnswer answer_wrong_unit(const InputView& entry, const Kind& kind, std::string_view unit);

// The si list of the answer record, in order.
std::vector<SiPair> si_pairs(const Procedure& procedure, const SiList& si);

// Appends the JSON form of the draft's answer.
void write_draft_json(const AnswerDraft& draft, std::string& out);

// The procedure's prepared texts; made now into `own` when the procedure has none.
const AnswerTexts& answer_texts_of(const Model& model, const Procedure& procedure,
                                   std::shared_ptr<const AnswerTexts>& own);

// The SI values of the number inputs as a scope for expressions.
ExprScope scope_of(std::span<const SiPair> si);

// The INVALID_INPUT answer of the first condition that does not hold, if any.
std::optional<SolveAnswer> failed_condition(const Procedure& procedure, std::span<const SiPair> si);

// Outputs computed from the procedure's own expressions, checked against
// its equations.
SolveAnswer solve_by_expressions(const Procedure& procedure, const Model& model, std::vector<SiPair> si);

}  // namespace qv
