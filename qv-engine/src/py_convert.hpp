// Conversions between runtime values and machine numbers, and the builtins
// int(), float(), complex(), abs(), len(), .real and .imag.
//
// The operators and comparisons build on the conversions and on the complex
// and rational views defined here; the text helpers (chars_of,
// encode_code_points, parse_float_text) serve every text reader of the
// runtime and the engine.
//
// Contents:
//   py_to_f64, py_to_i64, py_to_vec                  - values as machine numbers / item lists
//   complex_view, rational_view, float_to_rational   - numeric views
//   expr_to_f64                                      - float value of an expression
//   py_int, py_float, py_complex                     - int(), float(), complex()
//   py_abs, py_len, py_real, py_imag                 - abs(), len(), .real, .imag
//   float_to_int_value, err_float_nan_to_int,
//   err_int_digits_limit                             - helpers of int()
//   parse_float_text                                 - float literal reader
//   chars_of, encode_code_points                     - UTF-8 <-> code points
//   (char_count and the one-code-point helpers live in utf8.hpp)
//   vector_norm                                      - accurate Euclidean norm
#pragma once

#include "py_value.hpp"
#include "utf8.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv {

// ---------------------------------------------------------------------------
// Values as machine numbers
// ---------------------------------------------------------------------------

// The double of a number: bool 1.0/0.0; int and big int the nearest double
// (a big int beyond the double range fails with Overflow); float itself;
// Fraction the nearest double of the quotient (an infinity beyond the range);
// expression its float value (Type "Cannot convert expression to float");
// anything else Type "a number is required".
Result<double> py_to_f64(const PyValue& v);

// An index or count: bool 0/1, int its value; big int Unsupported
// "an integer beyond 64 bits"; anything else Type "an integer is required".
Result<int64_t> py_to_i64(const PyValue& v);

// list(x) as new copies: the one-character strs of a str, the items of a
// list, tuple or set, the keys of a dict; else Type "object is not iterable".
Result<ValueVec> py_to_vec(const PyValue& v);

// ---------------------------------------------------------------------------
// Numeric views
// ---------------------------------------------------------------------------

// A complex is itself; bool, int, big int, float, Fraction, mpf and
// expression are (py_to_f64, 0.0) when that conversion succeeds; other kinds
// have none.
std::optional<Complex> complex_view(const PyValue& v);

// bool, int and big int as n/1, a Fraction as itself; other kinds have none.
std::optional<ExactRational> rational_view(const PyValue& v);

// The exact rational value of a double. NaN fails with Value "cannot convert
// NaN to integer ratio", an infinity with Overflow.
Result<ExactRational> float_to_rational(double x);

// The float value of a constant expression, evaluated bottom-up; nothing
// when a symbol, an undefined operation or a non-finite step occurs.
std::optional<double> expr_to_f64(const Expr* e);

// ---------------------------------------------------------------------------
// Builtins
// ---------------------------------------------------------------------------

// int(x): bool, int, big int, float (truncated), Fraction (truncated), str
// (decimal with underscores), expression, mpf; else Type
// "unsupported operand for int".
PyResult py_int(const PyValue& v);

// float(x): a str through parse_float_text (Value "could not convert string
// to float: {repr}"), anything else through py_to_f64.
PyResult py_float(const PyValue& v);

// complex(re, im); Type "unsupported operand for complex" when an argument
// has no complex view.
PyResult py_complex(const PyValue& re, const PyValue& im);

// abs(x) for bool, int, big int, float, complex, Fraction and mpf; else Type
// "unsupported operand for abs". A complex whose finite parts give an
// infinite modulus fails with Overflow.
PyResult py_abs(const PyValue& v);

// len(x) as an int: code points of a str, items of a list, tuple, dict or
// set; else Type "object has no len()".
PyResult py_len(const PyValue& v);

// x.real: bool as int 0/1; int, big int and float themselves; a complex's
// real part; else Type "object has no attribute 'real'".
PyResult py_real(const PyValue& v);

// x.imag: int 0 for bool, int and big int; 0.0 for a float; a complex's
// imaginary part; else Type "object has no attribute 'imag'".
PyResult py_imag(const PyValue& v);

// ---------------------------------------------------------------------------
// Helpers of int()
// ---------------------------------------------------------------------------

// The int value of a finite double, truncated toward zero: a 64-bit int when
// |x| < 9.2e18, else exactly through ExactInt and its normal form. A NaN or
// an infinity is a defect of the caller (it must report those itself).
PyValue float_to_int_value(double x);

// Value "cannot convert float NaN to integer".
PyError err_float_nan_to_int();

// Value "Exceeds the limit (4300 digits) for integer string conversion:
// value has {digits} digits; use sys.set_int_max_str_digits() to increase
// the limit".
PyError err_int_digits_limit(uint64_t digits);

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

// Reads a float literal the way float() reads a str: surrounding Unicode
// white space, one sign, "inf"/"infinity"/"nan" in any case, underscores
// between digits, a decimal literal correctly rounded to the nearest double
// (beyond the range an infinity). Nothing when the text is not a literal.
std::optional<double> parse_float_text(std::string_view utf8);

// UTF-8 decoded into code points, in order. A malformed byte sequence (never
// made by the runtime) decodes as U+FFFD per offending byte.
std::u32string chars_of(std::string_view utf8);

// Code points encoded as UTF-8, in order. A value that is not a Unicode
// scalar value is written as U+FFFD.
std::string encode_code_points(std::u32string_view cps);


// ---------------------------------------------------------------------------
// Accurate norm
// ---------------------------------------------------------------------------

// The Euclidean norm of non-negative values, computed with a scaled,
// compensated sum of squares and one correction step. `max` is their
// largest (never a NaN) and `found_nan` tells whether any was NaN.
double vector_norm(std::span<const double> values, double max, bool found_nan);

}  // namespace qv
