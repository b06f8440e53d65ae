// Procedures: conduction losses, current sharing, gate drive and bootstrap
// supply. Every arithmetic step is one runtime operation, in the order and
// grouping of the formula beside it, left operand first.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_subscript.hpp"
#include "pymath.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv {

namespace {

const PyValue k_i0 = int_value(0);
const PyValue k_i12 = int_value(12);

// ---------------------------------------------------------------------------
// MOSFET conduction loss at the junction temperature
// ---------------------------------------------------------------------------

PyResult pe_mosfet_conduction_loss(PyValue Rds25, PyValue alpha, PyValue Tj, PyValue Irms) {
    QV_CHECK(check_positive_inputs("Rds25, Tj and Irms", {Rds25, Tj, Irms}));
    QV_CHECK(check_nonnegative("the temperature coefficient alpha", {alpha}));
    // Rds_T = Rds25 (1.0 + alpha (Tj - 298.15))
    QV_TRY(PyValue rise, py_sub(Tj, k_f298_15));
    QV_TRY(PyValue drift, py_mul(alpha, rise));
    QV_TRY(PyValue factor, py_add(k_f1, drift));
    QV_TRY(PyValue Rds_T, py_mul(Rds25, factor));
    QV_TRY(bool positive, py_lt(k_i0, Rds_T));
    QV_CHECK(require(positive, "the on-resistance would not be positive at this temperature"));
    // P = (Irms Irms) Rds_T; P_25 = (Irms Irms) Rds25; ratio = Rds_T / Rds25
    QV_TRY(PyValue square, py_mul(Irms, Irms));
    QV_TRY(PyValue P, py_mul(square, Rds_T));
    QV_TRY(PyValue square_25, py_mul(Irms, Irms));
    QV_TRY(PyValue P_25, py_mul(square_25, Rds25));
    QV_TRY(PyValue ratio, py_truediv(Rds_T, Rds25));
    return finish_outputs(output_dict({{"Rds_T", Rds_T}, {"P", P}, {"P_25", P_25}, {"ratio", ratio}}));
}

// ---------------------------------------------------------------------------
// Static current sharing between paralleled MOSFETs
// ---------------------------------------------------------------------------

// The outputs of the current sharing.
struct SharingOutputs {
    PyValue currents, losses;
    double P_total, imbalance;
};

// The steps of pe_parallel_mosfet_sharing after its checks, on plain floats
// (a list of float resistances, a float current): the same operations in
// the same order and the same 10 n + 1 work units for n resistances (one
// per arithmetic step and per comparison of max). Nullopt when a value has
// another kind, a step would fail or the budget is short: the runtime steps
// then run and fail in their own way.
std::optional<SharingOutputs> sharing_plain(const PyValue& R, const PyValue& I) {
    if (!R.is(Tag::List) || !I.is(Tag::Float)) return std::nullopt;
    const ValueVec& rs = R.seq()->items;
    const std::size_t n = rs.size();
    if (n == 0) return std::nullopt;
    for (const PyValue& r : rs) {
        if (!r.is(Tag::Float) || r.as_float() == 0.0) return std::nullopt;
    }
    const double current = I.as_float(), one = k_f1.as_float();
    // G = ((0.0 + 1.0 / R[0]) + 1.0 / R[1]) + ...
    double G = k_f0.as_float();
    for (const PyValue& r : rs) G = G + one / r.as_float();
    if (G == 0.0) return std::nullopt;
    // currents[k] = (I (1.0 / R[k])) / G; losses[k] = ((currents[k] currents[k]) R[k]) 0.001
    ValueVec currents;
    ValueVec losses;
    currents.reserve(n);
    losses.reserve(n);
    for (const PyValue& r : rs) currents.push_back(float_value((current * (one / r.as_float())) / G));
    for (std::size_t k = 0; k < n; ++k) {
        const double c = currents[k].as_float();
        losses.push_back(float_value(((c * c) * rs[k].as_float()) * k_f0_001.as_float()));
    }
    // P_total = ((0.0 + losses[0]) + losses[1]) + ...
    double P_total = k_f0.as_float();
    for (const PyValue& loss : losses) P_total = P_total + loss.as_float();
    // imbalance = max(currents) / (I / len(R)); the first of equal largest kept
    std::size_t best = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (currents[best].as_float() < currents[k].as_float()) best = k;
    }
    const double share = current / static_cast<double>(n);
    if (share == 0.0 || !work_charge(10 * n + 1)) return std::nullopt;
    const double imbalance = currents[best].as_float() / share;
    return SharingOutputs{list_value(std::move(currents)), list_value(std::move(losses)), P_total, imbalance};
}

