// Bar charts, grids of signed values and the figures of computed values:
// bars of an object output, side-by-side bars, list entries, points and
// vectors in the plane, drawn from hand-made answers.
#include "figure_page_check.hpp"
#include "figures_plots.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace qv;

namespace {

size_t count_of(std::string_view s, std::string_view what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

BarSeries series_of(std::vector<double> values, std::string name = "") {
    BarSeries s{std::move(name), {}};
    for (double v : values) s.values.push_back(v);
    return s;
}

// What keeps the body, written as a page, from being read.
std::vector<std::string> faults_of(const std::string& body) {
    std::vector<Figure> list;
    write_figure_page("", "t", list, DrawnFigure{"t", body, "c"});
    return figtest::page_text_faults(list.at(0).svg);
}

std::vector<std::string> names(size_t n) {
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back("category" + std::to_string(i + 1));
    return out;
}

TEST(BarChart, AxisWidthsAndValueLabels) {
    // 1, 2, 3: a linear axis from -0.18 to 3.18, bars 60 wide (drawn 59.0), labels above.
    const std::string body = draw_bars({"a", "b", "c"}, {series_of({1, 2, 3})}, {}, "", "", "");
    EXPECT_NE(body.find("<rect class=\"qvp-b\" x=\"134.0\" y=\"195.8\" width=\"59.0\" height=\"69.6\"/>"
                        "<text class=\"qvp-bt\" x=\"164.0\" y=\"191.8\" text-anchor=\"middle\">1</text>"
                        "<text class=\"qvp-t\" x=\"164.0\" y=\"298\" text-anchor=\"middle\">a</text>"),
              std::string::npos);
    EXPECT_EQ(count_of(body, "class=\"qvp-bt\""), 3u);
    // 1 and 1e5: log scale, both bars from y 278 (their bottom edges there); 1 and 1e4: linear.
    const std::string log_body = draw_bars({"a", "b"}, {series_of({1, 1e5})}, {}, "", "", "");
    EXPECT_EQ(count_of(log_body, "height=\"") - count_of(log_body, "height=\"234\""), 2u);
    EXPECT_NE(log_body.find(">1e+05</text>"), std::string::npos);
    size_t bars = 0;
    for (size_t at = log_body.find("<rect class=\"qvp-b\""); at != std::string::npos;
         at = log_body.find("<rect class=\"qvp-b\"", at + 1)) {
        const double top = std::stod(log_body.substr(log_body.find(" y=\"", at) + 4));
        const double height = std::stod(log_body.substr(log_body.find(" height=\"", at) + 9));
        EXPECT_NEAR(top + height, 278.0, 0.1) << log_body.substr(at, 80);
        ++bars;
    }
    EXPECT_EQ(bars, 2u);
    const std::string lin = draw_bars({"a", "b"}, {series_of({1, 1e4})}, {}, "", "", "");
    EXPECT_NE(lin.find(">0</text>"), std::string::npos);  // zero is a tick of the linear axis
    // All zeros: hairlines at the zero line of -1.12..1.12.
    const std::string zeros = draw_bars({"a", "b"}, {series_of({0, 0})}, {}, "", "", "");
    EXPECT_EQ(count_of(zeros, "y=\"161.0\" width=\"59.0\" height=\"0.5\""), 2u);
    // A negative bar hangs from zero; its label sits 13 below it, or above
    // the zero line when there it would cross the frame's bottom line.
    const std::string neg = draw_bars({"a", "b"}, {series_of({2, -1})}, {}, "", "", "");
    EXPECT_NE(neg.find("height=\"69.6\"/><text class=\"qvp-bt\" x=\"402.0\" y=\"191.8\""), std::string::npos);
    const std::string neg3 = draw_bars({"a", "b"}, {series_of({2, -3})}, {}, "", "", "");
    EXPECT_NE(neg3.find("<text class=\"qvp-bt\" x=\"402.0\" y=\"136.1\""), std::string::npos) << neg3;
    EXPECT_EQ(draw_bars({}, {series_of({1})}, {}, "", "", ""), "");
    EXPECT_EQ(draw_bars({"a"}, {BarSeries{"", {std::nullopt}}}, {}, "", "", ""), "");
}

TEST(BarChart, LabelsHighlightsAndLegend) {
    // Twenty categories: cut to 6 characters, every third one labelled (the
    // labels are wider than two slots), no value labels.
    std::vector<double> twenty(20, 1.0);
    const std::string many = draw_bars(names(20), {series_of(twenty)}, {}, "", "", "");
    EXPECT_EQ(count_of(many, "class=\"qvp-t\" x=") - count_of(many, "text-anchor=\"end\""), 7u);
    EXPECT_NE(many.find(">cat...</text>"), std::string::npos);
    EXPECT_EQ(count_of(many, "qvp-bt"), 0u);
    // Highlight 2 of 5 with one series; ignored with two series.
    const std::string one = draw_bars(names(5), {series_of({1, 2, 3, 4, 5})}, {2}, "", "", "");
    EXPECT_EQ(count_of(one, "class=\"qvp-b\""), 1u);
    EXPECT_EQ(count_of(one, "class=\"qvp-b4\""), 4u);
    const std::string two = draw_bars(names(5), {series_of({1, 2, 3, 4, 5}, "p"), series_of({1, 2, 3, 4, 5}, "q")},
                                      {2}, "", "", "");
    EXPECT_EQ(count_of(two, "class=\"qvp-b\""), 6u);  // five bars and the legend swatch
    EXPECT_EQ(count_of(two, "class=\"qvp-b2\""), 6u);  // five bars and the legend swatch
    // Five series: the fifth takes the first class again; the legend shows four.
    std::vector<BarSeries> five;
    for (int i = 0; i < 5; ++i) five.push_back(series_of({1, 2}, "s" + std::to_string(i)));
    const std::string body5 = draw_bars({"a", "b"}, five, {}, "", "", "");
    EXPECT_EQ(count_of(body5, "class=\"qvp-lt\""), 4u);
    EXPECT_EQ(body5.find(">s0</text>"), std::string::npos);
    // Value labels for 3 series in 4 categories (12), not in 6 (18).
    std::vector<BarSeries> three = {series_of({1, 2, 3, 4, 5, 6}, "a"), series_of({1, 2, 3, 4, 5, 6}, "b"),
                                    series_of({1, 2, 3, 4, 5, 6}, "c")};
    EXPECT_GT(count_of(draw_bars(names(4), three, {}, "", "", ""), "qvp-bt"), 0u);
    EXPECT_EQ(count_of(draw_bars(names(6), three, {}, "", "", ""), "qvp-bt"), 0u);
}

TEST(BarChart, ValueAndCategoryLabelsStayReadable) {
    // Junction temperatures of twelve devices on one heat sink: Ta + P (Rjc
    // + Rcs) + Rsa times the total power.
    const std::vector<double> power = {151.25, 22.88, 82.90, 48.00, 197.01, 97.61,
                                       100.44, 135.14, 29.82, 79.80, 9.19, 139.72};
    double total = 0;
    for (double p : power) total += p;
    BarSeries junction{"", {}};
    for (double p : power) junction.values.push_back(359.48 + p * (0.1019 + 0.0176) + 0.2386 * total);
    // Eleven devices sharing 40 A in inverse proportion to their resistances.
    const std::vector<double> resistance = {10, 12, 11, 13, 9, 10.5, 12.5, 11.5, 10.2, 9.8, 12.2};
    double conductance = 0;
    for (double r : resistance) conductance += 1 / r;
    BarSeries current{"", {}};
    for (double r : resistance) current.values.push_back(40 / r / conductance);
    std::vector<std::string> long_names;
    for (int i = 0; i < 14; ++i) long_names.push_back("phase current " + std::to_string(i));
    struct Case {
        const char* name;
        std::vector<std::string> categories;
        std::vector<BarSeries> series;
        size_t value_labels;  // how many bars keep their value
    };
    const std::vector<Case> cases = {
        // Only the three-character values fit a 34-pixel slot.
        {"twelve junction temperatures", names(12), {junction}, 3},
        {"eleven device currents", names(11), {current}, 0},
        // The label of a bar reaching the bottom stands above the zero line.
        {"a negative bar down to the frame", {"a", "b"}, {series_of({2, -3})}, 2},
        // On a logarithmic axis the tallest bar leaves no room above it.
        {"a tall bar on a log axis", {"a", "b"}, {series_of({1.2e-5, 1})}, 1},
        // Labels of six characters every other slot of 29 pixels would touch.
        {"fourteen long category names", long_names, {series_of(std::vector<double>(14, 1.0))}, 14},
        {"two series of four-digit values", names(8),
         {series_of({123.4, 234.5, 345.6, 456.7, 567.8, 678.9, 789.1, 891.2}, "p"),
          series_of({1, 2, 3, 4, 5, 6, 7, 8}, "q")},
         8},
    };
    for (const Case& c : cases) {
        const std::string body = draw_bars(c.categories, c.series, {}, "", "Value", "");
        for (const std::string& fault : faults_of(body)) ADD_FAILURE() << c.name << ": " << fault;
        EXPECT_EQ(count_of(body, "class=\"qvp-bt\""), c.value_labels) << c.name;
    }
}

TEST(ValueGrid, MatricesAndCells) {
    auto m = [](std::string_view text) { return json_matrix(json_parse(text).take()); };
    EXPECT_EQ(m("[[1, 2], [3, 4]]"), (std::vector<std::vector<double>>{{1, 2}, {3, 4}}));
    for (const char* bad : {"[[1, 2], [3]]", "[]", "[[]]", "[[\"1\"]]", "[[1e999]]", "[1, 2]"}) {
        EXPECT_FALSE(m(bad)) << bad;
    }
    std::string rows41 = "[";
    for (int i = 0; i < 41; ++i) rows41 += i ? ",[1]" : "[1]";
    EXPECT_FALSE(m(rows41 + "]"));

    // 3 x 3: cells of 70 from x 202, values written with font size 14.
    const std::string g = draw_value_grid({{-2, 1, 0}, {1, 1, 1}, {std::nan(""), 1, 1}}, {"r1", "r2", "r3"},
                                          {"c1", "c2", "c3"}, "");
    // A cell shaded at 0.5 or more keeps a clear plate around its value: the
    // shade is drawn above, below, left and right of the text.
    EXPECT_NE(g.find("<rect class=\"qvp-hn\" x=\"202.0\" y=\"52.0\" width=\"69.0\" height=\"27.3\" "
                     "fill-opacity=\"0.90\"/><rect class=\"qvp-hn\" x=\"202.0\" y=\"97.3\" width=\"69.0\" "
                     "height=\"23.7\" fill-opacity=\"0.90\"/><rect class=\"qvp-hn\" x=\"202.0\" y=\"79.3\" "
                     "width=\"24.6\" height=\"18.0\" fill-opacity=\"0.90\"/><rect class=\"qvp-hn\" x=\"247.4\" "
                     "y=\"79.3\" width=\"23.6\" height=\"18.0\" fill-opacity=\"0.90\"/><text class=\"qvp-ht\" "
                     "x=\"237.0\" y=\"91.9\" text-anchor=\"middle\" font-size=\"14\">-2</text>"),
              std::string::npos);
    EXPECT_EQ(count_of(g, "fill-opacity=\"0.51\"/>"), 4u * 6u);
    EXPECT_NE(g.find("fill-opacity=\"0.12\"/>"), std::string::npos);
    EXPECT_NE(g.find("<rect class=\"qvp-f\" x=\"202.0\" y=\"192.0\" width=\"70.0\" height=\"70.0\"/>"),
              std::string::npos);
    EXPECT_EQ(count_of(g, "text-anchor=\"end\" font-size=\"12\""), 3u);
    // 12 x 13 writes no values; 40 x 40 labels every third row and column with 2 characters.
    std::vector<std::vector<double>> big(12, std::vector<double>(13, 1.0));
    EXPECT_EQ(count_of(draw_value_grid(big, {}, {}, ""), "qvp-ht"), 0u);
    std::vector<std::vector<double>> huge(40, std::vector<double>(40, 1.0));
    std::vector<std::string> labels(40, "label");
    const std::string h = draw_value_grid(huge, labels, labels, "");
    EXPECT_EQ(count_of(h, "text-anchor=\"end\""), 14u);
    EXPECT_EQ(count_of(h, ">..</text>"), 14u);
}

TEST(ValueGrid, ValuesFitTheirCellsAndReadOnDeepShades) {
    // 6 x 6 of numbers near 1e15 and of both signs: cells of 42.3, values
    // of "1e+15" written smaller, every deep cell's value on a clear plate.
    std::vector<std::vector<double>> big(6, std::vector<double>(6));
    for (size_t i = 0; i < 6; ++i) {
        for (size_t j = 0; j < 6; ++j) big[i][j] = (i + j) % 3 == 0 ? -1.001e15 : 1.001e15 * (0.2 + 0.1 * j);
    }
    std::vector<std::string> labels = {"first row", "second", "third", "fourth", "fifth", "sixth row"};
    // 12 x 12 of small fractions: cells of 21.2, too narrow for "-0.125" at
    // any size, which is left out; "0.5" still fits.
    std::vector<std::vector<double>> small(12, std::vector<double>(12, 0.5));
    small[3][4] = -0.125;
    struct Case {
        const char* name;
        std::vector<std::vector<double>> rows;
        std::vector<std::string> labels;  // of the rows and of the columns, as many as each has
        std::vector<std::string> shown;   // each drawn as a whole text
    };
    // 16 rows of 40 columns: cells of 9.85, every second row labelled; long
    // column labels thinned until they stand apart.
    std::vector<std::vector<double>> wide(16, std::vector<double>(40, 1.0));
    std::vector<std::string> many(40, "label");
    const std::vector<Case> cases = {
        {"6 x 6 near 1e15", big, labels, {">-1e+15</text>", ">7.01e+14</text>"}},
        {"16 x 40 with labels", wide, many, {">label</text>"}},
        {"12 x 12 of fractions", small, {}, {">0.5</text>"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> row_labels(c.labels.begin(),
                                                  c.labels.begin() + std::min(c.labels.size(), c.rows.size()));
        const std::string body = draw_value_grid(c.rows, row_labels, c.labels, "");
        for (const std::string& fault : faults_of(body)) ADD_FAILURE() << c.name << ": " << fault;
        for (const std::string& text : c.shown) EXPECT_NE(body.find(text), std::string::npos) << c.name << ": " << text;
    }
    EXPECT_EQ(draw_value_grid(small, {}, {}, "").find(">-0.125</text>"), std::string::npos);
}

OutputRow row(std::string name, std::string unit, std::string meaning, std::string_view json) {
    return OutputRow{std::move(name), std::move(unit), std::move(meaning), json_parse(json).take()};
}

TEST(NamedValues, TitlesDictBarsAndSideBySide) {
    EXPECT_EQ(computed_title("THE SUM"), "THE SUM, as computed");
    EXPECT_EQ(computed_title("the output power"), "The output power, as computed");
    EXPECT_EQ(computed_title("Efficiency"), "The computed efficiency");
    EXPECT_EQ(computed_title("RMS current"), "The computed RMS current");
    EXPECT_EQ(computed_title(std::string(80, 'x')), "The computed " + std::string(67, 'x') + "...");

    FigureContext c;
    c.rows = {row("P", "W", "power", "10"), row("Q", "W", "", "5"), row("I", "A", "current", "2"),
              row("z", "", "", R"({"re": 1, "im": 2})"), row("h", "1", "harmonics", R"({"h1": 1, "h3": 0.3, "t": "x"})")};
    std::optional<DrawnFigure> side = draw_side_by_side(c, 2);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->title, "The computed values side by side");
    EXPECT_EQ(side->caption, "Every answer of one unit for your inputs: P (power) = 10; Q (Q) = 5.");
    EXPECT_NE(side->body.find(">Value (W)</text>"), std::string::npos);
    std::optional<DrawnFigure> dict = draw_dict_bars(c, 2);
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->title, "The computed harmonics");
    EXPECT_EQ(dict->caption, "Harmonics for your inputs: h1 1, h3 0.3.");

    FigureContext two;
    two.rows = {row("P", "W", "power", "10"), row("I", "A", "current", "2"),
                row("d", "", "", R"({"a": 1, "b": "x", "c": null})")};
    EXPECT_FALSE(draw_side_by_side(two, 2));
    std::optional<DrawnFigure> single = draw_side_by_side(two, 1);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->title, "The computed power");
    EXPECT_EQ(single->caption, "The answer for your inputs: P (power) = 10.");
    EXPECT_FALSE(draw_dict_bars(two, 2));
    EXPECT_TRUE(draw_dict_bars(two, 1));

    FigureContext fifteen;
    for (int i = 0; i < 15; ++i) fifteen.rows.push_back(row("k" + std::to_string(i), "1", "", "1.5"));
    std::optional<DrawnFigure> dimensionless = draw_side_by_side(fifteen, 2);
    ASSERT_TRUE(dimensionless);
    EXPECT_NE(dimensionless->body.find(">Value</text>"), std::string::npos);
    EXPECT_EQ(count_of(dimensionless->caption, " = 1.5"), 12u);
}

TEST(ListEntries, AgainstARisingListOrEveryEntry) {
    FigureContext c;
    c.rows = {row("f", "Hz", "", "[1, 2, 3, 4]"), row("a", "", "", "[0.5, 0.25, 0.125, 0.0625]")};
    std::optional<DrawnFigure> rising = draw_list_entries(c);
    ASSERT_TRUE(rising);
    EXPECT_EQ(rising->title, "A against F");
    EXPECT_EQ(rising->caption, "The computed a plotted against f (4 points, from your inputs).");
    EXPECT_EQ(count_of(rising->body, "r=\"3.5\""), 4u);

    c.rows = {row("f", "A", "", "[1, 2, 3, 4]"), row("a", "A", "", "[1, 2, 3, 4]")};
    std::optional<DrawnFigure> both = draw_list_entries(c);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->title, "The computed f, a");
    EXPECT_EQ(both->caption, "Every entry of f, a as computed for your inputs (4 entries, f first: 1, 2, 3, 4).");

