// Procedures: switching loss, snubbers and reverse recovery. Every arithmetic
// step is one runtime operation, in the order and grouping of the formula
// beside it; products of several factors are formed left to right.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "pymath.hpp"

namespace qv {

namespace {

// Hard-switching loss of a transistor under a clamped inductive load with
// linear transitions: E_on, E_off, P_sw, P_oss, P_total.
PyResult pe_switching_loss(PyValue V, PyValue I, PyValue tr, PyValue tf, PyValue fs, PyValue Coss) {
    QV_CHECK(check_positive_inputs("V, I and fs", {V, I, fs}));
    QV_CHECK(check_nonnegative("tr, tf and Coss", {tr, tf, Coss}));
    // E_on = 0.5 V I tr
    QV_TRY(PyValue on_v, py_mul(k_f0_5, V));
    QV_TRY(PyValue on_vi, py_mul(on_v, I));
    QV_TRY(PyValue E_on, py_mul(on_vi, tr));
    // E_off = 0.5 V I tf
    QV_TRY(PyValue off_v, py_mul(k_f0_5, V));
    QV_TRY(PyValue off_vi, py_mul(off_v, I));
    QV_TRY(PyValue E_off, py_mul(off_vi, tf));
    // P_sw = (E_on + E_off) fs
    QV_TRY(PyValue per_cycle, py_add(E_on, E_off));
    QV_TRY(PyValue P_sw, py_mul(per_cycle, fs));
    // P_oss = 0.5 Coss V V fs
    QV_TRY(PyValue half_c, py_mul(k_f0_5, Coss));
    QV_TRY(PyValue c_v, py_mul(half_c, V));
    QV_TRY(PyValue c_vv, py_mul(c_v, V));
    QV_TRY(PyValue P_oss, py_mul(c_vv, fs));
    // P_total = P_sw + P_oss
    QV_TRY(PyValue P_total, py_add(P_sw, P_oss));
    return finish_outputs(output_dict({{"E_on", E_on},
                                       {"E_off", E_off},
                                       {"P_sw", P_sw},
                                       {"P_oss", P_oss},
                                       {"P_total", P_total}}));
}

// RCD turn-off snubber sized so the capacitor voltage reaches V as the
// current finishes falling: Cs, E_off_with, E_off_without, E_snubber,
// P_switch, P_snubber, P_total.
PyResult pe_turnoff_snubber(PyValue I, PyValue V, PyValue tf, PyValue fs) {
    QV_CHECK(check_positive_inputs("I, V, tf and fs", {I, V, tf, fs}));
    // Cs = (I tf) / (2.0 V)
    QV_TRY(PyValue charge, py_mul(I, tf));
    QV_TRY(PyValue two_v, py_mul(k_f2, V));
    QV_TRY(PyValue Cs, py_truediv(charge, two_v));
    // E_off_with = (I I tf tf) / (24.0 Cs)
    QV_TRY(PyValue ii, py_mul(I, I));
    QV_TRY(PyValue ii_t, py_mul(ii, tf));
    QV_TRY(PyValue ii_tt, py_mul(ii_t, tf));
    QV_TRY(PyValue c24, py_mul(k_f24, Cs));
    QV_TRY(PyValue E_off_with, py_truediv(ii_tt, c24));
    // E_off_without = 0.5 V I tf
    QV_TRY(PyValue half_v, py_mul(k_f0_5, V));
    QV_TRY(PyValue vi, py_mul(half_v, I));
    QV_TRY(PyValue E_off_without, py_mul(vi, tf));
    // E_snubber = 0.5 Cs V V
    QV_TRY(PyValue half_c, py_mul(k_f0_5, Cs));
    QV_TRY(PyValue c_v, py_mul(half_c, V));
    QV_TRY(PyValue E_snubber, py_mul(c_v, V));
    // P_switch = E_off_with fs; P_snubber = E_snubber fs
    QV_TRY(PyValue P_switch, py_mul(E_off_with, fs));
    QV_TRY(PyValue P_snubber, py_mul(E_snubber, fs));
    // P_total = (E_off_with + E_snubber) fs
    QV_TRY(PyValue per_cycle, py_add(E_off_with, E_snubber));
    QV_TRY(PyValue P_total, py_mul(per_cycle, fs));
    return finish_outputs(output_dict({{"Cs", Cs},
                                       {"E_off_with", E_off_with},
                                       {"E_off_without", E_off_without},
                                       {"E_snubber", E_snubber},
                                       {"P_switch", P_switch},
                                       {"P_snubber", P_snubber},
                                       {"P_total", P_total}}));
}

// RC snubber from two ringing frequencies: f0 as found, f1 with Cadd added
// across the node. The ratio gives the parasitic Cp and Lp; the snubber is
// Cs = k Cp with Rs = sqrt(Lp/Cp): Cp, Lp, Rs, Cs, P_R.
PyResult pe_rc_snubber_ringing(PyValue f0, PyValue f1, PyValue Cadd, PyValue k, PyValue V, PyValue fs) {
    QV_CHECK(check_positive_inputs("f0, f1, Cadd, k, V and fs", {f0, f1, Cadd, k, V, fs}));
    QV_TRY(bool lowered, py_lt(f1, f0));
    QV_CHECK(require(lowered, "adding capacitance must lower the ringing frequency (f1 < f0)"));
    // Cp = Cadd / ((f0 / f1)^2 - 1.0)
    QV_TRY(PyValue ratio, py_truediv(f0, f1));
    QV_TRY(PyValue ratio_sq, py_pow(ratio, k_i2));
    QV_TRY(PyValue excess, py_sub(ratio_sq, k_f1));
    QV_TRY(PyValue Cp, py_truediv(Cadd, excess));
    // Lp = 1.0 / ((2 pi f0)^2 Cp)
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(PyValue omega, py_mul(two_pi, f0));
    QV_TRY(PyValue omega_sq, py_pow(omega, k_i2));
    QV_TRY(PyValue omega_sq_c, py_mul(omega_sq, Cp));
    QV_TRY(PyValue Lp, py_truediv(k_f1, omega_sq_c));
    // Rs = sqrt(Lp / Cp)
    QV_TRY(PyValue l_over_c, py_truediv(Lp, Cp));
    QV_TRY(PyValue Rs, math_call(MathFn::Sqrt, l_over_c));
    // Cs = k Cp
    QV_TRY(PyValue Cs, py_mul(k, Cp));
    // P_R = Cs V V fs: the whole of Cs V^2 each cycle
    QV_TRY(PyValue c_v, py_mul(Cs, V));
    QV_TRY(PyValue c_vv, py_mul(c_v, V));
    QV_TRY(PyValue P_R, py_mul(c_vv, fs));
    return finish_outputs(output_dict({{"Cp", Cp},
                                       {"Lp", Lp},
                                       {"Rs", Rs},
                                       {"Cs", Cs},
                                       {"P_R", P_R}}));
}

// Triangular reverse-recovery current of peak Irm lasting trr, split by the
// softness S = tb/ta: Qrr, ta, tb, E_diode, E_switch, P_diode, P_switch,
// P_total.
PyResult pe_diode_reverse_recovery(PyValue Irm, PyValue trr, PyValue S, PyValue Vr, PyValue fs) {
    QV_CHECK(check_positive_inputs("Irm, trr, S, Vr and fs", {Irm, trr, S, Vr, fs}));
    // ta = trr / (1.0 + S)
    QV_TRY(PyValue parts_a, py_add(k_f1, S));
    QV_TRY(PyValue ta, py_truediv(trr, parts_a));
    // tb = (S trr) / (1.0 + S)
    QV_TRY(PyValue s_trr, py_mul(S, trr));
    QV_TRY(PyValue parts_b, py_add(k_f1, S));
    QV_TRY(PyValue tb, py_truediv(s_trr, parts_b));
    // Qrr = 0.5 Irm trr
    QV_TRY(PyValue half_irm, py_mul(k_f0_5, Irm));
    QV_TRY(PyValue Qrr, py_mul(half_irm, trr));
    // E_diode = (Vr Irm tb) / 6.0
    QV_TRY(PyValue d_vi, py_mul(Vr, Irm));
    QV_TRY(PyValue d_vit, py_mul(d_vi, tb));
    QV_TRY(PyValue E_diode, py_truediv(d_vit, k_f6));
    // E_switch = (Vr Irm) (ta / 2.0 + tb / 3.0)
    QV_TRY(PyValue s_vi, py_mul(Vr, Irm));
    QV_TRY(PyValue rise_part, py_truediv(ta, k_f2));
    QV_TRY(PyValue decay_part, py_truediv(tb, k_f3));
    QV_TRY(PyValue overlap, py_add(rise_part, decay_part));
    QV_TRY(PyValue E_switch, py_mul(s_vi, overlap));
    // P_diode = E_diode fs; P_switch = E_switch fs
    QV_TRY(PyValue P_diode, py_mul(E_diode, fs));
    QV_TRY(PyValue P_switch, py_mul(E_switch, fs));
    // P_total = (E_diode + E_switch) fs
    QV_TRY(PyValue per_cycle, py_add(E_diode, E_switch));
    QV_TRY(PyValue P_total, py_mul(per_cycle, fs));
    return finish_outputs(output_dict({{"Qrr", Qrr},
                                       {"ta", ta},
                                       {"tb", tb},
                                       {"E_diode", E_diode},
                                       {"E_switch", E_switch},
                                       {"P_diode", P_diode},
                                       {"P_switch", P_switch},
                                       {"P_total", P_total}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_diode_reverse_recovery>("pe_diode_reverse_recovery", "Irm", "trr", "S", "Vr", "fs"),
    procedure_row<pe_rc_snubber_ringing>("pe_rc_snubber_ringing", "f0", "f1", "Cadd", "k", "V", "fs"),
    procedure_row<pe_switching_loss>("pe_switching_loss", "V", "I", "tr", "tf", "fs", "Coss"),
    procedure_row<pe_turnoff_snubber>("pe_turnoff_snubber", "I", "V", "tf", "fs"),
};

}  // namespace

std::span<const ProcedureRow> device_rows() { return kRows; }

}  // namespace qv