// R holds the on-resistances in milliohms; the unit cancels in the currents
// and the factor 0.001 turns it into ohms in the losses.
PyResult pe_parallel_mosfet_sharing(PyValue R, PyValue I) {
    // A list of 2 to 12 values; each part only while the parts before it hold.
    bool shaped = R.is(Tag::List);
    if (shaped) {
        QV_TRY(PyValue n, py_len(R));
        QV_TRY(shaped, py_le(k_i2, n));
        if (shaped) {
            QV_TRY(shaped, py_le(n, k_i12));
        }
    }
    QV_CHECK(require(shaped, "give 2 to 12 on-resistances"));
    // Every element a finite number above 0; the first that is not ends the call.
    QV_CHECK(check_each_positive("every on-resistance", R));
    QV_CHECK(check_positive_inputs("the total current I", {I}));
    if (std::optional<SharingOutputs> o = sharing_plain(R, I)) {
        return finish_outputs(output_dict({{"currents", std::move(o->currents)},
                                           {"losses", std::move(o->losses)},
                                           {"P_total", float_value(o->P_total)},
                                           {"imbalance", float_value(o->imbalance)}}));
    }
    // G = ((0.0 + 1.0 / R[0]) + 1.0 / R[1]) + ...
    PyValue G = k_f0;
    {
        QV_TRY(PyIter walk, py_iter(R));
        while (std::optional<PyValue> r = py_iter_next(walk)) {
            QV_TRY(PyValue conductance, py_truediv(k_f1, *r));
            QV_TRY(G, py_iadd(G, conductance));
        }
    }
    // currents[k] = (I (1.0 / R[k])) / G
    PyValue currents;
    {
        ValueVec items;
        items.reserve(R.seq()->items.size());
        QV_TRY(PyIter walk, py_iter(R));
        while (std::optional<PyValue> r = py_iter_next(walk)) {
            QV_TRY(PyValue conductance, py_truediv(k_f1, *r));
            QV_TRY(PyValue weighted, py_mul(I, conductance));
            QV_TRY(PyValue current, py_truediv(weighted, G));
            push_value(items, std::move(current));
        }
        currents = list_value(std::move(items));
    }
    // losses[k] = ((currents[k] currents[k]) R[k]) 0.001
    PyValue losses;
    {
        ValueVec items;
        QV_TRY(PyValue length, py_len(R));
        QV_TRY(int64_t count, py_to_i64(length));
        items.reserve(R.seq()->items.size());
        // currents[k] and R[k] read in place: both lists hold count items
        // (currents was made from R, item by item) and nothing here changes
        // either list.
        const ValueVec& current_items = currents.seq()->items;
        const ValueVec& r_items = R.seq()->items;
        for (int64_t k = 0; k < count; ++k) {
            const PyValue& c = current_items[static_cast<std::size_t>(k)];
            QV_TRY(PyValue square, py_mul(c, c));
            QV_TRY(PyValue milliwatt_scale, py_mul(square, r_items[static_cast<std::size_t>(k)]));
            QV_TRY(PyValue loss, py_mul(milliwatt_scale, k_f0_001));
            push_value(items, std::move(loss));
        }
        losses = list_value(std::move(items));
    }
    // P_total = ((0.0 + losses[0]) + losses[1]) + ...
    PyValue P_total = k_f0;
    {
        QV_TRY(PyIter walk, py_iter(losses));
        while (std::optional<PyValue> p = py_iter_next(walk)) {
            QV_TRY(P_total, py_iadd(P_total, *p));
        }
    }
    // imbalance = max(currents) / (I / len(R)); float currents (2 or more)
    // compared in place as py_min_max compares them, the first of equals
    // kept, with one work unit per comparison
    PyValue largest;
    const ValueVec& current_items = currents.seq()->items;
    bool all_float = current_items.size() >= 2;
    for (const PyValue& c : current_items) all_float = all_float && c.is(Tag::Float);
    if (all_float && work_charge(current_items.size() - 1)) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < current_items.size(); ++i) {
            if (current_items[best].as_float() < current_items[i].as_float()) best = i;
        }
        largest = current_items[best];
    } else {
        const PyValue max_args[] = {currents};
        QV_TRY(largest, py_min_max(max_args, true));
    }
    QV_TRY(PyValue length, py_len(R));
    QV_TRY(PyValue share, py_truediv(I, length));
    QV_TRY(PyValue imbalance, py_truediv(largest, share));
    return finish_outputs(output_dict(
        {{"currents", currents}, {"losses", losses}, {"P_total", P_total}, {"imbalance", imbalance}}));
}

