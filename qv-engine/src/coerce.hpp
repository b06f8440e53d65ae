// Input coercion: a request input read for its declared type.
//
// Every input type except "number" goes through coerce_input, which turns
// the request's InputValue (as written: text typed by a user or JSON written
// by a program) into the CoercedValue a native procedure receives, or fails
// with a message in plain English that starts with the input's symbol.
//
// Contents:
//   CoercedTag, Edge, CoercedValue, coerced_*   - the coerced value
//   coerce_input                                - the dispatch on the type
//   input_plain_text, input_list_text           - values as message text
//   list_form                                   - Python-style iteration of a value
//   read_number_item                            - one number of a list
//   vector_items                                - "[1, 2; 3]" -> "1", "2", "3"
//   vector_item_views                           - the same, as views into the text
#pragma once

#include "lib.hpp"
#include "pack.hpp"
#include "py_value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Coerced values
// ---------------------------------------------------------------------------

enum class CoercedTag : uint8_t {
    Number = 0,   // an SI magnitude (made by the solver's number road, never here)
    Integer = 1,
    Text = 2,     // a choice word or a text input
    Bool = 3,
    Vector = 4,   // finite doubles
    Matrix = 5,   // at least one row, every row as long as the first, which is not empty
    Edges = 6,    // either every edge is weighted or none is
};

// One edge of a graph input.
struct Edge {
    std::string from_node;  // trimmed, never empty
    std::string to_node;    // trimmed, never empty
    bool has_weight = false;
    double weight = 0.0;    // finite; meaningful only with has_weight
};

// Exactly one payload is meaningful, the one its tag names.
struct CoercedValue {
    CoercedTag tag = CoercedTag::Number;
    double number = 0.0;                      // Number
    int64_t integer = 0;                      // Integer
    std::string text;                         // Text
    bool flag = false;                        // Bool
    std::vector<double> vector;               // Vector
    std::vector<std::vector<double>> matrix;  // Matrix
    std::vector<Edge> edges;                  // Edges
};

CoercedValue coerced_number(double x);
CoercedValue coerced_integer(int64_t i);
CoercedValue coerced_text(std::string s);
CoercedValue coerced_bool(bool b);
CoercedValue coerced_vector(std::vector<double> xs);
CoercedValue coerced_matrix(std::vector<std::vector<double>> rows);
CoercedValue coerced_edges(std::vector<Edge> edges);

// ---------------------------------------------------------------------------
// Coercion
// ---------------------------------------------------------------------------

// Reads `value` for spec.type: "text", "edges", "vector", "matrix", "choice",
// "integer" or "boolean". A failure is an ErrKind::Value error whose message
// starts with "{symbol}: ", or, when the value has the wrong shape for the
// type (a number given for a vector, a JSON boolean for a matrix, a
// regular-expression failure), an ErrKind::Type error with an EMPTY message:
// the caller words that one. Never stops the program.
Result<CoercedValue> coerce_input(const InputSpec& spec, const InputValue& value);

// A Text value's own text; any other value as input_value_text writes it.
std::string input_plain_text(const InputValue& value);

// "[" + each item by input_value_text, joined with ", " + "]".
std::string input_list_text(const std::vector<InputValue>& items);

// Python-style iteration: a Json array gives its elements (integer numbers
// as Integer, other numbers as Number with NaN for unreadable or infinite
// texts, strings as Text, the rest as Json); a Json object gives its keys as
// Text; anything else gives nothing.
std::optional<std::vector<InputValue>> list_form(const InputValue& value);

// One number of a list (or an integer input written as a number): a finite
// double, or a failure message "{symbol}: expected a number, got True",
// "{symbol}: {item} is not a number" or "{symbol}: {item} is not a finite number".
Result<double> read_number_item(const InputValue& item, std::string_view symbol);

// Items of a list typed as text: outer white space and one pair of brackets
// removed, split at white space, "," and ";", empty pieces dropped.
std::vector<std::string> vector_items(std::string_view text);
std::vector<std::string_view> vector_item_views(std::string_view text);

}  // namespace qv
