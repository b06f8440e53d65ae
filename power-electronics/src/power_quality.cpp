// Procedures: line-current harmonics, power factor and THD.
// Every arithmetic step is one runtime operation, in the order and grouping
// of the formula beside it, left operand first.
#include "power_quality.hpp"

#include "builtin.hpp"
#include "numeric_helpers.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_subscript.hpp"
#include "pymath.hpp"

#include <cstdint>
#include <optional>

namespace qv {

namespace {

const PyValue k_i0 = int_value(0);
const PyValue k_i12 = int_value(12);
const PyValue k_i49 = int_value(49);

constexpr std::string_view k_circuit_message = "circuit: single-phase or three-phase";

// The circuit word is one of "single-phase" and "three-phase".
PyResult check_phase_word(const PyValue& circuit) {
    QV_TRY(PyValue words, tls_phase_words());
    QV_TRY(bool known, py_contains(words, circuit));
    return require(known, k_circuit_message);
}

// The runtime's isinstance(x, int): a bool, an int or a big int.
bool is_runtime_int(const PyValue& x) { return x.is(Tag::Bool) || x.is(Tag::Int) || x.is(Tag::BigInt); }

// The outputs of the line-current procedure.
struct LineCurrentOutputs {
    double Is, Is1, THD, PF, P, S;
};

// The steps of pe_rectifier_line_current_pf after DPF, on plain floats: the
// same operations in the same order and the same work (one unit per
// addition, subtraction, multiplication and division; none for sqrt).
// Nullopt when a value is not a float, a step would fail or the budget is
// short: the runtime steps then run and fail in their own way.
std::optional<LineCurrentOutputs> line_current_plain(bool single, const PyValue& Id, const PyValue& Vs,
                                                     const PyValue& DPF, const PyValue& sqrt2) {
    if (!all_floats({&Id, &Vs, &DPF, &sqrt2})) return std::nullopt;
    const double id = Id.as_float(), vs = Vs.as_float(), dpf = DPF.as_float(), r2 = sqrt2.as_float(),
                 pi = k_pi.as_float(), two = k_f2.as_float(), three = k_f3.as_float();
    LineCurrentOutputs o{};
    uint64_t units = 0;
    if (single) {
        // Is = Id; Is1 = ((2.0 sqrt2) Id) / pi
        o.Is = id;
        o.Is1 = ((two * r2) * id) / pi;
        // P = ((((2.0 sqrt2) Vs) DPF) Id) / pi; S = Vs Id
        o.P = ((((two * r2) * vs) * dpf) * id) / pi;
        o.S = vs * id;
        units = 3 + 6;
    } else {
        // Is = Id sqrt(2.0 / 3.0); Is1 = (sqrt(6.0) Id) / pi
        const std::optional<double> b = math_float(MathFn::Sqrt, two / three);
        const std::optional<double> c6 = math_float(MathFn::Sqrt, k_f6.as_float());
        const PyResult sqrt3 = tls_sqrt3();
        if (!b || !c6 || !sqrt3.ok() || !sqrt3.value().is(Tag::Float)) return std::nullopt;
        o.Is = id * *b;
        o.Is1 = (*c6 * id) / pi;
        // P = ((((3.0 sqrt2) Vs) DPF) Id) / pi; S = ((sqrt3 Vs) Id) sqrt(2.0 / 3.0)
        o.P = ((((three * r2) * vs) * dpf) * id) / pi;
        o.S = ((sqrt3.value().as_float() * vs) * id) * *b;
        units = 4 + 9;
    }
    // THD = sqrt(Is Is - Is1 Is1) / Is1; PF = P / S
    const std::optional<double> t = math_float(MathFn::Sqrt, (o.Is * o.Is) - (o.Is1 * o.Is1));
    if (!t || o.Is1 == 0.0 || o.S == 0.0 || !work_charge(units + 5)) return std::nullopt;
    o.THD = *t / o.Is1;
    o.PF = o.P / o.S;
    return o;
}

}  // namespace

// ---------------------------------------------------------------------------
// Line-current harmonic spectrum of a bridge rectifier
// ---------------------------------------------------------------------------

PyResult pe_rectifier_line_harmonics(PyValue circuit, PyValue Id, PyValue h) {
    QV_CHECK(check_positive_inputs("Id", {Id}));
    QV_CHECK(check_phase_word(circuit));
    // A whole number from 1 to 49; each comparison only while the parts before it hold.
    bool order_ok = is_runtime_int(h);
    if (order_ok) {
        QV_TRY(order_ok, py_le(k_i1, h));
    }
    if (order_ok) {
        QV_TRY(order_ok, py_le(h, k_i49));
    }
    QV_CHECK(require(order_ok, "the harmonic order h must be a whole number from 1 to 49"));
    // The RMS line current of order k: harmonic_current(k) as
    // line_harmonic_of(circuit, Id, k), the same value and work as calling
    // the function value line_harmonic_current(circuit, Id).
    QV_TRY(PyValue I1, line_harmonic_of(circuit, Id, k_i1));
    // sum of harmonic_current(k) ** 2 for k = 2 .. h
    PyValue sum = k_f0;
    QV_TRY(int64_t first, py_to_i64(k_i2));
    QV_TRY(PyValue end_value, py_add(h, k_i1));
    QV_TRY(int64_t end, py_to_i64(end_value));
    for (int64_t k = first; k < end; ++k) {
        QV_TRY(PyValue s, line_harmonic_of(circuit, Id, int_value(k)));
        QV_TRY(PyValue q, py_pow(s, k_i2));
        QV_TRY(sum, py_iadd(sum, q));
    }
    // Ih = harmonic_current(h); Ih_over_I1 = harmonic_current(h) / I1; THD_to_h = sqrt(sum) / I1
    QV_TRY(PyValue Ih, line_harmonic_of(circuit, Id, h));
    QV_TRY(PyValue Ih_again, line_harmonic_of(circuit, Id, h));
    QV_TRY(PyValue Ih_over_I1, py_truediv(Ih_again, I1));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, sum));
    QV_TRY(PyValue THD_to_h, py_truediv(root, I1));
    return finish_outputs(output_dict({{"Ih", Ih}, {"Ih_over_I1", Ih_over_I1}, {"THD_to_h", THD_to_h}, {"I1", I1}}));
}

