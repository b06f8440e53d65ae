// Compute requests and results: a filled capability form carried to the
// engine and back as what the interface shows.
//
// The form becomes the engine request as a compact JSON text ("key",
// "inputs" as value and unit texts, "target"), which is read back, solved on
// the calling thread and answered as a JSON text, read back in turn into a
// ComputeResult. A SOLVED answer stays in the thread's answer cache for the
// figures drawn next on the same thread; any other outcome empties it.
//
// Contents:
//   ResultRow, ComputeResult, ComputeOutput   - the records
//   explanation_value                          - an input's value text as a JSON value
//   compute_form                               - one computation on a given model
//   read_compute_answer                        - an answer text as the result shown
//   compute_capability                         - one computation for a model table row
#pragma once

#include "forms.hpp"
#include "index_document.hpp"
#include "json.hpp"
#include "model_table.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::desktop {

// One computed value for display.
struct ResultRow {
    std::string symbol;
    std::string meaning;     // the form input's meaning, else the output's, else empty
    std::string value_text;  // six significant digits (whole numbers as written)
    std::string full_text;   // every digit, for copying
    std::string unit;        // empty for a pure number
};

struct ComputeResult {
    std::string outcome;
    std::string message;
    std::vector<ResultRow> value_rows;        // only when solved
    std::string method_line;                  // "name" or "name: equation"; only when solved
    std::vector<std::string> assumptions;     // only when solved
    std::optional<std::string> explanation;   // only when solved and a template fills
    double elapsed_ms = 0.0;
    bool solved = false;
};

struct ComputeOutput {
    ComputeResult result;
    std::string request_text;  // the engine request, handed on to the figure drawing
};

// An input's trimmed value text as the explanation reads it: a boolean for
// a "boolean" input written true or false (any case); a whole number for
// an optionally signed run of digits (leading zeros dropped: "-007" -> -7);
// a float with its shortest text for any other finite decimal number ("1e3"
// -> 1000.0, ".5" -> 0.5); otherwise the text as a string ("1e999").
JsonValue explanation_value(std::string_view type, std::string_view value);

// Computes the form on `model`. `data` gives the capability's output
// meanings and explanation templates (nullptr: none). Never fails as a
// call: every problem is an outcome word and a message in the result.
ComputeOutput compute_form(const Model& model, const ModelData* data, const CapabilityForm& form);

// The engine's answer text read into the result the interface shows (all
// but elapsed_ms): the outcome ("INTERNAL_ERROR" when the text has no string
// "outcome") and message, and when SOLVED the value rows, the method line,
// the assumptions and the explanation filled from `data`'s templates with
// `explanation_inputs` (the sent inputs as {"value", "unit"} objects).
ComputeResult read_compute_answer(std::string_view answer_text, const CapabilityForm& form, const ModelData* data,
                                  const JsonValue& explanation_inputs);

// compute_form on the row's model; the built-in model's row reads its
// model data (row 0) for meanings and explanations.
ComputeOutput compute_capability(const ModelEntry& entry, const CapabilityForm& form);

}  // namespace qv::desktop
