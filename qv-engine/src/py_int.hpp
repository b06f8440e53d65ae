// Exact integers and fractions: the normal form of ints, the exact road of
// the operators, exact powers, the conversion back to 64 bits, the rational
// operations (pairing, modulo, powers, floor/ceil/trunc) and the nearest
// double of an exact integer or rational.
//
// An int lives inline (Tag::Int) exactly when it fits a signed 64-bit
// integer; otherwise it is a shared ExactInt (Tag::BigInt). Every integer
// result goes through exact_to_value. Products and powers are limited to
// kExactBitLimit bits; sums and differences are not checked.
//
// Contents:
//   kExactBitLimit, err_beyond_64_bits, exact_bit_length   - limits
//   exact_to_value, exact_product_value                    - normal form
//   exact_of, exact_pair                                   - operands of the exact road
//   int_add_exact, int_sub_exact, int_mul_exact            - 64-bit overflow fallbacks
//   exact_pow, exact_to_i64                                - powers, back to 64 bits
//   exact_nearest_f64, exact_to_f64, rational_nearest_f64  - nearest doubles
//   fraction_pair, fraction_pow, fraction_mod              - fractions
//   rational_floor, rational_ceil, rational_trunc          - rounding to integers
#pragma once

#include "py_value.hpp"

#include <cstdint>
#include <optional>

namespace qv {

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

// Largest bit length a product or power on the exact road may have (2^22).
inline constexpr uint64_t kExactBitLimit = 4194304;

// Unsupported "an integer beyond 64 bits": every size limit of the exact road.
PyError err_beyond_64_bits();

// Number of binary digits of |v|; 0 for zero.
uint64_t exact_bit_length(const ExactInt& v);

// ---------------------------------------------------------------------------
// Normal form
// ---------------------------------------------------------------------------

// An int when v fits a signed 64-bit integer, else a big int payload.
PyValue exact_to_value(const ExactInt& v);
PyValue exact_to_value(ExactInt&& v);

// A product of the exact road: Unsupported "an integer beyond 64 bits" when it
// has more than kExactBitLimit bits, else exact_to_value.
PyResult exact_product_value(ExactInt&& v);
PyResult exact_product_value(const ExactInt& v);

// ---------------------------------------------------------------------------
// Operands of the exact road
// ---------------------------------------------------------------------------

// The ExactInt of a bool, int or big int value; nothing for other kinds.
std::optional<ExactInt> exact_of(const PyValue& v);

struct ExactPair {
    ExactInt a;
    ExactInt b;
};

// Both operands as ExactInt when at least one is a big int and the other is a
// bool, int or big int (False 0, True 1); otherwise nothing.
std::optional<ExactPair> exact_pair(const PyValue& a, const PyValue& b);

// Exact a + b, a - b and a * b in normal form, for when the 64-bit operation
// overflows (such results have at most 128 bits; no limit applies).
PyValue int_add_exact(int64_t a, int64_t b);
PyValue int_sub_exact(int64_t a, int64_t b);
PyValue int_mul_exact(int64_t a, int64_t b);

// ---------------------------------------------------------------------------
// Powers and conversion to 64 bits
// ---------------------------------------------------------------------------

// base ** n. Fails with Unsupported "an integer beyond 64 bits" when the
// estimate (bit length of base - 1) * n exceeds kExactBitLimit, before any
// multiplication. The result itself is not checked again.
PyResult exact_pow(const ExactInt& base, uint64_t n);

// The value when it fits a signed 64-bit integer; else Unsupported
// "an integer beyond 64 bits".
Result<int64_t> exact_to_i64(const ExactInt& v);

// ---------------------------------------------------------------------------
// Nearest doubles (round to nearest, ties to even)
// ---------------------------------------------------------------------------

// The nearest double of v; +-inf when v lies beyond the double range.
double exact_nearest_f64(const ExactInt& v);
// The nearest double of v; Overflow when that is an infinity.
Result<double> exact_to_f64(const ExactInt& v);
// The nearest double of the exact quotient; never fails (beyond the range of
// doubles it is the infinity of the quotient's sign).
double rational_nearest_f64(const ExactRational& q);

// ---------------------------------------------------------------------------
// Fractions
// ---------------------------------------------------------------------------

struct RationalPair {
    ExactRational a;
    ExactRational b;
};

// Both operands as rationals when at least one is a Fraction and both have a
// rational view (bool, int, big int as n/1, Fraction itself); else nothing.
std::optional<RationalPair> fraction_pair(const PyValue& a, const PyValue& b);

// x ** n in lowest terms. Unsupported "an exact power beyond 100000" when n is
// outside -100000..100000; ZeroDivision for a zero x with a negative n.
Result<ExactRational> fraction_pow(const ExactRational& x, int64_t n);

// Python's x % y: x - y * floor(x / y), with the sign of y or zero.
// ZeroDivision when y is zero.
Result<ExactRational> fraction_mod(const ExactRational& x, const ExactRational& y);

// Floor, ceiling and truncation toward zero of a rational, as exact integers
// (pass them to exact_to_value for a runtime value).
ExactInt rational_floor(const ExactRational& q);
ExactInt rational_ceil(const ExactRational& q);
ExactInt rational_trunc(const ExactRational& q);

}  // namespace qv
