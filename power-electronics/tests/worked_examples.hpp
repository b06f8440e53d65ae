// The worked example of every capability of the built-in model, as the
// desktop sends it: the record's structured example
// "solve('pe_buck_ccm', Vin='24 V', D=0.8, R=[10.0, 12.0])" read into
// request inputs (quoted values as texts, numbers and lists as JSON).
//
// Contents:
//   WorkedExample, worked_example_inputs, worked_examples
#pragma once

#include "builtin.hpp"
#include "json.hpp"
#include "lib.hpp"
#include "pack.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct WorkedExample {
    std::string key;
    std::vector<InputEntry> inputs;
};

// The inputs of a structured example; nothing when it does not read.
inline std::optional<std::vector<InputEntry>> worked_example_inputs(std::string_view example) {
    const size_t open = example.find('(');
    const size_t close = example.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    std::string_view args = example.substr(open + 1, close - open - 1);
    // Split at top-level commas; the first argument is the key.
    std::vector<std::string_view> parts;
    int depth = 0;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const char c = args[i];
        if (c == '\'') quoted = !quoted;
        if (quoted) continue;
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(args.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(args.substr(start));
    std::string json = "{";
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        const size_t eq = part.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        if (i > 1) json += ',';
        json_quote_to(json, part.substr(0, eq));
        json += ':';
        std::string_view value = part.substr(eq + 1);
        if (!value.empty() && value.front() == '\'') {
            json_quote_to(json, value.substr(1, value.size() - 2));
        } else {
            json += value;
        }
    }
    json += '}';
    Result<JsonValue> parsed = json_parse(json);
    if (!parsed.ok()) return std::nullopt;
    return read_request_inputs(parsed.value());
}

// Every procedure's worked example, in the model's order.
inline std::vector<WorkedExample> worked_examples() {
    std::vector<WorkedExample> out;
    for (const Procedure& p : builtin_model().procedures) {
        std::optional<std::vector<InputEntry>> inputs = worked_example_inputs(p.structured_example);
        if (inputs) out.push_back(WorkedExample{p.key, std::move(*inputs)});
    }
    return out;
}

}  // namespace qv
