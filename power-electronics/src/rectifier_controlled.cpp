// Procedures: AC voltage controller, controlled and half-wave rectifiers.
// Every arithmetic step is one runtime operation, in the order and grouping
// of the formula beside it, left operand first.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "pymath.hpp"

#include <array>

namespace qv {

namespace {

// 0 <= alpha (the int 0 on the left) and, only when that holds, alpha < pi.
PyResult check_firing_angle(const PyValue& alpha) {
    QV_TRY(bool in_range, py_le(int_value(0), alpha));
    if (in_range) {
        QV_TRY(in_range, py_lt(alpha, k_pi));
    }
    return require(in_range, "the firing angle must lie from 0 to 180 degrees");
}

// "inverting" when Vdc < 0 (the int 0 on the right), else "rectifying".
PyResult mode_word(const PyValue& Vdc) {
    QV_TRY(bool negative, py_lt(Vdc, int_value(0)));
    return str_value(negative ? "inverting" : "rectifying");
}

}  // namespace

// ---------------------------------------------------------------------------
// Single-phase AC voltage controller with a resistive load
// ---------------------------------------------------------------------------

PyResult pe_ac_voltage_controller(PyValue Vs, PyValue alpha, PyValue R) {
    QV_CHECK(check_positive_inputs("Vs and R", {Vs, R}));
    QV_CHECK(check_firing_angle(alpha));
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    // Vo = Vs sqrt((1.0 - alpha / pi) + sin(2.0 alpha) / (2 pi)); the radicand
    // is not guarded, so a rounding below zero fails as a math domain error.
    QV_TRY(PyValue a, py_truediv(alpha, k_pi));
    QV_TRY(PyValue b, py_sub(k_f1, a));
    QV_TRY(PyValue c, py_mul(k_f2, alpha));
    QV_TRY(PyValue d, math_call(MathFn::Sin, c));
    QV_TRY(PyValue e, py_truediv(d, two_pi));
    QV_TRY(PyValue radicand, py_add(b, e));
    QV_TRY(PyValue g, math_call(MathFn::Sqrt, radicand));
    QV_TRY(PyValue Vo, py_mul(Vs, g));
    // Io = Vo / R; P = (Vo Vo) / R; PF = Vo / Vs
    QV_TRY(PyValue Io, py_truediv(Vo, R));
    QV_TRY(PyValue vo_sq, py_mul(Vo, Vo));
    QV_TRY(PyValue P, py_truediv(vo_sq, R));
    QV_TRY(PyValue PF, py_truediv(Vo, Vs));
    // I_scr_avg = ((sqrt2 Vs) (1.0 + cos(alpha))) / (2 pi R)
    QV_TRY(PyValue h, py_mul(sqrt2, Vs));
    QV_TRY(PyValue i, math_call(MathFn::Cos, alpha));
    QV_TRY(PyValue j, py_add(k_f1, i));
    QV_TRY(PyValue k, py_mul(h, j));
    QV_TRY(PyValue l, py_mul(two_pi, R));
    QV_TRY(PyValue I_scr_avg, py_truediv(k, l));
    // I_scr_rms = Io / sqrt2
    QV_TRY(PyValue I_scr_rms, py_truediv(Io, sqrt2));
    return finish_outputs(output_dict({{"Vo_rms", Vo},
                                       {"Io_rms", Io},
                                       {"P", P},
                                       {"PF", PF},
                                       {"I_scr_avg", I_scr_avg},
                                       {"I_scr_rms", I_scr_rms}}));
}

// ---------------------------------------------------------------------------
// Three-phase fully controlled bridge, continuous constant current
// ---------------------------------------------------------------------------

PyResult pe_three_phase_controlled_rectifier(PyValue VLL, PyValue alpha, PyValue Id) {
    QV_CHECK(check_positive_inputs("VLL and Id", {VLL, Id}));
    QV_CHECK(check_firing_angle(alpha));
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    QV_TRY(PyValue sqrt3, tls_sqrt3());
    // Vm = sqrt2 VLL; Vdc = ((3.0 Vm) cos(alpha)) / pi, snapped to 0.0 against Vm
    QV_TRY(PyValue Vm, py_mul(sqrt2, VLL));
    QV_TRY(PyValue three_vm, py_mul(k_f3, Vm));
    QV_TRY(PyValue cos_alpha, math_call(MathFn::Cos, alpha));
    QV_TRY(PyValue product, py_mul(three_vm, cos_alpha));
    QV_TRY(PyValue raw_vdc, py_truediv(product, k_pi));
    QV_TRY(PyValue Vdc, snap_to_zero(raw_vdc, Vm));
    // Vrms = Vm sqrt(0.5 + ((3.0 sqrt3) cos(2.0 alpha)) / (4.0 pi))
    QV_TRY(PyValue three_sqrt3, py_mul(k_f3, sqrt3));
    QV_TRY(PyValue two_alpha, py_mul(k_f2, alpha));
    QV_TRY(PyValue cos_two_alpha, math_call(MathFn::Cos, two_alpha));
    QV_TRY(PyValue ripple_term, py_mul(three_sqrt3, cos_two_alpha));
    QV_TRY(PyValue four_pi, py_mul(k_f4, k_pi));
    QV_TRY(PyValue quotient, py_truediv(ripple_term, four_pi));
    QV_TRY(PyValue radicand, py_add(k_f0_5, quotient));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, radicand));
    QV_TRY(PyValue Vrms, py_mul(Vm, root));
    // P = Vdc Id; thyristor currents Id / 3.0 and Id / sqrt3; Is_rms = Id sqrt(2.0 / 3.0)
    QV_TRY(PyValue P, py_mul(Vdc, Id));
    QV_TRY(PyValue I_thy_avg, py_truediv(Id, k_f3));
    QV_TRY(PyValue I_thy_rms, py_truediv(Id, sqrt3));
    QV_TRY(PyValue two_thirds, py_truediv(k_f2, k_f3));
    QV_TRY(PyValue line_factor, math_call(MathFn::Sqrt, two_thirds));
    QV_TRY(PyValue Is_rms, py_mul(Id, line_factor));
    QV_TRY(PyValue mode, mode_word(Vdc));
    return finish_outputs(output_dict({{"Vdc", Vdc},
                                       {"Vrms", Vrms},
                                       {"P", P},
                                       {"I_thy_avg", I_thy_avg},
                                       {"I_thy_rms", I_thy_rms},
                                       {"Is_rms", Is_rms},
                                       {"mode", mode}}));
}

