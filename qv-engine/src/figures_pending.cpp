// Figure-makers whose figures are not drawn yet: each draws nothing, so the
// planner's later steps run as if the kind did not apply.
#include "figures_plots.hpp"

namespace qv {

std::vector<DrawnFigure> draw_genotype_figures(FigurePlan&, const FigureContext&) { return {}; }
std::optional<DrawnFigure> draw_network_graph(FigurePlan&, const FigureContext&) { return std::nullopt; }
std::optional<DrawnFigure> draw_complex_roots(FigurePlan&, const FigureContext&, const InputAxis*) {
    return std::nullopt;
}

}  // namespace qv