// ---------------------------------------------------------------------------
// IGBT and diode conduction losses in a sinusoidal PWM inverter
// ---------------------------------------------------------------------------

// One device's loss V0 Ip (1.0 / 2 pi +- m / 8.0) + ((r Ip) Ip) (1.0 / 8.0 +- m / (3.0 pi)),
// with the inner sums added for the IGBT and subtracted for the diode.
PyResult device_loss(const PyValue& V0, const PyValue& r, const PyValue& Ip, const PyValue& m, bool igbt) {
    QV_TRY(PyValue v_i, py_mul(V0, Ip));
    QV_TRY(PyValue two_pi, tls_two_pi());
    QV_TRY(PyValue base, py_truediv(k_f1, two_pi));
    QV_TRY(PyValue mod, py_truediv(m, k_f8));
    QV_TRY(PyValue threshold_factor, igbt ? py_add(base, mod) : py_sub(base, mod));
    QV_TRY(PyValue threshold_loss, py_mul(v_i, threshold_factor));
    QV_TRY(PyValue r_i, py_mul(r, Ip));
    QV_TRY(PyValue r_i_i, py_mul(r_i, Ip));
    QV_TRY(PyValue eighth, py_truediv(k_f1, k_f8));
    QV_TRY(PyValue three_pi, py_mul(k_f3, k_pi));
    QV_TRY(PyValue mod_r, py_truediv(m, three_pi));
    QV_TRY(PyValue slope_factor, igbt ? py_add(eighth, mod_r) : py_sub(eighth, mod_r));
    QV_TRY(PyValue slope_loss, py_mul(r_i_i, slope_factor));
    return py_add(threshold_loss, slope_loss);
}

PyResult pe_igbt_inverter_conduction_losses(PyValue Ip, PyValue M, PyValue phi, PyValue Vce0, PyValue rce,
                                            PyValue VF0, PyValue rF) {
    QV_CHECK(check_positive_inputs("Ip", {Ip}));
    // 0 < M and, only when that holds, M <= 1
    QV_TRY(bool index_ok, py_lt(k_i0, M));
    if (index_ok) {
        QV_TRY(index_ok, py_le(M, k_i1));
    }
    QV_CHECK(require(index_ok, "the modulation index M must lie in (0, 1]"));
    // (-pi) / 2 <= phi and, only when that holds, phi <= pi / 2
    QV_TRY(PyValue neg_pi, py_neg(k_pi));
    QV_TRY(PyValue low, py_truediv(neg_pi, k_i2));
    QV_TRY(bool angle_ok, py_le(low, phi));
    if (angle_ok) {
        QV_TRY(PyValue high, py_truediv(k_pi, k_i2));
        QV_TRY(angle_ok, py_le(phi, high));
    }
    QV_CHECK(require(angle_ok, "the power-factor angle must lie between -90 and 90 degrees"));
    QV_CHECK(check_nonnegative("Vce0, rce, VF0 and rF", {Vce0, rce, VF0, rF}));
    // m = M cos(phi)
    QV_TRY(PyValue c, math_call(MathFn::Cos, phi));
    QV_TRY(PyValue m, py_mul(M, c));
    QV_TRY(PyValue P_igbt, device_loss(Vce0, rce, Ip, m, true));
    QV_TRY(PyValue P_diode, device_loss(VF0, rF, Ip, m, false));
    // P_switch_pair = P_igbt + P_diode; P_leg = 2.0 (P_igbt + P_diode)
    QV_TRY(PyValue P_switch_pair, py_add(P_igbt, P_diode));
    QV_TRY(PyValue pair, py_add(P_igbt, P_diode));
    QV_TRY(PyValue P_leg, py_mul(k_f2, pair));
    return finish_outputs(output_dict(
        {{"P_igbt", P_igbt}, {"P_diode", P_diode}, {"P_switch_pair", P_switch_pair}, {"P_leg", P_leg}}));
}

