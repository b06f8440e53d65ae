// Error bounds and estimates of expression trees: a bounded evaluation that
// mirrors eval_complex, and estimates of magnitude and sign built on the
// exponents of a tree's parts.
#include "expr_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace qv {

namespace {

// Machine epsilon, the relative rounding bound every leaf and every operation adds for its own
// result.
constexpr double kEps = 2.220446049250313e-16;       // 2^-52
// Twice epsilon, used for the rounding of function results, which can be off by more than one
// rounding.
constexpr double kTwoEps = 4.440892098500626e-16;    // 2^-51
// The smallest normal double; it floors divisors so that a derivative at a singular point stays
// finite, and marks where magnitude_log10 rescales.
constexpr double kTiny = 2.2250738585072014e-308;    // 2^-1022
constexpr double kLn10 = 2.302585092994046;
// 2e, the scale of the square-root bound on LambertW near its branch point -1/e, where W(x) is
// close to -1 + sqrt(2e(x + 1/e)).
constexpr double kTwoE = 5.43656365691809;
constexpr double kInf = std::numeric_limits<double>::infinity();

double modulus(CValue z) { return std::hypot(z.re, z.im); }

bool is_func(const ExprNode& n, FuncCode code) { return n.form == ExprForm::Func && n.func == code; }

// The bound a function adds to its argument's: the argument's bound times
// the function's sensitivity, then rounding of the result.
double func_bound(FuncCode f, CValue z0, double d0, CValue z) {
    // Sensitivities are taken from the real part of the argument (x0) or from the function's own
    // result (z), whichever gives the derivative most directly.
    const double x0 = z0.re;
    const double mz = modulus(z);
    double q = 1.0;
    // q approximates |f'| at the argument, so d0 * q is the first-order error passed through the
    // function.
    switch (f) {
        case FuncCode::Sin:
        case FuncCode::Cos:
        case FuncCode::Abs:
        case FuncCode::Tanh:
            q = 1.0;
            break;
        case FuncCode::Tan:
            // The derivative of tan is 1 + tan^2, so the result's modulus gives it without
            // evaluating anything again.
            q = mz * mz + 1.0;
            break;
        case FuncCode::Asin:
        case FuncCode::Acos:
            q = 1.0 / std::max(std::sqrt(std::fabs(1.0 - x0 * x0)), kTiny);
            break;
        case FuncCode::Atan:
            q = 1.0 / (x0 * x0 + 1.0);
            break;
        case FuncCode::Exp:
            q = mz;
            break;
        case FuncCode::Expm1: {
            const double e = std::exp(x0);
            // exp(x0) can be NaN only for a NaN argument; then the bound falls back to |result| +
            // 1.
            q = std::isnan(e) ? mz + 1.0 : std::max(mz + 1.0, e);
            break;
        }
        case FuncCode::Log:
            q = 1.0 / modulus(z0);
            break;
        case FuncCode::Log1p:
            q = 1.0 / std::max(std::fabs(x0 + 1.0), kTiny);
            break;
        case FuncCode::Sinh:
        case FuncCode::Cosh:
            // cosh(x0) is at least |sinh'| and |cosh'| for a real argument.
            q = std::cosh(x0);
            break;
        case FuncCode::LambertW:
        case FuncCode::LambertWLower:
            // W'(x) = 1 / ((1 + W) e^W), computed from the result; it is unbounded as W nears -1.
            q = 1.0 / std::max(std::fabs((z.re + 1.0) * std::exp(z.re)), kTiny);
            break;
    }
    const double s = d0 * q;
    double bound = s;
    // These derivatives blow up at the ends of their domains, so the linear bound is capped by a
    // square-root bound that stays finite there. For example, with d0 = 1e-20 at x0 = 1, q is
    // 1/kTiny but sqrt(2 * 1e-20) = 1.4e-10 wins.
    if (f == FuncCode::Asin || f == FuncCode::Acos || f == FuncCode::LambertW || f == FuncCode::LambertWLower) {
        const double root =
            (f == FuncCode::Asin || f == FuncCode::Acos) ? std::sqrt(2.0 * d0) : std::sqrt(d0 * kTwoE);
        // A NaN root, from a NaN d0, keeps the linear bound.
        if (!std::isnan(root)) bound = std::min(s, root);
    }
    // Rounding of the function result itself.
    return bound + mz * kTwoEps;
}

}  // namespace

