// The views' layout numbers and display texts, as tables.
#include "app_layout.hpp"

#include "utf8.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv::desktop {
namespace {

// The rows pin each breakpoint from both sides. Overview columns step from 1 to 2 between 719 and
// 720, and to 3 between 1079 and 1080. Figures step from 1 to 2 between 899 and 900. Form columns
// are already 2 at 660 and 3 at 990. Zero and negative widths still get one column of each kind.
TEST(Layout, ColumnsByWidth) {
    struct Case {
        float width;
        int form, overview, figures;
    };
    const Case cases[] = {
        {0.0f, 1, 1, 1},       {-5.0f, 1, 1, 1},     {320.0f, 1, 1, 1},   {359.0f, 1, 1, 1},
        {660.0f, 2, 1, 1},     {700.0f, 2, 1, 1},    {719.0f, 2, 1, 1},   {720.0f, 2, 2, 1},
        {899.0f, 2, 2, 1},     {900.0f, 2, 2, 2},    {990.0f, 3, 2, 2},   {1000.0f, 3, 2, 2},
        {1079.0f, 3, 2, 2},    {1080.0f, 3, 3, 2},   {2000.0f, 3, 3, 2},
    };
    for (const Case& c : cases) {
        // The width is streamed into each failure message, so a failing row names the case that
        // broke.
        EXPECT_EQ(form_columns(c.width), c.form) << c.width;
        EXPECT_EQ(overview_columns(c.width), c.overview) << c.width;
        EXPECT_EQ(figure_columns(c.width), c.figures) << c.width;
    }
}

// grid_rows(count, columns) fills every row up to the column count and leaves the remainder in the
// last row. 7 items at 3 columns give 3, 3, 1, and 13 at 3 give four full rows plus one of 1, five
// in all. Zero items give no rows.
TEST(Layout, RowsKeepTheirColumns) {
    EXPECT_EQ(grid_rows(7, 3), (std::vector<size_t>{3, 3, 1}));
    EXPECT_EQ(grid_rows(3, 2), (std::vector<size_t>{2, 1}));  // three figures at 1000 points
    EXPECT_EQ(grid_rows(3, 1), (std::vector<size_t>{1, 1, 1}));  // at 899
    EXPECT_EQ(grid_rows(5, 3), (std::vector<size_t>{3, 2}));  // five topics at three columns
    EXPECT_EQ(grid_rows(13, 3).size(), 5u);
    EXPECT_TRUE(grid_rows(0, 3).empty());
}

TEST(Layout, FieldWidths) {
    // A unit text that is empty or "1" gets no unit field; a real unit such as V or m/s gets 96
    // points.
    EXPECT_EQ(unit_field_width(""), 0.0f);
    EXPECT_EQ(unit_field_width("1"), 0.0f);
    EXPECT_EQ(unit_field_width("V"), 96.0f);
    EXPECT_EQ(unit_field_width("m/s"), 96.0f);
    // A unit-less input's value field is 96 points wider.
    EXPECT_EQ(value_field_width(300.0f, 0.0f) - value_field_width(300.0f, 96.0f), 96.0f);
    // These values fit width minus unit field minus 8. Here 300 - 96 - 8 = 196, and with the line
    // above a unit-less field at 300 points is 292. At 100 points the same sum would be -4, so the
    // 60-point floor takes over.
    EXPECT_EQ(value_field_width(300.0f, 96.0f), 196.0f);
    EXPECT_EQ(value_field_width(100.0f, 96.0f), 60.0f);  // never below 60
}

// The indent is half of what the column leaves. At 2000 the width is capped at 1180, so (2000 -
// 1180) / 2 = 410. At 800 the column takes all but 14 points, so (800 - 786) / 2 = 7.
TEST(Layout, CentralColumn) {
    const ColumnPlace wide = central_column(2000.0f);
    EXPECT_EQ(wide.width, 1180.0f);
    EXPECT_EQ(wide.indent, 410.0f);
    const ColumnPlace narrow = central_column(800.0f);
    EXPECT_EQ(narrow.width, 786.0f);
    EXPECT_EQ(narrow.indent, 7.0f);
    const ColumnPlace odd = central_column(1195.03f);  // indent snapped to 1/32 point
    // Scaling by 32 and comparing with the floor checks that the indent is a whole number of 1/32
    // points. Half the leftover here would be (1195.03 - 1180) / 2 = 7.515, which is not such a
    // multiple.
    EXPECT_EQ(odd.indent * 32.0f, std::floor(odd.indent * 32.0f));
}

TEST(Layout, FigureSizeKeepsTheAspectRatio) {
    ImVec2 s = figure_shown_size(1000.0f, 1040.0f, 680.0f);
    // 832 is 0.8 x 1040 and 544 is 0.8 x 680, so at 1000 points the figure stops at that size
    // instead of filling the width.
    EXPECT_FLOAT_EQ(s.x, 832.0f);
    EXPECT_FLOAT_EQ(s.y, 544.0f);
    s = figure_shown_size(832.0f, 1040.0f, 680.0f);
    EXPECT_FLOAT_EQ(s.x, 832.0f);
    s = figure_shown_size(600.0f, 1040.0f, 680.0f);
    EXPECT_FLOAT_EQ(s.x, 600.0f);
    // When the width is the limit, the height follows the pixel ratio: 600 x 680 / 1040 ≈ 392.3.
    EXPECT_NEAR(s.y, 392.3f, 0.05f);
    s = figure_shown_size(600.0f, 0.0f, 680.0f);  // no pixels: nothing shown
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.y, 0.0f);
}