// ---------------------------------------------------------------------------
// Single-phase controlled rectifier: half-wave, full bridge or semi-converter
// ---------------------------------------------------------------------------

PyResult pe_single_phase_controlled_rectifier(PyValue circuit, PyValue Vs, PyValue alpha) {
    QV_CHECK(check_positive_inputs("Vs", {Vs}));
    QV_TRY(PyValue circuits, controlled_circuits());
    QV_TRY(bool known, py_contains(circuits, circuit));
    QV_CHECK(require(known, "circuit: half-wave, full-bridge or semi-converter"));
    QV_CHECK(check_firing_angle(alpha));
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    QV_TRY(PyValue two_pi, tls_two_pi());
    // Vm = sqrt2 Vs; half_sin = sin(2.0 alpha) / 2.0, for every circuit
    QV_TRY(PyValue Vm, py_mul(sqrt2, Vs));
    QV_TRY(PyValue two_alpha, py_mul(k_f2, alpha));
    QV_TRY(PyValue sin_two_alpha, math_call(MathFn::Sin, two_alpha));
    QV_TRY(PyValue half_sin, py_truediv(sin_two_alpha, k_f2));
    PyValue Vdc;
    PyValue Vrms;
    if (is_word(circuit, "half-wave")) {
        // Vdc = (Vm (1.0 + cos(alpha))) / (2 pi)
        QV_TRY(PyValue cos_alpha, math_call(MathFn::Cos, alpha));
        QV_TRY(PyValue one_plus, py_add(k_f1, cos_alpha));
        QV_TRY(PyValue area, py_mul(Vm, one_plus));
        QV_TRY(Vdc, py_truediv(area, two_pi));
        // Vrms = Vm sqrt(((pi - alpha) + half_sin) / (4.0 pi))
        QV_TRY(PyValue span, py_sub(k_pi, alpha));
        QV_TRY(PyValue sum, py_add(span, half_sin));
        QV_TRY(PyValue four_pi, py_mul(k_f4, k_pi));
        QV_TRY(PyValue ratio, py_truediv(sum, four_pi));
        QV_TRY(PyValue root, math_call(MathFn::Sqrt, ratio));
        QV_TRY(Vrms, py_mul(Vm, root));
    } else if (is_word(circuit, "full-bridge")) {
        // Vdc = ((2.0 Vm) cos(alpha)) / pi, snapped to 0.0 against Vm; Vrms = Vs
        QV_TRY(PyValue two_vm, py_mul(k_f2, Vm));
        QV_TRY(PyValue cos_alpha, math_call(MathFn::Cos, alpha));
        QV_TRY(PyValue product, py_mul(two_vm, cos_alpha));
        QV_TRY(PyValue raw_vdc, py_truediv(product, k_pi));
        QV_TRY(Vdc, snap_to_zero(raw_vdc, Vm));
        Vrms = Vs;
    } else {
        // Vdc = (Vm (1.0 + cos(alpha))) / pi
        QV_TRY(PyValue cos_alpha, math_call(MathFn::Cos, alpha));
        QV_TRY(PyValue one_plus, py_add(k_f1, cos_alpha));
        QV_TRY(PyValue area, py_mul(Vm, one_plus));
        QV_TRY(Vdc, py_truediv(area, k_pi));
        // Vrms = Vm sqrt(((pi - alpha) + half_sin) / (2 pi))
        QV_TRY(PyValue span, py_sub(k_pi, alpha));
        QV_TRY(PyValue sum, py_add(span, half_sin));
        QV_TRY(PyValue ratio, py_truediv(sum, two_pi));
        QV_TRY(PyValue root, math_call(MathFn::Sqrt, ratio));
        QV_TRY(Vrms, py_mul(Vm, root));
    }
    // Vac_rms = sqrt(max(Vrms Vrms - Vdc Vdc, 0.0))
    QV_TRY(PyValue rms_sq, py_mul(Vrms, Vrms));
    QV_TRY(PyValue dc_sq, py_mul(Vdc, Vdc));
    QV_TRY(PyValue diff, py_sub(rms_sq, dc_sq));
    const std::array<PyValue, 2> clamp_args{diff, k_f0};
    QV_TRY(PyValue clamped, py_min_max(clamp_args, true));
    QV_TRY(PyValue Vac_rms, math_call(MathFn::Sqrt, clamped));
    QV_TRY(PyValue mode, mode_word(Vdc));
    return finish_outputs(output_dict({{"Vdc", Vdc}, {"Vrms", Vrms}, {"Vac_rms", Vac_rms}, {"mode", mode}}));
}

