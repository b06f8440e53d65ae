// Procedures: commutation overlap and the three-phase diode bridge. Every
// arithmetic step is one runtime operation, in the order and grouping of the
// formula beside it.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "pymath.hpp"

namespace qv {

namespace {

constexpr std::string_view k_firing_angle_message = "the firing angle must lie from 0 to 180 degrees";

// 0 <= alpha (the int 0 on the left) and, only when that holds, alpha < pi.
PyResult check_firing_angle(const PyValue& alpha) {
    QV_TRY(bool in_range, py_le(int_value(0), alpha));
    if (in_range) {
        QV_TRY(in_range, py_lt(alpha, k_pi));
    }
    return require(in_range, k_firing_angle_message);
}

// The overlap relation shared by both bridges: cos(alpha + u) = cos(alpha) -
// ((2.0 w) Ls Id) / Vm, solved for u after testing that the commutation can
// finish (x >= -1); dV = ((k w) Ls Id) / pi with k = 3.0 for the six-pulse
// bridge and 2.0 for the single-phase one, and Vdc = ((k Vm) cos(alpha)) / pi - dV.
PyResult overlap_outputs(const PyValue& V, const PyValue& f, const PyValue& Ls, const PyValue& Id,
                         const PyValue& alpha, const PyValue& factor, std::string_view failure_message) {
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    QV_TRY(PyValue Vm, py_mul(sqrt2, V));
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(PyValue w, py_mul(two_pi, f));
    // x = cos(alpha) - (((2.0 w) Ls) Id) / Vm
    QV_TRY(PyValue cos_alpha, math_call(MathFn::Cos, alpha));
    QV_TRY(PyValue t, py_mul(k_f2, w));
    QV_TRY(t, py_mul(t, Ls));
    QV_TRY(t, py_mul(t, Id));
    QV_TRY(PyValue drop, py_truediv(t, Vm));
    QV_TRY(PyValue x, py_sub(cos_alpha, drop));
    // -1.0 <= x (false for NaN)
    QV_TRY(PyValue minus_one, py_neg(k_f1));
    QV_TRY(bool finishes, py_le(minus_one, x));
    QV_CHECK(require(finishes, failure_message));
    // u = acos(x) - alpha
    QV_TRY(PyValue end_angle, math_call(MathFn::Acos, x));
    QV_TRY(PyValue u, py_sub(end_angle, alpha));
    // dV = (((k w) Ls) Id) / pi
    QV_TRY(PyValue d, py_mul(factor, w));
    QV_TRY(d, py_mul(d, Ls));
    QV_TRY(d, py_mul(d, Id));
    QV_TRY(PyValue dV, py_truediv(d, k_pi));
    // u_deg = degrees(u)
    QV_TRY(PyValue u_deg, math_call(MathFn::Degrees, u));
    // Vdc = ((k Vm) cos(alpha)) / pi - dV, the cosine taken again
    QV_TRY(PyValue k_vm, py_mul(factor, Vm));
    QV_TRY(PyValue cos_again, math_call(MathFn::Cos, alpha));
    QV_TRY(PyValue product, py_mul(k_vm, cos_again));
    QV_TRY(PyValue ideal, py_truediv(product, k_pi));
    QV_TRY(PyValue Vdc, py_sub(ideal, dV));
    return finish_outputs(output_dict({{"u_deg", u_deg}, {"Vdc", Vdc}, {"dV", dV}}));
}

}  // namespace

// ---------------------------------------------------------------------------
// Commutation overlap
// ---------------------------------------------------------------------------

PyResult pe_three_phase_overlap(PyValue VLL, PyValue f, PyValue Ls, PyValue Id, PyValue alpha) {
    QV_CHECK(check_positive_inputs("VLL, f, Ls and Id", {VLL, f, Ls, Id}));
    QV_CHECK(check_firing_angle(alpha));
    return overlap_outputs(VLL, f, Ls, Id, alpha, k_f3,
                           "commutation cannot finish at this current (commutation failure)");
}

PyResult pe_single_phase_overlap(PyValue Vs, PyValue f, PyValue Ls, PyValue Id, PyValue alpha) {
    QV_CHECK(check_positive_inputs("Vs, f, Ls and Id", {Vs, f, Ls, Id}));
    QV_CHECK(check_firing_angle(alpha));
    return overlap_outputs(Vs, f, Ls, Id, alpha, k_f2,
                           "commutation cannot finish within the half-cycle at this current "
                           "(commutation failure)");
}

// ---------------------------------------------------------------------------
// Three-phase diode bridge with a resistive load
// ---------------------------------------------------------------------------

PyResult pe_three_phase_diode_bridge(PyValue VLL, PyValue f, PyValue R) {
    QV_CHECK(check_positive_inputs("VLL, f and R", {VLL, f, R}));
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    QV_TRY(PyValue sqrt3, tls_sqrt3());
    // Vm = sqrt2 VLL; Vdc = (3.0 Vm) / pi
    QV_TRY(PyValue Vm, py_mul(sqrt2, VLL));
    QV_TRY(PyValue three_vm, py_mul(k_f3, Vm));
    QV_TRY(PyValue Vdc, py_truediv(three_vm, k_pi));
    // Vrms = Vm sqrt(0.5 + (3.0 sqrt3) / (4.0 pi))
    QV_TRY(PyValue a, py_mul(k_f3, sqrt3));
    QV_TRY(PyValue b, py_mul(k_f4, k_pi));
    QV_TRY(PyValue c, py_truediv(a, b));
    QV_TRY(PyValue d, py_add(k_f0_5, c));
    QV_TRY(PyValue e, math_call(MathFn::Sqrt, d));
    QV_TRY(PyValue Vrms, py_mul(Vm, e));
    // FF = Vrms / Vdc; ripple factor sqrt(FF FF - 1.0)
    QV_TRY(PyValue FF, py_truediv(Vrms, Vdc));
    QV_TRY(PyValue ff_sq, py_mul(FF, FF));
    QV_TRY(PyValue ff_excess, py_sub(ff_sq, k_f1));
    QV_TRY(PyValue ripple_factor, math_call(MathFn::Sqrt, ff_excess));
    // f_ripple = 6.0 f; PIV = Vm; Idc = Vdc / R; I_diode_avg = Vdc / (3.0 R)
    QV_TRY(PyValue f_ripple, py_mul(k_f6, f));
    QV_TRY(PyValue Idc, py_truediv(Vdc, R));
    QV_TRY(PyValue three_r, py_mul(k_f3, R));
    QV_TRY(PyValue I_diode_avg, py_truediv(Vdc, three_r));
    // I_diode_rms = Vrms / (R sqrt3)
    QV_TRY(PyValue r_sqrt3, py_mul(R, sqrt3));
    QV_TRY(PyValue I_diode_rms, py_truediv(Vrms, r_sqrt3));
    // Is_rms = (Vrms / R) sqrt(2.0 / 3.0)
    QV_TRY(PyValue Irms_load, py_truediv(Vrms, R));
    QV_TRY(PyValue two_thirds, py_truediv(k_f2, k_f3));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, two_thirds));
    QV_TRY(PyValue Is_rms, py_mul(Irms_load, root));
    return finish_outputs(output_dict({{"Vdc", Vdc},
                                       {"Vrms", Vrms},
                                       {"ripple_factor", ripple_factor},
                                       {"form_factor", FF},
                                       {"f_ripple", f_ripple},
                                       {"PIV", Vm},
                                       {"Idc", Idc},
                                       {"I_diode_avg", I_diode_avg},
                                       {"I_diode_rms", I_diode_rms},
                                       {"Is_rms", Is_rms}}));
}

namespace {

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_single_phase_overlap>("pe_single_phase_overlap", "Vs", "f", "Ls", "Id", "alpha"),
    procedure_row<pe_three_phase_diode_bridge>("pe_three_phase_diode_bridge", "VLL", "f", "R"),
    procedure_row<pe_three_phase_overlap>("pe_three_phase_overlap", "VLL", "f", "Ls", "Id", "alpha"),
};

}  // namespace

std::span<const ProcedureRow> rectifier_overlap_rows() { return kRows; }

}  // namespace qv
