// Procedures: LLC and series-resonant gain, dual active bridge, zero-voltage
// switching. Every arithmetic step is one runtime operation, in the order and
// grouping of the formula beside it, left operand first.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "pymath.hpp"

#include <array>

namespace qv {

namespace {

// The int 0: the lower end of the phase-shift range, compared as an int.
const PyValue k_i0 = int_value(0);

}  // namespace

// ---------------------------------------------------------------------------
// LLC tank gain (first harmonic), with complex impedances
// ---------------------------------------------------------------------------

// Lr, Cr, Lm, n, R, f -> fr1, fr2, Rac, Q, k, M.
PyResult pe_llc_resonant_gain(PyValue Lr, PyValue Cr, PyValue Lm, PyValue n, PyValue R, PyValue f) {
    QV_CHECK(check_positive_inputs("Lr, Cr, Lm, n, R and f", {Lr, Cr, Lm, n, R, f}));
    // Rac = (((8.0 n) n) R) / (pi pi)
    QV_TRY(PyValue eight_n, py_mul(k_f8, n));
    QV_TRY(PyValue eight_n2, py_mul(eight_n, n));
    QV_TRY(PyValue rac_num, py_mul(eight_n2, R));
    QV_TRY(PyValue pi2, py_mul(k_pi, k_pi));
    QV_TRY(PyValue Rac, py_truediv(rac_num, pi2));
    // w = two_pi f
    QV_TRY(PyValue two_pi_w, tls_two_pi());
    QV_TRY(PyValue w, py_mul(two_pi_w, f));
    // Zp = (complex(0.0, w Lm) Rac) / complex(Rac, w Lm)
    QV_TRY(PyValue wLm, py_mul(w, Lm));
    QV_TRY(PyValue jwLm, py_complex(k_f0, wLm));
    QV_TRY(PyValue zp_num, py_mul(jwLm, Rac));
    QV_TRY(PyValue wLm_again, py_mul(w, Lm));
    QV_TRY(PyValue zp_den, py_complex(Rac, wLm_again));
    QV_TRY(PyValue Zp, py_truediv(zp_num, zp_den));
    // Zs = complex(0.0, (w Lr) - (1.0 / (w Cr)))
    QV_TRY(PyValue wLr, py_mul(w, Lr));
    QV_TRY(PyValue wCr, py_mul(w, Cr));
    QV_TRY(PyValue xc, py_truediv(k_f1, wCr));
    QV_TRY(PyValue x_net, py_sub(wLr, xc));
    QV_TRY(PyValue Zs, py_complex(k_f0, x_net));
    // ratio = Zp / (Zs + Zp)
    QV_TRY(PyValue z_total, py_add(Zs, Zp));
    QV_TRY(PyValue ratio, py_truediv(Zp, z_total));
    // fr1 = 1.0 / (two_pi sqrt(Lr Cr))
    QV_TRY(PyValue lc1, py_mul(Lr, Cr));
    QV_TRY(PyValue root1, math_call(MathFn::Sqrt, lc1));
    QV_TRY(PyValue two_pi_1, tls_two_pi());
    QV_TRY(PyValue den1, py_mul(two_pi_1, root1));
    QV_TRY(PyValue fr1, py_truediv(k_f1, den1));
    // fr2 = 1.0 / (two_pi sqrt((Lr + Lm) Cr))
    QV_TRY(PyValue l_total, py_add(Lr, Lm));
    QV_TRY(PyValue lc2, py_mul(l_total, Cr));
    QV_TRY(PyValue root2, math_call(MathFn::Sqrt, lc2));
    QV_TRY(PyValue two_pi_2, tls_two_pi());
    QV_TRY(PyValue den2, py_mul(two_pi_2, root2));
    QV_TRY(PyValue fr2, py_truediv(k_f1, den2));
    // Q = sqrt(Lr / Cr) / Rac
    QV_TRY(PyValue l_over_c, py_truediv(Lr, Cr));
    QV_TRY(PyValue Z0, math_call(MathFn::Sqrt, l_over_c));
    QV_TRY(PyValue Q, py_truediv(Z0, Rac));
    // k = Lm / Lr
    QV_TRY(PyValue k, py_truediv(Lm, Lr));
    // M = hypot(ratio.real, ratio.imag)
    QV_TRY(PyValue re, py_real(ratio));
    QV_TRY(PyValue im, py_imag(ratio));
    QV_TRY(PyValue M, math_hypot(re, im));
    return finish_outputs(
        output_dict({{"fr1", fr1}, {"fr2", fr2}, {"Rac", Rac}, {"Q", Q}, {"k", k}, {"M", M}}));
}

// ---------------------------------------------------------------------------
// Series resonant tank gain (first harmonic)
// ---------------------------------------------------------------------------

// Lr, Cr, R, f -> fr, Z0, Q, fn, M.
PyResult pe_series_resonant_gain(PyValue Lr, PyValue Cr, PyValue R, PyValue f) {
    QV_CHECK(check_positive_inputs("Lr, Cr, R and f", {Lr, Cr, R, f}));
    // fr = (1.0 / sqrt(Lr Cr)) / two_pi
    QV_TRY(PyValue lc, py_mul(Lr, Cr));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, lc));
    QV_TRY(PyValue w0, py_truediv(k_f1, root));
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(PyValue fr, py_truediv(w0, two_pi));
    // Z0 = sqrt(Lr / Cr); Q = Z0 / R; fn = f / fr
    QV_TRY(PyValue l_over_c, py_truediv(Lr, Cr));
    QV_TRY(PyValue Z0, math_call(MathFn::Sqrt, l_over_c));
    QV_TRY(PyValue Q, py_truediv(Z0, R));
    QV_TRY(PyValue fn, py_truediv(f, fr));
    // M = 1.0 / sqrt(1.0 + ((Q Q) ((fn - (1.0 / fn)) ** 2)))
    QV_TRY(PyValue q2, py_mul(Q, Q));
    QV_TRY(PyValue inv_fn, py_truediv(k_f1, fn));
    QV_TRY(PyValue detune, py_sub(fn, inv_fn));
    QV_TRY(PyValue detune2, py_pow(detune, k_i2));
    QV_TRY(PyValue term, py_mul(q2, detune2));
    QV_TRY(PyValue sum, py_add(k_f1, term));
    QV_TRY(PyValue den, math_call(MathFn::Sqrt, sum));
    QV_TRY(PyValue M, py_truediv(k_f1, den));
    return finish_outputs(output_dict({{"fr", fr}, {"Z0", Z0}, {"Q", Q}, {"fn", fn}, {"M", M}}));
}

