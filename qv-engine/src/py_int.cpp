// Exact integers and fractions.
#include "py_int.hpp"

#include <climits>
#include <cmath>

namespace qv {

// GMP's signed long is the 64-bit integer of the runtime on this platform.
static_assert(sizeof(long) == sizeof(int64_t), "long must be 64 bits");
static_assert(sizeof(unsigned long) == sizeof(uint64_t), "unsigned long must be 64 bits");

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

PyError err_beyond_64_bits() { return err_unsupported("an integer beyond 64 bits"); }

uint64_t exact_bit_length(const ExactInt& v) {
    if (sgn(v) == 0) return 0;
    return mpz_sizeinbase(v.get_mpz_t(), 2);
}

// ---------------------------------------------------------------------------
// Normal form
// ---------------------------------------------------------------------------

PyValue exact_to_value(const ExactInt& v) {
    if (mpz_fits_slong_p(v.get_mpz_t())) return int_value(mpz_get_si(v.get_mpz_t()));
    return bigint_value_unchecked(v);
}

PyValue exact_to_value(ExactInt&& v) {
    if (mpz_fits_slong_p(v.get_mpz_t())) return int_value(mpz_get_si(v.get_mpz_t()));
    return bigint_value_unchecked(std::move(v));
}

PyResult exact_product_value(ExactInt&& v) {
    if (exact_bit_length(v) > kExactBitLimit) return err_beyond_64_bits();
    return exact_to_value(std::move(v));
}

PyResult exact_product_value(const ExactInt& v) {
    if (exact_bit_length(v) > kExactBitLimit) return err_beyond_64_bits();
    return exact_to_value(v);
}

// ---------------------------------------------------------------------------
// Operands of the exact road
// ---------------------------------------------------------------------------

std::optional<ExactInt> exact_of(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Bool: return ExactInt(v.as_bool() ? 1 : 0);
        case Tag::Int: return ExactInt(static_cast<long>(v.as_int()));
        case Tag::BigInt: return v.big()->v;
        default: return std::nullopt;
    }
}

static bool is_integer_kind(const PyValue& v) {
    return v.is(Tag::Bool) || v.is(Tag::Int) || v.is(Tag::BigInt);
}

std::optional<ExactPair> exact_pair(const PyValue& a, const PyValue& b) {
    if (!a.is(Tag::BigInt) && !b.is(Tag::BigInt)) return std::nullopt;
    if (!is_integer_kind(a) || !is_integer_kind(b)) return std::nullopt;
    return ExactPair{*exact_of(a), *exact_of(b)};
}

PyValue int_add_exact(int64_t a, int64_t b) {
    ExactInt r(static_cast<long>(a));
    r += static_cast<long>(b);
    return exact_to_value(std::move(r));
}

PyValue int_sub_exact(int64_t a, int64_t b) {
    ExactInt r(static_cast<long>(a));
    r -= static_cast<long>(b);
    return exact_to_value(std::move(r));
}

PyValue int_mul_exact(int64_t a, int64_t b) {
    ExactInt r(static_cast<long>(a));
    r *= static_cast<long>(b);
    return exact_to_value(std::move(r));
}

// ---------------------------------------------------------------------------
// Powers and conversion to 64 bits
// ---------------------------------------------------------------------------

PyResult exact_pow(const ExactInt& base, uint64_t n) {
    // Reject a hopeless power before any multiplication. The bit length of a
    // zero base is 0, so its estimate is negative and passes.
    __int128 estimate = (static_cast<__int128>(exact_bit_length(base)) - 1) * static_cast<__int128>(n);
    if (estimate > static_cast<__int128>(kExactBitLimit)) return err_beyond_64_bits();
    if (n == 0) return int_value(1);
    int s = sgn(base);
    if (s == 0) return int_value(0);
    if (mpz_cmpabs_ui(base.get_mpz_t(), 1) == 0) {
        // |base| = 1: any exponent, answered without multiplying.
        return int_value(s < 0 && (n & 1) ? -1 : 1);
    }
    ExactInt r;
    mpz_pow_ui(r.get_mpz_t(), base.get_mpz_t(), static_cast<unsigned long>(n));
    return exact_to_value(std::move(r));
}

