// The math module: results, special values and failures.
#include "pymath.hpp"

#include "py_int.hpp"
#include "py_repr.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace qv;

namespace {

// "kind repr" of a result, or the failure's diagnostic.
std::string outcome(const PyResult& r) {
    // Success is prefixed with the type name, so a row can tell float 4.0 apart from int 4; a
    // failure is the bare diagnostic.
    if (!r.ok()) return error_diagnostic(r.error());
    return std::string(type_name(r.value())) + " " + py_repr(r.value());
}

// Exact plus or minus 10**n; an n of 400 is beyond the double range, for the logarithm and
// overflow rows.
PyValue pow10(unsigned n, bool negative = false) {
    ExactInt v;
    mpz_ui_pow_ui(v.get_mpz_t(), 10, n);
    if (negative) v = -v;
    return exact_to_value(v);
}

PyValue pow2(unsigned n) {
    ExactInt v = 1;
    v <<= n;
    return exact_to_value(v);
}

// 2**n - 1; for n = 1024 it is just below 2**1024, yet its log must still come out finite.
PyValue pow2_minus_1(unsigned n) {
    ExactInt v = 1;
    v <<= n;
    return exact_to_value(ExactInt(v - 1));
}

// 3 * 2**1022, a large integer whose logarithm is checked.
PyValue three_pow2_1022() {
    ExactInt v = 3;
    v <<= 1022;
    return exact_to_value(v);
}

PyValue frac(long n, long d) {
    // Reduces n/d to lowest terms with the sign on the numerator before wrapping it as a Fraction.
    ExactRational q(n, d);
    q.canonicalize();
    return fraction_value(q);
}

const double kNan = std::nan("");
const double kInf = INFINITY;
const char* kDomain = "Value(\"math domain error\")";

struct CallCase {
    const char* name;
    PyValue x;
    std::string expected;
};

TEST(MathCall, ResultsAndFailures) {
    // One call per row. Domain failures come back as Value("math domain error") and range overflow
    // as Overflow. floor, ceil and trunc give exact ints, so floor(1e300) prints every digit of
    // the double's exact value. gamma rejects zero and negative integers, and overflows at 171.7
    // and at 1e-310.
    const CallCase cases[] = {
        // square root and its domain
        {"sqrt", float_value(-0.0), "float -0.0"},
        {"sqrt", int_value(-1), kDomain},
        {"sqrt", float_value(kNan), "float nan"},
        {"sqrt", int_value(16), "float 4.0"},
        // inverse sine/cosine reject NaN, unlike sine
        {"asin", float_value(kNan), kDomain},
        {"acos", float_value(kNan), kDomain},
        {"asin", float_value(1.0000000000000002), kDomain},
        {"asin", float_value(1.0), "float 1.5707963267948966"},
        {"sin", float_value(kNan), "float nan"},
        {"sin", float_value(kInf), kDomain},
        {"cos", float_value(-kInf), kDomain},
        {"tan", float_value(kInf), kDomain},
        // logarithms, including integers beyond the double range
        {"log", int_value(0), kDomain},
        {"log", int_value(-1), kDomain},
        {"log", float_value(kNan), "float nan"},
        {"log2", float_value(0.0), kDomain},
        {"log10", float_value(-2.0), kDomain},
        {"log", pow10(400), "float 921.0340371976182"},
        {"log10", pow10(400), "float 400.0"},
        {"log2", pow2(2000), "float 2000.0"},
        {"log", pow10(400, true), kDomain},
        {"log", three_pow2_1022(), "float 709.4950308209322"},  // 3 * 2**1022, still a finite double
        {"log", pow2_minus_1(1024), "float 709.782712893384"},  // mantissa rounds to 1.0
        {"log1p", float_value(-1.0), kDomain},
        {"log1p", float_value(-0.5), "float -0.6931471805599453"},
        // overflow checks of exp, expm1, sinh, cosh
        {"exp", int_value(1000), "Overflow"},
        {"exp", int_value(-1000), "float 0.0"},
        {"exp", float_value(kNan), "float nan"},
        {"exp", float_value(kInf), "float inf"},
        {"expm1", int_value(1000), "Overflow"},
        {"expm1", float_value(1e-10), "float 1.00000000005e-10"},
        {"sinh", int_value(1000), "Overflow"},
        {"cosh", int_value(-1000), "Overflow"},
        {"cosh", float_value(-kInf), "float inf"},
        // inverse hyperbolic domains
        {"acosh", float_value(0.5), kDomain},
        {"acosh", float_value(kNan), "float nan"},
        {"atanh", int_value(1), kDomain},
        {"atanh", float_value(-1.0), kDomain},
        {"atanh", float_value(kNan), "float nan"},
        // floor, ceil, trunc: exact ints
        {"floor", float_value(2.5), "int 2"},
        {"floor", float_value(-2.5), "int -3"},
        {"ceil", float_value(-2.5), "int -2"},
        {"trunc", float_value(-2.5), "int -2"},
        {"floor", bool_value(true), "int 1"},
        {"ceil", int_value(-7), "int -7"},
        {"ceil", frac(7, 2), "int 4"},
        {"floor", frac(-7, 2), "int -4"},
        {"trunc", frac(-7, 2), "int -3"},
        {"floor", float_value(1e300),
         "int 1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"},

        {"trunc", pow10(400), "int 1" + std::string(400, '0')},
        {"floor", float_value(kInf), "Overflow"},
        {"ceil", float_value(-kInf), "Overflow"},
        {"floor", float_value(kNan), "Value(\"cannot convert float NaN to integer\")"},
        // gamma
        {"gamma", int_value(5), "float 24.0"},
        {"gamma", int_value(23), "float 1.1240007277776077e+21"},
        {"gamma", int_value(24), "float 2.585201673888497e+22"},
        {"gamma", int_value(0), kDomain},
        {"gamma", int_value(-2), kDomain},
        {"gamma", float_value(-kInf), kDomain},
        {"gamma", float_value(kInf), "float inf"},
        {"gamma", float_value(kNan), "float nan"},
        {"gamma", float_value(171.7), "Overflow"},
        {"gamma", float_value(171.5), "float 9.483367566824801e+307"},
        {"gamma", float_value(-250.5), "float -0.0"},
        {"gamma", float_value(-201.5), "float 0.0"},
        {"gamma", float_value(-170.5), "float -3.312739521538607e-308"},
        {"gamma", float_value(0.5), "float 1.7724538509055159"},
        {"gamma", float_value(-1.5), "float 2.3632718012073544"},
        {"gamma", float_value(150.5), "float 4.661072627097377e+261"},
        {"gamma", float_value(1e-30), "float 9.999999999999999e+29"},
        {"gamma", float_value(-1e-30), "float -9.999999999999999e+29"},
        {"gamma", float_value(1e-310), "Overflow"},
        {"gamma", float_value(30.0), "float 8.841761993739703e+30"},
        // lgamma
        {"lgamma", int_value(1), "float 0.0"},
        {"lgamma", int_value(2), "float 0.0"},
        {"lgamma", int_value(0), kDomain},
        {"lgamma", int_value(-3), kDomain},
        {"lgamma", float_value(-kInf), "float inf"},
        {"lgamma", float_value(kNan), "float nan"},
        {"lgamma", float_value(-2.5), "float -0.05624371649767457"},
        {"lgamma", float_value(-0.5), "float 1.265512123484645"},
        {"lgamma", float_value(3.5), "float 1.2009736023470738"},
        {"lgamma", float_value(1e-30), "float 69.07755278982137"},
        {"lgamma", float_value(1e300), "float 6.897755278982137e+302"},
        {"lgamma", float_value(-200.5), "float -864.7382878706798"},
        {"lgamma", float_value(1e308), "Overflow"},
        // the rest of the table
        {"fabs", int_value(-3), "float 3.0"},
        {"atan", float_value(kInf), "float 1.5707963267948966"},
        {"tanh", float_value(-kInf), "float -1.0"},
        {"erf", float_value(0.0), "float 0.0"},
        {"erfc", float_value(0.5), "float 0.4795001221869535"},
        {"asinh", float_value(-0.0), "float -0.0"},
        {"radians", int_value(180), "float 3.141592653589793"},
        {"degrees", float_value(3.141592653589793), "float 180.0"},
        {"isnan", float_value(kNan), "bool True"},
        {"isinf", float_value(-kInf), "bool True"},
        {"isfinite", float_value(kInf), "bool False"},
        {"isfinite", frac(1, 3), "bool True"},
        // conversions come first, then the name
        {"sqrt", pow10(400), "Overflow"},
        {"sqrt", str_value("4"), "Type(\"a number is required\")"},
        {"foo", int_value(1), "Unsupported(\"math.foo\")"},
        {"foo", str_value("x"), "Type(\"a number is required\")"},
        {"ln", int_value(1), "Unsupported(\"math.ln\")"},
        {"factorial", int_value(1), "Unsupported(\"math.factorial\")"},
        {"floor", none_value(), "Type(\"a number is required\")"},
    };
    for (const CallCase& c : cases) {
        // The message names the call, for example math.sqrt(-1), so a failing row can be found.
        EXPECT_EQ(outcome(math_call(c.name, c.x)), c.expected) << "math." << c.name << "(" << py_repr(c.x) << ")";
    }
}

TEST(MathCall, FloorOfBigIntIsTheSameValue) {
    // floor of a big int comes back as the same BigInt value with all 31 digits, rather than
    // passing through a double, which could not hold -10**30 exactly.
    PyValue v = pow10(30, true);
    PyResult r = math_call("floor", v);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().tag(), Tag::BigInt);
    EXPECT_EQ(py_repr(r.value()), "-1" + std::string(30, '0'));
}

