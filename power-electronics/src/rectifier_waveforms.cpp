// Procedures: capacitor-input filter, half-wave RL rectifier, pulse train.
// Every arithmetic step is one runtime operation, in the order and grouping
// of the formula beside it, left operand first.
#include "rectifier_waveforms.hpp"

#include "builtin.hpp"
#include "numeric_helpers.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_subscript.hpp"
#include "pymath.hpp"

#include <optional>

namespace qv {

namespace {

const PyValue k_i0 = int_value(0);

// Which sign of the residual at the midpoint moves the lower end up.
enum class LowerEndMoves { WhenNegative, WhenPositive };

// Whether the residual at mid moves the lower end, through the runtime: the
// kernel's value when it gave one (the budget was short for the comparison's
// work unit), else the runtime call; then the comparison with 0.
Result<bool> moves_lower_by_runtime(const PyValue& residual, const PyValue& mid, std::optional<double> fast,
                                    LowerEndMoves rule) {
    PyValue s;
    if (fast) {
        s = float_value(*fast);
    } else {
        QV_TRY(s, py_call(residual, mid));
    }
    if (rule == LowerEndMoves::WhenNegative) return py_lt(s, k_i0);
    return py_lt(k_i0, s);
}

// Bisection of the bracket [lo, hi] over the residual function value: at
// most 200 halvings, each at mid = 0.5 * (lo + hi); the loop ends at once
// when mid equals an end (the bracket cannot be halved any further). A zero
// or NaN residual moves the upper end. The result is the midpoint of the
// final bracket; halvings counts the residual's calls.
PyResult bisect_angle(const PyValue& residual, PyValue lo, PyValue hi, LowerEndMoves rule,
                      int64_t& halvings) {
    halvings = 0;
    int i = 0;
    bool ended = false;
    // While the ends are floats, the residual has a float kernel and the
    // budget has room, the halvings run on plain doubles with the same
    // operations and work units as the runtime loop below (a residual the
    // kernel cannot give comes from the runtime call). When the budget is
    // short for a midpoint, the runtime loop takes over at that halving.
    const FuncObj* fn = residual.is(Tag::Function) ? residual.func() : nullptr;
    if (fn != nullptr && fn->float_fn != nullptr && lo.is(Tag::Float) && hi.is(Tag::Float) &&
        k_f0_5.is(Tag::Float)) {
        double l = lo.as_float();
        double h = hi.as_float();
        for (; i < 200; ++i) {
            if (!work_charge(2)) break;
            const double mid = k_f0_5.as_float() * (l + h);
            if (mid == l || mid == h) {
                ended = true;
                break;
            }
            ++halvings;
            double value = 0.0;
            const bool fast = fn->float_fn(fn->float_data, mid, value);
            bool move_lower = false;
            if (fast && work_charge(1)) {
                move_lower = rule == LowerEndMoves::WhenNegative ? value < 0.0 : 0.0 < value;
            } else {
                QV_TRY(move_lower, moves_lower_by_runtime(residual, float_value(mid),
                                                          fast ? std::optional<double>(value) : std::nullopt, rule));
            }
            if (move_lower) {
                l = mid;
            } else {
                h = mid;
            }
        }
        lo = float_value(l);
        hi = float_value(h);
    }
    for (; i < 200 && !ended; ++i) {
        // mid = 0.5 * (lo + hi): on floats, the two operations and their two
        // work units without boxing the sum.
        PyValue mid;
        if (lo.is(Tag::Float) && hi.is(Tag::Float) && k_f0_5.is(Tag::Float) && work_charge(2)) {
            const double sum = lo.as_float() + hi.as_float();
            mid = float_value(k_f0_5.as_float() * sum);
        } else {
            QV_TRY(PyValue sum, py_add(lo, hi));
            QV_TRY(mid, py_mul(k_f0_5, sum));
        }
        // The interval can shrink no further when mid equals an end (floats
        // compared in place, as py_eq compares them).
        const bool at_end = mid.is(Tag::Float) && lo.is(Tag::Float) && hi.is(Tag::Float)
                                ? mid.as_float() == lo.as_float() || mid.as_float() == hi.as_float()
                                : py_eq(mid, lo) || py_eq(mid, hi);
        if (at_end) break;
        ++halvings;
        // The residual at mid through its float kernel when it has one, and
        // the comparison with 0 on the float with its work unit; otherwise
        // (or when the budget is short) the runtime call and comparison.
        std::optional<double> fast;
        if (double value = 0.0; residual.is(Tag::Function) && residual.func()->float_fn != nullptr &&
                                mid.is(Tag::Float) &&
                                residual.func()->float_fn(residual.func()->float_data, mid.as_float(), value)) {
            fast = value;
        }
        bool move_lower = false;
        if (fast && work_charge(1)) {
            move_lower = rule == LowerEndMoves::WhenNegative ? *fast < 0.0 : 0.0 < *fast;
        } else {
            QV_TRY(move_lower, moves_lower_by_runtime(residual, mid, fast, rule));
        }
        if (move_lower) {
            lo = std::move(mid);
        } else {
            hi = std::move(mid);
        }
    }
    QV_TRY(PyValue sum, py_add(lo, hi));
    return py_mul(k_f0_5, sum);
}

// The outputs of the capacitor-input filter.
struct FilterOutputs {
    double theta_off_deg, alpha_deg, dV, V_avg, I_D_peak, conduction_deg;
};

// The steps of pe_capacitor_filter_exact_counted after the bisection, on
// plain floats: the same operations in the same order and the same 19 work
// units (one per addition, subtraction, multiplication and division; none
// for negation and math calls). Nullopt when a value is not a float, a step
// would fail or the budget is short: the runtime steps then run and fail in
// their own way.
std::optional<FilterOutputs> filter_outputs_plain(const PyValue& P, const PyValue& alpha, const PyValue& theta,
                                                  const PyValue& Vp, const PyValue& sin_theta,
                                                  const PyValue& wRC, const PyValue& w, const PyValue& C,
                                                  const PyValue& R) {
    if (!all_floats({&P, &alpha, &theta, &Vp, &sin_theta, &wRC, &w, &C, &R})) return std::nullopt;
    const double p = P.as_float(), a = alpha.as_float(), t = theta.as_float(), vp = Vp.as_float(),
                 st = sin_theta.as_float(), x = wRC.as_float(), one = k_f1.as_float();
    // V_avg = (Vp (cos(alpha) - cos(theta)) + ((Vp sin_theta) wRC) (1.0 - exp(-q / wRC))) / P
    const double q = (p + a) - t;
    const std::optional<double> cos_alpha = math_float(MathFn::Cos, a);
    const std::optional<double> cos_theta = math_float(MathFn::Cos, t);
    if (!cos_alpha || !cos_theta || x == 0.0) return std::nullopt;
    const double conducting = vp * (*cos_alpha - *cos_theta);
    const double v_off_wrc = (vp * st) * x;
    const std::optional<double> decay = math_float(MathFn::Exp, -q / x);
    if (!decay || p == 0.0) return std::nullopt;
    FilterOutputs o{};
    o.V_avg = (conducting + v_off_wrc * (one - *decay)) / p;
    o.theta_off_deg = t * kDegreesPerRadian;
    o.alpha_deg = a * kDegreesPerRadian;
    // dV = Vp (1.0 - sin(alpha)); I_D_peak = Vp (((w C) cos(alpha)) + (sin(alpha) / R))
    const std::optional<double> sin_alpha = math_float(MathFn::Sin, a);
    if (!sin_alpha || R.as_float() == 0.0) return std::nullopt;
    o.dV = vp * (one - *sin_alpha);
    o.I_D_peak = vp * (((w.as_float() * C.as_float()) * *cos_alpha) + (*sin_alpha / R.as_float()));
    o.conduction_deg = (t - a) * kDegreesPerRadian;
    if (!work_charge(19)) return std::nullopt;
    return o;
}

// The outputs of the half-wave RL rectifier.
struct RlOutputs {
    double beta_deg, theta_deg, Z, V_avg, I_avg;
};

// The steps of pe_half_wave_rl_rectifier_counted after the bisection, on
// plain floats: the same operations in the same order and the same 5 work
// units (none for math calls). Nullopt when a value is not a float, a step
// would fail or the budget is short: the runtime steps then run and fail in
// their own way.
std::optional<RlOutputs> rl_outputs_plain(const PyValue& beta, const PyValue& Vm, const PyValue& two_pi,
                                          const PyValue& theta, const PyValue& w, const PyValue& L,
                                          const PyValue& R) {
    if (!all_floats({&beta, &Vm, &two_pi, &theta, &w, &L, &R})) return std::nullopt;
    // V_avg = (Vm (1.0 - cos(beta))) / (2 pi); I_avg = V_avg / R
    const std::optional<double> cos_beta = math_float(MathFn::Cos, beta.as_float());
    if (!cos_beta || two_pi.as_float() == 0.0 || R.as_float() == 0.0) return std::nullopt;
    RlOutputs o{};
    o.V_avg = (Vm.as_float() * (k_f1.as_float() - *cos_beta)) / two_pi.as_float();
    o.beta_deg = beta.as_float() * kDegreesPerRadian;
    o.theta_deg = theta.as_float() * kDegreesPerRadian;
    // Z = hypot(R, w L)
    const PyResult Z = math_hypot(R, float_value(w.as_float() * L.as_float()));
    if (!Z.ok() || !Z.value().is(Tag::Float)) return std::nullopt;
    o.Z = Z.value().as_float();
    o.I_avg = o.V_avg / R.as_float();
    if (!work_charge(5)) return std::nullopt;
    return o;
}

}  // namespace

// ---------------------------------------------------------------------------
// Capacitor-input filter, exact steady state
// ---------------------------------------------------------------------------

PyResult pe_capacitor_filter_exact_counted(PyValue circuit, PyValue Vp, PyValue f, PyValue R,
                                           PyValue C, int64_t& halvings) {
    QV_CHECK(check_positive_inputs("Vp, f, R and C", {Vp, f, R, C}));
    QV_TRY(PyValue circuits, filter_circuits());
    QV_TRY(bool known, py_contains(circuits, circuit));
    QV_CHECK(require(known, "circuit: half-wave or full-wave"));
    // w = 2 pi f; wRC = (w R) C
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(PyValue w, py_mul(two_pi, f));
    QV_TRY(PyValue wR, py_mul(w, R));
    QV_TRY(PyValue wRC, py_mul(wR, C));
    // The period of the rectified voltage: 2 pi half-wave, pi full-wave.
    PyValue P = is_word(circuit, "half-wave") ? two_pi : k_pi;
    // theta = pi - atan(wRC): the diode turns off
    QV_TRY(PyValue atan_wrc, math_call(MathFn::Atan, wRC));
    QV_TRY(PyValue theta, py_sub(k_pi, atan_wrc));
    QV_TRY(PyValue sin_theta, math_call(MathFn::Sin, theta));
    // alpha: sin(a) = sin(theta) exp(-((P + a) - theta) / wRC) on [0, pi / 2.0]
    const PyValue turn_on_residual = capacitor_filter_waveform(sin_theta, P, theta, wRC);
    QV_TRY(PyValue half_pi, py_truediv(k_pi, k_f2));
    QV_TRY(PyValue alpha,
           bisect_angle(turn_on_residual, k_f0, half_pi, LowerEndMoves::WhenNegative, halvings));
    if (const std::optional<FilterOutputs> o = filter_outputs_plain(P, alpha, theta, Vp, sin_theta, wRC, w, C, R)) {
        return finish_outputs(output_dict({{"theta_off_deg", float_value(o->theta_off_deg)},
                                           {"alpha_deg", float_value(o->alpha_deg)},
                                           {"dV", float_value(o->dV)},
                                           {"V_avg", float_value(o->V_avg)},
                                           {"I_D_peak", float_value(o->I_D_peak)},
                                           {"conduction_deg", float_value(o->conduction_deg)}}));
    }
    // q = (P + alpha) - theta: the discharge angle
    QV_TRY(PyValue p_alpha, py_add(P, alpha));
    QV_TRY(PyValue q, py_sub(p_alpha, theta));
    // V_avg = (Vp (cos(alpha) - cos(theta)) + ((Vp sin_theta) wRC) (1.0 - exp(-q / wRC))) / P
    QV_TRY(PyValue cos_alpha, math_call(MathFn::Cos, alpha));
    QV_TRY(PyValue cos_theta, math_call(MathFn::Cos, theta));
    QV_TRY(PyValue cos_diff, py_sub(cos_alpha, cos_theta));
    QV_TRY(PyValue conducting, py_mul(Vp, cos_diff));
    QV_TRY(PyValue v_off, py_mul(Vp, sin_theta));
    QV_TRY(PyValue v_off_wrc, py_mul(v_off, wRC));
    QV_TRY(PyValue neg_q, py_neg(q));
    QV_TRY(PyValue decay_exponent, py_truediv(neg_q, wRC));
    QV_TRY(PyValue decay, math_call(MathFn::Exp, decay_exponent));
    QV_TRY(PyValue discharged, py_sub(k_f1, decay));
    QV_TRY(PyValue discharging, py_mul(v_off_wrc, discharged));
    QV_TRY(PyValue area, py_add(conducting, discharging));
    QV_TRY(PyValue V_avg, py_truediv(area, P));
    // Outputs, each computed as its pair is built.
    QV_TRY(PyValue theta_off_deg, math_call(MathFn::Degrees, theta));
    QV_TRY(PyValue alpha_deg, math_call(MathFn::Degrees, alpha));
    // dV = Vp (1.0 - sin(alpha))
    QV_TRY(PyValue sin_alpha, math_call(MathFn::Sin, alpha));
    QV_TRY(PyValue dip, py_sub(k_f1, sin_alpha));
    QV_TRY(PyValue dV, py_mul(Vp, dip));
    // I_D_peak = Vp (((w C) cos(alpha)) + (sin(alpha) / R))
    QV_TRY(PyValue wC, py_mul(w, C));
    QV_TRY(PyValue cos_alpha_pk, math_call(MathFn::Cos, alpha));
    QV_TRY(PyValue capacitor_part, py_mul(wC, cos_alpha_pk));
    QV_TRY(PyValue sin_alpha_pk, math_call(MathFn::Sin, alpha));
    QV_TRY(PyValue load_part, py_truediv(sin_alpha_pk, R));
    QV_TRY(PyValue both_parts, py_add(capacitor_part, load_part));
    QV_TRY(PyValue I_D_peak, py_mul(Vp, both_parts));
    // conduction_deg = degrees(theta - alpha), the difference in radians
    QV_TRY(PyValue conduction, py_sub(theta, alpha));
    QV_TRY(PyValue conduction_deg, math_call(MathFn::Degrees, conduction));
    return finish_outputs(output_dict({{"theta_off_deg", theta_off_deg},
                                       {"alpha_deg", alpha_deg},
                                       {"dV", dV},
                                       {"V_avg", V_avg},
                                       {"I_D_peak", I_D_peak},
                                       {"conduction_deg", conduction_deg}}));
}

PyResult pe_capacitor_filter_exact(PyValue circuit, PyValue Vp, PyValue f, PyValue R, PyValue C) {
    int64_t halvings = 0;
    return pe_capacitor_filter_exact_counted(std::move(circuit), std::move(Vp), std::move(f),
                                             std::move(R), std::move(C), halvings);
}

// ---------------------------------------------------------------------------
// Half-wave rectifier with an RL load
// ---------------------------------------------------------------------------

PyResult pe_half_wave_rl_rectifier_counted(PyValue Vs, PyValue f, PyValue R, PyValue L,
                                           int64_t& halvings) {
    QV_CHECK(check_positive_inputs("Vs, f, R and L", {Vs, f, R, L}));
    // Vm = sqrt2 Vs; w = 2 pi f
    QV_TRY(PyValue sqrt2, tls_sqrt2());
    QV_TRY(PyValue Vm, py_mul(sqrt2, Vs));
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(PyValue w, py_mul(two_pi, f));
    // theta = atan2(w L, R); wtau = (w L) / R
    QV_TRY(PyValue wL, py_mul(w, L));
    QV_TRY(PyValue theta, math_atan2(wL, R));
    QV_TRY(PyValue wL_tau, py_mul(w, L));
    QV_TRY(PyValue wtau, py_truediv(wL_tau, R));
    // beta: sin(b - theta) + sin(theta) exp(-b / wtau) = 0 on [pi, 2 pi]
    const PyValue extinction_residual = half_wave_rl_waveform(theta, wtau);
    QV_TRY(PyValue bracket_top, tls_two_pi());
    QV_TRY(PyValue beta, bisect_angle(extinction_residual, k_pi, bracket_top,
                                      LowerEndMoves::WhenPositive, halvings));
    QV_TRY(PyValue two_pi_avg, tls_two_pi());
    if (const std::optional<RlOutputs> o = rl_outputs_plain(beta, Vm, two_pi_avg, theta, w, L, R)) {
        return finish_outputs(output_dict({{"beta_deg", float_value(o->beta_deg)},
                                           {"theta_deg", float_value(o->theta_deg)},
                                           {"Z", float_value(o->Z)},
                                           {"V_avg", float_value(o->V_avg)},
                                           {"I_avg", float_value(o->I_avg)}}));
    }
    // V_avg = (Vm (1.0 - cos(beta))) / (2 pi)
    QV_TRY(PyValue cos_beta, math_call(MathFn::Cos, beta));
    QV_TRY(PyValue lift, py_sub(k_f1, cos_beta));
    QV_TRY(PyValue vm_lift, py_mul(Vm, lift));
    QV_TRY(PyValue V_avg, py_truediv(vm_lift, two_pi_avg));
    // Outputs, each computed as its pair is built.
    QV_TRY(PyValue beta_deg, math_call(MathFn::Degrees, beta));
    QV_TRY(PyValue theta_deg, math_call(MathFn::Degrees, theta));
    // Z = hypot(R, w L)
    QV_TRY(PyValue wL_z, py_mul(w, L));
    QV_TRY(PyValue Z, math_hypot(R, wL_z));
    // I_avg = V_avg / R
    QV_TRY(PyValue I_avg, py_truediv(V_avg, R));
    return finish_outputs(output_dict({{"beta_deg", beta_deg},
                                       {"theta_deg", theta_deg},
                                       {"Z", Z},
                                       {"V_avg", V_avg},
                                       {"I_avg", I_avg}}));
}

PyResult pe_half_wave_rl_rectifier(PyValue Vs, PyValue f, PyValue R, PyValue L) {
    int64_t halvings = 0;
    return pe_half_wave_rl_rectifier_counted(std::move(Vs), std::move(f), std::move(R), std::move(L),
                                             halvings);
}

// ---------------------------------------------------------------------------
// Rectangular pulse train
// ---------------------------------------------------------------------------

PyResult pe_pulse_waveform_rms(PyValue A, PyValue D) {
    QV_CHECK(check_positive_inputs("the amplitude A", {A}));
    QV_CHECK(check_unit_interval("the duty cycle D", D));
    // avg = D A; rms = sqrt(D) A
    QV_TRY(PyValue avg, py_mul(D, A));
    QV_TRY(PyValue sqrt_d, math_call(MathFn::Sqrt, D));
    QV_TRY(PyValue rms, py_mul(sqrt_d, A));
    // ac_rms = A sqrt(D (1.0 - D))
    QV_TRY(PyValue off, py_sub(k_f1, D));
    QV_TRY(PyValue on_off, py_mul(D, off));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, on_off));
    QV_TRY(PyValue ac_rms, py_mul(A, root));
    // form_factor = 1.0 / sqrt(D)
    QV_TRY(PyValue sqrt_d_ff, math_call(MathFn::Sqrt, D));
    QV_TRY(PyValue form_factor, py_truediv(k_f1, sqrt_d_ff));
    // ripple_factor = sqrt((1.0 / D) - 1.0)
    QV_TRY(PyValue inverse, py_truediv(k_f1, D));
    QV_TRY(PyValue excess, py_sub(inverse, k_f1));
    QV_TRY(PyValue ripple_factor, math_call(MathFn::Sqrt, excess));
    return finish_outputs(output_dict({{"avg", avg},
                                       {"rms", rms},
                                       {"ac_rms", ac_rms},
                                       {"form_factor", form_factor},
                                       {"ripple_factor", ripple_factor}}));
}

namespace {

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_capacitor_filter_exact>("pe_capacitor_filter_exact", "circuit", "Vp", "f", "R", "C"),
    procedure_row<pe_half_wave_rl_rectifier>("pe_half_wave_rl_rectifier", "Vs", "f", "R", "L"),
    procedure_row<pe_pulse_waveform_rms>("pe_pulse_waveform_rms", "A", "D"),
};

}  // namespace

std::span<const ProcedureRow> rectifier_waveform_rows() { return kRows; }

}  // namespace qv
