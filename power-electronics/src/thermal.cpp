// Procedures: heat sinks and Foster thermal networks.
// Every arithmetic step is one runtime operation, in the order and grouping
// of the formula beside it, left operand first.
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
#include <utility>

namespace qv {

namespace {

const PyValue k_i12 = int_value(12);

// The three running sums of the periodic pulse train, on floats.
struct PulseSums {
    double dT_peak, dT_min, Rth;
};

// The loop body of pe_foster_periodic_pulses for one element on floats: the
// same float operations in the same order as its runtime steps, charging the
// same 14 work units (one per addition, subtraction, multiplication and
// division; none for negation and math calls). Nullopt when a value is not a
// float, a step would fail or the budget is short: the runtime steps then
// run and fail in their own way.
std::optional<PulseSums> periodic_pulse_step(const PyValue& Ri, const PyValue& taui, const PyValue& P,
                                             const PyValue& tp, const PyValue& T, const PulseSums& sums) {
    if (!Ri.is(Tag::Float) || !taui.is(Tag::Float) || !P.is(Tag::Float) || !tp.is(Tag::Float) ||
        !T.is(Tag::Float)) {
        return std::nullopt;
    }
    const double r = Ri.as_float(), tau = taui.as_float(), p = P.as_float(), t_on = tp.as_float(),
                 t_period = T.as_float();
    if (tau == 0.0) return std::nullopt;
    const std::optional<double> on_m1 = math_float(MathFn::Expm1, -t_on / tau);
    if (!on_m1) return std::nullopt;
    const double a = -*on_m1;
    const std::optional<double> period_m1 = math_float(MathFn::Expm1, -t_period / tau);
    if (!period_m1) return std::nullopt;
    const double b = -*period_m1;
    if (b == 0.0) return std::nullopt;
    const double peak_term = ((p * r) * a) / b;
    const std::optional<double> off_decay = math_float(MathFn::Exp, -(t_period - t_on) / tau);
    if (!off_decay) return std::nullopt;
    const double min_term = (((p * r) * a) * *off_decay) / b;
    if (!work_charge(14)) return std::nullopt;
    return PulseSums{sums.dT_peak + peak_term, sums.dT_min + min_term, sums.Rth + r};
}

// The running sums of the Foster network's terms.
struct FosterSums {
    double Zth;
    double Rth;
};

// One element of the Foster sums on plain floats: the same operations in
// the same order as the runtime steps in pe_foster_transient_thermal and the
// same 5 work units (one per subtraction, multiplication, division and sum;
// none for the negation and exp). Nullopt when a value is not a float, a
// step would fail or the budget is short: the runtime steps then run and
// fail in their own way.
std::optional<FosterSums> foster_step(const PyValue& Ri, const PyValue& taui, const PyValue& tp,
                                      const PyValue& Zth, const PyValue& Rth) {
    if (!Ri.is(Tag::Float) || !taui.is(Tag::Float) || !tp.is(Tag::Float) || !Zth.is(Tag::Float) ||
        !Rth.is(Tag::Float)) {
        return std::nullopt;
    }
    const double r = Ri.as_float(), tau = taui.as_float();
    if (tau == 0.0) return std::nullopt;
    const std::optional<double> decay = math_float(MathFn::Exp, -tp.as_float() / tau);
    if (!decay || !work_charge(5)) return std::nullopt;
    const double term = r * (k_f1.as_float() - *decay);
    return FosterSums{Zth.as_float() + term, Rth.as_float() + r};
}

}  // namespace

// ---------------------------------------------------------------------------
// Several devices on one isothermal heat sink
// ---------------------------------------------------------------------------

PyResult pe_thermal_shared_heatsink(PyValue P, PyValue Rjc, PyValue Rcs, PyValue Rsa, PyValue Ta) {
    // A list of 1 to 12 losses; each part only while the parts before it hold.
    bool shaped = P.is(Tag::List);
    if (shaped) {
        QV_TRY(PyValue n, py_len(P));
        QV_TRY(shaped, py_le(k_i1, n));
        if (shaped) {
            QV_TRY(shaped, py_le(n, k_i12));
        }
    }
    QV_CHECK(require(shaped, "give 1 to 12 device losses"));
    // Every loss a finite number at least 0, before the resistances.
    QV_CHECK(check_each_nonnegative("every device loss", P));
    QV_CHECK(check_positive_inputs("the thermal resistances and Ta", {Rjc, Rcs, Rsa, Ta}));
    // P_total = ((0.0 + P[0]) + P[1]) + ...
    PyValue P_total = k_f0;
    {
        QV_TRY(PyIter walk, py_iter(P));
        while (std::optional<PyValue> p = py_iter_next(walk)) {
            QV_TRY(P_total, py_iadd(P_total, *p));
        }
    }
    // Ts = Ta + (Rsa P_total)
    QV_TRY(PyValue sink_rise, py_mul(Rsa, P_total));
    QV_TRY(PyValue Ts, py_add(Ta, sink_rise));
    // Tj[k] = Ts + P[k] (Rjc + Rcs), the sum formed anew for every device
    ValueVec junctions;
    junctions.reserve(P.seq()->items.size());
    {
        QV_TRY(PyIter walk, py_iter(P));
        while (std::optional<PyValue> p = py_iter_next(walk)) {
            QV_TRY(PyValue r, py_add(Rjc, Rcs));
            QV_TRY(PyValue rise, py_mul(*p, r));
            QV_TRY(PyValue t, py_add(Ts, rise));
            push_value(junctions, std::move(t));
        }
    }
    const PyValue Tj = list_value(std::move(junctions));
    // Tj_max = max(Tj); Tj_max_C = max(Tj) - 273.15, the maximum taken again
    QV_TRY(PyValue Tj_max, py_min_max({&Tj, 1}, true));
    QV_TRY(PyValue hottest, py_min_max({&Tj, 1}, true));
    QV_TRY(PyValue offset, tls_kelvin_offset());
    QV_TRY(PyValue Tj_max_C, py_sub(hottest, offset));
    return finish_outputs(
        output_dict({{"P_total", P_total}, {"Ts", Ts}, {"Tj", Tj}, {"Tj_max", Tj_max}, {"Tj_max_C", Tj_max_C}}));
}

// ---------------------------------------------------------------------------
// Foster network: one pulse
// ---------------------------------------------------------------------------

PyResult pe_foster_transient_thermal(PyValue R, PyValue tau, PyValue P, PyValue tp) {
    QV_CHECK(check_foster_network(R, tau));
    QV_CHECK(check_positive_inputs("P and tp", {P, tp}));
    PyValue Zth = k_f0;
    PyValue Rth_total = k_f0;
    QV_TRY(PyValue n, py_len(R));
    QV_TRY(int64_t count, py_to_i64(n));
    for (int64_t i = 0; i < count; ++i) {
        const PyValue index = int_value(i);
        QV_TRY(PyValue Ri, py_getitem(R, index));
        QV_TRY(PyValue taui, py_getitem(tau, index));
        if (const std::optional<FosterSums> sums = foster_step(Ri, taui, tp, Zth, Rth_total)) {
            Zth = float_value(sums->Zth);
            Rth_total = float_value(sums->Rth);
            continue;
        }
        // x = (-tp) / tau[i]
        QV_TRY(PyValue neg_tp, py_neg(tp));
        QV_TRY(PyValue x, py_truediv(neg_tp, taui));
        // Zth += R[i] (1.0 - exp(x))
        QV_TRY(PyValue decay, math_call(MathFn::Exp, x));
        QV_TRY(PyValue charged, py_sub(k_f1, decay));
        QV_TRY(PyValue term, py_mul(Ri, charged));
        QV_TRY(Zth, py_iadd(Zth, term));
        // Rth_total += R[i]
        QV_TRY(Rth_total, py_iadd(Rth_total, Ri));
    }
    // dTj = P Zth; dTj_steady = P Rth_total
    QV_TRY(PyValue dTj, py_mul(P, Zth));
    QV_TRY(PyValue dTj_steady, py_mul(P, Rth_total));
    return finish_outputs(
        output_dict({{"Zth", Zth}, {"dTj", dTj}, {"Rth_total", Rth_total}, {"dTj_steady", dTj_steady}}));
}

// ---------------------------------------------------------------------------
// Foster network: periodic steady state of a pulse train
// ---------------------------------------------------------------------------

PyResult pe_foster_periodic_pulses(PyValue R, PyValue tau, PyValue P, PyValue tp, PyValue T) {
    QV_CHECK(check_foster_network(R, tau));
    QV_CHECK(check_positive_inputs("P, tp and T", {P, tp, T}));
    QV_TRY(bool shorter, py_lt(tp, T));
    QV_CHECK(require(shorter, "the pulse must be shorter than the period"));
    PyValue dT_peak = k_f0;
    PyValue dT_min = k_f0;
    PyValue Rth = k_f0;
    QV_TRY(PyValue n, py_len(R));
    QV_TRY(int64_t count, py_to_i64(n));
    for (int64_t i = 0; i < count; ++i) {
        const PyValue index = int_value(i);
        QV_TRY(PyValue Ri, py_getitem(R, index));
        QV_TRY(PyValue taui, py_getitem(tau, index));
        if (dT_peak.is(Tag::Float) && dT_min.is(Tag::Float) && Rth.is(Tag::Float)) {
            const PulseSums sums{dT_peak.as_float(), dT_min.as_float(), Rth.as_float()};
            if (const std::optional<PulseSums> next = periodic_pulse_step(Ri, taui, P, tp, T, sums)) {
                dT_peak = float_value(next->dT_peak);
                dT_min = float_value(next->dT_min);
                Rth = float_value(next->Rth);
                continue;
            }
        }
        // a = -expm1((-tp) / tau[i]): 1 - e^(-tp/tau) at full accuracy
        QV_TRY(PyValue neg_tp, py_neg(tp));
        QV_TRY(PyValue on_ratio, py_truediv(neg_tp, taui));
        QV_TRY(PyValue on_m1, math_call(MathFn::Expm1, on_ratio));
        QV_TRY(PyValue a, py_neg(on_m1));
        // b = -expm1((-T) / tau[i])
        QV_TRY(PyValue neg_T, py_neg(T));
        QV_TRY(PyValue period_ratio, py_truediv(neg_T, taui));
        QV_TRY(PyValue period_m1, math_call(MathFn::Expm1, period_ratio));
        QV_TRY(PyValue b, py_neg(period_m1));
        // dT_peak += ((P R[i]) a) / b
        QV_TRY(PyValue PR, py_mul(P, Ri));
        QV_TRY(PyValue PRa, py_mul(PR, a));
        QV_TRY(PyValue peak_term, py_truediv(PRa, b));
        QV_TRY(dT_peak, py_iadd(dT_peak, peak_term));
        // dT_min += (((P R[i]) a) exp((-(T - tp)) / tau[i])) / b
        QV_TRY(PyValue PR_again, py_mul(P, Ri));
        QV_TRY(PyValue PRa_again, py_mul(PR_again, a));
        QV_TRY(PyValue off_time, py_sub(T, tp));
        QV_TRY(PyValue neg_off, py_neg(off_time));
        QV_TRY(PyValue off_ratio, py_truediv(neg_off, taui));
        QV_TRY(PyValue off_decay, math_call(MathFn::Exp, off_ratio));
        QV_TRY(PyValue decayed, py_mul(PRa_again, off_decay));
        QV_TRY(PyValue min_term, py_truediv(decayed, b));
        QV_TRY(dT_min, py_iadd(dT_min, min_term));
        // Rth += R[i]
        QV_TRY(Rth, py_iadd(Rth, Ri));
    }
    // dT_avg = ((P Rth) tp) / T
    QV_TRY(PyValue PRth, py_mul(P, Rth));
    QV_TRY(PyValue energy, py_mul(PRth, tp));
    QV_TRY(PyValue dT_avg, py_truediv(energy, T));
    // ripple = dT_peak - dT_min, from the unrounded sums
    QV_TRY(PyValue ripple, py_sub(dT_peak, dT_min));
    return finish_outputs(
        output_dict({{"dT_peak", dT_peak}, {"dT_min", dT_min}, {"dT_avg", dT_avg}, {"ripple", ripple}}));
}

namespace {

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_foster_periodic_pulses>("pe_foster_periodic_pulses", "R", "tau", "P", "tp", "T"),
    procedure_row<pe_foster_transient_thermal>("pe_foster_transient_thermal", "R", "tau", "P", "tp"),
    procedure_row<pe_thermal_shared_heatsink>("pe_thermal_shared_heatsink", "P", "Rjc", "Rcs", "Rsa", "Ta"),
};

}  // namespace

std::span<const ProcedureRow> thermal_rows() { return kRows; }

}  // namespace qv
