// Numerical helpers: waveform function values for the rectifier procedures,
// the Bessel power series of the skin-effect procedure, and the small
// magnetics and thermal helpers. One runtime operation per step, in the
// written order.
#include "numeric_helpers.hpp"

#include "builtin.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_subscript.hpp"
#include "pymath.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace qv {

namespace {

// The values a waveform callable owns. Released first to last when the
// callable goes (a copy of the callable shares the payloads by reference).
template <std::size_t N>
struct Captures {
    std::array<PyValue, N> v;

    Captures(const Captures&) = default;
    Captures(Captures&&) noexcept = default;
    Captures& operator=(const Captures&) = default;
    Captures& operator=(Captures&&) noexcept = default;
    template <class... Values>
        requires(sizeof...(Values) == N && N > 1)
    explicit Captures(const Values&... values) : v{values...} {}
    ~Captures() {
        for (PyValue& x : v) x = PyValue();
    }
};

// The callable's argument: the first of the list (py_call passes exactly
// one). An empty list reads as None, which the first operation refuses.
PyValue first_argument(std::span<const PyValue> args) {
    return args.empty() ? PyValue() : args[0];
}

PyResult capacitor_filter_at(const Captures<4>& c, const PyValue& a) {
    const PyValue& s = c.v[0];
    const PyValue& P = c.v[1];
    const PyValue& theta = c.v[2];
    const PyValue& x = c.v[3];
    QV_TRY(PyValue u, math_call(MathFn::Sin, a));
    QV_TRY(PyValue p_a, py_add(P, a));
    QV_TRY(PyValue v, py_sub(p_a, theta));
    QV_TRY(PyValue neg_v, py_neg(v));
    QV_TRY(PyValue y, py_truediv(neg_v, x));
    QV_TRY(PyValue e, math_call(MathFn::Exp, y));
    QV_TRY(PyValue s_e, py_mul(s, e));
    return py_sub(u, s_e);
}

PyResult half_wave_rl_at(const Captures<2>& c, const PyValue& b) {
    const PyValue& theta = c.v[0];
    const PyValue& x = c.v[1];
    QV_TRY(PyValue d, py_sub(b, theta));
    QV_TRY(PyValue u, math_call(MathFn::Sin, d));
    QV_TRY(PyValue s, math_call(MathFn::Sin, theta));
    QV_TRY(PyValue neg_b, py_neg(b));
    QV_TRY(PyValue y, py_truediv(neg_b, x));
    QV_TRY(PyValue e, math_call(MathFn::Exp, y));
    QV_TRY(PyValue s_e, py_mul(s, e));
    return py_add(u, s_e);
}

// The float kernels of the two waveforms: the same float operations in the
// same order as the runtime steps above, charging the same work (one unit per
// addition, subtraction, multiplication and division; none for negation and
// math calls). Any step that would fail sends the call to the runtime steps,
// which then fail in their own way.

// sin(a) - s exp(-((P + a) - theta) / x); data = s, P, theta, x.
bool capacitor_filter_kernel(const std::array<double, 4>& data, double a, double& out) {
    const double s = data[0], P = data[1], theta = data[2], x = data[3];
    const std::optional<double> u = math_float(MathFn::Sin, a);
    if (!u) return false;
    const double v = (P + a) - theta;
    if (x == 0.0) return false;
    const std::optional<double> e = math_float(MathFn::Exp, -v / x);
    if (!e || !work_charge(5)) return false;
    out = *u - s * *e;
    return true;
}

// sin(b - theta) + sin(theta) exp(-b / x); data = theta, x, sin(theta) and
// 1.0 when that sine exists (it is the same on every call, so it is taken
// once when the function is made).
bool half_wave_rl_kernel(const std::array<double, 4>& data, double b, double& out) {
    const double theta = data[0], x = data[1];
    const std::optional<double> u = math_float(MathFn::Sin, b - theta);
    if (!u) return false;
    const std::optional<double> s = data[3] == 1.0 ? std::optional<double>(data[2]) : std::nullopt;
    if (!s || x == 0.0) return false;
    const std::optional<double> e = math_float(MathFn::Exp, -b / x);
    if (!e || !work_charge(4)) return false;
    out = *u + *s * *e;
    return true;
}

// line_harmonic_of on plain numbers, for an int order and a float current:
// the same operations in the same order, their work (one unit per product
// and quotient) charged as a whole. Nothing when the budget cannot cover it
// or the divisor is zero; the runtime steps then go on in their own way.
std::optional<double> line_harmonic_plain(bool single, double Id, int64_t h) {
    if (single) {
        // ((2.0 sqrt2) Id) / (h pi)
        const PyResult r2 = tls_sqrt2();
        if (!r2.ok() || !r2.value().is(Tag::Float)) return std::nullopt;
        const double h_pi = static_cast<double>(h) * k_pi.as_float();
        if (h_pi == 0.0 || !work_charge(4)) return std::nullopt;
        return ((k_f2.as_float() * r2.value().as_float()) * Id) / h_pi;
    }
    // (sqrt(6.0) Id) / (h pi)
    const std::optional<double> q6 = math_float(MathFn::Sqrt, k_f6.as_float());
    const double h_pi = static_cast<double>(h) * k_pi.as_float();
    if (!q6 || h_pi == 0.0 || !work_charge(3)) return std::nullopt;
    return (*q6 * Id) / h_pi;
}

}  // namespace