struct PairCase {
    PyValue a;
    PyValue b;
    std::string expected;
};

TEST(MathTwoArgs, Hypot) {
    // hypot gives inf when either side is infinite, even if the other side is NaN. Subnormal
    // inputs and inputs near the double maximum give finite results, so the inputs are not simply
    // squared. An argument of 10**400 overflows on conversion.
    const PairCase cases[] = {
        {int_value(3), int_value(4), "float 5.0"},
        {float_value(kInf), float_value(kNan), "float inf"},
        {float_value(kNan), float_value(-kInf), "float inf"},
        {float_value(kNan), int_value(1), "float nan"},
        {float_value(1e-320), float_value(1e-320), "float 1.414e-320"},
        {float_value(1e308), float_value(1e308), "float 1.4142135623730951e+308"},
        {float_value(-0.0), float_value(0.0), "float 0.0"},
        {str_value("a"), none_value(), "Type(\"a number is required\")"},
        {int_value(1), pow10(400), "Overflow"},
    };
    for (const PairCase& c : cases) {
        EXPECT_EQ(outcome(math_hypot(c.a, c.b)), c.expected) << py_repr(c.a) << ", " << py_repr(c.b);
    }
}

TEST(MathTwoArgs, Atan2) {
    // atan2 keeps the sign of zero, so atan2(-0.0, -1.0) is -pi, and two infinities give pi/4. A
    // str in either position is a type failure, reported even when the other argument is 10**400.
    const PairCase cases[] = {
        {int_value(1), int_value(-1), "float 2.356194490192345"},
        {float_value(-0.0), float_value(-1.0), "float -3.141592653589793"},
        {float_value(kInf), float_value(kInf), "float 0.7853981633974483"},
        {str_value("y"), pow10(400), "Type(\"a number is required\")"},
        {int_value(1), str_value("x"), "Type(\"a number is required\")"},
    };
    for (const PairCase& c : cases) {
        EXPECT_EQ(outcome(math_atan2(c.a, c.b)), c.expected) << py_repr(c.a) << ", " << py_repr(c.b);
    }
}