    c.rows = {row("x", "", "", "[1, 3, 2, 5, 4]"), row("names", "", "", R"(["alpha", "beta", "gamma", "delta", "an epsilon text"])")};
    std::optional<DrawnFigure> labelled = draw_list_entries(c);
    ASSERT_TRUE(labelled);
    EXPECT_NE(labelled->body.find(">an epsi...</text>"), std::string::npos);
    EXPECT_EQ(labelled->title, "The computed X");

    c.rows = {row("x", "", "", "[1, 3, 2, 5, 4, 6, 7, 8, 9, 10, 11, 12]")};
    EXPECT_EQ(draw_list_entries(c)->caption,
              "Every entry of x as computed for your inputs (12 entries: 1, 3, 2, 5, 4, 6, 7, 8, ...).");
    std::string long_list = "[1";
    for (int i = 2; i <= 41; ++i) long_list += ", " + std::to_string(i % 7);
    c.rows = {row("x", "", "", long_list + "]")};
    std::optional<DrawnFigure> line = draw_list_entries(c);
    ASSERT_TRUE(line);
    EXPECT_NE(line->body.find("<path class=\"qvp-c\""), std::string::npos);
    EXPECT_EQ(count_of(line->body, "<rect class=\"qvp-b"), 0u);

    c.rows = {row("Vout1", "V", "", "[1.5, 2]"), row("Vout2", "V", "", "[2.5, 3]"), row("Vout3", "V", "", "[3.5, 4]"),
              row("Vout4", "V", "", "[4.5, 5]")};
    std::optional<DrawnFigure> group = draw_list_entries(c);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->caption,
              "Every entry of Vout1, Vout2, Vout3 as computed for your inputs (2 entries, Vout1 first: 1.5, 2).");
    EXPECT_NE(group->body.find(">Value (V)</text>"), std::string::npos);

    c.rows = {row("x", "", "", "[1]"), row("y", "", "", "[1, null]")};
    EXPECT_FALSE(draw_list_entries(c));
}

TEST(HeatMap, ThinValues) {
    std::vector<double> v;
    for (int i = 0; i < 65; ++i) v.push_back(i);
    EXPECT_EQ(thin_values(v, 11), (std::vector<double>{0, 6, 12, 19, 25, 32, 38, 44, 51, 57, 64}));
    EXPECT_EQ(thin_values({1, 2, 3}, 5), (std::vector<double>{1, 2, 3}));
}

}  // namespace
