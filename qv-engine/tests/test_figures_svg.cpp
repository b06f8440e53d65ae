// The SVG figure page, the plot frame and the line plot.
#include "figures_plots.hpp"
#include "figures_svg.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv;

namespace {

size_t count_of(std::string_view s, std::string_view what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(FigurePage, StyleSheetHasItsThirtyRules) {
    const std::string_view sheet = figure_style_sheet();
    EXPECT_EQ(sheet.size(), 1230u);
    EXPECT_EQ(count_of(sheet, "{"), 30u);
    EXPECT_EQ(sheet.find_first_of(" \n\t"), std::string_view::npos);
}

TEST(FigurePage, EscapingKeepsThePageWellFormed) {
    EXPECT_EQ(xml_escape("a<b & \"c\" > 'd'"), "a&lt;b &amp; &quot;c&quot; &gt; 'd'");
    EXPECT_EQ(xml_escape("&lt;"), "&amp;lt;");
    // Characters XML 1.0 does not allow become U+FFFD; tab, LF and CR stay.
    EXPECT_EQ(xml_escape(std::string("a\x01" "b\x1f\t\n\r", 7)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\t\n\r");
    EXPECT_EQ(xml_escape("x\xEF\xBF\xBEy\xEF\xBF\xBF"), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
    EXPECT_EQ(xml_escape(std::string("\0", 1)), "\xEF\xBF\xBD");
}

TEST(FigurePage, IdsSlugsEscapingAndTheFourthFigure) {
    std::vector<Figure> list;
    DrawnFigure first{"P < 1 & \"q\"", "<clipPath id=\"CLIPID\"/><g clip-path=\"url(#CLIPID)\"/>"
                                       "<g clip-path=\"url(#CLIPID)\"/><text>CLIPID url(#CLIPID)</text>",
                      "Cap."};
    write_figure_page(" Your inputs: a = 1.", "pe-buck-ccm", list, first);
    ASSERT_EQ(list.size(), 1u);
    const Figure& f = list[0];
    EXPECT_EQ(f.slug, "pe-buck-ccm-live-1");
    EXPECT_EQ(f.title, "P < 1 & \"q\"");
    EXPECT_EQ(f.caption, "Cap. Your inputs: a = 1.");
    EXPECT_NE(f.svg.find("aria-labelledby=\"qvr-pe-buck-ccm-1-t\""), std::string::npos);
    EXPECT_NE(f.svg.find("<title id=\"qvr-pe-buck-ccm-1-t\">P &lt; 1 &amp; &quot;q&quot;</title>"),
              std::string::npos);
    EXPECT_NE(f.svg.find("<desc id=\"qvr-pe-buck-ccm-1-d\">Cap. Your inputs: a = 1.</desc>"), std::string::npos);
    EXPECT_EQ(count_of(f.svg, "\"qvr-pe-buck-ccm-1-k\""), 1u);
    EXPECT_EQ(count_of(f.svg, "\"url(#qvr-pe-buck-ccm-1-k)\""), 2u);
    // Text that spells the placeholder is not an attribute and stays.
    EXPECT_NE(f.svg.find("<text>CLIPID url(#CLIPID)</text>"), std::string::npos);
    EXPECT_EQ(f.svg.rfind("<svg class=\"qvp\" viewBox=\"0 0 520 340\" role=\"img\"", 0), 0u);
    EXPECT_EQ(f.svg.substr(f.svg.size() - 6), "</svg>");

    write_figure_page("", "pe-buck-ccm", list, std::nullopt);
    EXPECT_EQ(list.size(), 1u);
    for (int i = 0; i < 4; ++i) write_figure_page("", "pe-buck-ccm", list, DrawnFigure{"t", "", "c"});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].slug, "pe-buck-ccm-live-2");
    EXPECT_NE(list[1].svg.find("qvr-pe-buck-ccm-2-d"), std::string::npos);
    EXPECT_EQ(list[3].slug, "pe-buck-ccm-live-4");
}

TEST(PlotFrame, TickValues) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double lo, hi;
        bool log;
        std::vector<double> ticks;
    };
    const Row rows[] = {
        {0, 10, false, {0, 2, 4, 6, 8, 10}},
        {-1, 1, false, {-1, -0.5, 0, 0.5, 1}},
        {1, 100, false, {20, 40, 60, 80, 100}},
        {-0.3, 0.3, false, {-0.2, -0.1, 0, 0.1, 0.2, 0.30000000000000004}},
        {3, 3, false, {3}},
        {0, kInf, false, {0}},
        {kNaN, 1, false, {kNaN}},
        {1, 1 + 1e-300, false, {1}},
        {0, 5e-324, false, {0}},  // a step that is no positive number: the single tick lo
        {1, 1000, true, {1, 10, 100, 1000}},
        {0.001, 1e12, true, {0.001, 1, 1000, 1e6, 1e9, 1e12}},
        {2, 8, true, {4}},
        {1, kInf, true, {1}},  // the ticks beyond the double range are left out
    };
    for (const Row& r : rows) {
        const std::vector<double> got = tick_values(PlotAxis{r.lo, r.hi, 96, 504, r.log});
        ASSERT_EQ(got.size(), r.ticks.size()) << r.lo << ".." << r.hi;
        for (size_t i = 0; i < got.size(); ++i) {
            if (std::isnan(r.ticks[i])) {
                EXPECT_TRUE(std::isnan(got[i]));
            } else {
                EXPECT_EQ(got[i], r.ticks[i]) << r.lo << ".." << r.hi << " #" << i;
            }
        }
    }
    // The tick at about 2.8e-17 is written as 0 (taken as 0.0, not -0.0).
    EXPECT_FALSE(std::signbit(tick_values(PlotAxis{-0.3, 0.3, 96, 504, false})[2]));
    EXPECT_LE(tick_values(PlotAxis{1e-300, 1e300, 96, 504, true}).size(), 6u);
}

TEST(PlotFrame, LegendShowsTheLastFourNamedEntries) {
    std::string body;
    draw_legend(body, {{"a", "qvp-b"}, {"b", "qvp-b2"}, {"c", "qvp-b3"}, {"", "qvp-b4"}, {"d", "qvp-b"},
                       {"e", "qvp-b2"}, {"f", "qvp-b3"}});
    EXPECT_EQ(count_of(body, "<rect"), 4u);
    EXPECT_EQ(body.find(">a<"), std::string::npos);
    EXPECT_EQ(body.find(">b<"), std::string::npos);
    // The last entry sits flush right: 504 - (7 * 1 + 22) = 475.
    EXPECT_EQ(body.rfind("<rect class=\"qvp-b3\" x=\"475.0\" y=\"28\" width=\"12\" height=\"10\"/>"
                         "<text class=\"qvp-lt\" x=\"491.0\" y=\"37\">f</text>",
                         0),
              0u);
}

TEST(PlotFrame, SeriesPath) {
    const PlotAxis x{0, 1, 96, 504, false};
    const PlotAxis tall{-1, 1, 278, 44, false};
    const PlotAxis wide{-10, 10, 278, 44, false};
    EXPECT_EQ(series_path({{0, 1}, {1, -1}}, x, tall), "M96.0,44.0 M504.0,278.0");
    EXPECT_EQ(series_path({{0, 1}, {1, -1}}, x, wide), "M96.0,149.3 L504.0,172.7");
    EXPECT_EQ(series_path({{0, 1}, {0.5, std::nullopt}, {1, 1}}, x, wide), "M96.0,149.3 M504.0,149.3");
    EXPECT_EQ(series_path({{0, std::nullopt}}, x, wide), "");
    const PlotAxis log_y{1, 100, 278, 44, true};
    EXPECT_EQ(series_path({{0, 0.0}, {1, 10}}, x, log_y), "M504.0,161.0");
}

TEST(LinePlot, RangesOfTheAxes) {
    auto first_x_tick = [](const std::string& body) {
        const size_t at = body.find("<text class=\"qvp-t\" x=\"");
        return body.substr(at, body.find("</text>", at) - at);
    };
    // 1..1 becomes 0.9..1.1 and, being widened, 0.888..1.112: the first tick 0.9 sits at
    // 96 + (0.9 - 0.888) / 0.224 * 408.
    const std::string one = draw_line_plot({}, {}, 1, 1, "", "", std::nullopt, "", "", false, false);
    EXPECT_EQ(first_x_tick(one), "<text class=\"qvp-t\" x=\"117.9\" y=\"298\" text-anchor=\"middle\">0.9");
    // Discrete 1..5 becomes 0.76..5.24: the tick 1 sits at 96 + 0.24 / 4.48 * 408.
    const std::string discrete = draw_line_plot({}, {}, 1, 5, "", "", std::nullopt, "", "", true, false);
    EXPECT_EQ(first_x_tick(discrete), "<text class=\"qvp-t\" x=\"117.9\" y=\"298\" text-anchor=\"middle\">1");
    // Without y values there is no clipped group.
    EXPECT_EQ(one.find("clipPath"), std::string::npos);

    // 1, 10, 100, 10000: a log y axis from 1/1.3 to 13000, whose ticks are decades.
    PlotSeries s{"y", {{0, 1}, {1, 10}, {2, 100}, {3, 10000}}};
    const std::string log_body = draw_line_plot({s}, {}, 0, 3, "", "", std::nullopt, "", "", false, false);
    EXPECT_NE(log_body.find("text-anchor=\"end\">1e+04</text>"), std::string::npos);

    // 1..20 and a spike of 1000: y runs from -1.04 to 37.04 and the spike is clipped.
    PlotSeries spike{"y", {}};
    for (int i = 1; i <= 20; ++i) spike.points.push_back({double(i), double(i)});
    spike.points.push_back({21, 1000});
    const std::string clipped = draw_line_plot({spike}, {}, 1, 21, "", "", std::nullopt, "", "", false, false);
    // y = 0 lies at 278 - (0 + 1.04) / 38.08 * 234.
    EXPECT_NE(clipped.find("y1=\"271.6\" x2=\"504\" y2=\"271.6\"/><text class=\"qvp-t\" x=\"90\" y=\"276.6\" "
                           "text-anchor=\"end\">0</text>"),
              std::string::npos);
    EXPECT_EQ(count_of(clipped, "<circle"), 0u);  // 21 answered points on a continuous input
}

TEST(LinePlot, DotsLegendRegionsAndTheMarkedPoint) {
    PlotSeries a{"A", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}};
    PlotSeries unnamed{"", {{0, 2}, {1, 3}}};
    const std::string body = draw_line_plot({a, unnamed}, {}, 0, 4, "x", "y", std::nullopt, "", "", false, false);
    EXPECT_EQ(count_of(body, "class=\"qvp-d\""), 5u);
    EXPECT_EQ(count_of(body, "class=\"qvp-d2\""), 2u);
    EXPECT_EQ(count_of(body, "<text class=\"qvp-lt\""), 1u);  // legend: A alone

