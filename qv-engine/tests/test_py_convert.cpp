// Conversions and builtins: int(), float(), complex(), abs(), len(),
// .real/.imag, the numeric views, the float literal reader, UTF-8 helpers and
// the accurate norm.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "py_convert.hpp"
#include "py_int.hpp"

using namespace qv;

namespace {

// NaN and infinity are used by the conversion rows to check the error and overflow paths.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// big builds a big int from decimal text. frac parses rational text such as "-7/2" into a
// Fraction.
PyValue big(const char* decimal) { return exact_to_value(ExactInt(decimal)); }
PyValue frac(const char* q) { return fraction_value(ExactRational(q)); }

// A readable form of an integer or float result, exact for both.
std::string show(const PyValue& v) {
    // Each kind is shown in a form that can be compared exactly as a string. Ints print in
    // decimal. Floats print in hex through %a, so every bit counts, including the sign of zero.
    // Any NaN prints as "float nan".
    switch (v.tag()) {
        case Tag::Bool: return v.as_bool() ? "True" : "False";
        case Tag::Int: return "int " + std::to_string(v.as_int());
        // Big ints and Fractions print the text of the exact value they hold.
        case Tag::BigInt: return "big " + v.big()->v.get_str();
        case Tag::Float: {
            double x = v.as_float();
            if (std::isnan(x)) return "float nan";
            char buf[64];
            std::snprintf(buf, sizeof buf, "float %a", x);
            return buf;
        }
        case Tag::Complex: {
            char buf[96];
            std::snprintf(buf, sizeof buf, "complex %a %a", v.as_complex().re, v.as_complex().im);
            return buf;
        }
        case Tag::Fraction: return "Fraction " + v.frac()->v.get_str();
        case Tag::Str: return "str " + str_of(v);
        // Other kinds fall back to the type name. For example, the None item in PyToVec shows as
        // NoneType.
        default: return type_name(v);
    }
}

// flt formats an expected float through the same show path, so the expected and actual texts
// always use the same format.
std::string flt(double x) { return show(float_value(x)); }

// "ok <show>" or the failure's diagnostic form.
std::string outcome(const PyResult& r) { return r.ok() ? show(r.value()) : error_diagnostic(r.error()); }

// This compares raw bit patterns, so -0.0 and 0.0 differ and the signed-zero rows are really
// checked. A plain == would treat them as equal.
bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace

TEST(PyInt, FromText) {
    struct Row {
        const char* text;
        std::string expected;
    };
    // Surrounding white space, Unicode spaces included, is trimmed. A single underscore between
    // digits is dropped, but a doubled or leading underscore, or one just after a sign or at the
    // end, is rejected. Values past int64 become big ints. Non-ASCII digits, a decimal point and a
    // 0x prefix are rejected, and the message quotes the original text.
    const Row rows[] = {
        {" -1_000 ", "int -1000"},
        {"+5", "int 5"},
        {"\u2003\t42\n", "int 42"},  // Unicode white space trimmed
        {"007", "int 7"},
        {"-0", "int 0"},
        {"9223372036854775807", "int 9223372036854775807"},
        {"-9223372036854775808", "int -9223372036854775808"},
        {"9223372036854775808", "big 9223372036854775808"},
        {"-1_0000_0000_0000_0000_0000", "big -100000000000000000000"},
        {"1__0", "Value(\"invalid literal for int() with base 10: '1__0'\")"},
        {"_1", "Value(\"invalid literal for int() with base 10: '_1'\")"},
        {"1_", "Value(\"invalid literal for int() with base 10: '1_'\")"},
        {"-", "Value(\"invalid literal for int() with base 10: '-'\")"},
        {"", "Value(\"invalid literal for int() with base 10: ''\")"},
        {" ", "Value(\"invalid literal for int() with base 10: ' '\")"},
        {"\u0661\u0662", "Value(\"invalid literal for int() with base 10: '\u0661\u0662'\")"},
        {" +-1 ", "Value(\"invalid literal for int() with base 10: ' +-1 '\")"},
        {"- 1", "Value(\"invalid literal for int() with base 10: '- 1'\")"},
        {"1.0", "Value(\"invalid literal for int() with base 10: '1.0'\")"},
        {"0x10", "Value(\"invalid literal for int() with base 10: '0x10'\")"},
        {"-_1", "Value(\"invalid literal for int() with base 10: '-_1'\")"},
    };
    // On failure, outcome gives the diagnostic text, so error rows compare against the full
    // message.
    for (const Row& r : rows) EXPECT_EQ(outcome(py_int(str_value(r.text))), r.expected) << r.text;
}

TEST(PyInt, DigitLimitOfText) {
    // 4300 digits is accepted, and the result is a big int equal to ExactInt parsed from the same
    // text, including its sign.
    std::string ok(4300, '7');
    EXPECT_EQ(py_int(str_value(ok)).value().tag(), Tag::BigInt);
    EXPECT_EQ(py_int(str_value("-" + ok)).value().big()->v, ExactInt("-" + ok));

    // With one digit more, conversion fails with the quoted limit message.
    std::string over(4301, '1');
    EXPECT_EQ(outcome(py_int(str_value(over))),
              "Value(\"Exceeds the limit (4300 digits) for integer string conversion: value has 4301 digits; "
              "use sys.set_int_max_str_digits() to increase the limit\")");
    // The sign is not a digit; leading zeros are.
    EXPECT_FALSE(py_int(str_value("-" + over)).ok());
    // A leading zero counts as a digit, so "0" + ok has 4301 digits and fails like over.
    EXPECT_FALSE(py_int(str_value("0" + ok)).ok());

    // Underscores do not count as digits.
    std::string grouped;
    // grouped holds 4300 ones with 4299 underscores between them. It passes only because the
    // underscores are not counted.
    for (int i = 0; i < 4300; ++i) {
        if (i > 0) grouped += '_';
        grouped += '1';
    }
    EXPECT_TRUE(py_int(str_value(grouped)).ok());
}

TEST(PyInt, FromNumbers) {
    struct Row {
        PyValue v;
        std::string expected;
    };
    // Floats truncate toward zero: 2.9 gives 2 and -2.9 gives -2. -2^63 still fits in int64, but
    // the positive value of the same size needs a big int. 1e300 must match ExactInt built from
    // that double. Infinities overflow and NaN is a value error. Fractions also truncate toward
    // zero, so -7/2 gives -3. A complex is refused even with a zero imaginary part.
    const Row rows[] = {
        {float_value(2.9), "int 2"},
        {float_value(-2.9), "int -2"},
        {float_value(-0.0), "int 0"},
        {float_value(1e19), "big 10000000000000000000"},
        {float_value(-1e19), "big -10000000000000000000"},
        {float_value(9.1e18), "int 9100000000000000000"},
        {float_value(-9223372036854775808.0), "int -9223372036854775808"},  // exactly -2^63
        {float_value(9223372036854775808.0), "big 9223372036854775808"},
        {float_value(1e300), "big " + ExactInt(1e300).get_str()},
        {float_value(kInf), "Overflow"},
        {float_value(-kInf), "Overflow"},
        {float_value(kNaN), "Value(\"cannot convert float NaN to integer\")"},
        {bool_value(true), "int 1"},
        {int_value(-7), "int -7"},
        {big("-100000000000000000000"), "big -100000000000000000000"},
        {frac("-7/2"), "int -3"},
        {frac("7/2"), "int 3"},
        {frac("-100000000000000000001/1"), "big -100000000000000000001"},
        {none_value(), "Type(\"unsupported operand for int\")"},
        {complex_value(1, 0), "Type(\"unsupported operand for int\")"},
        {list_value({}), "Type(\"unsupported operand for int\")"},
    };
    for (const Row& r : rows) EXPECT_EQ(outcome(py_int(r.v)), r.expected) << show(r.v);
}

TEST(ParseFloatText, Reads) {
    struct Row {
        const char* text;
        double expected;
    };
    // Infinity names are matched regardless of case, and a mantissa may start or end with a dot.
    // Results round to the nearest double, and underflow gives a signed zero. Overflow gives a
    // signed infinity, even for huge exponent strings. The 1e-30 mantissa times 1e400 is still far
    // above the largest double, so it reads as infinity.
    const Row rows[] = {
        {" 1_000.5 ", 1000.5},
        {"-InFiNiTy", -kInf},
        {"+inf", kInf},
        {"INF", kInf},
        {".5", 0.5},
        {"5.", 5.0},
        {"1E5", 100000.0},
        {"  1_0.5e1 ", 105.0},
        {"1e-5", 1e-5},
        {"1.5E+3", 1500.0},
        {"0.1", 0.1},
        {"-0", -0.0},
        {"-0.0e10", -0.0},
        {"9007199254740993", 9007199254740992.0},  // tie rounds to even
        {"2.2250738585072011e-308", 2.225073858507201e-308},
        {"5e-324", 5e-324},
        {"2.4703282292062328e-324", 5e-324},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1.7976931348623159e308", kInf},
        {"0e99999999999999999999", 0.0},
        {"1e-99999999999999999999", 0.0},
        {"0.000000000000000000000000000001e400", kInf},
        {"\u00a01\u3000", 1.0},
    };
    for (const Row& r : rows) {
        // parse_float_text returns empty for text that is not a literal, so a value must be
        // present before its bits are checked.
        std::optional<double> x = parse_float_text(r.text);
        ASSERT_TRUE(x.has_value()) << r.text;
        EXPECT_TRUE(same_bits(*x, r.expected)) << r.text << " read as " << flt(*x);
    }
    // NaN rows are checked with isnan alone, so neither the sign nor the payload is compared.
    for (const char* nan_text : {"nan", "-NaN", "+nAn"}) {
        std::optional<double> x = parse_float_text(nan_text);
        ASSERT_TRUE(x.has_value()) << nan_text;
        EXPECT_TRUE(std::isnan(*x));
    }
}

TEST(ParseFloatText, RejectsNonLiterals) {
    // These are rejected: underscores next to a dot or exponent mark or at either end, missing
    // digits around a dot or exponent, doubled or trailing signs, hex forms, inner spaces, a comma
    // as the decimal mark, partial infinity or nan names, and a digit followed by a combining
    // mark.
    const char* rows[] = {
        "1__0", "_1", "1_", "1_.5", "1._5", "e5", "+-1", "0x10", "\u0661", "", "   ", "+", "-", ".",
        "1e", "1.2.3", "1e+-2", "1e5.0", "in f", "infinit", "nan1", "i_nf", "1 0", "1,5", "0x1p3",
        ".e5", "1e_5", "1_e5", "--1", "1+", "\u0031\u0301",
    };
    for (const char* text : rows) EXPECT_FALSE(parse_float_text(text).has_value()) << text;
}

TEST(PyFloat, TextsAndNumbers) {
    // Text goes through the same reader. The error quotes the text as repr does and switches to
    // double quotes when the text holds a single quote.
    EXPECT_EQ(outcome(py_float(str_value("  1_0.5e1 "))), flt(105.0));
    EXPECT_EQ(outcome(py_float(str_value("abc"))), "Value(\"could not convert string to float: 'abc'\")");
    EXPECT_EQ(outcome(py_float(str_value("it's"))), "Value(\"could not convert string to float: \\\"it's\\\"\")");
    EXPECT_EQ(outcome(py_float(int_value(3))), flt(3.0));
    EXPECT_EQ(outcome(py_float(bool_value(true))), flt(1.0));
    EXPECT_EQ(outcome(py_float(frac("1/3"))), flt(1.0 / 3.0));
    EXPECT_EQ(outcome(py_float(none_value())), "Type(\"a number is required\")");
    EXPECT_EQ(outcome(py_float(complex_value(1, 2))), "Type(\"a number is required\")");
}

TEST(PyToF64, Numbers) {
    // 2^1024 is past the largest finite double, and 2^1100 / 3 is past it as well.
    ExactInt two_1024 = ExactInt(1) << 1024;
    ExactInt two_1100 = ExactInt(1) << 1100;
    struct Row {
        PyValue v;
        std::string expected;
    };
    // Ints round to the nearest double with ties to even, so ...993 becomes ...992 and ...995
    // becomes ...996. A big int past the double range fails with Overflow, but a Fraction past it
    // becomes a signed infinity. Strings, complex values and tuples are refused.
    const Row rows[] = {
        {bool_value(false), flt(0.0)},
        {int_value(9007199254740993), flt(9007199254740992.0)},
        {int_value(9007199254740995), flt(9007199254740996.0)},
        {big("-100000000000000000000"), flt(-1e20)},
        {exact_to_value(two_1024), "Overflow"},
        {exact_to_value(ExactInt(-two_1024)), "Overflow"},
        {fraction_value(ExactRational(two_1100, ExactInt(3))), flt(kInf)},
        {fraction_value(ExactRational(-two_1100, ExactInt(3))), flt(-kInf)},
        {float_value(-0.0), flt(-0.0)},
        {float_value(kNaN), "float nan"},
        {none_value(), "Type(\"a number is required\")"},
        {str_value("1"), "Type(\"a number is required\")"},
        {complex_value(1, 0), "Type(\"a number is required\")"},
        {tuple_from_vec({}), "Type(\"a number is required\")"},
    };
    for (const Row& r : rows) {
        Result<double> x = py_to_f64(r.v);
        // The result is written through flt or error_diagnostic, so both kinds of row compare as
        // one string.
        EXPECT_EQ(x.ok() ? flt(x.value()) : error_diagnostic(x.error()), r.expected) << show(r.v);
    }
}

TEST(PyToI64, Kinds) {
    // Only bool and int kinds convert.
    EXPECT_EQ(py_to_i64(bool_value(true)).value(), 1);
    EXPECT_EQ(py_to_i64(int_value(INT64_MIN)).value(), INT64_MIN);
    // A big int past 64 bits fails as Unsupported rather than as a type error.
    EXPECT_EQ(error_diagnostic(py_to_i64(big("9223372036854775808")).error()),
              "Unsupported(\"an integer beyond 64 bits\")");
    // A float such as 1.0 and a whole Fraction such as 1/1 are both type errors.
    for (const PyValue& v : {float_value(1.0), none_value(), str_value("1"), frac("1/1")})
        EXPECT_EQ(error_diagnostic(py_to_i64(v).error()), "Type(\"an integer is required\")") << show(v);
}

TEST(PyToVec, Iterables) {
    // Each item is shown in brackets, and an empty iterable gives "".
    auto shows = [](const PyValue& v) {
        Result<ValueVec> r = py_to_vec(v);
        if (!r.ok()) return error_diagnostic(r.error());
        std::string out;
        for (const PyValue& x : r.value()) out += "[" + show(x) + "]";
        return out;
    };
    PairVec pairs;
    pairs.emplace_back(str_value("b"), int_value(1));
    pairs.emplace_back(str_value("a"), int_value(2));
    // A str iterates by code point, not by byte. The set yields items in the order it was built
    // with here, and the dict yields its keys in insertion order.
    EXPECT_EQ(shows(str_value("h\u00e9\U0001F600")), "[str h][str \u00e9][str \U0001F600]");
    EXPECT_EQ(shows(str_value("")), "");
    EXPECT_EQ(shows(list_value({int_value(1), float_value(2.0)})), "[int 1][" + flt(2.0) + "]");
    EXPECT_EQ(shows(tuple_from_vec({none_value()})), "[NoneType]");
    EXPECT_EQ(shows(set_from_vec_unchecked({int_value(3), int_value(1)})), "[int 3][int 1]");
    EXPECT_EQ(shows(dict_value(std::move(pairs))), "[str b][str a]");
    EXPECT_EQ(shows(int_value(5)), "Type(\"object is not iterable\")");
    EXPECT_EQ(shows(none_value()), "Type(\"object is not iterable\")");

    // The items are shared copies: the list itself is not changed.
    PyValue inner = list_value({});
    // The first item's seq() pointer equals inner.seq(), so the list object itself was handed out
    // rather than rebuilt, and outer still holds one item.
    PyValue outer = list_value({inner});
    Result<ValueVec> items = py_to_vec(outer);
    EXPECT_EQ(items.value()[0].seq(), inner.seq());
    EXPECT_EQ(outer.seq()->items.size(), 1u);
}

TEST(PyComplex, RealAndImaginary) {
    struct Row {
        PyValue re, im;
        std::string expected;
    };
    // The result is re + im·1j. So a complex im adds its real part times 1j and subtracts its
    // imaginary part from the real side. For example, 3 + (1+2j)·1j = 1+1j, and (1+2j) + 3j =
    // 1+5j. Zero signs are kept, and a Fraction becomes its double.
    const Row rows[] = {
        {int_value(1), int_value(2), show(complex_value(1, 2))},
        {complex_value(1, 1), complex_value(0, 1), show(complex_value(0, 1))},
        {float_value(-0.0), float_value(-0.0), show(complex_value(-0.0, -0.0))},
        {complex_value(1, 2), float_value(3), show(complex_value(1, 5))},
        {float_value(3), complex_value(1, 2), show(complex_value(1, 1))},
        {frac("1/2"), bool_value(true), show(complex_value(0.5, 1))},
        {str_value("1"), int_value(0), "Type(\"unsupported operand for complex\")"},
        {int_value(0), none_value(), "Type(\"unsupported operand for complex\")"},
        // A big int beyond the doubles has no complex view.
        {exact_to_value(ExactInt(1) << 1024), int_value(0), "Type(\"unsupported operand for complex\")"},
    };
    for (const Row& r : rows) EXPECT_EQ(outcome(py_complex(r.re, r.im)), r.expected) << show(r.re);
}

TEST(PyAbs, Kinds) {
    struct Row {
        PyValue v;
        std::string expected;
    };
    // abs(INT64_MIN) needs a big int because its magnitude is past int64. For a complex, 3 and 4
    // give exactly 5. An infinite part wins over NaN, but NaN with a finite part gives nan. A
    // magnitude past the double range is Overflow, while 1e200 with 1e200 still fits.
    const Row rows[] = {
        {bool_value(true), "int 1"},
        {int_value(-5), "int 5"},
        {int_value(INT64_MIN), "big 9223372036854775808"},
        {int_value(INT64_MAX), "int 9223372036854775807"},
        {big("-100000000000000000000"), "big 100000000000000000000"},
        {float_value(-0.0), flt(0.0)},
        {float_value(-kInf), flt(kInf)},
        {complex_value(3, 4), flt(5.0)},
        {complex_value(-3, -4), flt(5.0)},
        {complex_value(1.5e308, 1.5e308), "Overflow"},
        {complex_value(kInf, kNaN), flt(kInf)},
        {complex_value(kNaN, -kInf), flt(kInf)},
        {complex_value(kNaN, 1), "float nan"},
        {complex_value(0.0, -0.0), flt(0.0)},
        {complex_value(1e200, 1e200), flt(1.414213562373095e+200)},
        {frac("-1/2"), "Fraction 1/2"},
        {frac("-2/1"), "Fraction 2"},  // stays a Fraction for a whole number
        {str_value("x"), "Type(\"unsupported operand for abs\")"},
        {none_value(), "Type(\"unsupported operand for abs\")"},
    };
    for (const Row& r : rows) EXPECT_EQ(outcome(py_abs(r.v)), r.expected) << show(r.v);
    // This checks the tag directly, so the "Fraction 2" text is known to come from a Fraction.
    EXPECT_EQ(py_abs(frac("-2/1")).value().tag(), Tag::Fraction);
}

TEST(PyLenRealImag, Kinds) {
    // The dict is built through a PairVec before the table, which then holds d.
    PairVec pairs;
    pairs.emplace_back(int_value(1), int_value(2));
    PyValue d = dict_value(std::move(pairs));
    struct Row {
        PyValue v;
        std::string len, real, imag;
    };
    const std::string no_len = "Type(\"object has no len()\")";
    const std::string no_real = "Type(\"object has no attribute 'real'\")";
    const std::string no_imag = "Type(\"object has no attribute 'imag'\")";
    // len counts code points, so "héllo" gives 5. Only the container kinds have a len. Only bool,
    // int, big int, float and complex have .real and .imag. A bool's .real is an int, and a
    // complex keeps -0.0 in .imag.
    const Row rows[] = {
        {str_value("h\u00e9llo"), "int 5", no_real, no_imag},
        {str_value(""), "int 0", no_real, no_imag},
        {list_value({int_value(1), int_value(2)}), "int 2", no_real, no_imag},
        {tuple_from_vec({int_value(1)}), "int 1", no_real, no_imag},
        {d, "int 1", no_real, no_imag},
        {set_from_vec_unchecked({}), "int 0", no_real, no_imag},
        {int_value(5), no_len, "int 5", "int 0"},
        {bool_value(true), no_len, "int 1", "int 0"},
        {big("100000000000000000000"), no_len, "big 100000000000000000000", "int 0"},
        {float_value(-2.5), no_len, flt(-2.5), flt(0.0)},
        {complex_value(1.5, -0.0), no_len, flt(1.5), flt(-0.0)},
        {frac("1/2"), no_len, no_real, no_imag},
        {none_value(), no_len, no_real, no_imag},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(outcome(py_len(r.v)), r.len) << show(r.v);
        EXPECT_EQ(outcome(py_real(r.v)), r.real) << show(r.v);
        EXPECT_EQ(outcome(py_imag(r.v)), r.imag) << show(r.v);
    }
}

TEST(NumericViews, ComplexAndRational) {
    // complex_view is empty for a big int past the double range and for a str. A Fraction maps to
    // its double as the real part, with 0.0 as the imaginary part.
    EXPECT_FALSE(complex_view(exact_to_value(ExactInt(1) << 1024)).has_value());
    EXPECT_FALSE(complex_view(str_value("1")).has_value());
    std::optional<Complex> c = complex_view(frac("1/4"));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->re, 0.25);
    EXPECT_EQ(c->im, 0.0);

