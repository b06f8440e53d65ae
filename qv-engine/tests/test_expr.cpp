/*
 * Tests reading JSON expression trees into ExprNode values and evaluating them with eval_complex,
 * the real LambertW and the cplx_ helpers. A node is an object keyed by its form: "n" number, "k"
 * constant, "q" rational, "c" complex, "s" symbol, "+" and "*" lists, "^" power, and "f" with
 * arguments in "a". read_text parses and then reads a tree. eval_text chains reading and
 * evaluation and returns a read error unchanged, so failure tables can check messages from either
 * stage. Most tests are tables of input with an expected value or message.
 */
#include "expr.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

Result<ExprNode> read_text(const char* json) {
    auto doc = json_parse(json);
    if (!doc.ok()) ADD_FAILURE() << json << ": " << doc.error().message;
    return read_expr(doc.value());
}

// The default empty scope makes any symbol fail with "no value for".
Result<CValue> eval_text(const char* json, const ExprScope& scope = {}) {
    auto tree = read_text(json);
    if (!tree.ok()) return tree.take_error();
    return eval_complex(tree.value(), scope);
}

}  // namespace

// Every read failure is of kind ErrKind::Value. An error inside a list element, such as an unknown
// constant, passes up unchanged. "f" without "a" counts as an unknown node. A non-string function
// name gives the message with an empty name. LambertW needs a list of one or two arguments, and
// its branch must be a number node equal to 0 or -1. An unsupported branch is printed in full, so
// 1e20 appears as all its digits.
TEST(ReadExpr, Failures) {
    const std::pair<const char*, const char*> cases[] = {
        {"5", "an expression node must be an object"},
        {"[{\"n\": 1}]", "an expression node must be an object"},
        {"{\"n\": \"2\"}", "bad number"},
        {"{\"n\": 1e999}", "bad number"},
        {"{\"k\": \"tau\"}", "unknown constant tau"},
        {"{\"c\": 1}", "bad complex"},
        {"{\"s\": 3}", "bad symbol"},
        {"{\"+\": 3}", "bad list"},
        {"{\"*\": {\"n\": 1}}", "bad list"},
        {"{\"^\": [{\"n\": 2}]}", "bad power"},
        {"{\"^\": [{\"k\": \"x\"}, {\"n\": 1}, {\"n\": 2}]}", "unknown constant x"},
        {"{\"+\": [{\"n\": 1}, {\"k\": \"tau\"}]}", "unknown constant tau"},
        {"{}", "unknown expression node"},
        {"{\"f\": \"sin\"}", "unknown expression node"},
        {"{\"f\": \"sqrt\", \"a\": [{\"n\": 1}]}", "unsupported function sqrt"},
        {"{\"f\": 3, \"a\": []}", "unsupported function "},
        {"{\"f\": \"sin\", \"a\": 1}", "bad list"},
        {"{\"f\": \"LambertW\", \"a\": []}", "bad LambertW arguments"},
        {"{\"f\": \"LambertW\", \"a\": {\"n\": 1}}", "bad LambertW arguments"},
        {"{\"f\": \"LambertW\", \"a\": [{\"n\": 1}, {\"n\": 0}, {\"n\": 0}]}", "bad LambertW arguments"},
        {"{\"f\": \"LambertW\", \"a\": [{\"s\": \"x\"}, 5]}", "bad LambertW branch"},
        {"{\"f\": \"LambertW\", \"a\": [{\"s\": \"x\"}, {\"s\": \"b\"}]}", "bad LambertW branch"},
        {"{\"f\": \"LambertW\", \"a\": [{\"s\": \"x\"}, {\"n\": \"1\"}]}", "bad LambertW branch"},
        {"{\"f\": \"LambertW\", \"a\": [{\"s\": \"x\"}, {\"n\": 1}]}", "unsupported LambertW branch 1"},
        {"{\"f\": \"LambertW\", \"a\": [{\"s\": \"x\"}, {\"n\": 0.5}]}", "unsupported LambertW branch 0.5"},
        {"{\"f\": \"LambertW\", \"a\": [{\"s\": \"x\"}, {\"n\": 1e20}]}",
         "unsupported LambertW branch 100000000000000000000"},
    };
    for (const auto& [json, msg] : cases) {
        auto r = read_text(json);
        ASSERT_FALSE(r.ok()) << json;
        EXPECT_EQ(r.error().kind, ErrKind::Value);
        EXPECT_EQ(r.error().message, msg) << json;
    }
}