TEST(Layout, HighlightScalesEveryChannel) {
    // Dark accent (255, 92, 147) x 0.22; light (224, 48, 111) x 0.10; alpha too.
    EXPECT_EQ(highlight_fill(IM_COL32(255, 92, 147, 255), true), IM_COL32(56, 20, 32, 56));
    // The flag picks the dark or light factor. Channels are rounded rather than truncated: 48 x
    // 0.10 = 4.8 gives 5, alpha 25.5 gives 26, and 92 x 0.22 = 20.24 gives 20.
    EXPECT_EQ(highlight_fill(IM_COL32(224, 48, 111, 255), false), IM_COL32(22, 5, 11, 26));
}

// Decimals depend on the unrounded value: two below 1 ms, one below 100 ms, none from 100 on. So
// 0.999 prints as "1.00 ms" and 99.96 as "100.0 ms", not as their rounded neighbours would.
TEST(Layout, ElapsedTexts) {
    struct Case {
        double ms;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.00 ms"},    {0.4567, "0.46 ms"},  {0.999, "1.00 ms"},  {1.0, "1.0 ms"},
        {12.34, "12.3 ms"},  {99.96, "100.0 ms"},  {100.0, "100 ms"},   {1234.4, "1234 ms"},
    };
    for (const Case& c : cases) EXPECT_EQ(elapsed_text(c.ms), c.text) << c.ms;
}

TEST(Layout, LongValuesAreCutAt1500Characters) {
    EXPECT_EQ(shown_value_text("12.5"), "12.5");
    const std::string exact(1500, '7');
    EXPECT_EQ(shown_value_text(exact), exact);
    const std::string long_digits = std::string(1500, '1') + "2";
    // Only text longer than 1500 characters is cut; the kept prefix is followed by a space and an
    // ellipsis.
    EXPECT_EQ(shown_value_text(long_digits), std::string(1500, '1') + " \u2026");
    // Characters, not bytes: 1501 two-byte characters keep 1500 of them whole.
    std::string micro;
    for (int i = 0; i < 1501; ++i) micro += "\u00B5";
    const std::string shown = shown_value_text(micro);
    // 1500 kept micro signs, plus the space, plus the ellipsis, makes 1502 characters.
    EXPECT_EQ(char_count(shown), 1502u);
    // Each micro sign is two bytes in UTF-8, so the first 3000 bytes are exactly the 1500 kept
    // characters with none split.
    EXPECT_EQ(shown.substr(0, 3000), micro.substr(0, 3000));
    EXPECT_EQ(shown.substr(3000), " \u2026");
}

TEST(Layout, OutcomeHeadings) {
    EXPECT_STREQ(outcome_heading("SOLVED"), "Answer");
    EXPECT_STREQ(outcome_heading("INVALID_INPUT"), "An input cannot be used");
    EXPECT_STREQ(outcome_heading("OUT_OF_SCOPE"), "Outside this model");
    EXPECT_STREQ(outcome_heading("UNRECOGNIZED_FORMAT"), "Not understood");
    EXPECT_STREQ(outcome_heading("NEEDS_INPUT"), "Not computed");
    EXPECT_STREQ(outcome_heading("INTERNAL_ERROR"), "Not computed");
    // Matching is case-sensitive: lowercase "solved" does not match SOLVED and gets the same
    // heading as NEEDS_INPUT.
    EXPECT_STREQ(outcome_heading("solved"), "Not computed");
}

TEST(Layout, GroupThousands) {
    struct Case {
        uint64_t n;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"}, {79, "79"}, {999, "999"}, {1000, "1,000"}, {12345, "12,345"}, {1234567, "1,234,567"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const Case& c : cases) EXPECT_EQ(group_thousands(c.n), c.text) << c.n;
}

TEST(Layout, CaptionLinesBreakOnlyBetweenWords) {
    // One point per byte: a width of n holds n characters.
    const auto bytes = [](std::string_view s) { return static_cast<float>(s.size()); };
    struct Case {
        const char* text;
        float width;
        std::vector<std::string_view> lines;
    };
    // At width 18, "Marked: your L =" is 16 characters and adding " 2.2e-05" would make 24, so the
    // line breaks there. "2.2e-05 H gives" is 15, and " dIL" would make 19, which is why dIL moves
    // to its own line at 18 but stays at 19. Empty text gives no lines.
    const Case cases[] = {
        {"Marked: your L = 2.2e-05 H gives dIL = 0.8996.", 18.0f,
         {"Marked: your L =", "2.2e-05 H gives", "dIL = 0.8996."}},
        {"Marked: your L = 2.2e-05 H gives dIL = 0.8996.", 19.0f,
         {"Marked: your L =", "2.2e-05 H gives dIL", "= 0.8996."}},
        // A word wider than the width has its own line, whole.
        {"a 0.000123456789 b", 5.0f, {"a", "0.000123456789", "b"}},
        {"fits on one line", 100.0f, {"fits on one line"}},
        {"", 10.0f, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(word_wrap_lines(c.text, c.width, bytes), c.lines) << c.text << " at " << c.width;
    }
}

}  // namespace
}  // namespace qv::desktop