// ---------------------------------------------------------------------------
// Three-phase half-wave (three-pulse) diode rectifier with a resistive load
// ---------------------------------------------------------------------------

PyResult pe_three_phase_half_wave_rectifier(PyValue Vph, PyValue f, PyValue R) {
    QV_CHECK(check_positive_inputs("Vph, f and R", {Vph, f, R}));
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    QV_TRY(PyValue two_pi, tls_two_pi());
    // Vm = sqrt2 Vph; Vdc = ((3.0 sqrt3) Vm) / (2 pi)
    QV_TRY(PyValue Vm, py_mul(sqrt2, Vph));
    QV_TRY(PyValue sqrt3, tls_sqrt3());
    QV_TRY(PyValue three_sqrt3, py_mul(k_f3, sqrt3));
    QV_TRY(PyValue area, py_mul(three_sqrt3, Vm));
    QV_TRY(PyValue Vdc, py_truediv(area, two_pi));
    // Vrms = Vm sqrt(0.5 + (3.0 sqrt3) / (8.0 pi))
    QV_TRY(PyValue three_sqrt3_again, py_mul(k_f3, sqrt3));
    QV_TRY(PyValue eight_pi, py_mul(k_f8, k_pi));
    QV_TRY(PyValue quotient, py_truediv(three_sqrt3_again, eight_pi));
    QV_TRY(PyValue radicand, py_add(k_f0_5, quotient));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, radicand));
    QV_TRY(PyValue Vrms, py_mul(Vm, root));
    // FF = Vrms / Vdc; ripple factor sqrt(FF FF - 1.0)
    QV_TRY(PyValue FF, py_truediv(Vrms, Vdc));
    QV_TRY(PyValue ff_sq, py_mul(FF, FF));
    QV_TRY(PyValue ff_excess, py_sub(ff_sq, k_f1));
    QV_TRY(PyValue ripple_factor, math_call(MathFn::Sqrt, ff_excess));
    // f_ripple = 3.0 f; PIV = sqrt3 Vm
    QV_TRY(PyValue f_ripple, py_mul(k_f3, f));
    QV_TRY(PyValue PIV, py_mul(sqrt3, Vm));
    // Idc = Vdc / R; I_diode_avg = Vdc / (3.0 R); I_diode_rms = Vrms / (R sqrt3)
    QV_TRY(PyValue Idc, py_truediv(Vdc, R));
    QV_TRY(PyValue three_r, py_mul(k_f3, R));
    QV_TRY(PyValue I_diode_avg, py_truediv(Vdc, three_r));
    QV_TRY(PyValue r_sqrt3, py_mul(R, sqrt3));
    QV_TRY(PyValue I_diode_rms, py_truediv(Vrms, r_sqrt3));
    return finish_outputs(output_dict({{"Vdc", Vdc},
                                       {"Vrms", Vrms},
                                       {"ripple_factor", ripple_factor},
                                       {"form_factor", FF},
                                       {"f_ripple", f_ripple},
                                       {"PIV", PIV},
                                       {"Idc", Idc},
                                       {"I_diode_avg", I_diode_avg},
                                       {"I_diode_rms", I_diode_rms}}));
}

namespace {

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_ac_voltage_controller>("pe_ac_voltage_controller", "Vs", "alpha", "R"),
    procedure_row<pe_single_phase_controlled_rectifier>("pe_single_phase_controlled_rectifier", "circuit", "Vs",
                                                        "alpha"),
    procedure_row<pe_three_phase_controlled_rectifier>("pe_three_phase_controlled_rectifier", "VLL", "alpha", "Id"),
    procedure_row<pe_three_phase_half_wave_rectifier>("pe_three_phase_half_wave_rectifier", "Vph", "f", "R"),
};

}  // namespace

std::span<const ProcedureRow> rectifier_controlled_rows() { return kRows; }

}  // namespace qv
