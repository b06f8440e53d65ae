// Float repr, format_number and percentages read from decimal texts.
#include "num.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace qv;

namespace {

// These are shared by the tables; a NaN of either sign is expected to print as "nan".
const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

struct ReprCase {
    double x;
    const char* text;
};

TEST(FloatRepr, MatchesPythonRepr) {
    // Shortest round-trip digits are used throughout. Decimal exponents from -4 to 15 print in
    // fixed notation with ".0" on integral values (1e15 gives 1000000000000000.0). Other exponents
    // use scientific notation with a sign and at least two exponent digits (1e-05, 1e+16).
    const ReprCase cases[] = {
        {0.1, "0.1"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {123456789.123, "123456789.123"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {1234567890123456.7, "1234567890123456.8"},
        {1.2345678901234568e17, "1.2345678901234568e+17"},
        {5e-324, "5e-324"},
        {123.0, "123.0"},
        {1.5e-5, "1.5e-05"},
        {-2.5e100, "-2.5e+100"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {9.80665, "9.80665"},
        {90.0, "90.0"},
        {0.30000000000000004, "0.30000000000000004"},
        {-1.0, "-1.0"},
        {12345.678e-10, "1.2345678e-06"},
        {9999999999999998.0, "9999999999999998.0"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {kNan, "nan"},
        {-kNan, "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(float_repr(c.x), c.text) << c.text;
}

TEST(FloatRepr, AppendKeepsExistingText) {
    std::string s = "x=";
    // The text is appended after the existing "x=", not written over it.
    float_repr_append(s, 2.5);
    EXPECT_EQ(s, "x=2.5");
}

TEST(FloatRepr, ComplexPartDropsTrailingPointZero) {
    // This follows repr but drops a trailing ".0" on integral values; the zero keeps its sign as
    // "-0".
    const ReprCase cases[] = {
        {1.0, "1"}, {-0.0, "-0"}, {2.5, "2.5"}, {1e16, "1e+16"}, {kNan, "nan"}, {-kInf, "-inf"}, {1e15, "1000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(complex_part_text(c.x), c.text) << c.text;
}

struct FormatCase {
    double x;
    uint64_t digits;
    const char* text;
};

TEST(FormatNumber, MatchesPythonGeneralFormat) {
    // digits counts significant digits. Scientific notation is used when the rounded exponent is
    // below -4 or at least digits (1000 at 3 digits gives 1e+03; 99999.5 at 5 rounds to 1e+05).
    // Trailing zeros are dropped, and a count of 0 acts as 1. Rounding uses the exact binary
    // value, so exact ties go to even (2.5 gives 2, 3.5 gives 4), while 0.15 and 9.9995 lie below
    // their ties and round down.
    const FormatCase cases[] = {
        {1234.5678, 4, "1235"},
        {1234.5678, 6, "1234.57"},
        {1234.5678, 3, "1.23e+03"},
        {0.0001234, 3, "0.000123"},
        {0.00001234, 3, "1.23e-05"},
        {2.5, 1, "2"},
        {3.5, 1, "4"},
        {0.15, 1, "0.1"},
        {100.0, 3, "100"},
        {1000.0, 3, "1e+03"},
        {1e-5, 6, "1e-05"},
        {5.0, 0, "5"},
        {-0.0, 6, "-0"},
        {0.0, 3, "0"},
        {-2.0, 6, "-2"},
        {1e300, 6, "1e+300"},
        {1.5e-300, 4, "1.5e-300"},
        {9.9995, 4, "9.999"},  // the double lies below the tie
        {9.9996, 4, "10"},
        {99999.5, 5, "1e+05"},
        {0.1, 17, "0.10000000000000001"},
        {5e-324, 3, "4.94e-324"},
        {123456.0, 12, "123456"},
        {-1234.5, 2, "-1.2e+03"},
        {kNan, 6, "nan"},
        {-kNan, 6, "nan"},
        {kInf, 3, "inf"},
        {-kInf, 3, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_number(c.x, c.digits), c.text) << c.x << " " << c.digits;
}

TEST(FormatNumber, LargeDigitCountsAreExactAndCapped) {
    // 0.1 to 60 digits: the exact binary value, trailing zeros stripped.
    EXPECT_EQ(format_number(0.1, 60), "0.1000000000000000055511151231257827021181583404541015625");
    // 2**-1074 has 751 significant digits; the text stays exact at any count.
    std::string t = format_number(5e-324, 1000);
    // Only the ends of the long exact expansion are checked: the leading digits and the final
    // digits with the exponent.
    EXPECT_EQ(t.substr(0, 12), "4.9406564584");
    EXPECT_EQ(t.substr(t.size() - 9), "5625e-324");
    // A count past the cap behaves like the cap.
    EXPECT_EQ(format_number(1.0 / 3.0, kMaxFormatDigits + 100), format_number(1.0 / 3.0, kMaxFormatDigits));
}


// ---------------------------------------------------------------------------
// Digits against std::to_chars on many doubles
// ---------------------------------------------------------------------------

// A decimal text reduced to its significant digits and the decimal exponent
// of the first one: "-0.00250" and "2.5e-03" both give ("25", -3).
struct Decimal {
    std::string digits;
    int exp10 = 0;
    bool operator==(const Decimal&) const = default;
};

Decimal decimal_of(std::string_view text) {
    // Trace: "-0.00250" drops its sign and has no 'e', so all is "000250" with point 1. lead is 3
    // and last is 4, giving digits "25" and exponent 0+1-1-3 = -3. "2.5e-03" gives -3+1-1-0 = -3.
    // An all-zero text returns ("0", 0).
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    int exp10 = 0;
    if (const size_t e = text.find('e'); e != std::string_view::npos) {
        // The '+' after 'e' is skipped because from_chars does not accept a leading plus.
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exp10);
        text = text.substr(0, e);
    }
    std::string all;
    int point = static_cast<int>(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            point = static_cast<int>(i);
        } else {
            all += text[i];
        }
    }
    const size_t lead = all.find_first_not_of('0');
    if (lead == std::string::npos) return {"0", 0};
    const size_t last = all.find_last_not_of('0');
    return {all.substr(lead, last - lead + 1), exp10 + point - 1 - static_cast<int>(lead)};
}

// float(format(x, ".12g")) through to_chars and from_chars.
double round_12_reference(double x) {
    char buf[40];
    // Scientific format with precision 11 prints 12 significant digits, correctly rounded. On an
    // out-of-range read, from_chars leaves y unset, so the exponent sign picks infinity or a zero
    // carrying x's sign.
    const auto printed = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 11);
    double y = 0.0;
    const auto read = std::from_chars(buf, printed.ptr, y);
    if (read.ec == std::errc::result_out_of_range) {
        const bool big = std::string_view(buf, printed.ptr).find("e+") != std::string_view::npos;
        y = std::copysign(big ? std::numeric_limits<double>::infinity() : 0.0, x);
    }
    return y;
}

// The nearest double to a decimal text (subnormals included).
double read_decimal(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// memcpy copies the 64 bits into a double unchanged, so any pattern, NaN included, can be
// produced.
double from_bits(uint64_t bits) {
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Random bit patterns, doubles of every decade a solve meets, short decimals,
// 12-digit ties and their neighbours, powers of ten and of two, the edges of
// the 12-digit decade and subnormals. Fixed seed.
std::vector<double> many_doubles() {
    // The seed is fixed, so a reported failure reproduces on every run.
    std::mt19937_64 rng(20261212);
    std::vector<double> xs;
    // near adds x and its neighbouring doubles toward zero and toward infinity.
    auto near = [&xs](double x) {
        xs.push_back(x);
        xs.push_back(std::nextafter(x, 0.0));
        xs.push_back(std::nextafter(x, std::numeric_limits<double>::infinity()));
    };
    // Raw bit patterns can be NaN or infinite; the test skips those.
    for (int i = 0; i < 50000; ++i) xs.push_back(from_bits(rng()));
    std::uniform_int_distribution<int> decade(-40, 40);
    std::uniform_int_distribution<uint64_t> n12(100000000000ULL, 999999999999ULL);
    std::uniform_int_distribution<uint64_t> n_short(1, 999999);
    for (int i = 0; i < 40000; ++i) {
        // Any mantissa in a decade near the usual values.
        const double unit = std::pow(10.0, decade(rng));
        // rng() >> 11 keeps 53 random bits, and ldexp by -53 scales them into [0, 1). Multiplying
        // by 10 and by 10^d gives a mantissa anywhere in [0, 10) times 10^d.
        xs.push_back(unit * std::ldexp(static_cast<double>(rng() >> 11), -53) * 10.0);
        // A 12-digit and a short decimal read as doubles (what outputs hold).
        const std::string e = "e" + std::to_string(decade(rng));
        xs.push_back(read_decimal(std::to_string(n12(rng)) + e));
        xs.push_back(read_decimal(std::to_string(n_short(rng)) + e));
        // The nearest double to a 12-digit tie, and its neighbours.
        near(read_decimal(std::to_string(n12(rng)) + "5" + e));
    }
    for (int k = -323; k <= 308; ++k) near(read_decimal("1e" + std::to_string(k)));
    // This covers every power of two from the smallest subnormal, 2^-1074, up to 2^1023.
    for (int k = -1074; k <= 1023; ++k) near(std::ldexp(1.0, k));
    for (const double x : {99999999999.5, 999999999999.5, 99999999999.0, 999999999999.0, 100000000001.0,
                           0.999999999999, 0.9999999999995, 9.999999999995e-12, 9007199254740992.0,
                           1.7976931348623157e308, 2.2250738585072014e-308, 4.9406564584124654e-324}) {
        near(x);
    }
    // Masking to the low 52 bits clears the sign and exponent, leaving a subnormal or zero.
    for (int i = 0; i < 2000; ++i) xs.push_back(from_bits(rng() & ((uint64_t{1} << 52) - 1)));  // subnormal
    return xs;
}

TEST(NumberDigits, ReprIsShortestAndRound12IsCorrectlyRounded) {
    int failures = 0;
    for (const double x : many_doubles()) {
        // Once more than 20 failures are recorded, the remaining values are skipped to keep the
        // output short.
        if (!std::isfinite(x) || failures > 20) continue;
        for (const double v : {x, -x}) {
            const std::string repr = float_repr(v);
            char buf[40];
            // With no precision, to_chars gives the shortest scientific text that round-trips, so
            // comparing digits and exponent through decimal_of checks float_repr whatever its
            // notation.
            const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
            const Decimal want = decimal_of(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
            if (!(decimal_of(repr) == want) || std::signbit(v) != (repr[0] == '-')) {
                ++failures;
                ADD_FAILURE() << std::string(buf, r.ptr) << " repr " << repr;
            }
            if (v == 0.0) continue;
            const double rounded = round_12_digits(v);
            const double expected = round_12_reference(v);
            // memcmp compares bit patterns, so a result that is numerically equal but has the
            // wrong zero sign still fails.
            if (std::memcmp(&rounded, &expected, sizeof rounded) != 0) {
                ++failures;
                ADD_FAILURE() << std::string(buf, r.ptr) << " rounds to " << float_repr(rounded) << ", not "
                              << float_repr(expected);
            }
        }
    }
}
}  // namespace

namespace {

TEST(DecimalInfNan, ReadsDecimalsAndSpecialWords) {
    struct Case {
        const char* text;
        double value;  // NaN: a NaN is expected
        bool negative_nan;
    };
    // Decimals are read as by decimal_to_f64. inf, infinity and nan are also accepted in any
    // letter case with an optional sign, and "-NaN" keeps its sign bit. Partial words, whitespace
    // and doubled signs fail.
    const Case cases[] = {
        {"1.5", 1.5, false},       {"-2e3", -2000.0, false}, {".5", 0.5, false},
        {"inf", kInf, false},      {"-Infinity", -kInf, false}, {"+INF", kInf, false},
        {"nan", kNan, false},      {"-NaN", kNan, true},     {"1e999", kInf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<double> x = decimal_inf_nan_to_f64(c.text);
        ASSERT_TRUE(x.has_value());
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(*x));
            EXPECT_EQ(std::signbit(*x), c.negative_nan);
        } else {
            EXPECT_EQ(*x, c.value);
        }
    }
    for (const char* bad : {"", "+", "infin", "+-1", " 1", "nan ", "1e", "--inf"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decimal_inf_nan_to_f64(bad).has_value());
    }
}

// A percentage reads as its decimal text divided by 100 exactly, rounded
// once: never as the double of the text divided by 100 (0.7 / 100 is
// 0.006999999999999999).
TEST(PercentText, ExactlyOneHundredthRoundedOnce) {
    // Dividing the double for 0.7 by 100 rounds twice and misses the nearest double to 0.007.
    ASSERT_NE(0.7 / 100, 0.007);  // the double road's error this reading avoids
    struct Case {
        const char* text;
        double value;
    };
    // The division by 100 is exact before the single rounding. So "1e310" gives the finite 1e308,
    // "1e-322" becomes 1e-324 and rounds to 0, and 20-digit exponents saturate to 0 or infinity.
    // Unlike decimal_inf_nan_to_f64, inf and nan fail, and so do a '%' sign and whitespace.
    const Case cases[] = {
        {"0.7", 0.007},         {"95", 0.95},         {"12.5", 0.125},     {"33.3", 0.333},
        {"-3", -0.03},          {"+1", 0.01},         {".5", 0.005},       {"5.", 0.05},
        {"1.5e1", 0.15},        {"7E-1", 0.007},      {"2e+2", 2.0},       {"0.07e2", 0.07},
        {"0", 0.0},             {"1e310", 1e308},     {"1e999", kInf},     {"-1e999", -kInf},
        {"1e-322", 0.0},        {"1e-99999999999999999999", 0.0},          {"1e99999999999999999999", kInf},
        {"123456789012345678901234567890", 1.2345678901234568e27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> x = percent_to_f64(c.text);
        ASSERT_TRUE(x.has_value());
        EXPECT_EQ(*x, c.value);
    }
    EXPECT_TRUE(std::signbit(*percent_to_f64("-0")));
    for (const char* bad : {"", "abc", "1e", " 1", "1 ", "inf", "nan", "1%", "--1", "."}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(percent_to_f64(bad).has_value());
    }

    // Any decimal "d.ddd" reads as its digits scaled by 10^-(2 + decimals),
    // rounded once by the platform's correctly rounded reader.
    std::mt19937_64 rng(7);
    for (int k = 0; k < 2000; ++k) {
        const std::string digits = std::to_string(rng() % 100000000);
        const size_t point = rng() % (digits.size() + 1);
        // Up to 8 random digits get a point at any position, including either end ("123." or
        // ".123"). For "1.234" the reference is "1234e-5", read once by from_chars.
        const std::string text = digits.substr(0, point) + "." + digits.substr(point);
        const std::string scaled = digits + "e-" + std::to_string(2 + (digits.size() - point));
        double expected = 0.0;
        std::from_chars(scaled.data(), scaled.data() + scaled.size(), expected);
        ASSERT_EQ(percent_to_f64(text), expected) << text;
    }
}

}  // namespace
