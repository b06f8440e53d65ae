// Procedures: converters with losses. Every arithmetic step is one runtime
// operation, in the order and grouping of the formula beside it.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "pymath.hpp"

namespace qv {

namespace {

// Buck with switch on-resistance, inductor resistance, diode drop and linear
// crossover switching: D, P_switch_cond, P_diode, P_inductor, P_switching,
// P_loss, efficiency.
PyResult pe_buck_with_losses(PyValue Vin, PyValue Vout, PyValue Io, PyValue fs, PyValue Rds, PyValue RL,
                             PyValue VF, PyValue tsw) {
    QV_CHECK(check_positive_inputs("Vin, Vout, Io and fs", {Vin, Vout, Io, fs}));
    QV_CHECK(check_nonnegative("Rds, RL, VF and tsw", {Rds, RL, VF, tsw}));
    // Io Rds < Vin
    QV_TRY(PyValue switch_drop, py_mul(Io, Rds));
    QV_TRY(bool conducts, py_lt(switch_drop, Vin));
    QV_CHECK(require(conducts, "the switch drop exceeds the input voltage"));
    // D = ((Vout + VF) + Io RL) / ((Vin - Io Rds) + VF)
    QV_TRY(PyValue out_diode, py_add(Vout, VF));
    QV_TRY(PyValue winding_drop, py_mul(Io, RL));
    QV_TRY(PyValue num, py_add(out_diode, winding_drop));
    QV_TRY(PyValue switch_drop_d, py_mul(Io, Rds));
    QV_TRY(PyValue on_voltage, py_sub(Vin, switch_drop_d));
    QV_TRY(PyValue den, py_add(on_voltage, VF));
    QV_TRY(PyValue D, py_truediv(num, den));
    // 0 < D < 1, compared with the ints 0 and 1
    QV_TRY(bool above_zero, py_lt(int_value(0), D));
    bool in_range = false;
    if (above_zero) {
        QV_TRY(bool below_one, py_lt(D, k_i1));
        in_range = below_one;
    }
    QV_CHECK(require(in_range, "no duty cycle below 1 reaches this output voltage with these losses"));
    // P_switch_cond = ((Io Io) Rds) D
    QV_TRY(PyValue io_sq, py_mul(Io, Io));
    QV_TRY(PyValue sw_full, py_mul(io_sq, Rds));
    QV_TRY(PyValue P_switch_cond, py_mul(sw_full, D));
    // P_diode = (VF Io) (1.0 - D)
    QV_TRY(PyValue diode_full, py_mul(VF, Io));
    QV_TRY(PyValue off, py_sub(k_f1, D));
    QV_TRY(PyValue P_diode, py_mul(diode_full, off));
    // P_inductor = (Io Io) RL
    QV_TRY(PyValue io_sq_l, py_mul(Io, Io));
    QV_TRY(PyValue P_inductor, py_mul(io_sq_l, RL));
    // P_switching = (((0.5 Vin) Io) tsw) fs
    QV_TRY(PyValue half_v, py_mul(k_f0_5, Vin));
    QV_TRY(PyValue half_vi, py_mul(half_v, Io));
    QV_TRY(PyValue energy, py_mul(half_vi, tsw));
    QV_TRY(PyValue P_switching, py_mul(energy, fs));
    // Pout = Vout Io; Pin = (((Pout + P_switch_cond) + P_diode) + P_inductor) + P_switching
    QV_TRY(PyValue Pout, py_mul(Vout, Io));
    QV_TRY(PyValue sum1, py_add(Pout, P_switch_cond));
    QV_TRY(PyValue sum2, py_add(sum1, P_diode));
    QV_TRY(PyValue sum3, py_add(sum2, P_inductor));
    QV_TRY(PyValue Pin, py_add(sum3, P_switching));
    // P_loss = Pin - Pout; efficiency = Pout / Pin
    QV_TRY(PyValue P_loss, py_sub(Pin, Pout));
    QV_TRY(PyValue efficiency, py_truediv(Pout, Pin));
    return finish_outputs(output_dict({{"D", D},
                                       {"P_switch_cond", P_switch_cond},
                                       {"P_diode", P_diode},
                                       {"P_inductor", P_inductor},
                                       {"P_switching", P_switching},
                                       {"P_loss", P_loss},
                                       {"efficiency", efficiency}}));
}

// Boost whose inductor has a series resistance RL: M, Vout, efficiency, IL,
// D_peak, M_max.
PyResult pe_boost_nonideal_gain(PyValue Vin, PyValue D, PyValue R, PyValue RL) {
    QV_CHECK(check_positive_inputs("Vin, R and RL", {Vin, R, RL}));
    QV_CHECK(check_unit_interval("the duty cycle D", D));
    QV_TRY(bool below_load, py_lt(RL, R));
    QV_CHECK(require(below_load, "the inductor resistance must be below the load resistance"));
    // efficiency = 1.0 / (1.0 + RL / (((1.0 - D) ** 2) R))
    QV_TRY(PyValue off, py_sub(k_f1, D));
    QV_TRY(PyValue off_sq, py_pow(off, k_i2));
    QV_TRY(PyValue referred, py_mul(off_sq, R));
    QV_TRY(PyValue ratio, py_truediv(RL, referred));
    QV_TRY(PyValue den, py_add(k_f1, ratio));
    QV_TRY(PyValue efficiency, py_truediv(k_f1, den));
    // M = efficiency / (1.0 - D)
    QV_TRY(PyValue off_m, py_sub(k_f1, D));
    QV_TRY(PyValue M, py_truediv(efficiency, off_m));
    // Vout = M Vin
    QV_TRY(PyValue Vout, py_mul(M, Vin));
    // IL = Vout / (R (1.0 - D))
    QV_TRY(PyValue off_i, py_sub(k_f1, D));
    QV_TRY(PyValue r_off, py_mul(R, off_i));
    QV_TRY(PyValue IL, py_truediv(Vout, r_off));
    // D_peak = 1.0 - sqrt(RL / R)
    QV_TRY(PyValue rl_r, py_truediv(RL, R));
    QV_TRY(PyValue root_rl_r, math_call(MathFn::Sqrt, rl_r));
    QV_TRY(PyValue D_peak, py_sub(k_f1, root_rl_r));
    // M_max = 0.5 sqrt(R / RL)
    QV_TRY(PyValue r_rl, py_truediv(R, RL));
    QV_TRY(PyValue root_r_rl, math_call(MathFn::Sqrt, r_rl));
    QV_TRY(PyValue M_max, py_mul(k_f0_5, root_r_rl));
    return finish_outputs(output_dict({{"M", M},
                                       {"Vout", Vout},
                                       {"efficiency", efficiency},
                                       {"IL", IL},
                                       {"D_peak", D_peak},
                                       {"M_max", M_max}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_boost_nonideal_gain>("pe_boost_nonideal_gain", "Vin", "D", "R", "RL"),
    procedure_row<pe_buck_with_losses>("pe_buck_with_losses", "Vin", "Vout", "Io", "fs", "Rds", "RL", "VF", "tsw"),
};

}  // namespace

std::span<const ProcedureRow> dcdc_losses_rows() { return kRows; }

}  // namespace qv