// ---------------------------------------------------------------------------
// Bridge rectifier line current and power factor
// ---------------------------------------------------------------------------

PyResult pe_rectifier_line_current_pf(PyValue circuit, PyValue Id, PyValue Vs, PyValue alpha) {
    QV_CHECK(check_positive_inputs("Id and Vs", {Id, Vs}));
    QV_CHECK(check_phase_word(circuit));
    // 0 <= alpha (the int 0 on the left) and, only when that holds, alpha < pi.
    QV_TRY(bool in_range, py_le(k_i0, alpha));
    if (in_range) {
        QV_TRY(in_range, py_lt(alpha, k_pi));
    }
    QV_CHECK(require(in_range, "the firing angle must lie from 0 to 180 degrees (0 for diodes)"));
    // DPF = cos(alpha), snapped to 0.0 against 1.0
    QV_TRY(PyValue c, math_call(MathFn::Cos, alpha));
    QV_TRY(PyValue DPF, snap_to_zero(c, k_f1));
    const bool single = is_word(circuit, "single-phase");
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    if (const std::optional<LineCurrentOutputs> o = line_current_plain(single, Id, Vs, DPF, sqrt2)) {
        return finish_outputs(output_dict({{"Is_rms", float_value(o->Is)},
                                           {"Is1_rms", float_value(o->Is1)},
                                           {"THD", float_value(o->THD)},
                                           {"DPF", DPF},
                                           {"PF", float_value(o->PF)},
                                           {"P", float_value(o->P)},
                                           {"S", float_value(o->S)}}));
    }
    // (Is, Is1), held as the pair's two values (packing them into a tuple and
    // unpacking it again gives the same two values)
    PyValue Is;
    PyValue Is1;
    if (single) {
        // Is = Id; Is1 = ((2.0 sqrt2) Id) / pi
        QV_TRY(PyValue a, py_mul(k_f2, sqrt2));
        QV_TRY(PyValue b, py_mul(a, Id));
        QV_TRY(Is1, py_truediv(b, k_pi));
        Is = Id;
    } else {
        // Is = Id sqrt(2.0 / 3.0); Is1 = (sqrt(6.0) Id) / pi
        QV_TRY(PyValue a, py_truediv(k_f2, k_f3));
        QV_TRY(PyValue b, math_call(MathFn::Sqrt, a));
        QV_TRY(Is, py_mul(Id, b));
        QV_TRY(PyValue c6, math_call(MathFn::Sqrt, k_f6));
        QV_TRY(PyValue d, py_mul(c6, Id));
        QV_TRY(Is1, py_truediv(d, k_pi));
    }
    // (P, S), held as the pair's two values
    PyValue P;
    PyValue S;
    if (single) {
        // P = ((((2.0 sqrt2) Vs) DPF) Id) / pi; S = Vs Id
        QV_TRY(PyValue a, py_mul(k_f2, sqrt2));
        QV_TRY(PyValue b, py_mul(a, Vs));
        QV_TRY(PyValue c2, py_mul(b, DPF));
        QV_TRY(PyValue d, py_mul(c2, Id));
        QV_TRY(P, py_truediv(d, k_pi));
        QV_TRY(S, py_mul(Vs, Id));
    } else {
        // P = ((((3.0 sqrt2) Vs) DPF) Id) / pi; S = ((sqrt3 Vs) Id) sqrt(2.0 / 3.0)
        QV_TRY(PyValue a, py_mul(k_f3, sqrt2));
        QV_TRY(PyValue b, py_mul(a, Vs));
        QV_TRY(PyValue c3, py_mul(b, DPF));
        QV_TRY(PyValue d, py_mul(c3, Id));
        QV_TRY(P, py_truediv(d, k_pi));
        QV_TRY(PyValue sqrt3, tls_sqrt3());
        QV_TRY(PyValue e, py_mul(sqrt3, Vs));
        QV_TRY(PyValue f, py_mul(e, Id));
        QV_TRY(PyValue g, py_truediv(k_f2, k_f3));
        QV_TRY(PyValue root, math_call(MathFn::Sqrt, g));
        QV_TRY(S, py_mul(f, root));
    }
    // THD = sqrt(Is Is - Is1 Is1) / Is1
    QV_TRY(PyValue p, py_mul(Is, Is));
    QV_TRY(PyValue q, py_mul(Is1, Is1));
    QV_TRY(PyValue r, py_sub(p, q));
    QV_TRY(PyValue t, math_call(MathFn::Sqrt, r));
    QV_TRY(PyValue THD, py_truediv(t, Is1));
    // PF = P / S
    QV_TRY(PyValue PF, py_truediv(P, S));
    return finish_outputs(output_dict(
        {{"Is_rms", Is}, {"Is1_rms", Is1}, {"THD", THD}, {"DPF", DPF}, {"PF", PF}, {"P", P}, {"S", S}}));
}

