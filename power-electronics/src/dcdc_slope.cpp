// Procedures: peak current-mode slope compensation. Every arithmetic step is
// one runtime operation, in the order and grouping of the formula beside it.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"

namespace qv {

namespace {

// Buck under peak current-mode control with a compensation ramp ma (A/s,
// referred to the inductor current): D, m1, m2, alpha, stable, ma_min,
// ma_deadbeat. fs is checked but enters no formula.
PyResult pe_peak_current_mode_slope(PyValue Vin, PyValue Vout, PyValue L, PyValue fs, PyValue ma) {
    QV_CHECK(check_positive_inputs("Vin, Vout, L and fs", {Vin, Vout, L, fs}));
    QV_CHECK(check_nonnegative("the compensation ramp slope ma", {ma}));
    QV_TRY(bool step_down, py_lt(Vout, Vin));
    QV_CHECK(require(step_down, "a buck converter needs Vout < Vin"));
    // m1 = (Vin - Vout) / L, the rising slope
    QV_TRY(PyValue drop, py_sub(Vin, Vout));
    QV_TRY(PyValue m1, py_truediv(drop, L));
    // m2 = Vout / L, the magnitude of the falling slope
    QV_TRY(PyValue m2, py_truediv(Vout, L));
    // alpha = (-(m2 - ma)) / (m1 + ma)
    QV_TRY(PyValue net_fall, py_sub(m2, ma));
    QV_TRY(PyValue neg_fall, py_neg(net_fall));
    QV_TRY(PyValue net_rise, py_add(m1, ma));
    QV_TRY(PyValue alpha, py_truediv(neg_fall, net_rise));
    // h = (m2 - m1) / 2.0; g = max(0.0, h)
    QV_TRY(PyValue diff, py_sub(m2, m1));
    QV_TRY(PyValue h, py_truediv(diff, k_f2));
    const PyValue pair[] = {k_f0, h};
    QV_TRY(PyValue g, py_min_max(pair, true));

    // D = Vout / Vin
    QV_TRY(PyValue D, py_truediv(Vout, Vin));
    // stable when |alpha| < 1 (strict)
    QV_TRY(PyValue magnitude, py_abs(alpha));
    QV_TRY(bool decays, py_lt(magnitude, k_i1));
    PyValue stable = str_value(decays ? "stable" : "unstable");
    // ma_min: g, or 0.0 when negligible against m2
    QV_TRY(PyValue ma_min, snap_to_zero(g, m2));
    return finish_outputs(output_dict({{"D", D},
                                       {"m1", m1},
                                       {"m2", m2},
                                       {"alpha", alpha},
                                       {"stable", stable},
                                       {"ma_min", ma_min},
                                       {"ma_deadbeat", m2}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_peak_current_mode_slope>("pe_peak_current_mode_slope", "Vin", "Vout", "L", "fs", "ma"),
};

}  // namespace

std::span<const ProcedureRow> dcdc_slope_rows() { return kRows; }

}  // namespace qv