// ---------------------------------------------------------------------------
// Gate-drive power and currents
// ---------------------------------------------------------------------------

PyResult pe_gate_drive_power(PyValue Qg, PyValue Vdrv, PyValue fs, PyValue Rg) {
    QV_CHECK(check_positive_inputs("Qg, Vdrv, fs and Rg", {Qg, Vdrv, fs, Rg}));
    // P_drive = (Qg Vdrv) fs
    QV_TRY(PyValue charge_volts, py_mul(Qg, Vdrv));
    QV_TRY(PyValue P_drive, py_mul(charge_volts, fs));
    // Ig_avg = Qg fs; Ig_peak = Vdrv / Rg; E_cycle = Qg Vdrv
    QV_TRY(PyValue Ig_avg, py_mul(Qg, fs));
    QV_TRY(PyValue Ig_peak, py_truediv(Vdrv, Rg));
    QV_TRY(PyValue E_cycle, py_mul(Qg, Vdrv));
    return finish_outputs(
        output_dict({{"P_drive", P_drive}, {"Ig_avg", Ig_avg}, {"Ig_peak", Ig_peak}, {"E_cycle", E_cycle}}));
}

// ---------------------------------------------------------------------------
// Bootstrap capacitor of a high-side gate driver
// ---------------------------------------------------------------------------

PyResult pe_bootstrap_capacitor(PyValue Qg, PyValue Ileak, PyValue fs, PyValue Dmax, PyValue dV) {
    QV_CHECK(check_positive_inputs("Qg, fs and dV", {Qg, fs, dV}));
    QV_CHECK(check_nonnegative("the leakage and quiescent current", {Ileak}));
    QV_CHECK(check_unit_interval("the maximum duty cycle", Dmax));
    // Q_total = Qg + (Ileak Dmax) / fs
    QV_TRY(PyValue on_charge, py_mul(Ileak, Dmax));
    QV_TRY(PyValue leak_charge, py_truediv(on_charge, fs));
    QV_TRY(PyValue Q_total, py_add(Qg, leak_charge));
    // C_min = Q_total / dV; C_recommended = (10.0 Q_total) / dV
    QV_TRY(PyValue C_min, py_truediv(Q_total, dV));
    QV_TRY(PyValue margin, py_mul(k_f10, Q_total));
    QV_TRY(PyValue C_recommended, py_truediv(margin, dV));
    return finish_outputs(
        output_dict({{"Q_total", Q_total}, {"C_min", C_min}, {"C_recommended", C_recommended}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_bootstrap_capacitor>("pe_bootstrap_capacitor", "Qg", "Ileak", "fs", "Dmax", "dV"),
    procedure_row<pe_gate_drive_power>("pe_gate_drive_power", "Qg", "Vdrv", "fs", "Rg"),
    procedure_row<pe_igbt_inverter_conduction_losses>("pe_igbt_inverter_conduction_losses", "Ip", "M", "phi",
                                                      "Vce0", "rce", "VF0", "rF"),
    procedure_row<pe_mosfet_conduction_loss>("pe_mosfet_conduction_loss", "Rds25", "alpha", "Tj", "Irms"),
    procedure_row<pe_parallel_mosfet_sharing>("pe_parallel_mosfet_sharing", "R", "I"),
};

}  // namespace

std::span<const ProcedureRow> device_conduction_rows() { return kRows; }

}  // namespace qv
