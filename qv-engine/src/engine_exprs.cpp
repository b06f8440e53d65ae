// The expression road: procedures computed from their output expressions,
// their conditions, and the decimal-exponent estimate of an output that
// came out as zero.
#include "engine_road.hpp"
#include "expr_bounds.hpp"

#include "num.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// kNaN stands for a value that fails every operator in condition_holds, and for an output whose
// answer text does not read back as a finite number in the equation check.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------
// Conditions
// ---------------------------------------------------------------------------

// Whether the condition's operator holds for x; NaN never holds.
bool condition_holds(std::string_view op, double x) {
    if (op == ">") return x > 0.0;
    if (op == "<") return x < 0.0;
    if (op == ">=") return x >= 0.0;
    if (op == "<=") return x <= 0.0;
    // "!=" holds only when |x| exceeds 1e-12, so a difference of 5e-13 counts as equal; an unknown
    // operator never holds.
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
    // The tolerance scales with the real part but is at least 1e-12: 3+1e-13i reads as 3, and
    // 1e6+1e-7i reads as 1e6 because its limit is 1e-6.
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
        // The first output that has no expression, fails to evaluate or is not finite ends the
        // solve with an internal error, and earlier outputs are discarded.
        if (!output.expr) return answer_internal_error();
        Result<CValue> r = eval_complex(*output.expr, si_values);
        if (!r.ok()) return answer_internal_error();
        CValue z = r.value();
        if (!std::isfinite(z.re) || !std::isfinite(z.im)) return answer_internal_error();
        if (std::fabs(z.im) > std::max(std::fabs(z.re), 1.0) * 1e-12) {
            return answer_invalid(procedure, si, output.symbol + " has no real value for these inputs");
        }
        int cls = std::fpclassify(z.re);
        // A zero or subnormal result may have underflowed, so the expression's decimal exponent is
        // estimated; below -307 the answer is INVALID_INPUT instead of a misleading 0.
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
        // Adding 0.0 turns -0.0 into +0.0, so a zero output is never written as negative zero.
        items.push_back(AnswerValue{output.symbol, json_from_f64(z.re + 0.0), kind_unit_text(model, output.kind)});
    }

    // The check reads the outputs back from their JSON text rather than from z.re, so it tests the
    // values the answer will carry; an output with an input's name replaces that input here.
    ExprScope check = si_values;
    for (const AnswerValue& item : items) {
        double x = kNaN;
        if (item.value.is_number()) {
            std::optional<double> read = decimal_to_f64(item.value.text);
            if (read && std::isfinite(*read)) x = *read;
        }
        check.insert_or_assign(item.name, x);
    }

    // The residual is the largest relative gap |lhs-rhs| / max(|lhs|+|rhs|, 1) over all equations:
    // lhs 10 and rhs 10.001 give about 5e-5. Any equation that fails to evaluate makes it
    // infinite, and with no equations it stays 0.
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
        double ratio = std::hypot(a.re - b.re, a.im - b.im) / std::max(std::hypot(a.re, a.im) + std::hypot(b.re, b.im), 1.0);
        if (ratio > residual) residual = ratio;
    }
    return answer_solved(procedure, std::move(items), residual, std::move(si), model);
}

ExprScope scope_of(std::span<const SiPair> si) {
    ExprScope scope;
    scope.reserve(si.size());
    // A later pair with the same name overrides an earlier one.
    for (const SiPair& p : si) scope.insert_or_assign(p.name, p.value);
    return scope;
}

std::optional<SolveAnswer> failed_condition(const Procedure& procedure, std::span<const SiPair> si) {
    if (procedure.conditions.empty()) return std::nullopt;
    const ExprScope si_values = scope_of(si);
    for (const Condition& condition : procedure.conditions) {
        // Conditions are tried in declared order and the first that fails decides; a NaN value,
        // from a complex difference or a failed evaluation, always fails.
        if (!condition_holds(condition.op, condition_value(condition.diff, si_values))) {
            return answer_invalid(procedure, si, "the condition " + condition.text + " does not hold for these inputs");
        }
    }
    return std::nullopt;
}

}  // namespace qv
