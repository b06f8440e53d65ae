// Arithmetic operators across the numeric kinds and the sequence forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_int.hpp"
#include "py_repr.hpp"

using namespace qv;

namespace {

// A quiet NaN used as an operand, to check that NaN passes through each operator or is absorbed by
// it.
const double kNan = std::numeric_limits<double>::quiet_NaN();

PyValue I(int64_t i) { return int_value(i); }
PyValue F(double d) { return float_value(d); }
PyValue B(bool b) { return bool_value(b); }
PyValue C(double re, double im) { return complex_value(re, im); }
PyValue S(const char* s) { return str_value(s); }
PyValue Big(const char* dec) { return exact_to_value(ExactInt(dec)); }
// Reduces the fraction before wrapping it, so the expected reprs such as Fraction(1, 1) compare
// against canonical values.
PyValue Fr(long n, long d) {
    ExactRational q(n, d);
    q.canonicalize();
    return fraction_value(q);
}
PyValue L(std::initializer_list<PyValue> xs) { return list_value(ValueVec(xs)); }
PyValue T(std::initializer_list<PyValue> xs) { return tuple_from_vec(ValueVec(xs)); }
// Builds a set from the elements as given, without removing duplicates.
PyValue St(std::initializer_list<PyValue> xs) { return set_from_vec_unchecked(ValueVec(xs)); }

// Computes 2**n exactly with GMP, so operands past 64 bits can be made. For example, pow2(64) is
// 18446744073709551616.
PyValue pow2(unsigned n) {
    ExactInt v;
    mpz_ui_pow_ui(v.get_mpz_t(), 2, n);
    return exact_to_value(v);
}

// The result's type name and repr, or the failure's diagnostic form.
std::string show(const PyResult& r) {
    // A failure shows as its diagnostic, such as Type("unsupported operand for /"). A success
    // shows as type name plus repr, such as "int 2", so one string comparison checks both type and
    // value.
    if (!r.ok()) return error_diagnostic(r.error());
    return std::string(type_name(r.value())) + " " + py_repr(r.value());
}

using BinOp = PyResult (*)(const PyValue&, const PyValue&);

// One binary case: the operator, its two operands, and the expected show() text.
struct Row {
    BinOp op;
    PyValue a, b;
    std::string expect;
};

void run_rows(std::initializer_list<Row> rows) {
    // Prints both operands' reprs when a row fails, so the failing row can be told apart.
    for (const auto& r : rows) EXPECT_EQ(show(r.op(r.a, r.b)), r.expect) << py_repr(r.a) << " op " << py_repr(r.b);
}

const char* kZeroDiv = "ZeroDivision";
const char* kOverflow = "Overflow";
// The diagnostic for an integer too large for the exact path. It differs from kOverflow, which is
// the float overflow message.
const char* kBeyond = R"(Unsupported("an integer beyond 64 bits"))";

}  // namespace

TEST(PyArith, IntegersAndTheExactRoad) {
    // int64 results that overflow move to exact integers, for example INT64_MAX + 1 gives
    // 9223372036854775808. Results that fit are shown as plain ints again. pow2(4194303) has
    // 4194304 bits and is accepted, while pow2(4194304) is rejected even when multiplied by 1. A
    // big int at 2**1024 overflows when mixed with a float, in either operand order.
    run_rows({
        {py_add, I(INT64_MAX), I(1), "int 9223372036854775808"},
        {py_sub, I(INT64_MIN), I(1), "int -9223372036854775809"},
        {py_mul, I(INT64_MIN), I(-1), "int 9223372036854775808"},
        {py_add, B(true), B(true), "int 2"},
        {py_sub, B(false), B(true), "int -1"},
        {py_mul, pow2(62), I(2), "int 9223372036854775808"},
        {py_sub, pow2(63), I(1), "int 9223372036854775807"},
        {py_add, Big("-9223372036854775809"), I(1), "int -9223372036854775808"},
        {py_mul, pow2(4194302), I(2), "int " + py_repr(pow2(4194303))},
        {py_mul, pow2(4194304), I(1), kBeyond},
        {py_mul, pow2(70), F(0.5), "float 5.902958103587057e+20"},
        {py_add, pow2(1024), F(1.0), kOverflow},
        {py_add, F(1.0), pow2(1024), kOverflow},
    });
}

