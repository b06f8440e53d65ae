// Procedures: square-wave, quasi-square, six-step and PWM inverters, load
// current, dead time. Every arithmetic step is one runtime operation, in the
// order and grouping of the formula beside it, left operand first.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "pymath.hpp"

#include <array>
#include <optional>

namespace qv {

namespace {

constexpr std::string_view k_harmonic_order_message = "the harmonic order n must be an odd whole number from 3 to 99";

// The runtime's integer kinds (a bool counts as one); a float, even a whole
// one, does not.
bool is_runtime_integer(const PyValue& v) { return v.is(Tag::Bool) || v.is(Tag::Int) || v.is(Tag::BigInt); }

// value is an integer, lo <= value <= hi (ints, inclusive) and odd (value % 2
// == 1); the parts are tested left to right and stop at the first false one.
Result<bool> odd_integer_within(const PyValue& value, int64_t lo, int64_t hi) {
    if (!is_runtime_integer(value)) return false;
    QV_TRY(bool above, py_le(int_value(lo), value));
    if (!above) return false;
    QV_TRY(bool below, py_le(value, int_value(hi)));
    if (!below) return false;
    QV_TRY(PyValue parity, py_mod(value, k_i2));
    return py_eq(parity, k_i1);
}

// The harmonic order of the square-wave and quasi-square bodies: an odd
// integer from 3 to 99.
PyResult check_harmonic_order(const PyValue& n) {
    QV_TRY(bool ok, odd_integer_within(n, 3, 99));
    return require(ok, k_harmonic_order_message);
}

// max(a, b) by the runtime (the first wins a tie). Two floats are compared
// in place, as py_min_max compares them (b replaces a when a < b, with the
// comparison's work unit), without copying the pair.
PyResult max_of(const PyValue& a, const PyValue& b) {
    if (a.is(Tag::Float) && b.is(Tag::Float) && work_charge(1)) return a.as_float() < b.as_float() ? b : a;
    const std::array<PyValue, 2> args{a, b};
    return py_min_max(args, true);
}

// min(a, b) by the runtime (the first wins a tie); two floats in place as in
// max_of (b replaces a when b < a).
PyResult min_of(const PyValue& a, const PyValue& b) {
    if (a.is(Tag::Float) && b.is(Tag::Float) && work_charge(1)) return b.as_float() < a.as_float() ? b : a;
    const std::array<PyValue, 2> args{a, b};
    return py_min_max(args, false);
}

// ---------------------------------------------------------------------------
// Square-wave inverter, half or full bridge
// ---------------------------------------------------------------------------

PyResult pe_square_wave_inverter(PyValue Vdc, PyValue bridge, PyValue n) {
    QV_CHECK(check_positive_inputs("Vdc", {Vdc}));
    QV_TRY(PyValue words, bridge_words());
    QV_TRY(bool known, py_contains(words, bridge));
    QV_CHECK(require(known, "bridge: half-bridge or full-bridge"));
    QV_CHECK(check_harmonic_order(n));
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    // A = Vdc (full bridge) or Vdc / 2.0 (half bridge)
    PyValue A;
    if (is_word(bridge, "full-bridge")) {
        A = Vdc;
    } else {
        QV_TRY(A, py_truediv(Vdc, k_f2));
    }
    // V1 = (4.0 A) / (pi sqrt2)
    QV_TRY(PyValue four_a, py_mul(k_f4, A));
    QV_TRY(PyValue pi_sqrt2, py_mul(k_pi, sqrt2));
    QV_TRY(PyValue V1, py_truediv(four_a, pi_sqrt2));
    // V1_peak = (4.0 A) / pi
    QV_TRY(PyValue four_a_peak, py_mul(k_f4, A));
    QV_TRY(PyValue V1_peak, py_truediv(four_a_peak, k_pi));
    // Vn_rms = V1 / n
    QV_TRY(PyValue Vn_rms, py_truediv(V1, n));
    // THD = sqrt(A A - V1 V1) / V1
    QV_TRY(PyValue a_sq, py_mul(A, A));
    QV_TRY(PyValue v1_sq, py_mul(V1, V1));
    QV_TRY(PyValue diff, py_sub(a_sq, v1_sq));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, diff));
    QV_TRY(PyValue THD, py_truediv(root, V1));
    return finish_outputs(output_dict(
        {{"Vrms", A}, {"V1_rms", V1}, {"V1_peak", V1_peak}, {"Vn_rms", Vn_rms}, {"THD", THD}}));
}