// Walks the tree in the same way as eval_complex and returns the same value, with an absolute
// bound that covers the inputs' bounds and each operation's rounding.
Result<Bounded> eval_bounded(const ExprNode& tree, const ExprScope& scope) {
    switch (tree.form) {
        case ExprForm::Num:
            return Bounded{{tree.a, 0.0}, std::fabs(tree.a) * kEps};
        case ExprForm::Rational: {
            // One rounding of the division.
            const double x = tree.a / tree.b;
            return Bounded{{x, 0.0}, std::fabs(x) * kEps};
        }
        case ExprForm::Complex: {
            const CValue z{tree.a, tree.b};
            return Bounded{z, modulus(z) * kEps};
        }
        case ExprForm::Symbol: {
            auto it = scope.find(tree.name);
            // A missing symbol fails here just as in eval_complex.
            if (it == scope.end()) return err_value("no value for " + tree.name);
            return Bounded{{it->second, 0.0}, std::fabs(it->second) * kEps};
        }
        case ExprForm::Sum: {
            CValue acc{0.0, 0.0};
            double bounds = 0.0;
            double mags = 0.0;
            for (const ExprNode& t : tree.args) {
                QV_TRY(Bounded b, eval_bounded(t, scope));
                acc.re += b.z.re;
                acc.im += b.z.im;
                // Absolute bounds of terms add. Each addition rounds relative to the operands, so
                // eps times the sum of term moduli is added. For 1 + (-1) the value is 0 and the
                // bound 4 * eps, which value_known rejects as a cancellation.
                bounds += b.bound;
                mags += modulus(b.z);
            }
            return Bounded{acc, bounds + kEps * mags};
        }
        case ExprForm::Product: {
            // All factors are evaluated first because the bound of a zero factor needs the moduli
            // of all the others.
            std::vector<Bounded> factors;
            factors.reserve(tree.args.size());
            for (const ExprNode& t : tree.args) {
                QV_TRY(Bounded b, eval_bounded(t, scope));
                factors.push_back(b);
            }
            CValue z{1.0, 0.0};
            for (const Bounded& f : factors) z = cplx_mul(z, f.z);
            double rel = 0.0;
            double abs_sum = 0.0;
            for (std::size_t k = 0; k < factors.size(); ++k) {
                const double mk = modulus(factors[k].z);
                // Relative bounds of nonzero factors add. A zero factor has no relative bound, so
                // its absolute bound times the other moduli is added as an absolute term; two zero
                // factors give 0 there.
                if (mk > 0.0) {
                    rel += factors[k].bound / mk;
                } else {
                    double others = 1.0;
                    for (std::size_t j = 0; j < factors.size(); ++j) {
                        if (j != k) others *= modulus(factors[j].z);
                    }
                    abs_sum += others * factors[k].bound;
                }
            }
            // Example: factors 3 (bound 3 * eps) and 0 (bound 1e-16) give z = 0, rel = eps and
            // abs_sum = 3e-16, so the bound is 3e-16.
            return Bounded{z, abs_sum + (rel + kEps) * modulus(z)};
        }
        case ExprForm::Pow: {
            if (tree.args.size() != 2) return err_value("bad power");
            QV_TRY(Bounded base, eval_bounded(tree.args[0], scope));
            QV_TRY(Bounded ex, eval_bounded(tree.args[1], scope));
            const CValue z = cplx_pow(base.z, ex.z);
            const double mb = modulus(base.z);
            // A negative exponent on a base whose bound reaches zero can have any size, so the
            // bound is infinite.
            if (ex.z.re < 0.0 && mb <= base.bound) return Bounded{z, kInf};
            const double mz = modulus(z);
            double bound = mz * kEps;
            if (mb > 0.0) {
                // First order in d(b^e) = b^e (ln b de + (e / b) db), taken in moduli.
                bound += (ex.bound * std::fabs(std::log(mb)) + base.bound * modulus(ex.z) / mb) * mz;
            } else if (base.bound > 0.0) {
                // An exactly zero base with a nonzero bound: b^e is at most bound^re. A zero
                // exponent gives 1 here.
                bound += std::pow(base.bound, ex.z.re > 0.0 ? ex.z.re : 0.0);
            }
            return Bounded{z, bound};
        }
        case ExprForm::Func: {
            if (tree.args.empty()) return err_value("function without argument");
            // The argument is evaluated bounded for its bound, then the whole node plainly for the
            // value, so errors of the function itself surface as eval_complex reports them.
            QV_TRY(Bounded arg, eval_bounded(tree.args[0], scope));
            QV_TRY(CValue z, eval_complex(tree, scope));
            return Bounded{z, func_bound(tree.func, arg.z, arg.bound, z)};
        }
    }
    // Reached only for a form value outside the enumerators.
    return err_value("unknown expression node");
}

