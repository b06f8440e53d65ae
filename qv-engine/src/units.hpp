// Quantities and units: exact rational exponents, dimensions, quantity kinds
// and the unit-text parser.
//
// A unit text such as "A/mm^2" or "kHz" is turned into a units::Unit: the
// eight base-dimension exponents, the factor to SI and an offset. The parser
// is a pure function of its text with a symbol table fixed in code.
//
// Note: qv::Unit is the runtime's empty success value, so the parsed unit
// lives in the nested namespace as units::Unit.
//
// Contents:
//   Rational, rational_reduce                 - exact exponents
//   Dimension, dimension_pow                  - the eight exponents
//   Kind                                      - a quantity kind of the model pack
//   units::Unit, parse_unit                   - the unit-text parser
//   parse_exponent                            - exponent texts ("3/2", "0.5")
//   unit_symbol, normalise_unit_char          - the symbol table, normalising
//   NumberText, split_number_text             - "  -3.3e-2 mV " -> -0.033, "mV"
//   split_number_text_view                    - the same, the number and unit views
//   scale_number                              - a written number in a unit, in SI
//   unicode_alnum                             - character class used here
//   (unicode_white_space, trim_unicode_space: utf8.hpp)
#pragma once

#include "py_value.hpp"
#include "utf8.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// ---------------------------------------------------------------------------
// Rational exponents
// ---------------------------------------------------------------------------

// An exact rational of two signed 64-bit integers, always reduced: the
// denominator is positive, numerator and denominator share no factor, zero
// is 0/1.
struct Rational {
    int64_t num = 0;
    int64_t den = 1;
    friend bool operator==(const Rational&, const Rational&) = default;
};

// The reduced form of n/d; nothing when d is zero or the reduced form does
// not fit two signed 64-bit integers.
std::optional<Rational> rational_reduce(int64_t n, int64_t d);

// ---------------------------------------------------------------------------
// Dimensions
// ---------------------------------------------------------------------------

// Index of each base dimension in a Dimension.
enum DimIndex : int {
    DIM_MASS = 0,
    DIM_LENGTH = 1,
    DIM_TIME = 2,
    DIM_CURRENT = 3,
    DIM_TEMPERATURE = 4,
    DIM_AMOUNT = 5,
    DIM_LUMINOUS = 6,
    DIM_ANGLE = 7,
};
inline constexpr int DIM_COUNT = 8;

// Eight exponents: mass, length, time, current, temperature, amount,
// luminous intensity, angle. Equal when all eight reduced pairs are equal.
struct Dimension {
    std::array<Rational, DIM_COUNT> e{};
    // All sixteen integers compared without a branch for each.
    friend bool operator==(const Dimension& a, const Dimension& b) {
        uint64_t diff = 0;
        for (int k = 0; k < DIM_COUNT; ++k) {
            diff |= static_cast<uint64_t>(a.e[k].num ^ b.e[k].num) | static_cast<uint64_t>(a.e[k].den ^ b.e[k].den);
        }
        return diff == 0;
    }
};

// True when every exponent is zero.
bool dimension_is_zero(const Dimension& d);

// Every exponent a/b becomes (a*p)/(b*q), reduced; nothing when q is zero or
// a product leaves the 64-bit range.
std::optional<Dimension> dimension_pow(const Dimension& d, int64_t p, int64_t q);

// ---------------------------------------------------------------------------
// Quantity kinds
// ---------------------------------------------------------------------------

// One quantity kind of the model pack's "kinds" (name such as
// "current_density", SI unit text such as "A/m^2").
struct Kind {
    std::string name;
    std::string unit;
    Dimension dim;
    bool difference = false;  // a difference kind ignores unit offsets ("5 degC" is 5 K)
};

// ---------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------

namespace units {

// A parsed unit. A number x in this unit has the SI value x * scale + offset
// (the offset is left out for a difference kind).
struct Unit {
    Dimension dim;
    double scale = 1.0;
    double offset = 0.0;  // 273.15 for degrees Celsius, else 0
};

}  // namespace units

// Parses a unit text ("m/s^2", "kHz", "J/(mol*K)", "degC", "1/s", "%").
// Failure (ErrKind::Value) messages: "empty or oversized unit",
// "not a unit: {whole text}", "unknown unit: {token}", "unbalanced parenthesis",
// "an offset unit cannot be combined with another unit",
// "an offset unit cannot be raised to a power".
Result<units::Unit> parse_unit(std::string_view text);

// Reads an exponent text: "2", " 4/6 " (2/3), "-6/-4" (3/2), "1.25" (5/4),
// ".5", "5.". Nothing for anything else ("3/0", "1e3", "1.5/2").
std::optional<Rational> parse_exponent(std::string_view text);

// One entry of the unit symbol table: integer exponents, scale to SI and
// whether a prefix may stand in front.
struct UnitSymbol {
    std::string_view token;
    std::array<int8_t, DIM_COUNT> exps;
    double scale;
    bool prefixable;
};

// Whole-token, case-sensitive lookup in the 49-entry symbol table.
const UnitSymbol* unit_symbol(std::string_view token);

// The text that replaces one character (code point) before tokenising:
// U+00B2 -> "^2", U+00B3 -> "^3", U+00B7 and U+22C5 -> "*", U+2212 -> "-";
// every other character is appended as itself (UTF-8).
void normalise_unit_char(char32_t c, std::string& out);

// ---------------------------------------------------------------------------
// Number and unit text
// ---------------------------------------------------------------------------

// A number written at the start of a text and the unit text after it.
struct NumberText {
    double number = 0.0;
    std::string unit;  // trimmed; empty when no unit follows the number
};

// Splits "  -3.3e-2 mV " into -0.033 and "mV", ".5 kohm" into 0.5 and
// "kohm", "3V" into 3 and "V", "3.5e" into 3.5 and "e". Nothing when no
// number starts the text (after leading white space): "V", "-V", ".", ".e5",
// "" and blanks only. The unit is not inspected ("1,5 V" gives 1 and ",5 V").
std::optional<NumberText> split_number_text(std::string_view text);

// split_number_text with the number's text and the unit as views into text.
struct NumberTextView {
    double number = 0.0;
    std::string_view number_text;  // the number as written ("-3.3e-2")
    std::string_view unit;
};
std::optional<NumberTextView> split_number_text_view(std::string_view text);

// A number in a unit scaled to SI, the unit's offset left out: x * scale,
// except in the unit "%", where the number's written text is read as a
// percentage (percent_to_f64), so that "0.7 %" is exactly 0.007. A number
// without a text (number_text empty) is always x * scale.
double scale_number(double x, std::string_view number_text, std::string_view unit_text, const units::Unit& unit);

// ---------------------------------------------------------------------------
// Character classes
// ---------------------------------------------------------------------------

// Unicode Alphabetic or Numeric.
bool unicode_alnum(char32_t c);

}  // namespace qv