// ---------------------------------------------------------------------------
// Quasi-square (phase-shifted) full bridge
// ---------------------------------------------------------------------------

// The outputs of the quasi-square inverter after Vn.
struct QuasiSquareTail {
    double Vrms, THD, alpha_eliminate;
};

// The steps of pe_quasi_square_inverter after Vn on plain numbers (an int
// n, floats otherwise): the same operations in the same order and the same
// 10 work units (one per arithmetic step and the comparison of max; none for
// sqrt). Nullopt when a value has another kind, a step would fail or the
// budget is short: the runtime steps then run and fail in their own way.
std::optional<QuasiSquareTail> quasi_square_tail_plain(const PyValue& Vdc, const PyValue& alpha, const PyValue& V1,
                                                       const PyValue& n) {
    if (!Vdc.is(Tag::Float) || !alpha.is(Tag::Float) || !V1.is(Tag::Float) || !n.is(Tag::Int)) return std::nullopt;
    const double vdc = Vdc.as_float(), a = alpha.as_float(), v1 = V1.as_float(), order = static_cast<double>(n.as_int());
    // Vrms = Vdc sqrt(1.0 - (2.0 alpha) / pi)
    const std::optional<double> on_root =
        math_float(MathFn::Sqrt, k_f1.as_float() - (k_f2.as_float() * a) / k_pi.as_float());
    if (!on_root) return std::nullopt;
    QuasiSquareTail o{};
    o.Vrms = vdc * *on_root;
    // THD = sqrt(max(Vrms Vrms - V1 V1, 0.0)) / V1; max keeps the difference unless it is below 0.0
    const double diff = (o.Vrms * o.Vrms) - (v1 * v1);
    const double zero = k_f0.as_float();
    const std::optional<double> root = math_float(MathFn::Sqrt, diff < zero ? zero : diff);
    if (!root || v1 == 0.0 || order == 0.0 || !work_charge(10)) return std::nullopt;
    o.THD = *root / v1;
    // alpha_eliminate_n_deg = 90.0 / n
    o.alpha_eliminate = k_f90.as_float() / order;
    return o;
}


