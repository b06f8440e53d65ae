// The math module: Python's math functions on runtime values.
//
// The elementary functions are the C library's; gamma, lgamma (Lanczos
// approximation) and the logarithm of integers beyond the double range are
// computed here, with Python's special values and failures.
#include "pymath.hpp"

#include "py_convert.hpp"
#include "py_int.hpp"

#include <gmp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace qv {

namespace {

constexpr double kPi = 3.141592653589793;
// kLogPi is the constant term of lgamma's reflection for negative x; kLog10Of2 is the log10 of one
// bit in huge_int_log.
constexpr double kLogPi = 1.1447298858494002;
constexpr double kLog10Of2 = 0.3010299956639812;

// Lanczos approximation with g = 6.024680040776729583740234375.
constexpr double kLanczosG = 6.024680040776729583740234375;
constexpr double kLanczosGMinusHalf = 5.524680040776729583740234375;
// Coefficients of the rational function lanczos_sum evaluates; entry i multiplies a^i in both
// numerator and denominator.
constexpr int kLanczosN = 13;
constexpr std::array<double, kLanczosN> kLanczosNum = {
    23531376880.41076,  42919803642.6491,   35711959237.35567,  17921034426.03721, 6039542586.352028,
    1439720407.3117216, 248874557.86205417, 31426415.585400194, 2876370.6289353725, 186056.26539522348,
    8071.672002365816,  210.82427775157936, 2.5066282746310002,
};
constexpr std::array<double, kLanczosN> kLanczosDen = {
    0.0,        39916800.0, 120543840.0, 150917976.0, 105258076.0, 45995730.0, 13339535.0,
    2637558.0,  357423.0,   32670.0,     1925.0,      66.0,        1.0,
};

// (n - 1)! for n = 1 .. 23, each exact as a double.
constexpr int kGammaIntegral = 23;
constexpr std::array<double, kGammaIntegral> kGammaTable = {
    1.0,
    1.0,
    2.0,
    6.0,
    24.0,
    120.0,
    720.0,
    5040.0,
    40320.0,
    362880.0,
    3628800.0,
    39916800.0,
    479001600.0,
    6227020800.0,
    87178291200.0,
    1307674368000.0,
    20922789888000.0,
    355687428096000.0,
    6402373705728000.0,
    121645100408832000.0,
    2432902008176640000.0,
    51090942171709440000.0,
    1124000727777607680000.0,
};

// Whether |v| as its top 64 bits, converted to a double and scaled by two to
// the power of the remaining bit count, is finite.
bool exact_top_bits_finite(const ExactInt& v) {
    uint64_t bits = exact_bit_length(v);
    // At most 64 bits is below 2^64 and always finite.
    if (bits <= 64) return true;
    uint64_t rest = bits - 64;
    // top is at least 2^63, so more than 1024 dropped bits certainly overflows.
    if (rest > 1024) return false;
    mpz_class top;
    mpz_tdiv_q_2exp(top.get_mpz_t(), v.get_mpz_t(), rest);
    mpz_abs(top.get_mpz_t(), top.get_mpz_t());
    // top has exactly 64 bits, which an unsigned long holds whole.
    static_assert(sizeof(unsigned long) == sizeof(uint64_t));
    double d = static_cast<double>(static_cast<uint64_t>(mpz_get_ui(top.get_mpz_t())));
    return std::isfinite(std::ldexp(d, static_cast<int>(rest)));
}

// The nearest double of |v| / 2^e for a v of e > 64 bits, in [0.5, 1]:
// the top 66 bits with a sticky bit for everything below round exactly as
// the whole magnitude does.
double exact_scaled_mantissa(const ExactInt& v, uint64_t e) {
    mpz_class mag = abs(v);
    // Up to 66 bits the whole magnitude rounds once to a double, and the power-of-two scaling is
    // exact.
    if (e <= 66) return std::ldexp(exact_nearest_f64(mag), -static_cast<int>(e));
    // Keeps the top 66 bits, more than a double's 53.
    uint64_t shift = e - 66;
    mpz_class top;
    mpz_tdiv_q_2exp(top.get_mpz_t(), mag.get_mpz_t(), shift);
    // mpz_scan1 gives the lowest set bit; if it lies among the dropped bits, bit 0 of top becomes
    // a sticky bit, so rounding top rounds like the full magnitude.
    if (mpz_scan1(mag.get_mpz_t(), 0) < shift) mpz_setbit(top.get_mpz_t(), 0);
    return std::ldexp(exact_nearest_f64(top), -66);
}

// math.log, log2 or log10 of an integer too large for a double: the bit
// length e and the mantissa m in [0.5, 1] give log(m) + e * log(2) in the
// base asked for. A negative value is a domain error.
PyResult huge_int_log(std::string_view name, const ExactInt& v) {
    if (sgn(v) < 0) return err_math_domain();
    uint64_t e = exact_bit_length(v);
    double m = exact_scaled_mantissa(v, e);
    // Rounding can carry m up to exactly 1.0; 1.0 * 2^e is rewritten as 0.5 * 2^(e+1), the same
    // value.
    if (m == 1.0) {
        m = 0.5;
        e += 1;
    }
    // c is log(2) in the requested base. Only log, log2 and log10 reach here. For 2^2000: e =
    // 2001, m = 0.5, so log2 gives -1 + 2001 = 2000.
    double c = name == "log2" ? 1.0 : name == "log" ? std::log(2.0) : kLog10Of2;
    return float_value(named_log(name, m) + static_cast<double>(e) * c);
}

// floor, ceil or trunc of a double as an exact int in normal form.
PyResult round_to_int(std::string_view name, double d) {
    if (std::isnan(d)) return err_float_nan_to_int();
    if (std::isinf(d)) return err_overflow();
    // Any name other than floor or ceil truncates.
    double r = name == "floor" ? std::floor(d) : name == "ceil" ? std::ceil(d) : std::trunc(d);
    return float_to_int_value(r);
}

bool is_round_name(std::string_view n) { return n == "floor" || n == "ceil" || n == "trunc"; }
bool is_log_name(std::string_view n) { return n == "log" || n == "log2" || n == "log10"; }

// The caller computes the domain test from the input; when it holds, the computed r is discarded.
PyResult domain_or(bool domain_error, double r) {
    if (domain_error) return err_math_domain();
    return float_value(r);
}

PyResult checked_value(Result<double> r) {
    if (!r.ok()) return r.take_error();
    return float_value(r.value());
}

PyError err_unknown_function(std::string_view name) {
    std::string msg = "math.";
    msg += name;
    return err_unsupported(std::move(msg));
}

// The functions of the table on the double d (x is the original value, for
// floor/ceil/trunc of an int).
PyResult apply_named(std::string_view name, const PyValue& x, double d) {
    const bool finite = std::isfinite(d);
    // Dispatches on name length first, so each case compares only names of that length.
    switch (name.size()) {
        case 3:
            // float_result_checked maps an infinite result from finite input to Overflow and a NaN
            // result to a domain error; infinite or NaN input passes through.
            if (name == "exp") return checked_value(float_result_checked(std::exp(d), finite));
            // d <= 0.0 includes -0.0; a NaN input fails the test and yields NaN.
            if (name == "log") return domain_or(d <= 0.0, std::log(d));
            // Only infinities are domain errors for sin, cos and tan; NaN passes through.
            if (name == "sin") return domain_or(std::isinf(d), std::sin(d));
            if (name == "cos") return domain_or(std::isinf(d), std::cos(d));
            if (name == "tan") return domain_or(std::isinf(d), std::tan(d));
            if (name == "erf") return float_value(std::erf(d));
            return err_unknown_function(name);
        case 4:
            // ceil leaves the switch for the shared rounding tail below.
            if (name == "ceil") break;
            if (name == "fabs") return float_value(std::fabs(d));
            if (name == "sqrt") return domain_or(d < 0.0, std::sqrt(d));
            if (name == "log2") return domain_or(d <= 0.0, std::log2(d));
            // The negated test makes NaN a domain error as well.
            if (name == "asin") return domain_or(!(std::fabs(d) <= 1.0), std::asin(d));
            if (name == "acos") return domain_or(!(std::fabs(d) <= 1.0), std::acos(d));
            if (name == "atan") return float_value(std::atan(d));
            if (name == "sinh") return checked_value(float_result_checked(std::sinh(d), finite));
            if (name == "cosh") return checked_value(float_result_checked(std::cosh(d), finite));
            if (name == "tanh") return float_value(std::tanh(d));
            if (name == "erfc") return float_value(std::erfc(d));
            return err_unknown_function(name);
        case 5:
            if (name == "floor" || name == "trunc") break;
            if (name == "expm1") return checked_value(float_result_checked(std::expm1(d), finite));
            if (name == "log10") return domain_or(d <= 0.0, std::log10(d));
            if (name == "log1p") return domain_or(d <= -1.0, std::log1p(d));
            if (name == "asinh") return float_value(std::asinh(d));
            if (name == "acosh") return domain_or(d < 1.0, std::acosh(d));
            // Both ±1 and beyond are domain errors.
            if (name == "atanh") return domain_or(std::fabs(d) >= 1.0, std::atanh(d));
            if (name == "gamma") return checked_value(math_gamma(d));
            if (name == "isnan") return bool_value(std::isnan(d));
            if (name == "isinf") return bool_value(std::isinf(d));
            return err_unknown_function(name);
        case 6:
            if (name == "lgamma") return checked_value(math_lgamma(d));
            return err_unknown_function(name);
        case 7:
            if (name == "radians") return float_value(d * kRadiansPerDegree);
            if (name == "degrees") return float_value(d * kDegreesPerRadian);
            return err_unknown_function(name);
        case 8:
            if (name == "isfinite") return bool_value(finite);
            return err_unknown_function(name);
        default:
            return err_unknown_function(name);
    }
    // floor, ceil, trunc
    if (x.is(Tag::Int)) return x;
    if (x.is(Tag::Bool)) return int_value(x.as_bool() ? 1 : 0);
    return round_to_int(name, d);
}

}  // namespace

