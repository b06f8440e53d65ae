// format(value, spec): ints, floats, complex numbers, Fractions and the rest.
#include "pyfmt.hpp"

#include "py_int.hpp"
#include "py_repr.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace qv;

namespace {

// The formatted text, or "error " and the failure's diagnostic.
std::string outcome(const PyResult& r) {
    // A failure is prefixed with "error " so that an expected string can tell a failure apart from
    // formatted text that happens to look like one.
    if (!r.ok()) return "error " + error_diagnostic(r.error());
    return py_str(r.value());
}

// Builds 10**n with GMP; an n such as 4300 gives an integer past the decimal digit limit.
PyValue pow10(unsigned n) {
    ExactInt v;
    mpz_ui_pow_ui(v.get_mpz_t(), 10, n);
    return exact_to_value(v);
}

// Builds 2**n, negated on request; an n of 70 or 80 goes beyond 64 bits and so exercises big-int
// formatting.
PyValue pow2(unsigned n, bool negative = false) {
    ExactInt v = 1;
    v <<= n;
    if (negative) v = -v;
    return exact_to_value(v);
}

PyValue frac(const ExactInt& n, const ExactInt& d) {
    // canonicalize is required before the GMP rational is used: it reduces n/d (2/4 becomes 1/2)
    // and moves the sign onto the numerator.
    ExactRational q(n, d);
    q.canonicalize();
    return fraction_value(q);
}
PyValue frac(long n, long d) { return frac(ExactInt(n), ExactInt(d)); }

const double kNan = std::nan("");
const double kInf = INFINITY;
// Failure texts in the form outcome produces, shared by the many rows that expect them.
const char* kDigitLimit =
    "error Value(\"Exceeds the limit (4300 digits) for integer string conversion; use "
    "sys.set_int_max_str_digits() to increase the limit\")";
const char* kTooManyDigits = "error Value(\"Too many decimal digits in format string\")";

struct FormatCase {
    PyValue value;
    const char* spec;
    std::string expected;
};

void check(const FormatCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const FormatCase& c = cases[i];
        // Each mismatch reports the value's repr and the spec, so the failing row can be found.
        EXPECT_EQ(outcome(py_format(c.value, c.spec)), c.expected)
            << "format(" << py_repr(c.value) << ", '" << c.spec << "')";
    }
}

TEST(Format, ReferenceTable) {
    // The rows cover every value kind. An int with spec s or f goes through the float rule (5.0,
    // 5.000000). A bool with no type prints True, but with d it prints 1. Fractions round half to
    // even (5/2 gives 2, 7/2 gives 4). A str rejects any non-empty spec.
    const FormatCase cases[] = {
        {bool_value(true), "", "True"},
        {bool_value(true), "d", "1"},
        {int_value(5), "", "5"},
        {int_value(5), "s", "5.0"},
        {int_value(5), "f", "5.000000"},
        {int_value(255), "#x", "0xff"},
        {int_value(255), "#X", "0XFF"},
        {int_value(255), "_b", "1111_1111"},
        {int_value(1234567), ",", "1,234,567"},
        {int_value(-42), "+05d", "-0042"},
        {int_value(42), " d", " 42"},
        {int_value(42), "^7", "  42   "},
        {int_value(255), ",x", "error Value(\"Cannot specify ',' with 'x'.\")"},
        {int_value(5), ".2d", "error Value(\"Precision not allowed in integer format specifier\")"},
        {int_value(65), "c", "A"},
        {int_value(-1), "c", "error Value(\"%c arg not in range(0x110000)\")"},
        {float_value(1.5), "", "1.5"},
        {float_value(2.0), "", "2.0"},
        {float_value(1.5), ".3", "1.5"},
        {float_value(1.0), ".3", "1"},
        {float_value(1.5), "+", "+1.5"},
        {float_value(1234.5), ",.2f", "1,234.50"},
        {float_value(-1.5), "08.2f", "-0001.50"},
        {float_value(1.5), " .2f", " 1.50"},
        {float_value(0.25), ".1f", "0.2"},
        {float_value(0.125), ".2%", "12.50%"},
        {float_value(1.5), ".2E", "1.50e+00"},
        {float_value(kInf), "F", "inf"},
        {float_value(kNan), "+.1f", "+nan"},
        {complex_value(1, 2), ".1f", "1.0+2.0j"},
        {complex_value(1, -2), "", "(1-2j)"},
        {frac(1, 3), ".5f", "0.33333"},
        {frac(5, 2), ".0f", "2"},
        {frac(7, 2), ".0f", "4"},
        {frac(-1, 1000), ".2f", "-0.00"},
        {str_value("abc"), ">5", "error Unsupported(\"format spec >5 for this value\")"},
        {pow10(4300), "d", kDigitLimit},
    };
    check(cases, std::size(cases));

    // 10**4300 in hexadecimal has no digit limit.
    PyResult hex = py_format(pow10(4300), "x");
    // Only decimal conversion is limited; the hex text is compared with GMP's base-16 string of
    // the same number, which is lowercase and has no prefix.
    ASSERT_TRUE(hex.ok());
    ExactInt expected;
    mpz_ui_pow_ui(expected.get_mpz_t(), 10, 4300);
    EXPECT_EQ(py_str(hex.value()), expected.get_str(16));
}

