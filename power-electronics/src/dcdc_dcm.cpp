// Procedures: discontinuous conduction and the critical inductance. Every
// arithmetic step is one runtime operation, in the order and grouping of the
// formula beside it.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "pymath.hpp"

namespace qv {

namespace {

// Buck in discontinuous conduction: K, M, Vout, D2, I_pk, Io.
PyResult pe_buck_dcm(PyValue Vin, PyValue L, PyValue fs, PyValue R, PyValue D) {
    QV_TRY(PyValue K, dcm_common(Vin, L, fs, R, D));
    // K < 1.0 - D
    QV_TRY(PyValue bound, py_sub(k_f1, D));
    QV_TRY(bool discontinuous, py_lt(K, bound));
    QV_CHECK(require(discontinuous,
                     "K = 2L/(R Ts) >= 1 - D: the converter is in continuous conduction (use the CCM capability)"));
    // M = 2.0 / (1.0 + sqrt(1.0 + (4.0 K) / (D D)))
    QV_TRY(PyValue four_k, py_mul(k_f4, K));
    QV_TRY(PyValue d_sq, py_mul(D, D));
    QV_TRY(PyValue q, py_truediv(four_k, d_sq));
    QV_TRY(PyValue inner, py_add(k_f1, q));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, inner));
    QV_TRY(PyValue den, py_add(k_f1, root));
    QV_TRY(PyValue M, py_truediv(k_f2, den));
    // Vout = M Vin
    QV_TRY(PyValue Vout, py_mul(M, Vin));
    // D2 = (D (1.0 - M)) / M
    QV_TRY(PyValue m_off, py_sub(k_f1, M));
    QV_TRY(PyValue d_m_off, py_mul(D, m_off));
    QV_TRY(PyValue D2, py_truediv(d_m_off, M));
    // I_pk = ((Vin - Vout) D) / (L fs)
    QV_TRY(PyValue drop, py_sub(Vin, Vout));
    QV_TRY(PyValue volt_time, py_mul(drop, D));
    QV_TRY(PyValue l_fs, py_mul(L, fs));
    QV_TRY(PyValue I_pk, py_truediv(volt_time, l_fs));
    // Io = Vout / R
    QV_TRY(PyValue Io, py_truediv(Vout, R));
    return finish_outputs(
        output_dict({{"K", K}, {"M", M}, {"Vout", Vout}, {"D2", D2}, {"I_pk", I_pk}, {"Io", Io}}));
}

// Boost in discontinuous conduction: K, M, Vout, D2, I_pk, Io.
PyResult pe_boost_dcm(PyValue Vin, PyValue L, PyValue fs, PyValue R, PyValue D) {
    QV_TRY(PyValue K, dcm_common(Vin, L, fs, R, D));
    // K < D ((1.0 - D) ** 2)
    QV_TRY(PyValue off, py_sub(k_f1, D));
    QV_TRY(PyValue off_sq, py_pow(off, k_i2));
    QV_TRY(PyValue bound, py_mul(D, off_sq));
    QV_TRY(bool discontinuous, py_lt(K, bound));
    QV_CHECK(require(discontinuous,
                     "K = 2L/(R Ts) >= D (1 - D)^2: the converter is in continuous conduction (use the CCM capability)"));
    // M = (1.0 + sqrt(1.0 + ((4.0 D) D) / K)) / 2.0
    QV_TRY(PyValue four_d, py_mul(k_f4, D));
    QV_TRY(PyValue four_d_sq, py_mul(four_d, D));
    QV_TRY(PyValue q, py_truediv(four_d_sq, K));
    QV_TRY(PyValue inner, py_add(k_f1, q));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, inner));
    QV_TRY(PyValue num, py_add(k_f1, root));
    QV_TRY(PyValue M, py_truediv(num, k_f2));
    // Vout = M Vin
    QV_TRY(PyValue Vout, py_mul(M, Vin));
    // D2 = D / (M - 1.0)
    QV_TRY(PyValue m_less, py_sub(M, k_f1));
    QV_TRY(PyValue D2, py_truediv(D, m_less));
    // I_pk = (Vin D) / (L fs)
    QV_TRY(PyValue volt_time, py_mul(Vin, D));
    QV_TRY(PyValue l_fs, py_mul(L, fs));
    QV_TRY(PyValue I_pk, py_truediv(volt_time, l_fs));
    // Io = Vout / R
    QV_TRY(PyValue Io, py_truediv(Vout, R));
    return finish_outputs(
        output_dict({{"K", K}, {"M", M}, {"Vout", Vout}, {"D2", D2}, {"I_pk", I_pk}, {"Io", Io}}));
}

