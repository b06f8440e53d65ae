// Procedures: flyback, forward, push-pull and bridge converters. Every
// arithmetic step is one runtime operation, in the order and grouping of the
// formula beside it; the outputs are rounded only by finish_outputs, after
// every formula has used the unrounded values.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "pymath.hpp"

namespace qv {

// Flyback in continuous conduction of the magnetizing current:
// D, Im, dIm, Ipk_primary, Ipk_secondary, V_switch, V_diode.
PyResult pe_flyback_ccm(PyValue Vin, PyValue Vout, PyValue n, PyValue Lm, PyValue fs, PyValue Io);

// Flyback magnetizing inductance for discontinuous conduction:
// Pin, Lm, I_pk, I_rms, I_avg, E_cycle.
PyResult pe_flyback_dcm_design(PyValue Vin, PyValue Po, PyValue eff, PyValue fs, PyValue D);

// Single-switch forward converter with a reset winding:
// D, D_max, V_switch, dIL, IL_max, IL_min.
PyResult pe_forward_ccm(PyValue Vin, PyValue Vout, PyValue n, PyValue Nr, PyValue L, PyValue fs,
                        PyValue Io);

// Push-pull, half-bridge or full-bridge converter with a centre-tapped
// rectifier: D, V_switch, f_ripple, dIL, IL_min.
PyResult pe_bridge_converter(PyValue topology, PyValue Vin, PyValue Vout, PyValue n, PyValue L,
                             PyValue fs, PyValue Io);

// ---------------------------------------------------------------------------
// Flyback
// ---------------------------------------------------------------------------

PyResult pe_flyback_ccm(PyValue Vin, PyValue Vout, PyValue n, PyValue Lm, PyValue fs, PyValue Io) {
    QV_CHECK(check_positive_inputs("Vin, Vout, n, Lm, fs and Io",
                                   {Vin, Vout, n, Lm, fs, Io}));
    // D = (n Vout) / (Vin + (n Vout)), the product formed for each side
    QV_TRY(PyValue reflected, py_mul(n, Vout));
    QV_TRY(PyValue reflected_again, py_mul(n, Vout));
    QV_TRY(PyValue total, py_add(Vin, reflected_again));
    QV_TRY(PyValue D, py_truediv(reflected, total));
    // Ts = 1.0 / fs
    QV_TRY(PyValue Ts, py_truediv(k_f1, fs));
    // Im = Io / (n (1.0 - D))
    QV_TRY(PyValue off, py_sub(k_f1, D));
    QV_TRY(PyValue n_off, py_mul(n, off));
    QV_TRY(PyValue Im, py_truediv(Io, n_off));
    // dIm = ((Vin D) Ts) / Lm
    QV_TRY(PyValue volt_on, py_mul(Vin, D));
    QV_TRY(PyValue volt_time, py_mul(volt_on, Ts));
    QV_TRY(PyValue dIm, py_truediv(volt_time, Lm));
    // valley Im - dIm/2.0 against the scale Im
    QV_TRY(PyValue half, py_truediv(dIm, k_f2));
    QV_TRY(PyValue Im_min, py_sub(Im, half));
    QV_CHECK(check_ccm(Im_min, Im));
    // Ipk_primary = Im + dIm/2.0
    QV_TRY(PyValue half_pk, py_truediv(dIm, k_f2));
    QV_TRY(PyValue Ipk_primary, py_add(Im, half_pk));
    // Ipk_secondary = n (Im + dIm/2.0), the sum formed again
    QV_TRY(PyValue half_sec, py_truediv(dIm, k_f2));
    QV_TRY(PyValue peak_again, py_add(Im, half_sec));
    QV_TRY(PyValue Ipk_secondary, py_mul(n, peak_again));
    // V_switch = Vin + n Vout; V_diode = Vout + Vin/n
    QV_TRY(PyValue reflected_sw, py_mul(n, Vout));
    QV_TRY(PyValue V_switch, py_add(Vin, reflected_sw));
    QV_TRY(PyValue referred_in, py_truediv(Vin, n));
    QV_TRY(PyValue V_diode, py_add(Vout, referred_in));
    return finish_outputs(output_dict({{"D", D},
                                       {"Im", Im},
                                       {"dIm", dIm},
                                       {"Ipk_primary", Ipk_primary},
                                       {"Ipk_secondary", Ipk_secondary},
                                       {"V_switch", V_switch},
                                       {"V_diode", V_diode}}));
}

// No conduction-mode guard: that the stored energy is released within the
// period is the procedure's assumption, not tested here.
PyResult pe_flyback_dcm_design(PyValue Vin, PyValue Po, PyValue eff, PyValue fs, PyValue D) {
    QV_CHECK(check_positive_inputs("Vin, Po and fs", {Vin, Po, fs}));
    QV_CHECK(check_unit_interval("the efficiency", eff));
    QV_CHECK(check_unit_interval("the duty cycle D", D));
    // Pin = Po / eff
    QV_TRY(PyValue Pin, py_truediv(Po, eff));
    // Lm = ((Vin D) ** 2) / ((2.0 Pin) fs)
    QV_TRY(PyValue volt_on, py_mul(Vin, D));
    QV_TRY(PyValue volt_on_sq, py_pow(volt_on, k_i2));
    QV_TRY(PyValue two_pin, py_mul(k_f2, Pin));
    QV_TRY(PyValue two_pin_fs, py_mul(two_pin, fs));
    QV_TRY(PyValue Lm, py_truediv(volt_on_sq, two_pin_fs));
    // I_pk = (Vin D) / (Lm fs), the product formed again
    QV_TRY(PyValue volt_on_again, py_mul(Vin, D));
    QV_TRY(PyValue lm_fs, py_mul(Lm, fs));
    QV_TRY(PyValue I_pk, py_truediv(volt_on_again, lm_fs));
    // I_rms = I_pk sqrt(D / 3.0)
    QV_TRY(PyValue third, py_truediv(D, k_f3));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, third));
    QV_TRY(PyValue I_rms, py_mul(I_pk, root));
    // I_avg = Pin / Vin; E_cycle = Pin / fs
    QV_TRY(PyValue I_avg, py_truediv(Pin, Vin));
    QV_TRY(PyValue E_cycle, py_truediv(Pin, fs));
    return finish_outputs(output_dict({{"Pin", Pin},
                                       {"Lm", Lm},
                                       {"I_pk", I_pk},
                                       {"I_rms", I_rms},
                                       {"I_avg", I_avg},
                                       {"E_cycle", E_cycle}}));
}

