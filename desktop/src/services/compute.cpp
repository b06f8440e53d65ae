// One computation from a filled form to the result the interface shows.
#include "compute.hpp"

#include "engine.hpp"
#include "explain.hpp"
#include "lib.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <chrono>
#include <cmath>

namespace qv::desktop {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Only ASCII A–Z are folded; any other byte, including UTF-8 bytes, must match exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The inputs of the engine request and of the explanation, in form order.
struct RequestInputs {
    JsonValue request = json_object();
    JsonValue explanation = json_object();
};

// The target symbol is left out because it is the unknown being asked for, and so are inputs whose
// trimmed value is empty. A unit is attached only when the kind has one other than "1". For
// example, " 5 " with unit "V" is sent as "5 V", while a dimensionless input with kind unit "1" is
// sent as "5".
RequestInputs request_inputs(const CapabilityForm& form) {
    RequestInputs out;
    for (const FormInput& in : form.inputs) {
        if (form.target && in.symbol == *form.target) continue;
        const std::string_view value = trim_unicode_space(in.value);
        if (value.empty()) continue;
        std::string_view unit;
        if (!in.kind_unit.empty() && in.kind_unit != "1") unit = trim_unicode_space(in.unit);
        std::string sent(value);
        if (!unit.empty()) {
            sent += ' ';
            sent += unit;
        }
        // The same symbol also goes into the explanation inputs, with its typed value and its unit
        // text, which is empty when no unit was attached.
        json_set(out.request, in.symbol, json_string(std::move(sent)));
        json_set(out.explanation, in.symbol,
                 json_object({JsonMember{"value", explanation_value(in.type, value)},
                              JsonMember{"unit", json_string(std::string(unit))}}));
    }
    return out;
}

// Gives an empty text when the member is absent or is not a string.
std::string member_text(const JsonValue& v, std::string_view member) {
    const JsonValue* m = json_find(v, member);
    return m != nullptr && m->is_string() ? m->text : std::string();
}

// What the row's value reads as, and its text with every digit.
std::string row_value_text(const JsonValue& v) {
    // Null shows as "none" and booleans as their words. Anything explain_value cannot show falls
    // back to its compact JSON text.
    if (v.is_null()) return "none";
    if (v.is_bool()) return v.flag ? "true" : "false";
    std::optional<std::string> shown = explain_value(v);
    return shown ? std::move(*shown) : json_write(v);
}

// Numbers and strings keep their own text, so no digits are lost when it is copied.
std::string row_full_text(const JsonValue& v) {
    if (v.is_number() || v.is_string()) return v.text;
    return json_write(v);
}

// A raw row of the answer: name, value and unit as the answer gives them.
struct RawRow {
    std::string name;
    JsonValue value;
    std::string unit;
};

// A non-empty "values" array takes precedence. Each item is read as [name, value, unit]; a
// malformed item still yields a row, with an empty name and a default value.
std::vector<RawRow> raw_rows(const JsonValue& answer, const CapabilityForm& form) {
    std::vector<RawRow> rows;
    const JsonValue* values = json_find(answer, "values");
    if (values != nullptr && values->is_array() && !values->items.empty()) {
        for (const JsonValue& item : values->items) {
            RawRow row;
            if (item.is_array()) {
                if (!item.items.empty() && item.items[0].is_string()) row.name = item.items[0].text;
                if (item.items.size() > 1) row.value = item.items[1];
                if (item.items.size() > 2 && item.items[2].is_string()) row.unit = item.items[2].text;
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    const JsonValue* value = json_find(answer, "value");
    // With no "values" rows and a missing or null "value", the answer has no rows.
    if (value == nullptr || value->is_null()) return rows;
    RawRow row;
    // The single row is named from the answer's "target", else the form's target, else "value".
    if (const JsonValue* t = json_find(answer, "target"); t != nullptr && t->is_string()) {
        row.name = t->text;
    } else if (form.target) {
        row.name = *form.target;
    } else {
        row.name = "value";
    }
    row.value = *value;
    row.unit = member_text(answer, "unit");
    rows.push_back(std::move(row));
    return rows;
}

// The meanings of the form inputs are searched before the capability's outputs, so an input's
// meaning wins when a symbol appears in both.
std::string row_meaning(std::string_view symbol, const CapabilityForm& form, const CapData* cap) {
    for (const FormInput& in : form.inputs) {
        if (in.symbol == symbol) return in.meaning;
    }
    if (cap != nullptr) {
        for (const Output& o : cap->outputs) {
            if (o.symbol == symbol) return o.meaning;
        }
    }
    return std::string();
}

std::optional<std::string> fill_explanation(const Explain& templates, const JsonValue& inputs,
                                            const std::vector<RawRow>& rows) {
    JsonValue outputs = json_object();
    for (const RawRow& r : rows) {
        json_set(outputs, r.name,
                 json_object({JsonMember{"value", r.value}, JsonMember{"unit", json_string(r.unit)}}));
    }
    const JsonValue result = json_object({JsonMember{"inputs", inputs}, JsonMember{"outputs", std::move(outputs)}});
    // The standard template is tried first and the short one second. The first that fills gives
    // the text; missing or empty templates are skipped.
    for (const std::optional<std::string>* t : {&templates.standard, &templates.short_text}) {
        if (!t->has_value() || (*t)->empty()) continue;
        if (std::optional<std::string> text = explain(**t, result)) return text;
    }
    return std::nullopt;
}

// Elapsed time is split into whole seconds and the leftover nanoseconds before conversion to
// double, to keep precision. For example, 1.5 s gives (1 + 500000000 / 1e9) * 1000 = 1500.0 ms.
double milliseconds_since(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // A zero or negative reading from the clock gives 0 ms.
    if (elapsed.count() <= 0) return 0.0;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    return (static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1000000000.0) * 1000.0;
}

}  // namespace

JsonValue explanation_value(std::string_view type, std::string_view value) {
    if (type == "boolean") {
        if (equals_ignoring_ascii_case(value, "true")) return json_bool(true);
        if (equals_ignoring_ascii_case(value, "false")) return json_bool(false);
    }
    std::string_view body = value;
    // One leading sign is dropped before the digit checks; "+" or "-" alone leaves an empty body
    // and ends as a string.
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
    bool digits_only = !body.empty();
    // A number must start with a digit or '.' after the sign, so "e5" stays a string even though
    // each of its characters is allowed.
    bool number_chars = !body.empty() && (is_ascii_digit(body.front()) || body.front() == '.');
    for (char c : body) {
        if (!is_ascii_digit(c)) digits_only = false;
        if (!is_ascii_digit(c) && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') number_chars = false;
    }
    if (digits_only) {
        std::size_t first = body.find_first_not_of('0');
        std::string text = value.front() == '-' ? "-" : "";
        // A body of all zeros keeps one "0", so "000" gives 0 and "-000" gives the text "-0".
        text += first == std::string_view::npos ? std::string_view("0") : body.substr(first);
        return json_number_text(std::move(text));
    }
    if (number_chars) {
        // A candidate that does not parse, or that overflows to infinity, falls through to the
        // string case.
        std::optional<double> x = decimal_to_f64(value);
        if (x && std::isfinite(*x)) return json_from_f64(*x);
    }
    return json_string(std::string(value));
}

ComputeOutput compute_form(const Model& model, const ModelData* data, const CapabilityForm& form) {
    ComputeOutput out;
    RequestInputs inputs = request_inputs(form);
    const JsonValue request_object =
        json_object({JsonMember{"key", json_string(form.key)}, JsonMember{"inputs", std::move(inputs.request)},
                     JsonMember{"target", form.target ? json_string(*form.target) : json_null()}});
    out.request_text = json_write(request_object);
    const auto start = std::chrono::steady_clock::now();

    // The request passes through its text form, as any request to the engine does.
    std::string answer_text;
    // A parse failure here becomes an unrecognized-format answer, built in the same shape as any
    // engine answer, so the reading below handles both paths alike.
    Result<JsonValue> request = json_parse(out.request_text);
    if (!request.ok()) {
        JsonValue failure = json_object(
            {JsonMember{"outcome", json_string(std::string(k_outcome_unrecognized_format))},
             JsonMember{"message", json_string("not a JSON request: " + request.error().message)}});
        answer_text = json_write(failure);
    } else {
        SolveRequest solve_request = read_solve_request(request.value());
        // The counter is read just before and just after the solve, and the difference goes to
        // remember_answer along with the answer and the request.
        const uint64_t before = work_cells.work_count;
        SolveAnswer answer = solve(model, solve_request.key, solve_request.inputs, solve_request.target);
        const uint64_t after = work_cells.work_count;
        remember_answer(answer, request.value(), after - before);
        write_answer_json(answer, answer_text);
    }
    // The time covers parsing the request, solving and writing the answer, but not reading the
    // answer for display.
    const double elapsed = milliseconds_since(start);
    out.result = read_compute_answer(answer_text, form, data, inputs.explanation);
    out.result.elapsed_ms = elapsed;
    return out;
}

ComputeResult read_compute_answer(std::string_view answer_text, const CapabilityForm& form, const ModelData* data,
                                  const JsonValue& explanation_inputs) {
    ComputeResult result;
    Result<JsonValue> read = json_parse(answer_text);
    // An answer that does not parse is read as null, which has no "outcome", so the result becomes
    // the internal-error outcome.
    const JsonValue answer = read.ok() ? read.take() : json_null();
    const JsonValue* outcome = json_find(answer, "outcome");
    result.outcome = outcome != nullptr && outcome->is_string() ? outcome->text : std::string(k_outcome_internal_error);
    result.solved = result.outcome == k_outcome_solved;
    result.message = member_text(answer, "message");
    // An unsolved result carries only the outcome and the message; rows, method line, assumptions
    // and explanation stay empty.
    if (!result.solved) return result;

    const CapData* cap = nullptr;
    const Explain* templates = nullptr;
    // Without model data there are no output meanings and no explanation templates; rows fall back
    // to the meanings of the form inputs.
    if (data != nullptr) {
        if (auto it = data->caps.find(form.key); it != data->caps.end()) cap = &it->second;
        if (auto it = data->explain.find(form.key); it != data->explain.end()) templates = &it->second;
    }

    const std::vector<RawRow> rows = raw_rows(answer, form);
    result.value_rows.reserve(rows.size());
    for (const RawRow& r : rows) {
        result.value_rows.push_back(ResultRow{r.name, row_meaning(r.name, form, cap), row_value_text(r.value),
                                              row_full_text(r.value), r.unit == "1" ? std::string() : r.unit});
    }

    const std::string name = member_text(answer, "name");
    const std::string equation = member_text(answer, "equation");
    // For example, name "Ohm" with equation "V = I R" gives "Ohm: V = I R". An empty equation, or
    // one equal to the name, gives just "Ohm".
    result.method_line = equation.empty() || equation == name ? name : name + ": " + equation;

    if (const JsonValue* a = json_find(answer, "assumptions"); a != nullptr && a->is_array()) {
        for (const JsonValue& item : a->items) {
            // Assumptions that are not strings are skipped without an error.
            if (item.is_string()) result.assumptions.push_back(item.text);
        }
    }
    if (templates != nullptr) result.explanation = fill_explanation(*templates, explanation_inputs, rows);
    return result;
}

ComputeOutput compute_capability(const ModelEntry& entry, const CapabilityForm& form) {
    const Model& model = entry.model();
    // Only the built-in model's row gets model data, and it is always row 0; any other row
    // computes without meanings or explanations.
    const ModelData* data = entry.id == kBuiltinModelId ? &model_data(0) : nullptr;
    return compute_form(model, data, form);
}

}  // namespace qv::desktop
