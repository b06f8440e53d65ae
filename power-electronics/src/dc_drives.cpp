// Procedures: DC motor drives - a separately excited motor on a step-down
// chopper, the exact armature current ripple of that chopper, regenerative
// braking through a step-up chopper, and a motor on a fully controlled
// thyristor bridge. Every arithmetic step is one runtime operation, in the
// order and grouping of the formula beside it, left operand first.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "pymath.hpp"

#include <optional>

namespace qv {

namespace {

// ---------------------------------------------------------------------------
// Chopper-fed separately excited DC motor under a load torque
// ---------------------------------------------------------------------------

PyResult pe_dc_motor_chopper_drive(PyValue Vs, PyValue D, PyValue Ra, PyValue K, PyValue TL) {
    QV_CHECK(check_positive_inputs("Vs, Ra and K", {Vs, Ra, K}));
    QV_CHECK(check_unit_interval("the duty cycle D", D));
    QV_CHECK(check_nonnegative("the load torque TL", {TL}));
    // Ia = TL / K; Va = D Vs; Ea = Va - (Ia Ra)
    QV_TRY(PyValue Ia, py_truediv(TL, K));
    QV_TRY(PyValue Va, py_mul(D, Vs));
    QV_TRY(PyValue drop, py_mul(Ia, Ra));
    QV_TRY(PyValue Ea, py_sub(Va, drop));
    QV_TRY(bool turning, py_lt(int_value(0), Ea));
    QV_CHECK(require(turning, "the armature drop exceeds the applied voltage: the motor stalls at this load"));
    // omega = Ea / K; P_out = Ea Ia; rpm = omega (60 / 2 pi)
    QV_TRY(PyValue omega, py_truediv(Ea, K));
    QV_TRY(PyValue P_out, py_mul(Ea, Ia));
    QV_TRY(PyValue to_rpm, tls_rad_to_rpm());
    QV_TRY(PyValue rpm, py_mul(omega, to_rpm));
    // efficiency = P_out / (Va Ia) under load; an unloaded motor (Ia = 0) counts as 1.0
    QV_TRY(bool loaded, py_lt(int_value(0), Ia));
    PyValue efficiency = k_f1;
    if (loaded) {
        QV_TRY(PyValue input_power, py_mul(Va, Ia));
        QV_TRY(efficiency, py_truediv(P_out, input_power));
    }
    return finish_outputs(output_dict({{"Ia", Ia},
                                       {"Va", Va},
                                       {"Ea", Ea},
                                       {"omega", omega},
                                       {"rpm", rpm},
                                       {"P_out", P_out},
                                       {"efficiency", efficiency}}));
}

// ---------------------------------------------------------------------------
// Armature current ripple of a chopper-fed motor over one switching period
// ---------------------------------------------------------------------------

PyResult pe_dc_motor_armature_ripple(PyValue Vs, PyValue D, PyValue fs, PyValue Ra, PyValue La, PyValue Ea) {
    QV_CHECK(check_positive_inputs("Vs, fs, Ra and La", {Vs, fs, Ra, La}));
    QV_CHECK(check_unit_interval("the duty cycle D", D));
    QV_CHECK(check_nonnegative("the back EMF Ea", {Ea}));
    // T = 1.0 / fs; tau = La / Ra
    QV_TRY(PyValue T, py_truediv(k_f1, fs));
    QV_TRY(PyValue tau, py_truediv(La, Ra));
    // I_max = ((Vs/Ra) (1.0 - exp(((-D) T) / tau))) / (1.0 - exp((-T) / tau)) - Ea/Ra
    QV_TRY(PyValue stall_max, py_truediv(Vs, Ra));
    QV_TRY(PyValue neg_d, py_neg(D));
    QV_TRY(PyValue on_time_max, py_mul(neg_d, T));
    QV_TRY(PyValue on_ratio_max, py_truediv(on_time_max, tau));
    QV_TRY(PyValue on_decay, math_call(MathFn::Exp, on_ratio_max));
    QV_TRY(PyValue on_rise, py_sub(k_f1, on_decay));
    QV_TRY(PyValue numerator_max, py_mul(stall_max, on_rise));
    QV_TRY(PyValue neg_t, py_neg(T));
    QV_TRY(PyValue period_ratio_max, py_truediv(neg_t, tau));
    QV_TRY(PyValue period_decay, math_call(MathFn::Exp, period_ratio_max));
    QV_TRY(PyValue period_rise, py_sub(k_f1, period_decay));
    QV_TRY(PyValue supply_max, py_truediv(numerator_max, period_rise));
    QV_TRY(PyValue emf_max, py_truediv(Ea, Ra));
    QV_TRY(PyValue I_max, py_sub(supply_max, emf_max));
    // I_min = ((Vs/Ra) (exp((D T) / tau) - 1.0)) / (exp(T / tau) - 1.0) - Ea/Ra
    QV_TRY(PyValue stall_min, py_truediv(Vs, Ra));
    QV_TRY(PyValue on_time_min, py_mul(D, T));
    QV_TRY(PyValue on_ratio_min, py_truediv(on_time_min, tau));
    QV_TRY(PyValue on_growth, math_call(MathFn::Exp, on_ratio_min));
    QV_TRY(PyValue on_excess, py_sub(on_growth, k_f1));
    QV_TRY(PyValue numerator_min, py_mul(stall_min, on_excess));
    QV_TRY(PyValue period_ratio_min, py_truediv(T, tau));
    QV_TRY(PyValue period_growth, math_call(MathFn::Exp, period_ratio_min));
    QV_TRY(PyValue period_excess, py_sub(period_growth, k_f1));
    QV_TRY(PyValue supply_min, py_truediv(numerator_min, period_excess));
    QV_TRY(PyValue emf_min, py_truediv(Ea, Ra));
    QV_TRY(PyValue I_min, py_sub(supply_min, emf_min));
    QV_TRY(bool continuous, py_lt(int_value(0), I_min));
    QV_CHECK(require(continuous, "the armature current falls to zero: discontinuous conduction"));
    // dI = I_max - I_min (unrounded); I_avg = ((D Vs) - Ea) / Ra
    QV_TRY(PyValue dI, py_sub(I_max, I_min));
    QV_TRY(PyValue mean_voltage, py_mul(D, Vs));
    QV_TRY(PyValue net_voltage, py_sub(mean_voltage, Ea));
    QV_TRY(PyValue I_avg, py_truediv(net_voltage, Ra));
    return finish_outputs(output_dict({{"I_max", I_max}, {"I_min", I_min}, {"dI", dI}, {"I_avg", I_avg}}));
}

// ---------------------------------------------------------------------------
// Regenerative braking through a step-up chopper
// ---------------------------------------------------------------------------

PyResult pe_regenerative_braking_chopper(PyValue Vs, PyValue D, PyValue Ra, PyValue K, PyValue omega) {
    QV_CHECK(check_positive_inputs("Vs, Ra, K and omega", {Vs, Ra, K, omega}));
    QV_CHECK(check_unit_interval("the duty cycle D", D));
    // Ea = K omega; Va = (1.0 - D) Vs; Ia = (Ea - Va) / Ra
    QV_TRY(PyValue Ea, py_mul(K, omega));
    QV_TRY(PyValue off, py_sub(k_f1, D));
    QV_TRY(PyValue Va, py_mul(off, Vs));
    QV_TRY(PyValue excess, py_sub(Ea, Va));
    QV_TRY(PyValue Ia, py_truediv(excess, Ra));
    QV_TRY(bool braking, py_lt(int_value(0), Ia));
    QV_CHECK(require(braking,
                     "the back EMF is below the average armature voltage: no regenerative braking at this duty cycle"));
    // P_mech = Ea Ia; P_regen = Va Ia; T_brake = K Ia; efficiency = P_regen / P_mech
    QV_TRY(PyValue P_mech, py_mul(Ea, Ia));
    QV_TRY(PyValue P_regen, py_mul(Va, Ia));
    QV_TRY(PyValue T_brake, py_mul(K, Ia));
    QV_TRY(PyValue efficiency, py_truediv(P_regen, P_mech));
    return finish_outputs(output_dict({{"Ea", Ea},
                                       {"Va", Va},
                                       {"Ia", Ia},
                                       {"T_brake", T_brake},
                                       {"P_mech", P_mech},
                                       {"P_regen", P_regen},
                                       {"efficiency", efficiency}}));
}

// ---------------------------------------------------------------------------
// DC motor on a single-phase or three-phase fully controlled bridge
// ---------------------------------------------------------------------------

// The outputs of the controlled-rectifier drive after Va.
struct RectifierDriveOutputs {
    double Ea, omega, rpm, T, P;
    bool forward;
};

// The steps of pe_dc_drive_controlled_rectifier after Va on plain floats:
// the same operations in the same order and the same 7 work units (one per
// subtraction, multiplication, division and comparison). Nullopt when a
// value is not a float, the divisor K is zero or the budget is short: the
// runtime steps then run and fail in their own way.
std::optional<RectifierDriveOutputs> rectifier_drive_plain(const PyValue& Va, const PyValue& Ia, const PyValue& Ra,
                                                           const PyValue& K, const PyValue& to_rpm) {
    if (!all_floats({&Va, &Ia, &Ra, &K, &to_rpm})) return std::nullopt;
    const double ia = Ia.as_float(), k = K.as_float();
    if (k == 0.0 || !work_charge(7)) return std::nullopt;
    RectifierDriveOutputs o{};
    o.Ea = Va.as_float() - (ia * Ra.as_float());
    o.omega = o.Ea / k;
    o.rpm = o.omega * to_rpm.as_float();
    o.T = k * ia;
    o.P = o.Ea * ia;
    o.forward = static_cast<double>(0) <= o.omega;  // the int 0 compared as a float
    return o;
}


PyResult pe_dc_drive_controlled_rectifier(PyValue converter, PyValue Vs, PyValue alpha, PyValue Ra, PyValue K,
                                          PyValue Ia) {
    QV_CHECK(check_positive_inputs("Vs, Ra, K and Ia", {Vs, Ra, K, Ia}));
    QV_TRY(PyValue phases, tls_phase_words());
    QV_TRY(bool known, py_contains(phases, converter));
    QV_CHECK(require(known, "converter: single-phase or three-phase"));
    // 0 <= alpha < pi, the second part only when the first holds
    QV_TRY(bool in_range, py_le(int_value(0), alpha));
    if (in_range) {
        QV_TRY(in_range, py_lt(alpha, k_pi));
    }
    QV_CHECK(require(in_range, "the firing angle must lie from 0 to 180 degrees"));
    // k = 2.0 for the single-phase bridge, 3.0 for the three-phase one (on VLL)
    const PyValue& k = is_word(converter, "single-phase") ? k_f2 : k_f3;
    // Va = (((k sqrt2) Vs) cos(alpha)) / pi, its rounding residue snapped against Vs
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    QV_TRY(PyValue k_sqrt2, py_mul(k, sqrt2));
    QV_TRY(PyValue peak_term, py_mul(k_sqrt2, Vs));
    QV_TRY(PyValue cos_alpha, math_call(MathFn::Cos, alpha));
    QV_TRY(PyValue product, py_mul(peak_term, cos_alpha));
    QV_TRY(PyValue raw_va, py_truediv(product, k_pi));
    QV_TRY(PyValue Va, snap_to_zero(raw_va, Vs));
    if (const PyResult to_rpm = tls_rad_to_rpm(); to_rpm.ok()) {
        if (const std::optional<RectifierDriveOutputs> o = rectifier_drive_plain(Va, Ia, Ra, K, to_rpm.value())) {
            PyValue mode = str_value(o->forward ? "motoring" : "reverse (regenerating against an active load)");
            return finish_outputs(output_dict({{"Va", Va},
                                               {"Ea", float_value(o->Ea)},
                                               {"omega", float_value(o->omega)},
                                               {"rpm", float_value(o->rpm)},
                                               {"T", float_value(o->T)},
                                               {"P", float_value(o->P)},
                                               {"mode", mode}}));
        }
    }
    // Ea = Va - (Ia Ra); omega = Ea / K; no sign test: a negative EMF runs the motor in reverse
    QV_TRY(PyValue drop, py_mul(Ia, Ra));
    QV_TRY(PyValue Ea, py_sub(Va, drop));
    QV_TRY(PyValue omega, py_truediv(Ea, K));
    // rpm = omega (60 / 2 pi); T = K Ia; P = Ea Ia
    QV_TRY(PyValue to_rpm, tls_rad_to_rpm());
    QV_TRY(PyValue rpm, py_mul(omega, to_rpm));
    QV_TRY(PyValue T, py_mul(K, Ia));
    QV_TRY(PyValue P, py_mul(Ea, Ia));
    QV_TRY(bool forward, py_le(int_value(0), omega));
    PyValue mode = str_value(forward ? "motoring" : "reverse (regenerating against an active load)");
    return finish_outputs(output_dict({{"Va", Va},
                                       {"Ea", Ea},
                                       {"omega", omega},
                                       {"rpm", rpm},
                                       {"T", T},
                                       {"P", P},
                                       {"mode", mode}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_dc_drive_controlled_rectifier>("pe_dc_drive_controlled_rectifier", "converter", "Vs", "alpha",
                                                    "Ra", "K", "Ia"),
    procedure_row<pe_dc_motor_armature_ripple>("pe_dc_motor_armature_ripple", "Vs", "D", "fs", "Ra", "La", "Ea"),
    procedure_row<pe_dc_motor_chopper_drive>("pe_dc_motor_chopper_drive", "Vs", "D", "Ra", "K", "TL"),
    procedure_row<pe_regenerative_braking_chopper>("pe_regenerative_braking_chopper", "Vs", "D", "Ra", "K", "omega"),
};

}  // namespace

std::span<const ProcedureRow> dc_drive_rows() { return kRows; }

}  // namespace qv