PyResult line_harmonic_of(const PyValue& circuit, const PyValue& Id, const PyValue& h) {
    const bool single = is_word(circuit, "single-phase");
    if (h.is(Tag::Int) && Id.is(Tag::Float)) {
        // h % 2 == 1, or h % 6 == 1 or 5, as Python's modulo by a positive
        // int (the result has the divisor's sign); no work, as py_mod.
        const int64_t n = h.as_int();
        const int64_t m = single ? 2 : 6;
        int64_t rest = n % m;
        if (rest < 0) rest += m;
        const bool carries = single ? rest == 1 : rest == 1 || rest == 5;
        if (!carries) return value_clone(k_f0);
        if (const std::optional<double> current = line_harmonic_plain(single, Id.as_float(), n)) {
            return float_value(*current);
        }
    }
    if (single) {
        QV_TRY(PyValue parity, py_mod(h, k_i2));
        if (!py_eq(parity, k_i1)) return value_clone(k_f0);
        QV_TRY(PyValue r2, tls_sqrt2());
        QV_TRY(PyValue two_r2, py_mul(k_f2, r2));
        QV_TRY(PyValue top, py_mul(two_r2, Id));
        QV_TRY(PyValue h_pi, py_mul(h, k_pi));
        return py_truediv(top, h_pi);
    }
    QV_TRY(PyValue rest, py_mod(h, k_i6));
    bool carries = py_eq(rest, k_i1);
    if (!carries) {
        QV_TRY(PyValue rest_again, py_mod(h, k_i6));
        carries = py_eq(rest_again, int_value(5));
    }
    if (!carries) return value_clone(k_f0);
    QV_TRY(PyValue q6, math_call(MathFn::Sqrt, k_f6));
    QV_TRY(PyValue top, py_mul(q6, Id));
    QV_TRY(PyValue h_pi, py_mul(h, k_pi));
    return py_truediv(top, h_pi);
}

namespace {

// ((|Re a| + |Im a|) + |Re b|) + |Im b|, added left to right.
PyResult pair_size(const PyValue& a, const PyValue& b) {
    QV_TRY(PyValue re_a, py_real(a));
    QV_TRY(PyValue abs_re_a, py_abs(re_a));
    QV_TRY(PyValue im_a, py_imag(a));
    QV_TRY(PyValue abs_im_a, py_abs(im_a));
    QV_TRY(PyValue size, py_add(abs_re_a, abs_im_a));
    QV_TRY(PyValue re_b, py_real(b));
    QV_TRY(PyValue abs_re_b, py_abs(re_b));
    QV_TRY(size, py_add(size, abs_re_b));
    QV_TRY(PyValue im_b, py_imag(b));
    QV_TRY(PyValue abs_im_b, py_abs(im_b));
    return py_add(size, abs_im_b);
}

}  // namespace

// ---------------------------------------------------------------------------
// Waveform function values
// ---------------------------------------------------------------------------

