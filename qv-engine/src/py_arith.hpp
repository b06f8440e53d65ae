// Arithmetic operators: + - * / % ** and unary minus.
//
// Each operator tries a fixed sequence of roads (work charge, multi-precision
// floats, expressions and polynomials, 64-bit ints, exact ints, complex,
// fractions, promotion of a Fraction with a float, sequences, floats) and
// takes the first that applies; the order decides which failure a mixed pair
// reports. +, -, * and / charge one unit of work as their very first step;
// %, ** and unary minus charge nothing. Operands are never changed.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "py_value.hpp"

namespace qv {

// + - * and / in full: the work unit first, then every road.
PyResult py_add_general(const PyValue& a, const PyValue& b);
PyResult py_sub_general(const PyValue& a, const PyValue& b);
PyResult py_mul_general(const PyValue& a, const PyValue& b);
PyResult py_truediv_general(const PyValue& a, const PyValue& b);

// The operators as callers use them. Two floats with room in the work budget
// are settled in line (the unit charged, then the IEEE operation); every
// other case, a spent budget and a zero divisor included, is the general
// function, so the result and the work counted are the same either way.
[[gnu::always_inline]] inline PyResult py_add(const PyValue& a, const PyValue& b) {  // a + b
    if (a.is(Tag::Float) && b.is(Tag::Float) && work_try_tick()) [[likely]]
        return float_value(a.as_float() + b.as_float());
    return py_add_general(a, b);
}
[[gnu::always_inline]] inline PyResult py_sub(const PyValue& a, const PyValue& b) {  // a - b (also set difference)
    if (a.is(Tag::Float) && b.is(Tag::Float) && work_try_tick()) [[likely]]
        return float_value(a.as_float() - b.as_float());
    return py_sub_general(a, b);
}
[[gnu::always_inline]] inline PyResult py_mul(const PyValue& a, const PyValue& b) {  // a * b (also repetition)
    if (a.is(Tag::Float) && b.is(Tag::Float) && work_try_tick()) [[likely]]
        return float_value(a.as_float() * b.as_float());
    return py_mul_general(a, b);
}
[[gnu::always_inline]] inline PyResult py_truediv(const PyValue& a, const PyValue& b) {  // a / b
    if (a.is(Tag::Float) && b.is(Tag::Float) && b.as_float() != 0.0 && work_try_tick()) [[likely]]
        return float_value(a.as_float() / b.as_float());
    return py_truediv_general(a, b);
}

PyResult py_mod(const PyValue& a, const PyValue& b);      // a % b (sign of b)
PyResult py_pow(const PyValue& a, const PyValue& b);      // a ** b
PyResult py_neg(const PyValue& a);                        // -a

// Both complex views when either operand is a complex and both have one.
std::optional<std::pair<Complex, Complex>> complex_pair(const PyValue& a, const PyValue& b);

// The two float values when one operand is a Fraction and the other a float.
std::optional<std::pair<double, double>> float_promotion(const PyValue& a, const PyValue& b);

// The values without later duplicates (by py_eq), order kept.
ValueVec dedupe_values(std::span<const PyValue> values);

// Python's float modulo: the result has the sign of y (or is a zero with
// y's sign). ZeroDivision for y == 0.
Result<double> float_mod(double x, double y);

// Python's float power; a negative base with a non-integral exponent gives a
// complex. ZeroDivision for 0.0 ** negative, Overflow for a finite pair with
// an infinite result.
PyResult float_pow(double x, double y);

// Python's complex power.
Result<Complex> complex_pow(Complex a, Complex b);

// Complex product as the * operator forms it. Defined here so that a loop
// over plain complex numbers keeps its operands in registers.
inline Complex complex_mul(Complex a, Complex b) {
    return Complex{b.re * a.re - a.im * b.im, b.re * a.im + a.re * b.im};
}

// Complex division as Python does it (Smith's method) by a nonzero b (the
// caller has tested it). Defined here for the same reason as complex_mul.
inline Complex complex_div_nonzero(Complex a, Complex b) {
    const double abs_re = std::fabs(b.re);
    const double abs_im = std::fabs(b.im);
    if (abs_re >= abs_im) {
        const double ratio = b.im / b.re;
        const double denom = b.re + b.im * ratio;
        return Complex{(a.re + a.im * ratio) / denom, (a.im - a.re * ratio) / denom};
    }
    if (abs_im >= abs_re) {
        const double ratio = b.re / b.im;
        const double denom = b.re * ratio + b.im;
        return Complex{(a.re * ratio + a.im) / denom, (a.im * ratio - a.re) / denom};
    }
    return Complex{NAN, NAN};
}

// Complex division as Python does it (Smith's method). ZeroDivision for 0j.
inline Result<Complex> complex_div(Complex a, Complex b) {
    // 0j: the road for |re| >= |im| would divide by the zero real part.
    if (std::fabs(b.re) >= std::fabs(b.im) && b.re == 0.0) return err_zero_division();
    return complex_div_nonzero(a, b);
}

// Largest storage a repetition or concatenation may produce: the bytes of a
// text, or the items of a list or tuple times sizeof(PyValue). A larger
// result fails with Overflow (as Python's "repeated string is too long")
// instead of exhausting memory.
inline constexpr int64_t kMaxSequenceBytes = int64_t{1} << 30;

}  // namespace qv