TEST(PyArith, TrueDivision) {
    // 9007199254740993 is not a double, so it is rounded to 9007199254740992 first. Divided by 3
    // that is about 3002399751580330.67, and the nearest double, with spacing 0.5, is
    // 3002399751580330.5. Division by zero raises for every kind, including -0.0 and complex 0j.
    run_rows({
        {py_truediv, I(7), I(2), "float 3.5"},
        // int / int divides the two doubles; a big int takes the exact quotient.
        {py_truediv, I(9007199254740993), I(3), "float 3002399751580330.5"},
        {py_truediv, pow2(64), I(2), "float 9.223372036854776e+18"},
        {py_truediv, Big("18446744073709551617"), I(3), "float 6.148914691236517e+18"},
        {py_truediv, pow2(1330), I(1), kOverflow},
        {py_truediv, pow2(64), I(0), kZeroDiv},
        {py_truediv, I(1), I(0), kZeroDiv},
        {py_truediv, F(1.0), F(0.0), kZeroDiv},
        {py_truediv, I(1), F(-0.0), kZeroDiv},
        {py_truediv, Fr(1, 2), I(0), kZeroDiv},
        {py_truediv, Fr(1, 2), Fr(0, 1), kZeroDiv},
        {py_truediv, F(1.0), F(kNan), "float nan"},
        {py_truediv, Fr(1, 2), I(2), "Fraction Fraction(1, 4)"},
        {py_truediv, I(1), Fr(1, 3), "Fraction Fraction(3, 1)"},
        {py_truediv, C(1, 2), C(3, 4), "complex (0.44+0.08j)"},
        {py_truediv, C(1, 1), C(0, 0), kZeroDiv},
        {py_truediv, C(1, 1), I(0), kZeroDiv},
        {py_truediv, C(1, 1), C(0, 2), "complex (0.5-0.5j)"},
        {py_truediv, C(1, 1), C(kNan, 1), "complex (nan+nanj)"},
        {py_truediv, S("a"), I(1), R"(Type("unsupported operand for /"))"},
        // The divisor is converted first.
        {py_truediv, pow2(1024), F(0.0), kZeroDiv},
        {py_truediv, F(0.0), S("a"), R"(Type("unsupported operand for /"))"},
    });
}

TEST(PyArith, ComplexAndFractions) {
    // Complex mixes with ints, bools and complex values. A big int past the float range is a type
    // error here, not an overflow. Fractions stay exact with ints: 2**64 - 1/2 is (2**65 - 1)/2.
    // They become float when mixed with a float.
    run_rows({
        {py_add, C(1, 2), I(1), "complex (2+2j)"},
        {py_sub, I(1), C(1, 2), "complex -2j"},
        {py_mul, C(1, 2), C(3, 4), "complex (-5+10j)"},
        {py_mul, C(1, 1), B(true), "complex (1+1j)"},
        {py_add, C(1, 0), pow2(1024), R"(Type("unsupported operand for +"))"},
        {py_add, C(1, 0), S("a"), R"(Type("unsupported operand for +"))"},
        {py_add, Fr(1, 2), Fr(1, 2), "Fraction Fraction(1, 1)"},
        {py_mul, Fr(1, 2), I(2), "Fraction Fraction(1, 1)"},
        {py_sub, pow2(64), Fr(1, 2), "Fraction Fraction(36893488147419103231, 2)"},
        {py_add, Fr(1, 3), F(0.5), "float 0.8333333333333333"},
        {py_mul, F(3.0), Fr(1, 3), "float 1.0"},
        {py_add, Fr(1, 3), S("a"), R"(Type("unsupported operand for +"))"},
    });
}

