// Number text: Python's float repr and the display text of a double with N
// significant digits. Both use std::to_chars (locale-independent, correctly
// rounded) and never allocate beyond the returned text.
//
// Contents:
//   float_repr, float_repr_append      - Python's repr(float)
//   complex_part_text                  - one part of a complex repr
//   format_number, kMaxFormatDigits    - Python's format(x, ".Ng")
//   round_12_digits                    - float(format(x, ".12g"))
//   f32_plain_text                     - shortest digits of a 32-bit float, never in exponent form
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Python's repr of a double: shortest round-trip digits, positional for
// decimal exponents -4..15, else exponent form ("1e+16", "1e-05"); whole
// numbers keep ".0"; "nan", "inf", "-inf".
std::string float_repr(double x);
// Appends float_repr(x) to out.
void float_repr_append(std::string& out, double x);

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

}  // namespace qv
