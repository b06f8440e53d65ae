// Float repr and format_number.
#include "num.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace qv;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

struct ReprCase {
    double x;
    const char* text;
};

TEST(FloatRepr, MatchesPythonRepr) {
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
    float_repr_append(s, 2.5);
    EXPECT_EQ(s, "x=2.5");
}

TEST(FloatRepr, ComplexPartDropsTrailingPointZero) {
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
    EXPECT_EQ(t.substr(0, 12), "4.9406564584");
    EXPECT_EQ(t.substr(t.size() - 9), "5625e-324");
    // A count past the cap behaves like the cap.
    EXPECT_EQ(format_number(1.0 / 3.0, kMaxFormatDigits + 100), format_number(1.0 / 3.0, kMaxFormatDigits));
}

}  // namespace

namespace {

TEST(DecimalInfNan, ReadsDecimalsAndSpecialWords) {
    struct Case {
        const char* text;
        double value;  // NaN: a NaN is expected
        bool negative_nan;
    };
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

}  // namespace
