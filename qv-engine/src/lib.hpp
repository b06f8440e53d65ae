// Request inputs: the values of a solve request as they were written.
//
// A request's inputs reach the solver as a list of InputEntry records whose
// values keep their written form: a whole number, another number, a text such
// as "230 V", or any other JSON value unchanged.
//
// Contents:
//   InputForm, InputValue, InputEntry, SolveRequest   - the records
//   input_json .. input_number                        - making values
//   input_value_from_json                             - a JSON value as an InputValue
//   read_request_inputs, read_solve_request           - a JSON request's members
//   InputView, input_view, input_value_of             - an input seen in place
//   same_name                                         - a name compared with a symbol
//   SolveRequestView, read_solve_request_in_place     - a request line read in place
//   split_number_unit, split_number_unit_view         - number and unit text of an input
//   read_plain_number                                 - an input of no unit read as a number
//   input_value_text, input_view_text                 - a value as a Python literal
#pragma once

#include "json.hpp"
#include "units.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

enum class InputForm : uint8_t { Json, Text, Integer, Number };

// Exactly one payload is meaningful, the one its form names.
struct InputValue {
    InputForm form = InputForm::Json;
    JsonValue json;       // Json: null, bool, array or object (a number or string only when built directly)
    std::string text;     // Text: UTF-8
    int64_t integer = 0;  // Integer
    double number = 0.0;  // Number
};

// One named input; the name is compared byte for byte with input symbols.
struct InputEntry {
    std::string name;
    InputValue value;
};

// A solve request read from JSON.
struct SolveRequest {
    std::string key;                    // empty when missing or not a string
    std::vector<InputEntry> inputs;     // in the request's order; names may repeat
    std::optional<std::string> target;  // present only when "target" is a string
};

InputValue input_json(JsonValue v);
InputValue input_text(std::string s);
InputValue input_integer(int64_t i);
InputValue input_number(double x);

// A JSON number whose text is a 64-bit integer (optional sign, digits, in
// range) gives Integer; any other number gives Number (NaN when its text does
// not read or reads to an infinity); a string gives Text; null, bool, array
// and object give Json with a copy.
InputValue input_value_from_json(const JsonValue& v);

// The entries of a request's "inputs" member: an object gives one entry per
// member in order; an array gives one entry per element ([name, value] pairs;
// an element that is not such a pair gives the empty name and/or null); any
// other value gives none.
std::vector<InputEntry> read_request_inputs(const JsonValue& inputs);

// "key", "inputs" and "target" of a request object (lenient: wrong types
// read as missing).
SolveRequest read_solve_request(const JsonValue& request);

// ---------------------------------------------------------------------------
// Inputs seen in place
// ---------------------------------------------------------------------------

// One named input as views into text that outlives it (a request line, or
// an InputEntry): the same four forms as InputValue, nothing copied.
struct InputView {
    std::string_view name;
    InputForm form = InputForm::Json;
    std::string_view text;            // Text
    int64_t integer = 0;              // Integer
    double number = 0.0;              // Number
    const JsonValue* json = nullptr;  // Json (never null for that form)
};

// An input's name and a symbol hold the same bytes (compared in line:
// both are short).
inline bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// The view of an entry (valid while the entry lives).
InputView input_view(const InputEntry& entry);

// A copy of the viewed value as an InputValue.
InputValue input_value_of(const InputView& view);

// The most inputs a request read in place may carry.
inline constexpr std::size_t kInPlaceInputs = 16;

// A solve request read in place: views into the request text.
struct SolveRequestView {
    std::string_view key;                 // empty when missing or not a string
    std::optional<std::string_view> target;
    std::size_t input_count = 0;
    // The first input_count items are the inputs in the request's order;
    // the reader makes each as it reads it (the rest stay unmade).
    union Slots {
        Slots() {}
        InputView items[kInPlaceInputs];
    } slots;

    std::span<const InputView> input_list() const { return {slots.items, input_count}; }
};

// Reads a request line in place when it is a JSON object whose "op" is the
// string "solve" written plainly: strings without escapes, valid UTF-8,
// "inputs" an object of at most kInPlaceInputs members whose values are
// strings, numbers, true, false or null, no member named twice, other
// members scalars. Gives what json_parse and read_solve_request give for the
// same text; false for any other text, which the caller then reads as a
// JSON document.
bool read_solve_request_in_place(std::string_view text, SolveRequestView& out);

// The number and unit text of a number input: Integer and Number give their
// value and the default unit; Text is read as a number followed by an
// optional unit (the default unit when none); Json gives none.
std::optional<std::pair<double, std::string>> split_number_unit(const InputValue& value,
                                                                std::string_view default_unit);

// split_number_unit of a viewed value: the number, its text (a view into
// the value's text; empty for Integer and Number) and the unit (a view into
// the value's text or into default_unit).
std::optional<NumberTextView> split_number_unit_view(const InputView& value, std::string_view default_unit);

// An input read as a plain number: Number and Integer as they are, a JSON
// boolean as 1.0 or 0.0, a text with white space removed anywhere read as
// "a/b" or as one double (digits, sign, point, e/E; "inf", "infinity" and
// "nan" in any case) without other letters; nothing otherwise.
std::optional<double> read_plain_number(const InputView& value);

// The value as a Python literal for messages: Integer as decimal digits,
// Number by float_repr, Text by str_repr, Json by json_python_text.
std::string input_value_text(const InputValue& value);
std::string input_view_text(const InputView& value);

}  // namespace qv
