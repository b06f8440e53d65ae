/*
 * Checks how a request's figure budget and time target are read from JSON values, and that the
 * built-in model draws figure pages for a buck converter request. A budget reads only as a whole
 * number from 0 up to UINT64_MAX, and a time target only as a positive number. Pages come out 520
 * pixels wide at scale 1 and 1040 at scale 2. A request that does not parse, or that names no
 * known key, gives no pages.
 */
#include "draw.hpp"

#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "raster.hpp"

#include <gtest/gtest.h>

#include <string>

using qv::desktop::draw_figures;
using qv::desktop::FigureImage;
using qv::desktop::read_figure_budget;
using qv::desktop::read_figure_ms;

namespace {

const char kBuckRequest[] =
    R"({"key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"2.2e-05 H","fs":"200000 Hz","Io":"3 A"},"target":null})";

// Parses a JSON text into a value; the cases pass numbers and, once, a quoted string.
qv::JsonValue number(const char* text) {
    qv::Result<qv::JsonValue> v = qv::json_parse(text);
    return v.value();
}

}  // namespace

TEST(DrawFigures, BudgetAndTimeTarget) {
    struct Case {
        const char* text;
        std::optional<uint64_t> budget;
    };
    // "1e3" is refused though it equals a whole number, and "18446744073709551616" is UINT64_MAX +
    // 1, one past the largest budget that reads.
    const Case budgets[] = {{"12", 12},          {"12.5", std::nullopt}, {"-1", std::nullopt},
                            {"1e3", std::nullopt}, {"18446744073709551616", std::nullopt},
                            {"18446744073709551615", UINT64_MAX}};
    for (const Case& c : budgets) {
        qv::JsonValue v = number(c.text);
        EXPECT_EQ(read_figure_budget(&v), c.budget) << c.text;
    }
    qv::JsonValue text = number("\"12\"");
    EXPECT_EQ(read_figure_budget(&text), std::nullopt);
    EXPECT_EQ(read_figure_budget(nullptr), std::nullopt);
    for (const char* none : {"0", "-5", "1e400"}) {
        qv::JsonValue v = number(none);
        EXPECT_EQ(read_figure_ms(&v), std::nullopt) << none;
    }
    qv::JsonValue ms = number("250");
    EXPECT_EQ(read_figure_ms(&ms), 250.0);
}

TEST(DrawFigures, BuckFiguresAreDrawn) {
    std::vector<FigureImage> figures = draw_figures(&qv::builtin_model, kBuckRequest, false, 1.0f);
    ASSERT_FALSE(figures.empty());
    for (const FigureImage& f : figures) {
        EXPECT_FALSE(f.slug.empty());
        EXPECT_FALSE(f.title.empty());
        EXPECT_FALSE(f.caption.empty());
        ASSERT_TRUE(f.image) << f.slug;
        EXPECT_EQ(f.image->width, 520u);
        EXPECT_EQ(f.image->height, 340u);
    }
    // The request's key pe_buck_ccm shows in the first slug with hyphens.
    EXPECT_EQ(figures[0].slug, "pe-buck-ccm-live-1");

    // The dark pages at scale 2, as the window shows them, kept to look at.
    std::vector<FigureImage> dark = draw_figures(&qv::builtin_model, kBuckRequest, true, 2.0f);
    ASSERT_EQ(dark.size(), figures.size());
    for (const FigureImage& f : dark) {
        ASSERT_TRUE(f.image);
        EXPECT_EQ(f.image->width, 1040u);
        qv::RgbaImage png{static_cast<int>(f.image->width), static_cast<int>(f.image->height), f.image->pixels};
        // Each dark page is written as "<slug>.png" in the working directory.
        EXPECT_TRUE(qv::write_png(f.slug + ".png", png));
    }
}

TEST(DrawFigures, RequestsThatDoNotReadGiveNoFigures) {
    EXPECT_TRUE(draw_figures(&qv::builtin_model, "not json", false, 1.0f).empty());
    EXPECT_TRUE(draw_figures(&qv::builtin_model, "{}", false, 1.0f).empty());
    EXPECT_TRUE(draw_figures(&qv::builtin_model, R"({"key":"pe_nothing"})", true, 2.0f).empty());
}