PyResult pe_quasi_square_inverter(PyValue Vdc, PyValue alpha, PyValue n) {
    QV_CHECK(check_positive_inputs("Vdc", {Vdc}));
    // 0 <= alpha (the int 0 on the left), then alpha < pi / 2 (the int 2)
    QV_TRY(bool in_range, py_le(int_value(0), alpha));
    if (in_range) {
        QV_TRY(PyValue half_pi, py_truediv(k_pi, k_i2));
        QV_TRY(in_range, py_lt(alpha, half_pi));
    }
    QV_CHECK(require(in_range, "alpha must lie from 0 to 90 degrees"));
    QV_CHECK(check_harmonic_order(n));
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    // V1 = ((4.0 Vdc) cos(alpha)) / (pi sqrt2)
    QV_TRY(PyValue four_vdc, py_mul(k_f4, Vdc));
    QV_TRY(PyValue cos_alpha, math_call(MathFn::Cos, alpha));
    QV_TRY(PyValue v1_num, py_mul(four_vdc, cos_alpha));
    QV_TRY(PyValue pi_sqrt2, py_mul(k_pi, sqrt2));
    QV_TRY(PyValue V1, py_truediv(v1_num, pi_sqrt2));
    // Vn = |((4.0 Vdc) cos(n alpha)) / ((n pi) sqrt2)|, snapped against Vdc
    QV_TRY(PyValue four_vdc_n, py_mul(k_f4, Vdc));
    QV_TRY(PyValue n_alpha, py_mul(n, alpha));
    QV_TRY(PyValue cos_n_alpha, math_call(MathFn::Cos, n_alpha));
    QV_TRY(PyValue vn_num, py_mul(four_vdc_n, cos_n_alpha));
    QV_TRY(PyValue n_pi, py_mul(n, k_pi));
    QV_TRY(PyValue vn_den, py_mul(n_pi, sqrt2));
    QV_TRY(PyValue vn_signed, py_truediv(vn_num, vn_den));
    QV_TRY(PyValue vn_abs, py_abs(vn_signed));
    QV_TRY(PyValue Vn, snap_to_zero(vn_abs, Vdc));
    if (const std::optional<QuasiSquareTail> o = quasi_square_tail_plain(Vdc, alpha, V1, n)) {
        return finish_outputs(output_dict({{"V1_rms", V1},
                                           {"Vn_rms", Vn},
                                           {"Vrms", float_value(o->Vrms)},
                                           {"THD", float_value(o->THD)},
                                           {"alpha_eliminate_n_deg", float_value(o->alpha_eliminate)}}));
    }
    // Vrms = Vdc sqrt(1.0 - (2.0 alpha) / pi)
    QV_TRY(PyValue two_alpha, py_mul(k_f2, alpha));
    QV_TRY(PyValue fraction, py_truediv(two_alpha, k_pi));
    QV_TRY(PyValue on_share, py_sub(k_f1, fraction));
    QV_TRY(PyValue on_root, math_call(MathFn::Sqrt, on_share));
    QV_TRY(PyValue Vrms, py_mul(Vdc, on_root));
    // THD = sqrt(max(Vrms Vrms - V1 V1, 0.0)) / V1
    QV_TRY(PyValue rms_sq, py_mul(Vrms, Vrms));
    QV_TRY(PyValue v1_sq, py_mul(V1, V1));
    QV_TRY(PyValue diff, py_sub(rms_sq, v1_sq));
    QV_TRY(PyValue clamped, max_of(diff, k_f0));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, clamped));
    QV_TRY(PyValue THD, py_truediv(root, V1));
    // alpha_eliminate_n_deg = 90.0 / n
    QV_TRY(PyValue alpha_eliminate, py_truediv(k_f90, n));
    return finish_outputs(output_dict({{"V1_rms", V1},
                                       {"Vn_rms", Vn},
                                       {"Vrms", Vrms},
                                       {"THD", THD},
                                       {"alpha_eliminate_n_deg", alpha_eliminate}}));
}

// ---------------------------------------------------------------------------
// Three-phase six-step inverter
// ---------------------------------------------------------------------------

PyResult pe_six_step_inverter(PyValue Vdc, PyValue f) {
    QV_CHECK(check_positive_inputs("Vdc and f", {Vdc, f}));
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    // VLL = Vdc sqrt(2.0 / 3.0)
    QV_TRY(PyValue two_thirds, py_truediv(k_f2, k_f3));
    QV_TRY(PyValue ll_factor, math_call(MathFn::Sqrt, two_thirds));
    QV_TRY(PyValue VLL, py_mul(Vdc, ll_factor));
    // VLL1 = (sqrt(6.0) Vdc) / pi
    QV_TRY(PyValue sqrt6, math_call(MathFn::Sqrt, k_f6));
    QV_TRY(PyValue sqrt6_vdc, py_mul(sqrt6, Vdc));
    QV_TRY(PyValue VLL1, py_truediv(sqrt6_vdc, k_pi));
    // Vph = (sqrt2 Vdc) / 3.0; Vph1 = (sqrt2 Vdc) / pi
    QV_TRY(PyValue sqrt2_vdc, py_mul(sqrt2, Vdc));
    QV_TRY(PyValue Vph, py_truediv(sqrt2_vdc, k_f3));
    QV_TRY(PyValue sqrt2_vdc_1, py_mul(sqrt2, Vdc));
    QV_TRY(PyValue Vph1, py_truediv(sqrt2_vdc_1, k_pi));
    // THD = sqrt(VLL VLL - VLL1 VLL1) / VLL1
    QV_TRY(PyValue ll_sq, py_mul(VLL, VLL));
    QV_TRY(PyValue ll1_sq, py_mul(VLL1, VLL1));
    QV_TRY(PyValue diff, py_sub(ll_sq, ll1_sq));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, diff));
    QV_TRY(PyValue THD, py_truediv(root, VLL1));
    // VLL5 = VLL1 / 5.0; VLL7 = VLL1 / 7.0; f5 = 5.0 f; f7 = 7.0 f
    QV_TRY(PyValue VLL5, py_truediv(VLL1, k_f5));
    QV_TRY(PyValue VLL7, py_truediv(VLL1, k_f7));
    QV_TRY(PyValue f5, py_mul(k_f5, f));
    QV_TRY(PyValue f7, py_mul(k_f7, f));
    return finish_outputs(output_dict({{"VLL_rms", VLL},
                                       {"VLL1_rms", VLL1},
                                       {"Vph_rms", Vph},
                                       {"Vph1_rms", Vph1},
                                       {"THD", THD},
                                       {"VLL5_rms", VLL5},
                                       {"VLL7_rms", VLL7},
                                       {"f5", f5},
                                       {"f7", f7}}));
}