TEST(PyArith, Sequences) {
    // + joins only two sequences of the same kind. * repeats str and list by an int on either
    // side, and a negative count gives an empty result, while a bool count and a tuple are
    // rejected. - on lists or sets gives a set difference with duplicates removed, and 1 and 1.0
    // count as one element.
    run_rows({
        {py_add, S("ab"), S("c"), "str 'abc'"},
        {py_add, L({I(1)}), L({I(2)}), "list [1, 2]"},
        {py_add, T({I(1)}), T({}), "tuple (1,)"},
        {py_add, L({I(1)}), T({I(2)}), R"(Type("unsupported operand for +"))"},
        {py_add, S("a"), I(1), R"(Type("unsupported operand for +"))"},
        {py_mul, S("ab"), I(3), "str 'ababab'"},
        {py_mul, I(2), S("x"), "str 'xx'"},
        {py_mul, S("ab"), I(-1), "str ''"},
        {py_mul, B(true), S("a"), R"(Type("unsupported operand for *"))"},
        {py_mul, S("a"), F(2.0), R"(Type("unsupported operand for *"))"},
        {py_mul, L({I(1), I(2)}), I(0), "list []"},
        {py_mul, I(2), L({I(1), I(2)}), "list [1, 2, 1, 2]"},
        {py_mul, T({I(1), I(2)}), I(2), R"(Type("unsupported operand for *"))"},
        {py_sub, L({I(1), I(2), I(2), I(3)}), L({I(3)}), "set {1, 2}"},
        {py_sub, St({I(1), I(2)}), L({I(2)}), "set {1}"},
        {py_sub, L({I(1), F(1.0)}), St({}), "set {1}"},
        {py_sub, dict_value({}), dict_value({}), R"(Type("unsupported operand for -"))"},
        {py_sub, T({I(1)}), L({}), R"(Type("unsupported operand for -"))"},
        {py_add, none_value(), I(1), R"(Type("unsupported operand for +"))"},
    });
}

TEST(PyArith, HugeRepetitionFailsCleanly) {
    // A repetition whose result length would be too large fails with Overflow, and 2000000000
    // copies of "x" already do. An empty sequence repeated INT64_MAX times is still empty, because
    // nothing is built.
    run_rows({
        {py_mul, L({I(1)}), I(1000000000000000000), kOverflow},
        {py_mul, L({I(1), I(2)}), I(INT64_MAX), kOverflow},
        {py_mul, S("ab"), I(INT64_MAX), kOverflow},
        {py_mul, I(2000000000), S("x"), kOverflow},
        {py_mul, S(""), I(INT64_MAX), "str ''"},
        {py_mul, L({}), I(INT64_MAX), "list []"},
        // A big-int count is no repetition at all.
        {py_mul, S("a"), pow2(70), R"(Type("unsupported operand for *"))"},
    });
}

TEST(PyArith, OperandsAreNotChanged) {
    // + builds a new sequence and leaves both operands untouched. The results are compared by
    // seq() identity, and a + a with one object on both sides still gives two copies.
    PyValue a = L({I(1)});
    PyValue b = L({I(2)});
    PyResult r = py_add(a, b);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(py_repr(a), "[1]");
    EXPECT_EQ(py_repr(b), "[2]");
    EXPECT_NE(r.value().seq(), a.seq());
    PyResult twice = py_add(a, a);
    EXPECT_EQ(show(twice), "list [1, 1]");
}