// Buck-boost in discontinuous conduction (Vout is the magnitude of the
// inverted output): K, M, Vout, D2, I_pk, Io.
PyResult pe_buck_boost_dcm(PyValue Vin, PyValue L, PyValue fs, PyValue R, PyValue D) {
    QV_TRY(PyValue K, dcm_common(Vin, L, fs, R, D));
    // K < (1.0 - D) ** 2
    QV_TRY(PyValue off, py_sub(k_f1, D));
    QV_TRY(PyValue bound, py_pow(off, k_i2));
    QV_TRY(bool discontinuous, py_lt(K, bound));
    QV_CHECK(require(discontinuous,
                     "K = 2L/(R Ts) >= (1 - D)^2: the converter is in continuous conduction (use the CCM capability)"));
    // M = D / sqrt(K)
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, K));
    QV_TRY(PyValue M, py_truediv(D, root));
    // Vout = M Vin
    QV_TRY(PyValue Vout, py_mul(M, Vin));
    // D2 = sqrt(K), taken again here
    QV_TRY(PyValue D2, math_call(MathFn::Sqrt, K));
    // I_pk = (Vin D) / (L fs)
    QV_TRY(PyValue volt_time, py_mul(Vin, D));
    QV_TRY(PyValue l_fs, py_mul(L, fs));
    QV_TRY(PyValue I_pk, py_truediv(volt_time, l_fs));
    // Io = Vout / R
    QV_TRY(PyValue Io, py_truediv(Vout, R));
    return finish_outputs(
        output_dict({{"K", K}, {"M", M}, {"Vout", Vout}, {"D2", D2}, {"I_pk", I_pk}, {"Io", Io}}));
}

// Critical inductance at the boundary of continuous conduction for a buck,
// boost or buck-boost: D, L_crit, Io.
PyResult pe_critical_inductance(PyValue topology, PyValue Vin, PyValue Vout, PyValue fs, PyValue R) {
    QV_CHECK(check_positive_inputs("Vin, Vout, fs and R", {Vin, Vout, fs, R}));
    QV_TRY(PyValue words, tls_dcdc_topologies());
    QV_TRY(bool known, py_contains(words, topology));
    QV_CHECK(require(known, "topology: buck, boost or buck-boost"));
    PyValue D;
    PyValue L_crit;
    if (is_word(topology, "buck")) {
        QV_TRY(bool step_down, py_lt(Vout, Vin));
        QV_CHECK(require(step_down, "a buck converter needs Vout < Vin"));
        // D = Vout / Vin
        QV_TRY(D, py_truediv(Vout, Vin));
        // L_crit = ((1.0 - D) R) / (2.0 fs)
        QV_TRY(PyValue off, py_sub(k_f1, D));
        QV_TRY(PyValue num, py_mul(off, R));
        QV_TRY(PyValue den, py_mul(k_f2, fs));
        QV_TRY(L_crit, py_truediv(num, den));
    } else if (is_word(topology, "boost")) {
        QV_TRY(bool step_up, py_lt(Vin, Vout));
        QV_CHECK(require(step_up, "a boost converter needs Vout > Vin"));
        // D = 1.0 - Vin / Vout
        QV_TRY(PyValue ratio, py_truediv(Vin, Vout));
        QV_TRY(D, py_sub(k_f1, ratio));
        // L_crit = ((D ((1.0 - D) ** 2)) R) / (2.0 fs)
        QV_TRY(PyValue off, py_sub(k_f1, D));
        QV_TRY(PyValue off_sq, py_pow(off, k_i2));
        QV_TRY(PyValue shape, py_mul(D, off_sq));
        QV_TRY(PyValue num, py_mul(shape, R));
        QV_TRY(PyValue den, py_mul(k_f2, fs));
        QV_TRY(L_crit, py_truediv(num, den));
    } else {
        // buck-boost: any positive pair of voltages.
        // D = Vout / (Vin + Vout)
        QV_TRY(PyValue total, py_add(Vin, Vout));
        QV_TRY(D, py_truediv(Vout, total));
        // L_crit = (((1.0 - D) ** 2) R) / (2.0 fs)
        QV_TRY(PyValue off, py_sub(k_f1, D));
        QV_TRY(PyValue off_sq, py_pow(off, k_i2));
        QV_TRY(PyValue num, py_mul(off_sq, R));
        QV_TRY(PyValue den, py_mul(k_f2, fs));
        QV_TRY(L_crit, py_truediv(num, den));
    }
    // Io = Vout / R
    QV_TRY(PyValue Io, py_truediv(Vout, R));
    return finish_outputs(output_dict({{"D", D}, {"L_crit", L_crit}, {"Io", Io}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_boost_dcm>("pe_boost_dcm", "Vin", "L", "fs", "R", "D"),
    procedure_row<pe_buck_boost_dcm>("pe_buck_boost_dcm", "Vin", "L", "fs", "R", "D"),
    procedure_row<pe_buck_dcm>("pe_buck_dcm", "Vin", "L", "fs", "R", "D"),
    procedure_row<pe_critical_inductance>("pe_critical_inductance", "topology", "Vin", "Vout", "fs", "R"),
};

}  // namespace

std::span<const ProcedureRow> dcdc_dcm_rows() { return kRows; }

}  // namespace qv
