// The math module: Python's math functions on runtime values.
//
// Contents:
//   math_call                      - one-argument function by name ("sqrt", "floor", ...)
//   MathFn, math_call, math_float  - the same by code, and its plain-float road
//   math_atan2, math_hypot         - the two-argument functions
//   err_math_domain                - Value "math domain error"
//   named_log                      - log, log2 or log10 of a double by name
//   float_result_checked           - overflow / domain check of exp, expm1, sinh, cosh
//   math_gamma, math_lgamma        - gamma and log-gamma (Lanczos approximation)
//   lanczos_sum, sinpi             - their building blocks
#pragma once

#include "py_value.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// The one-argument functions of math_call by code, for callers that call
// them in loops (no name to compare on each call).
enum class MathFn : uint8_t {
    Exp, Log, Sin, Cos, Tan, Erf, Ceil, Fabs, Sqrt, Log2, Asin, Acos, Atan, Sinh, Cosh, Tanh, Erfc,
    Floor, Trunc, Expm1, Log10, Log1p, Asinh, Acosh, Atanh, Gamma, Isnan, Isinf, Lgamma, Radians, Degrees,
    Isfinite,
};

// The function's name ("exp", ..., "isfinite").
std::string_view math_fn_name(MathFn fn);

// math_call(math_fn_name(fn), x), a float argument computed directly.
PyResult math_call(MathFn fn, const PyValue& x);

// The result of math_call(fn, float d) when it is a float; nothing when
// that call fails or gives another kind (floor, ceil, trunc, the is-tests).
std::optional<double> math_float(MathFn fn, double d);

// The one-argument math function `name` applied to x. Unknown names fail with
// Unsupported "math.{name}".
PyResult math_call(std::string_view name, const PyValue& x);

// atan2(y, x) on the float values of y and x (converted y first).
PyResult math_atan2(const PyValue& y, const PyValue& x);

// Euclidean norm of two values, computed accurately (vector_norm).
PyResult math_hypot(const PyValue& x, const PyValue& y);

// Value "math domain error".
PyError err_math_domain();

// log (natural), log2 or log10 of m, chosen by name ("log", "log2", "log10").
double named_log(std::string_view name, double m);

// result of exp, expm1, sinh or cosh: from a finite input, a NaN result is a
// domain error and an infinite result is Overflow.
Result<double> float_result_checked(double result, bool input_finite);

// Gamma function; domain error at poles and -inf, Overflow when too large.
Result<double> math_gamma(double x);
// Natural log of |gamma(x)|; domain error at the non-positive integers.
Result<double> math_lgamma(double x);
// Lanczos series sum for a >= 0 (numerator over denominator).
double lanczos_sum(double a);
// sin(pi * x), computed with argument reduction for accuracy.
double sinpi(double x);

}  // namespace qv
