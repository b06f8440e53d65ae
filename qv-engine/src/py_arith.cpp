// Arithmetic operators.
//
// Every binary operator is one function that walks its roads in a fixed
// order and returns from the first road that applies. Pairs of bools, ints
// and floats cannot reach any of the roads for the other kinds, so each
// operator settles them first without allocating; the order of the roads for
// every other pair is written out below, road by road.
#include "py_arith.hpp"

#include <cmath>

#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_int.hpp"
#include "pympf.hpp"
#include "pysym.hpp"

namespace qv {

namespace {

// ---------------------------------------------------------------------------
// The roads of the multi-precision float, expression and polynomial kinds,
// handed to their modules.
// ---------------------------------------------------------------------------

// The mpf road: applies when an operand is an mpf and neither is a complex.
std::optional<PyResult> mpf_road(const PyValue& a, const PyValue& b, const char* op) {
    // An empty result means this road does not apply and the caller tries its next road; a present
    // result, whether a value or a failure, ends the operator.
    return mpf_binary_op(a, b, op);
}

// The expression road: applies when an operand is an expression or a
// polynomial.
std::optional<PyResult> symbolic_road(const PyValue& a, const PyValue& b, const char* op) {
    // Same contract as the mpf road: empty means "not mine", so a pair with no expression or
    // polynomial passes through untouched.
    return symbolic_binary_op(a, b, op);
}

// Unary minus of an expression, a polynomial or an mpf.
std::optional<PyResult> unary_minus_road(const PyValue& a) {
    // The mpf case is checked first; anything symbolic_neg declines comes back empty, and py_neg
    // then reports an unsupported operand.
    if (a.is(Tag::Mpf)) return PyResult(mpf_neg(*a.mpf()));
    if (std::optional<PyValue> v = symbolic_neg(a)) return PyResult(std::move(*v));
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Operand kinds
// ---------------------------------------------------------------------------

bool is_int_like(Tag t) { return t == Tag::Bool || t == Tag::Int; }
// The three kinds every operator settles first, since no conversion of these can fail or allocate.
bool is_small_number(Tag t) { return t == Tag::Bool || t == Tag::Int || t == Tag::Float; }
// Number kinds of the float road.
bool is_float_road(Tag t) {
    // Wider than is_small_number: BigInt and Mpf also join the float road, but they go through
    // py_to_f64, which can fail.
    return t == Tag::Bool || t == Tag::Int || t == Tag::BigInt || t == Tag::Float || t == Tag::Mpf;
}
bool either(const PyValue& a, const PyValue& b, Tag t) { return a.is(t) || b.is(t); }

// A bool counts as 0 or 1, so True + True is 2. It must only be given a Bool or an Int.
int64_t int_of(const PyValue& v) { return v.is(Tag::Bool) ? (v.as_bool() ? 1 : 0) : v.as_int(); }

// The default branch reads a float, so callers may pass only a bool, int or float.
double small_to_f64(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Bool: return v.as_bool() ? 1.0 : 0.0;
        case Tag::Int: return static_cast<double>(v.as_int());
        default: return v.as_float();
    }
}

// A complex with a bool, int, float or complex: no road before the complex
// one applies to such a pair (they need an mpf, an expression, a polynomial,
// a big int or a container), so the operators take it straight away.
bool is_complex_pair(Tag ta, Tag tb) {
    // For example, Complex with Int is true and takes the fast complex arithmetic. Complex with
    // BigInt is false and is served later by complex_pair, after the mpf, expression and exact
    // roads.
    return (ta == Tag::Complex || tb == Tag::Complex) && (is_small_number(ta) || ta == Tag::Complex) &&
           (is_small_number(tb) || tb == Tag::Complex);
}

// complex_view of a bool, int, float or complex.
Complex small_complex(const PyValue& v) {
    // A real operand becomes re + 0j, so 2 + 3j is added as (2,0) + (0,3).
    return v.is(Tag::Complex) ? v.as_complex() : Complex{small_to_f64(v), 0.0};
}

// The TypeError text names the operator symbol it is given, such as "**" or "unary -".
PyError err_operand(const char* op) { return err_type(std::string("unsupported operand for ") + op); }

struct F64Pair {
    double a;
    double b;
};

// The float road's conversions: a first, then b; the first failure wins.
Result<F64Pair> float_operands(const PyValue& a, const PyValue& b) {
    // With two small numbers neither conversion can fail. Otherwise a is converted before b, so if
    // a's conversion fails, b's is never tried.
    if (is_small_number(a.tag()) && is_small_number(b.tag())) return F64Pair{small_to_f64(a), small_to_f64(b)};
    QV_TRY(double x, py_to_f64(a));
    QV_TRY(double y, py_to_f64(b));
    return F64Pair{x, y};
}

// ---------------------------------------------------------------------------
// Complex arithmetic
// ---------------------------------------------------------------------------

bool is_finite_c(Complex c) { return std::isfinite(c.re) && std::isfinite(c.im); }

// ---------------------------------------------------------------------------
// Sequences
// ---------------------------------------------------------------------------

ValueVec clone_items(const PyValue& v) {
    // A tuple is copied as it stands. Any other sequence is copied while a read borrow of it is
    // held, and the guard is released once the copy has been returned.
    if (v.is(Tag::Tuple)) return v.seq()->items;
    BorrowRead r(v.seq()->borrow);
    return v.seq()->items;
}

// True when `count` items of `item_bytes` bytes each stay within the limit.
bool fits_sequence_limit(int64_t count, int64_t item_bytes) {
    // __builtin_mul_overflow reports true when count * item_bytes does not fit in 64 bits; such a
    // product, or any total above kMaxSequenceBytes, fails the check.
    int64_t bytes = 0;
    return !__builtin_mul_overflow(count, item_bytes, &bytes) && bytes <= kMaxSequenceBytes;
}

PyResult concat_text(const PyValue& a, const PyValue& b) {
    // The combined length is checked before the reserve, so an oversized result fails with
    // OverflowError instead of attempting the allocation.
    const std::string& x = str_of(a);
    const std::string& y = str_of(b);
    if (!fits_sequence_limit(static_cast<int64_t>(x.size() + y.size()), 1)) return err_overflow();
    std::string out;
    out.reserve(x.size() + y.size());
    out += x;
    out += y;
    return str_value_owned(std::move(out));
}

PyResult concat_items(const PyValue& a, const PyValue& b, bool as_list) {
    ValueVec out;
    {
        // Only lists take read borrows; tuples are read without one.
        std::optional<BorrowRead> ra, rb;
        if (as_list) {
            ra.emplace(a.seq()->borrow);
            rb.emplace(b.seq()->borrow);
        }
        const ValueVec& x = a.seq()->items;
        const ValueVec& y = b.seq()->items;
        // The limit is counted in bytes of PyValue slots, not in items.
        if (!fits_sequence_limit(static_cast<int64_t>(x.size() + y.size()), sizeof(PyValue))) return err_overflow();
        out.reserve(x.size() + y.size());
        out.insert(out.end(), x.begin(), x.end());
        out.insert(out.end(), y.begin(), y.end());
    }
    // The inner block ends before this line, so the borrows are already released when the result
    // value is built.
    return as_list ? list_value(std::move(out)) : tuple_from_vec(std::move(out));
}

PyResult repeat_text(const PyValue& s, int64_t n) {
    const std::string& t = str_of(s);
    // A count of zero or below, or an empty text, gives "", so "ab" * -3 is "". The size check
    // below therefore only sees a positive n.
    if (n <= 0 || t.empty()) return str_value("");
    // Once this check passes, t.size() * n is known to fit, so the reserve cannot overflow.
    if (!fits_sequence_limit(n, static_cast<int64_t>(t.size()))) return err_overflow();
    std::string out;
    out.reserve(t.size() * static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) out += t;
    return str_value_owned(std::move(out));
}

PyResult repeat_list(const PyValue& l, int64_t n) {
    ValueVec out;
    {
        BorrowRead r(l.seq()->borrow);
        const ValueVec& items = l.seq()->items;
        // A non-positive count or an empty list gives an empty list without any size check.
        if (n > 0 && !items.empty()) {
            int64_t count = 0;
            // Two checks are made: the item count n * size must fit in 64 bits, and then count *
            // sizeof(PyValue) must stay within the byte limit.
            if (__builtin_mul_overflow(n, static_cast<int64_t>(items.size()), &count) ||
                !fits_sequence_limit(count, sizeof(PyValue)))
                return err_overflow();
            out.reserve(static_cast<size_t>(count));
            for (int64_t i = 0; i < n; ++i) out.insert(out.end(), items.begin(), items.end());
        }
    }
    return list_value(std::move(out));
}

// This is a linear scan using Python equality (py_eq), so 1 matches 1.0 and True.
bool contains_equal(const ValueVec& items, const PyValue& v) {
    for (const auto& it : items)
        if (py_eq(it, v)) return true;
    return false;
}

// a - b for lists and sets: a new set of a's items that equal no item of b.
PyResult set_difference(const PyValue& a, const PyValue& b) {
    // Both operands are copied first, so the py_eq calls run with no borrow held. The kept items
    // are deduplicated because a list may repeat them: [1, 1, 2] - [2] gives {1}.
    ValueVec xs = clone_items(a);
    ValueVec ys = clone_items(b);
    ValueVec kept;
    for (auto& x : xs)
        if (!contains_equal(ys, x)) kept.push_back(std::move(x));
    return set_from_vec_unchecked(dedupe_values(kept));
}

// ---------------------------------------------------------------------------
// Powers
// ---------------------------------------------------------------------------

// Bool or int base and exponent, in 64 bits with the exact road on overflow.
PyResult int_power(int64_t a, int64_t b) {
    // With a negative exponent, a zero base fails with ZeroDivisionError; any other base gives a
    // float, such as 2 ** -1 = 0.5.
    if (b < 0) {
        if (a == 0) return err_zero_division();
        return float_pow(static_cast<double>(a), static_cast<double>(b));
    }
    // Bases -1, 0 and 1 are answered before the size check, so (-1) ** (2**40) still gives 1. For
    // base 0, only exponent 0 gives 1.
    if (a == -1) return int_value((b & 1) ? -1 : 1);
    if (a == 0) return int_value(b == 0 ? 1 : 0);
    if (a == 1) return int_value(1);
    // For any other base, an exponent of 2**32 or more cannot fit and fails with
    // err_beyond_64_bits.
    if (b >= (int64_t{1} << 32)) return err_beyond_64_bits();
    int64_t acc = 1;
    int64_t base = a;
    uint64_t n = static_cast<uint64_t>(b);
    // This is square-and-multiply. For example, 3 ** 5 with n = 101 in binary: acc becomes 3 and
    // base becomes 9; bit 0 is skipped and base becomes 81; then acc = 3 * 81 = 243 and n reaches
    // 0.
    for (;;) {
        // Any overflow of acc or base abandons the partial product and restarts from the original
        // a and b in exact arithmetic.
        if ((n & 1) && __builtin_mul_overflow(acc, base, &acc)) break;
        n >>= 1;
        if (n == 0) return int_value(acc);
        // The next square is computed only when bits remain, because the return above comes first;
        // so 2 ** 62 finishes without squaring past 64 bits.
        if (__builtin_mul_overflow(base, base, &base)) break;
    }
    return exact_pow(ExactInt(static_cast<long>(a)), static_cast<uint64_t>(b));
}

// Integer base and exponent with at least one of them big.
PyResult exact_power(const PyValue& av, const PyValue& bv, const ExactInt& a, const ExactInt& b) {
    // A negative exponent with a big operand gives a float, and either conversion can fail.
    if (sgn(b) < 0) {
        QV_TRY(double x, py_to_f64(av));
        QV_TRY(double y, py_to_f64(bv));
        return float_pow(x, y);
    }
    // These bases need no power at all, so a huge exponent costs nothing; for base -1, the parity
    // of b picks the sign.
    if (sgn(a) == 0) return int_value(0);
    if (a == 1) return int_value(1);
    if (a == -1) return int_value(mpz_odd_p(b.get_mpz_t()) ? -1 : 1);
    // Any other base needs the exponent as an int64, and a failure of exact_to_i64 is the result.
    QV_TRY(int64_t n, exact_to_i64(b));
    return exact_pow(a, static_cast<uint64_t>(n));
}

PyResult float_power_of(const PyValue& a, const PyValue& b) {
    QV_TRY(F64Pair p, float_operands(a, b));
    return float_pow(p.a, p.b);
}

// a ** b when a or b is a Fraction.
PyResult fraction_power(const PyValue& a, const PyValue& b) {
    // The exponent counts as integral when it is a bool or int, or a Fraction with denominator 1
    // whose numerator fits in int64.
    std::optional<int64_t> n;
    if (is_int_like(b.tag())) {
        n = int_of(b);
    } else if (b.is(Tag::Fraction) && b.frac()->v.get_den() == 1) {
        QV_TRY(int64_t num, exact_to_i64(b.frac()->v.get_num()));
        n = num;
    }
    // A non-integral exponent sends numeric bases to floats, so Fraction(1, 4) ** Fraction(1, 2)
    // gives 0.5.
    if (!n) {
        if (is_float_road(a.tag()) || a.is(Tag::Fraction)) return float_power_of(a, b);
        return err_operand("**");
    }
    const int64_t e = *n;
    // An integer base with an integral exponent stays exact. A non-negative exponent gives an int,
    // and a negative one gives a Fraction, such as 2 ** Fraction(-2, 1) = Fraction(1, 4).
    if (is_int_like(a.tag()) || a.is(Tag::BigInt)) {
        if (e >= 0) {
            if (is_int_like(a.tag())) return int_power(int_of(a), e);
            return exact_power(a, b, a.big()->v, ExactInt(static_cast<long>(e)));
        }
        // The base is widened to a rational so that fraction_pow can take a negative exponent.
        ExactRational base = a.is(Tag::BigInt) ? ExactRational(a.big()->v) : ExactRational(int_of(a));
        QV_TRY(ExactRational q, fraction_pow(base, e));
        return fraction_value(std::move(q));
    }
    // A float or mpf base gives a float even when the exponent is an integral Fraction.
    if (a.is(Tag::Float) || a.is(Tag::Mpf)) return float_power_of(a, b);
    if (a.is(Tag::Fraction)) {
        QV_TRY(ExactRational q, fraction_pow(a.frac()->v, e));
        return fraction_value(std::move(q));
    }
    return err_operand("**");
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

std::optional<std::pair<Complex, Complex>> complex_pair(const PyValue& a, const PyValue& b) {
    // At least one side must be a complex. If complex_view cannot view the other side, such as a
    // string, the road does not apply.
    if (!either(a, b, Tag::Complex)) return std::nullopt;
    auto x = complex_view(a);
    if (!x) return std::nullopt;
    auto y = complex_view(b);
    if (!y) return std::nullopt;
    return std::make_pair(*x, *y);
}

std::optional<std::pair<double, double>> float_promotion(const PyValue& a, const PyValue& b) {
    // This applies only to a Fraction paired with a Float. A failed conversion makes the road
    // decline instead of failing, and callers re-run the operator on two floats.
    bool mixed = (a.is(Tag::Fraction) && b.is(Tag::Float)) || (a.is(Tag::Float) && b.is(Tag::Fraction));
    if (!mixed) return std::nullopt;
    auto x = py_to_f64(a);
    if (!x.ok()) return std::nullopt;
    auto y = py_to_f64(b);
    if (!y.ok()) return std::nullopt;
    return std::make_pair(x.value(), y.value());
}

// The first occurrence of each value is kept, in order, with equality by py_eq, so [1, 1.0, 2]
// gives [1, 2]. The cost is quadratic in the input length.
ValueVec dedupe_values(std::span<const PyValue> values) {
    ValueVec out;
    for (const auto& v : values)
        if (!contains_equal(out, v)) out.push_back(v);
    return out;
}

// A zero divisor, including -0.0, fails with ZeroDivisionError.
Result<double> float_mod(double x, double y) {
    if (y == 0.0) return err_zero_division();
    double m = std::fmod(x, y);
    // The result takes the sign of the divisor. fmod(-7, 3) is -1; the signs differ, so 3 is
    // added, giving 2.
    if (m != 0.0) {
        if ((y < 0) != (m < 0)) m = m + y;
    } else {
        // A zero remainder takes the divisor's sign, so 6.0 % -3.0 gives -0.0.
        m = std::copysign(0.0, y);
    }
    return m;
}

Result<Complex> complex_pow(Complex a, Complex b) {
    Complex r{1.0, 0.0};
    // A real integral exponent up to 100 in size is computed by repeated multiplication. A
    // negative or zero n ends by inverting r; for n = 0, r stays 1, so even 0j ** 0 gives 1.
    if (b.im == 0.0 && std::floor(b.re) == b.re && std::fabs(b.re) <= 100.0) {
        // Small integral exponent: repeated multiplication.
        const long n = static_cast<long>(b.re);
        const long m = n > 0 ? n : -n;
        Complex p = a;
        // mask walks the bits of |n|. For n = -3: m = 3, so r = a * a**2 = a**3, and the step
        // below gives 1 / a**3.
        for (long mask = 1; mask <= m; mask <<= 1) {
            if (m & mask) r = complex_mul(r, p);
            p = complex_mul(p, p);
        }
        if (n <= 0) {
            QV_TRY(Complex q, complex_div(Complex{1.0, 0.0}, r));
            r = q;
        }
    } else if (b.re == 0.0 && b.im == 0.0) {
        r = Complex{1.0, 0.0};
    } else if (a.re == 0.0 && a.im == 0.0) {
        // A zero base with a non-real or negative exponent fails with ZeroDivisionError; otherwise
        // the result is 0.
        if (b.im != 0.0 || b.re < 0.0) return err_zero_division();
        r = Complex{0.0, 0.0};
    } else {
        // Polar form: the length is |a|**b.re divided by e**(arg(a)·b.im), and the phase is
        // arg(a)·b.re + b.im·ln|a|.
        const double vabs = std::hypot(a.re, a.im);
        double len = std::pow(vabs, b.re);
        const double at = std::atan2(a.im, a.re);
        double phase = at * b.re;
        if (b.im != 0.0) {
            len = len / std::exp(at * b.im);
            phase = phase + b.im * std::log(vabs);
        }
        r = Complex{len * std::cos(phase), len * std::sin(phase)};
    }
    // Only a non-finite result from finite inputs becomes OverflowError; infinite or NaN inputs
    // pass their result through.
    if (!is_finite_c(r) && is_finite_c(a) && is_finite_c(b)) return err_overflow();
    return r;
}

PyResult float_pow(double x, double y) {
    // The order of the checks matters. A zero exponent gives 1.0 even for a NaN base, a NaN base
    // gives NaN, and a NaN exponent gives 1.0 only for base 1.0.
    if (y == 0.0) return float_value(1.0);
    if (std::isnan(x)) return float_value(x);
    if (std::isnan(y)) return float_value(x == 1.0 ? 1.0 : y);
    // These checks apply to finite exponents only. A zero base with a negative exponent fails, and
    // a negative base with a fractional exponent goes complex, so (-8.0) ** 0.5 gives a complex,
    // not an error.
    if (std::isfinite(y)) {
        if (x == 0.0 && y < 0.0) return err_zero_division();
        if (x < 0.0 && std::floor(y) != y) {
            QV_TRY(Complex c, complex_pow(Complex{x, 0.0}, Complex{y, 0.0}));
            return complex_value(c.re, c.im);
        }
    }
    const double r = std::pow(x, y);
    // A finite pair that overflows, such as 10.0 ** 400, fails with OverflowError.
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) return err_overflow();
    return float_value(r);
}

// ---------------------------------------------------------------------------
// The roads of +, -, * and /, after the work charge. Two floats never get
// here: the public operators settle them inline.
// ---------------------------------------------------------------------------

namespace {

// a + b after the charge, for every pair but two floats.
[[gnu::noinline]] PyResult add_roads(const PyValue& a, const PyValue& b) {
    // The roads are taken in this order: small numbers, small complex, mpf, expression, exact
    // ints, complex, fractions, Fraction/Float, the float road, and then sequences.
    const Tag ta = a.tag();
    const Tag tb = b.tag();
    if (is_small_number(ta) && is_small_number(tb)) {
        if (is_int_like(ta) && is_int_like(tb)) {
            int64_t s;
            // On overflow, the sum is redone exactly, so INT64_MAX + 1 gives a big int.
            if (__builtin_add_overflow(int_of(a), int_of(b), &s)) return int_add_exact(int_of(a), int_of(b));
            return int_value(s);
        }
        // A bool or int mixed with a float gives a float, such as 1 + 0.5 = 1.5.
        return float_value(small_to_f64(a) + small_to_f64(b));
    }
    if (is_complex_pair(ta, tb)) {
        const Complex x = small_complex(a);
        const Complex y = small_complex(b);
        return complex_value(x.re + y.re, x.im + y.im);
    }
    if (auto r = mpf_road(a, b, "+")) return std::move(*r);
    if (auto r = symbolic_road(a, b, "+")) return std::move(*r);
    if (auto e = exact_pair(a, b)) return exact_to_value(ExactInt(e->a + e->b));
    if (auto c = complex_pair(a, b)) return complex_value(c->first.re + c->second.re, c->first.im + c->second.im);
    if (auto q = fraction_pair(a, b)) return fraction_value(ExactRational(q->a + q->b));
    // The pair is converted to two floats and handed back to py_add.
    if (auto f = float_promotion(a, b)) return py_add(float_value(f->first), float_value(f->second));
    if (is_float_road(ta) && is_float_road(tb)) {
        QV_TRY(F64Pair p, float_operands(a, b));
        return float_value(p.a + p.b);
    }
    // Only same-kind pairs concatenate; a list + tuple, or str + int, reaches the TypeError.
    if (ta == Tag::Str && tb == Tag::Str) return concat_text(a, b);
    if (ta == Tag::List && tb == Tag::List) return concat_items(a, b, true);
    if (ta == Tag::Tuple && tb == Tag::Tuple) return concat_items(a, b, false);
    return err_operand("+");
}

// a - b after the charge, for every pair but two floats.
[[gnu::noinline]] PyResult sub_roads(const PyValue& a, const PyValue& b) {
    const Tag ta = a.tag();
    const Tag tb = b.tag();
    if (is_small_number(ta) && is_small_number(tb)) {
        if (is_int_like(ta) && is_int_like(tb)) {
            int64_t s;
            // An overflowing difference is redone in exact arithmetic, as in addition.
            if (__builtin_sub_overflow(int_of(a), int_of(b), &s)) return int_sub_exact(int_of(a), int_of(b));
            return int_value(s);
        }
        return float_value(small_to_f64(a) - small_to_f64(b));
    }
    if (is_complex_pair(ta, tb)) {
        const Complex x = small_complex(a);
        const Complex y = small_complex(b);
        return complex_value(x.re - y.re, x.im - y.im);
    }
    if (auto r = mpf_road(a, b, "-")) return std::move(*r);
    if (auto r = symbolic_road(a, b, "-")) return std::move(*r);
    // List or set pairs, in any mix, give a set difference. This comes before the number roads.
    auto list_or_set = [](Tag t) { return t == Tag::List || t == Tag::Set; };
    if (list_or_set(ta) && list_or_set(tb)) return set_difference(a, b);
    if (auto e = exact_pair(a, b)) return exact_to_value(ExactInt(e->a - e->b));
    if (auto c = complex_pair(a, b)) return complex_value(c->first.re - c->second.re, c->first.im - c->second.im);
    if (auto q = fraction_pair(a, b)) return fraction_value(ExactRational(q->a - q->b));
    if (auto f = float_promotion(a, b)) return py_sub(float_value(f->first), float_value(f->second));
    if (is_float_road(ta) && is_float_road(tb)) {
        QV_TRY(F64Pair p, float_operands(a, b));
        return float_value(p.a - p.b);
    }
    return err_operand("-");
}

// a * b after the charge, for every pair but two floats.
[[gnu::noinline]] PyResult mul_roads(const PyValue& a, const PyValue& b) {
    const Tag ta = a.tag();
    const Tag tb = b.tag();
    if (is_small_number(ta) && is_small_number(tb)) {
        if (is_int_like(ta) && is_int_like(tb)) {
            int64_t s;
            // An overflowing product goes exact, such as 2**40 * 2**40.
            if (__builtin_mul_overflow(int_of(a), int_of(b), &s)) return int_mul_exact(int_of(a), int_of(b));
            return int_value(s);
        }
        return float_value(small_to_f64(a) * small_to_f64(b));
    }
    if (is_complex_pair(ta, tb)) {
        const Complex x = small_complex(a);
        const Complex y = small_complex(b);
        const Complex r = complex_mul(x, y);
        return complex_value(r.re, r.im);
    }
    if (auto r = mpf_road(a, b, "*")) return std::move(*r);
    if (auto r = symbolic_road(a, b, "*")) return std::move(*r);
    if (auto e = exact_pair(a, b)) return exact_product_value(ExactInt(e->a * e->b));
    if (auto c = complex_pair(a, b)) {
        Complex r = complex_mul(c->first, c->second);
        return complex_value(r.re, r.im);
    }
    if (auto q = fraction_pair(a, b)) return fraction_value(ExactRational(q->a * q->b));
    if (auto f = float_promotion(a, b)) return py_mul(float_value(f->first), float_value(f->second));
    // Only a Tag::Int count repeats a text or list. A bool or big-int count falls through to the
    // TypeError, because str and list are not on the float road.
    if (ta == Tag::Str && tb == Tag::Int) return repeat_text(a, b.as_int());
    if (ta == Tag::Int && tb == Tag::Str) return repeat_text(b, a.as_int());
    if (ta == Tag::List && tb == Tag::Int) return repeat_list(a, b.as_int());
    if (ta == Tag::Int && tb == Tag::List) return repeat_list(b, a.as_int());
    if (is_float_road(ta) && is_float_road(tb)) {
        QV_TRY(F64Pair p, float_operands(a, b));
        return float_value(p.a * p.b);
    }
    return err_operand("*");
}

// a / b after the charge, for every pair but two floats.
[[gnu::noinline]] PyResult truediv_roads(const PyValue& a, const PyValue& b) {
    const Tag ta = a.tag();
    const Tag tb = b.tag();
    // Even int / int divides as doubles, so 7 / 2 gives 3.5. A divisor of 0, False or 0.0 fails.
    if (is_small_number(ta) && is_small_number(tb)) {
        // int / int divides the two doubles as well.
        const double y = small_to_f64(b);
        if (y == 0.0) return err_zero_division();
        return float_value(small_to_f64(a) / y);
    }
    if (is_complex_pair(ta, tb)) {
        const Complex x = small_complex(a);
        const Complex y = small_complex(b);
        QV_TRY(Complex q, complex_div(x, y));
        return complex_value(q.re, q.im);
    }
    if (auto r = mpf_road(a, b, "/")) return std::move(*r);
    if (auto r = symbolic_road(a, b, "/")) return std::move(*r);
    if (auto c = complex_pair(a, b)) {
        QV_TRY(Complex q, complex_div(c->first, c->second));
        return complex_value(q.re, q.im);
    }
    if (auto q = fraction_pair(a, b)) {
        if (sgn(q->b) == 0) return err_zero_division();
        return fraction_value(ExactRational(q->a / q->b));
    }
    if (auto f = float_promotion(a, b)) return py_truediv(float_value(f->first), float_value(f->second));
    // Big ints are divided as an exact rational and then rounded once, which avoids converting
    // each operand to a double separately. An infinite result fails with OverflowError.
    if (auto e = exact_pair(a, b)) {
        if (sgn(e->b) == 0) return err_zero_division();
        ExactRational q(e->a, e->b);
        q.canonicalize();
        const double d = rational_nearest_f64(q);
        if (std::isinf(d)) return err_overflow();
        return float_value(d);
    }
    if (!is_float_road(ta) || !is_float_road(tb)) return err_operand("/");
    // b is converted and tested for zero before a is converted, so a zero divisor is reported even
    // when a's conversion would fail.
    QV_TRY(double y, py_to_f64(b));
    if (y == 0.0) return err_zero_division();
    QV_TRY(double x, py_to_f64(a));
    return float_value(x / y);
}

// The failure of a spent work budget, kept off the operators' fast path.
[[gnu::cold, gnu::noinline]] PyResult charge_failure(Result<Unit>& charge) { return charge.take_error(); }

}  // namespace

// ---------------------------------------------------------------------------
// The operators
// ---------------------------------------------------------------------------

PyResult py_add_general(const PyValue& a, const PyValue& b) {
    // The work tick comes first, so every addition, including two floats, counts against the
    // budget; a spent budget fails before any arithmetic is done.
    if (auto charge = work_tick(); !charge.ok()) [[unlikely]] return charge_failure(charge);
    if (a.is(Tag::Float) && b.is(Tag::Float)) return float_value(a.as_float() + b.as_float());
    return add_roads(a, b);
}

PyResult py_sub_general(const PyValue& a, const PyValue& b) {
    if (auto charge = work_tick(); !charge.ok()) [[unlikely]] return charge_failure(charge);
    if (a.is(Tag::Float) && b.is(Tag::Float)) return float_value(a.as_float() - b.as_float());
    return sub_roads(a, b);
}

PyResult py_mul_general(const PyValue& a, const PyValue& b) {
    if (auto charge = work_tick(); !charge.ok()) [[unlikely]] return charge_failure(charge);
    if (a.is(Tag::Float) && b.is(Tag::Float)) return float_value(a.as_float() * b.as_float());
    return mul_roads(a, b);
}

PyResult py_truediv_general(const PyValue& a, const PyValue& b) {
    if (auto charge = work_tick(); !charge.ok()) [[unlikely]] return charge_failure(charge);
    // A float zero divisor, including -0.0, fails instead of giving an infinity or NaN.
    if (a.is(Tag::Float) && b.is(Tag::Float)) {
        const double y = b.as_float();
        if (y == 0.0) return err_zero_division();
        return float_value(a.as_float() / y);
    }
    return truediv_roads(a, b);
}

PyResult py_mod(const PyValue& a, const PyValue& b) {
    if (auto p = int_pair(a, b)) {
        const auto [x, y] = *p;
        if (y == 0) return err_zero_division();
        if (y == -1) return int_value(0);  // also keeps INT64_MIN % -1 defined
        int64_t r = x % y;
        // C++ % truncates toward zero, so the remainder is moved to the divisor's sign: -7 % 3
        // first gives -1, and then 2.
        if (r != 0 && ((r < 0) != (y < 0))) r += y;
        return int_value(r);
    }
    if (auto e = exact_pair(a, b)) {
        if (sgn(e->b) == 0) return err_zero_division();
        ExactInt r;
        // mpz_fdiv_r floors, so the remainder already has the divisor's sign.
        mpz_fdiv_r(r.get_mpz_t(), e->a.get_mpz_t(), e->b.get_mpz_t());
        return exact_to_value(std::move(r));
    }
    if (auto q = fraction_pair(a, b)) {
        QV_TRY(ExactRational r, fraction_mod(q->a, q->b));
        return fraction_value(std::move(r));
    }
    // A Fraction mixed with a Float re-enters py_mod as two floats.
    if (auto f = float_promotion(a, b)) return py_mod(float_value(f->first), float_value(f->second));
    if (!is_float_road(a.tag()) || !is_float_road(b.tag())) return err_operand("%");
    QV_TRY(F64Pair p, float_operands(a, b));
    QV_TRY(double m, float_mod(p.a, p.b));
    return float_value(m);
}

PyResult py_pow(const PyValue& a, const PyValue& b) {
    const Tag ta = a.tag();
    const Tag tb = b.tag();
    // Unlike the other operators, the complex case here goes through complex_pair, after the mpf
    // and expression roads; Fraction operands come before exact ints.
    if (is_small_number(ta) && is_small_number(tb)) {
        if (is_int_like(ta) && is_int_like(tb)) return int_power(int_of(a), int_of(b));
        return float_pow(small_to_f64(a), small_to_f64(b));
    }
    if (auto r = mpf_road(a, b, "**")) return std::move(*r);
    if (auto r = symbolic_road(a, b, "**")) return std::move(*r);
    if (auto c = complex_pair(a, b)) {
        QV_TRY(Complex r, complex_pow(c->first, c->second));
        return complex_value(r.re, r.im);
    }
    if (ta == Tag::Fraction || tb == Tag::Fraction) return fraction_power(a, b);
    if (auto e = exact_pair(a, b)) return exact_power(a, b, e->a, e->b);
    if (!is_float_road(ta) || !is_float_road(tb)) return err_operand("**");
    return float_power_of(a, b);
}

PyResult py_neg(const PyValue& a) {
    switch (a.tag()) {
        case Tag::Bool: return int_value(a.as_bool() ? -1 : 0);
        case Tag::Int:
            // -INT64_MIN does not fit in int64, so it is negated exactly. A bool negates to an
            // int: -True is -1.
            if (a.as_int() == INT64_MIN) return exact_to_value(ExactInt(-ExactInt(static_cast<long>(a.as_int()))));
            return int_value(-a.as_int());
        case Tag::BigInt: return exact_to_value(ExactInt(-a.big()->v));
        case Tag::Float: return float_value(-a.as_float());
        case Tag::Complex: {
            Complex c = a.as_complex();
            return complex_value(-c.re, -c.im);
        }
        case Tag::Fraction: return fraction_value(ExactRational(-a.frac()->v));
        case Tag::Expr:
        case Tag::Poly:
        case Tag::Mpf:
            // If the mpf or symbolic road declines, control breaks out to the TypeError below.
            if (auto r = unary_minus_road(a)) return std::move(*r);
            break;
        default: break;
    }
    return err_operand("unary -");
}

}  // namespace qv
