// Request inputs: reading them from JSON, splitting number and unit, and
// writing them inside messages.
#include "lib.hpp"

#include "num.hpp"
#include "py_json.hpp"
#include "py_repr.hpp"
#include "units.hpp"

#include <cmath>
#include <limits>

namespace qv {

InputValue input_json(JsonValue v) {
    InputValue out;
    out.form = InputForm::Json;
    out.json = std::move(v);
    return out;
}

InputValue input_text(std::string s) {
    InputValue out;
    out.form = InputForm::Text;
    out.text = std::move(s);
    return out;
}

InputValue input_integer(int64_t i) {
    InputValue out;
    out.form = InputForm::Integer;
    out.integer = i;
    return out;
}

InputValue input_number(double x) {
    InputValue out;
    out.form = InputForm::Number;
    out.number = x;
    return out;
}

InputValue input_value_from_json(const JsonValue& v) {
    switch (v.kind) {
        case JsonKind::Number: {
            if (auto i = decimal_to_i64(v.text)) return input_integer(*i);
            std::optional<double> x = decimal_to_f64(v.text);
            if (!x || std::isinf(*x)) return input_number(std::numeric_limits<double>::quiet_NaN());
            return input_number(*x);
        }
        case JsonKind::String: return input_text(v.text);
        default: return input_json(v);
    }
}

std::vector<InputEntry> read_request_inputs(const JsonValue& inputs) {
    std::vector<InputEntry> out;
    if (inputs.is_object()) {
        out.reserve(inputs.members.size());
        for (const JsonMember& m : inputs.members) {
            // Made in place; a string (the usual value) is copied straight in.
            InputEntry& entry = out.emplace_back();
            entry.name = m.key;
            if (m.value.is_string()) {
                entry.value.form = InputForm::Text;
                entry.value.text = m.value.text;
            } else {
                entry.value = input_value_from_json(m.value);
            }
        }
    } else if (inputs.is_array()) {
        out.reserve(inputs.items.size());
        for (const JsonValue& e : inputs.items) {
            InputEntry entry;
            if (e.is_array() && !e.items.empty() && e.items[0].is_string()) entry.name = e.items[0].text;
            entry.value = input_value_from_json(e.is_array() && e.items.size() >= 2 ? e.items[1] : JsonValue{});
            out.push_back(std::move(entry));
        }
    }
    return out;
}

SolveRequest read_solve_request(const JsonValue& request) {
    SolveRequest out;
    if (const JsonValue* key = json_find(request, "key"); key && key->is_string()) out.key = key->text;
    if (const JsonValue* inputs = json_find(request, "inputs")) out.inputs = read_request_inputs(*inputs);
    if (const JsonValue* target = json_find(request, "target"); target && target->is_string()) {
        out.target = target->text;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Number and unit
// ---------------------------------------------------------------------------

std::optional<std::pair<double, std::string>> split_number_unit(const InputValue& value,
                                                                std::string_view default_unit) {
    switch (value.form) {
        case InputForm::Integer:
            return std::make_pair(static_cast<double>(value.integer), std::string(default_unit));
        case InputForm::Number: return std::make_pair(value.number, std::string(default_unit));
        case InputForm::Json: return std::nullopt;
        case InputForm::Text: break;
    }
    std::optional<NumberText> split = split_number_text(value.text);
    if (!split) return std::nullopt;
    if (split->unit.empty()) return std::make_pair(split->number, std::string(default_unit));
    return std::make_pair(split->number, std::move(split->unit));
}

std::string input_value_text(const InputValue& value) {
    switch (value.form) {
        case InputForm::Integer: return std::to_string(value.integer);
        case InputForm::Number: return float_repr(value.number);
        case InputForm::Text: return str_repr(value.text);
        case InputForm::Json: return json_python_text(value.json);
    }
    return std::string();
}

}  // namespace qv
