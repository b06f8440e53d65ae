// The figure-makers: each receives the plan's context (and the plan when it
// solves) and returns one DrawnFigure or nothing; none ever fails. The
// planner calls them in its fixed order (figures_plan.cpp, kFigureSteps).
//
// Contents:
//   PlotSeries, RegionMark, draw_line_plot        - the line plot of series
//   input_label, input_axis_label,
//   output_display_name, draw_sweep               - the sweep of outputs over one input
//   BarSeries, draw_bars, draw_highlighted_bars   - the bar chart
//   json_matrix, draw_value_grid                  - the grid of signed values
//   draw_choice_figure, choice_value_texts        - bars of the main output per choice word
//   computed_title                                - "The computed ..." titles
//   TruthColumn, draw_truth_rows,
//   draw_karnaugh_map, gray_code_text             - truth tables as rows or a Karnaugh map
//   draw_truth_table, draw_genotype_figures       - boolean and genotype inputs
//   draw_network_graph, draw_points_in_plane,
//   plane_axes,
//   draw_complex_roots, draw_list_entries,
//   draw_matrix_cells, draw_dict_bars,
//   draw_letter_shifts                            - the special kinds (two at most)
//   draw_heat_map, thin_values, named_output_text - a word-valued output over two inputs
//   prefix_lengths, draw_prefix_figure            - answers over growing prefixes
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
// Bar chart and grid of values
// ---------------------------------------------------------------------------

// One series of a bar chart: one optional value per category.
struct BarSeries {
    std::string name;
    std::vector<std::optional<double>> values;
};

// The body of a bar chart (empty when there is no category or no value).
std::string draw_bars(const std::vector<std::string>& categories, const std::vector<BarSeries>& series,
                      const std::vector<uint64_t>& highlighted, std::string_view x_label, std::string_view y_label,
                      std::string_view headline);
// draw_bars of one series with at most one highlighted category.
std::string draw_highlighted_bars(const std::vector<std::string>& categories, const BarSeries& series,
                                  std::optional<uint64_t> highlighted, std::string_view x_label,
                                  std::string_view y_label, std::string_view headline);

// A JSON array of 1 to 40 rows of 1 to 40 finite numbers each, all rows of
// one length.
std::optional<std::vector<std::vector<double>>> json_matrix(const JsonValue& value);
// A grid of cells shaded by sign and size, values written when small.
std::string draw_value_grid(const std::vector<std::vector<double>>& rows, const std::vector<std::string>& row_labels,
                            const std::vector<std::string>& column_labels, std::string_view headline);

// ---------------------------------------------------------------------------
// The other makers
// ---------------------------------------------------------------------------

// "The computed output power", "The output power, as computed".
std::string computed_title(std::string_view phrase);

// "{word}: {value}" or "{word}: no answer" per word.
std::vector<std::string> choice_value_texts(const std::vector<std::string>& words,
                                            const std::vector<std::optional<double>>& values);
// The main output for every word of the choice input context.inputs[input]
// (whose FormInput is `form`), the user's word highlighted.
std::optional<DrawnFigure> draw_choice_figure(FigurePlan& plan, const FigureContext& context, size_t input,
                                              const FormInput& form);
// One value column of a truth table: a value (or none) per table row.
struct TruthColumn {
    std::string name;
    std::vector<std::optional<double>> values;
};
// Rows of 1 to 4 variables (the first the most significant bit) and value columns.
std::string draw_truth_rows(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns,
                            std::optional<uint64_t> ring, std::string_view headline);
// A Gray-code Karnaugh map of 5 or 6 variables.
std::string draw_karnaugh_map(const std::vector<std::string>& variables,
                              const std::vector<std::optional<double>>& values, std::optional<uint64_t> ring,
                              std::string_view headline);
// The k lowest bits of g, most significant first ("011").
std::string gray_code_text(uint64_t g, uint64_t k);
// The truth table of an assignment or of boolean formulas in text inputs,
// every cell solved by the capability itself.
std::optional<DrawnFigure> draw_truth_table(FigurePlan& plan, const FigureContext& context);
std::vector<DrawnFigure> draw_genotype_figures(FigurePlan& plan, const FigureContext& context);
std::optional<DrawnFigure> draw_network_graph(FigurePlan& plan, const FigureContext& context);
std::optional<DrawnFigure> draw_points_in_plane(const FigureContext& context);
// The axes of a plane with equal data lengths across and up, around the
// extremes of the values (NaN coordinates skipped); shared with the network
// graph's coordinate layout.
std::pair<PlotAxis, PlotAxis> plane_axes(const std::vector<std::pair<double, double>>& values);
std::optional<DrawnFigure> draw_complex_roots(FigurePlan& plan, const FigureContext& context,
                                              const InputAxis* best_axis);
std::optional<DrawnFigure> draw_list_entries(const FigureContext& context);
std::optional<DrawnFigure> draw_matrix_cells(const FigureContext& context);
std::optional<DrawnFigure> draw_dict_bars(const FigureContext& context, uint64_t minimum);
std::optional<DrawnFigure> draw_letter_shifts(const FigureContext& context);
// The category output of the x input mapped over the x and y inputs.
std::optional<DrawnFigure> draw_heat_map(FigurePlan& plan, const FigureContext& context, const InputAxis& x,
                                         const InputAxis& y);
// At most m entries, evenly picked, the first and the last kept.
std::vector<double> thin_values(const std::vector<double>& values, uint64_t m);
// The short text of the named output, when there is one.
std::optional<std::string> named_output_text(const std::vector<OutputRow>& rows,
                                             const std::optional<std::string>& name);
// Ascending prefix lengths of a text of `length` characters, about k of them.
std::vector<uint64_t> prefix_lengths(uint64_t length, uint64_t k);
// The answer over growing prefixes of one text input (a line) or of two (a grid).
std::optional<DrawnFigure> draw_prefix_figure(FigurePlan& plan, const FigureContext& context);
std::optional<DrawnFigure> draw_side_by_side(const FigureContext& context, uint64_t minimum);

}  // namespace qv
