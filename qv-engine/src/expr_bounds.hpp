// Error bounds and estimates of expression trees.
//
// The formula solver has to tell a trustworthy closed form from one that
// cancels, a true zero or infinity from an artefact of double precision,
// and the sign and decimal exponent of a value beyond the double range.
// These functions answer that from a tree and a scope; all are pure.
// eval_bounded reports an evaluation failure with its message; the others
// turn any failure inside them into an absent answer (or false).
//
// Contents:
//   Bounded, eval_bounded                  - value with an absolute error bound
//   value_known, tree_reliable             - whether the value is well determined
//   magnitude_log10, log10_estimate        - decimal exponent of |value|
//   sign_estimate                          - sign of the value
//   contains_log1p                         - whether a log1p call occurs
//   TermsSum, sum_terms_at                 - a list of trees summed at a trial value
#pragma once

#include "expr.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace qv {

// A complex value and an absolute error bound (>= 0, may be +infinity).
struct Bounded {
    CValue z;
    double bound = 0.0;
};

// The value of a tree with a bound on its rounding error. Fails with the
// messages of eval_complex.
Result<Bounded> eval_bounded(const ExprNode& tree, const ExprScope& scope);

// The bounded value is finite and its bound at most half its magnitude
// (or both are exactly zero).
bool value_known(const ExprNode& tree, const ExprScope& scope);

// Whether the tree's value, at least its order of magnitude, is well
// determined for these values.
bool tree_reliable(const ExprNode& tree, const ExprScope& scope);

// log10 of the modulus of the plainly evaluated value; absent when it fails,
// is not finite or is zero.
std::optional<double> magnitude_log10(const ExprNode& tree, const ExprScope& scope);

// An estimate of log10 |value| from the exponents of the parts, also when
// the double value cancelled, overflowed or underflowed.
std::optional<double> log10_estimate(const ExprNode& tree, const ExprScope& scope);

// +1.0 or -1.0, the sign of the value, or absent.
std::optional<double> sign_estimate(const ExprNode& tree, const ExprScope& scope);

bool contains_log1p(const ExprNode& tree);

struct TermsSum {
    double sum = 0.0;    // of the real parts
    double bound = 0.0;  // of the error bounds
};

// The trees evaluated bounded over a copy of the scope with `name` set to x
// and summed; absent when one fails, has a non-finite real part or an
// imaginary part that is not exactly zero.
std::optional<TermsSum> sum_terms_at(std::span<const ExprNode> trees, const ExprScope& scope, std::string_view name,
                                     double x);

}  // namespace qv
