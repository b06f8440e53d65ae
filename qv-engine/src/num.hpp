// Number text: Python's float repr and the display text of a double with N
// significant digits. Both use std::to_chars (locale-independent, correctly
// rounded) and never allocate beyond the returned text.
//
// Contents:
//   float_repr, float_repr_append,
//   float_repr_to, kFloatReprRoom      - Python's repr(float)
//   complex_part_text                  - one part of a complex repr
//   format_number, kMaxFormatDigits    - Python's format(x, ".Ng")
//   floor_text                         - a whole exponent as text
//   round_12_digits                    - float(format(x, ".12g"))
//   f32_plain_text                     - shortest digits of a 32-bit float, never in exponent form
//   inf_nan_word, decimal_inf_nan_to_f64 - decimal texts with "inf" and "nan"
//   percent_to_f64                     - a decimal text read as a percentage, exactly
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Python's repr of a double: shortest round-trip digits, positional for
// decimal exponents -4..15, else exponent form ("1e+16", "1e-05"); whole
// numbers keep ".0"; "nan", "inf", "-inf".
std::string float_repr(double x);
// Appends float_repr(x) to out.
void float_repr_append(std::string& out, double x);
// Writes float_repr(x) at out, which has room for kFloatReprRoom bytes (the
// text is at most 24; the rest is scratch), and returns the text's end.
inline constexpr std::size_t kFloatReprRoom = 64;
char* float_repr_to(char* out, double x);

// Text of one part of a complex number: float_repr without a trailing ".0"
// (1.0 gives "1", -0.0 gives "-0"); "nan", "inf", "-inf".
std::string complex_part_text(double x);

// Largest digit count format_number honours; larger counts are capped.
inline constexpr uint64_t kMaxFormatDigits = 65536;

// x with `digits` significant digits (0 taken as 1), the text of Python's
// format(x, ".{digits}g"): correctly rounded, ties to even on the exact
// value, trailing zeros stripped, exponent form when the decimal exponent is
// below -4 or at least the digit count.
std::string format_number(double x, uint64_t digits);

// x (finite, non-zero) rounded to 12 significant digits, ties to even on its
// exact binary value, and read back as the nearest double: the value of
// float(format(x, ".12g")). A text beyond the double range reads as an
// infinity when its exponent is not negative, else as zero; the sign is kept.
double round_12_digits(double x);

// The shortest decimal that reads back as the same 32-bit float, written
// without an exponent: "0", "12.5", "-0.25", "100000000000000000000";
// "NaN", "inf", "-inf".
std::string f32_plain_text(float x);

// "inf" or "infinity" (+infinity) or "nan" (a quiet NaN), in any ASCII case,
// without sign or white space; nothing for any other text.
std::optional<double> inf_nan_word(std::string_view word);

// A decimal number text (decimal_to_f64), or an optional "+" or "-" followed
// by inf_nan_word, the sign applied ("-nan" gives a NaN with its sign bit
// set). Nothing for any other text.
std::optional<double> decimal_inf_nan_to_f64(std::string_view text);

// A decimal number text (the grammar of decimal_to_f64) read as a
// percentage: its exact decimal value divided by 100, rounded once to the
// nearest double. The text is read with its exponent lowered by two, so
// "0.7" gives 0.007 (not 0.7 / 100, which is 0.006999999999999999) and
// "5e-1" gives 0.005. Nothing for any other text.
std::optional<double> percent_to_f64(std::string_view text);

// The largest whole number not above x, written without decimals or
// exponent (-400.3 gives "-401"); empty for a value without such text.
std::string floor_text(double x);

}  // namespace qv