// ---------------------------------------------------------------------------
// Dual active bridge, single phase-shift modulation
// ---------------------------------------------------------------------------

// V1, V2, n, L, fs, phi -> P, P_max, i0, i_phi, I_rms.
PyResult pe_dual_active_bridge_power(PyValue V1, PyValue V2, PyValue n, PyValue L, PyValue fs, PyValue phi) {
    QV_CHECK(check_positive_inputs("V1, V2, n, L and fs", {V1, V2, n, L, fs}));
    // 0 < phi <= pi / 2, the upper end tested only when the lower holds
    QV_TRY(bool in_range, py_lt(k_i0, phi));
    if (in_range) {
        QV_TRY(PyValue quarter_turn, py_truediv(k_pi, k_i2));
        QV_TRY(in_range, py_le(phi, quarter_turn));
    }
    QV_CHECK(require(in_range, "the phase shift must lie in (0, 90] degrees"));
    // nV2 = n V2; w = two_pi fs; wL = w L
    QV_TRY(PyValue nV2, py_mul(n, V2));
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(PyValue w, py_mul(two_pi, fs));
    QV_TRY(PyValue wL, py_mul(w, L));
    // P = (((V1 nV2) phi) (pi - phi)) / (((two_pi pi) fs) L)
    QV_TRY(PyValue v1_nv2, py_mul(V1, nV2));
    QV_TRY(PyValue p_num1, py_mul(v1_nv2, phi));
    QV_TRY(PyValue rest, py_sub(k_pi, phi));
    QV_TRY(PyValue p_num, py_mul(p_num1, rest));
    QV_TRY(PyValue two_pi_again, tls_two_pi());
    QV_TRY(PyValue two_pi2, py_mul(two_pi_again, k_pi));
    QV_TRY(PyValue p_den1, py_mul(two_pi2, fs));
    QV_TRY(PyValue p_den, py_mul(p_den1, L));
    QV_TRY(PyValue P, py_truediv(p_num, p_den));
    // i0 = -((V1 pi) + (nV2 ((2.0 phi) - pi))) / (2.0 wL)
    QV_TRY(PyValue v1_pi, py_mul(V1, k_pi));
    QV_TRY(PyValue two_phi, py_mul(k_f2, phi));
    QV_TRY(PyValue shift, py_sub(two_phi, k_pi));
    QV_TRY(PyValue nv2_shift, py_mul(nV2, shift));
    QV_TRY(PyValue bracket, py_add(v1_pi, nv2_shift));
    QV_TRY(PyValue neg_bracket, py_neg(bracket));
    QV_TRY(PyValue two_wL, py_mul(k_f2, wL));
    QV_TRY(PyValue i0, py_truediv(neg_bracket, two_wL));
    // i_phi = i0 + (((V1 + nV2) phi) / wL)
    QV_TRY(PyValue v_sum, py_add(V1, nV2));
    QV_TRY(PyValue rise_num, py_mul(v_sum, phi));
    QV_TRY(PyValue rise, py_truediv(rise_num, wL));
    QV_TRY(PyValue i_phi, py_add(i0, rise));
    // ms = ((phi (((i0 i0) + (i0 i_phi)) + (i_phi i_phi)))
    //       + ((pi - phi) (((i_phi i_phi) - (i_phi i0)) + (i0 i0)))) / (3.0 pi)
    QV_TRY(PyValue a1, py_mul(i0, i0));
    QV_TRY(PyValue a2, py_mul(i0, i_phi));
    QV_TRY(PyValue a12, py_add(a1, a2));
    QV_TRY(PyValue a3, py_mul(i_phi, i_phi));
    QV_TRY(PyValue rise_sq, py_add(a12, a3));
    QV_TRY(PyValue rise_part, py_mul(phi, rise_sq));
    QV_TRY(PyValue fall_span, py_sub(k_pi, phi));
    QV_TRY(PyValue b1, py_mul(i_phi, i_phi));
    QV_TRY(PyValue b2, py_mul(i_phi, i0));
    QV_TRY(PyValue b12, py_sub(b1, b2));
    QV_TRY(PyValue b3, py_mul(i0, i0));
    QV_TRY(PyValue fall_sq, py_add(b12, b3));
    QV_TRY(PyValue fall_part, py_mul(fall_span, fall_sq));
    QV_TRY(PyValue ms_num, py_add(rise_part, fall_part));
    QV_TRY(PyValue three_pi, py_mul(k_f3, k_pi));
    QV_TRY(PyValue ms, py_truediv(ms_num, three_pi));
    // P_max = (V1 nV2) / ((8.0 fs) L)
    QV_TRY(PyValue pmax_num, py_mul(V1, nV2));
    QV_TRY(PyValue eight_fs, py_mul(k_f8, fs));
    QV_TRY(PyValue pmax_den, py_mul(eight_fs, L));
    QV_TRY(PyValue P_max, py_truediv(pmax_num, pmax_den));
    // I_rms = sqrt(ms)
    QV_TRY(PyValue I_rms, math_call(MathFn::Sqrt, ms));
    return finish_outputs(
        output_dict({{"P", P}, {"P_max", P_max}, {"i0", i0}, {"i_phi", i_phi}, {"I_rms", I_rms}}));
}

