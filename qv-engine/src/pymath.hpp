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

#include <cmath>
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
// Defined below, inline: a caller naming a fixed function keeps only its case.
inline std::optional<double> math_float(MathFn fn, double d);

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

// ---------------------------------------------------------------------------

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

inline std::optional<double> math_float(MathFn fn, double d) {
    // The same computations and failure tests as the named road.
    const bool finite = std::isfinite(d);
    auto unless = [](bool domain_error, double r) -> std::optional<double> {
        if (domain_error) return std::nullopt;
        return r;
    };
    auto checked = [](Result<double> r) -> std::optional<double> {
        if (!r.ok()) return std::nullopt;
        return r.value();
    };
    // float_result_checked's test: a finite argument with a NaN or infinite result fails.
    auto finite_or_none = [finite](double r) -> std::optional<double> {
        if (finite && !std::isfinite(r)) return std::nullopt;
        return r;
    };
    switch (fn) {
        case MathFn::Exp: return finite_or_none(std::exp(d));
        case MathFn::Log: return unless(d <= 0.0, std::log(d));
        case MathFn::Sin: return unless(std::isinf(d), std::sin(d));
        case MathFn::Cos: return unless(std::isinf(d), std::cos(d));
        case MathFn::Tan: return unless(std::isinf(d), std::tan(d));
        case MathFn::Erf: return std::erf(d);
        case MathFn::Fabs: return std::fabs(d);
        case MathFn::Sqrt: return unless(d < 0.0, std::sqrt(d));
        case MathFn::Log2: return unless(d <= 0.0, std::log2(d));
        case MathFn::Asin: return unless(!(std::fabs(d) <= 1.0), std::asin(d));
        case MathFn::Acos: return unless(!(std::fabs(d) <= 1.0), std::acos(d));
        case MathFn::Atan: return std::atan(d);
        case MathFn::Sinh: return finite_or_none(std::sinh(d));
        case MathFn::Cosh: return finite_or_none(std::cosh(d));
        case MathFn::Tanh: return std::tanh(d);
        case MathFn::Erfc: return std::erfc(d);
        case MathFn::Expm1: return finite_or_none(std::expm1(d));
        case MathFn::Log10: return unless(d <= 0.0, std::log10(d));
        case MathFn::Log1p: return unless(d <= -1.0, std::log1p(d));
        case MathFn::Asinh: return std::asinh(d);
        case MathFn::Acosh: return unless(d < 1.0, std::acosh(d));
        case MathFn::Atanh: return unless(std::fabs(d) >= 1.0, std::atanh(d));
        case MathFn::Gamma: return checked(math_gamma(d));
        case MathFn::Lgamma: return checked(math_lgamma(d));
        case MathFn::Radians: return d * kRadiansPerDegree;
        case MathFn::Degrees: return d * kDegreesPerRadian;
        default: return std::nullopt;
    }
}

}  // namespace qv