// The output rounding of every procedure result: 12 significant digits,
// correctly rounded with ties to even on the exact value.
TEST(Format, TwelveSignificantDigits) {
    struct Case {
        double x;
        const char* expected;
    };
    // The ties are exact binary halves. 999999999999.5 rounds up to 1e12, and because that has 13
    // digits, the .12g rule switches it to exponent form.
    const Case cases[] = {
        {0.30000000000000004, "0.3"},
        {1.7976931348623157e308, "1.79769313486e+308"},
        {5e-324, "4.94065645841e-324"},
        {2.2250738585072014e-308, "2.22507385851e-308"},
        {2.225073858507201e-308, "2.22507385851e-308"},
        {-0.0, "-0"},
        {0.0, "0"},
        {100000000000.5, "100000000000"},   // exact tie, down to even
        {100000000001.5, "100000000002"},   // exact tie, up to even
        {-100000000002.5, "-100000000002"},
        {12345678901.25, "12345678901.2"},
        {12345678901.75, "12345678901.8"},
        {999999999999.5, "1e+12"},          // carries into a new digit
        {999999999999.4, "999999999999"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333"},
        {2.0 / 3.0, "0.666666666667"},
        {1e16, "1e+16"},
        {1e100, "1e+100"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        {0.000123456789012345, "0.000123456789012"},
        {1.234567890125e-05, "1.23456789013e-05"},
        {123456789012.0, "123456789012"},
        {1234567890123.0, "1.23456789012e+12"},
        {-2.675e-7, "-2.675e-07"},
        {4.35, "4.35"},
        {kNan, "nan"},
        {-kInf, "-inf"},
    };
    for (const Case& c : cases) {
        // float_repr puts the exact input in the failure message, since several rows differ only
        // beyond the twelfth digit.
        EXPECT_EQ(outcome(py_format(float_value(c.x), ".12g")), c.expected) << float_repr(c.x);
        // The fast path and the general reading agree.
        Result<std::string> general = format_float_spec(c.x, "+.12g");
        ASSERT_TRUE(general.ok());
        std::string plain = general.value();
        // The + in the spec makes every result without a minus sign start with +, which is removed
        // before comparing; results starting with - are left as they are.
        if (plain[0] == '+') plain.erase(0, 1);
        EXPECT_EQ(plain, c.expected) << float_repr(c.x);
    }
}

TEST(Format, IntRule) {
    // The = alignment pads between the sign and the digits. The _ option with x groups by four, so
    // 3039 gets no separator. The n type adds no separators here. Types such as e and f convert
    // the int to a float. The surrogate 0xD800 is rejected by c, just like values above 0x10FFFF.
    // 10**400 with e overflows on that conversion.
    const FormatCase cases[] = {
        {int_value(255), "#08x", "0x0000ff"},
        {int_value(-255), "x", "-ff"},
        {int_value(255), "X", "FF"},
        {int_value(1234567), "_d", "1_234_567"},
        {int_value(-1234567), ",d", "-1,234,567"},
        {int_value(1234567), "n", "1234567"},
        {int_value(12345), "_x", "3039"},
        {int_value(5), "=+8d", "+      5"},
        {int_value(5), "*<6d", "5*****"},
        {int_value(5), "\xc3\xa9^5", "\xc3\xa9\xc3\xa9" "5\xc3\xa9\xc3\xa9"},  // fill counts code points
        {int_value(1234), " =8d", "    1234"},
        {int_value(8), "o", "10"},
        {int_value(5), "#b", "0b101"},
        {int_value(-5), "#o", "-0o5"},
        {int_value(0), "d", "0"},
        {int_value(INT64_MIN), "d", "-9223372036854775808"},
        {int_value(INT64_MIN), "#x", "-0x8000000000000000"},
        {int_value(0x10FFFF), "c", "\xf4\x8f\xbf\xbf"},
        {int_value(0x110000), "c", "error Value(\"%c arg not in range(0x110000)\")"},
        {int_value(0xD800), "c", "error Value(\"%c arg not in range(0x110000)\")"},
        {int_value(65), "^3c", " A "},
        {int_value(5), "e", "5.000000e+00"},
        {int_value(5), "+", "+5"},
        {int_value(5), "z", "5"},
        {bool_value(false), "+d", "+0"},
        {bool_value(true), "f", "1.000000"},
        {bool_value(false), "", "False"},
        {int_value(-7), "", "-7"},
        // Unparsable specs fall to the float rule and give some rendering.
        {int_value(5), "999999999999d", "5.0"},
        {int_value(5), "99999999999999999999999", "5"},
        {int_value(5), ".d", "5.0"},
        {int_value(5), "dd", "5.0"},
        // big ints
        {pow2(70), "", "1180591620717411303424"},
        {pow2(70), "d", "1180591620717411303424"},
        {pow2(70), ",d", "1,180,591,620,717,411,303,424"},
        {pow2(70), ",", "1,180,591,620,717,411,303,424"},
        {pow2(70), "_X", "40_0000_0000_0000_0000"},
        {pow2(70, true), "#x", "-0x400000000000000000"},
        {pow2(80, true), "015,d", "-1,208,925,819,614,629,174,706,176"},
        {pow2(70), "e", "1.180592e+21"},
        {pow2(70), "f", "1180591620717411303424.000000"},
        {pow2(70), "c", "error Value(\"%c arg not in range(0x110000)\")"},
        {pow2(70), ".1d", "error Value(\"Precision not allowed in integer format specifier\")"},
        {pow10(400), "e", "error Overflow"},
        {pow10(4300), "", kDigitLimit},
        {pow10(4300), ",", kDigitLimit},
        {pow10(4300), "+d", kDigitLimit},
    };
    check(cases, std::size(cases));
}

TEST(Format, FloatRule) {
    // The .0f spec rounds half to even (0.5 gives 0, while 1.5 and 2.5 both give 2). Negative zero
    // and tiny negatives keep their minus sign. .30f prints the exact digits of the binary value.
    // The % type multiplies by 100 and appends %. Both d on a float and the spec f% give the plain
    // 1.5.
    const FormatCase cases[] = {
        {float_value(1234.5), "e", "1.234500e+03"},
        {float_value(1234.5), ".0e", "1e+03"},
        {float_value(1234.5), "E", "1.234500e+03"},
        {float_value(5e-324), ".3e", "4.941e-324"},
        {float_value(-kInf), "e", "-inf"},
        {float_value(kNan), "%", "nan%"},
        {float_value(kInf), "+g", "+inf"},
        {float_value(0.5), ".0f", "0"},
        {float_value(1.5), ".0f", "2"},
        {float_value(2.5), ".0f", "2"},
        {float_value(-0.0), ".2f", "-0.00"},
        {float_value(-0.001), ".2f", "-0.00"},
        {float_value(0.1), ".30f", "0.100000000000000005551115123126"},
        {float_value(1e22), "f", "10000000000000000000000.000000"},
        {float_value(-1234567.125), ",.2f", "-1,234,567.12"},
        {float_value(1.5), "+,.3f", "+1.500"},
        {float_value(1e-7), "g", "1e-07"},
        {float_value(1234567.0), ",.10g", "1,234,567"},
        {float_value(1234567.0), ",", "1,234,567"},
        {float_value(1.5), "f%", "1.5"},
        {float_value(1.5), "d", "1.5"},
        {float_value(1.5), ".+2f", "1.50"},
        // two-step path: width, alignment, space sign
        {float_value(3.14159), "10.3g", "      3.14"},
        {float_value(3.14159), "<10.3g", "3.14      "},
        {float_value(3.14159), "*^9.2f", "**3.14***"},
        {float_value(2.5), "+08.2f", "+0002.50"},
        {float_value(-2.5), "=+10.1f", "-      2.5"},
        {float_value(-2.5), " 8.1f", "    -2.5"},
        {float_value(-1.5), "<8", "-1.5    "},
        {float_value(-1.5), ">+8", "    -1.5"},
        {float_value(1.5), "x<6", "1.5xxx"},
        {float_value(1.5), "0", "1.5"},
        {float_value(1.5), "010", "00000001.5"},
        {float_value(kNan), " 6", "   nan"},
        // precision beyond the formatter's range fails instead of allocating
        {float_value(1.5), ".70000f", kTooManyDigits},
        {float_value(1.5), ".70000e", kTooManyDigits},
        {float_value(1.5), ".70000", kTooManyDigits},
        {float_value(1.5), "20.99999999999999g", kTooManyDigits},
        {float_value(1.5), ".99999999999%", kTooManyDigits},
        // a width beyond the limit makes the spec unparsable: read directly
        {float_value(1.5), "2000000f", "1.500000"},
    };
    check(cases, std::size(cases));

    // The largest width the parser accepts, 1048576, pads 1.5 out to exactly that many characters.
    PyResult wide = py_format(float_value(1.5), "1048576");
    ASSERT_TRUE(wide.ok());
    EXPECT_EQ(py_str(wide.value()).size(), 1048576u);
    // The largest precision that still formats, 65535, gives "1." followed by 65535 digits, 65537
    // characters in all.
    PyResult longest = py_format(float_value(1.5), ".65535f");
    ASSERT_TRUE(longest.ok());
    EXPECT_EQ(py_str(longest.value()).size(), 65537u);
}

TEST(Format, OtherKinds) {
    ExactInt big_num;
    // (10**30 + 1)/2 is an odd number over 2, so .1f must show the exact .5 of a 30-digit integer
    // part, which no double could hold.
    mpz_ui_pow_ui(big_num.get_mpz_t(), 10, 30);
    // Complex specs apply to both parts and append j. Fraction .2f rounds the exact value half to
    // even, so 1/8 = 0.125 gives 0.12 and 3/8 = 0.375 gives 0.38.
    const FormatCase cases[] = {
        {complex_value(1, -2), ".1f", "1.0-2.0j"},
        {complex_value(1, 2), "+.1f", "+1.0+2.0j"},
        {complex_value(kNan, kInf), "f", "nan+infj"},
        {complex_value(0, 1), "", "1j"},
        {frac(1, 3), "", "1/3"},
        {frac(3, 1), "", "3"},
        {frac(1, 8), ".2f", "0.12"},
        {frac(3, 8), ".2f", "0.38"},
        {frac(-3, 8), ".2f", "-0.38"},
        {frac(2, 3), ".+3f", "0.667"},
        {frac(big_num + 1, 2), ".1f", "500000000000000000000000000000.5"},
        {frac(1, 3), "8.2f", "    0.33"},
        {frac(1, 3), ".2F", "0.33"},
        {frac(1, 3), ".99999f", kTooManyDigits},
        {frac(1, 3), ".12345678901234567f", kTooManyDigits},  // not the exact form
        {str_value("abc"), "", "abc"},
        {none_value(), "", "None"},
        {none_value(), "d", "error Unsupported(\"format spec d for this value\")"},
        {list_value({int_value(1)}), "", "[1]"},
    };
    check(cases, std::size(cases));
}

TEST(FormatSpecParse, Fields) {
    // Each field is read in the order the spec lists them: fill x, align ^, sign +, the # flag,
    // the 0 flag, width 10, grouping comma, precision 3, type f.
    std::optional<FormatSpec> s = parse_format_spec("x^+#010,.3f");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fill, U'x');
    EXPECT_EQ(s->align, U'^');
    EXPECT_EQ(s->sign, U'+');
    EXPECT_TRUE(s->alternate);
    EXPECT_TRUE(s->zero);
    EXPECT_EQ(s->width, 10u);
    EXPECT_EQ(s->grouping, U',');
    EXPECT_TRUE(s->has_precision);
    EXPECT_EQ(s->precision, 3u);
    EXPECT_EQ(s->type, U'f');

    // With no explicit alignment, a 0 before the width sets the fill to 0 and the alignment to =;
    // the z flag is accepted ahead of it.
    s = parse_format_spec("z08");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fill, U'0');
    EXPECT_EQ(s->align, U'=');
    EXPECT_EQ(s->width, 8u);

    s = parse_format_spec("\xe2\x82\xac>5");  // a multi-byte fill
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fill, U'\u20ac');

    // 1048576 is the widest width the parser takes. Each bad spec gives nullopt rather than being
    // clamped: a width one too large, a bare or typeless precision dot, a doubled type, an
    // overflowing width or precision, or a doubled grouping.
    ASSERT_TRUE(parse_format_spec("1048576"));
    for (const char* bad : {"1048577", ".", ".f", "ff", "99999999999999999999", ".99999999999999999999", "5,,x"}) {
        EXPECT_FALSE(parse_format_spec(bad)) << bad;
    }
}

