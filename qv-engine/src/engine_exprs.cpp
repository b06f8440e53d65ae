// The expression road: procedures computed from their output expressions,
// their conditions, and the decimal-exponent estimate of an output that
// came out as zero.
#include "engine_road.hpp"

#include "num.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace qv {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------
// Decimal-exponent estimate of an output that came out as zero
// ---------------------------------------------------------------------------

double modulus(CValue z) { return std::hypot(z.re, z.im); }

// log10 of the modulus of the tree's value, when it is finite and above zero.
std::optional<double> magnitude_log10(const ExprNode& tree, const ExprScope& scope) {
    Result<CValue> r = eval_complex(tree, scope);
    if (!r.ok()) return std::nullopt;
    CValue z = r.value();
    if (!std::isfinite(z.re) || !std::isfinite(z.im)) return std::nullopt;
    double m = modulus(z);
    if (!(m > 0.0)) return std::nullopt;
    int extra = 0;
    if (std::fpclassify(m) == FP_SUBNORMAL) {
        m = std::ldexp(m, 54);
        extra = -54;
    }
    int e = 0;
    double mant = std::frexp(m, &e);  // mant in [0.5, 1)
    if (m >= 1.0) {
        mant *= 2.0;
        e -= 1;
    }
    double k = static_cast<double>(e + extra);
    return k * 0.30102999566361177 + (std::log(mant) * 0.4342944819032518 + 3.694239077158931e-13 * k);
}

// A real exponent of a power or argument of exp: finite real part, imaginary
// part exactly zero.
std::optional<double> real_value(const ExprNode& tree, const ExprScope& scope) {
    Result<CValue> r = eval_complex(tree, scope);
    if (!r.ok()) return std::nullopt;
    CValue z = r.value();
    if (!std::isfinite(z.re) || z.im != 0.0) return std::nullopt;
    return z.re;
}

// The decimal exponent of a value computed from the exponents of its parts,
// so that a result that underflowed to zero still has a magnitude.
std::optional<double> log10_estimate(const ExprNode& tree, const ExprScope& scope) {
    switch (tree.form) {
        case ExprForm::Sum: {
            if (std::optional<double> whole = magnitude_log10(tree, scope)) return whole;
            if (tree.args.empty()) return std::nullopt;
            std::vector<double> estimates;
            estimates.reserve(tree.args.size());
            for (const ExprNode& term : tree.args) {
                std::optional<double> e = log10_estimate(term, scope);
                if (!e) return std::nullopt;
                estimates.push_back(*e);
            }
            double largest = -kInf;
            for (double e : estimates) {
                if (e > largest) largest = e;
            }
            double second = -kInf;
            int at_largest = 0;
            for (double e : estimates) {
                if (e == largest) ++at_largest;
                else if (e < largest && e > second) second = e;
            }
            if (largest - second > 17.0 && at_largest == 1) return largest;
            return std::nullopt;
        }
        case ExprForm::Product: {
            double total = -0.0;
            for (const ExprNode& factor : tree.args) {
                std::optional<double> e = log10_estimate(factor, scope);
                if (!e) return std::nullopt;
                total += *e;
            }
            return total;
        }
        case ExprForm::Pow: {
            if (tree.args.size() < 2) return std::nullopt;
            std::optional<double> exponent = real_value(tree.args[1], scope);
            if (!exponent) return std::nullopt;
            std::optional<double> base = log10_estimate(tree.args[0], scope);
            if (!base) return std::nullopt;
            return *exponent * *base;
        }
        case ExprForm::Func:
            if (tree.func == FuncCode::Exp) {
                if (tree.args.empty()) return std::nullopt;
                std::optional<double> x = real_value(tree.args[0], scope);
                if (!x) return std::nullopt;
                return *x / 2.302585092994046;
            }
            return magnitude_log10(tree, scope);
        default:
            return magnitude_log10(tree, scope);
    }
}

// The largest whole number not above x, written without decimals.
std::string floor_text(double x) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::floor(x), std::chars_format::fixed, 0);
    if (ec != std::errc()) return std::string();
    return std::string(buf, end);
}

// ---------------------------------------------------------------------------
// Conditions
// ---------------------------------------------------------------------------

