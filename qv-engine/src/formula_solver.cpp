// The formula solver: the value of one symbol from its stored closed forms,
// each form's most trustworthy tree chosen by error bounds, polished by a
// few Newton steps on the relation's residual, refused when it breaks the
// target's sign or does not satisfy the whole relation.
#include "expr_bounds.hpp"
#include "formula.hpp"

#include <cmath>
#include <limits>

namespace qv {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Smallest positive normal double. Nonzero magnitudes below it are subnormal and treated as
// underflow.
constexpr double kSmallestNormal = 2.2250738585072014e-308;

bool finite(CValue z) { return std::isfinite(z.re) && std::isfinite(z.im); }

// Whether x breaks a sign word; NaN never does.
bool breaks_sign(std::string_view sign, double x) {
    // NaN passes here, so this check never refuses it.
    if (std::isnan(x)) return false;
    if (sign == "nonnegative") return x < 0.0;
    // For "positive", zero breaks the sign as well.
    if (sign == "positive") return !(x > 0.0);
    return false;
}

// The plain value of a tree when it evaluates with both parts finite.
std::optional<CValue> finite_value(const ExprNode& tree, const ExprScope& scope) {
    Result<CValue> r = eval_complex(tree, scope);
    if (!r.ok() || !finite(r.value())) return std::nullopt;
    return r.value();
}

// What the forms of a target add up to.
struct Accumulated {
    struct Admitted {
        double value;
        double error;
    };
    // Distinct values that passed every check, each with its error bound.
    std::vector<Admitted> admitted;
    // Polished values refused for breaking the target's sign.
    std::vector<double> refused;
    // The flags below matter only when nothing was admitted, and are read in the order
    // out_of_range, impossible, unreliable, refused.
    std::optional<double> out_of_range;  // exponent
    std::optional<std::pair<double, double>> impossible;  // sign, exponent
    bool unreliable = false;
};

// The form's tree when reliable, else its first reliable variant.
const ExprNode* reliable_tree(const FormulaForm& form, const ExprScope& scope) {
    if (tree_reliable(form.form, scope)) return &form.form;
    for (const ExprNode& v : form.variants) {
        if (tree_reliable(v, scope)) return &v;
    }
    return nullptr;
}

// A form without a finite value: beyond the double range, or unreliable.
void classify(const FormulaForm& form, const ExprScope& scope, std::string_view target_sign, Accumulated& acc) {
    // With no reliable tree, the form marks unreliable only if it contains log1p. Otherwise it
    // adds nothing.
    const ExprNode* tree = reliable_tree(form, scope);
    if (tree == nullptr) {
        if (contains_log1p(form.form)) acc.unreliable = true;
        return;
    }
    std::optional<double> e = log10_estimate(*tree, scope);
    // Only estimated magnitudes above 1e307 count as overflow. Smaller or unknown estimates add
    // nothing.
    if (!e || !(*e > 307.0)) return;
    std::optional<double> s = sign_estimate(*tree, scope);
    if (!s) {
        acc.unreliable = true;
    } else if ((*s < 0.0 && target_sign == "nonnegative") || (*s <= 0.0 && target_sign == "positive")) {
        acc.impossible = std::make_pair(*s, *e);
    } else {
        acc.out_of_range = *e;
    }
}

struct Candidate {
    double value;
    double newton_error;
};

// Newton steps on the residual sum R from x0.
Candidate newton_polish(const Formula& formula, std::string_view target, const ExprScope& values, double x0) {
    // The residual sum as a function of the target's value alone, with the other values held
    // fixed.
    auto residual_at = [&](double x) { return sum_terms_at(formula.residual_terms, values, target, x); };
    std::optional<TermsSum> start = residual_at(x0);
    // A start where the residual cannot be evaluated keeps x0, with an infinite error.
    if (!start) return {x0, kInf};
    double m = x0;
    double r = start->sum;
    double e = start->bound;
    double d = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 6; ++i) {
        // Central-difference step of 1e-7 relative, floored for values near zero. At m = 2, h =
        // 2e-7.
        const double h = std::max(std::fabs(m), 1e-300) * 1e-7;
        std::optional<TermsSum> up = residual_at(m + h);
        std::optional<TermsSum> down = residual_at(m - h);
        if (!up || !down) return {x0, kInf};
        d = (up->sum - down->sum) / (2.0 * h);
        // Stop when the residual is exactly zero, when it lies within twice its rounding bound
        // (pure noise), or when the derivative is unusable.
        if (r == 0.0 || 2.0 * e >= std::fabs(r) || d == 0.0 || !std::isfinite(d)) break;
        const double next = m - r / d;
        // Steps of more than 0.1% are refused, so polishing only refines the start and cannot jump
        // to another root. At m = 100, the largest allowed step is 0.1.
        if (!std::isfinite(next) || std::fabs(next - m) > 0.001 * std::max(std::fabs(m), 1e-300)) break;
        std::optional<TermsSum> at = residual_at(next);
        if (!at) return {x0, kInf};
        // A step that does not lower |r| is discarded, and the last accepted point stands.
        if (std::fabs(at->sum) >= std::fabs(r)) break;
        m = next;
        r = at->sum;
        e = at->bound;
    }
    // The error bound is (rounding bound + remaining residual) / |slope|. With e = 1e-15, r =
    // 1e-14 and d = 2 it is 5.5e-15. It is infinite when the slope is unusable.
    const double err = (std::isfinite(d) && d != 0.0) ? (e + std::fabs(r)) / std::fabs(d) : kInf;
    return {m, err};
}