// Keys are tried in a fixed order, and a key whose value has the wrong type is skipped.
TEST(ReadExpr, Forms) {
    // A "k" or "q" of the wrong type falls through to the next member.
    for (const char* json : {"{\"k\": 5, \"s\": \"x\"}", "{\"q\": 1, \"s\": \"x\"}"}) {
        auto r = read_text(json);
        ASSERT_TRUE(r.ok()) << json;
        EXPECT_EQ(r.value().form, ExprForm::Symbol);
        EXPECT_EQ(r.value().name, "x");
    }
    auto pi = read_text("{\"k\": \"pi\", \"n\": \"ignored\"}");
    // "n" is checked before "k", so its bad value fails the node even though "pi" alone would
    // read.
    ASSERT_FALSE(pi.ok());  // "n" comes first
    auto e = read_text("{\"k\": \"e\"}");
    ASSERT_TRUE(e.ok());
    // The constant e is kept as a number in the node's field a.
    EXPECT_EQ(e.value().a, 2.718281828459045);

    // Missing or non-number elements of "q" and "c" take their defaults.
    auto q = read_text("{\"q\": [\"a\"]}");
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q.value().form, ExprForm::Rational);
    EXPECT_EQ(q.value().a, 0.0);
    EXPECT_EQ(q.value().b, 1.0);
    auto c = read_text("{\"c\": [2]}");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.value().a, 2.0);
    EXPECT_EQ(c.value().b, 0.0);

    // Only the last two elements of "^" are kept.
    auto p = read_text("{\"^\": [{\"n\": 1}, {\"s\": \"x\"}, {\"n\": 2}]}");
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p.value().args.size(), 2u);
    EXPECT_EQ(p.value().args[0].name, "x");
    EXPECT_EQ(p.value().args[1].a, 2.0);

    // The LambertW branch argument stays in the node.
    auto w0 = read_text("{\"f\": \"LambertW\", \"a\": [{\"s\": \"x\"}, {\"n\": -0.0}]}");
    ASSERT_TRUE(w0.ok());
    EXPECT_EQ(w0.value().func, FuncCode::LambertW);
    EXPECT_EQ(w0.value().args.size(), 2u);
    auto w1 = read_text("{\"f\": \"LambertW\", \"a\": [{\"s\": \"x\"}, {\"n\": -1}]}");
    ASSERT_TRUE(w1.ok());
    EXPECT_EQ(w1.value().func, FuncCode::LambertWLower);
}

