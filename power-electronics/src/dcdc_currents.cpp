// Procedures: buck component currents and interleaved ripple. Every
// arithmetic step is one runtime operation, in the order and grouping of the
// formula beside it.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "pymath.hpp"

namespace qv {

namespace {

// Switch, diode, inductor and input-capacitor currents of a buck converter
// in continuous conduction: D, I_sw_avg, I_sw_rms, I_d_avg, I_d_rms,
// I_L_rms, I_pk, I_cin_rms.
PyResult pe_buck_component_currents(PyValue Vin, PyValue Vout, PyValue Io, PyValue L, PyValue fs) {
    QV_CHECK(check_positive_inputs("Vin, Vout, Io, L and fs", {Vin, Vout, Io, L, fs}));
    // D and dI, the peak-to-peak inductor ripple
    QV_TRY(BuckRipple ripple, buck_duty_and_ripple(Vin, Vout, L, fs));
    PyValue D = std::move(ripple.D);
    PyValue dI = std::move(ripple.dIL);
    // valley current Io - dI/2.0 against the scale Io
    QV_TRY(PyValue half, py_truediv(dI, k_f2));
    QV_TRY(PyValue valley, py_sub(Io, half));
    QV_CHECK(check_ccm(valley, Io));
    // Q = (Io Io) + ((dI dI) / 12.0), the mean square inductor current
    QV_TRY(PyValue io_sq, py_mul(Io, Io));
    QV_TRY(PyValue di_sq, py_mul(dI, dI));
    QV_TRY(PyValue ripple_sq, py_truediv(di_sq, k_f12));
    QV_TRY(PyValue Q, py_add(io_sq, ripple_sq));
    // I_sw_rms = sqrt(D Q)
    QV_TRY(PyValue sw_sq, py_mul(D, Q));
    QV_TRY(PyValue I_sw_rms, math_call(MathFn::Sqrt, sw_sq));
    // I_sw_avg = D Io
    QV_TRY(PyValue I_sw_avg, py_mul(D, Io));
    // I_d_avg = (1.0 - D) Io
    QV_TRY(PyValue off, py_sub(k_f1, D));
    QV_TRY(PyValue I_d_avg, py_mul(off, Io));
    // I_d_rms = sqrt((1.0 - D) Q)
    QV_TRY(PyValue off_again, py_sub(k_f1, D));
    QV_TRY(PyValue d_sq, py_mul(off_again, Q));
    QV_TRY(PyValue I_d_rms, math_call(MathFn::Sqrt, d_sq));
    // I_L_rms = sqrt(Q)
    QV_TRY(PyValue I_L_rms, math_call(MathFn::Sqrt, Q));
    // I_pk = Io + dI/2.0
    QV_TRY(PyValue half_pk, py_truediv(dI, k_f2));
    QV_TRY(PyValue I_pk, py_add(Io, half_pk));
    // I_cin_rms = sqrt((D Q) - (D Io) ** 2); D Q is formed again rather than
    // squaring I_sw_rms, so no rounding of the first root enters.
    QV_TRY(PyValue sw_sq_again, py_mul(D, Q));
    QV_TRY(PyValue dc_in, py_mul(D, Io));
    QV_TRY(PyValue dc_in_sq, py_pow(dc_in, k_i2));
    QV_TRY(PyValue cin_sq, py_sub(sw_sq_again, dc_in_sq));
    QV_TRY(PyValue I_cin_rms, math_call(MathFn::Sqrt, cin_sq));
    return finish_outputs(output_dict({{"D", D},
                                       {"I_sw_avg", I_sw_avg},
                                       {"I_sw_rms", I_sw_rms},
                                       {"I_d_avg", I_d_avg},
                                       {"I_d_rms", I_d_rms},
                                       {"I_L_rms", I_L_rms},
                                       {"I_pk", I_pk},
                                       {"I_cin_rms", I_cin_rms}}));
}

// True for the runtime's ints (a bool counts as one); a float, even a whole
// one, does not.
bool is_integer_value(const PyValue& v) {
    return v.is(Tag::Bool) || v.is(Tag::Int) || v.is(Tag::BigInt);
}

// N interleaved buck phases feeding one output: D, dI_phase, dI_total,
// cancellation, f_ripple. The phase count is tested before anything else.
PyResult pe_interleaved_buck_ripple(PyValue N, PyValue Vin, PyValue Vout, PyValue L, PyValue fs) {
    // N is an int with 2 <= N <= 12 (the first false step decides).
    bool phases_ok = is_integer_value(N);
    if (phases_ok) {
        QV_TRY(phases_ok, py_le(k_i2, N));
    }
    if (phases_ok) {
        const PyValue twelve = int_value(12);
        QV_TRY(phases_ok, py_le(N, twelve));
    }
    QV_CHECK(require(phases_ok, "N must be a whole number of phases from 2 to 12"));
    QV_CHECK(check_positive_inputs("Vin, Vout, L and fs", {Vin, Vout, L, fs}));
    // D and dI_phase, the ripple of one phase
    QV_TRY(BuckRipple ripple, buck_duty_and_ripple(Vin, Vout, L, fs));
    PyValue D = std::move(ripple.D);
    PyValue dI_phase = std::move(ripple.dIL);
    // m = floor(N D), an int
    QV_TRY(PyValue nd, py_mul(N, D));
    QV_TRY(PyValue m, math_call(MathFn::Floor, nd));
    // a = N (D - m/N)
    QV_TRY(PyValue m_over_n, py_truediv(m, N));
    QV_TRY(PyValue below, py_sub(D, m_over_n));
    QV_TRY(PyValue a, py_mul(N, below));
    // b = ((m + 1) / N) - D
    QV_TRY(PyValue m_next, py_add(m, k_i1));
    QV_TRY(PyValue next_over_n, py_truediv(m_next, N));
    QV_TRY(PyValue b, py_sub(next_over_n, D));
    // ratio = (a b) / (D (1.0 - D))
    QV_TRY(PyValue ab, py_mul(a, b));
    QV_TRY(PyValue off, py_sub(k_f1, D));
    QV_TRY(PyValue single, py_mul(D, off));
    QV_TRY(PyValue ratio, py_truediv(ab, single));
    // Zero when N D is a whole number, rounding noise included.
    QV_TRY(PyValue cancellation, snap_to_zero(ratio, k_f1));
    // dI_total = cancellation dI_phase; f_ripple = N fs
    QV_TRY(PyValue dI_total, py_mul(cancellation, dI_phase));
    QV_TRY(PyValue f_ripple, py_mul(N, fs));
    return finish_outputs(output_dict({{"D", D},
                                       {"dI_phase", dI_phase},
                                       {"dI_total", dI_total},
                                       {"cancellation", cancellation},
                                       {"f_ripple", f_ripple}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_buck_component_currents>("pe_buck_component_currents", "Vin", "Vout", "Io", "L", "fs"),
    procedure_row<pe_interleaved_buck_ripple>("pe_interleaved_buck_ripple", "N", "Vin", "Vout", "L", "fs"),
};

}  // namespace

std::span<const ProcedureRow> dcdc_currents_rows() { return kRows; }

}  // namespace qv
