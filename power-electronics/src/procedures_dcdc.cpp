// DC-DC converter procedures. Every arithmetic step is one runtime
// operation, in the order and grouping of the formula beside it.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"

namespace qv {

// ---------------------------------------------------------------------------
// Buck, boost and buck-boost in continuous conduction
// ---------------------------------------------------------------------------

Result<BuckRipple> buck_duty_and_ripple(const PyValue& Vin, const PyValue& Vout, const PyValue& L, const PyValue& fs) {
    QV_TRY(bool step_down, py_lt(Vout, Vin));
    QV_CHECK(require(step_down, "a buck converter needs Vout < Vin"));
    // D = Vout / Vin
    QV_TRY(PyValue D, py_truediv(Vout, Vin));
    // dIL = ((Vin - Vout) D) / (L fs)
    QV_TRY(PyValue drop, py_sub(Vin, Vout));
    QV_TRY(PyValue volt_time, py_mul(drop, D));
    QV_TRY(PyValue l_fs, py_mul(L, fs));
    QV_TRY(PyValue dIL, py_truediv(volt_time, l_fs));
    return BuckRipple{std::move(D), std::move(dIL)};
}

PyResult pe_buck_ccm(PyValue Vin, PyValue Vout, PyValue L, PyValue fs, PyValue Io) {
    QV_CHECK(check_positive_inputs("Vin, Vout, L, fs and Io", {Vin, Vout, L, fs, Io}));
    QV_TRY(BuckRipple ripple, buck_duty_and_ripple(Vin, Vout, L, fs));
    PyValue D = std::move(ripple.D);
    PyValue dIL = std::move(ripple.dIL);
    // valley current Io - dIL/2.0 against the scale Io
    QV_TRY(PyValue half, py_truediv(dIL, k_f2));
    QV_TRY(PyValue valley, py_sub(Io, half));
    QV_CHECK(check_ccm(valley, Io));
    // IL_max = Io + dIL/2.0; IL_min = Io - dIL/2.0
    QV_TRY(PyValue half_max, py_truediv(dIL, k_f2));
    QV_TRY(PyValue IL_max, py_add(Io, half_max));
    QV_TRY(PyValue half_min, py_truediv(dIL, k_f2));
    QV_TRY(PyValue IL_min, py_sub(Io, half_min));
    // ripple_ratio = dIL / Io; Iin = D Io
    QV_TRY(PyValue ripple_ratio, py_truediv(dIL, Io));
    QV_TRY(PyValue Iin, py_mul(D, Io));
    return finish_outputs(output_dict({{"D", D},
                                       {"dIL", dIL},
                                       {"IL_max", IL_max},
                                       {"IL_min", IL_min},
                                       {"ripple_ratio", ripple_ratio},
                                       {"Iin", Iin}}));
}

PyResult pe_boost_ccm(PyValue Vin, PyValue Vout, PyValue L, PyValue fs, PyValue Io) {
    QV_CHECK(check_positive_inputs("Vin, Vout, L, fs and Io", {Vin, Vout, L, fs, Io}));
    QV_TRY(bool step_up, py_lt(Vin, Vout));
    QV_CHECK(require(step_up, "a boost converter needs Vout > Vin"));
    // D = 1.0 - (Vin / Vout)
    QV_TRY(PyValue ratio, py_truediv(Vin, Vout));
    QV_TRY(PyValue D, py_sub(k_f1, ratio));
    // IL = (Io Vout) / Vin
    QV_TRY(PyValue power, py_mul(Io, Vout));
    QV_TRY(PyValue IL, py_truediv(power, Vin));
    // dIL = (Vin D) / (L fs)
    QV_TRY(PyValue volt_time, py_mul(Vin, D));
    QV_TRY(PyValue l_fs, py_mul(L, fs));
    QV_TRY(PyValue dIL, py_truediv(volt_time, l_fs));
    // valley current IL - dIL/2.0 against the scale IL
    QV_TRY(PyValue half, py_truediv(dIL, k_f2));
    QV_TRY(PyValue valley, py_sub(IL, half));
    QV_CHECK(check_ccm(valley, IL));
    // IL_max = IL + dIL/2.0; IL_min = IL - dIL/2.0
    QV_TRY(PyValue half_max, py_truediv(dIL, k_f2));
    QV_TRY(PyValue IL_max, py_add(IL, half_max));
    QV_TRY(PyValue half_min, py_truediv(dIL, k_f2));
    QV_TRY(PyValue IL_min, py_sub(IL, half_min));
    return finish_outputs(output_dict({{"D", D},
                                       {"IL", IL},
                                       {"dIL", dIL},
                                       {"IL_max", IL_max},
                                       {"IL_min", IL_min},
                                       {"V_switch", Vout}}));
}

PyResult pe_buck_boost_ccm(PyValue Vin, PyValue Vout, PyValue L, PyValue fs, PyValue Io) {
    QV_CHECK(check_positive_inputs("Vin, Vout (magnitude), L, fs and Io",
                                   {Vin, Vout, L, fs, Io}));
    // D = Vout / (Vin + Vout)
    QV_TRY(PyValue total, py_add(Vin, Vout));
    QV_TRY(PyValue D, py_truediv(Vout, total));
    // IL = Io / (1.0 - D)
    QV_TRY(PyValue off, py_sub(k_f1, D));
    QV_TRY(PyValue IL, py_truediv(Io, off));
    // dIL = (Vin D) / (L fs)
    QV_TRY(PyValue volt_time, py_mul(Vin, D));
    QV_TRY(PyValue l_fs, py_mul(L, fs));
    QV_TRY(PyValue dIL, py_truediv(volt_time, l_fs));
    // valley current IL - dIL/2.0 against the scale IL
    QV_TRY(PyValue half, py_truediv(dIL, k_f2));
    QV_TRY(PyValue valley, py_sub(IL, half));
    QV_CHECK(check_ccm(valley, IL));
    // IL_max = IL + dIL/2.0; IL_min = IL - dIL/2.0; V_switch = Vin + Vout
    QV_TRY(PyValue half_max, py_truediv(dIL, k_f2));
    QV_TRY(PyValue IL_max, py_add(IL, half_max));
    QV_TRY(PyValue half_min, py_truediv(dIL, k_f2));
    QV_TRY(PyValue IL_min, py_sub(IL, half_min));
    QV_TRY(PyValue V_switch, py_add(Vin, Vout));
    return finish_outputs(output_dict({{"D", D},
                                       {"IL", IL},
                                       {"dIL", dIL},
                                       {"IL_max", IL_max},
                                       {"IL_min", IL_min},
                                       {"V_switch", V_switch}}));
}

namespace {

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_boost_ccm>("pe_boost_ccm", "Vin", "Vout", "L", "fs", "Io"),
    procedure_row<pe_buck_boost_ccm>("pe_buck_boost_ccm", "Vin", "Vout", "L", "fs", "Io"),
    procedure_row<pe_buck_ccm>("pe_buck_ccm", "Vin", "Vout", "L", "fs", "Io"),
};

}  // namespace

std::span<const ProcedureRow> dcdc_ccm_rows() { return kRows; }

}  // namespace qv
