// The model pack document and the Model read from it.
//
// A model arrives as one JSON document: procedure capabilities with their
// inputs and outputs, formula capabilities ("relations"), quantity kinds,
// phrase labels, and two members kept as unread JSON ("forms", the stored
// test questions, and "terms", the phrase tables). load_model reads it once;
// the Model is read-only afterwards and shared by every thread.
//
// Objects are read leniently: a text member that is absent or not a string
// reads as empty text, a list of texts keeps its string elements only, a
// flag is true only for JSON true (unless a default says otherwise).
//
// Contents:
//   Bound, InputSpec, OutputSpec, Condition, Equation, Procedure  - procedure capabilities
//   SymbolDefault, FormulaSymbol, FormulaForm, Formula            - formula capabilities
//   NativeOutput, NativeOutcome, CoercedInputs, NativeHook        - the native hook
//   NativeHookFn, NativeIndexHook                                 - the hook with inputs by position
//   Model, load_model                                             - the model
//   json_text, json_text_list, read_expr_list                     - small JSON readers
//   find_capability                                               - capability by key
#pragma once

#include "expr.hpp"
#include "json.hpp"
#include "py_value.hpp"
#include "units.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Procedure capabilities
// ---------------------------------------------------------------------------

// A numeric bound of an input: the double and the text shown in messages.
struct Bound {
    double value = 0.0;
    std::string text;
};

struct InputSpec {
    std::string symbol;
    std::string kind;
    std::string meaning;
    std::string type;                  // "number", "choice", "integer", "vector", ...
    std::vector<std::string> choices;
    bool required = true;              // only JSON false makes an input optional
    std::optional<Bound> min;
    std::optional<Bound> max;
    std::optional<uint64_t> min_length;
    std::optional<uint64_t> max_length;
};

struct OutputSpec {
    std::string symbol;
    std::string kind;
    std::string meaning;
    std::optional<ExprNode> expr;      // the output's formula, for a procedure that is not native
};

struct Condition {
    std::string text;                  // shown in the message
    ExprNode diff;
    std::string op;                    // comparison of diff with zero
};

struct Equation {
    ExprNode lhs;
    ExprNode rhs;
};

struct AnswerTexts;  // engine.hpp

struct Procedure {
    std::string key;
    std::string name;
    std::string method;                // the formula text shown to users
    std::string primary;               // symbol of the primary output
    std::vector<InputSpec> inputs;
    std::vector<OutputSpec> outputs;
    std::vector<Condition> conditions;
    std::vector<Equation> equations;
    std::vector<std::string> assumptions;
    std::string structured_example;    // a call such as "solve('pe_...', Vs='230 V')"
    std::string topic;                 // "area / subtopic"
    std::vector<std::string> keywords;
    std::vector<std::string> templates;
    std::vector<std::string> questions;
    bool native = false;               // run through the model's native hook
    std::shared_ptr<const AnswerTexts> answer_texts;  // made by load_model
};

// ---------------------------------------------------------------------------
// Formula capabilities
// ---------------------------------------------------------------------------

struct SymbolDefault {
    double value = 0.0;
    std::string unit;
    std::optional<std::string> assumption;
    std::vector<std::string> unless;
};

struct FormulaSymbol {
    std::string name;
    std::string kind;
    std::string role;                  // "plain" when not given
    std::string sign;                  // "any" when not given
    std::string desc;
    std::optional<SymbolDefault> default_value;
};

struct FormulaForm {
    std::vector<ExprNode> variants;
    std::vector<ExprNode> terms;
    std::vector<ExprNode> bounded_terms;
    ExprNode form;
    std::optional<ExprNode> alt;
};

struct Formula {
    std::string key;
    std::string name;
    std::string equation;
    std::string lhs;
    std::vector<FormulaSymbol> symbols;  // in the order of the relation's "order" list
    std::vector<std::string> assumptions;
    std::vector<std::string> requires_;  // "requires"
    std::vector<std::string> excludes;
    std::vector<ExprNode> residual_terms;
    std::vector<ExprNode> residual_bounded;
    std::string family;
    std::vector<std::string> examples;
    std::unordered_map<std::string, std::vector<FormulaForm>> forms;  // target symbol -> forms
    bool dimensions_consistent = false;
};

