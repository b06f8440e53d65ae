// The SVG figure page, the plot frame and the line plot.
#include "figure_page_check.hpp"
#include "figures_plots.hpp"
#include "figures_svg.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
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
    constexpr double kMax = std::numeric_limits<double>::max();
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
        // Spans past the double range: steps from the halves, no tick beyond.
        {-1e308, 1e308, false, {-1e308, -5e307, 0, 5e307, 1e308}},
        {-kMax, kMax, false, {-1e308, 0, 1e308}},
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

    // A flat curve across the middle leaves the lower left corner to the region legend.
    std::vector<RegionMark> marks = {{0, "a"}, {1, "a"}, {2, "b"}, {3, std::nullopt}, {4, "b"}};
    const PlotSeries flat{"A", {{0, 1}, {4, 1}}};
    const std::string shaded = draw_line_plot({flat}, marks, 0, 4, "", "", std::nullopt, "", "", false, false);
    EXPECT_EQ(count_of(shaded, "class=\"qvp-s\""), 2u);   // run a and its legend swatch
    EXPECT_EQ(count_of(shaded, "class=\"qvp-s2\""), 3u);  // two runs of b and the swatch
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

// The page of a body, as the page writer makes it.
std::string page_of(std::string body) {
    std::vector<Figure> list;
    write_figure_page("", "t", list, DrawnFigure{"T", std::move(body), ""});
    return list.at(0).svg;
}

PlotSeries series_of(std::string name, const std::vector<double>& ys) {
    PlotSeries s{std::move(name), {}};
    for (size_t i = 0; i < ys.size(); ++i) s.points.push_back(PlotPoint{static_cast<double>(i), ys[i]});
    return s;
}

std::vector<double> ramp(double from, double step, size_t n) {
    std::vector<double> out;
    for (size_t i = 0; i < n; ++i) out.push_back(from + step * static_cast<double>(i));
    return out;
}

