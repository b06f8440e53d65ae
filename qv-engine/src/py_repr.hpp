// repr() and str() of runtime values.
//
// py_repr and py_str never fail. The only failure here is the digit limit of
// exact_int_decimal (4300 digits), which py_repr turns into
// "<int of {} bits>".
//
// Contents:
//   py_repr, py_str, py_repr_append     - repr(x) and str(x)
//   str_repr                            - a quoted, escaped text
//   exact_int_decimal, kIntMaxStrDigits - decimal text of an ExactInt with the digit limit
//   expr_repr, poly_repr, mpf_repr      - the symbolic and multi-precision kinds
//   float_repr, complex_part_text       - from num.hpp
#pragma once

#include "num.hpp"
#include "py_value.hpp"

#include <string>
#include <string_view>

namespace qv {

// repr(x) for every value kind, nested containers included.
std::string py_repr(const PyValue& v);
// Appends py_repr(v) to out.
void py_repr_append(std::string& out, const PyValue& v);

// str(x): a str gives its text, a Fraction "n" or "n/d" (no digit limit),
// anything else its repr.
std::string py_str(const PyValue& v);

// Python's repr of a text: quoted with ' (or " when the text holds ' and no
// "), escaping \t \n \r \\ the quote, other controls and DEL as \xNN.
std::string str_repr(std::string_view utf8);

// Digit limit of integer-to-decimal conversion.
inline constexpr int kIntMaxStrDigits = 4300;

// Decimal text of v; Value "Exceeds the limit (4300 digits) for integer
// string conversion; use sys.set_int_max_str_digits() to increase the limit"
// when it has more than 4300 digits.
Result<std::string> exact_int_decimal(const ExactInt& v);

// Text of the expression, polynomial and mpf kinds. Their modules fill these
// in; py_repr calls them for tags 15, 16 and 17.
std::string expr_repr(const Expr* e);
std::string poly_repr(const Poly* p);
std::string mpf_repr(const Mpf* m);

}  // namespace qv
