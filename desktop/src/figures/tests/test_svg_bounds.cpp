#include "svg_bounds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using qv::desktop::clamp_svg_numbers;
using qv::desktop::clip_svg_path;
using qv::desktop::rewrite_svg_coordinates;
using qv::desktop::short_decimal_text;

TEST(SvgBounds, ShortDecimalText) {
    EXPECT_EQ(short_decimal_text(100000.0), "100000");
    EXPECT_EQ(short_decimal_text(12.5), "12.5");
    EXPECT_EQ(short_decimal_text(1234.567), "1234.57");
    EXPECT_EQ(short_decimal_text(-0.001), "-0");
    EXPECT_EQ(short_decimal_text(0.004), "0");
    EXPECT_EQ(short_decimal_text(-100000.0), "-100000");
    EXPECT_EQ(short_decimal_text(0.0), "0");
}

TEST(SvgBounds, AttributeValues) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"(<rect width="200000"/>)", R"(<rect width="100000"/>)"},
        {R"(<text x="-250000.5"/>)", R"(<text x="-100000"/>)"},
        {R"(<circle r="1e400"/>)", R"(<circle r="0"/>)"},
        {R"(<circle cx="12.3456"/>)", R"(<circle cx="12.3456"/>)"},
        {R"(<text font-size="900000" stroke-width="1e300"/>)", R"(<text font-size="900000" stroke-width="1e300"/>)"},
        {R"(<polyline points="0,0 200000,-3e5 5,5"/>)", R"(<polyline points="0,0 100000,-100000 5,5"/>)"},
        // Single quotes, and names after a line break or a tab, stay.
        {"<rect width='200000'/>", "<rect width='200000'/>"},
        {"<rect\nwidth=\"200000\"\twidth=\"200000\"/>", "<rect\nwidth=\"200000\"\twidth=\"200000\"/>"},
        // A name at the very start of the text stays; an unclosed value ends the scan.
        {"x=\"200000\" y=\"5", "x=\"200000\" y=\"5"},
        {R"(<rect data-x="200000" X="200000"/>)", R"(<rect data-x="200000" X="200000"/>)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rewrite_svg_coordinates(c.in), c.out) << c.in;
    }
}

TEST(SvgBounds, NumberTokens) {
    EXPECT_EQ(clamp_svg_numbers("1e5 1e6 -1e6 1.5.5 +2e5 nan"), "1e5 100000 -100000 1.5.5 100000 nan");
    EXPECT_EQ(clamp_svg_numbers("translate(300000,-7)"), "translate(100000,-7)");
}

TEST(SvgBounds, Paths) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"M0,0 L10000,0", "M0,0 L4520,0"},
        {"M0,0 L2999,0", "M0,0 L2999,0"},
        {"M0 0 C 5000 0 0 0 1 1", "M0 0 C 5000 0 0 0 1 1"},
        {"M0,0 L200000,0 Z", "M0,0 L100000,0 Z"},
        {"M5000,5000 L6000,6000", "M0,0"},
        // A line entering the page from far away starts with a move at the edge.
        {"M-10000,100 L100,100 L200,200", "M-4000,100 L100,100 L200,200"},
        // Leaving and re-entering lifts the pen.
        {"M0,0 L9000,0 L9000,10 L0,10", "M0,0 L4520,0 M4520,10 L0,10"},
        // An odd count of numbers goes through the number rule.
        {"M0,0 L9000", "M0,0 L9000"},
        {"5 M0,0 L9000,0", "5 M0,0 L9000,0"},
        // Ends whose difference overflows, and a number beyond the double
        // range: still clipped to finite points on the rectangle.
        {"M0,-1e308 L0,1e308", "M0,-4000 L0,4340"},
        {"M0,0 L1e999,5", "M0,0 L4520,0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clip_svg_path(c.in), c.out) << c.in;
    }
    EXPECT_EQ(rewrite_svg_coordinates(R"(<path d="M0,0 L10000,0"/>)"), R"(<path d="M0,0 L4520,0"/>)");
}

// Every number a clipped path writes is finite and on the grown page, for
// lines between any two of a set of extreme points.
TEST(SvgBounds, ClippedPathsWriteOnlyFiniteNumbers) {
    const char* values[] = {"0", "100", "-5000", "5000", "1e308", "-1e308", "1.7976931348623157e308", "1e999",
                            "-1e999", "4e-320"};
    size_t paths = 0;
    for (const char* x1 : values) {
        for (const char* y1 : values) {
            for (const char* x2 : values) {
                for (const char* y2 : values) {
                    const std::string d = std::string("M") + x1 + "," + y1 + " L" + x2 + "," + y2 + " L10,10";
                    const std::string out = clip_svg_path(d);
                    ++paths;
                    std::string number;
                    for (char c : out + " ") {
                        const bool part = (c >= '0' && c <= '9') || c == '.' || c == '-';
                        if (part || c == 'n' || c == 'a' || c == 'i' || c == 'f') {
                            number.push_back(c);
                            continue;
                        }
                        if (!number.empty()) {
                            const double v = std::strtod(number.c_str(), nullptr);
                            ASSERT_TRUE(number.find_first_of("naif") == std::string::npos && std::isfinite(v) &&
                                        v >= -4000.0 && v <= 4520.0)
                                << d << " -> " << out;
                        }
                        number.clear();
                    }
                    const std::string page = "<path d=\"" + d + "\"/>";
                    ASSERT_EQ(rewrite_svg_coordinates(page), "<path d=\"" + out + "\"/>");
                }
            }
        }
    }
    EXPECT_EQ(paths, 10000u);
}

TEST(SvgBounds, PageWithoutCoordinatesIsUnchanged) {
    std::string page =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 520 340\">\n<style>.a{fill:#123}</style>\n"
        "<g class=\"a\" transform=\"translate(4,5)\"><title>t \xc3\xa9</title></g></svg>";
    EXPECT_EQ(rewrite_svg_coordinates(page), page);
}