TEST(PyArith, Modulo) {
    // The result takes the divisor's sign, as floor modulo does: -7 % 3 is 2 because -7 = 3*(-3) +
    // 2. INT64_MIN % -1 gives 0 without overflowing. -1 % 2**64 gives 2**64 - 1. A float zero
    // result carries the divisor's sign, so 0.0 % -1.0 gives -0.0.
    run_rows({
        {py_mod, I(-7), I(3), "int 2"},
        {py_mod, I(7), I(-3), "int -2"},
        {py_mod, I(6), I(3), "int 0"},
        {py_mod, I(5), I(0), kZeroDiv},
        {py_mod, I(INT64_MIN), I(-1), "int 0"},
        {py_mod, B(true), I(2), "int 1"},
        {py_mod, pow2(64), I(7), "int 2"},
        {py_mod, I(-1), pow2(64), "int 18446744073709551615"},
        {py_mod, pow2(64), I(0), kZeroDiv},
        {py_mod, Fr(-7, 2), I(2), "Fraction Fraction(1, 2)"},
        {py_mod, Fr(7, 2), I(-2), "Fraction Fraction(-1, 2)"},
        {py_mod, Fr(7, 2), Fr(0, 1), kZeroDiv},
        {py_mod, F(-7.5), I(2), "float 0.5"},
        {py_mod, F(7.5), I(-2), "float -0.5"},
        {py_mod, F(0.0), F(-1.0), "float -0.0"},
        {py_mod, F(-0.0), F(1.0), "float 0.0"},
        {py_mod, F(5.0), F(0.0), kZeroDiv},
        {py_mod, Fr(1, 2), F(0.3), "float 0.2"},
        {py_mod, C(1, 0), I(2), R"(Type("unsupported operand for %"))"},
        {py_mod, S("%s"), I(2), R"(Type("unsupported operand for %"))"},
    });
}

TEST(PyArith, Powers) {
    // (-1) to a big power follows the exponent's parity. 2**4294967296 is rejected while
    // 1**4294967296 is 1. A negative int exponent gives a float, and a whole Fraction exponent
    // stays exact. A negative float base with a fractional power gives a complex result. 1**nan
    // and nan**0 are both 1.0. An exact power above 100000 is rejected, and Fraction ** str gives
    // the "number is required" message instead of the operand message.
    run_rows({
        {py_pow, I(-1), pow2(60), "int 1"},
        {py_pow, I(-1), pow2(64), "int 1"},
        {py_pow, I(-1), Big("18446744073709551617"), "int -1"},
        {py_pow, I(2), I(62), "int 4611686018427387904"},
        {py_pow, I(2), I(63), "int 9223372036854775808"},
        {py_pow, I(-2), I(63), "int -9223372036854775808"},
        {py_pow, I(2), I(64), "int 18446744073709551616"},
        {py_pow, I(3), I(41), "int 36472996377170786403"},
        {py_pow, I(2), I(-2), "float 0.25"},
        {py_pow, I(0), I(-1), kZeroDiv},
        {py_pow, I(0), I(0), "int 1"},
        {py_pow, I(0), I(5), "int 0"},
        {py_pow, I(2), I(4294967296), kBeyond},
        {py_pow, I(1), I(4294967296), "int 1"},
        {py_pow, pow2(64), I(2), "int 340282366920938463463374607431768211456"},
        {py_pow, I(2), pow2(64), kBeyond},
        {py_pow, pow2(64), I(-1), "float 5.421010862427522e-20"},
        {py_pow, I(2), Fr(3, 1), "int 8"},
        {py_pow, I(2), Fr(-2, 1), "Fraction Fraction(1, 4)"},
        {py_pow, I(4), Fr(1, 2), "float 2.0"},
        {py_pow, F(2.0), Fr(3, 1), "float 8.0"},
        {py_pow, Fr(2, 3), I(-2), "Fraction Fraction(9, 4)"},
        {py_pow, Fr(0, 1), I(-1), kZeroDiv},
        {py_pow, Fr(1, 2), I(100001), R"(Unsupported("an exact power beyond 100000"))"},
        {py_pow, I(2), Fr(1, 1), "int 2"},
        {py_pow, I(2), Big("-18446744073709551616"), "float 0.0"},
        {py_pow, S("a"), Fr(1, 1), R"(Type("unsupported operand for **"))"},
        {py_pow, Fr(1, 4), S("a"), R"(Type("a number is required"))"},
        {py_pow, F(-8.0), F(1.0 / 3.0), "complex (1.0000000000000002+1.7320508075688772j)"},
        {py_pow, I(-8), F(1.0 / 3.0), "complex (1.0000000000000002+1.7320508075688772j)"},
        {py_pow, F(0.0), F(-1.0), kZeroDiv},
        {py_pow, F(1.0), F(kNan), "float 1.0"},
        {py_pow, F(kNan), F(0.0), "float 1.0"},
        {py_pow, F(kNan), F(1.0), "float nan"},
        {py_pow, F(2.0), F(kNan), "float nan"},
        {py_pow, F(10.0), F(400.0), kOverflow},
        {py_pow, F(2.0), F(0.5), "float 1.4142135623730951"},
        {py_pow, C(1, 1), I(2), "complex 2j"},
        {py_pow, C(0, 0), I(-1), kZeroDiv},
        {py_pow, C(0, 0), I(0), "complex (1+0j)"},
        {py_pow, C(0, 0), C(1, 1), kZeroDiv},
        {py_pow, C(0, 0), F(0.5), "complex 0j"},
        {py_pow, C(0, 1), C(0, 1), "complex (0.20787957635076193+0j)"},
        {py_pow, C(2, 0), I(-2), "complex (0.25+0j)"},
        {py_pow, C(1e200, 0), I(2), kOverflow},
        {py_pow, C(1e200, 1), F(2.5), kOverflow},
        {py_pow, none_value(), I(2), R"(Type("unsupported operand for **"))"},
    });
}