// Whether the condition's operator holds for x; NaN never holds.
bool condition_holds(std::string_view op, double x) {
    if (op == ">") return x > 0.0;
    if (op == "<") return x < 0.0;
    if (op == ">=") return x >= 0.0;
    if (op == "<=") return x <= 0.0;
    if (op == "!=") return std::fabs(x) > 1e-12;
    return false;
}

// The value of a condition's difference as a real number: a complex value
// whose imaginary part is negligible counts as its real part, any other
// complex value or an evaluation failure as NaN.
double condition_value(const ExprNode& diff, const ExprScope& scope) {
    Result<CValue> r = eval_complex(diff, scope);
    if (!r.ok()) return kNaN;
    CValue z = r.value();
    if (std::fabs(z.im) <= std::max(std::fabs(z.re), 1.0) * 1e-12) return z.re;
    return kNaN;
}

// Outputs computed from the procedure's own expressions, checked against
// its equations.
}  // namespace

SolveAnswer solve_by_expressions(const Procedure& procedure, const Model& model, std::vector<SiPair> si) {
    const ExprScope si_values = scope_of(si);
    std::vector<AnswerValue> items;
    items.reserve(procedure.outputs.size());
    for (const OutputSpec& output : procedure.outputs) {
        if (!output.expr) return answer_internal_error();
        Result<CValue> r = eval_complex(*output.expr, si_values);
        if (!r.ok()) return answer_internal_error();
        CValue z = r.value();
        if (!std::isfinite(z.re) || !std::isfinite(z.im)) return answer_internal_error();
        if (std::fabs(z.im) > std::max(std::fabs(z.re), 1.0) * 1e-12) {
            return answer_invalid(procedure, si, output.symbol + " has no real value for these inputs");
        }
        int cls = std::fpclassify(z.re);
        if (cls == FP_ZERO || cls == FP_SUBNORMAL) {
            std::optional<double> estimate = log10_estimate(*output.expr, si_values);
            if (estimate && std::isfinite(*estimate) && *estimate < -307.0) {
                return answer_invalid(procedure, si,
                                      "with these inputs, " + output.symbol + " comes out at about 1e" +
                                          floor_text(*estimate) +
                                          ", smaller than the smallest number this program can represent "
                                          "(about 1e-308): it is effectively zero.");
            }
        }
        items.push_back(AnswerValue{output.symbol, json_from_f64(z.re + 0.0), kind_unit_text(model, output.kind)});
    }

    ExprScope check = si_values;
    for (const AnswerValue& item : items) {
        double x = kNaN;
        if (item.value.is_number()) {
            std::optional<double> read = decimal_to_f64(item.value.text);
            if (read && std::isfinite(*read)) x = *read;
        }
        check.insert_or_assign(item.name, x);
    }

    double residual = 0.0;
    for (const Equation& eq : procedure.equations) {
        Result<CValue> l = eval_complex(eq.lhs, check);
        Result<CValue> r = eval_complex(eq.rhs, check);
        if (!l.ok() || !r.ok()) {
            residual = kInf;
            continue;
        }
        CValue a = l.value();
        CValue b = r.value();
        double ratio = modulus(CValue{a.re - b.re, a.im - b.im}) / std::max(modulus(a) + modulus(b), 1.0);
        if (ratio > residual) residual = ratio;
    }
    return answer_solved(procedure, std::move(items), residual, std::move(si), model);
}

ExprScope scope_of(std::span<const SiPair> si) {
    ExprScope scope;
    scope.reserve(si.size());
    for (const SiPair& p : si) scope.insert_or_assign(p.name, p.value);
    return scope;
}

std::optional<SolveAnswer> failed_condition(const Procedure& procedure, std::span<const SiPair> si) {
    if (procedure.conditions.empty()) return std::nullopt;
    const ExprScope si_values = scope_of(si);
    for (const Condition& condition : procedure.conditions) {
        if (!condition_holds(condition.op, condition_value(condition.diff, si_values))) {
            return answer_invalid(procedure, si, "the condition " + condition.text + " does not hold for these inputs");
        }
    }
    return std::nullopt;
}

}  // namespace qv
