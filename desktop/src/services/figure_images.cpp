/*
 * draw_figures returns no figures and render_figure_svg returns no pixels; clone_figure_image
 * copies the texts and shares the pixel pointer.
 */
#include "figure_images.hpp"

namespace qv::desktop {

FigureImage clone_figure_image(const FigureImage& figure) { return figure; }

std::vector<FigureImage> draw_figures(const ModelEntry&, std::string_view, bool, double) { return {}; }

std::optional<FigurePixels> render_figure_svg(std::string_view, bool, double) { return std::nullopt; }

}  // namespace qv::desktop