PyError err_math_domain() { return err_value("math domain error"); }

double named_log(std::string_view name, double m) {
    // Any name other than log2 or log10 takes the natural log.
    if (name == "log2") return std::log2(m);
    if (name == "log10") return std::log10(m);
    return std::log(m);
}

Result<double> float_result_checked(double result, bool input_finite) {
    // With non-finite input the result is returned unchanged: exp(inf) stays inf, exp(nan) stays
    // nan.
    if (input_finite) {
        if (std::isnan(result)) return err_math_domain();
        if (std::isinf(result)) return err_overflow();
    }
    return result;
}

double lanczos_sum(double a) {
    double num = 0.0;
    double den = 0.0;
    // Below 5, Horner's rule runs in a from the top coefficient down.
    if (a < 5.0) {
        for (int i = kLanczosN - 1; i >= 0; --i) {
            num = num * a + kLanczosNum[i];
            den = den * a + kLanczosDen[i];
        }
    } else {
        // From 5 up, Horner's rule runs in 1/a, which divides both sums by a^12; the terms stay
        // bounded and the ratio is unchanged.
        for (int i = 0; i < kLanczosN; ++i) {
            num = num / a + kLanczosNum[i];
            den = den / a + kLanczosDen[i];
        }
    }
    return num / den;
}

