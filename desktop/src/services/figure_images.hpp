// Figure drawing and rasterising for the interface: the figures of a solved
// request as pictures.
//
// The records are what the window keeps of a figure: its texts, the SVG page
// as planned and the straight-alpha RGBA pixels, shared read-only between
// threads. draw_figures runs on the thread that computed the request (the
// planner takes that thread's cached answer); render_figure_svg draws one
// page again for a theme.
//
// The figure planner and the SVG rasteriser are not part of this build yet:
// until they are, draw_figures answers no figures and render_figure_svg no
// pixels, and the window shows results without figures.
//
// Contents:
//   FigurePixels, FigureImage, clone_figure_image
//   draw_figures, render_figure_svg
#pragma once

#include "model_table.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::desktop {

struct FigurePixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, straight alpha, rows top to bottom
};

struct FigureImage {
    std::string slug;
    std::string title;
    std::string caption;
    std::string svg;
    std::shared_ptr<const FigurePixels> pixels;  // none when the page did not render
};

// Texts copied, pixels shared.
FigureImage clone_figure_image(const FigureImage& figure);

// The figures of the solved request `request_text` (the compute request's
// JSON text), rasterised at `scale` for the theme.
std::vector<FigureImage> draw_figures(const ModelEntry& entry, std::string_view request_text, bool dark, double scale);

// One SVG page rasterised for the theme at `scale`; none when it does not
// render.
std::optional<FigurePixels> render_figure_svg(std::string_view svg, bool dark, double scale);

}  // namespace qv::desktop