TEST(PyArith, UnaryMinus) {
    struct NegRow {
        PyValue a;
        std::string expect;
    };
    // Negating a bool gives an int. Negating INT64_MIN moves to an exact 2**63, and negating 2**63
    // comes back to int64 range. NaN stays NaN.
    NegRow rows[] = {
        {B(true), "int -1"},
        {B(false), "int 0"},
        {I(5), "int -5"},
        {I(INT64_MIN), "int 9223372036854775808"},
        {pow2(63), "int -9223372036854775808"},
        {F(0.0), "float -0.0"},
        {F(kNan), "float nan"},
        {C(0.0, -1.0), "complex (-0+1j)"},
        {Fr(1, 2), "Fraction Fraction(-1, 2)"},
        {none_value(), R"(Type("unsupported operand for unary -"))"},
        {S("a"), R"(Type("unsupported operand for unary -"))"},
    };
    for (auto& r : rows) EXPECT_EQ(show(py_neg(r.a)), r.expect) << py_repr(r.a);
    // Checks the sign bit of -0.0 directly, not only through its repr.
    EXPECT_TRUE(std::signbit(py_neg(F(0.0)).value().as_float()));
}

TEST(PyArith, WorkCharges) {
    // work_cells is global state, so it is saved here and restored at the end. That way this
    // test's charges and limit do not leak into other tests.
    WorkCells saved = work_cells;
    uint64_t before = work_cells.work_count;
    // Promotion of a Fraction with a float charges a second time.
    EXPECT_EQ(show(py_add(Fr(1, 3), F(0.5))), "float 0.8333333333333333");
    EXPECT_EQ(work_cells.work_count, before + 2);
    // A failing operation still charges.
    EXPECT_EQ(show(py_sub(none_value(), I(1))), R"(Type("unsupported operand for -"))");
    EXPECT_EQ(work_cells.work_count, before + 3);
    // %, ** and unary minus charge nothing.
    (void)py_mod(I(7), I(3));
    (void)py_pow(I(2), I(10));
    (void)py_neg(I(1));
    EXPECT_EQ(work_cells.work_count, before + 3);

    // Leaves room for exactly two charges. The third operation fails with "work limit" and sets
    // the flag, and every later charged operation keeps failing.
    work_cells.work_limit = work_cells.work_count + 2;
    work_cells.work_limit_hit = false;
    EXPECT_EQ(show(py_mul(F(2.0), F(3.0))), "float 6.0");
    EXPECT_EQ(show(py_truediv(F(2.0), F(4.0))), "float 0.5");
    EXPECT_EQ(show(py_add(S("a"), S("b"))), R"(Unsupported("work limit"))");
    EXPECT_TRUE(work_cells.work_limit_hit);
    EXPECT_EQ(show(py_sub(F(1.0), F(1.0))), R"(Unsupported("work limit"))");
    work_cells = saved;
}