double sinpi(double x) {
    if (!std::isfinite(x)) return std::nan("");  // callers pass finite values only
    // sin(pi x) has period 2, so |x| is reduced modulo 2 and the sign is restored at the end.
    double y = std::fmod(std::fabs(x), 2.0);
    double r;
    // round(2y) lies in 0..4 for y in [0, 2).
    switch (static_cast<int>(std::round(2.0 * y))) {
        case 0: r = std::sin(kPi * y); break;
        case 1: r = std::cos(kPi * (y - 0.5)); break;
        case 2: r = std::sin(kPi * (1.0 - y)); break;
        case 3: r = -std::cos(kPi * (y - 1.5)); break;
        default: r = std::sin(kPi * (y - 2.0)); break;
    }
    return std::copysign(1.0, x) * r;
}

Result<double> math_gamma(double x) {
    // NaN and +inf return as is; -inf and both zeros are domain errors.
    if (std::isnan(x) || x == INFINITY) return x;
    if (x == -INFINITY || x == 0.0) return err_math_domain();
    // Negative integers are poles and fail; 1 through 23 come exactly from the table.
    if (x == std::floor(x)) {
        if (x < 0.0) return err_math_domain();
        if (x <= kGammaIntegral) return kGammaTable[static_cast<int>(x) - 1];
    }
    const double a = std::fabs(x);
    // For tiny |x|, gamma(x) is about 1/x; overflow is reported if that is infinite.
    if (a < 1e-20) {
        double r = 1.0 / x;
        if (std::isinf(r)) return err_overflow();
        return r;
    }
    // Above 200 a positive x overflows; a negative non-integer gives a signed zero whose sign
    // comes from sinpi(x).
    if (a > 200.0) {
        if (x < 0.0) return 0.0 / sinpi(x);
        return err_overflow();
    }
    const double y = a + kLanczosGMinusHalf;
    double z;
    // z is the rounding error of y = a + (g - 0.5), found by subtracting the larger addend first.
    // Scaled by g / y below, it corrects r to first order.
    if (a > kLanczosGMinusHalf) {
        double q = y - a;
        z = q - kLanczosGMinusHalf;
    } else {
        double q = y - kLanczosGMinusHalf;
        z = q - a;
    }
    z = z * kLanczosG / y;
    double r;
    if (x < 0.0) {
        // Reflection for x = -a: gamma(x) = -pi / (a sin(pi a) gamma(a)), so the Lanczos terms are
        // divided out instead of multiplied.
        r = -kPi / sinpi(a) / a * std::exp(y) / lanczos_sum(a);
        r -= z * r;
        // From 140 on, y^(a - 0.5) is applied as two equal halves, so the power cannot overflow
        // while the final product is still finite.
        if (a < 140.0) {
            r /= std::pow(y, a - 0.5);
        } else {
            double sqrtpow = std::pow(y, a / 2.0 - 0.25);
            r /= sqrtpow;
            r /= sqrtpow;
        }
    } else {
        r = lanczos_sum(a) / std::exp(y);
        r += z * r;
        if (a < 140.0) {
            r *= std::pow(y, a - 0.5);
        } else {
            double sqrtpow = std::pow(y, a / 2.0 - 0.25);
            r *= sqrtpow;
            r *= sqrtpow;
        }
    }
    if (std::isinf(r)) return err_overflow();
    return r;
}