// ---------------------------------------------------------------------------
// Sinusoidal PWM in the linear range
// ---------------------------------------------------------------------------

PyResult pe_spwm_fundamental(PyValue Vdc, PyValue ma, PyValue mf, PyValue f1) {
    QV_CHECK(check_positive_inputs("Vdc and f1", {Vdc, f1}));
    // 0 < ma (the int 0 on the left), then ma <= 1 (the int 1)
    QV_TRY(bool linear, py_lt(int_value(0), ma));
    if (linear) {
        QV_TRY(linear, py_le(ma, k_i1));
    }
    QV_CHECK(require(linear, "the modulation index ma must lie in (0, 1] (linear modulation)"));
    QV_TRY(bool ratio_ok, odd_integer_within(mf, 15, 201));
    QV_CHECK(require(ratio_ok, "the frequency ratio mf must be an odd whole number from 15 to 201"));
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    QV_TRY(PyValue sqrt3, tls_sqrt3());
    // V1_leg_peak = (ma Vdc) / 2.0
    QV_TRY(PyValue ma_vdc, py_mul(ma, Vdc));
    QV_TRY(PyValue V1_leg_peak, py_truediv(ma_vdc, k_f2));
    // V1_leg_rms = V1_leg_peak / sqrt2
    QV_TRY(PyValue V1_leg_rms, py_truediv(V1_leg_peak, sqrt2));
    // V1_LL_rms = (sqrt3 V1_leg_peak) / sqrt2
    QV_TRY(PyValue ll_peak, py_mul(sqrt3, V1_leg_peak));
    QV_TRY(PyValue V1_LL_rms, py_truediv(ll_peak, sqrt2));
    // V1_fullbridge_rms = (2.0 V1_leg_peak) / sqrt2
    QV_TRY(PyValue bridge_peak, py_mul(k_f2, V1_leg_peak));
    QV_TRY(PyValue V1_fullbridge_rms, py_truediv(bridge_peak, sqrt2));
    // f_carrier = mf f1 (an int times a float: a float)
    QV_TRY(PyValue f_carrier, py_mul(mf, f1));
    return finish_outputs(output_dict({{"V1_leg_peak", V1_leg_peak},
                                       {"V1_leg_rms", V1_leg_rms},
                                       {"V1_LL_rms", V1_LL_rms},
                                       {"V1_fullbridge_rms", V1_fullbridge_rms},
                                       {"f_carrier", f_carrier}}));
}

// ---------------------------------------------------------------------------
// Space-vector modulation dwell times
// ---------------------------------------------------------------------------