PyValue capacitor_filter_waveform(const PyValue& s, const PyValue& P, const PyValue& theta,
                                  const PyValue& x) {
    Callable fn = [c = Captures<4>(s, P, theta, x)](std::span<const PyValue> args) {
        return capacitor_filter_at(c, first_argument(args));
    };
    if (!all_floats({&s, &P, &theta, &x})) return function_value(std::move(fn));
    return function_value(std::move(fn), capacitor_filter_kernel,
                          {s.as_float(), P.as_float(), theta.as_float(), x.as_float()});
}

PyValue half_wave_rl_waveform(const PyValue& theta, const PyValue& x) {
    Callable fn = [c = Captures<2>(theta, x)](std::span<const PyValue> args) {
        return half_wave_rl_at(c, first_argument(args));
    };
    if (!all_floats({&theta, &x})) return function_value(std::move(fn));
    const std::optional<double> sin_theta = math_float(MathFn::Sin, theta.as_float());
    return function_value(std::move(fn), half_wave_rl_kernel,
                          {theta.as_float(), x.as_float(), sin_theta.value_or(0.0), sin_theta ? 1.0 : 0.0});
}

PyValue line_harmonic_current(const PyValue& circuit, const PyValue& Id) {
    return function_value([c = Captures<2>(circuit, Id)](std::span<const PyValue> args) {
        return line_harmonic_of(c.v[0], c.v[1], first_argument(args));
    });
}

// ---------------------------------------------------------------------------
// Skin-effect series
// ---------------------------------------------------------------------------

// The series between two steps: the counter, the two terms and their sums.
struct SeriesState {
    int64_t k;
    Complex t0, t1, s0, s1;
};

// Work units of one step of the series below: the cap test, nine operators
// for the counter and the terms, two sums, two pair sizes (three additions
// each), the threshold and the convergence test.
constexpr uint64_t kSeriesStepWork = 19;

// |a| and |b| parts added as pair_size adds them, for two complex values.
double complex_pair_size(Complex a, Complex b) {
    return ((std::fabs(a.re) + std::fabs(a.im)) + std::fabs(b.re)) + std::fabs(b.im);
}

// The steps of the series on plain complex numbers when every term is a
// complex (z is one): the same operations in the same order as the runtime
// road below, each step's work charged as a whole. True when the series
// ended (converged or the cap reached); false where the budget cannot
// cover the next piece of work, and the runtime road goes on from `st`.
bool series_steps_plain(SeriesState& st, Complex mx) {
    for (;;) {
        if (st.k >= 200) {
            if (!work_charge(1)) return false;  // the cap test
            return true;
        }
        if (!work_charge(kSeriesStepWork)) return false;
        const int64_t k = st.k + 1;
        st.k = k;
        // t0 = (t0 * mx) / (k * k); t1 = (t1 * mx) / (k * (k + 1)); k <= 200
        // (a positive real divisor never fails)
        st.t0 = complex_div_nonzero(complex_mul(st.t0, mx), Complex{static_cast<double>(k * k), 0.0});
        st.t1 = complex_div_nonzero(complex_mul(st.t1, mx), Complex{static_cast<double>(k * (k + 1)), 0.0});
        st.s0 = Complex{st.s0.re + st.t0.re, st.s0.im + st.t0.im};
        st.s1 = Complex{st.s1.re + st.t1.re, st.s1.im + st.t1.im};
        const double term_size = complex_pair_size(st.t0, st.t1);
        const double sum_size = complex_pair_size(st.s0, st.s1);
        if (term_size < 1e-18 * sum_size) return true;
    }
}

