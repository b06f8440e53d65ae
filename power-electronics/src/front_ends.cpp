// Procedures: boost power-factor-correction stage and hold-up capacitor.
// Every arithmetic step is one runtime operation, in the order and grouping
// of the formula beside it, left operand first.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"

namespace qv {

// ---------------------------------------------------------------------------
// Boost PFC stage in continuous conduction with unity power factor
// ---------------------------------------------------------------------------

PyResult pe_boost_pfc(PyValue Vac, PyValue f_line, PyValue Vo, PyValue Po, PyValue eff, PyValue L,
                      PyValue fs, PyValue C) {
    QV_CHECK(check_positive_inputs("Vac, f_line, Vo, Po, L, fs and C",
                                   {Vac, f_line, Vo, Po, L, fs, C}));
    QV_CHECK(check_unit_interval("the efficiency", eff));
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    QV_TRY(PyValue two_pi, tls_two_pi());
    // Vpk = sqrt2 Vac, strictly below Vo (an infinite Vpk fails here too)
    QV_TRY(PyValue Vpk, py_mul(sqrt2, Vac));
    QV_TRY(bool boosts, py_lt(Vpk, Vo));
    QV_CHECK(require(boosts, "the output voltage must exceed the peak line voltage"));
    // I_in_pk = (2.0 Po) / (eff Vpk)
    QV_TRY(PyValue two_po, py_mul(k_f2, Po));
    QV_TRY(PyValue eff_vpk, py_mul(eff, Vpk));
    QV_TRY(PyValue I_in_pk, py_truediv(two_po, eff_vpk));
    // D_peak = 1.0 - Vpk / Vo
    QV_TRY(PyValue ratio, py_truediv(Vpk, Vo));
    QV_TRY(PyValue D_peak, py_sub(k_f1, ratio));
    // dI_peak = (Vpk D_peak) / (L fs)
    QV_TRY(PyValue volt_time, py_mul(Vpk, D_peak));
    QV_TRY(PyValue l_fs, py_mul(L, fs));
    QV_TRY(PyValue dI_peak, py_truediv(volt_time, l_fs));
    // The ripple v (1 - v/Vo) / (L fs) peaks at v = Vo / 2.0: when the line
    // reaches it (Vo / 2.0 <= Vpk), dI_max = Vo / ((4.0 L) fs); otherwise the
    // largest ripple is the one at the line peak.
    QV_TRY(PyValue half_vo, py_truediv(Vo, k_f2));
    QV_TRY(bool reaches_half, py_le(half_vo, Vpk));
    PyValue dI_max = dI_peak;
    if (reaches_half) {
        QV_TRY(PyValue four_l, py_mul(k_f4, L));
        QV_TRY(PyValue four_l_fs, py_mul(four_l, fs));
        QV_TRY(dI_max, py_truediv(Vo, four_l_fs));
    }
    // IL_at_peak = I_in_pk + dI_peak / 2.0
    QV_TRY(PyValue half_ripple, py_truediv(dI_peak, k_f2));
    QV_TRY(PyValue IL_at_peak, py_add(I_in_pk, half_ripple));
    // dVo_pp = Po / (((2 pi f_line) C) Vo)
    QV_TRY(PyValue w_line, py_mul(two_pi, f_line));
    QV_TRY(PyValue w_c, py_mul(w_line, C));
    QV_TRY(PyValue w_c_vo, py_mul(w_c, Vo));
    QV_TRY(PyValue dVo_pp, py_truediv(Po, w_c_vo));
    return finish_outputs(output_dict({{"I_in_pk", I_in_pk},
                                       {"D_peak", D_peak},
                                       {"dI_peak", dI_peak},
                                       {"dI_max", dI_max},
                                       {"IL_at_peak", IL_at_peak},
                                       {"dVo_pp", dVo_pp}}));
}

// ---------------------------------------------------------------------------
// Hold-up (bulk) capacitor for a constant-power load
// ---------------------------------------------------------------------------

PyResult pe_hold_up_capacitor(PyValue Po, PyValue t_hold, PyValue V1, PyValue V2) {
    QV_CHECK(check_positive_inputs("Po, t_hold, V1 and V2", {Po, t_hold, V1, V2}));
    QV_TRY(bool falls, py_lt(V2, V1));
    QV_CHECK(require(falls, "the minimum voltage V2 must be below the starting voltage V1"));
    // C = ((2.0 Po) t_hold) / ((V1 V1) - (V2 V2)); squares as products
    QV_TRY(PyValue two_po, py_mul(k_f2, Po));
    QV_TRY(PyValue energy2, py_mul(two_po, t_hold));
    QV_TRY(PyValue v1_sq, py_mul(V1, V1));
    QV_TRY(PyValue v2_sq, py_mul(V2, V2));
    QV_TRY(PyValue span, py_sub(v1_sq, v2_sq));
    QV_TRY(PyValue C, py_truediv(energy2, span));
    // E_used = Po t_hold
    QV_TRY(PyValue E_used, py_mul(Po, t_hold));
    // E_initial = ((0.5 C) V1) V1
    QV_TRY(PyValue half_c1, py_mul(k_f0_5, C));
    QV_TRY(PyValue e1, py_mul(half_c1, V1));
    QV_TRY(PyValue E_initial, py_mul(e1, V1));
    // E_remaining = ((0.5 C) V2) V2
    QV_TRY(PyValue half_c2, py_mul(k_f0_5, C));
    QV_TRY(PyValue e2, py_mul(half_c2, V2));
    QV_TRY(PyValue E_remaining, py_mul(e2, V2));
    return finish_outputs(output_dict({{"C", C},
                                       {"E_used", E_used},
                                       {"E_initial", E_initial},
                                       {"E_remaining", E_remaining}}));
}

namespace {

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_boost_pfc>("pe_boost_pfc", "Vac", "f_line", "Vo", "Po", "eff", "L", "fs", "C"),
    procedure_row<pe_hold_up_capacitor>("pe_hold_up_capacitor", "Po", "t_hold", "V1", "V2"),
};

}  // namespace

std::span<const ProcedureRow> front_end_rows() { return kRows; }

}  // namespace qv