TEST(FormatHelpers, GroupThousandsAndPad) {
    // group_thousands separates only the leading run of integer digits after the sign; the
    // fraction and exponent are copied unchanged. Text with fewer than four such digits, or with
    // none, comes back as given.
    EXPECT_EQ(group_thousands("-1234567.891e+05"), "-1,234,567.891e+05");
    EXPECT_EQ(group_thousands("123"), "123");
    EXPECT_EQ(group_thousands("1234"), "1,234");
    EXPECT_EQ(group_thousands("nan"), "nan");
    EXPECT_EQ(group_thousands(""), "");

    FormatSpec spec;
    spec.width = 7;
    // pad_to_width takes the sign, prefix and body separately, plus a default alignment used while
    // spec.align is unset; with < the sign and prefix stay to the left of the body and the spaces
    // go on the right.
    EXPECT_EQ(pad_to_width(spec, "-", "0x", "f", U'<'), "-0xf   ");
    spec.align = U'^';
    // With ^, the odd extra space goes on the right: five spaces split as two before and three
    // after.
    EXPECT_EQ(pad_to_width(spec, "", "", "ab", U'<'), "  ab   ");
    spec.width = 2;
    // A width smaller than the text adds no padding and cuts nothing off.
    EXPECT_EQ(pad_to_width(spec, "+", "", "12", U'>'), "+12");
}

}  // namespace