PyResult skin_effect_series_counted(const PyValue& z, int64_t& stop_k) {
    // mx = (-(z * z)) / 4.0
    QV_TRY(PyValue zz, py_mul(z, z));
    QV_TRY(PyValue neg_zz, py_neg(zz));
    QV_TRY(PyValue mx, py_truediv(neg_zz, k_f4));
    // First terms (k = 0): t0 = 1 + 0j, t1 = z / 2.0.
    QV_TRY(PyValue t0, py_complex(k_f1, k_f0));
    QV_TRY(PyValue t1, py_truediv(z, k_f2));
    PyValue s0 = t0;
    PyValue s1 = t1;
    PyValue k = int_value(0);
    if (mx.is(Tag::Complex) && t0.is(Tag::Complex) && t1.is(Tag::Complex)) {
        SeriesState st{0, t0.as_complex(), t1.as_complex(), t0.as_complex(), t1.as_complex()};
        const bool ended = series_steps_plain(st, mx.as_complex());
        k = int_value(st.k);
        t0 = complex_value(st.t0.re, st.t0.im);
        t1 = complex_value(st.t1.re, st.t1.im);
        s0 = complex_value(st.s0.re, st.s0.im);
        s1 = complex_value(st.s1.re, st.s1.im);
        if (ended) {
            stop_k = st.k;
            return tuple_from_vec({std::move(s0), std::move(s1)});
        }
    }
    for (;;) {
        QV_TRY(bool below_cap, py_lt(k, k_i200));
        if (!below_cap) break;
        QV_TRY(k, py_iadd(k, k_i1));
        // t0 = (t0 * mx) / (k * k)
        QV_TRY(PyValue t0_mx, py_mul(t0, mx));
        QV_TRY(PyValue k_k, py_mul(k, k));
        QV_TRY(t0, py_truediv(t0_mx, k_k));
        // t1 = (t1 * mx) / (k * (k + 1))
        QV_TRY(PyValue t1_mx, py_mul(t1, mx));
        QV_TRY(PyValue k_next, py_add(k, k_i1));
        QV_TRY(PyValue k_k_next, py_mul(k, k_next));
        QV_TRY(t1, py_truediv(t1_mx, k_k_next));
        QV_TRY(s0, py_iadd(s0, t0));
        QV_TRY(s1, py_iadd(s1, t1));
        QV_TRY(PyValue term_size, pair_size(t0, t1));
        QV_TRY(PyValue sum_size, pair_size(s0, s1));
        QV_TRY(PyValue threshold, py_mul(k_f1e_18, sum_size));
        QV_TRY(bool converged, py_lt(term_size, threshold));
        if (converged) break;
    }
    stop_k = k.as_int();
    return tuple_from_vec({std::move(s0), std::move(s1)});
}

PyResult skin_effect_series(const PyValue& z) {
    int64_t stop_k = 0;
    return skin_effect_series_counted(z, stop_k);
}

// ---------------------------------------------------------------------------
// Magnetics and thermal helpers
// ---------------------------------------------------------------------------

PyResult check_foster_network(const PyValue& R, const PyValue& tau) {
    // Two lists of equal length, 1 to 6 elements; each part evaluated only
    // while the ones before it hold.
    bool shaped = R.is(Tag::List) && tau.is(Tag::List);
    if (shaped) {
        QV_TRY(PyValue n, py_len(R));
        QV_TRY(shaped, py_le(k_i1, n));
        if (shaped) {
            QV_TRY(shaped, py_le(n, k_i6));
        }
        if (shaped) {
            QV_TRY(PyValue n_tau, py_len(tau));
            shaped = py_eq(n, n_tau);
        }
    }
    QV_CHECK(require(shaped, "give 1 to 6 thermal resistances and as many time constants"));

    // Every resistance before any time constant; the first bad element ends it.
    // Each element is checked as a one-item group under the group's names.
    const std::pair<const PyValue*, std::string_view> groups[] = {
        {&R, "every thermal resistance"},
        {&tau, "every time constant"},
    };
    for (const auto& [list, names] : groups) QV_CHECK(check_each_positive(names, *list));
    return none_value();
}

PyResult igse_coefficient(const PyValue& alpha) {
    QV_TRY(PyValue sp, math_call(MathFn::Sqrt, k_pi));
    QV_TRY(PyValue c, py_mul(k_f2, sp));
    QV_TRY(PyValue alpha_1, py_add(alpha, k_f1));
    QV_TRY(PyValue half_1, py_truediv(alpha_1, k_f2));
    QV_TRY(PyValue g1, math_call(MathFn::Gamma, half_1));
    QV_TRY(PyValue n, py_mul(c, g1));
    QV_TRY(PyValue half_alpha, py_truediv(alpha, k_f2));
    QV_TRY(PyValue half_2, py_add(half_alpha, k_f1));
    QV_TRY(PyValue g2, math_call(MathFn::Gamma, half_2));
    return py_truediv(n, g2);
}

PyResult waveform_factor(const PyValue& waveform) {
    if (!is_word(waveform, "sine")) return value_clone(k_f4);
    QV_TRY(PyValue r2, tls_sqrt2());
    return py_mul(k_pi, r2);
}

}  // namespace qv