// A tol of 0 requires exact equality of both parts. Examples: at x = -8, x^(1/3) gives the
// principal complex root 1 + 1.732i, not -2. log1p(-2) gives i·pi. An empty sum gives 0, an empty
// product gives 1, and the rational 1/0 gives +inf.
TEST(EvalComplex, Values) {
    struct Case {
        const char* json;
        double x;  // the scope's value of "x"
        double re;
        double im;
        double tol;  // 0: exact
    };
    const Case cases[] = {
        {"{\"^\": [{\"n\": 1}, {\"s\": \"x\"}, {\"n\": 2}]}", 3.0, 9.0, 0.0, 0},
        {"{\"^\": [{\"s\": \"x\"}, {\"q\": [1, 3]}]}", 8.0, 2.0, 0.0, 0},
        {"{\"^\": [{\"s\": \"x\"}, {\"q\": [-1, 3]}]}", 8.0, 0.5, 0.0, 0},
        {"{\"^\": [{\"s\": \"x\"}, {\"q\": [1, 3]}]}", -8.0, 1.0, 1.7320508075688772, 1e-15},
        {"{\"f\": \"log\", \"a\": [{\"^\": [{\"s\": \"x\"}, {\"n\": 2}]}]}", -3.0, std::log(9.0), 0.0, 0},
        {"{\"f\": \"log\", \"a\": [{\"^\": [{\"s\": \"x\"}, {\"n\": 2}]}]}", 3.0, 2.0 * std::log(3.0), 0.0, 0},
        {"{\"f\": \"sinh\", \"a\": [{\"+\": [{\"s\": \"x\"}, {\"c\": [0, 5]}]}]}", 1.0, std::sinh(1.0), 0.0, 0},
        {"{\"f\": \"Abs\", \"a\": [{\"c\": [3, 4]}]}", 0.0, 5.0, 0.0, 0},
        {"{\"f\": \"tan\", \"a\": [{\"s\": \"x\"}]}", 0.5, std::tan(0.5), 0.0, 1e-16},
        {"{\"f\": \"exp\", \"a\": [{\"*\": [{\"k\": \"pi\"}, {\"c\": [0, 1]}]}]}", 0.0, -1.0, 0.0, 1e-15},
        {"{\"f\": \"expm1\", \"a\": [{\"s\": \"x\"}]}", 1e-10, std::expm1(1e-10), 0.0, 0},
        {"{\"f\": \"log1p\", \"a\": [{\"s\": \"x\"}]}", -2.0, 0.0, 3.141592653589793, 0},
        {"{\"f\": \"log\", \"a\": [{\"n\": 0}]}", 0.0, -kInf, 0.0, 0},
        {"{\"*\": [{\"s\": \"x\"}, {\"s\": \"x\"}]}", kInf, kInf, 0.0, 0},
        {"{\"+\": []}", 0.0, 0.0, 0.0, 0},
        {"{\"*\": []}", 0.0, 1.0, 0.0, 0},
        {"{\"q\": [1, 0]}", 0.0, kInf, 0.0, 0},
        {"{\"f\": \"LambertW\", \"a\": [{\"s\": \"x\"}, {\"n\": -1}]}", -0.1, -3.57715206396, 0.0, 1e-10},
        {"{\"f\": \"asin\", \"a\": [{\"s\": \"x\"}]}", 2.0, 1.5707963267948966, -1.3169578969248166, 1e-15},
    };
    for (const Case& c : cases) {
        auto r = eval_text(c.json, {{"x", c.x}});
        ASSERT_TRUE(r.ok()) << c.json << ": " << r.error().message;
        if (c.tol == 0) {
            EXPECT_EQ(r.value().re, c.re) << c.json;
            EXPECT_EQ(r.value().im, c.im) << c.json;
        } else {
            EXPECT_NEAR(r.value().re, c.re, c.tol) << c.json;
            EXPECT_NEAR(r.value().im, c.im, c.tol) << c.json;
        }
    }
}

// An unbound symbol is reported by name even inside a sum. atan and LambertW reject complex
// arguments. A function with an empty argument list fails at evaluation, not at reading.
TEST(EvalComplex, Failures) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\"s\": \"V_out\"}", "no value for V_out"},
        {"{\"+\": [{\"n\": 1}, {\"s\": \"V_out\"}]}", "no value for V_out"},
        {"{\"f\": \"atan\", \"a\": [{\"c\": [0, 1]}]}", "complex atan"},
        {"{\"f\": \"LambertW\", \"a\": [{\"c\": [0.5, 0.1]}]}", "LambertW of a complex number"},
        {"{\"f\": \"LambertW\", \"a\": [{\"n\": -0.5}]}", "LambertW below -1/e has no real value"},
        {"{\"f\": \"sin\", \"a\": []}", "function without argument"},
    };
    for (const auto& [json, msg] : cases) {
        auto r = eval_text(json);
        ASSERT_FALSE(r.ok()) << json;
        EXPECT_EQ(r.error().message, msg) << json;
    }
    // A tiny imaginary part relative to the real one is accepted.
    auto w = eval_text("{\"f\": \"LambertW\", \"a\": [{\"c\": [1, 1e-13]}]}");
    ASSERT_TRUE(w.ok());
    EXPECT_NEAR(w.value().re, 0.56714329041, 1e-11);
}

// At x = -1/e both branches meet at exactly -1, and +inf maps to +inf.
TEST(LambertW, Values) {
    struct Case {
        double x;
        bool lower;
        double want;
        double tol;
    };
    const Case cases[] = {
        {0.0, false, 0.0, 0},
        {-0.36787944117144233, false, -1.0, 0},
        {-0.36787944117144233, true, -1.0, 0},
        {1.0, false, 0.56714329041, 1e-11},
        {-0.1, false, -0.111832559159, 1e-12},
        {-0.1, true, -3.57715206396, 1e-11},
        {10.0, false, 1.74552800274, 1e-11},
        {kInf, false, kInf, 0},
    };
    for (const Case& c : cases) {
        auto r = lambert_w(c.x, c.lower);
        ASSERT_TRUE(r.ok()) << c.x << " " << c.lower << ": " << r.error().message;
        if (c.tol == 0)
            EXPECT_EQ(r.value(), c.want) << c.x;
        else
            EXPECT_NEAR(r.value(), c.want, c.tol) << c.x;
    }
    // Across the ranges every start value converges to a root of w e^w = x.
    for (double x : {-0.367, -0.3, -1e-3, -1e-300, 1e-300, 0.5, 2.9, 3.1, 1e5, 1e300}) {
        for (bool lower : {false, true}) {
            // The lower branch is real only for negative x, so it is skipped for the rest.
            if (lower && x >= 0) continue;
            auto r = lambert_w(x, lower);
            ASSERT_TRUE(r.ok()) << x << " " << lower << ": " << r.error().message;
            const double w = r.value();
            EXPECT_TRUE(lower ? w <= -1.0 : w >= -1.0) << x;
            // The principal branch stays at or above -1 and the lower branch at or below it. The
            // residual |w e^w - x| must be within 1e-13 of |x|, with a floor of 1e-300 so the
            // tolerance is not zero for tiny x.
            EXPECT_LE(std::fabs(w * std::exp(w) - x), std::fmax(std::fabs(x), 1e-300) * 1e-13) << x << " " << lower;
        }
    }
}