bool value_known(const ExprNode& tree, const ExprScope& scope) {
    Result<Bounded> r = eval_bounded(tree, scope);
    if (!r.ok()) return false;
    const Bounded& b = r.value();
    if (!std::isfinite(b.z.re) || !std::isfinite(b.z.im) || !std::isfinite(b.bound)) return false;
    const double m = modulus(b.z);
    // A bound of at most half the modulus makes the value nonzero, of known sign and within a
    // factor of two of its order of magnitude.
    if (b.bound <= 0.5 * m) return true;
    // An exact zero with a zero bound, such as the literal 0, also counts as known.
    return m == 0.0 && b.bound == 0.0;
}

std::optional<double> magnitude_log10(const ExprNode& tree, const ExprScope& scope) {
    Result<CValue> r = eval_complex(tree, scope);
    if (!r.ok()) return std::nullopt;
    const CValue z = r.value();
    if (!std::isfinite(z.re) || !std::isfinite(z.im)) return std::nullopt;
    double m = modulus(z);
    if (!(m > 0.0)) return std::nullopt;
    int shift = 0;
    // Subnormals are scaled up by 2^54 into the normal range, and shift takes the 54 back out of
    // the exponent.
    if (m < kTiny) {
        m *= 18014398509481984.0;  // 2^54
        shift = -54;
    }
    int e = 0;
    double mant = std::frexp(m, &e);  // mant in [0.5, 1)
    // For m >= 1 the mantissa is moved into [1, 2) so log(mant) is not negative. Example: m = 8
    // gives frexp 0.5 and e = 4, then mant = 1 and k = 3, so the result is 3 * log10(2) = 0.903.
    if (m >= 1.0) {
        mant *= 2.0;
        e -= 1;
    }
    const double k = static_cast<double>(e + shift);
    return k * 0.30102999566361177 + (std::log(mant) * 0.4342944819032518 + 3.694239077158931e-13 * k);
}

