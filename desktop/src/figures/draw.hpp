// Drawing the figures of a computed request: the planner's pages, each
// rasterised for the window.
//
// Contents:
//   FigureImage             - one drawn figure (texts, SVG, optional pixels)
//   ModelAccessor           - the function that gives the loaded model
//   read_figure_budget      - "budget" of a figure request
//   read_figure_ms          - "ms" of a figure request
//   draw_figures            - plan and rasterise the figures of a request
#pragma once

#include "json.hpp"
#include "render.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
struct Model;
}

namespace qv::desktop {

// One drawn figure. The SVG stays so the page can be drawn again for the
// other theme; `image` is empty when the page did not render.
struct FigureImage {
    std::string slug;
    std::string title;
    std::string caption;
    std::string svg;
    FigurePixelsHandle image;
};

using ModelAccessor = const Model& (*)();

// The solve budget of a figure request: a JSON number written as a decimal
// integer (optional "+") that fits 64 bits unsigned; anything else is none.
std::optional<uint64_t> read_figure_budget(const JsonValue* budget);

// The time target of a figure request: a JSON number that reads as a finite
// double above 0; anything else is none.
std::optional<double> read_figure_ms(const JsonValue* ms);

// The figures of the request text (a JSON object with "key", "inputs" — at
// most 64 are used — "target", and optionally "budget" and "ms"), planned on
// the calling thread with the thread's cached answer as the first solve when
// its key matches, each rasterised under `dark` at `scale`. Never fails: a
// request that does not read gives no figures, a page that does not render
// keeps its place without an image.
std::vector<FigureImage> draw_figures(ModelAccessor model, std::string_view request_text, bool dark, float scale);

}  // namespace qv::desktop
