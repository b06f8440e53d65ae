// Symbolic expressions, their text, polynomials and the operators' expression
// road, through the runtime's operators and the module's constructors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <atomic>
#include <random>
#include <thread>
#include <vector>
#include <string>

#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_int.hpp"
#include "json.hpp"
#include "py_json.hpp"
#include "py_repr.hpp"
#include "py_subscript.hpp"
#include "pysym.hpp"

using namespace qv;

namespace {

// Values the way a procedure would meet them.
PyValue X() { return expr_value(expr_symbol("x")); }
PyValue Y() { return expr_value(expr_symbol("y")); }
PyValue I(int64_t i) { return int_value(i); }
PyValue F(double d) { return float_value(d); }
// Q gives a plain fraction value, while Num wraps the same rational as a symbolic number. The
// tables use Q for an operand arriving as a fraction and Num for one that is already an
// expression.
PyValue Q(long n, long d) {
    ExactRational q(n, d);
    q.canonicalize();
    return fraction_value(q);
}
PyValue Num(long n, long d = 1) {
    ExactRational q(n, d);
    q.canonicalize();
    return expr_value(expr_number(q));
}
// Index i of c is the coefficient of gen**i, so {1, 2, 3} is 3*x**2 + 2*x + 1.
PyValue PolyOf(std::vector<ExactRational> c, const char* gen = "x") { return poly_value(std::move(c), gen); }

// Unwraps a result. On failure it records the error's diagnostic and returns None, so the test
// continues.
PyValue ok(PyResult r) {
    EXPECT_TRUE(r.ok()) << error_diagnostic(r.error());
    return r.ok() ? r.take() : none_value();
}

// The tree in a constructor notation, for checking canonical forms.
std::string tree(const Expr& x) {
    // Leaves print directly, and a Number prints through its rational's text, such as 1/2 or -3.
    switch (x.form) {
        case SymForm::Number: return x.q.get_str();
        case SymForm::Pi: return "pi";
        case SymForm::E: return "E";
        case SymForm::Symbol: return x.name;
        case SymForm::ComplexInfinity: return "zoo";
        case SymForm::NaN: return "nan";
        default: break;
    }
    // Any other form is taken as a function named by sym_func_name. Arguments are printed in their
    // stored order, so the string shows exactly the canonical order the constructors chose.
    std::string out = x.form == SymForm::Add   ? "Add("
                      : x.form == SymForm::Mul ? "Mul("
                      : x.form == SymForm::Pow ? "Pow("
                                               : std::string(sym_func_name(x.code)) + "(";
    for (size_t i = 0; i < x.args.size(); ++i) {
        if (i > 0) out += ", ";
        out += tree(*x.args[i]);
    }
    return out + ")";
}

// Non-expression results are shown with their type name and repr, and errors with their
// diagnostic, so a row's expected string can name either.
std::string tree_of(const PyResult& r) {
    if (!r.ok()) return error_diagnostic(r.error());
    if (!r.value().is(Tag::Expr)) return std::string(type_name(r.value())) + " " + py_repr(r.value());
    return tree(*r.value().expr());
}

std::string show(const PyResult& r) {
    if (!r.ok()) return error_diagnostic(r.error());
    return std::string(type_name(r.value())) + " " + py_repr(r.value());
}

// A square root is taken as the power 1/2, with the exponent passed as a fraction value.
PyValue sqrt_of(const PyValue& v) { return ok(py_pow(v, Q(1, 2))); }

}  // namespace

// ---------------------------------------------------------------------------
// Canonical forms
// ---------------------------------------------------------------------------