Result<int64_t> exact_to_i64(const ExactInt& v) {
    if (mpz_fits_slong_p(v.get_mpz_t())) return static_cast<int64_t>(mpz_get_si(v.get_mpz_t()));
    return err_beyond_64_bits();
}

// ---------------------------------------------------------------------------
// Nearest doubles
// ---------------------------------------------------------------------------

namespace {

// The nearest double (ties to even) of the positive value t * 2^-s, where t
// is a positive integer and `sticky` says that the true value lies strictly
// above t * 2^-s (by less than 2^-s). Subnormal results are rounded once, at
// their own precision; a result of 2^1024 or more is +inf.
double round_scaled(mpz_srcptr t, int64_t s, bool sticky) {
    const int64_t len = static_cast<int64_t>(mpz_sizeinbase(t, 2));
    const int64_t top = len - 1 - s;  // floor(log2(value))
    if (top >= 1024) return HUGE_VAL;
    if (top < -1076) return 0.0;  // below half the smallest subnormal
    // Significant bits kept: 53 for normal results, fewer for subnormals.
    const int64_t keep = top >= -1022 ? 53 : top + 1075;
    const int64_t drop = len - keep;
    if (drop <= 0) {
        // t fits in the kept bits: exact (sticky cannot occur here because
        // the callers always provide at least one bit beyond the kept ones).
        double m = mpz_get_d(t);
        return std::ldexp(m, static_cast<int>(-s));
    }
    mpz_class kept;
    mpz_tdiv_q_2exp(kept.get_mpz_t(), t, static_cast<mp_bitcnt_t>(drop));
    const bool half_bit = mpz_tstbit(t, static_cast<mp_bitcnt_t>(drop - 1)) != 0;
    bool round_up = false;
    if (half_bit) {
        const bool below_nonzero =
            sticky || (drop >= 2 && mpz_scan1(t, 0) < static_cast<mp_bitcnt_t>(drop - 1));
        const bool odd = mpz_odd_p(kept.get_mpz_t()) != 0;
        round_up = below_nonzero || odd;
    }
    if (round_up) kept += 1;
    // kept has at most 54 bits (2^53 after a carry): exact as a double.
    double m = mpz_get_d(kept.get_mpz_t());
    return std::ldexp(m, static_cast<int>(drop - s));
}

}  // namespace

double exact_nearest_f64(const ExactInt& v) {
    const int s = sgn(v);
    if (s == 0) return 0.0;
    if (mpz_fits_slong_p(v.get_mpz_t())) {
        // The compiler's conversion rounds to nearest, ties to even.
        return static_cast<double>(mpz_get_si(v.get_mpz_t()));
    }
    // A read-only view of the magnitude (the bit operations below read two's
    // complement for negative values).
    mpz_srcptr z = v.get_mpz_t();
    mpz_t mag;
    mpz_roinit_n(mag, mpz_limbs_read(z), static_cast<mp_size_t>(mpz_size(z)));
    double r = round_scaled(mag, 0, false);
    return s < 0 ? -r : r;
}

Result<double> exact_to_f64(const ExactInt& v) {
    double r = exact_nearest_f64(v);
    if (std::isinf(r)) return err_overflow();
    return r;
}