TEST(PageEdge, TextStaysOnThePageWithItsUnitsAndDistinctTicks) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> shown;  // texts drawn whole
    };
    auto x_axis = [](double lo, double hi) {
        std::string body;
        draw_axes(body, PlotAxis{lo, hi, kPlotLeft, kPlotRight, false}, std::nullopt, "", "", "");
        return body;
    };
    auto labels = [](std::string x_label, std::string y_label, std::string headline) {
        std::string body;
        draw_axes(body, PlotAxis{0, 1, kPlotLeft, kPlotRight, false}, PlotAxis{0, 1, kPlotBottom, kPlotTop, false},
                  x_label, y_label, headline);
        return body;
    };
    auto line = [](std::vector<PlotSeries> series) {
        return draw_line_plot(series, {}, 0, static_cast<double>(series[0].points.size() - 1), "x", "y", std::nullopt,
                              "", "", false, false);
    };
    std::vector<std::string> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back("c" + std::to_string(i));
    std::string checks;  // 40 characters of one em each
    for (int i = 0; i < 40; ++i) checks += "\u2713";
    const std::vector<std::string> eight = {"a", "b", "c", "d", "e", "f", "g", "Conduction losses"};
    std::vector<double> saturating = {0, 25, 50, 75, 100, 125};
    for (double y : ramp(150, 0.001, 24)) saturating.push_back(y);
    const std::vector<Case> cases = {
        // Tick labels at the right end of the x axis.
        {"3.5e+05", x_axis(1.5e5, 3.5e5), {"3.5e+05"}},
        {"0.00035", x_axis(1.5e-4, 3.5e-4), {"0.00035"}},
        {"0.0035", x_axis(1.5e-3, 3.5e-3), {"0.0035"}},
        {"0.035", x_axis(1.5e-2, 3.5e-2), {"0.035"}},
        {"7e+06", x_axis(2e6, 7e6), {"7e+06"}},
        {"3e-08", x_axis(1e-8, 3e-8), {"3e-08"}},
        {"-1.5e-05", x_axis(-3.5e-5, -1.5e-5), {"-1.5e-05"}},
        // Ticks 58 apart: the label before the edge's one is left out.
        {"3.5e+05 after 3e+05", x_axis(5e4, 3.5e5), {"2.5e+05", "3.5e+05"}},
        // An x label over 62 characters, one within 62 but wider than the
        // page, y labels over 34 characters: the words are cut, the unit stays.
        {"long x label",
         labels("Displacement angle of the fundamental current (lagging positive) (rad)", "", ""),
         {"Displacement angle of the fundamental curr... (rad)"}},
        {"wide x label", labels("RMS supply voltage (line-to-line for three-phase) (V)", "", ""),
         {"RMS supply voltage (line-to-line for three-ph...) (V)"}},
        {"long y label", labels("", "Inductor current at the start of the transition (A)", ""),
         {"Inductor current at the sta... (A)"}},
        {"unit in words", labels("", "Junction temperature of each device, kelvin", ""),
         {"Junction temperature of..., kelvin"}},
        {"short labels", labels("Load current (A)", "Output voltage (V)", "Vout = 5 V"),
         {"Load current (A)", "Output voltage (V)", "Vout = 5 V"}},
        // A headline of two parts too wide for the page keeps its first part.
        {"headline", labels("", "", "P_total = 8.727 W;  currents = [21.82, 18.18, 19.5, 20.25, 22.75]"),
         {"P_total = 8.727 W"}},
        // Four legend entries of 22 characters each: shorter names in one row.
        {"legend",
         line({series_of("output_voltage_ripple1", {1, 2}), series_of("output_voltage_ripple2", {2, 3}),
               series_of("output_voltage_ripple3", {3, 4}), series_of("output_voltage_ripple4", {4, 5})}),
         {}},
        // Three long names: the row stays right of the top y tick label.
        {"legend beside the ticks",
         line({series_of("junction_temperature", {0, 1.14e5}), series_of("switching_frequency", {1e5, 2e4}),
               series_of("input_voltage", {5e4, 6e4})}),
         {"1.2e+05"}},
        // Values too wide for 16 bars are left out; a long name on the last
        // of 8 bars thins the category names to every second one.
        {"bar values", draw_bars(sixteen, {BarSeries{"", std::vector<std::optional<double>>(16, -123456.7)}}, {}, "", "", ""),
         {}},
        {"bar categories", draw_bars(eight, {BarSeries{"", std::vector<std::optional<double>>(8, 1.0)}}, {}, "", "", ""),
         {"a", "c", "e", "g"}},
        // A grid of six columns: row names at the left edge, column names at
        // the right.
        {"grid labels", draw_value_grid({{1, 2, 3, 4, 5, 6}}, {"WWMMWWMMWW"}, {"a", "b", "c", "d", "e", "WWWWWWWW"}, ""),
         {"WWWWWWWW"}},
        // Six variables of long names: three to a side of the Karnaugh map.
        {"Karnaugh names",
         draw_karnaugh_map({"input_voltage", "output_current", "duty_cycle", "switching_frequency", "dead_time",
                            "junction_temperature"},
                           std::vector<std::optional<double>>(64, 1.0), std::nullopt, ""),
         {}},
        // A marker label of characters the advance tables do not hold.
        {"marker label",
         draw_line_plot({series_of("a", {1, 2, 3})}, {}, 0, 2, "x", "y", std::pair<double, double>{0, 1},
                        checks, "", false, false),
         {}},
        // Narrow ranges: ticks with more digits, never two alike.
        {"180 +- 1e-4", line({series_of("a", ramp(179.9999, 3e-5, 11))}), {}},
        {"0.9004", line({series_of("a", ramp(0.90035, 1.2e-5, 11))}), {}},
        {"1e17", line({series_of("a", ramp(1e17, 16, 11))}), {}},
        // A saturating curve beside a flat one: its rise stays on the plot.
        {"saturating", line({series_of("steady", ramp(150, 0.001, 30)), series_of("rise", saturating)}), {}},
    };
    for (const Case& c : cases) {
        const std::string page = page_of(c.body);
        for (const std::string& fault : figtest::page_text_faults(page)) ADD_FAILURE() << c.name << ": " << fault;
        for (const std::string& text : c.shown) {
            EXPECT_NE(page.find(">" + xml_escape(text) + "</text>"), std::string::npos) << c.name << ": " << text;
        }
    }
    EXPECT_EQ(cases[7].body.find(">3e+05</text>"), std::string::npos);
    EXPECT_EQ(count_of(cases[7].body, "<line class=\"qvp-g\""), 7u);
    EXPECT_EQ(count_of(cases[7].body, "<text class=\"qvp-t\""), 6u);
    // The curve's every point lies within the plot area.
    const std::string rise = cases.back().body;
    const size_t path = rise.find("<path class=\"qvp-c2\" d=\"");
    ASSERT_NE(path, std::string::npos);
    const std::string d = rise.substr(path + 25, rise.find('"', path + 25) - path - 25);
    for (size_t at = d.find(','); at != std::string::npos; at = d.find(',', at + 1)) {
        const double py = std::stod(d.substr(at + 1));
        EXPECT_TRUE(py >= kPlotTop && py <= kPlotBottom) << py;
    }
}