TEST(LambertW, Failures) {
    const struct {
        double x;
        bool lower;
        const char* msg;
    } cases[] = {
        {std::nan(""), false, "LambertW of NaN"},
        {-0.5, false, "LambertW below -1/e has no real value"},
        {-0.5, true, "LambertW below -1/e has no real value"},
        {-kInf, false, "LambertW below -1/e has no real value"},
        {0.0, true, "the lower branch of LambertW is real only for -1/e <= x < 0"},
        {-0.0, true, "the lower branch of LambertW is real only for -1/e <= x < 0"},
        {1.0, true, "the lower branch of LambertW is real only for -1/e <= x < 0"},
    };
    for (const auto& c : cases) {
        auto r = lambert_w(c.x, c.lower);
        ASSERT_FALSE(r.ok()) << c.x;
        EXPECT_EQ(r.error().message, c.msg) << c.x;
    }
}

// Zero raised to a negative real exponent gives inf. An exponent with a positive real part gives
// 0. A purely imaginary exponent gives a NaN real part. A negative base with an integer exponent
// gives the exact -8. The log of 1e308 + 1e308i matches log(hypot), with no overflow.
TEST(ComplexFunctions, SpecialCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        CValue got;
        CValue want;
    };
    const Case cases[] = {
        {cplx_pow({0, 0}, {-1, 0}), {kInf, 0}},
        {cplx_pow({0, 0}, {0.5, 0}), {0, 0}},
        {cplx_pow({0, 0}, {-0.5, 0}), {kInf, 0}},
        {cplx_pow({0, 0}, {1, 1}), {0, 0}},
        {cplx_pow({0, 0}, {0, 1}), {nan, 0}},
        {cplx_pow({-2, 0}, {3, 0}), {-8, 0}},
        {cplx_pow({4, 0}, {0.5, 0}), {2, 0}},
        {cplx_log({-1, 0}), {0, 3.141592653589793}},
        {cplx_log({1e308, 1e308}), {std::log(std::hypot(1e308, 1e308)), 0.7853981633974483}},
        {cplx_exp({0, 0}), {1, 0}},
        {cplx_sin({0.5, 0}), {std::sin(0.5), 0}},
        {cplx_cos({0, 1}), {std::cosh(1.0), -0.0}},
        {cplx_asin({0.5, 0}), {std::asin(0.5), 0}},
        {cplx_acos({0.5, 0}), {std::acos(0.5), 0}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        // NaN never compares equal, so an expected NaN is checked with isnan.
        if (std::isnan(c.want.re))
            EXPECT_TRUE(std::isnan(c.got.re)) << k;
        else
            EXPECT_EQ(c.got.re, c.want.re) << k;
        EXPECT_EQ(c.got.im, c.want.im) << k;
    }
    // The principal square root of -1 through the polar road.
    const CValue i = cplx_pow({-1, 0}, {0.5, 0});
    // Through the polar form the real part is only near zero, while the imaginary part comes out
    // exactly 1.
    EXPECT_NEAR(i.re, 0.0, 1e-16);
    EXPECT_EQ(i.im, 1.0);
    // acos and asin agree off the real segment: acos z = pi/2 - asin z.
    const CValue as = cplx_asin({0.3, 0.7});
    const CValue ac = cplx_acos({0.3, 0.7});
    EXPECT_NEAR(as.re + ac.re, 1.5707963267948966, 1e-15);
    EXPECT_NEAR(as.im + ac.im, 0.0, 1e-15);
}