double rational_nearest_f64(const ExactRational& q) {
    const mpz_class& num = q.get_num();
    const mpz_class& den = q.get_den();
    const int s = sgn(num);
    if (s == 0) return 0.0;
    if (den == 1) return exact_nearest_f64(num);
    const int64_t nb = static_cast<int64_t>(mpz_sizeinbase(num.get_mpz_t(), 2));
    const int64_t db = static_cast<int64_t>(mpz_sizeinbase(den.get_mpz_t(), 2));
    if (nb <= 53 && db <= 53) {
        // Both are exact doubles, and IEEE division rounds the quotient once.
        return static_cast<double>(mpz_get_si(num.get_mpz_t())) / static_cast<double>(mpz_get_si(den.get_mpz_t()));
    }
    // |q| lies in (2^(nb-db-1), 2^(nb-db+1)).
    const int64_t e = nb - db;
    double r;
    if (e > 1025) {
        r = HUGE_VAL;
    } else if (e < -1080) {
        r = 0.0;
    } else {
        // Scale so that the integer quotient has 55 or 56 bits: enough for
        // the 53 kept bits, the rounding bit and a guard; the remainder
        // becomes the sticky bit.
        const int64_t shift = 55 - e;
        mpz_class n = abs(num);
        mpz_class d = den;
        if (shift >= 0) {
            mpz_mul_2exp(n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
        } else {
            mpz_mul_2exp(d.get_mpz_t(), d.get_mpz_t(), static_cast<mp_bitcnt_t>(-shift));
        }
        mpz_class t, rem;
        mpz_tdiv_qr(t.get_mpz_t(), rem.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
        r = round_scaled(t.get_mpz_t(), shift, sgn(rem) != 0);
    }
    return s < 0 ? -r : r;
}

// ---------------------------------------------------------------------------
// Fractions
// ---------------------------------------------------------------------------

static std::optional<ExactRational> rational_of(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Bool: return ExactRational(v.as_bool() ? 1 : 0);
        case Tag::Int: return ExactRational(static_cast<long>(v.as_int()));
        case Tag::BigInt: return ExactRational(v.big()->v);
        case Tag::Fraction: return v.frac()->v;
        default: return std::nullopt;
    }
}

std::optional<RationalPair> fraction_pair(const PyValue& a, const PyValue& b) {
    if (!a.is(Tag::Fraction) && !b.is(Tag::Fraction)) return std::nullopt;
    auto ra = rational_of(a);
    if (!ra) return std::nullopt;
    auto rb = rational_of(b);
    if (!rb) return std::nullopt;
    return RationalPair{std::move(*ra), std::move(*rb)};
}

Result<ExactRational> fraction_pow(const ExactRational& x, int64_t n) {
    if (n < -100000 || n > 100000) return err_unsupported("an exact power beyond 100000");
    const bool zero = sgn(x.get_num()) == 0;
    if (n < 0 && zero) return err_zero_division();
    if (n == 0) return ExactRational(1);
    const unsigned long un = static_cast<unsigned long>(n < 0 ? -n : n);
    // Numerator and denominator are coprime, so their powers are too: the
    // result is already in lowest terms.
    mpz_class num, den;
    mpz_pow_ui(num.get_mpz_t(), x.get_num_mpz_t(), un);
    mpz_pow_ui(den.get_mpz_t(), x.get_den_mpz_t(), un);
    ExactRational r;
    if (n > 0) {
        mpz_swap(r.get_num_mpz_t(), num.get_mpz_t());
        mpz_swap(r.get_den_mpz_t(), den.get_mpz_t());
    } else {
        // Reciprocal: the sign moves to the new numerator.
        if (sgn(num) < 0) {
            num = -num;
            den = -den;
        }
        mpz_swap(r.get_num_mpz_t(), den.get_mpz_t());
        mpz_swap(r.get_den_mpz_t(), num.get_mpz_t());
    }
    return r;
}

ExactInt rational_floor(const ExactRational& q) {
    ExactInt r;
    mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return r;
}

ExactInt rational_ceil(const ExactRational& q) {
    ExactInt r;
    mpz_cdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return r;
}

ExactInt rational_trunc(const ExactRational& q) {
    ExactInt r;
    mpz_tdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return r;
}

Result<ExactRational> fraction_mod(const ExactRational& x, const ExactRational& y) {
    if (sgn(y.get_num()) == 0) return err_zero_division();
    ExactRational quot = x / y;
    ExactRational fl(rational_floor(quot));
    ExactRational r = x - y * fl;
    return r;
}

}  // namespace qv