    std::vector<RegionMark> marks = {{0, "a"}, {1, "a"}, {2, "b"}, {3, std::nullopt}, {4, "b"}};
    const std::string shaded = draw_line_plot({a}, marks, 0, 4, "", "", std::nullopt, "", "", false, false);
    EXPECT_EQ(count_of(shaded, "<rect class=\"qvp-s\" x="), 2u);   // run a and its legend swatch
    EXPECT_EQ(count_of(shaded, "<rect class=\"qvp-s2\" x="), 3u);  // two runs of b and the swatch
    EXPECT_NE(shaded.find("<rect class=\"qvp-s\" x=\"104\" y=\"245\" width=\"12\" height=\"10\"/>"
                          "<text class=\"qvp-lt\" x=\"120\" y=\"254\">a</text>"),
              std::string::npos);
    EXPECT_NE(shaded.find("<text class=\"qvp-lt\" x=\"120\" y=\"270\">b</text>"), std::string::npos);

    // Near the right edge the label goes left; a long label that fits nowhere is centred.
    const std::string right = draw_line_plot({a}, {}, 0, 4, "", "", std::pair<double, double>{4, 5}, "y = 5", "",
                                             false, false);
    EXPECT_NE(right.find("text-anchor=\"end\">y = 5</text>"), std::string::npos);
    const std::string centred = draw_line_plot({a}, {}, 0, 4, "", "", std::pair<double, double>{2, 3},
                                               std::string(40, 'w'), "", false, false);
    EXPECT_NE(centred.find("x=\"300.0\""), std::string::npos);
    EXPECT_NE(centred.find("text-anchor=\"middle\">" + std::string(40, 'w')), std::string::npos);
}

}  // namespace