void try_form(const Formula& formula, const FormulaForm& form, std::string_view target, std::string_view target_sign,
              const ExprScope& values, Accumulated& acc) {
    // 1. The first tree with a finite value.
    Result<CValue> main = eval_complex(form.form, values);
    // A main tree that fails to evaluate drops the whole form, even if a variant would evaluate.
    if (!main.ok()) return;
    const ExprNode* choice = nullptr;
    CValue z{};
    if (finite(main.value())) {
        choice = &form.form;
        z = main.value();
    } else {
        const ExprNode* variant = nullptr;
        CValue variant_value{};
        for (const ExprNode& v : form.variants) {
            if (std::optional<CValue> fv = finite_value(v, values)) {
                variant = &v;
                variant_value = *fv;
                break;
            }
        }
        std::optional<CValue> alt_value;
        if (form.alt) alt_value = finite_value(*form.alt, values);
        // When the main tree is not finite, alt is preferred over the first finite variant.
        if (alt_value) {
            choice = &*form.alt;
            z = *alt_value;
        } else if (variant != nullptr) {
            choice = variant;
            z = variant_value;
        }
    }
    if (choice == nullptr) {
        classify(form, values, target_sign, acc);
        return;
    }

    // 2. The variant with the smallest relative error bound.
    for (const ExprNode& v : form.variants) {
        Result<Bounded> bv = eval_bounded(v, values);
        Result<Bounded> bc = eval_bounded(*choice, values);
        if (!bv.ok() || !bc.ok()) continue;
        const double mv = std::hypot(bv.value().z.re, bv.value().z.im);
        if (!finite(bv.value().z) || !(mv > 0.0)) continue;
        const double mc = std::hypot(bc.value().z.re, bc.value().z.im);
        const double rel_choice = mc > 0.0 ? bc.value().bound / mc : kInf;
        const double rel_v = bv.value().bound / mv;
        if (rel_choice > rel_v) {
            choice = &v;
            z = bv.value().z;
        }
    }

    // 3. A reliable tree when the choice is not.
    if (!tree_reliable(*choice, values)) {
        for (const ExprNode& v : form.variants) {
            if (!tree_reliable(v, values)) continue;
            if (std::optional<CValue> fv = finite_value(v, values)) {
                choice = &v;
                z = *fv;
                break;
            }
        }
    }

    // 4. Underflow.
    if (z.im == 0.0 && z.re != 0.0 && std::fabs(z.re) < kSmallestNormal) {
        acc.out_of_range = std::log10(std::fabs(z.re));
        return;
    }

    // 5. An exact zero may be an artefact.
    if (z.re == 0.0 && z.im == 0.0) {
        // An exact zero from an unreliable tree containing log1p is checked against a reliable
        // tree. For a positive target, an estimate below 1e-307 means underflow and any other
        // estimate means unreliable.
        if (!tree_reliable(*choice, values) && contains_log1p(*choice)) {
            const ExprNode* tree = reliable_tree(form, values);
            if (tree == nullptr) {
                acc.unreliable = true;
                return;
            }
            if (target_sign == "positive") {
                std::optional<double> e = log10_estimate(*tree, values);
                if (e && *e < -307.0) {
                    acc.out_of_range = *e;
                } else {
                    acc.unreliable = true;
                }
                return;
            }
        }
        // For a positive target, an exact zero whose estimated magnitude is below 1e-307 is
        // underflow, not a zero to refuse.
        if (target_sign == "positive") {
            std::optional<double> e = log10_estimate(*choice, values);
            if (e && *e < -307.0) {
                acc.out_of_range = *e;
                return;
            }
        }
    }

    // 6. Real values only.
    if (std::fabs(z.im) > 1e-9 * std::max(std::fabs(z.re), 1.0)) return;

    // 7. Start value, and 8. Newton polish.
    const double x0 = z.re == 0.0 ? 0.0 : z.re;
    Result<Bounded> bounded = eval_bounded(*choice, values);
    const double choice_bound = bounded.ok() ? bounded.value().bound : kInf;
    Candidate cand{0.0, kInf};
    // A start of zero, or one whose bound is at least its magnitude, has no trustworthy digit. The
    // candidate then stays 0 with infinite error and is not polished.
    const bool lost = x0 == 0.0 || (bounded.ok() && bounded.value().bound >= std::fabs(x0));
    if (!lost) cand = newton_polish(formula, target, values, x0);

    // 9. The target's sign.
    if (breaks_sign(target_sign, cand.value)) {
        acc.refused.push_back(cand.value);
        return;
    }

    // 10. The whole relation.
    ExprScope with = values;
    with.insert_or_assign(std::string(target), cand.value);
    std::optional<Residual> res = formula_residual(formula, with);
    // The candidate must satisfy the whole relation, not just this form.
    if (!res || !admissible(*res)) return;

    // 11. Distinct values only.
    for (const Accumulated::Admitted& a : acc.admitted) {
        // Values within 1e-6 relative (absolute below 1) of one already admitted are dropped, so
        // two forms giving the same root count once.
        if (std::fabs(cand.value - a.value) <= 1e-6 * std::max(std::fabs(a.value), 1.0)) return;
    }
    // The reported error is the smaller of the tree's bound and Newton's estimate.
    const double newton = std::isnan(cand.newton_error) ? choice_bound : cand.newton_error;
    acc.admitted.push_back({cand.value, std::min(choice_bound, newton)});
}

}  // namespace