Result<double> math_lgamma(double x) {
    if (std::isnan(x)) return x;
    // Both infinities give +inf.
    if (std::isinf(x)) return INFINITY;
    // Integers up to 2: poles at zero and below fail, and 1 and 2 give exactly 0.
    if (x == std::floor(x) && x <= 2.0) {
        if (x <= 0.0) return err_math_domain();
        return 0.0;
    }
    const double a = std::fabs(x);
    // For tiny |x|, lgamma is about -log|x|.
    if (a < 1e-20) return -std::log(a);
    double r = std::log(lanczos_sum(a)) - kLanczosG;
    r += (a - 0.5) * (std::log(a + kLanczosG - 0.5) - 1.0);
    // Reflection in log form for negative x, using |sin(pi a)|.
    if (x < 0.0) r = kLogPi - std::log(std::fabs(sinpi(a))) - std::log(a) - r;
    if (std::isinf(r)) return err_overflow();
    return r;
}

PyResult math_call(std::string_view name, const PyValue& x) {
    // Fractions round exactly through rational floor, ceil and trunc, never through a double.
    if (x.is(Tag::Fraction) && is_round_name(name)) {
        const ExactRational& q = x.frac()->v;
        if (name == "floor") return exact_to_value(rational_floor(q));
        if (name == "ceil") return exact_to_value(rational_ceil(q));
        return exact_to_value(rational_trunc(q));
    }
    if (x.is(Tag::BigInt)) {
        if (is_round_name(name)) return x;
        // The log of a BigInt takes huge_int_log only when its top-bits conversion would overflow.
        // All other values go through py_to_f64, whose failure is returned.
        if (is_log_name(name) && !exact_top_bits_finite(x.big()->v)) return huge_int_log(name, x.big()->v);
    }
    QV_TRY(double d, py_to_f64(x));
    return apply_named(name, x, d);
}