// The operators settle two floats in line; every pair, at every state of the
// budget, must give what the full operator gives, with the same charge.
TEST(PyArith, InlineFloatPairsMatchTheFullOperators) {
    // The values cover signed zeros, infinities, NaN, the largest and smallest doubles, and
    // non-floats. The non-floats force the inline path to fall back to the full operators.
    const double kInf = std::numeric_limits<double>::infinity();
    const PyValue values[] = {F(1.5), F(-0.0), F(0.0), F(kInf), F(-kInf), F(kNan), F(1e308), F(5e-324),
                              I(3), I(0), B(true), S("a")};
    struct Op {
        BinOp fast, full;
    };
    const Op ops[] = {{py_add, py_add_general}, {py_sub, py_sub_general}, {py_mul, py_mul_general},
                      {py_truediv, py_truediv_general}};
    // The bits of a float result (a NaN compares by its repr), or the failure.
    auto bits = [](const PyResult& r) {
        // Appends the sign bit to a float result. NaNs of either sign share the repr "nan", and
        // this lets the sign still be compared.
        if (!r.ok() || !r.value().is(Tag::Float)) return show(r);
        const double x = r.value().as_float();
        return show(r) + (std::signbit(x) ? " -" : " +");
    };
    const WorkCells saved = work_cells;
    // Room 5 lets the operations charge normally. Room 0 checks that the inline path hits the
    // limit exactly as the full operator does.
    for (uint64_t room : {uint64_t{5}, uint64_t{0}}) {
        for (const Op& op : ops) {
            for (const PyValue& a : values) {
                for (const PyValue& b : values) {
                    // The limit is set from the current count, and the count is rewound after the
                    // inline call. Both calls start from the same budget, so their results and
                    // charges can be compared.
                    work_cells.work_limit = work_cells.work_count + room;
                    const uint64_t before = work_cells.work_count;
                    const std::string fast = bits(op.fast(a, b));
                    const uint64_t fast_units = work_cells.work_count - before;
                    work_cells.work_count = before;
                    const std::string full = bits(op.full(a, b));
                    EXPECT_EQ(fast, full) << py_repr(a) << ", " << py_repr(b);
                    EXPECT_EQ(fast_units, work_cells.work_count - before);
                }
            }
        }
    }
    work_cells = saved;
}

TEST(PyArith, Helpers) {
    // A failed float_mod maps to a marker value that no checked result can equal.
    auto fm = [](double x, double y) {
        auto r = float_mod(x, y);
        return r.ok() ? r.value() : -12345.0;
    };
    EXPECT_EQ(fm(5.5, 2.0), 1.5);
    EXPECT_EQ(fm(1.0, 0.0), -12345.0);
    // -4.0 % 2.0 takes the divisor's sign, giving +0.0.
    EXPECT_TRUE(std::signbit(fm(-4.0, 2.0)) == false);
    EXPECT_TRUE(std::isnan(fm(kNan, 2.0)));

    // complex_pair pairs two operands only when one is complex and the other can join it. int with
    // float has no complex side, and complex with str cannot join, so both give nothing.
    auto cp = complex_pair(I(2), C(0, 1));
    ASSERT_TRUE(cp.has_value());
    EXPECT_EQ(cp->first.re, 2.0);
    EXPECT_FALSE(complex_pair(I(2), F(1.0)).has_value());
    EXPECT_FALSE(complex_pair(C(1, 1), S("a")).has_value());

    // float_promotion needs a float operand. A Fraction with 1/4 becomes 0.25, and Fraction with
    // int gives nothing.
    auto fp = float_promotion(F(0.5), Fr(1, 4));
    ASSERT_TRUE(fp.has_value());
    EXPECT_EQ(fp->second, 0.25);
    EXPECT_FALSE(float_promotion(Fr(1, 4), I(1)).has_value());

    // Keeps the first of equal values: 1, 1.0 and True are all equal, so only 1 stays, and the
    // second "a" is dropped.
    ValueVec d = dedupe_values(std::vector<PyValue>{I(1), F(1.0), S("a"), B(true), S("a"), I(2)});
    EXPECT_EQ(py_repr(list_value(std::move(d))), "[1, 'a', 2]");
}