// With r1 = 3e-9 and r2 = 1e-9, r1 ≤ 4e-9, so the values are admissible: the mismatch is within
// rounding.
bool admissible(const Residual& r) { return r.r1 <= 1e-9 || r.r1 <= 4.0 * r.r2; }

// r1 is |sum of terms| over a scale, and r2 is the summed rounding bounds over that scale. For
// terms 5 and -4.9999999, the scale is about 10 and the sum is 1e-7, so r1 is about 1e-8.
std::optional<Residual> formula_residual(const Formula& formula, const ExprScope& values) {
    CValue sum{0.0, 0.0};
    double mags = 0.0;
    double bounds = 0.0;
    for (const ExprNode& t : formula.residual_terms) {
        Result<Bounded> r = eval_bounded(t, values);
        if (!r.ok() || !finite(r.value().z)) return std::nullopt;
        sum.re += r.value().z.re;
        sum.im += r.value().z.im;
        mags += std::hypot(r.value().z.re, r.value().z.im);
        bounds += r.value().bound;
    }
    double bounded_mags = 0.0;
    for (const ExprNode& t : formula.residual_bounded) {
        Result<CValue> r = eval_complex(t, values);
        if (!r.ok() || !finite(r.value())) return std::nullopt;
        bounded_mags += std::hypot(r.value().re, r.value().im);
    }
    // The scale is the larger of the terms' own magnitudes and those of residual_bounded, so a
    // large cancelled quantity can set the scale.
    const double scale = std::isnan(bounded_mags) ? mags : std::max(mags, bounded_mags);
    if (scale > 0.0) return Residual{std::hypot(sum.re, sum.im) / scale, bounds / scale};
    // All-zero terms count as an exact fit.
    return Residual{0.0, 0.0};
}