TEST(PySym, CanonicalForms) {
    const PyValue x = X();
    const PyValue y = Y();
    const PyValue x1 = ok(py_add(x, I(1)));
    const PyValue e = expr_value(expr_e());
    // On the expression road x/0 gives complex infinity, not ZeroDivision. With it, 0*zoo, zoo+zoo
    // and zoo**x give nan, while zoo+1 and zoo**2 stay zoo and zoo**-1 is 0.
    const PyValue zoo = ok(py_truediv(x, I(0)));
    struct Row {
        PyResult got;
        const char* want;
    };
    // Rational powers of integers pull out whole powers. For 72 = 2**3 * 3**2, sqrt(72) =
    // 6*sqrt(2). For 69984 = 2**5 * 3**7, the cube root takes 2 * 3**2 = 18 outside and leaves
    // 2**2 * 3 = 12 inside. A negative base under a 1/3 power stays unevaluated. A product's
    // number factor and a sum's number term come first.
    Row rows[] = {
        {py_add(x, x), "Mul(2, x)"},
        {py_sub(x, x), "0"},
        {py_add(ok(py_mul(I(2), x)), I(3)), "Add(3, Mul(2, x))"},
        {py_mul(x, x), "Pow(x, 2)"},
        {py_mul(x, ok(py_pow(x, I(-1)))), "1"},
        {py_mul(e, expr_value(expr_func(SymFunc::Exp, expr_symbol("x")))), "exp(Add(1, x))"},
        {py_mul(expr_value(expr_func(SymFunc::Exp, expr_symbol("x"))), ok(py_neg(expr_value(expr_func(SymFunc::Exp, expr_neg(expr_symbol("x"))))))),
         "-1"},
        {py_mul(I(2), x1), "Add(2, Mul(2, x))"},
        {py_neg(ok(py_add(x, y))), "Add(Mul(-1, x), Mul(-1, y))"},
        {py_mul(x1, x1), "Pow(Add(1, x), 2)"},
        {py_mul(Num(0), zoo), "nan"},
        {py_mul(zoo, Num(0)), "nan"},
        {py_add(zoo, zoo), "nan"},
        {py_add(zoo, I(1)), "zoo"},
        {py_mul(I(0), x), "0"},
        {py_pow(Num(0), I(0)), "1"},
        {py_pow(Num(0), I(-1)), "zoo"},
        {py_pow(zoo, I(2)), "zoo"},
        {py_pow(zoo, I(-1)), "0"},
        {py_pow(zoo, x), "nan"},
        {py_pow(Num(8), Q(1, 2)), "Mul(2, Pow(2, 1/2))"},
        {py_pow(Num(4, 9), Q(1, 2)), "2/3"},
        {py_pow(Num(8), Q(2, 3)), "4"},
        {py_pow(Num(2), Q(3, 2)), "Mul(2, Pow(2, 1/2))"},
        {py_pow(Num(1, 2), Q(1, 2)), "Pow(2, -1/2)"},
        {py_pow(Num(2), Q(-1, 2)), "Mul(1/2, Pow(2, 1/2))"},
        {py_pow(Num(8), Q(-1, 3)), "1/2"},
        {py_pow(Num(-8), Q(1, 3)), "Pow(-8, 1/3)"},
        {py_pow(Num(2, 3), Q(1, 2)), "Mul(Pow(2, 1/2), Pow(3, -1/2))"},
        {py_pow(Num(3, 2), Q(1, 2)), "Mul(Pow(3, 1/2), Pow(2, -1/2))"},
        {py_pow(Num(72), Q(1, 2)), "Mul(6, Pow(2, 1/2))"},
        {py_pow(Num(69984), Q(1, 3)), "Mul(18, Pow(12, 1/3))"},       // 2^5 * 3^7
        {py_pow(Num(10000600009), Q(1, 2)), "100003"},                // 100003^2, beyond the trial divisors
        {py_pow(Num(2 * 10000600009), Q(1, 2)), "Pow(20001200018, 1/2)"},
        {py_pow(ok(py_pow(x, I(2))), Q(1, 2)), "Abs(x)"},
        {py_pow(ok(py_pow(x, I(2))), I(3)), "Pow(x, 6)"},
        {py_pow(ok(py_mul(I(2), x)), I(2)), "Mul(4, Pow(x, 2))"},
        {py_pow(expr_value(expr_func(SymFunc::Abs, expr_symbol("x"))), I(2)), "Pow(x, 2)"},
        {PyResult(expr_value(expr_func(SymFunc::Abs, expr_neg(expr_symbol("x"))))), "Abs(x)"},
        {PyResult(expr_value(expr_func(SymFunc::Abs, expr_number(ExactRational(-3, 4))))), "3/4"},
        {PyResult(expr_value(expr_pow(expr_e(), expr_int(1)))), "E"},
        {py_pow(sqrt_of(Num(2)), I(2)), "2"},
        {py_mul(sqrt_of(Num(8)), sqrt_of(Num(2))), "4"},
        {py_truediv(I(1), ok(py_sub(x, x))), "zoo"},
    };
    // tree_of also prints error diagnostics, so an operation that fails shows up as a row mismatch
    // naming the error.
    for (auto& r : rows) EXPECT_EQ(tree_of(r.got), r.want);
}

// Abs(a)**2 = a**2, |a**2| = a**2 and sqrt(a**2) = |a| hold for a real a
// only: where a holds a negative number to a power that is not an integer,
// the Abs or the power stays as it is, and |(-n)**e| is n**e.
TEST(PySym, AbsRulesHoldForRealValuesOnly) {
    const PyValue x = X();
    const PyValue y = Y();
    auto abs_of = [](const PyValue& v) { return expr_value(expr_func(SymFunc::Abs, expr_of(v))); };
    const PyValue root_m2 = sqrt_of(Num(-2));
    const PyValue m3_pow = ok(py_pow(Num(-3), ok(py_mul(I(-2), y))));       // (-3)**(-2*y)
    const PyValue x_i = ok(py_add(x, sqrt_of(Num(-1))));                    // x + sqrt(-1)
    struct Row {
        PyValue v;
        const char* text;
    };
    // |sqrt(-2)| is sqrt(2), so its square is 2. |(-3)**(-2*y)| is 3**(-2*y), and raising that to
    // -2 gives 3**(4*y). x + sqrt(-1) is not real, so its Abs and its square root of a square stay
    // unevaluated.
    Row rows[] = {
        {ok(py_pow(abs_of(root_m2), I(2))), "2"},
        {ok(py_pow(abs_of(m3_pow), I(-2))), "3**(4*y)"},
        {abs_of(ok(py_pow(x_i, I(2)))), "Abs((x + sqrt(-1))**2)"},
        {ok(py_pow(ok(py_pow(x_i, I(2))), Q(1, 2))), "sqrt((x + sqrt(-1))**2)"},
        // The pieces: the size of a power of a negative number, and what
        // stays unevaluated.
        {abs_of(root_m2), "sqrt(2)"},
        {abs_of(ok(py_pow(Num(-8), Q(1, 3)))), "2"},
        {abs_of(ok(py_neg(root_m2))), "sqrt(2)"},
        {ok(py_pow(abs_of(x_i), I(2))), "Abs(x + sqrt(-1))**2"},
        {abs_of(ok(py_pow(Num(-3), sqrt_of(Num(-1))))), "Abs((-3)**(sqrt(-1)))"},
        // Real arguments keep the rules.
        {ok(py_pow(abs_of(ok(py_add(x, sqrt_of(Num(2))))), I(2))), "(x + sqrt(2))**2"},
        {ok(py_pow(ok(py_pow(ok(py_add(x, sqrt_of(Num(2)))), I(2))), Q(1, 2))), "Abs(x + sqrt(2))"},
        {abs_of(ok(py_pow(ok(py_sub(x, I(3))), I(2)))), "(x - 3)**2"},
    };
    // On failure the canonical tree is printed beside the text, to tell a wrong form from a wrong
    // printer.
    for (auto& r : rows) EXPECT_EQ(py_repr(r.v), r.text) << tree(*r.v.expr());
    // The first row, Abs(sqrt(-2))**2, has become the number 2, so it converts exactly to 2.0.
    EXPECT_EQ(show(py_float(rows[0].v)), "float 2.0");
}