// ---------------------------------------------------------------------------
// Zero-voltage switching: resonant transition of a switch node
// ---------------------------------------------------------------------------

// Vin, Ceq, L, I0 -> Z, f_res, I_min, E_L, E_C, zvs, t_transition, v_reached.
PyResult pe_zvs_transition(PyValue Vin, PyValue Ceq, PyValue L, PyValue I0) {
    QV_CHECK(check_positive_inputs("Vin, Ceq, L and I0", {Vin, Ceq, L, I0}));
    // Z = sqrt(L / Ceq); w = 1.0 / sqrt(L Ceq); I_min = Vin / Z
    QV_TRY(PyValue l_over_c, py_truediv(L, Ceq));
    QV_TRY(PyValue Z, math_call(MathFn::Sqrt, l_over_c));
    QV_TRY(PyValue lc, py_mul(L, Ceq));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, lc));
    QV_TRY(PyValue w, py_truediv(k_f1, root));
    QV_TRY(PyValue I_min, py_truediv(Vin, Z));
    // achieved when Vin <= I0 Z (equality counts)
    QV_TRY(PyValue peak_test, py_mul(I0, Z));
    QV_TRY(bool achieved, py_le(Vin, peak_test));
    // t_transition: asin(Vin / (I0 Z)) / w, else the quarter period (pi / 2.0) / w
    PyValue t_transition;
    if (achieved) {
        QV_TRY(PyValue peak, py_mul(I0, Z));
        QV_TRY(PyValue reach, py_truediv(Vin, peak));
        QV_TRY(PyValue angle, math_call(MathFn::Asin, reach));
        QV_TRY(t_transition, py_truediv(angle, w));
    } else {
        QV_TRY(PyValue quarter_turn, py_truediv(k_pi, k_f2));
        QV_TRY(t_transition, py_truediv(quarter_turn, w));
    }
    // f_res = w / two_pi
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(PyValue f_res, py_truediv(w, two_pi));
    // E_L = ((0.5 L) I0) I0; E_C = ((0.5 Ceq) Vin) Vin
    QV_TRY(PyValue half_l, py_mul(k_f0_5, L));
    QV_TRY(PyValue el1, py_mul(half_l, I0));
    QV_TRY(PyValue E_L, py_mul(el1, I0));
    QV_TRY(PyValue half_c, py_mul(k_f0_5, Ceq));
    QV_TRY(PyValue ec1, py_mul(half_c, Vin));
    QV_TRY(PyValue E_C, py_mul(ec1, Vin));
    PyValue zvs = str_value(achieved ? "achieved" : "not achieved");
    // v_reached = min(I0 Z, Vin)
    QV_TRY(PyValue peak_reached, py_mul(I0, Z));
    const std::array<PyValue, 2> pair = {peak_reached, Vin};
    QV_TRY(PyValue v_reached, py_min_max(pair, false));
    return finish_outputs(output_dict({{"Z", Z},
                                       {"f_res", f_res},
                                       {"I_min", I_min},
                                       {"E_L", E_L},
                                       {"E_C", E_C},
                                       {"zvs", zvs},
                                       {"t_transition", t_transition},
                                       {"v_reached", v_reached}}));
}

namespace {

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_dual_active_bridge_power>("pe_dual_active_bridge_power", "V1", "V2", "n", "L", "fs", "phi"),
    procedure_row<pe_llc_resonant_gain>("pe_llc_resonant_gain", "Lr", "Cr", "Lm", "n", "R", "f"),
    procedure_row<pe_series_resonant_gain>("pe_series_resonant_gain", "Lr", "Cr", "R", "f"),
    procedure_row<pe_zvs_transition>("pe_zvs_transition", "Vin", "Ceq", "L", "I0"),
};

}  // namespace

std::span<const ProcedureRow> resonant_rows() { return kRows; }

}  // namespace qv