// ---------------------------------------------------------------------------
// Forward converter
// ---------------------------------------------------------------------------

// Nr is the reset-winding ratio Nr/Np, so 1.0 / Nr is Np/Nr.
PyResult pe_forward_ccm(PyValue Vin, PyValue Vout, PyValue n, PyValue Nr, PyValue L, PyValue fs,
                        PyValue Io) {
    QV_CHECK(check_positive_inputs("Vin, Vout, n, Nr, L, fs and Io",
                                   {Vin, Vout, n, Nr, L, fs, Io}));
    // D = (n Vout) / Vin
    QV_TRY(PyValue reflected, py_mul(n, Vout));
    QV_TRY(PyValue D, py_truediv(reflected, Vin));
    // D_max = 1.0 / (1.0 + Nr)
    QV_TRY(PyValue turns, py_add(k_f1, Nr));
    QV_TRY(PyValue D_max, py_truediv(k_f1, turns));
    // The core must reset within the off time (this also refuses D >= 1).
    QV_TRY(bool resets, py_lt(D, D_max));
    QV_CHECK(require(resets, "the duty cycle needed exceeds the maximum the reset winding allows (the core would not reset)"));
    // Ts = 1.0 / fs
    QV_TRY(PyValue Ts, py_truediv(k_f1, fs));
    // dIL = ((((Vin / n) - Vout) D) Ts) / L
    QV_TRY(PyValue Vsec, py_truediv(Vin, n));
    QV_TRY(PyValue across, py_sub(Vsec, Vout));
    QV_TRY(PyValue volt_on, py_mul(across, D));
    QV_TRY(PyValue volt_time, py_mul(volt_on, Ts));
    QV_TRY(PyValue dIL, py_truediv(volt_time, L));
    // valley Io - dIL/2.0 against the scale Io
    QV_TRY(PyValue half, py_truediv(dIL, k_f2));
    QV_TRY(PyValue valley, py_sub(Io, half));
    QV_CHECK(check_ccm(valley, Io));
    // V_switch = Vin (1.0 + (1.0 / Nr))
    QV_TRY(PyValue np_nr, py_truediv(k_f1, Nr));
    QV_TRY(PyValue stress, py_add(k_f1, np_nr));
    QV_TRY(PyValue V_switch, py_mul(Vin, stress));
    // IL_max = Io + dIL/2.0; IL_min = Io - dIL/2.0
    QV_TRY(PyValue half_max, py_truediv(dIL, k_f2));
    QV_TRY(PyValue IL_max, py_add(Io, half_max));
    QV_TRY(PyValue half_min, py_truediv(dIL, k_f2));
    QV_TRY(PyValue IL_min, py_sub(Io, half_min));
    return finish_outputs(output_dict({{"D", D},
                                       {"D_max", D_max},
                                       {"V_switch", V_switch},
                                       {"dIL", dIL},
                                       {"IL_max", IL_max},
                                       {"IL_min", IL_min}}));
}