// A root or other non-integer power of a base that may be negative (a
// symbol, a sum, a constant below zero) may be off the real line, so the
// Abs around it stays; a base known to be at least zero (by its form, or a
// constant by bounds on its value) keeps the rules. A constant too close to
// zero to tell its sign counts as one that may be negative.
TEST(PySym, AbsRulesNeedBasesKnownNotNegative) {
    const PyValue x = X();
    const PyValue pi = expr_value(expr_pi());
    const PyValue r2 = sqrt_of(Num(2));
    auto abs_of = [](const PyValue& v) { return expr_value(expr_func(SymFunc::Abs, expr_of(v))); };
    auto abs_sq = [&](const PyValue& v) { return ok(py_pow(abs_of(v), I(2))); };
    const PyValue pi_m4 = ok(py_sub(pi, I(4)));                  // -0.858...
    const PyValue r2_m2 = ok(py_sub(r2, I(2)));                  // -0.585...
    const PyValue x2_1 = ok(py_add(ok(py_pow(x, I(2))), I(1)));  // x**2 + 1
    // (sqrt(2) + 1)**2 - 2*sqrt(2) - 3 is 0, a sum left unexpanded.
    const PyValue zero = ok(py_sub(ok(py_sub(ok(py_pow(ok(py_add(r2, I(1))), I(2))), ok(py_mul(I(2), r2)))), I(3)));
    struct Row {
        PyValue v;
        const char* text;
    };
    // pi - 4 and sqrt(2) - 2 are known to be negative. pi - 355/113 lies within about 3e-7 of zero
    // and the unexpanded zero is exactly zero. All of these keep their Abs. pi - 3, sqrt(2) - 1
    // and 22/7 - pi are found positive, so Abs(sqrt(c))**2 collapses to c. x**2 + 1, Abs(x) and
    // 2**x are non-negative by their form.
    Row rows[] = {
        // Bases that may be negative.
        {abs_sq(sqrt_of(pi_m4)), "Abs(sqrt(pi - 4))**2"},
        {abs_sq(sqrt_of(r2_m2)), "Abs(sqrt(sqrt(2) - 2))**2"},
        {ok(py_pow(abs_of(ok(py_pow(r2_m2, Q(1, 4)))), I(4))), "Abs((sqrt(2) - 2)**(1/4))**4"},
        {abs_sq(sqrt_of(ok(py_sub(I(1), ok(py_pow(Num(3), Q(1, 2))))))), "Abs(sqrt(-sqrt(3) + 1))**2"},
        {abs_of(ok(py_pow(ok(py_add(sqrt_of(pi_m4), I(1))), I(2)))), "Abs((sqrt(pi - 4) + 1)**2)"},
        {abs_sq(sqrt_of(x)), "Abs(sqrt(x))**2"},
        {abs_sq(sqrt_of(ok(py_neg(x)))), "Abs(sqrt(-x))**2"},
        {abs_sq(ok(py_pow(x, Q(1, 3)))), "Abs(x**(1/3))**2"},
        {abs_sq(ok(py_pow(Num(3), ok(py_pow(x, Q(1, 2)))))), "Abs(3**(sqrt(x)))**2"},
        {ok(py_pow(ok(py_pow(ok(py_add(sqrt_of(x), I(1))), I(2))), Q(1, 2))), "sqrt((sqrt(x) + 1)**2)"},
        {abs_sq(sqrt_of(ok(py_sub(pi, Q(355, 113))))), "Abs(sqrt(pi - 355/113))**2"},
        {abs_sq(sqrt_of(zero)), "Abs(sqrt(-2*sqrt(2) + (sqrt(2) + 1)**2 - 3))**2"},
        // Real values keep the rules.
        {abs_sq(x), "x**2"},
        {ok(py_pow(ok(py_pow(x, I(2))), Q(1, 2))), "Abs(x)"},
        {abs_sq(ok(py_sub(x, I(3)))), "(x - 3)**2"},
        {abs_sq(r2_m2), "(sqrt(2) - 2)**2"},
        {abs_sq(sqrt_of(ok(py_sub(pi, I(3))))), "pi - 3"},
        {abs_sq(sqrt_of(ok(py_sub(r2, I(1))))), "sqrt(2) - 1"},
        {abs_sq(sqrt_of(ok(py_sub(Q(22, 7), pi)))), "-pi + 22/7"},
        {abs_sq(sqrt_of(x2_1)), "x**2 + 1"},
        {abs_sq(ok(py_pow(abs_of(x), Q(1, 3)))), "Abs(x)**(2/3)"},
        {abs_sq(ok(py_pow(Num(2), x))), "2**(2*x)"},
        {abs_of(ok(py_pow(ok(py_add(sqrt_of(x2_1), x)), I(2)))), "(x + sqrt(x**2 + 1))**2"},
    };
    // On failure the canonical tree is printed beside the text.
    for (auto& r : rows) EXPECT_EQ(py_repr(r.v), r.text) << tree(*r.v.expr());
}

