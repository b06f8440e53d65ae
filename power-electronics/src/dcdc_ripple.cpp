// Procedures: output voltage ripple of the buck and boost converters and the
// buck converter's LC filter design. Every arithmetic step is one runtime
// operation, in the order and grouping of the formula beside it.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"

namespace qv {
namespace {

// Buck output ripple in continuous conduction: D, dIL, dVo, dVo_pct.
PyResult pe_buck_output_ripple(PyValue Vin, PyValue Vout, PyValue L, PyValue C, PyValue fs) {
    QV_CHECK(check_positive_inputs("Vin, Vout, L, C and fs", {Vin, Vout, L, C, fs}));
    QV_TRY(BuckRipple ripple, buck_duty_and_ripple(Vin, Vout, L, fs));
    PyValue D = std::move(ripple.D);
    PyValue dIL = std::move(ripple.dIL);
    // dVo = dIL / ((8.0 C) fs)
    QV_TRY(PyValue eight_c, py_mul(k_f8, C));
    QV_TRY(PyValue eight_c_fs, py_mul(eight_c, fs));
    QV_TRY(PyValue dVo, py_truediv(dIL, eight_c_fs));
    // dVo_pct = (100.0 dVo) / Vout, from the unrounded dVo
    QV_TRY(PyValue scaled, py_mul(k_f100, dVo));
    QV_TRY(PyValue dVo_pct, py_truediv(scaled, Vout));
    return finish_outputs(output_dict({{"D", D}, {"dIL", dIL}, {"dVo", dVo}, {"dVo_pct", dVo_pct}}));
}

// Boost output ripple in continuous conduction: D, dVo, dVo_pct.
PyResult pe_boost_output_ripple(PyValue Vin, PyValue Vout, PyValue Io, PyValue C, PyValue fs) {
    QV_CHECK(check_positive_inputs("Vin, Vout, Io, C and fs", {Vin, Vout, Io, C, fs}));
    QV_TRY(bool step_up, py_lt(Vin, Vout));
    QV_CHECK(require(step_up, "a boost converter needs Vout > Vin"));
    // D = 1.0 - (Vin / Vout)
    QV_TRY(PyValue ratio, py_truediv(Vin, Vout));
    QV_TRY(PyValue D, py_sub(k_f1, ratio));
    // dVo = (Io D) / (C fs)
    QV_TRY(PyValue charge_rate, py_mul(Io, D));
    QV_TRY(PyValue c_fs, py_mul(C, fs));
    QV_TRY(PyValue dVo, py_truediv(charge_rate, c_fs));
    // dVo_pct = (100.0 dVo) / Vout, from the unrounded dVo
    QV_TRY(PyValue scaled, py_mul(k_f100, dVo));
    QV_TRY(PyValue dVo_pct, py_truediv(scaled, Vout));
    return finish_outputs(output_dict({{"D", D}, {"dVo", dVo}, {"dVo_pct", dVo_pct}}));
}

// Buck LC filter for a ripple ratio r (0 < r < 2) and an allowed output
// ripple dV: D, L, C, IL_max, dIL.
PyResult pe_buck_lc_design(PyValue Vin, PyValue Vout, PyValue Io, PyValue fs, PyValue r, PyValue dV) {
    // r is not in the positive group: its own range test follows.
    QV_CHECK(check_positive_inputs("Vin, Vout, Io, fs and dV", {Vin, Vout, Io, fs, dV}));
    QV_TRY(bool step_down, py_lt(Vout, Vin));
    QV_CHECK(require(step_down, "a buck converter needs Vout < Vin"));
    // 0 < r and r < 2, the second comparison only when the first holds
    QV_TRY(bool above_zero, py_lt(int_value(0), r));
    bool in_range = false;
    if (above_zero) {
        QV_TRY(bool below_two, py_lt(r, k_i2));
        in_range = below_two;
    }
    QV_CHECK(require(in_range, "the ripple ratio r must lie between 0 and 2 (continuous conduction)"));
    // D = Vout / Vin
    QV_TRY(PyValue D, py_truediv(Vout, Vin));
    // dIL = r Io
    QV_TRY(PyValue dIL, py_mul(r, Io));
    // L = ((Vin - Vout) D) / (dIL fs)
    QV_TRY(PyValue drop, py_sub(Vin, Vout));
    QV_TRY(PyValue volt_time, py_mul(drop, D));
    QV_TRY(PyValue ripple_rate, py_mul(dIL, fs));
    QV_TRY(PyValue L, py_truediv(volt_time, ripple_rate));
    // C = dIL / ((8.0 fs) dV)
    QV_TRY(PyValue eight_fs, py_mul(k_f8, fs));
    QV_TRY(PyValue eight_fs_dv, py_mul(eight_fs, dV));
    QV_TRY(PyValue C, py_truediv(dIL, eight_fs_dv));
    // IL_max = Io + dIL/2.0
    QV_TRY(PyValue half, py_truediv(dIL, k_f2));
    QV_TRY(PyValue IL_max, py_add(Io, half));
    return finish_outputs(output_dict({{"D", D}, {"L", L}, {"C", C}, {"IL_max", IL_max}, {"dIL", dIL}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_boost_output_ripple>("pe_boost_output_ripple", "Vin", "Vout", "Io", "C", "fs"),
    procedure_row<pe_buck_lc_design>("pe_buck_lc_design", "Vin", "Vout", "Io", "fs", "r", "dV"),
    procedure_row<pe_buck_output_ripple>("pe_buck_output_ripple", "Vin", "Vout", "L", "C", "fs"),
};

}  // namespace

std::span<const ProcedureRow> dcdc_ripple_rows() { return kRows; }

}  // namespace qv