    // rational_view is exact for the integer kinds and for Fractions, including INT64_MIN. It is
    // empty for a float, even 0.5, and for a complex.
    EXPECT_EQ(*rational_view(bool_value(true)), ExactRational(1));
    EXPECT_EQ(*rational_view(int_value(INT64_MIN)), ExactRational("-9223372036854775808"));
    EXPECT_EQ(*rational_view(big("100000000000000000000")), ExactRational("100000000000000000000"));
    EXPECT_EQ(*rational_view(frac("-3/4")), ExactRational("-3/4"));
    EXPECT_FALSE(rational_view(float_value(0.5)).has_value());
    EXPECT_FALSE(rational_view(complex_value(0, 0)).has_value());
}

TEST(FloatToRational, ExactValues) {
    // The ratio is the exact binary value, so 0.1 becomes its dyadic fraction rather than 1/10,
    // and 5e-324 becomes 1 / 2^1074. NaN is a value error and infinity is Overflow.
    EXPECT_EQ(float_to_rational(0.1).value(), ExactRational("3602879701896397/36028797018963968"));
    EXPECT_EQ(float_to_rational(-2.5).value(), ExactRational("-5/2"));
    EXPECT_EQ(float_to_rational(1e300).value(), ExactRational(ExactInt(1e300)));
    EXPECT_EQ(float_to_rational(5e-324).value(), ExactRational(ExactInt(1), ExactInt(1) << 1074));
    EXPECT_EQ(error_diagnostic(float_to_rational(kNaN).error()), "Value(\"cannot convert NaN to integer ratio\")");
    EXPECT_EQ(error_diagnostic(float_to_rational(-kInf).error()), "Overflow");
}

