// The model index document: what the desktop shows of each capability (its
// name, purpose, equations as text runs and as a formula tree, conditions,
// outputs, worked example) and its lenient reader.
//
// The reader takes the document whole or not at all: a malformed document,
// a value of the wrong type, a missing required key or a key repeated inside
// one record gives an error, which the desktop turns into an empty ModelData
// without a message. A key repeated within "caps", "explain" or one
// "example" is a map entry given again: the later one replaces the earlier.
// Records (a capability, an output, an explanation) may be objects (other
// keys skipped) or arrays of their values in field order.
//
// Contents:
//   EqRun, Output, Explain, CapData, ModelData   - the records
//   parse_model_data                              - the document -> ModelData, or why not
#pragma once

#include "json.hpp"
#include "py_value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::desktop {

// One run of the equation line: its text and style (0 plain, 1 superscript,
// 2 subscript; the typesetter shows any other style plain).
struct EqRun {
    std::string text;
    uint8_t style = 0;
};

struct Output {
    std::string symbol;
    std::string meaning;
    std::string unit;  // SI unit text; empty for a pure number
};

// Explanation templates of a capability.
struct Explain {
    std::optional<std::string> standard;
    std::optional<std::string> short_text;  // the document's "short"
};

// One capability; fields in the order of the record's array form.
struct CapData {
    std::string name;
    std::string kind;
    std::string purpose;
    std::vector<EqRun> eq;
    std::optional<JsonValue> math;                  // a formula tree; none for null
    std::vector<JsonValue> conditions;              // as read (texts in the built-in document)
    std::vector<std::optional<JsonValue>> cond_math;  // one tree or none per condition
    std::vector<Output> outputs;
    std::string question;
    std::optional<std::string> target;
    // Input symbol -> (value text, unit text) of the worked example.
    std::unordered_map<std::string, std::pair<std::string, std::string>> example;
};

// A model's desktop data; all empty when its document does not read.
struct ModelData {
    std::string id;
    std::string dist;
    std::string display;
    std::string version;
    std::unordered_map<std::string, CapData> caps;     // capability key -> record
    std::unordered_map<std::string, Explain> explain;  // capability key -> templates
};

// Reads an index document. Required: "id", "display" (strings) and "caps"
// (an object); "dist" and "version" are strings when present, "explain" an
// object; other top-level keys are skipped. A capability needs its "name".
// Only white space may follow the closing brace.
Result<ModelData> parse_model_data(std::string_view text);

}  // namespace qv::desktop
