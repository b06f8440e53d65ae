/*
 * Checks the renderer's helpers and its output: the dark colour swaps, unpremultiplying, canvas
 * sizes and the 4096 cap, and pages the reader refuses. It also checks that text is inked with the
 * embedded faces, and that four threads rendering one page at once each get the same pixels as a
 * single render.
 */
#include "render.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using qv::desktop::dark_figure_colours;
using qv::desktop::FigurePixels;
using qv::desktop::render_figure_svg;
using qv::desktop::unpremultiply_pixel;

namespace {

// Width and height equal the viewBox, so scale 1 gives one pixel per user unit.
std::string page(int width, int height, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "\">" + body + "</svg>";
}

// Byte offset (y × width + x) × 4; for (19, 19) at width 1040 that is 79116.
const uint8_t* pixel(const FigurePixels& p, uint32_t x, uint32_t y) { return p.pixels.data() + (y * p.width + x) * 4; }

}  // namespace

TEST(FigureRender, DarkSwapsKeepAlphaDigits) {
    // "#8a879455" keeps its alpha digits "55" after the swap; "#e0306f" is in no swap and stays.
    EXPECT_EQ(dark_figure_colours("#8a879455 #85828f #7f7c8a #e0306f"), "#a19eac55 #b4b1bf #b9b6c4 #e0306f");
}

TEST(FigureRender, Unpremultiply) {
    using Px = std::array<uint8_t, 4>;
    // 64 × 255 / 128 = 127.5, which comes out as 128.
    EXPECT_EQ(unpremultiply_pixel(64, 0, 0, 128), (Px{128, 0, 0, 128}));
    EXPECT_EQ(unpremultiply_pixel(255, 255, 255, 255), (Px{255, 255, 255, 255}));
    EXPECT_EQ(unpremultiply_pixel(0, 0, 0, 0), (Px{0, 0, 0, 0}));
    // 10 × 255 / 5 = 510 is more than a channel holds and comes out as 255.
    EXPECT_EQ(unpremultiply_pixel(10, 10, 10, 5), (Px{255, 255, 255, 5}));
}

TEST(FigureRender, CanvasSizes) {
    std::string p = page(520, 340, "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>");
    auto one = render_figure_svg(p, false, 1.0f);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->width, 520u);
    EXPECT_EQ(one->height, 340u);
    EXPECT_EQ(one->pixels.size(), 520u * 340u * 4u);
    auto two = render_figure_svg(p, false, 2.0f);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->width, 1040u);
    EXPECT_EQ(two->height, 680u);
    // The red square is scaled with the page: 20 × 20 pixels at scale 2.
    EXPECT_EQ(std::vector<uint8_t>(pixel(*two, 19, 19), pixel(*two, 19, 19) + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*two, 21, 21)[3], 0);
    // 10000 × 2 = 20000 is held to 4096, while the height 10 × 2 = 20 is unchanged.
    auto wide = render_figure_svg(page(10000, 10, ""), false, 2.0f);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 4096u);
    EXPECT_EQ(wide->height, 20u);
}

TEST(FigureRender, RefusedPagesGiveNothing) {
    EXPECT_FALSE(render_figure_svg("", false, 1.0f));
    EXPECT_FALSE(render_figure_svg("<svg", false, 1.0f));
    EXPECT_FALSE(render_figure_svg("not xml at all", true, 2.0f));
}

TEST(FigureRender, TextIsDrawnWithTheEmbeddedFaces) {
    // The generic family names must reach the private faces; more than 100 pixels with alpha above
    // 128 show that glyphs were drawn.
    ASSERT_TRUE(qv::desktop::figure_font_database().fonts_loaded);
    std::string p = page(200, 40,
                         "<text x=\"4\" y=\"30\" font-family=\"system-ui, sans-serif\" font-size=\"24\" "
                         "fill=\"#000000\">Vin 24 V</text>");
    auto img = render_figure_svg(p, false, 1.0f);
    ASSERT_TRUE(img);
    int inked = 0;
    for (uint32_t y = 0; y < img->height; ++y) {
        for (uint32_t x = 0; x < img->width; ++x) {
            inked += pixel(*img, x, y)[3] > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 100);
}

TEST(FigureRender, ThreadsRenderAtOnce) {
    // The line to 9000 goes through the coordinate bounds, and dark adds the colour swaps.
    std::string p = page(120, 60, "<text x=\"4\" y=\"30\" font-size=\"14\">abc</text><path d=\"M0,0 L9000,50\" stroke=\"#000\"/>");
    auto expected = render_figure_svg(p, true, 1.0f);
    ASSERT_TRUE(expected);
    std::vector<std::thread> threads;
    std::vector<int> same(4, 0);
    for (int i = 0; i < 4; ++i) {
        // Each thread writes only its own slot of same, which is read only after every join.
        threads.emplace_back([&, i] {
            auto img = render_figure_svg(p, true, 1.0f);
            same[i] = img && img->pixels == expected->pixels ? 1 : 0;
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(same, std::vector<int>(4, 1));
}