// Data at the ends of the doubles, whose ranges and differences overflow:
// every coordinate a number, and every point and bar drawn where it belongs.
TEST(PageEdge, LinesAndBarsWhoseSpansOverflow) {
    constexpr double kMax = std::numeric_limits<double>::max();
    auto line = [](std::vector<double> ys, double lo, double hi) {
        PlotSeries s{"", {}};
        for (size_t i = 0; i < ys.size(); ++i) {
            s.points.push_back(PlotPoint{lo + (hi - lo) / 2.0 * static_cast<double>(i), ys[i]});
        }
        if (!std::isfinite(hi - lo)) s.points = {{lo, ys[0]}, {0.0, ys[1]}, {hi, ys[2]}};
        return draw_line_plot({s}, {}, lo, hi, "x", "y", std::nullopt, "", "", false, false);
    };
    auto bars = [](std::vector<std::optional<double>> values) {
        return draw_bars({"a", "b", "c"}, {BarSeries{"", std::move(values)}}, {}, "", "", "");
    };
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> shown;  // in the body
    };
    const std::vector<Case> cases = {
        {"line of +-1e308", line({-1e308, 1e308, 0}, 0, 2), {"d=\"M96.0,"}},
        // The x range as given, as for any range of finite width.
        {"line over x +-1e308", line({1, 2, 3}, -1e308, 1e308), {"d=\"M96.0,265.5 L300.0,161.0 L504.0,56.5\""}},
        // Ranges held at +-DBL_MAX, the pen lifted where the sign of y flips.
        {"line at the largest doubles", line({-kMax, kMax, 0}, -kMax, kMax), {"d=\"M96.0,278.0 M300.0,44.0 L504.0,161.0\""}},
        {"line of 1 and 1.7e308 (logarithmic)", line({1, 1.7e308, 10}, 0, 2), {"d=\"M96.0,"}},
        {"bars of +-1e308", bars({1e308, -1e308, 0.0}),
         {"y=\"56.5\" width=\"59.0\" height=\"104.5\"", "y=\"161.0\" width=\"59.0\" height=\"104.5\""}},
        {"bars of 1 and 1.7e308 (logarithmic)", bars({1.0, 1.7e308, 10.0}), {}},
    };
    for (const Case& c : cases) {
        for (const std::string& fault : figtest::page_text_faults(page_of(c.body))) ADD_FAILURE() << c.name << ": " << fault;
        for (const std::string& text : c.shown) EXPECT_NE(c.body.find(text), std::string::npos) << c.name << ": " << text;
    }
    // Every point of the lines drawn, none dropped as no position.
    for (size_t i = 0; i < 4; ++i) {
        const size_t at = cases[i].body.find(" d=\"");
        ASSERT_NE(at, std::string::npos) << cases[i].name;
        const std::string d = cases[i].body.substr(at, cases[i].body.find("\"/>", at) - at);
        EXPECT_EQ(count_of(d, "M") + count_of(d, "L"), 3u) << cases[i].name << d;
    }
    for (size_t i = 4; i < 6; ++i) EXPECT_EQ(count_of(cases[i].body, "<rect class=\"qvp-b"), 3u) << cases[i].name;
}

