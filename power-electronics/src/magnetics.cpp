// Procedures: core loss (Steinmetz and iGSE), transformer turns, transformer
// and inductor area products, gapped-core inductor design. Every arithmetic
// step is one runtime operation, in the order and grouping of the formula
// beside it; products of several factors are formed left to right.
#include "builtin.hpp"
#include "numeric_helpers.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"

#include <optional>

namespace qv {

namespace {

// ---------------------------------------------------------------------------
// Core loss
// ---------------------------------------------------------------------------

// Steinmetz core loss under sinusoidal flux: Pv, Pv_mW_cm3, P.
PyResult pe_steinmetz_core_loss(PyValue k, PyValue alpha, PyValue beta, PyValue f, PyValue Bpk, PyValue Vc) {
    QV_CHECK(check_positive_inputs("k, alpha, beta, f, Bpk and Vc",
                                   {k, alpha, beta, f, Bpk, Vc}));
    // Pv = (k f^alpha) Bpk^beta
    QV_TRY(PyValue f_alpha, py_pow(f, alpha));
    QV_TRY(PyValue k_f, py_mul(k, f_alpha));
    QV_TRY(PyValue b_beta, py_pow(Bpk, beta));
    QV_TRY(PyValue Pv, py_mul(k_f, b_beta));
    // 1 W/m^3 is 0.001 mW/cm^3
    QV_TRY(PyValue Pv_mW_cm3, py_mul(Pv, k_f0_001));
    QV_TRY(PyValue P, py_mul(Pv, Vc));
    return finish_outputs(output_dict({{"Pv", Pv}, {"Pv_mW_cm3", Pv_mW_cm3}, {"P", P}}));
}

// Core loss under triangular flux by the improved generalised Steinmetz
// equation: ki, Pv, P, ratio_to_sine (against a sinusoid of peak dB/2).
PyResult pe_igse_triangular_core_loss(PyValue k, PyValue alpha, PyValue beta, PyValue f, PyValue dB, PyValue D,
                                      PyValue Vc) {
    QV_CHECK(check_positive_inputs("k, alpha, beta, f, dB and Vc",
                                   {k, alpha, beta, f, dB, Vc}));
    QV_CHECK(check_unit_interval("the duty cycle D", D));
    // ki = k / (((2 pi)^(alpha - 1.0) I(alpha)) 2.0^(beta - alpha))
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(PyValue alpha_m1, py_sub(alpha, k_f1));
    QV_TRY(PyValue two_pi_pow, py_pow(two_pi, alpha_m1));
    QV_TRY(PyValue integral, igse_coefficient(alpha));
    QV_TRY(PyValue denom_a, py_mul(two_pi_pow, integral));
    QV_TRY(PyValue beta_m_alpha, py_sub(beta, alpha));
    QV_TRY(PyValue two_pow, py_pow(k_f2, beta_m_alpha));
    QV_TRY(PyValue denom, py_mul(denom_a, two_pow));
    QV_TRY(PyValue ki, py_truediv(k, denom));
    // Pv = ((ki dB^beta) f^alpha) (D^(1.0 - alpha) + (1.0 - D)^(1.0 - alpha))
    QV_TRY(PyValue db_beta, py_pow(dB, beta));
    QV_TRY(PyValue ki_b, py_mul(ki, db_beta));
    QV_TRY(PyValue f_alpha, py_pow(f, alpha));
    QV_TRY(PyValue ki_bf, py_mul(ki_b, f_alpha));
    QV_TRY(PyValue rise_exp, py_sub(k_f1, alpha));
    QV_TRY(PyValue rise, py_pow(D, rise_exp));
    QV_TRY(PyValue fall_frac, py_sub(k_f1, D));
    QV_TRY(PyValue fall_exp, py_sub(k_f1, alpha));
    QV_TRY(PyValue fall, py_pow(fall_frac, fall_exp));
    QV_TRY(PyValue duty_term, py_add(rise, fall));
    QV_TRY(PyValue Pv, py_mul(ki_bf, duty_term));
    // Ps = (k f^alpha) (dB / 2.0)^beta, the sinusoidal loss at the same peak
    QV_TRY(PyValue s_f_alpha, py_pow(f, alpha));
    QV_TRY(PyValue s_k_f, py_mul(k, s_f_alpha));
    QV_TRY(PyValue peak, py_truediv(dB, k_f2));
    QV_TRY(PyValue peak_beta, py_pow(peak, beta));
    QV_TRY(PyValue Ps, py_mul(s_k_f, peak_beta));
    // P = Pv Vc; ratio_to_sine = Pv / Ps
    QV_TRY(PyValue P, py_mul(Pv, Vc));
    QV_TRY(PyValue ratio_to_sine, py_truediv(Pv, Ps));
    return finish_outputs(output_dict({{"ki", ki}, {"Pv", Pv}, {"P", P}, {"ratio_to_sine", ratio_to_sine}}));
}

// ---------------------------------------------------------------------------
// Transformer and inductor sizing
// ---------------------------------------------------------------------------

// None when waveform is one of the waveform words, else the refusal.
PyResult check_waveform(const PyValue& waveform) {
    QV_TRY(PyValue words, tls_waveform_words());
    QV_TRY(bool known, py_contains(words, waveform));
    return require(known, "waveform: sine or square");
}

// Transformer turns from Faraday's law: Np, Ns, n, volts_per_turn (turns
// before any rounding to whole turns).
// The outputs of the turns calculation.
struct TurnsOutputs {
    double Np, Ns, n, volts_per_turn;
};

// The arithmetic of pe_transformer_turns on plain floats: the same
// operations in the same order and the same 8 work units. Nullopt when a
// value is not a float, a divisor is zero or the budget is short: the
// runtime steps then run and fail in their own way.
std::optional<TurnsOutputs> turns_plain(const PyValue& Kf, const PyValue& V, const PyValue& f, const PyValue& Bmax,
                                        const PyValue& Ac, const PyValue& Vs) {
    if (!all_floats({&Kf, &V, &f, &Bmax, &Ac, &Vs})) return std::nullopt;
    const double v = V.as_float(), vs = Vs.as_float();
    const double kf_fba = ((Kf.as_float() * f.as_float()) * Bmax.as_float()) * Ac.as_float();
    if (kf_fba == 0.0 || v == 0.0 || vs == 0.0) return std::nullopt;
    TurnsOutputs o{};
    o.Np = v / kf_fba;
    if (o.Np == 0.0 || !work_charge(8)) return std::nullopt;
    o.Ns = (o.Np * vs) / v;
    o.n = v / vs;
    o.volts_per_turn = v / o.Np;
    return o;
}

PyResult pe_transformer_turns(PyValue waveform, PyValue V, PyValue f, PyValue Bmax, PyValue Ac, PyValue Vs) {
    QV_CHECK(check_positive_inputs("V, f, Bmax, Ac and Vs", {V, f, Bmax, Ac, Vs}));
    QV_CHECK(check_waveform(waveform));
    QV_TRY(PyValue Kf, waveform_factor(waveform));
    if (const std::optional<TurnsOutputs> o = turns_plain(Kf, V, f, Bmax, Ac, Vs)) {
        return finish_outputs(output_dict({{"Np", float_value(o->Np)},
                                           {"Ns", float_value(o->Ns)},
                                           {"n", float_value(o->n)},
                                           {"volts_per_turn", float_value(o->volts_per_turn)}}));
    }
    // Np = V / (((Kf f) Bmax) Ac)
    QV_TRY(PyValue kf_f, py_mul(Kf, f));
    QV_TRY(PyValue kf_fb, py_mul(kf_f, Bmax));
    QV_TRY(PyValue kf_fba, py_mul(kf_fb, Ac));
    QV_TRY(PyValue Np, py_truediv(V, kf_fba));
    // Ns = (Np Vs) / V; n = V / Vs; volts_per_turn = V / Np
    QV_TRY(PyValue np_vs, py_mul(Np, Vs));
    QV_TRY(PyValue Ns, py_truediv(np_vs, V));
    QV_TRY(PyValue n, py_truediv(V, Vs));
    QV_TRY(PyValue volts_per_turn, py_truediv(V, Np));
    return finish_outputs(output_dict({{"Np", Np}, {"Ns", Ns}, {"n", n}, {"volts_per_turn", volts_per_turn}}));
}

// Core area product of a two-winding transformer: Pt, Ap, Ap_cm4.
PyResult pe_transformer_area_product(PyValue Po, PyValue eff, PyValue waveform, PyValue Bm, PyValue f, PyValue J,
                                     PyValue Ku) {
    QV_CHECK(check_positive_inputs("Po, Bm, f and J", {Po, Bm, f, J}));
    QV_CHECK(check_unit_interval("the efficiency", eff));
    QV_CHECK(check_unit_interval("the window utilisation Ku", Ku));
    QV_CHECK(check_waveform(waveform));
    // Pt = Po (1.0 + (1.0 / eff))
    QV_TRY(PyValue inv_eff, py_truediv(k_f1, eff));
    QV_TRY(PyValue factor, py_add(k_f1, inv_eff));
    QV_TRY(PyValue Pt, py_mul(Po, factor));
    QV_TRY(PyValue Kf, waveform_factor(waveform));
    // Ap = Pt / ((((Kf Ku) Bm) f) J)
    QV_TRY(PyValue kf_ku, py_mul(Kf, Ku));
    QV_TRY(PyValue kf_ku_b, py_mul(kf_ku, Bm));
    QV_TRY(PyValue kf_ku_bf, py_mul(kf_ku_b, f));
    QV_TRY(PyValue kf_ku_bfj, py_mul(kf_ku_bf, J));
    QV_TRY(PyValue Ap, py_truediv(Pt, kf_ku_bfj));
    QV_TRY(PyValue Ap_cm4, py_mul(Ap, k_f1e8));
    return finish_outputs(output_dict({{"Pt", Pt}, {"Ap", Ap}, {"Ap_cm4", Ap_cm4}}));
}

// Core area product of an inductor: Ap, Ap_cm4.
PyResult pe_inductor_area_product(PyValue L, PyValue Ipk, PyValue Irms, PyValue Bmax, PyValue J, PyValue Ku) {
    QV_CHECK(check_positive_inputs("L, Ipk, Irms, Bmax and J", {L, Ipk, Irms, Bmax, J}));
    QV_CHECK(check_unit_interval("the window utilisation Ku", Ku));
    // Ap = ((L Ipk) Irms) / ((Bmax J) Ku)
    QV_TRY(PyValue l_ipk, py_mul(L, Ipk));
    QV_TRY(PyValue energy_term, py_mul(l_ipk, Irms));
    QV_TRY(PyValue b_j, py_mul(Bmax, J));
    QV_TRY(PyValue b_j_ku, py_mul(b_j, Ku));
    QV_TRY(PyValue Ap, py_truediv(energy_term, b_j_ku));
    QV_TRY(PyValue Ap_cm4, py_mul(Ap, k_f1e8));
    return finish_outputs(output_dict({{"Ap", Ap}, {"Ap_cm4", Ap_cm4}}));
}

// Gapped-core inductor with the gap's reluctance dominant: N, l_gap, E, AL,
// V_gap (turns before any rounding).
PyResult pe_gapped_inductor_design(PyValue L, PyValue Ipk, PyValue Bmax, PyValue Ac) {
    QV_CHECK(check_positive_inputs("L, Ipk, Bmax and Ac", {L, Ipk, Bmax, Ac}));
    // N = (L Ipk) / (Bmax Ac)
    QV_TRY(PyValue l_ipk, py_mul(L, Ipk));
    QV_TRY(PyValue b_ac, py_mul(Bmax, Ac));
    QV_TRY(PyValue N, py_truediv(l_ipk, b_ac));
    // l_gap = (((mu0 N) N) Ac) / L
    QV_TRY(PyValue mu0, tls_mu0());
    QV_TRY(PyValue mu_n, py_mul(mu0, N));
    QV_TRY(PyValue mu_nn, py_mul(mu_n, N));
    QV_TRY(PyValue mu_nna, py_mul(mu_nn, Ac));
    QV_TRY(PyValue l_gap, py_truediv(mu_nna, L));
    // E = ((0.5 L) Ipk) Ipk
    QV_TRY(PyValue half_l, py_mul(k_f0_5, L));
    QV_TRY(PyValue half_l_i, py_mul(half_l, Ipk));
    QV_TRY(PyValue E, py_mul(half_l_i, Ipk));
    // AL = L / (N N); V_gap = l_gap Ac
    QV_TRY(PyValue n_sq, py_mul(N, N));
    QV_TRY(PyValue AL, py_truediv(L, n_sq));
    QV_TRY(PyValue V_gap, py_mul(l_gap, Ac));
    return finish_outputs(output_dict({{"N", N}, {"l_gap", l_gap}, {"E", E}, {"AL", AL}, {"V_gap", V_gap}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_gapped_inductor_design>("pe_gapped_inductor_design", "L", "Ipk", "Bmax", "Ac"),
    procedure_row<pe_igse_triangular_core_loss>("pe_igse_triangular_core_loss", "k", "alpha", "beta", "f", "dB", "D",
                                                "Vc"),
    procedure_row<pe_inductor_area_product>("pe_inductor_area_product", "L", "Ipk", "Irms", "Bmax", "J", "Ku"),
    procedure_row<pe_steinmetz_core_loss>("pe_steinmetz_core_loss", "k", "alpha", "beta", "f", "Bpk", "Vc"),
    procedure_row<pe_transformer_area_product>("pe_transformer_area_product", "Po", "eff", "waveform", "Bm", "f",
                                               "J", "Ku"),
    procedure_row<pe_transformer_turns>("pe_transformer_turns", "waveform", "V", "f", "Bmax", "Ac", "Vs"),
};

}  // namespace

std::span<const ProcedureRow> magnetics_rows() { return kRows; }

}  // namespace qv