TEST(PySym, LongSumsAndProductsOrderAsShortOnes) {
    // Symbols a0..a29 given in reverse: the canonical order is by name bytes
    // ("a10" before "a2"), whatever the number of operands.
    for (int n : {5, 20, 21, 30}) {
        ExprVec terms;
        ExprVec factors;
        // Building the symbols in reverse, a(n-1) first, forces the constructors to sort. The
        // strict less-than check on every neighbouring pair also shows that no two distinct
        // symbols were merged.
        for (int i = n - 1; i >= 0; --i) {
            terms.push_back(expr_symbol("a" + std::to_string(i)));
            factors.push_back(expr_symbol("a" + std::to_string(i)));
        }
        ExprRef sum = expr_add(terms);
        ExprRef prod = expr_mul(factors);
        ASSERT_EQ(sum->args.size(), static_cast<size_t>(n));
        ASSERT_EQ(prod->args.size(), static_cast<size_t>(n));
        for (size_t i = 1; i < sum->args.size(); ++i) {
            EXPECT_LT(expr_cmp(*sum->args[i - 1], *sum->args[i]), 0) << n;
            EXPECT_LT(expr_cmp(*prod->args[i - 1], *prod->args[i]), 0) << n;
        }
    }
    // Like terms are collected in a long sum as in a short one.
    ExprVec many;
    // s0 to s24 plus a second s3 make 26 operands. Like terms collapse them to 25 terms, with the
    // two s3 collected into 2*s3.
    for (int i = 0; i < 25; ++i) many.push_back(expr_symbol("s" + std::to_string(i)));
    many.push_back(expr_symbol("s3"));
    ExprRef s = expr_add(many);
    EXPECT_EQ(s->args.size(), 25u);
    EXPECT_NE(expr_text(*s).find("2*s3"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

TEST(PySym, PrinterTable) {
    const PyValue x = X();
    const PyValue y = Y();
    const PyValue x1 = ok(py_add(x, I(1)));
    const PyValue pi = expr_value(expr_pi());
    struct Row {
        PyValue v;
        const char* text;
    };
    // The sum's constant term prints last, though it is stored first, and a negative coefficient
    // turns into subtraction. Negative powers move to a denominator, parenthesised when it is a
    // product or sum. The power 1/2 prints as sqrt, -1/2 as 1/sqrt, and E**x as exp(x). The
    // canonical Pow(2, -1/2) prints as 1/sqrt(2), and Mul(1/2, Pow(2, 1/2)) prints as sqrt(2)/2.
    Row rows[] = {
        {ok(py_add(ok(py_add(ok(py_pow(x, I(2))), ok(py_mul(I(2), x)))), I(1))), "x**2 + 2*x + 1"},
        {ok(py_add(ok(py_sub(ok(py_mul(I(3), ok(py_pow(x, I(2))))), x)), I(5))), "3*x**2 - x + 5"},
        {ok(py_sub(I(1), x)), "-x + 1"},
        {ok(py_mul(I(2), x)), "2*x"},
        {ok(py_neg(x)), "-x"},
        {ok(py_truediv(x, I(2))), "x/2"},
        {ok(py_truediv(ok(py_mul(I(-2), x)), ok(py_mul(I(3), y)))), "-2*x/(3*y)"},
        {ok(py_truediv(I(1), ok(py_mul(x, y)))), "1/(x*y)"},
        {ok(py_truediv(I(-1), x)), "-1/x"},
        {ok(py_mul(I(2), ok(py_pow(x1, I(2))))), "2*(x + 1)**2"},
        {ok(py_mul(ok(py_mul(I(2), x)), x1)), "2*x*(x + 1)"},
        {ok(py_pow(x, I(-2))), "x**(-2)"},
        {ok(py_pow(x, Q(3, 2))), "x**(3/2)"},
        {ok(py_truediv(I(1), x)), "1/x"},
        {ok(py_truediv(I(1), x1)), "1/(x + 1)"},
        {ok(py_pow(x1, Q(1, 2))), "sqrt(x + 1)"},
        {ok(py_pow(Num(1, 2), Q(1, 2))), "1/sqrt(2)"},
        {ok(py_pow(Num(2), Q(-1, 2))), "sqrt(2)/2"},
        {ok(py_pow(Num(8), Q(1, 2))), "2*sqrt(2)"},
        {ok(py_pow(Num(2), Q(1, 3))), "2**(1/3)"},
        {ok(py_pow(Num(-8), Q(1, 3))), "(-8)**(1/3)"},
        {ok(py_pow(Num(2, 3), x)), "(2/3)**x"},
        {ok(py_pow(x, ok(py_add(y, I(1))))), "x**(y + 1)"},
        {ok(py_pow(x, pi)), "x**pi"},
        {ok(py_pow(expr_value(expr_e()), x)), "exp(x)"},
        {Num(-3, 4), "-3/4"},
        // Beyond the table: the pieces the rules above combine.
        {ok(py_mul(I(2), x1)), "2*x + 2"},
        {ok(py_pow(Num(2, 3), Q(1, 2))), "sqrt(2)/sqrt(3)"},
        {ok(py_truediv(x, I(0))), "zoo"},
        {ok(py_pow(x, Q(-1, 2))), "1/sqrt(x)"},
        {ok(py_add(x, Q(-3, 4))), "x - 3/4"},
        {ok(py_pow(ok(py_pow(x, I(2))), Q(1, 2))), "Abs(x)"},
        {ok(py_truediv(ok(py_pow(Num(2), Q(1, 2))), ok(py_pow(x1, I(3))))), "sqrt(2)/(x + 1)**3"},
    };
    for (auto& r : rows) EXPECT_EQ(py_repr(r.v), r.text) << tree(*r.v.expr());
    // str is the same text.
    EXPECT_EQ(py_str(rows[0].v), "x**2 + 2*x + 1");
}

// Nested square roots: each level's text is written once, so sixty levels
// print at once (writing a root's radicand twice would double the work per
// level). The expected texts are built level by level beside the values.
TEST(PySym, NestedRootsPrintInOnePass) {
    const PyValue x = X();
    struct Nesting {
        std::function<PyValue(const PyValue&)> next;
        std::function<std::string(const std::string&)> text;
    };
    // Each entry pairs the step that wraps a value one level deeper with the step that wraps the
    // expected text the same way. Both are applied 60 times, starting from x.
    const Nesting nestings[] = {
        {[](const PyValue& v) { return sqrt_of(ok(py_add(v, I(1)))); },
         [](const std::string& t) { return "sqrt(" + t + " + 1)"; }},
        {[](const PyValue& v) { return ok(py_pow(ok(py_add(v, I(1))), Q(-1, 2))); },
         [](const std::string& t) { return "1/sqrt(" + t + " + 1)"; }},
        {[&](const PyValue& v) { return ok(py_truediv(x, sqrt_of(ok(py_add(v, I(1)))))); },
         [](const std::string& t) { return "x/sqrt(" + t + " + 1)"; }},
        {[&](const PyValue& v) { return ok(py_sub(x, sqrt_of(v))); },
         [](const std::string& t) { return "x - sqrt(" + t + ")"; }},
    };
    for (const Nesting& n : nestings) {
        PyValue v = x;
        std::string want = "x";
        // Sixty levels are enough that any per-level duplication of work would never finish in
        // test time.
        for (int level = 0; level < 60; ++level) {
            v = n.next(v);
            want = n.text(want);
        }
        EXPECT_EQ(py_repr(v), want);
        // An expression that is not a plain number is written to JSON as its repr, quoted as a
        // string.
        EXPECT_EQ(json_write(value_to_json(v)), "\"" + want + "\"");
    }
}

// ---------------------------------------------------------------------------
// Polynomials
// ---------------------------------------------------------------------------

TEST(PySym, PolynomialReprs) {
    struct Row {
        PyValue v;
        const char* text;
    };
    // The zero polynomial prints 0 and trailing zero coefficients are dropped, so {1, 0, 0} prints
    // as 1. A rational coefficient is written as a division, for example -x/2.
    Row rows[] = {
        {PolyOf({}), "Poly(0, x, domain='QQ')"},
        {PolyOf({ExactRational(1)}), "Poly(1, x, domain='QQ')"},
        {PolyOf({ExactRational(1), ExactRational(2), ExactRational(3)}), "Poly(3*x**2 + 2*x + 1, x, domain='QQ')"},
        {PolyOf({ExactRational(0), ExactRational(-1, 2)}), "Poly(-x/2, x, domain='QQ')"},
        {PolyOf({ExactRational(1), ExactRational(0), ExactRational(0)}), "Poly(1, x, domain='QQ')"},
    };
    for (auto& r : rows) EXPECT_EQ(py_repr(r.v), r.text);
    const PyValue p = PolyOf({ExactRational(1), ExactRational(2)});
    // p - p cancels to the zero polynomial. The result stays a Poly and has false truth.
    EXPECT_EQ(show(py_sub(p, p)), "Poly Poly(0, x, domain='QQ')");
    EXPECT_FALSE(py_truth(ok(py_sub(p, p))));
    EXPECT_TRUE(py_truth(p));
}

TEST(PySym, ExpressionToPolynomial) {
    const PyValue x = X();
    const PyValue x1 = ok(py_add(x, I(1)));
    auto coeffs = [](const PyValue& v) -> std::string {
        // to_poly gives nullopt when the value is not a polynomial in x with rational
        // coefficients. This covers another symbol, a fractional power, a non-numeric value and a
        // degree as high as 513.
        std::optional<PyValue> p = to_poly(v, "x");
        if (!p) return "none";
        return py_repr(*p);
    };
    EXPECT_EQ(coeffs(ok(py_pow(x1, I(2)))), "Poly(x**2 + 2*x + 1, x, domain='QQ')");
    EXPECT_EQ(coeffs(ok(py_add(ok(py_pow(x, I(2))), Y()))), "none");
    EXPECT_EQ(coeffs(ok(py_pow(x, I(513)))), "none");
    EXPECT_EQ(coeffs(ok(py_pow(x, Q(1, 2)))), "none");
    EXPECT_EQ(coeffs(I(7)), "Poly(7, x, domain='QQ')");
    EXPECT_EQ(coeffs(I(0)), "Poly(0, x, domain='QQ')");
    // A finite float becomes its exact rational, so 0.5 is stored as 1/2.
    EXPECT_EQ(coeffs(F(0.5)), "Poly(1/2, x, domain='QQ')");
    EXPECT_EQ(coeffs(str_value("x")), "none");
}

TEST(PySym, MixedOperands) {
    const PyValue p = PolyOf({ExactRational(1), ExactRational(1)});  // x + 1
    const PyValue q = PolyOf({ExactRational(0), ExactRational(3)});  // 3*x
    const PyValue x = X();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        PyResult got;
        const char* want;
    };
    // Under +, -, * and non-negative integer powers with numbers and same-generator polynomials,
    // the result stays a Poly, as x**512 shows. Division, negative or fractional powers, degree
    // 513 and other generators fall back to Expr. A finite float joins as its exact rational, so p
    // + 0.5 gives x + 3/2. With a Poly operand, inf, str and complex are refused as "cannot use T
    // as an expression". A plain expression reports "unsupported operand" instead.
    Row rows[] = {
        {py_sub(ok(py_mul(ok(py_add(p, I(1))), I(2))), q), "Poly Poly(-x + 4, x, domain='QQ')"},
        {py_truediv(p, I(2)), "Expr x/2 + 1/2"},
        {py_pow(p, Q(1, 2)), "Expr sqrt(x + 1)"},
        {py_pow(p, I(513)), "Expr (x + 1)**513"},
        {py_pow(p, I(-1)), "Expr 1/(x + 1)"},
        {py_pow(p, I(0)), "Poly Poly(1, x, domain='QQ')"},
        {py_pow(PolyOf({ExactRational(0), ExactRational(1)}), I(512)), "Poly Poly(x**512, x, domain='QQ')"},
        {py_add(p, F(0.5)), "Poly Poly(x + 3/2, x, domain='QQ')"},
        {py_add(p, F(inf)), R"(Type("cannot use float as an expression"))"},
        {py_mul(p, str_value("a")), R"(Type("cannot use str as an expression"))"},
        {py_mul(str_value("a"), p), R"(Type("cannot use str as an expression"))"},
        {py_mul(x, str_value("a")), R"(Type("unsupported operand for *"))"},
        {py_add(x, complex_value(1, 1)), R"(Type("unsupported operand for +"))"},
        {py_add(p, complex_value(1, 1)), R"(Type("cannot use complex as an expression"))"},
        {py_truediv(x, I(0)), "Expr zoo"},
        {py_truediv(I(0), ok(py_sub(x, x))), "Expr zoo"},
        {py_truediv(p, I(0)), "Expr zoo"},
        {py_add(bool_value(true), x), "Expr x + 1"},
        {py_mul(p, x), "Poly Poly(x**2 + x, x, domain='QQ')"},
        // Polynomials in different generators combine as expressions.
        {py_add(p, PolyOf({ExactRational(0), ExactRational(1)}, "y")), "Expr x + y + 1"},
        {py_mul(p, PolyOf({ExactRational(0), ExactRational(1)}, "y")), "Expr y*(x + 1)"},
        {py_add(p, ok(py_pow(x, Q(1, 2)))), "Expr x + sqrt(x) + 1"},
        {py_mul(p, Y()), "Expr y*(x + 1)"},
        {py_mod(x, I(2)), R"(Type("unsupported operand for %"))"},
        {py_neg(p), "Poly Poly(-x - 1, x, domain='QQ')"},
        {py_add(x, F(0.25)), "Expr x + 1/4"},
        {py_add(x, F(std::nan(""))), R"(Type("unsupported operand for +"))"},
        {py_pow(Q(1, 2), x), "Expr (1/2)**x"},
    };
    // show prints the type name first, so each row also pins whether the result stayed a Poly or
    // became an Expr.
    for (auto& r : rows) EXPECT_EQ(show(r.got), r.want);
}

// ---------------------------------------------------------------------------
// The rest of the runtime on these kinds
// ---------------------------------------------------------------------------

TEST(PySym, ConversionsComparisonsAndJson) {
    const PyValue x = X();
    // 2*sqrt(2) is a constant whose float is about 2.828, so int truncates it to 2.
    const PyValue r2x2 = ok(py_mul(sqrt_of(Num(2)), I(2)));
    EXPECT_EQ(show(py_float(r2x2)), "float 2.8284271247461903");
    EXPECT_EQ(show(py_float(ok(py_add(x, I(1))))), R"(Type("Cannot convert expression to float"))");
    // int truncates toward zero, so -7/2 = -3.5 becomes -3.
    EXPECT_EQ(show(py_int(Num(-7, 2))), "int -3");
    EXPECT_EQ(show(py_int(r2x2)), "int 2");
    EXPECT_EQ(show(py_float(expr_value(expr_pi()))), "float 3.141592653589793");
    // (-8)**(1/3) is kept unevaluated as a power of a negative base and has no float value here.
    EXPECT_EQ(show(py_float(ok(py_pow(Num(-8), Q(1, 3))))), R"(Type("Cannot convert expression to float"))");

    EXPECT_TRUE(py_eq(ok(py_add(x, x)), ok(py_mul(I(2), x))));
    EXPECT_TRUE(py_eq(Num(1, 2), F(0.5)));
    EXPECT_TRUE(py_eq(I(3), Num(3)));
    EXPECT_FALSE(py_eq(x, Y()));
    EXPECT_FALSE(py_eq(x, str_value("x")));
    // A constant polynomial does not equal the int with the same value. Two polynomials are equal
    // only when both coefficients and generator agree.
    EXPECT_FALSE(py_eq(PolyOf({ExactRational(1)}), I(1)));
    EXPECT_TRUE(py_eq(PolyOf({ExactRational(1)}), PolyOf({ExactRational(1)})));
    EXPECT_FALSE(py_eq(PolyOf({ExactRational(1)}, "x"), PolyOf({ExactRational(1)}, "y")));
    // The ordering of a constant expression is numeric: sqrt(2), about 1.414, is below 1.5.
    EXPECT_EQ(show(PyResult(bool_value(py_lt(sqrt_of(Num(2)), F(1.5)).value()))), "bool True");
    // A symbol has no numeric value, so ordering it fails with the float conversion error.
    Result<bool> lt = py_lt(x, I(1));
    ASSERT_FALSE(lt.ok());
    EXPECT_EQ(error_diagnostic(lt.error()), R"(Type("Cannot convert expression to float"))");

    EXPECT_FALSE(py_truth(ok(py_sub(x, x))));
    EXPECT_TRUE(py_truth(x));

    // A numeric constant expression is written as a JSON number. Expressions with symbols and
    // polynomials are written as their text.
    EXPECT_EQ(json_write(value_to_json(sqrt_of(Num(2)))), "1.4142135623730951");
    EXPECT_EQ(json_write(value_to_json(ok(py_add(x, I(1))))), "\"x + 1\"");
    EXPECT_EQ(json_write(value_to_json(PolyOf({ExactRational(1), ExactRational(2)}))), "\"2*x + 1\"");

    EXPECT_EQ(show(py_call_method(x, "expand")), R"(Unsupported("expression method .expand"))");
    EXPECT_EQ(show(py_call_method(PolyOf({}), "degree")), R"(Unsupported("polynomial method .degree"))");
    EXPECT_EQ(std::string(type_name(x)), "Expr");
    EXPECT_EQ(std::string(type_name(PolyOf({}))), "Poly");
}

// Values 200,000 levels deep: printed, converted to float, compared and
// freed without running out of machine stack (the sanitizer build gives each
// frame more room than a release build, so a recursive walk fails here
// first).
TEST(PySym, DeepValuesPrintConvertCompareAndFree) {
    constexpr int kDepth = 200000;
    const PyValue x = X();
    {
        // ((x + 1)**2 + 1)**2 ...
        PyValue v = x;
        // Each level wraps the previous value in (v + 1)**2. So the text is kDepth opening
        // parentheses, then x, then " + 1)**2" once per level.
        for (int i = 0; i < kDepth; ++i) v = ok(py_pow(ok(py_add(v, I(1))), I(2)));
        std::string want(kDepth, '(');
        want += 'x';
        for (int i = 0; i < kDepth; ++i) want += " + 1)**2";
        // EXPECT_TRUE on == is used instead of EXPECT_EQ, so a failure does not print two strings
        // of megabyte size.
        EXPECT_TRUE(py_repr(v) == want);
        EXPECT_EQ(show(py_float(v)), R"(Type("Cannot convert expression to float"))");
    }
    {
        // 1/(1/(... 1/(sqrt(2) + 1) ...) + 1): the float value follows the
        // same operations on doubles.
        auto build = [&] {
            PyValue v = sqrt_of(Num(2));
            for (int i = 0; i < kDepth; ++i) v = ok(py_pow(ok(py_add(v, I(1))), I(-1)));
            return v;
        };
        const PyValue a = build();
        const PyValue b = build();
        double want = std::sqrt(2.0);
        // The double reference applies 1/(1 + v) once per level. py_float must produce exactly
        // this value, not just a close one.
        for (int i = 0; i < kDepth; ++i) want = 1.0 / (0.0 + 1.0 + want);
        EXPECT_EQ(show(py_float(a)), show(PyResult(float_value(want))));
        std::string text;
        for (int i = 0; i < kDepth; ++i) text += "1/(";
        text += "sqrt(2)";
        for (int i = 0; i < kDepth; ++i) text += " + 1)";
        EXPECT_TRUE(py_repr(a) == text);
        // Two equal chains built apart: equality and the canonical order
        // (a - b collects a and b as like terms) walk both to the bottom.
        EXPECT_TRUE(py_eq(a, b));
        // a - b comes out 0 only if a and b are recognised as like terms, which requires comparing
        // the two chains all the way down.
        EXPECT_EQ(show(py_sub(a, b)), "Expr 0");
    }
}

// y*(y*(... y*(x + 1) ... + 1) + 1), 200,000 levels, added to a polynomial
// in x: its coefficients in x are worked out before the sum falls back to an
// expression (they are not rational).
TEST(PySym, DeepValueAddedToAPolynomial) {
    constexpr int kDepth = 200000;
    const PyValue x = X();
    const PyValue y = Y();
    PyValue v = x;
    for (int i = 0; i < kDepth; ++i) v = ok(py_mul(y, ok(py_add(v, I(1)))));
    // p is the polynomial x + 1, and it is added to the deep expression v.
    const PyResult r = py_add(PolyOf({ExactRational(1), ExactRational(1)}), v);
    // For one level the result is x + y*(x + 1) + 1. The leading "x + " and the trailing " + 1"
    // come from p, and the inner "x + 1)" closes the innermost level.
    std::string want = "x + ";
    for (int i = 0; i < kDepth; ++i) want += "y*(";
    want += "x + 1)";
    // The loop starts at 1 because the innermost level's closing parenthesis is already in "x +
    // 1)".
    for (int i = 1; i < kDepth; ++i) want += " + 1)";
    want += " + 1";
    ASSERT_TRUE(r.ok() && r.value().is(Tag::Expr));
    EXPECT_TRUE(py_repr(r.value()) == want);
}

// (x*(x*(... (x*z)**(1/2) ...))**(1/2))**(1/2), 200,000 levels, to the power
// 2**200000: the power goes down through every product, to
// x**(2**200000 - 1)*z.
TEST(PySym, DeepProductsRaisedToAPower) {
    constexpr int kDepth = 200000;
    const PyValue x = X();
    const PyValue z = expr_value(expr_symbol("z"));
    PyValue v = z;
    // For one level v**2 = x*z = x**(2 - 1)*z. For two levels v**4 = x**2 * (x*z) = x**3*z. In
    // general raising to 2**depth gives x**(2**depth - 1)*z.
    for (int i = 0; i < kDepth; ++i) v = sqrt_of(ok(py_mul(x, v)));
    // n is the int 2**200000, too large for 64 bits, and is used as an exponent.
    const PyValue n = ok(py_pow(I(2), I(kDepth)));
    const PyResult r = py_pow(v, n);
    ASSERT_TRUE(r.ok());
    const PyValue want = ok(py_mul(z, ok(py_pow(x, ok(py_sub(n, I(1)))))));
    // The result is compared both structurally and by text, with == so that a failure does not
    // print the huge strings.
    EXPECT_TRUE(py_eq(r.value(), want));
    EXPECT_TRUE(py_repr(r.value()) == py_repr(want));
}

TEST(PySym, RationalPowersKeepTheExactIntegerLimit) {
    const char* kBeyond = R"(Unsupported("an integer beyond 64 bits"))";
    const PyValue x = X();
    const PyValue two = Num(2);
    // big is 10**12. The powers below using it as an exponent are refused as too large to
    // represent exactly, whether the base is a number, a product or a root.
    PyValue big = ok(py_pow(I(10), I(12)));
    EXPECT_EQ(show(py_pow(two, big)), kBeyond);
    EXPECT_EQ(show(py_pow(ok(py_mul(I(2), x)), big)), kBeyond);
    EXPECT_EQ(show(py_pow(sqrt_of(two), big)), kBeyond);
    EXPECT_EQ(show(py_pow(Num(1, 2), ok(py_neg(big)))), kBeyond);
    EXPECT_EQ(show(py_pow(two, ok(py_add(big, Q(1, 2))))), kBeyond);
    // Within the limit, and bases whose powers never grow.
    PyValue at_limit = ok(py_pow(two, I(4194304)));
    EXPECT_EQ(at_limit.expr()->form, SymForm::Number);
    // 2**4194304 needs 4194305 bits and is accepted, while 2**4194305 is refused. The limit
    // therefore lies exactly between these two exponents.
    EXPECT_EQ(exact_bit_length(at_limit.expr()->q.get_num()), 4194305u);
    EXPECT_EQ(show(py_pow(two, I(4194305))), kBeyond);
    // Bases -1, 1 and 0 never grow, so even exponent 10**12 gives an exact answer. The exponent is
    // even, so (-1)**big is 1.
    EXPECT_EQ(show(py_pow(Num(-1), big)), "Expr 1");
    EXPECT_EQ(show(py_pow(Num(1), big)), "Expr 1");
    EXPECT_EQ(show(py_pow(Num(0), big)), "Expr 0");
    // A refused power leaves no mark behind for the next operation.
    EXPECT_EQ(show(py_pow(two, I(3))), "Expr 8");
}

// ---------------------------------------------------------------------------
// Random expressions
// ---------------------------------------------------------------------------

namespace {

// Rebuilds x bottom-up through the public constructors.
ExprRef rebuild(const ExprRef& x) {
    // Each node is rebuilt from its rebuilt children through expr_add, expr_mul, expr_pow and
    // expr_func, so the constructors canonicalise every level again.
    switch (x->form) {
        case SymForm::Add: {
            ExprVec t;
            for (const ExprRef& a : x->args) t.push_back(rebuild(a));
            return expr_add(std::move(t));
        }
        case SymForm::Mul: {
            ExprVec f;
            for (const ExprRef& a : x->args) f.push_back(rebuild(a));
            return expr_mul(std::move(f));
        }
        case SymForm::Pow: return expr_pow(rebuild(x->args[0]), rebuild(x->args[1]));
        // Function nodes are rebuilt from their first argument alone.
        case SymForm::Func: return expr_func(x->code, rebuild(x->args[0]));
        // Leaves such as numbers, symbols and constants are returned unchanged.
        default: return x;
    }
}

// The invariants of the canonical forms, checked node by node.
void check_canonical(const Expr& x, int& failures) {
    // Only the first five failures are reported, to cap the output, while failures still counts
    // all of them.
    auto fail = [&](const char* why) {
        if (++failures <= 5) ADD_FAILURE() << why << ": " << tree(x);
    };
    // A sum must have at least two terms, with no nested sum, zoo or nan among them. A number term
    // may appear only first and must be nonzero. The terms must be ordered by expr_cmp.
    if (x.form == SymForm::Add) {
        if (x.args.size() < 2) fail("short sum");
        for (size_t i = 0; i < x.args.size(); ++i) {
            const Expr& t = *x.args[i];
            if (t.form == SymForm::Add || t.form == SymForm::ComplexInfinity || t.form == SymForm::NaN)
                fail("bad term");
            if (t.form == SymForm::Number && (i != 0 || sgn(t.q) == 0)) fail("misplaced number");
            if (i > 0 && expr_cmp(*x.args[i - 1], t) > 0) fail("unsorted sum");
        }
    }
    // A product follows the same rules as a sum, and additionally its leading number must not be
    // 1. No ordering of factors is checked here.
    if (x.form == SymForm::Mul) {
        if (x.args.size() < 2) fail("short product");
        for (size_t i = 0; i < x.args.size(); ++i) {
            const Expr& f = *x.args[i];
            if (f.form == SymForm::Mul || f.form == SymForm::ComplexInfinity || f.form == SymForm::NaN)
                fail("bad factor");
            if (f.form == SymForm::Number && (i != 0 || f.q == 1 || sgn(f.q) == 0)) fail("misplaced number");
        }
    }
    // An exponent may not be the number 0 or 1. A base may not be E, which is written as exp, or
    // zoo, nan or 1.
    if (x.form == SymForm::Pow) {
        const Expr& b = *x.args[0];
        const Expr& e = *x.args[1];
        if (e.form == SymForm::Number && (e.q == 0 || e.q == 1)) fail("trivial exponent");
        if (b.form == SymForm::E || b.form == SymForm::ComplexInfinity || b.form == SymForm::NaN ||
            (b.form == SymForm::Number && b.q == 1))
            fail("bad base");
    }
    for (const ExprRef& a : x.args) check_canonical(*a, failures);
}

}  // namespace

TEST(PySym, RandomExpressionsStayCanonical) {
    // A fixed seed makes the 3000 generated expressions the same on every run.
    std::mt19937 rng(20261212);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const PyValue leaves[] = {X(), Y(), expr_value(expr_symbol("z")), I(0), I(1), I(-1), I(2), I(3), Q(1, 2),
                              Q(-2, 3), Num(4), expr_value(expr_pi()), expr_value(expr_e())};
    const PyValue exponents[] = {I(2), I(3), I(-1), I(-2), I(0), Q(1, 2), Q(-1, 2), Q(1, 3), Q(2, 3), X()};
    std::function<PyValue(int)> gen = [&](int depth) -> PyValue {
        // At depth 0, and with probability 1/4 at any other depth, a leaf is chosen, so trees are
        // between one node and four levels deep.
        if (depth == 0 || pick(4) == 0) return leaves[pick(std::size(leaves))];
        PyValue a = gen(depth - 1);
        // This placeholder is overwritten in every branch of the switch.
        PyResult r = err_other("");
        switch (pick(6)) {
            case 0: r = py_add(a, gen(depth - 1)); break;
            case 1: r = py_sub(a, gen(depth - 1)); break;
            case 2: r = py_mul(a, gen(depth - 1)); break;
            case 3: r = py_truediv(a, gen(depth - 1)); break;
            case 4: r = py_pow(a, exponents[pick(std::size(exponents))]); break;
            default: r = py_neg(a); break;
        }
        // Number-only branches may fail the way plain numbers do (1/0).
        return r.ok() ? r.take() : leaves[0];
    };
    int failures = 0;
    int unstable = 0;
    int changed = 0;
    for (int i = 0; i < 3000; ++i) {
        PyValue v = gen(4);
        // Generated values that value_to_expr cannot express as an expression are skipped.
        std::optional<ExprRef> e = value_to_expr(v);
        if (!e) continue;
        const std::string text = expr_text(**e);
        EXPECT_FALSE(text.empty());
        check_canonical(**e, failures);
        // Rebuilding a canonical expression gives an equal one, except that
        // the two roots of a rational power (numerator radicand first) may
        // come back in canonical order; a second rebuild is then stable.
        ExprRef once = rebuild(*e);
        // Only the second rebuild must be stable. The first may legitimately reorder the roots of
        // a rational power.
        ExprRef twice = rebuild(once);
        if (!expr_equal(*once, *twice) || expr_text(*once) != expr_text(*twice)) {
            if (++unstable <= 5) ADD_FAILURE() << text << " -> " << expr_text(*once) << " -> " << expr_text(*twice);
        }
        // changed is only reported, not asserted, since a rebuild that differs from the original
        // is allowed.
        if (!expr_equal(**e, *once)) ++changed;
        // For values that are expressions, repr must be exactly expr_text.
        if (v.is(Tag::Expr)) EXPECT_EQ(py_repr(v), text);
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(unstable, 0);
    // The count goes to standard output for information only.
    std::printf("rebuilt differently: %d\n", changed);
}

TEST(PySym, ThreadsKeepTheirOwnLimitCell) {
    // One thread keeps hitting the size limit while the others compute
    // ordinary powers: a refusal never leaks into another thread's result.
    std::vector<std::thread> threads;
    // wrong is the only state shared by the threads, and it is atomic.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            const PyValue two = expr_value(expr_int(2));
            const PyValue huge = int_value(int64_t{1} << 40);
            for (int i = 0; i < 200; ++i) {
                // Thread 0 asks for 2**(2**40) and is refused every time. The others compute 2**10
                // = 1024.
                PyResult r = py_pow(two, t == 0 ? huge : int_value(10));
                const bool refused = !r.ok();
                // A refusal in a thread other than 0, or a success in thread 0, or a wrong value,
                // counts as a leak between threads.
                if (refused != (t == 0)) ++wrong;
                if (!refused && py_repr(r.value()) != "1024") ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}
