// Crossings between runtime values and JSON.
//
// A coerced request input becomes a runtime value for a compiled procedure;
// a value a procedure returns becomes a JSON value for the answer; a JSON
// value is written as the Python literal of the equivalent object for
// messages.
//
// Contents:
//   value_from_input   - CoercedValue -> PyValue
//   value_to_json      - PyValue -> JsonValue
//   json_python_text   - JsonValue -> Python literal text
#pragma once

#include "json.hpp"
#include "py_value.hpp"

#include <string>

namespace qv {

struct CoercedValue;

// The runtime value of a coerced input: Number a float, Integer an int, Text
// a str, Bool a bool, Vector a list of floats, Matrix a list of lists of
// floats, Edges a list of (from, to) or (from, to, weight) tuples. Never fails.
PyValue value_from_input(const CoercedValue& input);

// The JSON form of a runtime value. Values without one (None, functions,
// patterns, matches, non-finite floats, ints beyond the decimal digit limit)
// give null. Never fails.
JsonValue value_to_json(const PyValue& v);

// The value written as Python writes the equivalent object: None, True,
// False, an int or float repr for numbers ("nan" when the number has no
// finite double value), quoted reprs for strings, [..] and {..} with ", ".
std::string json_python_text(const JsonValue& v);
// Appends json_python_text(v) to out.
void json_python_text_append(std::string& out, const JsonValue& v);

}  // namespace qv