SolveOutcome solve_for_target(const Formula& formula, std::string_view target, const ExprScope& values) {
    SolveOutcome out;
    out.name = std::string(target);
    // Any given value breaking its own symbol's sign is reported before solving, and the outcome
    // names that symbol, not the target.
    for (const FormulaSymbol& s : formula.symbols) {
        auto it = values.find(s.name);
        if (it != values.end() && breaks_sign(s.sign, it->second)) {
            out.variant = OutcomeVariant::SignViolation;
            out.value = it->second;
            out.name = s.name;
            return out;
        }
    }
    // A target without a symbol entry is treated as having no sign rule.
    std::string_view target_sign = "any";
    for (const FormulaSymbol& s : formula.symbols) {
        if (s.name == target) {
            target_sign = s.sign;
            break;
        }
    }
    auto forms = formula.forms.find(out.name);
    // Without stored forms for the target there is no way to compute it.
    if (forms == formula.forms.end() || forms->second.empty()) {
        out.variant = OutcomeVariant::NoValue;
        return out;
    }
    Accumulated acc;
    for (const FormulaForm& form : forms->second) try_form(formula, form, target, target_sign, values, acc);

    if (acc.admitted.size() == 1) {
        const double v = acc.admitted.front().value;
        const double err = acc.admitted.front().error;
        // One value is accepted when its error is smaller than its magnitude, or infinite or NaN.
        // Otherwise it cannot be told from zero: a positive target is rejected with 0, and any
        // other target gets 0 with that error.
        if (std::isinf(err) || std::isnan(err) || err < std::fabs(v)) {
            out.variant = OutcomeVariant::Value;
            out.value = v;
            out.error = err;
        } else if (target_sign == "positive") {
            out.variant = OutcomeVariant::Rejected;
            out.values = {0.0};
        } else {
            out.variant = OutcomeVariant::Value;
            out.value = 0.0;
            out.error = err;
        }
        return out;
    }
    // Two or more distinct admitted values give Ambiguous, in the order the forms produced them.
    if (acc.admitted.size() >= 2) {
        out.variant = OutcomeVariant::Ambiguous;
        for (const Accumulated::Admitted& a : acc.admitted) out.values.push_back(a.value);
        return out;
    }
    // With nothing admitted, underflow or overflow outranks impossible magnitude, then
    // unreliability, then sign refusals.
    if (acc.out_of_range) {
        out.variant = OutcomeVariant::OutOfRange;
        out.exponent = *acc.out_of_range;
    } else if (acc.impossible) {
        out.variant = OutcomeVariant::ImpossibleMagnitude;
        out.sign = acc.impossible->first;
        out.exponent = acc.impossible->second;
    } else if (acc.unreliable) {
        out.variant = OutcomeVariant::Unreliable;
    } else if (!acc.refused.empty()) {
        out.variant = OutcomeVariant::Rejected;
        out.values = std::move(acc.refused);
    } else {
        out.variant = OutcomeVariant::NoValue;
    }
    return out;
}

}  // namespace qv