std::optional<double> log10_estimate(const ExprNode& tree, const ExprScope& scope) {
    switch (tree.form) {
        case ExprForm::Sum: {
            // The plain value is used when it is finite and nonzero; the term estimates are used
            // only after it cancelled, overflowed or underflowed.
            if (std::optional<double> whole = magnitude_log10(tree, scope)) return whole;
            if (tree.args.empty()) return std::nullopt;
            std::vector<double> est;
            est.reserve(tree.args.size());
            for (const ExprNode& t : tree.args) {
                std::optional<double> e = log10_estimate(t, scope);
                if (!e) return std::nullopt;
                est.push_back(*e);
            }
            double big = -kInf;
            for (double e : est) {
                if (!std::isnan(e) && e > big) big = e;
            }
            double next = -kInf;
            int at_big = 0;
            for (double e : est) {
                if (std::isnan(e)) continue;
                if (e == big) {
                    ++at_big;
                } else if (e > next) {
                    next = e;
                }
            }
            // A single term more than 17 decades above all others fixes the sum's magnitude,
            // beyond double precision. Estimates 320 and 2 give 320; a single term gives its own
            // (next stays -inf); a tie at the top gives nothing.
            if (big - next > 17.0 && at_big == 1) return big;
            return std::nullopt;
        }
        case ExprForm::Product: {
            // Starting at -0.0 leaves a single factor's value, even -0.0, unchanged; an empty
            // product gives 0, log10 of 1.
            double sum = -0.0;
            for (const ExprNode& t : tree.args) {
                std::optional<double> e = log10_estimate(t, scope);
                if (!e) return std::nullopt;
                sum += *e;
            }
            return sum;
        }
        case ExprForm::Pow: {
            if (tree.args.size() != 2) return std::nullopt;
            Result<CValue> ex = eval_complex(tree.args[1], scope);
            if (!ex.ok() || !std::isfinite(ex.value().re) || ex.value().im != 0.0) return std::nullopt;
            std::optional<double> b = log10_estimate(tree.args[0], scope);
            if (!b) return std::nullopt;
            // Example: 10^400 overflows, yet base estimate 1 times exponent 400 gives 400.
            return ex.value().re * *b;
        }
        case ExprForm::Func:
            if (tree.func == FuncCode::Exp) {
                if (tree.args.empty()) return std::nullopt;
                Result<CValue> a = eval_complex(tree.args[0], scope);
                if (!a.ok() || !std::isfinite(a.value().re) || a.value().im != 0.0) return std::nullopt;
                // log10 e^x = x / ln 10, so exp(1000) gives 434.29 though its value overflows.
                return a.value().re / kLn10;
            }
            return magnitude_log10(tree, scope);
        default:
            return magnitude_log10(tree, scope);
    }
}

bool tree_reliable(const ExprNode& tree, const ExprScope& scope) {
    switch (tree.form) {
        case ExprForm::Sum: {
            // A sum not directly known is accepted only when its estimate exists and every term is
            // itself reliable.
            if (value_known(tree, scope)) return true;
            if (!log10_estimate(tree, scope)) return false;
            for (const ExprNode& t : tree.args) {
                if (!tree_reliable(t, scope)) return false;
            }
            return true;
        }
        case ExprForm::Product:
            for (const ExprNode& t : tree.args) {
                if (!tree_reliable(t, scope)) return false;
            }
            return true;
        case ExprForm::Pow: {
            if (tree.args.size() != 2) return false;
            Result<Bounded> ex = eval_bounded(tree.args[1], scope);
            if (!ex.ok()) return false;
            const Bounded& e = ex.value();
            if (e.z.im != 0.0 || !std::isfinite(e.z.re) || !std::isfinite(e.bound)) return false;
            if (!tree_reliable(tree.args[0], scope)) return false;
            // h is the base's decimal exponent (0 when absent). The exponent's bound times |h| is
            // the error in the result's decimal exponent; it must stay within half a decade or
            // 1e-9 of the estimate. Example: h = 300 and exponent bound 1e-15 give 3e-13, which
            // passes.
            const double h = log10_estimate(tree.args[0], scope).value_or(0.0);
            return std::max(std::fabs(e.z.re * h) * 1e-9, 0.5) >= e.bound * std::fabs(h);
        }
        case ExprForm::Func:
            if (tree.func == FuncCode::Exp) {
                if (tree.args.empty()) return false;
                Result<Bounded> a = eval_bounded(tree.args[0], scope);
                if (!a.ok()) return false;
                const Bounded& b = a.value();
                if (b.z.im != 0.0 || !std::isfinite(b.z.re) || !std::isfinite(b.bound)) return false;
                // The argument's bound divided by ln 10 is the error in decades of the result,
                // held to the same limit as for powers.
                return std::max(std::fabs(b.z.re / kLn10) * 1e-9, 0.5) >= b.bound / kLn10;
            }
            return value_known(tree, scope);
        default:
            return value_known(tree, scope);
    }
}

