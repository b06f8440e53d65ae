// Numbers and units in questions: the unit written after a number token, list
// literals read as JSON arrays, and numeric comparisons of values and
// dimensions shared by every reader of stated values.
//
// Contents:
//   UnitReading, read_unit_after          - the unit after a number token
//   percent_value                         - a number token read as a percentage, exactly
//   kMaxListElements, read_number_list    - "[1, 2]", "(1, 2)", "[[1, 2], [3, 4]]"
//   numbers_close, values_close           - equal within 1e-9 (relative)
//   same_dimension, is_dimensionless      - dimension exponents
#pragma once

#include "ask_words.hpp"
#include "json.hpp"
#include "units.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct UnitReading {
    std::string text;       // the tokens' texts glued ("m", "/", "s" give "m/s")
    size_t token_count = 0;  // 1 to 7
    units::Unit unit;
};

// The longest run of up to 7 tokens after the Number token at `number` whose
// glued text parses as a unit: only the first may stand after white space; a
// unit begins with a word, "%" or "°"; groups and other symbols than
// "/^*()°%-" end it. Nothing when no prefix parses.
std::optional<UnitReading> read_unit_after(const std::vector<QuestionToken>& tokens, size_t number);

// The value of a Number token written as a percentage ("0.7 %"): its text
// read by percent_to_f64, so 0.7 % is exactly 0.007.
double percent_value(const QuestionToken& number);

// Most elements of one list.
inline constexpr size_t kMaxListElements = 2000;

// A list literal as a JSON array of numbers and arrays (at most 3 levels, at
// most 2000 elements each): strict JSON first ("(a, b)" read as "[a, b]"),
// else a lenient bracket reader ("[1, 2,]", "[+1, .5]"). Nothing otherwise.
std::optional<JsonValue> read_number_list(std::string_view text);

// |a - b| <= 1e-9 x max(|a|, |b|, 1e-300), both finite.
bool numbers_close(double a, double b);

// Two numbers (their texts read as finite doubles) close, or two arrays of
// the same length close element by element; anything else is not close.
bool values_close(const JsonValue& a, const JsonValue& b);

bool same_dimension(const Dimension& a, const Dimension& b);
// Every exponent 0/1.
bool is_dimensionless(const Dimension& d);

}  // namespace qv