TEST(Utf8, CodePointsRoundTrip) {
    // The text has one-, two-, three- and four-byte characters, which is 10 bytes but 4 code
    // points.
    const std::string text = "a\u00e9\u20ac\U0001F600";
    std::u32string cps = chars_of(text);
    EXPECT_EQ(cps, (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(encode_code_points(cps), text);
    EXPECT_EQ(char_count(text), 4u);
    // Malformed input (never made by the runtime) decodes without reading past the end.
    EXPECT_EQ(chars_of("\xC3"), std::u32string(1, 0xFFFD));
    EXPECT_EQ(chars_of("\xED\xA0\x80"), std::u32string(3, 0xFFFD));  // a surrogate
    EXPECT_EQ(encode_code_points(std::u32string(1, 0x110000)), "\uFFFD");
}

TEST(VectorNorm, MatchesAccurateHypot) {
    struct Row {
        double a, b, expected;
    };
    // The rows check exact rounding near and below the smallest normal double, an overflow to
    // infinity, and an input of 1 with 1e-17, where the small part is too small to change the
    // result.
    const Row rows[] = {
        {3, 4, 5.0},
        {0.1, 0.2, 0.223606797749979},
        {1e-320, 3e-320, 3.162e-320},
        {5e-324, 5e-324, 5e-324},
        {3e-310, 4e-310, 5e-310},
        {2.2250738585072014e-308, 1e-308, 2.4394576601802553e-308},
        {1, 1e-17, 1.0},
        {1.5e308, 1e308, kInf},
        {0, 0, 0.0},
    };
    for (const Row& r : rows) {
        double values[2] = {r.a, r.b};
        // The second argument is the larger magnitude, taken here with fmax. The third argument is
        // false for these rows, which hold no NaN.
        double h = vector_norm(values, std::fmax(r.a, r.b), false);
        EXPECT_TRUE(same_bits(h, r.expected)) << r.a << " " << r.b << " gave " << flt(h);
    }
    double three[3] = {0.1, 0.2, 0.3};
    EXPECT_EQ(vector_norm(three, 0.3, false), 0.3741657386773941);
    double one[1] = {2.5};
    EXPECT_EQ(vector_norm(one, 2.5, false), 2.5);
    double with_nan[2] = {kNaN, 1.0};
    // With the third argument true, NaN with a finite value gives NaN, but NaN with infinity gives
    // infinity.
    EXPECT_TRUE(std::isnan(vector_norm(with_nan, 1.0, true)));
    double with_inf[2] = {kNaN, kInf};
    EXPECT_EQ(vector_norm(with_inf, kInf, true), kInf);
}