// ---------------------------------------------------------------------------
// The native hook
// ---------------------------------------------------------------------------

struct CoercedValue;  // coerce.hpp

// Input symbol -> coerced value, as handed to the native hook.
using CoercedInputs = std::unordered_map<std::string, CoercedValue>;

enum class NativeStatus : uint8_t {
    NotHandled,  // key not served, an input missing, a non-Value runtime error, or a result that is not a dict
    Failed,      // the procedure raised a Value error: `message` holds its text
    Done,        // `outputs` and `residual` hold the result
};

// One output of a procedure: str() of the result dict's key and the JSON
// form of its value.
struct NativeOutput {
    std::string name;
    JsonValue value;
    bool float_text = false;  // value is a number whose text is float_repr of a finite double
};

// The result of one hook call; exactly the fields of its status are meaningful.
struct NativeOutcome {
    NativeStatus status = NativeStatus::NotHandled;
    std::string message;                // Failed
    std::vector<NativeOutput> outputs;  // Done: in the order of the result dict
    double residual = 0.0;              // Done: largest relative difference of a re-run (NaN when it failed)
    bool nan_output = false;            // Done: an output value is a NaN float, or holds one
};

// Called with the capability key and the coerced inputs; fills the outcome.
// Never fails as a call.
using NativeHook = std::function<void(std::string_view key, const CoercedInputs& inputs, NativeOutcome& out)>;
using NativeHookFn = void (*)(std::string_view key, const CoercedInputs& inputs, NativeOutcome& out);

// The same hook with the inputs by position: inputs[i] is the value of the
// procedure's i-th declared input (nullptr when not given), so no map is
// built. It gives exactly what the plain hook it stands for gives.
using NativeIndexHook = void (*)(const Procedure& procedure, std::span<const CoercedValue* const> inputs,
                                 NativeOutcome& out);

// ---------------------------------------------------------------------------
// The model
// ---------------------------------------------------------------------------

struct Model {
    std::string model;
    std::string distribution;
    std::string version;
    std::vector<Formula> formulas;       // in the order of "relations"
    std::vector<Procedure> procedures;   // in document order
    std::vector<JsonValue> forms;        // stored test questions, unread
    JsonValue terms;                     // phrase tables, unread (null when absent)
    std::unordered_map<std::string, Kind> kinds;
    std::unordered_map<std::string, std::pair<std::string, std::string>> labels;  // phrase -> (kind, role)
    NativeHook native_hook;              // empty after load_model
    // Used instead of native_hook while native_hook holds native_index_for.
    NativeIndexHook native_index_hook = nullptr;
    NativeHookFn native_index_for = nullptr;
    std::vector<std::size_t> procedures_by_key;  // procedure indexes sorted by key (equal keys in document order)
};

// Reads a model pack document. The first failure ends the load and is the
// result (ErrKind::Value): the JSON reader's syntax message (with line and
// column), "no kinds", "bad dimension of {kind}", "no relations",
// "no symbols", "no entry found for key", "{key}: bad default",
// "cannot parse float from empty string", "invalid float literal",
// "no forms", "bad forms", "expected a list", or an expression reader's
// message.
Result<Model> load_model(std::string_view pack_text);

// ---------------------------------------------------------------------------
// Small JSON readers
// ---------------------------------------------------------------------------

// The member's string; empty when v is not an object, the member is absent
// or it is not a string.
std::string json_text(const JsonValue& v, std::string_view member);
// The string elements of the member's array, in order; empty when absent or
// not an array.
std::vector<std::string> json_text_list(const JsonValue& v, std::string_view member);
// An array read element by element as expression trees (first failure
// wins); anything else fails with "expected a list".
Result<std::vector<ExprNode>> read_expr_list(const JsonValue& v);

// The first procedure whose key equals `key` byte for byte, or nullptr
// (through the model's sorted index when it has one).
const Procedure* find_procedure(const Model& model, std::string_view key);

// The first record whose key equals `key` byte for byte, or nullptr.
template <class Record>
const Record* find_capability(const std::vector<Record>& records, std::string_view key) {
    for (const Record& r : records) {
        if (r.key == key) return &r;
    }
    return nullptr;
}

}  // namespace qv
