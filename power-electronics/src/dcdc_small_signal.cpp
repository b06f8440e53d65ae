// Procedures: conversion ratio and averaged small-signal model. Every
// arithmetic step is one runtime operation, in the order and grouping of the
// formula beside it.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "pymath.hpp"

namespace qv {

namespace {

// Ideal conversion ratio of five topologies: M, Vout (magnitude), polarity.
PyResult pe_conversion_ratio(PyValue topology, PyValue Vin, PyValue D) {
    QV_CHECK(check_positive_inputs("Vin", {Vin}));
    QV_CHECK(check_unit_interval("the duty cycle D", D));
    QV_TRY(PyValue words, ratio_topologies());
    QV_TRY(bool known, py_contains(words, topology));
    QV_CHECK(require(known, "topology: buck, boost, buck-boost, Cuk or SEPIC"));

    PyValue M;
    if (is_word(topology, "buck")) {
        // M = D
        M = D;
    } else if (is_word(topology, "boost")) {
        // M = 1.0 / (1.0 - D)
        QV_TRY(PyValue off, py_sub(k_f1, D));
        QV_TRY(PyValue ratio, py_truediv(k_f1, off));
        M = ratio;
    } else {
        // buck-boost, Cuk, SEPIC: M = D / (1.0 - D)
        QV_TRY(PyValue off, py_sub(k_f1, D));
        QV_TRY(PyValue ratio, py_truediv(D, off));
        M = ratio;
    }

    // topology in ("buck-boost", "Cuk"): a str compared with the two words in
    // place; any other kind against the tuple, made afresh.
    bool inverted = false;
    if (topology.is(Tag::Str)) {
        inverted = is_word(topology, "buck-boost") || is_word(topology, "Cuk");
    } else {
        PyValue inverting = tuple_from_vec({str_value("buck-boost"), str_value("Cuk")});
        QV_TRY(inverted, py_contains(inverting, topology));
    }
    PyValue polarity = str_value(inverted ? "inverted" : "same");

    // Vout = M Vin, from the unrounded M
    QV_TRY(PyValue Vout, py_mul(M, Vin));
    return finish_outputs(output_dict({{"M", M}, {"Vout", Vout}, {"polarity", polarity}}));
}

// Control-to-output transfer function of an ideal buck, boost or buck-boost
// in continuous conduction: Gvd0, f0, Q, f_rhpz, rhp_zero.
PyResult pe_converter_small_signal(PyValue topology, PyValue Vin, PyValue D, PyValue L, PyValue C, PyValue R) {
    QV_CHECK(check_positive_inputs("Vin, L, C and R", {Vin, L, C, R}));
    QV_CHECK(check_unit_interval("the duty cycle D", D));
    QV_TRY(PyValue words, tls_dcdc_topologies());
    QV_TRY(bool known, py_contains(words, topology));
    QV_CHECK(require(known, "topology: buck, boost or buck-boost"));

    // D' = 1.0 - D, formed before the topology is looked at
    QV_TRY(PyValue Dp, py_sub(k_f1, D));

    PyValue Gvd0, w0, Q, wz;
    if (is_word(topology, "buck")) {
        // Gvd0 = Vin
        Gvd0 = Vin;
        // w0 = 1.0 / sqrt(L C)
        QV_TRY(PyValue lc, py_mul(L, C));
        QV_TRY(PyValue root_lc, math_call(MathFn::Sqrt, lc));
        QV_TRY(PyValue w, py_truediv(k_f1, root_lc));
        w0 = w;
        // Q = R sqrt(C / L)
        QV_TRY(PyValue c_over_l, py_truediv(C, L));
        QV_TRY(PyValue root_cl, math_call(MathFn::Sqrt, c_over_l));
        QV_TRY(PyValue q, py_mul(R, root_cl));
        Q = q;
        // no right-half-plane zero
        wz = k_f0;
    } else {
        const bool boost = is_word(topology, "boost");
        // Gvd0 = Vin / (D' D')
        QV_TRY(PyValue dp_sq, py_mul(Dp, Dp));
        QV_TRY(PyValue gain, py_truediv(Vin, dp_sq));
        Gvd0 = gain;
        // w0 = D' / sqrt(L C)
        QV_TRY(PyValue lc, py_mul(L, C));
        QV_TRY(PyValue root_lc, math_call(MathFn::Sqrt, lc));
        QV_TRY(PyValue w, py_truediv(Dp, root_lc));
        w0 = w;
        // Q = (D' R) sqrt(C / L)
        QV_TRY(PyValue dp_r, py_mul(Dp, R));
        QV_TRY(PyValue c_over_l, py_truediv(C, L));
        QV_TRY(PyValue root_cl, math_call(MathFn::Sqrt, c_over_l));
        QV_TRY(PyValue q, py_mul(dp_r, root_cl));
        Q = q;
        // boost: wz = ((D' D') R) / L; buck-boost: wz = ((D' D') R) / (D L)
        QV_TRY(PyValue dp_sq_z, py_mul(Dp, Dp));
        QV_TRY(PyValue num, py_mul(dp_sq_z, R));
        if (boost) {
            QV_TRY(PyValue z, py_truediv(num, L));
            wz = z;
        } else {
            QV_TRY(PyValue d_l, py_mul(D, L));
            QV_TRY(PyValue z, py_truediv(num, d_l));
            wz = z;
        }
    }

    // f0 = w0 / (2 pi); f_rhpz = wz / (2 pi), 2 pi fetched for each
    QV_TRY(PyValue two_pi_0, tls_two_pi());
    QV_TRY(PyValue f0, py_truediv(w0, two_pi_0));
    QV_TRY(PyValue two_pi_z, tls_two_pi());
    QV_TRY(PyValue f_rhpz, py_truediv(wz, two_pi_z));
    PyValue rhp_zero = str_value(is_word(topology, "buck") ? "none" : "present");
    return finish_outputs(output_dict(
        {{"Gvd0", Gvd0}, {"f0", f0}, {"Q", Q}, {"f_rhpz", f_rhpz}, {"rhp_zero", rhp_zero}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_conversion_ratio>("pe_conversion_ratio", "topology", "Vin", "D"),
    procedure_row<pe_converter_small_signal>("pe_converter_small_signal", "topology", "Vin", "D", "L", "C", "R"),
};

}  // namespace

std::span<const ProcedureRow> dcdc_small_signal_rows() { return kRows; }

}  // namespace qv
