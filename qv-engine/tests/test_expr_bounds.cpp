/*
 * Tests eval_bounded, which returns a complex value z with an error bound, and the checks built on
 * such bounds: value_known, tree_reliable, magnitude_log10, log10_estimate, sign_estimate and
 * sum_terms_at, plus contains_log1p. tree() parses and reads an expression and records any failure
 * as a test failure. All trees are evaluated with an empty scope unless a symbol value is given.
 */
#include "expr_bounds.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv;

namespace {

// The machine epsilon of double, 2^-52.
constexpr double kEps = 2.220446049250313e-16;
constexpr double kInf = std::numeric_limits<double>::infinity();

ExprNode tree(const char* json) {
    auto doc = json_parse(json);
    EXPECT_TRUE(doc.ok()) << json;
    auto t = read_expr(doc.value());
    EXPECT_TRUE(t.ok()) << json;
    return t.take();
}

}  // namespace

TEST(EvalBounded, LeavesSumsAndPowers) {
    auto three = eval_bounded(tree(R"({"n": 3})"), {});
    ASSERT_TRUE(three.ok());
    EXPECT_EQ(three.value().z.re, 3.0);
    // A literal's bound is ε times its magnitude: 3 gives 3ε.
    EXPECT_EQ(three.value().bound, 3.0 * kEps);

    const ExprScope zero{{"x", 0.0}};
    auto x = eval_bounded(tree(R"({"s": "x"})"), zero);
    ASSERT_TRUE(x.ok());
    // A symbol's value taken from the scope carries no error of its own, so its bound is 0.
    EXPECT_EQ(x.value().bound, 0.0);
    EXPECT_TRUE(value_known(tree(R"({"s": "x"})"), zero));

    // 1 + (-1) cancels: the bound is ε from each term plus ε times 1 + 1.
    const ExprNode cancel = tree(R"({"+": [{"n": 1}, {"n": -1}]})");
    auto c = eval_bounded(cancel, {});
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.value().z.re, 0.0);
    EXPECT_EQ(c.value().bound, 4.0 * kEps);
    // The result is 0 with a nonzero bound, so its value, magnitude and reliability all count as
    // unknown.
    EXPECT_FALSE(value_known(cancel, {}));
    EXPECT_FALSE(log10_estimate(cancel, {}).has_value());
    EXPECT_FALSE(tree_reliable(cancel, {}));

    // Inverting zero gives an infinite bound.
    auto inverse_zero = eval_bounded(tree(R"({"^": [{"n": 0}, {"n": -1}]})"), {});
    ASSERT_TRUE(inverse_zero.ok());
    EXPECT_EQ(inverse_zero.value().bound, kInf);

    auto missing = eval_bounded(tree(R"({"s": "y"})"), {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "no value for y");
}

TEST(Log10Estimate, DominantTermOfAnOverflowedSum) {
    // 1e300·1e300 overflows, so magnitude_log10 has no value. log10_estimate still finds the
    // dominant term, 10^600. Likewise exp(1000) gives 1000/ln 10 ≈ 434.3, and the subnormal 1e-320
    // still gives about -320.
    const ExprNode t = tree(R"({"+": [{"*": [{"n": 1e300}, {"n": 1e300}]}, {"n": 1}]})");
    EXPECT_FALSE(magnitude_log10(t, {}).has_value());
    auto e = log10_estimate(t, {});
    ASSERT_TRUE(e.has_value());
    EXPECT_NEAR(*e, 600.0, 1e-9);
    EXPECT_NEAR(*log10_estimate(tree(R"({"f": "exp", "a": [{"n": 1000}]})"), {}), 1000.0 / std::log(10.0), 1e-9);
    EXPECT_NEAR(*magnitude_log10(tree(R"({"n": 1e-320})"), {}), -320.0, 1e-3);
}

TEST(SignEstimate, Cases) {
    // Signs follow the factors even when a value overflows, as in (-1e200)^3 or -3·1e300·1e300. An
    // odd power of a negative is negative and an even one is positive. A fractional power of a
    // negative, or zero itself, has no sign.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {R"({"^": [{"n": -2}, {"n": 3}]})", -1.0},
        {R"({"^": [{"n": -1e200}, {"n": 3}]})", -1.0},
        {R"({"^": [{"n": -2}, {"n": 2}]})", 1.0},
        {R"({"^": [{"n": -2}, {"n": 0.5}]})", std::nullopt},
        {R"({"f": "exp", "a": [{"n": 1000}]})", 1.0},
        {R"({"n": 0})", std::nullopt},
        {R"({"*": [{"n": -3}, {"n": 1e300}, {"n": 1e300}]})", -1.0},
    };
    for (const auto& [json, want] : cases) EXPECT_EQ(sign_estimate(tree(json), {}), want) << json;
}

TEST(ContainsLog1p, AnywhereInTheTree) {
    EXPECT_TRUE(contains_log1p(tree(R"({"+": [{"f": "log1p", "a": [{"s": "x"}]}, {"n": 1}]})")));
    // Only an explicit log1p call counts; log(1 + x) does not.
    EXPECT_FALSE(contains_log1p(tree(R"({"f": "log", "a": [{"+": [{"n": 1}, {"s": "x"}]}]})")));
}

TEST(SumTermsAt, TrialValueAndComplexTerms) {
    const std::vector<ExprNode> none;
    // An empty term list sums to 0 with bound 0.
    auto empty = sum_terms_at(none, {}, "x", 2.0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->sum, 0.0);
    EXPECT_EQ(empty->bound, 0.0);

    std::vector<ExprNode> terms;
    terms.push_back(tree(R"({"s": "x"})"));
    terms.push_back(tree(R"({"n": -2})"));
    // The trial value 3 replaces the scope's 5 for x, so 3 + (-2) = 1.
    auto at = sum_terms_at(terms, {{"x", 5.0}}, "x", 3.0);  // x replaced by the trial value
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->sum, 1.0);

    std::vector<ExprNode> complex_terms;
    complex_terms.push_back(tree(R"({"c": [1, 1e-20]})"));
    // Any term with a nonzero imaginary part, even 1e-20, makes the sum unavailable.
    EXPECT_FALSE(sum_terms_at(complex_terms, {}, "x", 0.0).has_value());
}

TEST(TreeReliable, PowersAndExp) {
    EXPECT_TRUE(tree_reliable(tree(R"({"^": [{"n": 10}, {"n": 400}]})"), {}));
    EXPECT_TRUE(tree_reliable(tree(R"({"f": "exp", "a": [{"n": 1000}]})"), {}));
    // Large powers, exp(1000) and an empty product all count as reliable.
    EXPECT_TRUE(tree_reliable(tree(R"({"*": []})"), {}));
}
