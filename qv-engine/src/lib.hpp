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
//   split_number_unit                                 - number and unit text of an input
//   input_value_text                                  - a value as a Python literal
#pragma once

#include "json.hpp"

#include <cstdint>
#include <optional>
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

// The number and unit text of a number input: Integer and Number give their
// value and the default unit; Text is read as a number followed by an
// optional unit (the default unit when none); Json gives none.
std::optional<std::pair<double, std::string>> split_number_unit(const InputValue& value,
                                                                std::string_view default_unit);

// The value as a Python literal for messages: Integer as decimal digits,
// Number by float_repr, Text by str_repr, Json by json_python_text.
std::string input_value_text(const InputValue& value);

}  // namespace qv