namespace {

std::optional<double> direct_sign(const ExprNode& tree, const ExprScope& scope) {
    Result<CValue> r = eval_complex(tree, scope);
    if (!r.ok()) return std::nullopt;
    const CValue z = r.value();
    // Complex, zero or non-finite values have no sign here.
    if (z.im != 0.0 || !std::isfinite(z.re) || z.re == 0.0) return std::nullopt;
    return z.re > 0.0 ? 1.0 : -1.0;
}

}  // namespace

std::optional<double> sign_estimate(const ExprNode& tree, const ExprScope& scope) {
    switch (tree.form) {
        case ExprForm::Sum: {
            if (std::optional<double> s = direct_sign(tree, scope)) return s;
            std::optional<double> e = log10_estimate(tree, scope);
            if (!e) return std::nullopt;
            for (const ExprNode& t : tree.args) {
                std::optional<double> te = log10_estimate(t, scope);
                // log10_estimate returns the dominant term's estimate unchanged, so an exact match
                // finds that term; the first match in order decides.
                if (te && *te == *e) return sign_estimate(t, scope);
            }
            return std::nullopt;
        }
        case ExprForm::Product: {
            double sign = 1.0;
            for (const ExprNode& t : tree.args) {
                std::optional<double> s = sign_estimate(t, scope);
                if (!s) return std::nullopt;
                sign *= *s;
            }
            return sign;
        }
        case ExprForm::Pow: {
            if (tree.args.size() != 2) return std::nullopt;
            std::optional<double> s = sign_estimate(tree.args[0], scope);
            if (!s) return std::nullopt;
            // A positive base gives a positive power for any exponent; a negative one needs an
            // integer exponent, and (-2)^3 gives fmod 1, so -1.
            if (*s > 0.0) return 1.0;
            Result<CValue> ex = eval_complex(tree.args[1], scope);
            if (!ex.ok() || ex.value().im != 0.0) return std::nullopt;
            const double r = ex.value().re;
            if (std::trunc(r) != r) return std::nullopt;
            return std::fmod(r, 2.0) == 0.0 ? 1.0 : -1.0;
        }
        case ExprForm::Func:
            // Returned without evaluating the argument.
            if (tree.func == FuncCode::Exp) return 1.0;
            return direct_sign(tree, scope);
        default:
            return direct_sign(tree, scope);
    }
}

bool contains_log1p(const ExprNode& tree) {
    // Searches depth first through every node's args, not only through function nodes.
    if (is_func(tree, FuncCode::Log1p)) return true;
    for (const ExprNode& t : tree.args) {
        if (contains_log1p(t)) return true;
    }
    return false;
}

std::optional<TermsSum> sum_terms_at(std::span<const ExprNode> trees, const ExprScope& scope, std::string_view name,
                                     double x) {
    // A copy, so the caller's scope is unchanged; insert_or_assign replaces an existing value of
    // `name`.
    ExprScope at = scope;
    at.insert_or_assign(std::string(name), x);
    TermsSum out;
    for (const ExprNode& t : trees) {
        Result<Bounded> r = eval_bounded(t, at);
        if (!r.ok()) return std::nullopt;
        const Bounded& b = r.value();
        if (!std::isfinite(b.z.re) || b.z.im != 0.0) return std::nullopt;
        out.sum += b.z.re;
        out.bound += b.bound;
    }
    return out;
}

}  // namespace qv
