// Multi-precision floats (mpf): the thread's context, the multi-precision
// view of values, the operators' mpf road with its power rules, and the way
// results become values.
#include "pympf.hpp"

#include "num.hpp"
#include "py_repr.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace qv {

namespace {

// The thread's working precision in bits; no runtime operation changes it.
thread_local uint64_t context_precision = 53;

// The thread's constants cache. MPFR fills its own per-thread cache of
// constants (log 2, pi, ...) when decimal reading or a general power needs
// them; this slot marks that the thread has filled it, releases it when the
// thread ends, and is borrowed exclusively while one of those runs.
struct ConstantsCache {
    bool filled = false;
    bool borrowed = false;
    ~ConstantsCache() {
        // Frees only this thread's MPFR constants cache (MPFR_FREE_LOCAL_CACHE), and only when
        // some borrow on this thread marked it filled.
        if (filled) mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    }
};

thread_local ConstantsCache constants_cache;

// Scoped guard around an MPFR call that may fill the thread's constants cache; copying is deleted
// so each guard clears the borrowed flag exactly once.
class ConstantsBorrow {
public:
    ConstantsBorrow() {
        // A second guard alive at the same time on the same thread is refused through
        // borrow_conflict before the flag is set.
        if (constants_cache.borrowed) borrow_conflict();
        constants_cache.borrowed = true;
        constants_cache.filled = true;
    }
    ~ConstantsBorrow() { constants_cache.borrowed = false; }
    ConstantsBorrow(const ConstantsBorrow&) = delete;
    ConstantsBorrow& operator=(const ConstantsBorrow&) = delete;
};

PyError err_mpf_operand(const char* op) { return err_type(std::string("unsupported operand type(s) for ") + op); }

PyError err_negative_base() { return err_unsupported("a complex power (mpc) of a negative mpf"); }

// x ** y at w bits, by the mpf power rules.
Result<MpfFloat> mpf_power(const MpfFloat& x, const MpfFloat& y, mpfr_prec_t w) {
    MpfFloat r(w);
    const bool y_finite = mpfr_number_p(y.get()) != 0;
    // Integral exponents below 1e9 in magnitude take the repeated-multiplication road, where a
    // negative base is allowed, e.g. (-2) ** 3 = -8; the bound keeps n within a long.
    if (y_finite && mpfr_integer_p(y.get()) && std::fabs(mpfr_get_d(y.get(), MPFR_RNDN)) < 1e9) {
        const long n = mpfr_get_si(y.get(), MPFR_RNDN);
        // 0 ** -2 divides by zero; 0 ** 3 falls through to mpfr_pow_si and gives 0.
        if (mpfr_zero_p(x.get()) && n < 0) return err_zero_division();
        if (n >= 0) {
            mpfr_pow_si(r.get(), x.get(), n, MPFR_RNDN);
        } else {
            // A negative n computes x ** |n| into t and then inverts it, so 2 ** -3 is 1 / 8, with
            // two roundings at w bits.
            MpfFloat t(w);
            mpfr_pow_si(t.get(), x.get(), -n, MPFR_RNDN);
            mpfr_ui_div(r.get(), 1, t.get(), MPFR_RNDN);
        }
        return r;
    }
    const bool x_nan = mpfr_nan_p(x.get()) != 0;
    // A negative base with a fractional, huge or infinite exponent fails here; a NaN base goes on
    // to mpfr_pow.
    if (!x_nan && !mpfr_zero_p(x.get()) && mpfr_sgn(x.get()) < 0) return err_negative_base();
    // Zero base with a non-integral exponent: a negative one divides by zero, while a NaN or
    // positive one gives 0.
    if (mpfr_zero_p(x.get())) {
        if (mpfr_inf_p(y.get()) && mpfr_sgn(y.get()) < 0) return err_zero_division();
        if (!mpfr_nan_p(y.get()) && mpfr_sgn(y.get()) < 0) return err_zero_division();
        if (mpfr_zero_p(y.get())) {
            mpfr_set_ui(r.get(), 1, MPFR_RNDN);
        } else {
            mpfr_set_ui(r.get(), 0, MPFR_RNDN);
        }
        return r;
    }
    // The general power may need MPFR's cached constants, so the borrow spans the mpfr_pow call.
    ConstantsBorrow constants;
    mpfr_pow(r.get(), x.get(), y.get(), MPFR_RNDN);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Payload and context
// ---------------------------------------------------------------------------

void payload_free(Mpf* p) { delete p; }
bool mpf_truth(const Mpf* m) { return !mpfr_zero_p(m->v.get()); }

uint64_t mpf_precision() { return context_precision; }

// For example 53 bits gives 117, and 100 bits gives 164.
uint64_t mpf_working_precision() { return context_precision < 54 ? 117 : context_precision + 64; }

PyValue mpf_value(MpfFloat x) {
    auto* m = new Mpf;
    m->v = std::move(x);
    return PyValue::adopt(Tag::Mpf, m);
}

std::optional<MpfFloat> parse_decimal_mpf(std::string_view text, uint64_t p) {
    const std::string s(text);
    if (s.empty()) return std::nullopt;
    // The precision is raised to MPFR_PREC_MIN, so p = 0 still builds a valid float.
    MpfFloat r(static_cast<mpfr_prec_t>(std::max<uint64_t>(p, MPFR_PREC_MIN)));
    char* end = nullptr;
    ConstantsBorrow constants;
    mpfr_strtofr(r.get(), s.c_str(), &end, 10, MPFR_RNDN);
    // The whole text must be consumed: "1.5x" stops early and gives nothing.
    if (end != s.c_str() + s.size()) return std::nullopt;
    return r;
}

// ---------------------------------------------------------------------------
// Views and results
// ---------------------------------------------------------------------------

std::optional<MpfFloat> to_mpf(const PyValue& v) {
    // At least 64 bits, so every 64-bit int converts exactly even at 53-bit precision.
    const auto p = static_cast<mpfr_prec_t>(std::max<uint64_t>(context_precision, 64));
    MpfFloat r(p);
    switch (v.tag()) {
        case Tag::Bool: mpfr_set_si(r.get(), v.as_bool() ? 1 : 0, MPFR_RNDN); return r;
        case Tag::Int: mpfr_set_si(r.get(), static_cast<long>(v.as_int()), MPFR_RNDN); return r;
        case Tag::BigInt: mpfr_set_z(r.get(), v.big()->v.get_mpz_t(), MPFR_RNDN); return r;
        case Tag::Float: mpfr_set_d(r.get(), v.as_float(), MPFR_RNDN); return r;
        case Tag::Fraction: {
            // Numerator and denominator each rounded to p bits, then divided.
            MpfFloat den(p);
            mpfr_set_z(r.get(), v.frac()->v.get_num_mpz_t(), MPFR_RNDN);
            mpfr_set_z(den.get(), v.frac()->v.get_den_mpz_t(), MPFR_RNDN);
            mpfr_div(r.get(), r.get(), den.get(), MPFR_RNDN);
            return r;
        }
        // The copy constructor keeps the mpf's own precision rather than p.
        case Tag::Mpf: return v.mpf()->v;
        default: return std::nullopt;
    }
}

MpfFloat mpf_round(const MpfFloat& x, uint64_t p) {
    MpfFloat r(x);
    // NaN, infinities and zeros are returned as the copy without rounding.
    if (!mpfr_regular_p(x.get()) || p == 0 || p >= static_cast<uint64_t>(mpfr_get_prec(x.get()))) return r;
    mpfr_prec_round(r.get(), static_cast<mpfr_prec_t>(std::max<uint64_t>(p, MPFR_PREC_MIN)), MPFR_RNDN);
    return r;
}

PyValue mpf_result_value(const MpfFloat& x) {
    // At 53 bits or fewer the result leaves as a plain float, so operators return mpf values only
    // at higher precisions.
    if (context_precision <= 53) return float_value(mpfr_get_d(x.get(), MPFR_RNDN));
    return mpf_value(mpf_round(x, context_precision));
}

double mpf_to_f64(const Mpf& m) { return mpfr_get_d(m.v.get(), MPFR_RNDN); }

PyValue mpf_neg(const Mpf& m) {
    // The result is made at the operand's own precision, so negation is exact before
    // mpf_result_value rounds it.
    MpfFloat r(mpfr_get_prec(m.v.get()));
    mpfr_neg(r.get(), m.v.get(), MPFR_RNDN);
    return mpf_result_value(r);
}

PyValue mpf_abs(const Mpf& m) {
    MpfFloat r(mpfr_get_prec(m.v.get()));
    mpfr_abs(r.get(), m.v.get(), MPFR_RNDN);
    return mpf_result_value(r);
}

// Only the nearest double is shown, so bits beyond 53 do not appear in the repr.
std::string mpf_repr(const Mpf* m) { return "mpf('" + float_repr(mpf_to_f64(*m)) + "')"; }

// ---------------------------------------------------------------------------
// The operators' road
// ---------------------------------------------------------------------------

std::optional<PyResult> mpf_binary_op(const PyValue& a, const PyValue& b, const char* op) {
    if (!a.is(Tag::Mpf) && !b.is(Tag::Mpf)) return std::nullopt;
    // A complex operand is left to another road even when the other operand is an mpf.
    if (a.is(Tag::Complex) || b.is(Tag::Complex)) return std::nullopt;
    std::optional<MpfFloat> x = to_mpf(a);
    // b is converted only when a converted; either failure gives the TypeError naming op.
    std::optional<MpfFloat> y = x ? to_mpf(b) : std::nullopt;
    if (!x || !y) return PyResult(err_mpf_operand(op));
    // Every operator computes at the working precision and is rounded once, by mpf_result_value.
    const auto w = static_cast<mpfr_prec_t>(mpf_working_precision());
    const std::string_view o(op);
    MpfFloat r(w);
    if (o == "*") {
        mpfr_mul(r.get(), x->get(), y->get(), MPFR_RNDN);
    } else if (o == "+") {
        mpfr_add(r.get(), x->get(), y->get(), MPFR_RNDN);
    } else if (o == "-") {
        mpfr_sub(r.get(), x->get(), y->get(), MPFR_RNDN);
    } else if (o == "/") {
        // A zero divisor is refused before mpfr_div, which would otherwise give an infinity or
        // NaN.
        if (mpfr_zero_p(y->get())) return PyResult(err_zero_division());
        mpfr_div(r.get(), x->get(), y->get(), MPFR_RNDN);
    } else {
        Result<MpfFloat> p = mpf_power(*x, *y, w);
        if (!p.ok()) return PyResult(p.take_error());
        r = p.take();
    }
    return PyResult(mpf_result_value(r));
}

}  // namespace qv