TEST(MathHelpers, SinpiAndLanczos) {
    // sinpi of an integer is exactly +0.0, with no tiny or negative residue.
    EXPECT_EQ(sinpi(1.0), 0.0);
    EXPECT_FALSE(std::signbit(sinpi(1.0)));
    EXPECT_EQ(sinpi(0.5), 1.0);
    EXPECT_EQ(sinpi(-0.5), -1.0);
    EXPECT_EQ(sinpi(1.5), -1.0);
    EXPECT_EQ(sinpi(2.0), 0.0);
    // Infinity has no period, so sinpi gives NaN.
    EXPECT_TRUE(std::isnan(sinpi(INFINITY)));
    // lanczos_sum switches evaluation order at 5; both sides stay close.
    EXPECT_NEAR(lanczos_sum(4.999999999) / lanczos_sum(5.0), 1.0, 1e-9);
}

}  // namespace

namespace {

// math_call by code gives what math_call by name gives (kind, value,
// failure); floats take the direct road, other kinds the named one.
TEST(MathCallByCode, AgreesWithTheNamedCall) {
    const double inf = std::numeric_limits<double>::infinity();
    // The arguments cover both zeros, halves, points near where exp overflows or underflows (710,
    // -745.5), the extremes, NaN, ints, a bool, and a str for the type failure.
    const PyValue arguments[] = {
        float_value(0.0),   float_value(-0.0),  float_value(0.5),   float_value(-0.5),  float_value(1.0),
        float_value(-1.0),  float_value(2.5),   float_value(-2.5),  float_value(710.0), float_value(-745.5),
        float_value(1e308), float_value(inf),   float_value(-inf),
        float_value(std::numeric_limits<double>::quiet_NaN()),     int_value(3),        int_value(-4),
        bool_value(true),   str_value("x"),
    };
    // Every code from 0 up to MathFn::Isfinite is tried, and math_fn_name gives the name for the
    // matching named call.
    for (int code = 0; code <= static_cast<int>(MathFn::Isfinite); ++code) {
        const auto fn = static_cast<MathFn>(code);
        for (const PyValue& x : arguments) {
            // SCOPED_TRACE tags any mismatch with the function name and the argument.
            SCOPED_TRACE(std::string(math_fn_name(fn)) + "(" + py_repr(x) + ")");
            // Outcomes are compared as strings, so the kind, the value and any failure text must
            // all match.
            EXPECT_EQ(outcome(math_call(fn, x)), outcome(math_call(math_fn_name(fn), x)));
        }
    }
}

}  // namespace
