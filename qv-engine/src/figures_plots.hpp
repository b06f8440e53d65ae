// The figure-makers: each receives the plan's context (and the plan when it
// solves) and returns one DrawnFigure or nothing; none ever fails. The
// planner calls them in its fixed order (figures_plan.cpp, kFigureSteps).
//
// Contents:
//   PlotSeries, RegionMark, draw_line_plot        - the line plot of series
//   input_label, input_axis_label,
//   output_display_name, draw_sweep               - the sweep of outputs over one input
//   draw_choice_figure                            - bars of the main output per choice word
//   draw_truth_table, draw_genotype_figures       - boolean and genotype inputs
//   draw_network_graph, draw_plane_figure,
//   draw_complex_roots, draw_list_entries,
//   draw_matrix_cells, draw_dict_bars,
//   draw_letter_shifts                            - the special kinds (two at most)
//   draw_category_map                             - a word-valued output over two inputs
//   draw_prefix_figures                           - answers over growing prefixes
//   draw_side_by_side                             - the fallback bars
#pragma once

#include "figures_plan.hpp"
#include "figures_svg.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Line plot
// ---------------------------------------------------------------------------

struct PlotSeries {
    std::string name;
    std::vector<PlotPoint> points;  // in x order
};

// The category a sample at x gave (shading of x ranges).
struct RegionMark {
    double x = 0;
    std::optional<std::string> label;
};

// The body of a line plot: series over a common x range, optional shading
// by category, the marked point with its label, a legend for two or more
// series. `discrete` widens the x range around separate positions.
std::string draw_line_plot(const std::vector<PlotSeries>& series, const std::vector<RegionMark>& marks, double lo,
                           double hi, std::string_view x_label, std::string_view y_label,
                           std::optional<std::pair<double, double>> marked, std::string_view marked_label,
                           std::string_view headline, bool discrete, bool log);

// ---------------------------------------------------------------------------
// Sweep
// ---------------------------------------------------------------------------

// The input as named in sentences: "Io", "R[2]", "M[1,2]", "the number in s".
std::string input_label(const InputAxis& axis);
// The x-axis label: "Load (output) current (A)".
std::string input_axis_label(const InputAxis& axis);
// An output's meaning, else its name.
std::string output_display_name(const std::vector<OutputRow>& rows, std::string_view name);

// The axis's series plotted over about n sample values of the input.
std::optional<DrawnFigure> draw_sweep(FigurePlan& plan, const FigureContext& context, const InputAxis& axis,
                                      uint64_t n);

// ---------------------------------------------------------------------------
// The other makers
// ---------------------------------------------------------------------------

// The main output for every word of the choice input `input` (an index into
// context.inputs), the user's word highlighted.
std::optional<DrawnFigure> draw_choice_figure(FigurePlan& plan, const FigureContext& context, size_t input);
std::optional<DrawnFigure> draw_truth_table(FigurePlan& plan, const FigureContext& context);
std::vector<DrawnFigure> draw_genotype_figures(FigurePlan& plan, const FigureContext& context);
std::optional<DrawnFigure> draw_network_graph(FigurePlan& plan, const FigureContext& context);
std::optional<DrawnFigure> draw_plane_figure(FigurePlan& plan, const FigureContext& context);
std::optional<DrawnFigure> draw_complex_roots(FigurePlan& plan, const FigureContext& context,
                                              const InputAxis* best_axis);
std::optional<DrawnFigure> draw_list_entries(FigurePlan& plan, const FigureContext& context);
std::optional<DrawnFigure> draw_matrix_cells(const FigureContext& context);
std::optional<DrawnFigure> draw_dict_bars(const FigureContext& context, uint64_t minimum);
std::optional<DrawnFigure> draw_letter_shifts(FigurePlan& plan, const FigureContext& context);
std::optional<DrawnFigure> draw_category_map(FigurePlan& plan, const FigureContext& context, const InputAxis& a,
                                             const InputAxis& b);
std::vector<DrawnFigure> draw_prefix_figures(FigurePlan& plan, const FigureContext& context);
std::optional<DrawnFigure> draw_side_by_side(const FigureContext& context, uint64_t minimum);

}  // namespace qv
