// Procedures: permanent-magnet synchronous motor (dq steady state, maximum
// torque per ampere, field weakening of a surface machine), induction motor
// under constant V/f and a BLDC motor on six-step drive. Every arithmetic
// step is one runtime operation, in the order and grouping of the formula
// beside it, left operand first.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "pymath.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

namespace {

constexpr std::string_view k_pole_pairs_message = "the number of pole pairs p must be a whole number from 1 to 50";

// The runtime's integer kinds (a bool counts as one); a float, even a whole
// one, does not.
bool is_runtime_integer(const PyValue& v) { return v.is(Tag::Bool) || v.is(Tag::Int) || v.is(Tag::BigInt); }

// p is an integer and 1 <= p <= 50 (ints, inclusive), tested left to right and
// stopping at the first false part.
PyResult check_pole_pairs(const PyValue& p) {
    bool ok = is_runtime_integer(p);
    if (ok) {
        QV_TRY(ok, py_le(k_i1, p));
    }
    if (ok) {
        QV_TRY(ok, py_le(p, int_value(50)));
    }
    return require(ok, k_pole_pairs_message);
}

// x is a number (bool, int, big int or float), not a bool, and finite.
PyResult check_finite_current(const PyValue& x) {
    bool ok = x.is(Tag::Bool) || x.is(Tag::Int) || x.is(Tag::BigInt) || x.is(Tag::Float);
    if (ok) ok = !x.is(Tag::Bool);
    if (ok) {
        QV_TRY(PyValue finite, math_call(MathFn::Isfinite, x));
        ok = py_truth(finite);
    }
    return require(ok, "every input must be a finite number");
}

// Te = (1.5 p) ((psi_f iq) + (((Ld - Lq) id) iq)): the dq torque with its
// reluctance term.
PyResult dq_torque(const PyValue& p, const PyValue& psi_f, const PyValue& Ld, const PyValue& Lq, const PyValue& id,
                   const PyValue& iq) {
    QV_TRY(PyValue scale, py_mul(k_f1_5, p));
    QV_TRY(PyValue magnet, py_mul(psi_f, iq));
    QV_TRY(PyValue saliency, py_sub(Ld, Lq));
    QV_TRY(PyValue reluctance_d, py_mul(saliency, id));
    QV_TRY(PyValue reluctance, py_mul(reluctance_d, iq));
    QV_TRY(PyValue flux_current, py_add(magnet, reluctance));
    return py_mul(scale, flux_current);
}

// The outputs of the dq model.
struct DqOutputs {
    double omega_e, vd, vq, V_peak, Te, P_mech, P_in, P_cu, PF;
};

// The arithmetic of pe_pmsm_dq_model on plain numbers, for an int p and
// float values otherwise: the same operations in the same order (an int
// operand converted to a float as the runtime converts it) and the same 30
// work units (one per addition, subtraction, multiplication and division;
// none for hypot). Nullopt when a value has another kind, the divisor of PF
// is zero or the budget is short: the runtime steps then run and fail in
// their own way.
std::optional<DqOutputs> dq_model_plain(const PyValue& Rs, const PyValue& Ld, const PyValue& Lq,
                                        const PyValue& psi_f, const PyValue& p, const PyValue& id,
                                        const PyValue& iq, const PyValue& omega_m) {
    if (!all_floats({&Rs, &Ld, &Lq, &psi_f, &id, &iq, &omega_m})) return std::nullopt;
    if (!p.is(Tag::Int)) return std::nullopt;
    const double rs = Rs.as_float(), ld = Ld.as_float(), lq = Lq.as_float(), psi = psi_f.as_float(),
                 pairs = static_cast<double>(p.as_int()), i_d = id.as_float(), i_q = iq.as_float(),
                 wm = omega_m.as_float(), k1_5 = k_f1_5.as_float();
    DqOutputs o{};
    o.omega_e = pairs * wm;
    o.vd = (rs * i_d) - ((o.omega_e * lq) * i_q);
    o.vq = (rs * i_q) + (o.omega_e * ((ld * i_d) + psi));
    o.Te = (k1_5 * pairs) * ((psi * i_q) + (((ld - lq) * i_d) * i_q));
    o.P_in = k1_5 * ((o.vd * i_d) + (o.vq * i_q));
    o.P_cu = (k1_5 * rs) * ((i_d * i_d) + (i_q * i_q));
    const PyResult v_peak = math_hypot(float_value(o.vd), float_value(o.vq));
    const PyResult i_peak = math_hypot(id, iq);
    if (!v_peak.ok() || !v_peak.value().is(Tag::Float) || !i_peak.ok() || !i_peak.value().is(Tag::Float)) {
        return std::nullopt;
    }
    o.V_peak = v_peak.value().as_float();
    o.P_mech = o.Te * wm;
    const double apparent = (k1_5 * o.V_peak) * i_peak.value().as_float();
    if (apparent == 0.0 || !work_charge(30)) return std::nullopt;
    o.PF = o.P_in / apparent;
    return o;
}

// The outputs of field weakening after the speed limits.
struct WeakeningOutputs {
    double rpm_base, id, iq, T, P;
};

// The steps of pe_pmsm_field_weakening after its last check, on plain
// numbers for an int p and float values otherwise: the same operations in
// the same order (p converted to a float as the runtime converts it) and
// the same work (one unit per comparison, addition, subtraction,
// multiplication and division; none for the power and sqrt). Nullopt when
// a value has another kind, a step would fail or the budget is short: the
// runtime steps then run and fail in their own way.
std::optional<WeakeningOutputs> weakening_plain(const PyValue& Ls, const PyValue& psi_f, const PyValue& p,
                                                const PyValue& Imax, const PyValue& Vmax, const PyValue& omega,
                                                const PyValue& omega_base, const PyValue& to_rpm) {
    if (!all_floats({&Ls, &psi_f, &Imax, &Vmax, &omega, &omega_base, &to_rpm})) return std::nullopt;
    if (!p.is(Tag::Int)) return std::nullopt;
    const double ls = Ls.as_float(), psi = psi_f.as_float(), pairs = static_cast<double>(p.as_int()),
                 imax = Imax.as_float(), vmax = Vmax.as_float(), w = omega.as_float(), w_base = omega_base.as_float();
    uint64_t units = 1 + 8;  // the base-speed test; iq, T, rpm_base and P
    WeakeningOutputs o{};
    o.id = k_f0.as_float();
    if (!(w <= w_base)) {
        // id = ((((Vmax / (p omega)) ** 2) - (psi_f psi_f)) - (((Ls Ls) Imax) Imax)) / ((2.0 psi_f) Ls)
        const double p_omega = pairs * w;
        if (p_omega == 0.0) return std::nullopt;
        const PyResult flux_sq = float_pow(vmax / p_omega, static_cast<double>(k_i2.as_int()));
        if (!flux_sq.ok() || !flux_sq.value().is(Tag::Float)) return std::nullopt;
        const double numerator = (flux_sq.value().as_float() - (psi * psi)) - (((ls * ls) * imax) * imax);
        const double denominator = (k_f2.as_float() * psi) * ls;
        if (denominator == 0.0) return std::nullopt;
        o.id = numerator / denominator;
        units += 11;
    }
    // iq = sqrt((Imax Imax) - (id id)); T = ((1.5 p) psi_f) iq
    const std::optional<double> iq = math_float(MathFn::Sqrt, (imax * imax) - (o.id * o.id));
    if (!iq) return std::nullopt;
    o.iq = *iq;
    o.T = ((k_f1_5.as_float() * pairs) * psi) * o.iq;
    o.rpm_base = w_base * to_rpm.as_float();
    o.P = o.T * w;
    if (!work_charge(units)) return std::nullopt;
    return o;
}

// ---------------------------------------------------------------------------
// PMSM steady state in the dq frame
// ---------------------------------------------------------------------------

PyResult pe_pmsm_dq_model(PyValue Rs, PyValue Ld, PyValue Lq, PyValue psi_f, PyValue p, PyValue id, PyValue iq,
                          PyValue omega_m) {
    QV_CHECK(check_positive_inputs("Ld, Lq, psi_f and omega_m", {Ld, Lq, psi_f, omega_m}));
    QV_CHECK(check_nonnegative("Rs", {Rs}));
    QV_CHECK(check_pole_pairs(p));
    QV_CHECK(check_finite_current(id));
    QV_CHECK(check_finite_current(iq));
    // id != 0 or iq != 0; iq is looked at only when id equals 0
    const bool current = !py_eq(id, int_value(0)) || !py_eq(iq, int_value(0));
    QV_CHECK(require(current, "the current must not be zero"));
    if (const std::optional<DqOutputs> o = dq_model_plain(Rs, Ld, Lq, psi_f, p, id, iq, omega_m)) {
        return finish_outputs(output_dict({{"omega_e", float_value(o->omega_e)},
                                           {"vd", float_value(o->vd)},
                                           {"vq", float_value(o->vq)},
                                           {"V_peak", float_value(o->V_peak)},
                                           {"Te", float_value(o->Te)},
                                           {"P_mech", float_value(o->P_mech)},
                                           {"P_in", float_value(o->P_in)},
                                           {"P_cu", float_value(o->P_cu)},
                                           {"PF", float_value(o->PF)}}));
    }
    // omega_e = p omega_m
    QV_TRY(PyValue omega_e, py_mul(p, omega_m));
    // vd = (Rs id) - ((omega_e Lq) iq)
    QV_TRY(PyValue drop_d, py_mul(Rs, id));
    QV_TRY(PyValue we_lq, py_mul(omega_e, Lq));
    QV_TRY(PyValue emf_d, py_mul(we_lq, iq));
    QV_TRY(PyValue vd, py_sub(drop_d, emf_d));
    // vq = (Rs iq) + (omega_e ((Ld id) + psi_f))
    QV_TRY(PyValue drop_q, py_mul(Rs, iq));
    QV_TRY(PyValue ld_id, py_mul(Ld, id));
    QV_TRY(PyValue flux_d, py_add(ld_id, psi_f));
    QV_TRY(PyValue emf_q, py_mul(omega_e, flux_d));
    QV_TRY(PyValue vq, py_add(drop_q, emf_q));
    QV_TRY(PyValue Te, dq_torque(p, psi_f, Ld, Lq, id, iq));
    // P_in = 1.5 ((vd id) + (vq iq))
    QV_TRY(PyValue power_d, py_mul(vd, id));
    QV_TRY(PyValue power_q, py_mul(vq, iq));
    QV_TRY(PyValue power_dq, py_add(power_d, power_q));
    QV_TRY(PyValue P_in, py_mul(k_f1_5, power_dq));
    // P_cu = (1.5 Rs) ((id id) + (iq iq))
    QV_TRY(PyValue rs_scaled, py_mul(k_f1_5, Rs));
    QV_TRY(PyValue id_sq, py_mul(id, id));
    QV_TRY(PyValue iq_sq, py_mul(iq, iq));
    QV_TRY(PyValue i_sq, py_add(id_sq, iq_sq));
    QV_TRY(PyValue P_cu, py_mul(rs_scaled, i_sq));
    // V_peak = hypot(vd, vq); P_mech = Te omega_m
    QV_TRY(PyValue V_peak, math_hypot(vd, vq));
    QV_TRY(PyValue P_mech, py_mul(Te, omega_m));
    // PF = P_in / ((1.5 V_peak) hypot(id, iq)), signed and unclamped
    QV_TRY(PyValue v_scaled, py_mul(k_f1_5, V_peak));
    QV_TRY(PyValue i_peak, math_hypot(id, iq));
    QV_TRY(PyValue apparent, py_mul(v_scaled, i_peak));
    QV_TRY(PyValue PF, py_truediv(P_in, apparent));
    return finish_outputs(output_dict({{"omega_e", omega_e},
                                       {"vd", vd},
                                       {"vq", vq},
                                       {"V_peak", V_peak},
                                       {"Te", Te},
                                       {"P_mech", P_mech},
                                       {"P_in", P_in},
                                       {"P_cu", P_cu},
                                       {"PF", PF}}));
}

// ---------------------------------------------------------------------------
// Maximum torque per ampere of an interior PMSM
// ---------------------------------------------------------------------------

PyResult pe_pmsm_mtpa(PyValue Ld, PyValue Lq, PyValue psi_f, PyValue p, PyValue Is) {
    QV_CHECK(check_positive_inputs("Ld, Lq, psi_f and Is", {Ld, Lq, psi_f, Is}));
    QV_CHECK(check_pole_pairs(p));
    QV_TRY(bool salient, py_lt(Ld, Lq));
    QV_CHECK(require(salient, "MTPA with negative id needs a salient machine with Lq > Ld"));
    // dL = Lq - Ld
    QV_TRY(PyValue dL, py_sub(Lq, Ld));
    // id = (psi_f - sqrt((psi_f psi_f) + ((((8.0 dL) dL) Is) Is))) / (4.0 dL)
    QV_TRY(PyValue psi_sq, py_mul(psi_f, psi_f));
    QV_TRY(PyValue t1, py_mul(k_f8, dL));
    QV_TRY(PyValue t2, py_mul(t1, dL));
    QV_TRY(PyValue t3, py_mul(t2, Is));
    QV_TRY(PyValue t4, py_mul(t3, Is));
    QV_TRY(PyValue radicand, py_add(psi_sq, t4));
    QV_TRY(PyValue root, math_call(MathFn::Sqrt, radicand));
    QV_TRY(PyValue numerator, py_sub(psi_f, root));
    QV_TRY(PyValue denominator, py_mul(k_f4, dL));
    QV_TRY(PyValue id, py_truediv(numerator, denominator));
    // iq = sqrt((Is Is) - (id id))
    QV_TRY(PyValue is_sq, py_mul(Is, Is));
    QV_TRY(PyValue id_sq, py_mul(id, id));
    QV_TRY(PyValue iq_sq, py_sub(is_sq, id_sq));
    QV_TRY(PyValue iq, math_call(MathFn::Sqrt, iq_sq));
    QV_TRY(PyValue Te, dq_torque(p, psi_f, Ld, Lq, id, iq));
    // beta_deg = degrees(atan2(-id, iq))
    QV_TRY(PyValue neg_id, py_neg(id));
    QV_TRY(PyValue beta, math_atan2(neg_id, iq));
    QV_TRY(PyValue beta_deg, math_call(MathFn::Degrees, beta));
    // Te_id0 = ((1.5 p) psi_f) Is
    QV_TRY(PyValue scale, py_mul(k_f1_5, p));
    QV_TRY(PyValue scale_psi, py_mul(scale, psi_f));
    QV_TRY(PyValue Te_id0, py_mul(scale_psi, Is));
    return finish_outputs(
        output_dict({{"id", id}, {"iq", iq}, {"beta_deg", beta_deg}, {"Te", Te}, {"Te_id0", Te_id0}}));
}

// ---------------------------------------------------------------------------
// Field weakening of a surface PMSM (Rs neglected)
// ---------------------------------------------------------------------------

PyResult pe_pmsm_field_weakening(PyValue Ls, PyValue psi_f, PyValue p, PyValue Imax, PyValue Vmax, PyValue omega) {
    QV_CHECK(check_positive_inputs("Ls, psi_f, Imax, Vmax and omega",
                                   {Ls, psi_f, Imax, Vmax, omega}));
    QV_CHECK(check_pole_pairs(p));
    QV_TRY(PyValue ls_imax, py_mul(Ls, Imax));
    QV_TRY(bool bounded, py_lt(ls_imax, psi_f));
    QV_CHECK(require(bounded,
                     "the characteristic current psi_f/Ls is within the current limit: the speed is unbounded (no "
                     "finite maximum)"));
    // omega_base = Vmax / (p hypot(psi_f, Ls Imax))
    QV_TRY(PyValue ls_imax_base, py_mul(Ls, Imax));
    QV_TRY(PyValue flux_limit, math_hypot(psi_f, ls_imax_base));
    QV_TRY(PyValue base_den, py_mul(p, flux_limit));
    QV_TRY(PyValue omega_base, py_truediv(Vmax, base_den));
    // omega_max = Vmax / (p (psi_f - Ls Imax))
    QV_TRY(PyValue ls_imax_max, py_mul(Ls, Imax));
    QV_TRY(PyValue flux_left, py_sub(psi_f, ls_imax_max));
    QV_TRY(PyValue max_den, py_mul(p, flux_left));
    QV_TRY(PyValue omega_max, py_truediv(Vmax, max_den));
    QV_TRY(bool reachable, py_lt(omega, omega_max));
    QV_CHECK(require(reachable, "the speed is above the maximum reachable at this voltage and current limit"));
    if (const PyResult rpm = tls_rad_to_rpm(); rpm.ok()) {
        if (const std::optional<WeakeningOutputs> o =
                weakening_plain(Ls, psi_f, p, Imax, Vmax, omega, omega_base, rpm.value())) {
            return finish_outputs(output_dict({{"omega_base", omega_base},
                                               {"omega_max", omega_max},
                                               {"rpm_base", float_value(o->rpm_base)},
                                               {"id", float_value(o->id)},
                                               {"iq", float_value(o->iq)},
                                               {"T", float_value(o->T)},
                                               {"P", float_value(o->P)}}));
        }
    }
    // id = 0.0 up to base speed; above it
    // id = ((((Vmax / (p omega)) ** 2) - (psi_f psi_f)) - (((Ls Ls) Imax) Imax)) / ((2.0 psi_f) Ls)
    QV_TRY(bool below_base, py_le(omega, omega_base));
    PyValue id = k_f0;
    if (!below_base) {
        QV_TRY(PyValue p_omega, py_mul(p, omega));
        QV_TRY(PyValue flux_available, py_truediv(Vmax, p_omega));
        QV_TRY(PyValue flux_sq, py_pow(flux_available, k_i2));
        QV_TRY(PyValue psi_sq, py_mul(psi_f, psi_f));
        QV_TRY(PyValue less_magnet, py_sub(flux_sq, psi_sq));
        QV_TRY(PyValue ls_sq, py_mul(Ls, Ls));
        QV_TRY(PyValue ls_sq_imax, py_mul(ls_sq, Imax));
        QV_TRY(PyValue ls_imax_sq, py_mul(ls_sq_imax, Imax));
        QV_TRY(PyValue numerator, py_sub(less_magnet, ls_imax_sq));
        QV_TRY(PyValue two_psi, py_mul(k_f2, psi_f));
        QV_TRY(PyValue denominator, py_mul(two_psi, Ls));
        QV_TRY(id, py_truediv(numerator, denominator));
    }
    // iq = sqrt((Imax Imax) - (id id))
    QV_TRY(PyValue imax_sq, py_mul(Imax, Imax));
    QV_TRY(PyValue id_sq, py_mul(id, id));
    QV_TRY(PyValue iq_sq, py_sub(imax_sq, id_sq));
    QV_TRY(PyValue iq, math_call(MathFn::Sqrt, iq_sq));
    // T = ((1.5 p) psi_f) iq
    QV_TRY(PyValue scale, py_mul(k_f1_5, p));
    QV_TRY(PyValue scale_psi, py_mul(scale, psi_f));
    QV_TRY(PyValue T, py_mul(scale_psi, iq));
    // rpm_base = omega_base (60 / 2 pi); P = T omega
    QV_TRY(PyValue to_rpm, tls_rad_to_rpm());
    QV_TRY(PyValue rpm_base, py_mul(omega_base, to_rpm));
    QV_TRY(PyValue P, py_mul(T, omega));
    return finish_outputs(output_dict({{"omega_base", omega_base},
                                       {"omega_max", omega_max},
                                       {"rpm_base", rpm_base},
                                       {"id", id},
                                       {"iq", iq},
                                       {"T", T},
                                       {"P", P}}));
}

// ---------------------------------------------------------------------------
// Induction motor at constant V/f
// ---------------------------------------------------------------------------

PyResult pe_induction_motor_vf(PyValue V_rated, PyValue f_rated, PyValue poles, PyValue n_rated, PyValue f,
                               PyValue T_ratio) {
    QV_CHECK(check_positive_inputs("V_rated, f_rated, n_rated, f and T_ratio",
                                   {V_rated, f_rated, n_rated, f, T_ratio}));
    // poles an integer, 2 <= poles, poles % 2 == 0 (left to right)
    bool even = is_runtime_integer(poles);
    if (even) {
        QV_TRY(even, py_le(k_i2, poles));
    }
    if (even) {
        QV_TRY(PyValue parity, py_mod(poles, k_i2));
        even = py_eq(parity, int_value(0));
    }
    QV_CHECK(require(even, "the number of poles must be an even whole number"));
    QV_TRY(bool within_rated, py_le(f, f_rated));
    QV_CHECK(require(within_rated, "constant V/f applies up to the rated frequency"));
    // ns_rated = (120.0 f_rated) / poles
    QV_TRY(PyValue rated_scaled, py_mul(k_f120, f_rated));
    QV_TRY(PyValue ns_rated, py_truediv(rated_scaled, poles));
    QV_TRY(bool slips, py_lt(n_rated, ns_rated));
    QV_CHECK(require(slips, "the rated speed must be below the synchronous speed"));
    QV_TRY(bool linear, py_le(T_ratio, k_f1_5));
    QV_CHECK(require(linear, "the load torque ratio must be at most 1.5 (the linear torque-slip region)"));
    // ns = (120.0 f) / poles; dn = (ns_rated - n_rated) T_ratio; n = ns - dn
    QV_TRY(PyValue f_scaled, py_mul(k_f120, f));
    QV_TRY(PyValue ns, py_truediv(f_scaled, poles));
    QV_TRY(PyValue rated_slip, py_sub(ns_rated, n_rated));
    QV_TRY(PyValue dn, py_mul(rated_slip, T_ratio));
    QV_TRY(PyValue n, py_sub(ns, dn));
    QV_TRY(bool turning, py_lt(int_value(0), n));
    QV_CHECK(require(turning, "at this frequency the load torque cannot be carried (the speed would be negative)"));
    // V = (V_rated f) / f_rated; slip = dn / ns; f_slip = (dn poles) / 120.0
    QV_TRY(PyValue v_scaled, py_mul(V_rated, f));
    QV_TRY(PyValue V, py_truediv(v_scaled, f_rated));
    QV_TRY(PyValue slip, py_truediv(dn, ns));
    QV_TRY(PyValue dn_poles, py_mul(dn, poles));
    QV_TRY(PyValue f_slip, py_truediv(dn_poles, k_f120));
    return finish_outputs(output_dict({{"V", V}, {"ns", ns}, {"n", n}, {"slip", slip}, {"f_slip", f_slip}}));
}

// ---------------------------------------------------------------------------
// BLDC motor on six-step (120 degree) drive
// ---------------------------------------------------------------------------

PyResult pe_bldc_six_step(PyValue Vdc, PyValue D, PyValue Rph, PyValue Keph, PyValue I, PyValue p) {
    QV_CHECK(check_positive_inputs("Vdc, Rph, Keph and I", {Vdc, Rph, Keph, I}));
    QV_CHECK(check_unit_interval("the duty cycle D", D));
    QV_CHECK(check_pole_pairs(p));
    // Veff = D Vdc; E = Veff - ((2.0 Rph) I); omega = E / (2.0 Keph)
    QV_TRY(PyValue Veff, py_mul(D, Vdc));
    QV_TRY(PyValue two_r, py_mul(k_f2, Rph));
    QV_TRY(PyValue drop, py_mul(two_r, I));
    QV_TRY(PyValue E, py_sub(Veff, drop));
    QV_TRY(PyValue two_ke, py_mul(k_f2, Keph));
    QV_TRY(PyValue omega, py_truediv(E, two_ke));
    QV_TRY(bool turning, py_lt(int_value(0), omega));
    QV_CHECK(require(turning, "the winding drop exceeds the applied voltage: the motor stalls at this current"));
    // f_e = (p omega) / 2 pi
    QV_TRY(PyValue p_omega, py_mul(p, omega));
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(PyValue f_e, py_truediv(p_omega, two_pi));
    // rpm = omega (60 / 2 pi); T = (2.0 Keph) I
    QV_TRY(PyValue to_rpm, tls_rad_to_rpm());
    QV_TRY(PyValue rpm, py_mul(omega, to_rpm));
    QV_TRY(PyValue two_ke_t, py_mul(k_f2, Keph));
    QV_TRY(PyValue T, py_mul(two_ke_t, I));
    // omega_no_load = Veff / (2.0 Keph); I_stall = Veff / (2.0 Rph)
    QV_TRY(PyValue two_ke_nl, py_mul(k_f2, Keph));
    QV_TRY(PyValue omega_no_load, py_truediv(Veff, two_ke_nl));
    QV_TRY(PyValue two_r_stall, py_mul(k_f2, Rph));
    QV_TRY(PyValue I_stall, py_truediv(Veff, two_r_stall));
    // t_commutation = 1.0 / (6.0 f_e)
    QV_TRY(PyValue six_fe, py_mul(k_f6, f_e));
    QV_TRY(PyValue t_commutation, py_truediv(k_f1, six_fe));
    return finish_outputs(output_dict({{"omega", omega},
                                       {"rpm", rpm},
                                       {"T", T},
                                       {"omega_no_load", omega_no_load},
                                       {"I_stall", I_stall},
                                       {"f_e", f_e},
                                       {"t_commutation", t_commutation}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_bldc_six_step>("pe_bldc_six_step", "Vdc", "D", "Rph", "Keph", "I", "p"),
    procedure_row<pe_induction_motor_vf>("pe_induction_motor_vf", "V_rated", "f_rated", "poles", "n_rated", "f",
                                         "T_ratio"),
    procedure_row<pe_pmsm_dq_model>("pe_pmsm_dq_model", "Rs", "Ld", "Lq", "psi_f", "p", "id", "iq", "omega_m"),
    procedure_row<pe_pmsm_field_weakening>("pe_pmsm_field_weakening", "Ls", "psi_f", "p", "Imax", "Vmax", "omega"),
    procedure_row<pe_pmsm_mtpa>("pe_pmsm_mtpa", "Ld", "Lq", "psi_f", "p", "Is"),
};

}  // namespace

std::span<const ProcedureRow> ac_drive_rows() { return kRows; }

}  // namespace qv
