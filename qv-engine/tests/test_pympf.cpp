// Multi-precision floats: the mpf road of the operators, its power rules,
// the rounding of results, and the rest of the runtime on mpf values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "json.hpp"
#include "py_json.hpp"
#include "py_repr.hpp"
#include "py_subscript.hpp"
#include "pympf.hpp"

using namespace qv;

namespace {

PyValue M(const char* text) {
    std::optional<MpfFloat> f = parse_decimal_mpf(text, 64);
    EXPECT_TRUE(f.has_value()) << text;
    return mpf_value(f ? std::move(*f) : MpfFloat(64));
}

PyValue MD(double d) {
    MpfFloat f(53);
    mpfr_set_d(f.get(), d, MPFR_RNDN);
    return mpf_value(std::move(f));
}

PyValue Q(long n, long d) {
    ExactRational q(n, d);
    q.canonicalize();
    return fraction_value(q);
}

std::string show(const PyResult& r) {
    if (!r.ok()) return error_diagnostic(r.error());
    return std::string(type_name(r.value())) + " " + py_repr(r.value());
}

}  // namespace

TEST(PyMpf, Context) {
    EXPECT_EQ(mpf_precision(), 53u);
    EXPECT_EQ(mpf_working_precision(), 117u);
}

TEST(PyMpf, OperatorsAndPowers) {
    const char* kNegative = R"(Unsupported("a complex power (mpc) of a negative mpf"))";
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        PyResult got;
        const char* want;
    };
    Row rows[] = {
        {py_mul(M("0.1"), int_value(3)), "float 0.3"},
        {py_mul(MD(0.1), int_value(3)), "float 0.30000000000000004"},
        {py_add(M("1"), str_value("a")), R"(Type("unsupported operand type(s) for +"))"},
        {py_mul(none_value(), M("1")), R"(Type("unsupported operand type(s) for *"))"},
        {py_add(M("1"), complex_value(1, 1)), "complex (2+1j)"},
        {py_truediv(M("1"), int_value(0)), "ZeroDivision"},
        {py_truediv(M("1"), M("3")), "float 0.3333333333333333"},
        {py_sub(int_value(1), MD(0.5)), "float 0.5"},
        {py_add(MD(1.0), Q(1, 3)), "float 1.3333333333333333"},
        {py_pow(M("0"), int_value(-1)), "ZeroDivision"},
        {py_pow(M("-8"), float_value(0.5)), kNegative},
        {py_pow(M("-8"), int_value(3)), "float -512.0"},
        {py_pow(M("-8"), float_value(1e10)), kNegative},
        {py_pow(MD(-inf), float_value(0.5)), kNegative},
        {py_pow(M("0"), float_value(-0.5)), "ZeroDivision"},
        {py_pow(M("0"), float_value(-inf)), "ZeroDivision"},
        {py_pow(M("0"), float_value(0.5)), "float 0.0"},
        {py_pow(M("0"), float_value(inf)), "float 0.0"},
        {py_pow(M("2"), float_value(0.5)), "float 1.4142135623730951"},
        {py_pow(M("2"), int_value(-2)), "float 0.25"},
        {py_pow(int_value(2), M("10")), "float 1024.0"},
        {py_pow(M("nan"), int_value(0)), "float 1.0"},
        {py_neg(M("2.5")), "float -2.5"},
        {py_abs(M("-2.5")), "float 2.5"},
        {py_mod(M("7"), int_value(4)), "float 3.0"},
    };
    for (auto& r : rows) EXPECT_EQ(show(r.got), r.want);
}

TEST(PyMpf, ProductIsRoundedOnceFromTheWorkingPrecision) {
    // x = 1 + 2^-52 + 2^-60 (exact at 64 bits). x * 3 at 117 bits is exact,
    // 3 + 3*2^-52 + 3*2^-60; its nearest double is 3 + 4*2^-52 (the part
    // 3*2^-60 pushes past the halfway point). Rounding x to a double first
    // would lose 2^-60 and give 3 + 2*2^-52.
    MpfFloat x(64);
    mpfr_set_ui(x.get(), 1, MPFR_RNDN);
    mpfr_t t;
    mpfr_init2(t, 64);
    mpfr_set_ui_2exp(t, 1, -52, MPFR_RNDN);
    mpfr_add(x.get(), x.get(), t, MPFR_RNDN);
    mpfr_set_ui_2exp(t, 1, -60, MPFR_RNDN);
    mpfr_add(x.get(), x.get(), t, MPFR_RNDN);
    mpfr_clear(t);
    PyResult r = py_mul(mpf_value(std::move(x)), int_value(3));
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.value().is(Tag::Float));
    EXPECT_EQ(r.value().as_float(), 3.0 + std::ldexp(4.0, -52));
}