// ---------------------------------------------------------------------------
// Push-pull and bridge converters
// ---------------------------------------------------------------------------

// n is the ratio of the primary to each secondary half. The half-bridge puts
// half the input across the primary; the push-pull switch sees twice the
// input. Any other listed word takes the full-bridge branch.
PyResult pe_bridge_converter(PyValue topology, PyValue Vin, PyValue Vout, PyValue n, PyValue L,
                             PyValue fs, PyValue Io) {
    QV_CHECK(check_positive_inputs("Vin, Vout, n, L, fs and Io",
                                   {Vin, Vout, n, L, fs, Io}));
    QV_TRY(PyValue topologies, bridge_topologies());
    QV_TRY(bool known, py_contains(topologies, topology));
    QV_CHECK(require(known, "topology: push-pull, half-bridge or full-bridge"));
    // Vsec = Vin / (2.0 n) (half-bridge) or Vin / n
    PyValue Vsec;
    if (is_word(topology, "half-bridge")) {
        QV_TRY(PyValue two_n, py_mul(k_f2, n));
        QV_TRY(Vsec, py_truediv(Vin, two_n));
    } else {
        QV_TRY(Vsec, py_truediv(Vin, n));
    }
    // D = Vout / (2.0 Vsec)
    QV_TRY(PyValue two_sec, py_mul(k_f2, Vsec));
    QV_TRY(PyValue D, py_truediv(Vout, two_sec));
    // Each switch conducts for less than half the period.
    QV_TRY(bool below_half, py_lt(D, k_f0_5));
    QV_CHECK(require(below_half, "the output voltage needs a duty cycle of 50 % or more per switch, which is not possible"));
    // dIL = ((Vsec - Vout) D) / (L fs)
    QV_TRY(PyValue across, py_sub(Vsec, Vout));
    QV_TRY(PyValue volt_on, py_mul(across, D));
    QV_TRY(PyValue l_fs, py_mul(L, fs));
    QV_TRY(PyValue dIL, py_truediv(volt_on, l_fs));
    // valley Io - dIL/2.0 against the scale Io
    QV_TRY(PyValue half, py_truediv(dIL, k_f2));
    QV_TRY(PyValue valley, py_sub(Io, half));
    QV_CHECK(check_ccm(valley, Io));
    // V_switch = 2.0 Vin (push-pull) or Vin
    PyValue V_switch;
    if (is_word(topology, "push-pull")) {
        QV_TRY(V_switch, py_mul(k_f2, Vin));
    } else {
        V_switch = Vin;
    }
    // f_ripple = 2.0 fs; IL_min = Io - dIL/2.0
    QV_TRY(PyValue f_ripple, py_mul(k_f2, fs));
    QV_TRY(PyValue half_min, py_truediv(dIL, k_f2));
    QV_TRY(PyValue IL_min, py_sub(Io, half_min));
    return finish_outputs(output_dict({{"D", D},
                                       {"V_switch", V_switch},
                                       {"f_ripple", f_ripple},
                                       {"dIL", dIL},
                                       {"IL_min", IL_min}}));
}

namespace {

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_bridge_converter>("pe_bridge_converter", "topology", "Vin", "Vout", "n", "L", "fs", "Io"),
    procedure_row<pe_flyback_ccm>("pe_flyback_ccm", "Vin", "Vout", "n", "Lm", "fs", "Io"),
    procedure_row<pe_flyback_dcm_design>("pe_flyback_dcm_design", "Vin", "Po", "eff", "fs", "D"),
    procedure_row<pe_forward_ccm>("pe_forward_ccm", "Vin", "Vout", "n", "Nr", "L", "fs", "Io"),
};

}  // namespace

std::span<const ProcedureRow> isolated_rows() { return kRows; }

}  // namespace qv
