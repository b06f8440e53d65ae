// The solving engine's answers: the answer record, its builders, `solve`
// (capability lookup and the procedure road), the JSON form of an answer and
// the per-thread cache of the last SOLVED answer.
//
// Files: engine_solve.cpp (the solve road), engine_exprs.cpp (procedures
// computed from their expressions), engine_answer.cpp (builders),
// engine_json.cpp (the JSON form and the answer texts made at load),
// engine_cache.cpp (the answer cache).
//
// A request never fails as a call: an unknown capability, an input that is
// not read, a missing input, a failed condition and a procedure's refusal are
// all answers with an outcome word and a sentence for the user.
//
// Contents:
//   AnswerValue, SiPair, SolveAnswer                - the answer record
//   k_outcome_solved .. k_check_message             - outcome words, fixed texts
//   failure_answer .. answer_unreadable_number      - failure builders
//   kind_unit_text, outputs_to_items, answer_solved - building a computed answer
//   solve                                           - the engine's one entry
//   solve_to_json, solve_request_line               - the same answer written straight as JSON
//   write_answer_json                               - the compact JSON form
//   AnswerTexts, make_answer_texts                  - a procedure's fixed answer texts
//   AnswerCache, remember_answer, recall_answer     - the thread's last SOLVED answer
//   clone_answer                                    - deep copy
#pragma once

#include "json.hpp"
#include "lib.hpp"
#include "pack.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// The answer
// ---------------------------------------------------------------------------

// One output of a computed answer.
struct AnswerValue {
    std::string name;   // the output symbol
    JsonValue value;    // as the procedure produced it
    std::string unit;   // SI unit text of the output's kind; empty for pure numbers and undeclared outputs
};

// One number input with its SI value.
struct SiPair {
    std::string name;
    double value = 0.0;
};

// The engine's answer; fields in the order of the JSON form.
struct SolveAnswer {
    std::string outcome;                    // an outcome word
    std::string message;                    // empty when SOLVED
    std::optional<double> value;            // the primary output, when SOLVED and a finite number
    std::optional<std::string> unit;        // SI unit text of the primary output's kind (may be empty)
    std::optional<std::string> solved_for;  // the primary output's symbol
    std::vector<SiPair> si;                 // number inputs in first-seen order
    std::vector<AnswerValue> values;        // the outputs, only when SOLVED
    std::optional<std::string> target;      // the quantity the answer is for
    std::string phrase;                     // meaning of the primary output
    std::vector<std::string> assumptions;
    std::string name;                       // the capability's display name
    std::string equation;                   // the capability's method text
};

inline constexpr std::string_view k_outcome_solved = "SOLVED";
inline constexpr std::string_view k_outcome_needs_input = "NEEDS_INPUT";
inline constexpr std::string_view k_outcome_invalid_input = "INVALID_INPUT";
inline constexpr std::string_view k_outcome_internal_error = "INTERNAL_ERROR";
inline constexpr std::string_view k_outcome_out_of_scope = "OUT_OF_SCOPE";
inline constexpr std::string_view k_outcome_ambiguous = "AMBIGUOUS";
inline constexpr std::string_view k_outcome_unrecognized_format = "UNRECOGNIZED_FORMAT";

// The message of an answer whose result did not pass the re-run or equation check.
inline constexpr std::string_view k_check_message =
    "I computed a value but it did not pass the checks, so I am not showing it.";
// The message of an INTERNAL_ERROR answer for a defect.
inline constexpr std::string_view k_defect_message =
    "Internal error: this is a defect in the engine, not a property of your question. "
    "Please report it with the question.";

// ---------------------------------------------------------------------------
// Builders
// ---------------------------------------------------------------------------

// The outcome and message only: value, unit, solved_for and target absent,
// lists empty, phrase, name and equation empty.
SolveAnswer failure_answer(std::string_view outcome, std::string message);

// INVALID_INPUT "{procedure name}: {message}." with a copy of si and
// solved_for = the procedure's primary; everything else as failure_answer.
SolveAnswer answer_invalid(const Procedure& procedure, std::span<const SiPair> si, std::string_view message);

// INTERNAL_ERROR with the defect message.
SolveAnswer answer_internal_error();

// INVALID_INPUT "cannot read {name}={value}: give a number and a unit of
// {kind name} (e.g. '3 {unit}')." for a number input that does not read.
SolveAnswer answer_unreadable_number(const InputEntry& entry, const Kind& kind);

// "" for the kind "number"; the SI unit text of a kind the model knows; ""
// otherwise.
std::string kind_unit_text(const Model& model, std::string_view kind);

// The procedure's output pairs as answer values, in order, each with the
// unit of the first declared output of that symbol ("" when undeclared).
// The values are moved out of `outputs`.
std::vector<AnswerValue> outputs_to_items(std::vector<NativeOutput>& outputs, const Procedure& procedure,
                                          const Model& model);