std::string_view math_fn_name(MathFn fn) {
    static constexpr std::string_view kNames[] = {
        "exp",   "log",   "sin",   "cos",   "tan",   "erf",   "ceil",    "fabs",    "sqrt",     "log2",  "asin",
        "acos",  "atan",  "sinh",  "cosh",  "tanh",  "erfc",  "floor",   "trunc",   "expm1",    "log10", "log1p",
        "asinh", "acosh", "atanh", "gamma", "isnan", "isinf", "lgamma",  "radians", "degrees",  "isfinite",
    };
    // Entry k is the name for the enumerator whose value is k, so this list must follow MathFn's
    // order.
    return kNames[static_cast<std::size_t>(fn)];
}

namespace {

// math_call(fn, float d) where math_float has no float to give: the
// is-tests answer a bool directly, as the named road does; the rest (a
// failure or a result of another kind) takes the named road.
[[gnu::noinline]] PyResult math_call_beyond_float(MathFn fn, const PyValue& x) {
    switch (fn) {
        case MathFn::Isfinite: return bool_value(std::isfinite(x.as_float()));
        case MathFn::Isnan: return bool_value(std::isnan(x.as_float()));
        case MathFn::Isinf: return bool_value(std::isinf(x.as_float()));
        default: return math_call(math_fn_name(fn), x);
    }
}

}  // namespace

PyResult math_call(MathFn fn, const PyValue& x) {
    if (x.is(Tag::Float)) {
        // A float first tries math_float; no value sends it down the slower road.
        if (std::optional<double> r = math_float(fn, x.as_float())) return float_value(*r);
        return math_call_beyond_float(fn, x);
    }
    // Every value other than a float goes by name.
    return math_call(math_fn_name(fn), x);
}

PyResult math_atan2(const PyValue& y, const PyValue& x) {
    QV_TRY(double fy, py_to_f64(y));
    QV_TRY(double fx, py_to_f64(x));
    // std::atan2 resolves the quadrant from both signs, and no domain error is raised.
    return float_value(std::atan2(fy, fx));
}

PyResult math_hypot(const PyValue& x, const PyValue& y) {
    QV_TRY(double fx, py_to_f64(x));
    QV_TRY(double fy, py_to_f64(y));
    // Only magnitudes matter, so signs are dropped before the maximum is found.
    std::array<double, 2> coords = {std::fabs(fx), std::fabs(fy)};
    double max = 0.0;
    bool found_nan = false;
    for (double c : coords) {
        // NaN is tracked separately because c > max is false for NaN, so it never becomes the
        // maximum.
        found_nan |= std::isnan(c);
        if (c > max) max = c;
    }
    return float_value(vector_norm(coords, max, found_nan));
}

}  // namespace qv