// ---------------------------------------------------------------------------
// Power factor with harmonic distortion
// ---------------------------------------------------------------------------

PyResult pe_power_factor_distortion(PyValue THD, PyValue phi) {
    QV_CHECK(check_nonnegative("the THD", {THD}));
    // (-pi) / 2 <= phi and, only when that holds, phi <= pi / 2
    QV_TRY(PyValue neg_pi, py_neg(k_pi));
    QV_TRY(PyValue low, py_truediv(neg_pi, k_i2));
    QV_TRY(bool in_range, py_le(low, phi));
    if (in_range) {
        QV_TRY(PyValue high, py_truediv(k_pi, k_i2));
        QV_TRY(in_range, py_le(phi, high));
    }
    QV_CHECK(require(in_range, "the displacement angle must lie between -90 and 90 degrees"));
    // DPF = cos(phi), snapped to 0.0 against 1.0
    QV_TRY(PyValue c, math_call(MathFn::Cos, phi));
    QV_TRY(PyValue DPF, snap_to_zero(c, k_f1));
    // distortion factor = 1.0 / sqrt(1.0 + THD THD)
    QV_TRY(PyValue t, py_mul(THD, THD));
    QV_TRY(PyValue u, py_add(k_f1, t));
    QV_TRY(PyValue v, math_call(MathFn::Sqrt, u));
    QV_TRY(PyValue distortion, py_truediv(k_f1, v));
    // PF = DPF distortion factor
    QV_TRY(PyValue PF, py_mul(DPF, distortion));
    return finish_outputs(output_dict({{"DPF", DPF}, {"distortion_factor", distortion}, {"PF", PF}}));
}