// The answer of a procedure that ran: SOLVED when residual <= 1e-9 (values
// kept, value = the primary output when it is a finite number), else
// INTERNAL_ERROR with the check message and no values (NaN included). Unit,
// solved_for, target, si, phrase, name, equation and assumptions are filled
// either way.
SolveAnswer answer_solved(const Procedure& procedure, std::vector<AnswerValue> items, double residual,
                          std::vector<SiPair> si, const Model& model);

// ---------------------------------------------------------------------------
// Solving
// ---------------------------------------------------------------------------

// Finds the capability by key and answers the request. Never fails as a
// call; runs on the calling thread and keeps nothing between calls.
SolveAnswer solve(const Model& model, std::string_view key, std::span<const InputEntry> inputs,
                  const std::optional<std::string>& target);

// The answer solve gives for these inputs, appended to `out` in its JSON
// form (the bytes write_answer_json writes for it) without building the
// answer record: the road of callers that only pass the answer on as text.
void solve_to_json(const Model& model, std::string_view key, std::span<const InputView> inputs,
                   std::string& out, std::optional<std::string_view> target = std::nullopt);

// A request line ({"op":"solve","key":...,"inputs":...}) answered in place
// when read_solve_request_in_place takes it: appends the answer's JSON form
// and returns true. Returns false, appending nothing, for any other text.
bool solve_request_line(const Model& model, std::string_view line, std::string& out);

// ---------------------------------------------------------------------------
// JSON form
// ---------------------------------------------------------------------------

// Appends the compact JSON object of the answer: "outcome", "message",
// "value" and "unit" always (null when absent or, for value, not finite),
// the other members only when present or not empty.
void write_answer_json(const SolveAnswer& answer, std::string& out);

// A piece of AnswerTexts::block: its offset and length.
struct TextPiece {
    uint32_t at = 0;
    uint32_t size = 0;
};

// The parts of a procedure's answers that are the same for every request,
// JSON-escaped once (load_model makes them; a procedure built by hand gets
// them made on use). A procedure's record does not change after they are made.
struct AnswerTexts {
    // The JSON pieces one after another, then kPadding spare bytes, so that
    // a writer may copy a piece of at most kPadding bytes in one fixed step.
    static constexpr std::size_t kPadding = 32;
    std::string block;
    TextPiece after_value;                  // ,"unit":"<unit>","solved_for":"<primary>"
    TextPiece tail;                         // ,"target":...,"phrase":...,"assumptions":[...],"name":...,"equation":...}
    std::vector<TextPiece> input_heads;     // per input: ["<symbol>",
    std::vector<TextPiece> output_heads;    // per output: ["<symbol>",
    std::vector<TextPiece> output_tails;    // per output: ,"<unit of its kind>"]
    std::string_view text(TextPiece piece) const { return {block.data() + piece.at, piece.size}; }
    std::vector<std::string> output_units;  // per output: the unit of its kind (kind_unit_text)
    std::vector<std::size_t> first_output;  // per output: the first output of the same symbol
    std::size_t primary_output = 0;         // the first output of the primary's symbol; outputs.size() when none
    std::string primary_unit;               // its unit ("" when none)
    std::vector<std::size_t> first_input;   // per input: the first input of the same symbol
    std::vector<std::optional<Kind>> input_kinds;  // per input: its kind in the model; none for "number" or unknown
    std::vector<uint8_t> number_road;       // per input: 1 when read as a number ("number" or no type)
};

// The texts of a procedure of the model.
std::shared_ptr<const AnswerTexts> make_answer_texts(const Model& model, const Procedure& procedure);

// ---------------------------------------------------------------------------
// The answer cache (one slot per thread)
// ---------------------------------------------------------------------------

// The slot's entry: the last SOLVED answer of this thread's compute, the
// figure cache key of its request and the work units the solve consumed.
struct AnswerCache {
    SolveAnswer answer;
    std::string key;
    uint64_t cost = 0;
};

// A SOLVED answer fills the thread's slot with a copy of it, the request's
// figure cache key and cost; any other outcome empties the slot.
void remember_answer(const SolveAnswer& answer, const JsonValue& request, uint64_t cost);

// An answer recalled from the slot with its cost.
struct RecalledAnswer {
    SolveAnswer answer;
    uint64_t cost = 0;
};

// A copy of the slot's answer and its cost when the slot holds the entry of
// a request with the same figure cache key; nothing otherwise. Never changes
// the slot.
std::optional<RecalledAnswer> recall_answer(const JsonValue& request);

// A deep copy of an answer.
SolveAnswer clone_answer(const SolveAnswer& answer);

}  // namespace qv
