#include "svg_bounds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "figures_plots.hpp"
#include "render.hpp"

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
        // A far end never moves the near one: each cut is measured from the
        // end inside, and an end inside is written as given.
        {"M368,151.5 L395.2,-1e20 L422.4,151.5", "M368,151.5 L368,-4000 M422.4,-4000 L422.4,151.5"},
        {"M100,150 L100,1e17 L200,150", "M100,150 L100,4340 M200,4340 L200,150"},
        {"M0,0 L100.3,200.7 L300.1,50.9 L400,5000", "M0,0 L100.3,200.7 L300.1,50.9 L386.68,4340"},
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

// Paths of points inside the rectangle and one far point (one coordinate of
// magnitude 1e16 to 1e308): every inside point comes out exactly as written,
// the two cuts lie on the edge facing the far point beside their inside
// neighbours, and the line lifts the pen only there.
TEST(SvgBounds, OneFarPointKeepsTheInsidePointsExactly) {
    std::mt19937 random(38);
    auto cents = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random) / 100.0; };
    const double mantissas[] = {1.0, 1.5, 3.7, 9.99, 1.7976931348623157};
    for (int round = 0; round < 4000; ++round) {
        const size_t n = 2 + round % 5;
        const size_t far = std::uniform_int_distribution<size_t>(0, n - 1)(random);
        const bool far_in_x = round % 2 == 0;
        const bool far_positive = round % 4 < 2;
        const int exponent = std::uniform_int_distribution<int>(16, 308)(random);
        double magnitude = mantissas[random() % 5] * std::pow(10.0, exponent);
        if (!std::isfinite(magnitude)) magnitude = 1.7976931348623157e308;
        const double far_value = far_positive ? magnitude : -magnitude;
        // Inside points keep a little off the edges, so the cuts meet the
        // edge facing the far point.
        std::vector<std::pair<double, double>> points;
        for (size_t i = 0; i < n; ++i) points.emplace_back(cents(-399000, 451000), cents(-399000, 433000));
        char far_text[64];
        std::snprintf(far_text, sizeof far_text, "%.17g", far_value);
        const double edge_value = far_in_x ? (far_positive ? 4520.0 : -4000.0) : (far_positive ? 4340.0 : -4000.0);
        const std::string edge = short_decimal_text(edge_value);
        auto point_text = [](double x, double y) { return short_decimal_text(x) + "," + short_decimal_text(y); };
        // A cut beside an inside neighbour: the edge in the far coordinate,
        // the neighbour's value in the other.
        auto cut_text = [&](size_t neighbour) {
            const auto [x, y] = points[neighbour];
            return far_in_x ? edge + "," + short_decimal_text(y) : short_decimal_text(x) + "," + edge;
        };
        std::string d;
        std::string expected;
        for (size_t i = 0; i < n; ++i) {
            const char* command = i == 0 ? "M" : " L";
            if (i != far) {
                d += command + point_text(points[i].first, points[i].second);
                expected += command + point_text(points[i].first, points[i].second);
                continue;
            }
            d += command;
            d += far_in_x ? std::string(far_text) + "," + short_decimal_text(points[i].second)
                          : short_decimal_text(points[i].first) + "," + far_text;
            if (i > 0) expected += " L" + cut_text(i - 1);
            if (i + 1 < n) expected += (i > 0 ? " M" : "M") + cut_text(i + 1);
        }
        ASSERT_EQ(clip_svg_path(d), expected) << d;
    }
}

// A line plot with one sample at 1e20: the stroke goes up to the plot's top
// and comes back down to the next sample.
TEST(SvgBounds, LinePlotStrokeReturnsFromASpike) {
    qv::PlotSeries series{"y", {}};
    for (int i = 0; i < 16; ++i) series.points.push_back({double(i), i == 10 ? 1e20 : double(i * 7 % 5)});
    std::string body = qv::draw_line_plot({series}, {}, 0, 15, "x", "y", std::nullopt, "", "", false, false);
    std::vector<qv::Figure> pages;
    qv::write_figure_page("", "spike", pages, qv::DrawnFigure{"Spike", std::move(body), ""});
    ASSERT_EQ(pages.size(), 1u);
    const std::optional<qv::desktop::FigurePixels> image = qv::desktop::render_figure_svg(pages[0].svg, false, 1.0f);
    ASSERT_TRUE(image);
    // The samples' pixel columns, from the path as planned ("M96,200.1 L123.2,180.4 ...").
    const std::string& svg = pages[0].svg;
    const std::string key = "class=\"qvp-c\" d=\"";
    const size_t d_at = svg.find(key);
    ASSERT_NE(d_at, std::string::npos);
    std::vector<double> columns;
    for (size_t at = d_at + key.size(); svg[at] != '"'; at = svg.find_first_of(" \"", at + 1)) {
        if (svg[at] == ' ') ++at;
        columns.push_back(std::strtod(svg.c_str() + at + 1, nullptr));
    }
    ASSERT_EQ(columns.size(), 16u);
    auto curve_rows = [&](size_t sample) {
        const auto column = static_cast<uint32_t>(std::lround(columns[sample]));
        int rows = 0;
        for (uint32_t row = 50; row < 100; ++row) {
            const uint8_t* px = image->pixels.data() + (row * image->width + column) * 4;
            rows += px[0] == 0xe0 && px[1] == 0x30 && px[2] == 0x6f && px[3] == 255 ? 1 : 0;
        }
        return rows;
    };
    // Rows 50 to 99 lie above every other sample: only the strokes to and
    // from the spike pass there, at the samples beside it.
    EXPECT_EQ(curve_rows(9), 50);
    EXPECT_EQ(curve_rows(11), 50);
}

TEST(SvgBounds, PageWithoutCoordinatesIsUnchanged) {
    std::string page =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 520 340\">\n<style>.a{fill:#123}</style>\n"
        "<g class=\"a\" transform=\"translate(4,5)\"><title>t \xc3\xa9</title></g></svg>";
    EXPECT_EQ(rewrite_svg_coordinates(page), page);
}