// ---------------------------------------------------------------------------
// THD from harmonic values
// ---------------------------------------------------------------------------

PyResult pe_thd_from_harmonics(PyValue V1, PyValue Vh) {
    QV_CHECK(check_positive_inputs("the fundamental V1", {V1}));
    // A list of 1 to 12 values; each part only while the parts before it hold.
    bool shaped = Vh.is(Tag::List);
    if (shaped) {
        QV_TRY(PyValue n, py_len(Vh));
        QV_TRY(shaped, py_le(k_i1, n));
        if (shaped) {
            QV_TRY(shaped, py_le(n, k_i12));
        }
    }
    QV_CHECK(require(shaped, "give 1 to 12 harmonic values"));
    // Every entry a finite number at least 0; the first that is not ends the call.
    QV_CHECK(check_each_nonnegative("every harmonic value", Vh));
    // sum_sq = ((0.0 + Vh[0] Vh[0]) + Vh[1] Vh[1]) + ...
    PyValue sum_sq = k_f0;
    {
        QV_TRY(PyIter walk, py_iter(Vh));
        while (std::optional<PyValue> entry = py_iter_next(walk)) {
            QV_TRY(PyValue square, py_mul(*entry, *entry));
            QV_TRY(sum_sq, py_iadd(sum_sq, square));
        }
    }
    // THD = sqrt(sum_sq) / V1
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, sum_sq));
    QV_TRY(PyValue THD, py_truediv(root, V1));
    // Vrms = sqrt(V1 V1 + sum_sq)
    QV_TRY(PyValue v1_sq, py_mul(V1, V1));
    QV_TRY(PyValue total, py_add(v1_sq, sum_sq));
    QV_TRY(PyValue Vrms, math_call(MathFn::Sqrt, total));
    // THD_pct = 100.0 THD; distortion factor = V1 / Vrms
    QV_TRY(PyValue THD_pct, py_mul(k_f100, THD));
    QV_TRY(PyValue distortion, py_truediv(V1, Vrms));
    return finish_outputs(
        output_dict({{"THD", THD}, {"THD_pct", THD_pct}, {"Vrms", Vrms}, {"distortion_factor", distortion}}));
}

namespace {

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_power_factor_distortion>("pe_power_factor_distortion", "THD", "phi"),
    procedure_row<pe_rectifier_line_current_pf>("pe_rectifier_line_current_pf", "circuit", "Id", "Vs", "alpha"),
    procedure_row<pe_rectifier_line_harmonics>("pe_rectifier_line_harmonics", "circuit", "Id", "h"),
    procedure_row<pe_thd_from_harmonics>("pe_thd_from_harmonics", "V1", "Vh"),
};

}  // namespace

std::span<const ProcedureRow> power_quality_rows() { return kRows; }

}  // namespace qv
