// The page checker the figure tests read pages with: small hand-written
// pages, one fault each, and a clean page that stays clean.
#include "figure_page_check.hpp"
#include "figures_svg.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace qv;
using namespace qv::figtest;

namespace {

std::string page_of(std::string body) {
    std::vector<Figure> list;
    write_figure_page("", "t", list, DrawnFigure{"T", std::move(body), ""});
    return list.at(0).svg;
}

std::string x_tick(const char* x, const char* label) {
    return std::string("<line class=\"qvp-g\" x1=\"") + x + "\" y1=\"44\" x2=\"" + x +
           "\" y2=\"278\"/><text class=\"qvp-t\" x=\"" + x + "\" y=\"298\" text-anchor=\"middle\">" + label + "</text>";
}

std::string y_tick(const char* y, const char* label) {
    char base[16];
    std::snprintf(base, sizeof base, "%.1f", std::stod(y) + 5);
    return std::string("<line class=\"qvp-g\" x1=\"96\" y1=\"") + y + "\" x2=\"504\" y2=\"" + y +
           "\"/><text class=\"qvp-t\" x=\"90\" y=\"" + base + "\" text-anchor=\"end\">" + label + "</text>";
}

const std::string kFrame = "<rect class=\"qvp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>";
const std::string kYLabel =
    "<text class=\"qvp-l\" transform=\"translate(16,161.0) rotate(-90)\" text-anchor=\"middle\">Voltage (V)</text>";

// A page of every kind of text, each clear of the others.
std::string clean_body() {
    return x_tick("96.0", "0") + x_tick("300.0", "0.0001") + x_tick("402.0", "0.00015") + y_tick("278.0", "0") +
           y_tick("161.0", "1.2346") + y_tick("44.0", "2.5") + kFrame +
           "<text class=\"qvp-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">Time (s)</text>" + kYLabel +
           "<text class=\"qvp-mt\" x=\"96\" y=\"20\">Vout = 5 V</text>"
           "<rect class=\"qvp-b\" x=\"400.0\" y=\"28\" width=\"12\" height=\"10\"/>"
           "<text class=\"qvp-lt\" x=\"416.0\" y=\"37\">Tj_max</text>"
           "<rect class=\"qvp-b2\" x=\"466.0\" y=\"28\" width=\"12\" height=\"10\"/>"
           "<text class=\"qvp-lt\" x=\"482.0\" y=\"37\">Ts</text>"
           "<circle class=\"qvp-m\" cx=\"200.0\" cy=\"150.0\" r=\"6\"/>"
           // A dot of a series under the marker's text: too small to be its background.
           "<circle class=\"qvp-d\" cx=\"241.0\" cy=\"136.0\" r=\"3\"/>"
           "<text class=\"qvp-mt\" x=\"210.0\" y=\"140.0\" text-anchor=\"start\">y = 1 at x = 2</text>"
           "<circle class=\"qvp-d4\" cx=\"150.0\" cy=\"220.0\" r=\"9\"/>"
           "<text class=\"qvp-bt\" x=\"163.0\" y=\"224.5\">n1</text>"
           // Two rows of 13 px text 16 px apart, and two bar values 3 px apart.
           "<text class=\"qvp-lt\" x=\"300\" y=\"230\">first row</text>"
           "<text class=\"qvp-lt\" x=\"300\" y=\"246\">second row</text>"
           "<text class=\"qvp-bt\" x=\"120\" y=\"100\" text-anchor=\"middle\">1.5</text>"
           "<text class=\"qvp-bt\" x=\"146\" y=\"100\" text-anchor=\"middle\">2.5</text>";
}

TEST(PageCheck, EachFaultOfAHandWrittenPage) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> faults;  // the start of each fault, in order
    };
    const std::vector<Case> cases = {
        {"clean", clean_body(), {}},
        // Labels as wide as the tick spacing run into one word.
        {"touching x ticks",
         x_tick("130.0", "0.0001") + x_tick("185.0", "0.00012") + x_tick("240.0", "0.00014") +
             x_tick("295.0", "0.00016"),
         {"tick labels closer than 2 px on the x axis: qvp-t '0.0001'",
          "tick labels closer than 2 px on the x axis: qvp-t '0.00012'",
          "tick labels closer than 2 px on the x axis: qvp-t '0.00014'"}},
        // 1.5 px apart: touching for tick labels, though the boxes are clear.
        {"x ticks 1.5 px apart",
         x_tick("100.0", "10") + x_tick("119.7", "20"),
         {"tick labels closer than 2 px on the x axis: qvp-t '10'"}},
        {"many digits",
         y_tick("100.0", "1.00000015") + y_tick("150.0", "-1.2e+07") + y_tick("200.0", "0.0001305"),
         {"tick label of 9 significant digits on the y axis: 1.00000015"}},
        // A wide y tick label reaches under the rotated axis label.
        {"y tick over the y label", y_tick("161.0", "1.0000005") + kYLabel, {"texts touch: qvp-t '1.0000005'"}},
        {"bar values",
         "<text class=\"qvp-bt\" x=\"300.0\" y=\"60\" text-anchor=\"middle\">632.1</text>"
         "<text class=\"qvp-bt\" x=\"330.0\" y=\"60\" text-anchor=\"middle\">632.5</text>",
         {"texts touch: qvp-bt '632.1'"}},
        {"marker over headline",
         "<text class=\"qvp-mt\" x=\"96\" y=\"20\">P_total = 8.727 W</text>"
         "<text class=\"qvp-mt\" x=\"200\" y=\"30\">y = 1 at x = 2</text>",
         {"texts touch: qvp-mt 'P_total = 8.727 W'"}},
        // A legend name wider than 7 px a character reaches the next swatch.
        {"legend entries",
         "<rect class=\"qvp-b\" x=\"420.0\" y=\"28\" width=\"12\" height=\"10\"/>"
         "<text class=\"qvp-lt\" x=\"436.0\" y=\"37\">Tj_max</text>"
         "<rect class=\"qvp-b2\" x=\"476.0\" y=\"28\" width=\"12\" height=\"10\"/>"
         "<text class=\"qvp-lt\" x=\"492.0\" y=\"37\">Ts</text>",
         {"text against the swatch of legend entry 'Ts': qvp-lt 'Tj_max'"}},
        // A name in a font size of its own, given inline.
        {"inline font size",
         "<text class=\"qvp-lt\" x=\"100\" y=\"100\" style=\"font-size:30px\">wide</text>"
         "<text class=\"qvp-lt\" x=\"170\" y=\"100\">next</text>",
         {"texts touch: qvp-lt 'wide'"}},
        // Turned about a point of its own: runs up from (40, 200).
        {"rotated about a point",
         "<text class=\"qvp-l\" x=\"40\" y=\"200\" transform=\"rotate(-90 40 200)\">Up</text>"
         "<text class=\"qvp-lt\" x=\"30\" y=\"190\">x</text>",
         {"texts touch: qvp-l 'Up'"}},
        {"bold name on an unfilled node",
         "<circle class=\"qvp-d4\" cx=\"200.0\" cy=\"150.0\" r=\"14\"/>"
         "<text class=\"qvp-bt\" x=\"200.0\" y=\"154.5\" text-anchor=\"middle\">n1</text>",
         {"contrast 1.16:1 (light theme, #7f7c8a on #8a8794): qvp-bt 'n1'",
          "contrast 1.32:1 (dark theme, #b9b6c4 on #a19eac): qvp-bt 'n1'"}},
        // A saturated cell of a value grid under its grey number; a faint one passes.
        {"saturated cell",
         "<rect class=\"qvp-hp\" x=\"100.0\" y=\"52.0\" width=\"40.0\" height=\"40.0\" fill-opacity=\"0.90\"/>"
         "<text class=\"qvp-ht\" x=\"120.0\" y=\"76.2\" text-anchor=\"middle\" font-size=\"13\">1.5</text>"
         "<rect class=\"qvp-hp\" x=\"141.0\" y=\"52.0\" width=\"40.0\" height=\"40.0\" fill-opacity=\"0.12\"/>"
         "<text class=\"qvp-ht\" x=\"161.0\" y=\"76.2\" text-anchor=\"middle\" font-size=\"13\">0.2</text>",
         {"contrast 1.05:1 (light theme, #7f7c8a on #e3457d): qvp-ht '1.5'",
          "contrast 2.53:1 (dark theme, #b9b6c4 on #cd2e68): qvp-ht '1.5'"}},
        // A cell value wider than its cell runs across the grid's line.
        {"across a frame",
         "<rect class=\"qvp-f\" x=\"100.0\" y=\"52.0\" width=\"30.0\" height=\"30.0\"/>"
         "<text class=\"qvp-ht\" x=\"115.0\" y=\"71.0\" text-anchor=\"middle\" font-size=\"13\">1.001e+15</text>",
         {"text across a frame's vertical line at 100.0: qvp-ht '1.001e+15'"}},
        // The region legend over the shading of the first region.
        {"swatch over shading",
         "<rect class=\"qvp-s\" x=\"96.0\" y=\"44\" width=\"200.0\" height=\"234\"/>"
         "<rect class=\"qvp-s\" x=\"104\" y=\"245\" width=\"12\" height=\"10\"/>"
         "<text class=\"qvp-lt\" x=\"120\" y=\"254\">stable</text>"
         "<rect class=\"qvp-s2\" x=\"104\" y=\"261\" width=\"12\" height=\"10\"/>"
         "<text class=\"qvp-lt\" x=\"120\" y=\"270\">unstable</text>",
         {"legend swatch of 'stable' shows #f1a4c0, its region #f7cbdb (light theme)",
          "legend swatch of 'stable' shows #732545, its region #4e2138 (dark theme)",
          "legend swatch of 'unstable' shows #bfc2c1, its region #c5e9dc (light theme)",
          "legend swatch of 'unstable' shows #404347, its region #1c3f39 (dark theme)"}},
        // Shading drawn as a path: a hole cut for the legend keeps the
        // swatch true; without the hole it shows through.
        {"swatch in a hole of the shading",
         "<path class=\"qvp-s\" fill-rule=\"evenodd\" d=\"M96.0,44.0 L246.8,44.0 L246.8,278.0 L96.0,278.0 Z "
         "M101.0,242.0 L184.6,242.0 L184.6,276.1 L101.0,276.1 Z\"/>"
         "<rect class=\"qvp-s2\" x=\"104\" y=\"261\" width=\"12\" height=\"10\"/>"
         "<text class=\"qvp-lt\" x=\"120\" y=\"270\">unstable</text>",
         {}},
        {"swatch over a shading path",
         "<path class=\"qvp-s\" d=\"M96.0,44.0 h150.8 v234 H96.0 z\"/>"
         "<rect class=\"qvp-s2\" x=\"104\" y=\"261\" width=\"12\" height=\"10\"/>"
         "<text class=\"qvp-lt\" x=\"120\" y=\"270\">unstable</text>",
         {"legend swatch of 'unstable' shows #bfc2c1, its region #c5e9dc (light theme)",
          "legend swatch of 'unstable' shows #404347, its region #1c3f39 (dark theme)"}},
        // A dot of a series outside the plot is clipped away: the swatch
        // above the plot shows its own colour.
        {"dot clipped away beneath a swatch",
         "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
         "<g clip-path=\"url(#CLIPID)\"><circle class=\"qvp-d2\" cx=\"482.1\" cy=\"31.7\" r=\"3\"/></g>"
         "<rect class=\"qvp-b\" x=\"475.0\" y=\"28\" width=\"12\" height=\"10\"/>"
         "<text class=\"qvp-lt\" x=\"491.0\" y=\"37\">a</text>",
         {}},
        // A white backing beneath the legend is the card itself in the light
        // theme only.
        {"white backing",
         "<rect class=\"qvp-s\" x=\"96.0\" y=\"44\" width=\"200.0\" height=\"234\"/>"
         "<rect fill=\"#ffffff\" x=\"100\" y=\"240\" width=\"80\" height=\"34\"/>"
         "<rect class=\"qvp-s2\" x=\"104\" y=\"261\" width=\"12\" height=\"10\"/>"
         "<text class=\"qvp-lt\" x=\"120\" y=\"270\">unstable</text>",
         {"contrast 1.99:1 (dark theme, #b9b6c4 on #ffffff): qvp-lt 'unstable'",
          "legend swatch of 'unstable' shows #c5e9dc, its region #1c3f39 (dark theme)"}},
        {"past the page", "<text class=\"qvp-lt\" x=\"500\" y=\"100\">too far</text>", {"qvp-lt 'too far' reaches"}},
        {"repeated tick", x_tick("100.0", "1") + x_tick("200.0", "1"), {"repeated tick label on the x axis: 1"}},
        {"not a number", "<circle class=\"qvp-d\" cx=\"nan\" cy=\"1\" r=\"3\"/>", {"cx=nan"}},
        {"not a number in a clip path",
         "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"inf\" height=\"234\"/></clipPath>",
         {"width=inf"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> got = page_text_faults(page_of(c.body));
        std::string all;
        for (const std::string& f : got) all += "\n  " + f;
        ASSERT_EQ(got.size(), c.faults.size()) << c.name << ":" << all;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].rfind(c.faults[i], 0), 0u) << c.name << ":" << all;
    }
}

TEST(PageCheck, SignificantDigitsOfNumberTexts) {
    const std::pair<const char*, int> cases[] = {{"1.00000015", 9}, {"1.2e+07", 2},  {"-0.0001305", 4},
                                                 {"120000", 2},     {"0", 1},        {"0.0", 1},
                                                 {"1.000", 4},      {"-3.5e-05", 2}, {"12345678.5", 9}};
    for (auto [text, digits] : cases) EXPECT_EQ(significant_digits(text), digits) << text;
    EXPECT_EQ(significant_digits("1.2.3"), std::nullopt);
    EXPECT_EQ(significant_digits("[1, 2, ..]"), std::nullopt);
}

TEST(PageCheck, ContrastOfColours) {
    EXPECT_NEAR(contrast_ratio(*read_colour("#ffffff"), *read_colour("#000")), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(*read_colour("#7f7c8a"), *read_colour("white")), 4.08, 0.01);
    EXPECT_FALSE(read_colour("none"));
    EXPECT_NEAR(read_colour("#8a879455")->a, 1.0 / 3.0, 1e-9);
}

}  // namespace