TEST(PyMpf, RoundingCarriesIntoANewTopBit) {
    // 0b1111_1111_1 (9 bits, all ones) rounded to 8 bits: the dropped bit is
    // 1 and the last kept bit is 1, so it carries to 0b1_0000_0000 (512).
    MpfFloat x(9);
    mpfr_set_ui(x.get(), 511, MPFR_RNDN);
    MpfFloat r = mpf_round(x, 8);
    EXPECT_EQ(mpfr_get_ui(r.get(), MPFR_RNDN), 512u);
    EXPECT_EQ(mpfr_get_exp(r.get()), mpfr_get_exp(x.get()) + 1);
    // Half to even: 0b1000_0000_1 (257) to 8 bits goes down to 256; 0b1000_0001_1
    // (259) goes up to 260.
    mpfr_set_ui(x.get(), 257, MPFR_RNDN);
    EXPECT_EQ(mpfr_get_ui(mpf_round(x, 8).get(), MPFR_RNDN), 256u);
    mpfr_set_ui(x.get(), 259, MPFR_RNDN);
    EXPECT_EQ(mpfr_get_ui(mpf_round(x, 8).get(), MPFR_RNDN), 260u);
    // p = 0 and p at or above the precision leave the value as it is.
    mpfr_set_ui(x.get(), 511, MPFR_RNDN);
    EXPECT_EQ(mpfr_get_ui(mpf_round(x, 0).get(), MPFR_RNDN), 511u);
    EXPECT_EQ(mpfr_get_ui(mpf_round(x, 9).get(), MPFR_RNDN), 511u);
    // A carry past the largest exponent gives the infinity of the sign.
    MpfFloat top(9);
    mpfr_set_ui(top.get(), 511, MPFR_RNDN);
    mpfr_neg(top.get(), top.get(), MPFR_RNDN);
    mpfr_set_exp(top.get(), mpfr_get_emax());
    MpfFloat over = mpf_round(top, 8);
    EXPECT_TRUE(mpfr_inf_p(over.get()));
    EXPECT_LT(mpfr_sgn(over.get()), 0);
}

TEST(PyMpf, ReprComparisonsConversionsAndJson) {
    EXPECT_EQ(py_repr(M("0.1")), "mpf('0.1')");
    EXPECT_EQ(py_repr(M("-inf")), "mpf('-inf')");
    EXPECT_EQ(py_repr(M("nan")), "mpf('nan')");
    EXPECT_EQ(std::string(type_name(M("1"))), "mpf");
    EXPECT_FALSE(parse_decimal_mpf("1.5x", 64).has_value());

    EXPECT_TRUE(py_eq(M("0.5"), float_value(0.5)));
    EXPECT_TRUE(py_eq(M("3"), int_value(3)));
    EXPECT_FALSE(py_eq(M("0.1"), float_value(0.1)));  // 64 bits against 53
    EXPECT_FALSE(py_eq(M("nan"), M("nan")));
    EXPECT_FALSE(py_eq(M("1"), str_value("1")));
    EXPECT_TRUE(py_lt(M("1"), Q(4, 3)).value());
    EXPECT_FALSE(py_lt(M("nan"), int_value(1)).value());
    Result<Ordering> o = py_cmp(M("nan"), int_value(1));
    ASSERT_FALSE(o.ok());
    EXPECT_EQ(error_diagnostic(o.error()), R"(Unsupported("nan or not a number"))");
    EXPECT_TRUE(py_le(M("0.1"), float_value(0.1)).value());  // compared as doubles here

    EXPECT_EQ(show(py_float(M("0.1"))), "float 0.1");
    EXPECT_EQ(show(py_int(M("-2.7"))), "int -2");
    EXPECT_TRUE(py_truth(M("0.1")));
    EXPECT_FALSE(py_truth(M("0")));
    EXPECT_EQ(json_write(value_to_json(M("0.1"))), "0.1");
    EXPECT_EQ(json_write(value_to_json(M("inf"))), "null");
    EXPECT_EQ(show(py_call_method(M("1"), "sqrt")), R"(Unsupported("method .sqrt"))");
}