TEST(PageEdge, TextWidthsAndFittedLabels) {
    // DejaVu advance widths: digits 1303/2048 em in Sans, every character
    // 1233/2048 em in Mono; a character outside the tables counts one em.
    EXPECT_DOUBLE_EQ(text_width("00", FigureFace::Sans, 2048), 2 * 1303.0);
    EXPECT_DOUBLE_EQ(text_width("0W", FigureFace::Mono, 2048), 2 * 1233.0);
    EXPECT_DOUBLE_EQ(text_width("\u03A9", FigureFace::Bold, 2048), 1741.0);
    EXPECT_DOUBLE_EQ(text_width("\u4E2D", FigureFace::Sans, 10), 10.0);
    EXPECT_DOUBLE_EQ(text_width("", FigureFace::Sans, 10), 0.0);
    struct Case {
        const char* text;
        uint64_t limit;
        double room;
        const char* fitted;
    };
    const Case cases[] = {
        {"Output voltage (V)", 34, 1000, "Output voltage (V)"},
        {"Output voltage of the converter (V)", 20, 1000, "Output voltag... (V)"},
        {"Output voltage of the converter", 20, 1000, "Output voltage of..."},
        {"Current in each device, amperes", 20, 1000, "Current..., amperes"},
        // A tail that leaves no room is cut with the rest.
        {"Current, amperes", 12, 1000, "Current,..."},
        {"Ratio (magnitude of the gain between the two ports)", 20, 1000, "Ratio (magnitude...)"},
        {"Gain (V)", 34, 30, "G..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_label(c.text, c.limit, FigureFace::Sans, 15, c.room), c.fitted) << c.text;
    }
}

// The grid lines of a body: x1, y1, x2, y2 each.
std::vector<std::array<double, 4>> grid_lines(const std::string& body) {
    std::vector<std::array<double, 4>> out;
    constexpr std::string_view kLine = "<line class=\"qvp-g\"";
    for (size_t at = body.find(kLine); at != std::string::npos; at = body.find(kLine, at + 1)) {
        std::array<double, 4> l{};
        std::sscanf(body.c_str() + at, "<line class=\"qvp-g\" x1=\"%lf\" y1=\"%lf\" x2=\"%lf\" y2=\"%lf\"", &l[0], &l[1],
                    &l[2], &l[3]);
        out.push_back(l);
    }
    return out;
}

// The x of each shading rectangle (class qvp-s..., the plot's full height)
// and its right end.
std::vector<std::pair<double, double>> shade_rects(const std::string& body) {
    std::vector<std::pair<double, double>> out;
    constexpr std::string_view kRect = "<rect class=\"qvp-s";
    for (size_t at = body.find(kRect); at != std::string::npos; at = body.find(kRect, at + 1)) {
        double x = 0, w = 0, h = 0;
        const char* p = body.c_str() + body.find(" x=", at);
        if (std::sscanf(p, " x=\"%lf\" y=\"44\" width=\"%lf\" height=\"%lf\"", &x, &w, &h) == 3 && h == 234) {
            out.emplace_back(x, x + w);
        }
    }
    return out;
}

TEST(LinePlot, RegionLegendShowsTheColoursOfItsRegions) {
    // "stable" over the left half, "unstable" over the right; the legend's
    // rows take 104..176 across (or as far from the right edge) and 245..270
    // down (or 51..76 at the top).
    const std::vector<RegionMark> marks = {{0, "stable"}, {1, "stable"}, {2, "unstable"}, {3, "unstable"}, {4, "unstable"}};
    auto line = [](std::vector<std::pair<double, double>> points) {
        PlotSeries s{"y", {}};
        for (auto [x, y] : points) s.points.push_back({x, y});
        return s;
    };
    struct Case {
        const char* name;
        PlotSeries series;
        std::optional<std::pair<double, double>> marked;
        bool right, lower;  // the corner the legend takes
    };
    const std::vector<Case> cases = {
        {"flat across the middle", line({{0, 1}, {4, 1}}), std::nullopt, false, true},
        {"rising through the lower left", line({{0, 0}, {4, 4}}), std::nullopt, true, true},
        {"along the bottom", line({{0, 0}, {2, 10}, {4, 0}}), std::nullopt, false, false},
        {"along the bottom, up at the left", line({{0, 0}, {0.25, 10}, {0.5, 0}, {4, 0}}), std::nullopt, true, false},
        {"through every corner", line({{0, 0}, {0.25, 10}, {0.5, 0}, {3.5, 0}, {3.75, 10}, {4, 0}}), std::nullopt,
         false, true},
        // The marked label in the lower right: the legend goes where no text is.
        {"rising, marked low at the right", line({{0, 0}, {4, 4}}), std::pair<double, double>{3.9, 0.2}, false, false},
    };
    for (const Case& c : cases) {
        const std::string body =
            draw_line_plot({c.series}, marks, 0, 4, "x", "y", c.marked, c.marked ? "y = 0.2" : "", "", false, false);
        for (const std::string& fault : figtest::page_text_faults(page_of(body))) ADD_FAILURE() << c.name << ": " << fault;
        const double left = c.right ? 423.8 : 104.0;
        const double top = c.lower ? 245.0 : 51.0;
        char swatch[96];
        std::snprintf(swatch, sizeof swatch, "<rect class=\"qvp-s\" x=\"%s\" y=\"%g\" width=\"12\" height=\"10\"/>",
                      c.right ? "423.8" : "104", top);
        EXPECT_NE(body.find(swatch), std::string::npos) << c.name << ": " << body;
        // Neither grid lines nor a shading rectangle reach into the rows;
        // the shades under them are cut around them.
        const double right = left + 72.0;
        const double bottom = top + 26.0;
        for (const auto& [x1, y1, x2, y2] : grid_lines(body)) {
            const bool crosses = x1 == x2 ? x1 > left && x1 < right && y1 < bottom && y2 > top
                                          : y1 > top && y1 < bottom && x1 < right && x2 > left;
            EXPECT_FALSE(crosses) << c.name << ": grid line " << x1 << "," << y1 << " " << x2 << "," << y2;
        }
        for (const auto& [x1, x2] : shade_rects(body)) {
            EXPECT_FALSE(x1 < right && x2 > left) << c.name << ": shade " << x1 << ".." << x2;
        }
        EXPECT_EQ(count_of(body, "fill-rule=\"evenodd\""), 1u) << c.name;
    }
}

TEST(PlotFrame, TickLabelsOfOneAxisKeepApart) {
    // Labels about as wide as the spacing of their ticks are written on
    // every second tick; every tick keeps its grid line.
    struct Case {
        double lo, hi;
        size_t ticks, labels;
    };
    const Case cases[] = {
        {2.5e-5, 1.75e-4, 7, 4},   // 4e-05, 8e-05, 0.00012, 0.00016 of 4e-05 .. 0.00016
        {5e6, 1.9e7, 7, 4},        // 6e+06, 1e+07, 1.4e+07, 1.8e+07 of 6e+06 .. 1.8e+07
        {0, 10, 6, 6},             // short labels: every tick
    };
    for (const Case& c : cases) {
        std::string body;
        draw_axes(body, PlotAxis{c.lo, c.hi, kPlotLeft, kPlotRight, false}, std::nullopt, "", "", "");
        for (const std::string& fault : figtest::page_text_faults(page_of(body))) {
            ADD_FAILURE() << c.lo << ".." << c.hi << ": " << fault;
        }
        EXPECT_EQ(count_of(body, "<line class=\"qvp-g\""), c.ticks) << c.lo << ".." << c.hi;
        EXPECT_EQ(count_of(body, "<text class=\"qvp-t\""), c.labels) << c.lo << ".." << c.hi;
    }
}

TEST(PlotFrame, YTickLabelsClearOfTheAxisLabel) {
    auto plot = [](const std::vector<double>& ys, std::string_view y_label) {
        return draw_line_plot({series_of("a", ys)}, {}, 0, static_cast<double>(ys.size() - 1), "x", y_label, std::nullopt,
                              "", "", false, false);
    };
    struct Case {
        const char* name;
        std::string body;
        const char* style;  // the font size of the y tick labels, none for the class's own
    };
    const std::vector<Case> cases = {
        // Labels of 4 digits, 9 characters: drawn at 12 px beside a label, at 14 px without one.
        {"0.0001305", plot(ramp(0.0001302, 0.0000001, 8), "Tank voltage gain"), "font-size:12px"},
        {"0.0001305 without a y label", plot(ramp(0.0001302, 0.0000001, 8), ""), nullptr},
        {"short labels", plot(ramp(0, 1, 8), "Tank voltage gain"), nullptr},
        // Flat to its 8th digit: opened so that the curve reads flat, under short labels.
        {"1.0000002", plot(ramp(1.00000015, 1e-8, 11), "AC-to-DC resistance factor"), nullptr},
        {"1.000000005", plot(ramp(1.000000005, 1e-9, 11), "Rac/Rdc"), nullptr},
        // Labels of few digits but many characters: drawn smaller.
        {"-1.25e-300", plot(ramp(-1.3e-300, 2e-302, 11), "Charge (C)"), "font-size:"},
    };
    for (const Case& c : cases) {
        for (const std::string& fault : figtest::page_text_faults(page_of(c.body))) ADD_FAILURE() << c.name << ": " << fault;
        if (c.style) {
            EXPECT_NE(c.body.find(c.style), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(c.body.find("style="), std::string::npos) << c.name;
        }
    }
    // The flat curves lie on one row of the plot.
    for (size_t i = 3; i < 5; ++i) {
        const std::string& body = cases[i].body;
        const size_t at = body.find("<path class=\"qvp-c\" d=\"");
        ASSERT_NE(at, std::string::npos) << cases[i].name;
        const std::string d = body.substr(at + 23, body.find('"', at + 23) - at - 23);
        EXPECT_EQ(count_of(d, ",161.0"), 11u) << cases[i].name << ": " << d;
    }
}

TEST(PlotFrame, LegendEntriesByTheirDrawnWidths) {
    // A name that would come within 2 pixels of the next swatch moves the
    // entries before it left, 6 pixels past its drawn end: MOSFET is 53.3
    // pixels wide, Tj_max 46.4 (room for 48); narrower names keep their places.
    std::string body;
    draw_legend(body, {{"MOSFET", "qvp-b"}, {"Ts", "qvp-b2"}});
    for (const std::string& fault : figtest::page_text_faults(page_of(body))) ADD_FAILURE() << fault;
    std::string heat_sink;
    draw_legend(heat_sink, {{"Tj_max", "qvp-b"}, {"Ts", "qvp-b2"}});
    EXPECT_NE(heat_sink.find("<rect class=\"qvp-b\" x=\"399.6\""), std::string::npos) << heat_sink;
    std::string narrow;
    draw_legend(narrow, {{"ill", "qvp-b"}, {"if", "qvp-b2"}});
    EXPECT_EQ(narrow, "<rect class=\"qvp-b2\" x=\"468.0\" y=\"28\" width=\"12\" height=\"10\"/><text class=\"qvp-lt\" "
                      "x=\"484.0\" y=\"37\">if</text><rect class=\"qvp-b\" x=\"425.0\" y=\"28\" width=\"12\" "
                      "height=\"10\"/><text class=\"qvp-lt\" x=\"441.0\" y=\"37\">ill</text>");
}

// The values of a plot a few ulps apart, at the ends of the doubles and
// among the subnormals: ranges whose ends differ, ticks on the plot, every
// coordinate a number, for the y values, for the x range and for a list of
// more than 40 entries.
TEST(PageEdge, RangesAFewUlpsWideOrAtTheEndsOfTheDoubles) {
    constexpr double kMax = std::numeric_limits<double>::max();
    const double bases[] = {1, 1e6, 1e-300, 5e-324, 2e-323, 1.7e308, -1.7e308, kMax, -kMax};
    // `ulps` steps away from zero, toward it from the largest doubles.
    auto step = [](double v, int ulps) {
        const double toward = std::fabs(v) == std::numeric_limits<double>::max() ? 0.0 : std::copysign(HUGE_VAL, v);
        for (int i = 0; i < ulps; ++i) v = std::nextafter(v, toward);
        return v;
    };
    auto ticks_on_the_plot = [](const std::string& name, const std::string& body) {
        size_t across = 0;
        size_t down = 0;
        for (const auto& [x1, y1, x2, y2] : grid_lines(body)) {
            if (x1 == x2) {
                ++across;
                EXPECT_TRUE(x1 >= kPlotLeft && x1 <= kPlotRight) << name << ": x tick at " << x1;
            } else {
                ++down;
                EXPECT_TRUE(y1 >= kPlotTop && y1 <= kPlotBottom) << name << ": y tick at " << y1;
            }
        }
        EXPECT_GE(across, 2u) << name;
        EXPECT_GE(down, 2u) << name;
        EXPECT_GE(count_of(body, "<text class=\"qvp-t\""), 4u) << name;
    };
    for (double base : bases) {
        for (int ulps : {0, 1, 2, 3, 5}) {
            const double other = step(base, ulps);
            char name[96];
            std::snprintf(name, sizeof name, "%.17g and %d ulps", base, ulps);
            // y values
            PlotSeries ys{"", {{0, base}, {1, other}, {2, base}}};
            const std::string y_body = draw_line_plot({ys}, {}, 0, 2, "x", "y", std::pair<double, double>{1, other},
                                                      "y", "", false, false);
            // an x range
            PlotSeries xs{"", {{std::min(base, other), 1}, {std::max(base, other), 2}}};
            const std::string x_body = draw_line_plot({xs}, {}, std::min(base, other), std::max(base, other), "x", "y",
                                                      std::nullopt, "", "", false, false);
            // a list of 41 entries
            std::string list = "[";
            for (int i = 0; i < 41; ++i) {
                char v[40];
                std::snprintf(v, sizeof v, "%s%.17g", i ? ", " : "", i % 2 ? other : base);
                list += v;
            }
            FigureContext context;
            context.rows = {OutputRow{"v", "", "", json_parse(list + "]").value()}};
            const std::optional<DrawnFigure> entries = draw_list_entries(context);
            ASSERT_TRUE(entries) << name;
            const std::vector<std::pair<std::string, std::string>> bodies = {
                {std::string(name) + " (y)", y_body}, {std::string(name) + " (x)", x_body},
                {std::string(name) + " (list)", entries->body}};
            for (const auto& [what, body] : bodies) {
                for (const std::string& fault : figtest::page_text_faults(page_of(body))) {
                    ADD_FAILURE() << what << ": " << fault;
                }
                ticks_on_the_plot(what, body);
                EXPECT_NE(body.find(" d=\"M"), std::string::npos) << what;
            }
        }
    }
}

}  // namespace
