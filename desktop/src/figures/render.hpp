// Rasterising one figure page into straight-alpha RGBA pixels.
//
// The SVG reader is librsvg on cairo. Its fonts come from a private
// fontconfig configuration that holds only the program's own DejaVu Sans,
// Sans Bold and Sans Mono, so the machine's fonts never change a figure.
//
// Contents:
//   FigurePixels, FigurePixelsHandle  - the pixels of one page, shared across threads
//   FigureFontSettings                - the renderer's font settings (built once)
//   figure_font_database              - builds those settings; first render only
//   dark_figure_colours               - the dark theme's three grey swaps
//   unpremultiply_pixel               - one canvas pixel to straight alpha
//   render_figure_svg                 - one page to pixels, or nothing
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::desktop {

// Red, green, blue, alpha per pixel, straight alpha, rows top to bottom;
// pixels.size() == width * height * 4.
struct FigurePixels {
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Images travel from worker threads to the interface thread: the count is
// atomic.
using FigurePixelsHandle = std::shared_ptr<const FigurePixels>;

// The renderer's settings: whether the private font configuration is in
// place, and the families the figure pages' generic names resolve to.
struct FigureFontSettings {
    bool fonts_loaded = false;
    std::string default_family;    // "DejaVu Sans"
    std::string sans_serif;        // "DejaVu Sans"
    std::string serif;             // "DejaVu Sans"
    std::string monospace;         // "DejaVu Sans Mono"
};

// The settings, built once per process on the first call (later callers wait
// for the first build): the three faces are handed to fontconfig through
// memory file descriptors and the private configuration becomes current.
const FigureFontSettings& figure_font_database();

// The dark theme's swaps of three grey tones, applied as plain substrings in
// this order (so alpha digits after a colour are kept).
std::string dark_figure_colours(std::string_view svg);

// A premultiplied (r, g, b, a) as straight alpha; alpha 255 and alpha 0 stay.
std::array<uint8_t, 4> unpremultiply_pixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// The page rasterised at `scale` (canvas = ceil(document size × scale),
// at most 4096 and at least 1 per side), after the coordinate bounds and,
// when `dark`, the colour swaps. Nothing for an empty text or a page the
// reader refuses.
std::optional<FigurePixels> render_figure_svg(std::string_view svg, bool dark, float scale);

}  // namespace qv::desktop