PyResult pe_space_vector_times(PyValue Vref, PyValue theta, PyValue Vdc, PyValue fs) {
    QV_CHECK(check_positive_inputs("Vref, Vdc and fs", {Vref, Vdc, fs}));
    // 0 <= theta (the int 0 on the left), then theta < 2 pi
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(bool in_turn, py_le(int_value(0), theta));
    if (in_turn) {
        QV_TRY(in_turn, py_lt(theta, two_pi));
    }
    QV_CHECK(require(in_turn, "theta must lie from 0 to 360 degrees"));
    QV_TRY(PyValue sqrt3, tls_sqrt3());
    // k = min(int(floor(theta / (pi / 3.0))), 5), an int from 0 to 5
    QV_TRY(PyValue sixth, py_truediv(k_pi, k_f3));
    QV_TRY(PyValue sectors, py_truediv(theta, sixth));
    QV_TRY(PyValue floored, math_call(MathFn::Floor, sectors));
    QV_TRY(PyValue whole, py_int(floored));
    QV_TRY(PyValue k, min_of(whole, int_value(5)));
    // theta' = theta - (k pi) / 3.0
    QV_TRY(PyValue k_pi_product, py_mul(k, k_pi));
    QV_TRY(PyValue sector_start, py_truediv(k_pi_product, k_f3));
    QV_TRY(PyValue theta_in, py_sub(theta, sector_start));
    // Ts = 1.0 / fs
    QV_TRY(PyValue Ts, py_truediv(k_f1, fs));
    // scale = ((sqrt3 Vref) Ts) / Vdc
    QV_TRY(PyValue sqrt3_vref, py_mul(sqrt3, Vref));
    QV_TRY(PyValue volt_time, py_mul(sqrt3_vref, Ts));
    QV_TRY(PyValue scale, py_truediv(volt_time, Vdc));
    // T1 = scale sin(pi / 3.0 - theta'); T2 = scale sin(theta')
    QV_TRY(PyValue sixth_again, py_truediv(k_pi, k_f3));
    QV_TRY(PyValue to_end, py_sub(sixth_again, theta_in));
    QV_TRY(PyValue sin_to_end, math_call(MathFn::Sin, to_end));
    QV_TRY(PyValue T1, py_mul(scale, sin_to_end));
    QV_TRY(PyValue sin_in, math_call(MathFn::Sin, theta_in));
    QV_TRY(PyValue T2, py_mul(scale, sin_in));
    // T0 = (Ts - T1) - T2, at most 1e-12 Ts below zero
    QV_TRY(PyValue after_t1, py_sub(Ts, T1));
    QV_TRY(PyValue T0, py_sub(after_t1, T2));
    QV_TRY(PyValue neg_factor, py_neg(k_f1e_12));
    QV_TRY(PyValue margin, py_mul(neg_factor, Ts));
    QV_TRY(bool inside, py_le(margin, T0));
    QV_CHECK(require(inside, "the reference lies outside the hexagon: overmodulation (T1 + T2 > Ts)"));
    // sector = k + 1 (an int); T2 and max(T0, 0.0) snapped against Ts
    QV_TRY(PyValue sector, py_add(k, k_i1));
    QV_TRY(PyValue T2_out, snap_to_zero(T2, Ts));
    QV_TRY(PyValue T0_clamped, max_of(T0, k_f0));
    QV_TRY(PyValue T0_out, snap_to_zero(T0_clamped, Ts));
    // m = (sqrt3 Vref) / Vdc
    QV_TRY(PyValue sqrt3_vref_m, py_mul(sqrt3, Vref));
    QV_TRY(PyValue m, py_truediv(sqrt3_vref_m, Vdc));
    return finish_outputs(
        output_dict({{"sector", sector}, {"T1", T1}, {"T2", T2_out}, {"T0", T0_out}, {"m", m}}));
}

// ---------------------------------------------------------------------------
// Square-wave inverter with a series RL load
// ---------------------------------------------------------------------------

