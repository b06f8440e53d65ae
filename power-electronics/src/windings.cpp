// Procedures: winding AC resistance. Every arithmetic step is one runtime
// operation, in the order and grouping of the formula beside it; products of
// several factors are formed left to right.
#include "builtin.hpp"
#include "numeric_helpers.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "pymath.hpp"

#include <cstdint>
#include <optional>

namespace qv {

namespace {

// Range limits of the two evaluations (in skin depths) and the layer bound.
const PyValue k_f20 = float_value(20.0);
const PyValue k_i30 = int_value(30);

constexpr std::string_view kRadiusMessage =
    "the wire radius exceeds 10 skin depths (outside the range of this series evaluation)";
constexpr std::string_view kLayersMessage = "the number of layers m must be a whole number from 1 to 30";
constexpr std::string_view kLayerMessage =
    "the layer is thicker than 20 skin depths (outside the range of this evaluation)";

bool is_runtime_integer(const PyValue& v) { return v.is(Tag::Bool) || v.is(Tag::Int) || v.is(Tag::BigInt); }

// delta = sqrt(rho / ((pi f) mu0)), the skin depth.
PyResult skin_depth(const PyValue& rho, const PyValue& f) {
    QV_TRY(PyValue mu0, tls_mu0());
    QV_TRY(PyValue pi_f, py_mul(k_pi, f));
    QV_TRY(PyValue pi_f_mu0, py_mul(pi_f, mu0));
    QV_TRY(PyValue quotient, py_truediv(rho, pi_f_mu0));
    return math_call(MathFn::Sqrt, quotient);
}

// Dowell's factor FR from Delta (a float) and m (an int) on plain numbers:
// the same operations in the same order as the runtime steps in
// pe_dowell_proximity_factor (2 D formed afresh for each function, m m - 1
// as an int) and the same 17 work units (one per addition, subtraction,
// multiplication and division; none for math calls). Nullopt when a value
// has another kind, a step would fail or the budget is short: the runtime
// steps then run and fail in their own way.
std::optional<double> dowell_factor_plain(const PyValue& Delta, const PyValue& m) {
    if (!Delta.is(Tag::Float) || !m.is(Tag::Int)) return std::nullopt;
    const double d = Delta.as_float();
    const int64_t layers = m.as_int();
    if (layers < -3037000499 || layers > 3037000499) return std::nullopt;  // m m fits 64 bits
    const double two = static_cast<double>(k_i2.as_int());
    const std::optional<double> sinh_2d = math_float(MathFn::Sinh, two * d);
    const std::optional<double> sin_2d = math_float(MathFn::Sin, two * d);
    const std::optional<double> cosh_2d = math_float(MathFn::Cosh, two * d);
    const std::optional<double> cos_2d = math_float(MathFn::Cos, two * d);
    const std::optional<double> sinh_d = math_float(MathFn::Sinh, d);
    const std::optional<double> sin_d = math_float(MathFn::Sin, d);
    const std::optional<double> cosh_d = math_float(MathFn::Cosh, d);
    const std::optional<double> cos_d = math_float(MathFn::Cos, d);
    if (!sinh_2d || !sin_2d || !cosh_2d || !cos_2d || !sinh_d || !sin_d || !cosh_d || !cos_d) return std::nullopt;
    const double a_den = *cosh_2d - *cos_2d;
    const double b_den = *cosh_d + *cos_d;
    if (a_den == 0.0 || b_den == 0.0) return std::nullopt;
    const double A = (*sinh_2d + *sin_2d) / a_den;
    const double B = (*sinh_d - *sin_d) / b_den;
    const int64_t m_m_1 = layers * layers - k_i1.as_int();
    const double weight = (k_f2.as_float() * static_cast<double>(m_m_1)) / k_f3.as_float();
    if (!work_charge(17)) return std::nullopt;
    return d * (A + weight * B);
}

// One isolated round wire: the skin depth, the DC resistance of the length,
// and Rac/Rdc = Re[(z/2) J0(z) / J1(z)] with z = (1 - j) r / delta, the
// Bessel functions summed as power series: delta, d_over_delta, Rdc, Rac,
// ratio.
PyResult pe_skin_effect_round_wire(PyValue d, PyValue f, PyValue rho, PyValue length) {
    QV_CHECK(check_positive_inputs("d, f, rho and length", {d, f, rho, length}));
    QV_TRY(PyValue delta, skin_depth(rho, f));
    // r = d / 2.0; the series holds up to r / delta = 10.0 (inclusive).
    QV_TRY(PyValue r, py_truediv(d, k_f2));
    QV_TRY(PyValue r_depths, py_truediv(r, delta));
    QV_TRY(bool in_range, py_le(r_depths, k_f10));
    QV_CHECK(require(in_range, kRadiusMessage));
    // z = (1 - j) (r / delta)
    QV_TRY(PyValue minus_one, py_neg(k_f1));
    QV_TRY(PyValue one_minus_j, py_complex(k_f1, minus_one));
    QV_TRY(PyValue z_depths, py_truediv(r, delta));
    QV_TRY(PyValue z, py_mul(one_minus_j, z_depths));
    // (J0, J1) = the series pair
    QV_TRY(PyValue series, skin_effect_series(z));
    // The pair's items: a tuple's in place (it never changes), any other
    // value's through py_to_vec.
    ValueVec copied;
    if (!series.is(Tag::Tuple)) {
        QV_TRY(copied, py_to_vec(series));
    }
    const ValueVec& pair = series.is(Tag::Tuple) ? series.seq()->items : copied;
    if (pair.size() != 2) return err_value("expected two Bessel sums");
    const PyValue& J0 = pair[0];
    const PyValue& J1 = pair[1];
    // ratio = Re(((z / 2.0) J0) / J1)
    QV_TRY(PyValue half_z, py_truediv(z, k_f2));
    QV_TRY(PyValue half_z_j0, py_mul(half_z, J0));
    QV_TRY(PyValue impedance, py_truediv(half_z_j0, J1));
    QV_TRY(PyValue ratio, py_real(impedance));
    // Rdc = (rho length) / ((pi r) r)
    QV_TRY(PyValue rho_l, py_mul(rho, length));
    QV_TRY(PyValue pi_r, py_mul(k_pi, r));
    QV_TRY(PyValue area, py_mul(pi_r, r));
    QV_TRY(PyValue Rdc, py_truediv(rho_l, area));
    // d_over_delta = d / delta; Rac = Rdc ratio
    QV_TRY(PyValue d_over_delta, py_truediv(d, delta));
    QV_TRY(PyValue Rac, py_mul(Rdc, ratio));
    return finish_outputs(output_dict({{"delta", delta},
                                       {"d_over_delta", d_over_delta},
                                       {"Rdc", Rdc},
                                       {"Rac", Rac},
                                       {"ratio", ratio}}));
}

// Dowell's factor for m full-width layers of thickness h:
// FR = D [A + (2 (m^2 - 1) / 3) B] with D = h / delta,
// A = (sinh 2D + sin 2D) / (cosh 2D - cos 2D), B = (sinh D - sin D) / (cosh D + cos D):
// delta, Delta, FR.
PyResult pe_dowell_proximity_factor(PyValue h, PyValue f, PyValue rho, PyValue m) {
    QV_CHECK(check_positive_inputs("h, f and rho", {h, f, rho}));
    // m an integer (not a float) with 1 <= m <= 30, tested left to right.
    bool layers_ok = is_runtime_integer(m);
    if (layers_ok) {
        QV_TRY(bool at_least_one, py_le(k_i1, m));
        layers_ok = at_least_one;
    }
    if (layers_ok) {
        QV_TRY(bool at_most_thirty, py_le(m, k_i30));
        layers_ok = at_most_thirty;
    }
    QV_CHECK(require(layers_ok, kLayersMessage));
    QV_TRY(PyValue delta, skin_depth(rho, f));
    // Delta = h / delta, at most 20.0 (inclusive)
    QV_TRY(PyValue Delta, py_truediv(h, delta));
    QV_TRY(bool in_range, py_le(Delta, k_f20));
    QV_CHECK(require(in_range, kLayerMessage));
    if (const std::optional<double> FR = dowell_factor_plain(Delta, m)) {
        return finish_outputs(output_dict({{"delta", delta}, {"Delta", Delta}, {"FR", float_value(*FR)}}));
    }
    // A = (sinh(2D) + sin(2D)) / (cosh(2D) - cos(2D)), 2D = 2 D formed afresh each time
    QV_TRY(PyValue two_d_sinh, py_mul(k_i2, Delta));
    QV_TRY(PyValue sinh_2d, math_call(MathFn::Sinh, two_d_sinh));
    QV_TRY(PyValue two_d_sin, py_mul(k_i2, Delta));
    QV_TRY(PyValue sin_2d, math_call(MathFn::Sin, two_d_sin));
    QV_TRY(PyValue a_num, py_add(sinh_2d, sin_2d));
    QV_TRY(PyValue two_d_cosh, py_mul(k_i2, Delta));
    QV_TRY(PyValue cosh_2d, math_call(MathFn::Cosh, two_d_cosh));
    QV_TRY(PyValue two_d_cos, py_mul(k_i2, Delta));
    QV_TRY(PyValue cos_2d, math_call(MathFn::Cos, two_d_cos));
    QV_TRY(PyValue a_den, py_sub(cosh_2d, cos_2d));
    QV_TRY(PyValue A, py_truediv(a_num, a_den));
    // B = (sinh(D) - sin(D)) / (cosh(D) + cos(D))
    QV_TRY(PyValue sinh_d, math_call(MathFn::Sinh, Delta));
    QV_TRY(PyValue sin_d, math_call(MathFn::Sin, Delta));
    QV_TRY(PyValue b_num, py_sub(sinh_d, sin_d));
    QV_TRY(PyValue cosh_d, math_call(MathFn::Cosh, Delta));
    QV_TRY(PyValue cos_d, math_call(MathFn::Cos, Delta));
    QV_TRY(PyValue b_den, py_add(cosh_d, cos_d));
    QV_TRY(PyValue B, py_truediv(b_num, b_den));
    // FR = D (A + ((2.0 ((m m) - 1)) / 3.0) B); m m - 1 stays an integer
    QV_TRY(PyValue m_m, py_mul(m, m));
    QV_TRY(PyValue m_m_1, py_sub(m_m, k_i1));
    QV_TRY(PyValue twice, py_mul(k_f2, m_m_1));
    QV_TRY(PyValue weight, py_truediv(twice, k_f3));
    QV_TRY(PyValue proximity, py_mul(weight, B));
    QV_TRY(PyValue bracket, py_add(A, proximity));
    QV_TRY(PyValue FR, py_mul(Delta, bracket));
    return finish_outputs(output_dict({{"delta", delta}, {"Delta", Delta}, {"FR", FR}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_dowell_proximity_factor>("pe_dowell_proximity_factor", "h", "f", "rho", "m"),
    procedure_row<pe_skin_effect_round_wire>("pe_skin_effect_round_wire", "d", "f", "rho", "length"),
};

}  // namespace

std::span<const ProcedureRow> winding_rows() { return kRows; }

}  // namespace qv