// Over a half-cycle 0 <= t <= h the current is k + B exp(-t / tau), from
// -I_max to +I_max; its mean square is the closed-form integral over h.
PyResult pe_inverter_rl_load_current(PyValue Vdc, PyValue f, PyValue R, PyValue L) {
    QV_CHECK(check_positive_inputs("Vdc, f, R and L", {Vdc, f, R, L}));
    // tau = L / R; h = 0.5 / f; e = exp((-h) / tau)
    QV_TRY(PyValue tau, py_truediv(L, R));
    QV_TRY(PyValue h, py_truediv(k_f0_5, f));
    QV_TRY(PyValue neg_h, py_neg(h));
    QV_TRY(PyValue exponent, py_truediv(neg_h, tau));
    QV_TRY(PyValue e, math_call(MathFn::Exp, exponent));
    // k = Vdc / R; I_max = (k (1.0 - e)) / (1.0 + e)
    QV_TRY(PyValue k, py_truediv(Vdc, R));
    QV_TRY(PyValue one_minus_e, py_sub(k_f1, e));
    QV_TRY(PyValue rise, py_mul(k, one_minus_e));
    QV_TRY(PyValue one_plus_e, py_add(k_f1, e));
    QV_TRY(PyValue I_max, py_truediv(rise, one_plus_e));
    // B = (-I_max) - k
    QV_TRY(PyValue neg_i_max, py_neg(I_max));
    QV_TRY(PyValue B, py_sub(neg_i_max, k));
    // S1 = (k k) h
    QV_TRY(PyValue k_sq, py_mul(k, k));
    QV_TRY(PyValue S1, py_mul(k_sq, h));
    // S2 = (((2.0 k) B) tau) (1.0 - e)
    QV_TRY(PyValue two_k, py_mul(k_f2, k));
    QV_TRY(PyValue two_k_b, py_mul(two_k, B));
    QV_TRY(PyValue two_k_b_tau, py_mul(two_k_b, tau));
    QV_TRY(PyValue decay, py_sub(k_f1, e));
    QV_TRY(PyValue S2, py_mul(two_k_b_tau, decay));
    // S3 = (((B B) tau) / 2.0) (1.0 - e e)
    QV_TRY(PyValue b_sq, py_mul(B, B));
    QV_TRY(PyValue b_sq_tau, py_mul(b_sq, tau));
    QV_TRY(PyValue half_b_sq_tau, py_truediv(b_sq_tau, k_f2));
    QV_TRY(PyValue e_sq, py_mul(e, e));
    QV_TRY(PyValue decay_sq, py_sub(k_f1, e_sq));
    QV_TRY(PyValue S3, py_mul(half_b_sq_tau, decay_sq));
    // M = ((S1 + S2) + S3) / h
    QV_TRY(PyValue s12, py_add(S1, S2));
    QV_TRY(PyValue s123, py_add(s12, S3));
    QV_TRY(PyValue M, py_truediv(s123, h));
    // I_rms = sqrt(M); P = M R; Is_avg = P / Vdc
    QV_TRY(PyValue I_rms, math_call(MathFn::Sqrt, M));
    QV_TRY(PyValue P, py_mul(M, R));
    QV_TRY(PyValue Is_avg, py_truediv(P, Vdc));
    return finish_outputs(output_dict({{"I_max", I_max}, {"I_rms", I_rms}, {"P", P}, {"Is_avg", Is_avg}}));
}

// ---------------------------------------------------------------------------
// Dead-time voltage error
// ---------------------------------------------------------------------------

PyResult pe_dead_time_error(PyValue Vdc, PyValue td, PyValue fs, PyValue V1) {
    QV_CHECK(check_positive_inputs("Vdc, td, fs and V1", {Vdc, td, fs, V1}));
    // td fs < 0.5
    QV_TRY(PyValue duty, py_mul(td, fs));
    QV_TRY(bool short_enough, py_lt(duty, k_f0_5));
    QV_CHECK(require(short_enough, "the dead time must be shorter than half the switching period"));
    // dV_avg = (td fs) Vdc, the product formed again
    QV_TRY(PyValue duty_again, py_mul(td, fs));
    QV_TRY(PyValue dV_avg, py_mul(duty_again, Vdc));
    // dV1_peak = (4.0 dV_avg) / pi; dV1_pct = (100.0 dV1_peak) / V1
    QV_TRY(PyValue four_dv, py_mul(k_f4, dV_avg));
    QV_TRY(PyValue dV1_peak, py_truediv(four_dv, k_pi));
    QV_TRY(PyValue hundred_dv1, py_mul(k_f100, dV1_peak));
    QV_TRY(PyValue dV1_pct, py_truediv(hundred_dv1, V1));
    return finish_outputs(output_dict({{"dV_avg", dV_avg}, {"dV1_peak", dV1_peak}, {"dV1_pct", dV1_pct}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_dead_time_error>("pe_dead_time_error", "Vdc", "td", "fs", "V1"),
    procedure_row<pe_inverter_rl_load_current>("pe_inverter_rl_load_current", "Vdc", "f", "R", "L"),
    procedure_row<pe_quasi_square_inverter>("pe_quasi_square_inverter", "Vdc", "alpha", "n"),
    procedure_row<pe_six_step_inverter>("pe_six_step_inverter", "Vdc", "f"),
    procedure_row<pe_space_vector_times>("pe_space_vector_times", "Vref", "theta", "Vdc", "fs"),
    procedure_row<pe_spwm_fundamental>("pe_spwm_fundamental", "Vdc", "ma", "mf", "f1"),
    procedure_row<pe_square_wave_inverter>("pe_square_wave_inverter", "Vdc", "bridge", "n"),
};

}  // namespace

std::span<const ProcedureRow> inverter_rows() { return kRows; }

}  // namespace qv
