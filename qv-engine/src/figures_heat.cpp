// The two-input heat map: a word-valued output over a grid of solved cells.
#include "figures_plots.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// One solved grid point: its column in xs, its row in ys, and the position of its output word in
// the list of words.
struct HeatCell {
    size_t x = 0;
    size_t y = 0;
    size_t category = 0;
};

// Takes the first and last values as the range, so the list is read in ascending order.
PlotAxis heat_axis(const std::vector<double>& values, double start, double end) {
    double lo = values.front();
    double hi = values.back();
    // A range that is empty, reversed or not finite is padded by a tenth of |lo|, or by 1 when lo
    // is 0; lo = hi = 5 gives 4.5..5.5.
    if (lo >= hi || !std::isfinite(hi - lo)) {
        const double p = lo == 0.0 ? 1.0 : 0.1 * std::fabs(lo);
        lo = lo - p;
        hi = hi + p;
    }
    const double w = hi - lo;
    // A 6% margin is added at each end; with w = 1 the axis becomes 4.44..5.56.
    return PlotAxis{lo - 0.06 * w, hi + 0.06 * w, start, end, false};
}

// The edges of cell i along one sample list.
std::pair<double, double> cell_edges(const std::vector<double>& v, size_t i) {
    // Each edge lies halfway to the neighbouring sample, and an end cell reaches out by half its
    // one gap; v = {1,2,4}, i = 2 gives 3..5.
    const size_t n = v.size();
    double low = v[i];
    double high = v[i];
    // With a single sample both edges equal that value, so the cell has no width and is skipped
    // when drawn.
    if (n > 1) {
        low = i == 0 ? v[0] - (v[1] - v[0]) / 2.0 : (v[i - 1] + v[i]) / 2.0;
        high = i + 1 == n ? v[i] + (v[i] - v[i - 1]) / 2.0 : (v[i] + v[i + 1]) / 2.0;
    }
    return {low, high};
}

}  // namespace

// Keeps m values evenly spread by index, first and last included; 10 values with m = 4 keep
// indices 0, 3, 6 and 9.
std::vector<double> thin_values(const std::vector<double>& values, uint64_t m) {
    if (values.size() <= m || m < 2) return values;
    std::vector<double> out;
    out.reserve(m);
    const uint64_t last = values.size() - 1;
    for (uint64_t i = 0; i < m; ++i) out.push_back(values[i * last / (m - 1)]);
    return out;
}

// The short text of the first row with that name; nothing when there is no name or no such row.
std::optional<std::string> named_output_text(const std::vector<OutputRow>& rows,
                                             const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    for (const OutputRow& row : rows) {
        if (row.name == *name) return json_short_text(row.value);
    }
    return std::nullopt;
}

// Only drawn when the x input names an output whose words colour the cells.
std::optional<DrawnFigure> draw_heat_map(FigurePlan& plan, const FigureContext& context, const InputAxis& x_input,
                                         const InputAxis& y_input) {
    if (!x_input.category_output) return std::nullopt;
    const std::string& mapped = *x_input.category_output;
    const uint64_t r = remaining_sample_solves(plan);
    // k = max(min(r, 25), floor(0.6 r)): r = 40 gives max(25, 24) = 25, and r = 100 gives 60.
    const uint64_t k = std::max<uint64_t>(std::min<uint64_t>(r, 25),
                                          static_cast<uint64_t>(std::floor(0.6 * static_cast<double>(r))));
    // side = floor(sqrt(min(k, 121))), so 25 gives 5, 60 gives 7, and side is capped at 11; any r
    // below 25 makes side at most 4 and the map is dropped.
    const uint64_t side = static_cast<uint64_t>(std::floor(std::sqrt(static_cast<double>(std::min<uint64_t>(k, 121)))));
    if (side < 5) return std::nullopt;
    // Thinning caps each sample list at side values.
    const std::vector<double> xs = thin_values(sample_values(x_input, side - 1), side);
    const std::vector<double> ys = thin_values(sample_values(y_input, side - 1), side);

    std::vector<std::string> categories;
    std::vector<HeatCell> cells;
    // Rows of y are outer and columns of x inner; each combination is solved once, with the other
    // inputs as entered.
    for (size_t j = 0; j < ys.size(); ++j) {
        for (size_t i = 0; i < xs.size(); ++i) {
            std::vector<InputEntry> at_x = make_sample_inputs(context.inputs, x_input, xs[i]);
            std::vector<InputEntry> inputs = make_sample_inputs(at_x, y_input, ys[j]);
            std::optional<SolveAnswer> answer = solve_sample_point(plan, inputs);
            // A failed solve or a missing output word leaves that cell blank.
            if (!answer) continue;
            std::optional<std::string> text = named_output_text(output_rows(*plan.model, plan.key, *answer), mapped);
            if (!text) continue;
            auto it = std::find(categories.begin(), categories.end(), *text);
            if (it == categories.end()) {
                // A fifth distinct word drops the whole map, since only four cell colours exist.
                if (categories.size() >= 4) return std::nullopt;
                categories.push_back(*text);
                it = categories.end() - 1;
            }
            cells.push_back(HeatCell{i, j, static_cast<size_t>(it - categories.begin())});
        }
    }
    // The map needs at least two words and at least eight solved cells.
    if (categories.size() < 2 || cells.size() <= 7) return std::nullopt;

    const PlotAxis xa = heat_axis(xs, kPlotLeft, kPlotRight);
    const PlotAxis ya = heat_axis(ys, kPlotBottom, kPlotTop);
    std::string body;
    for (const HeatCell& cell : cells) {
        const auto [x_low, x_high] = cell_edges(xs, cell.x);
        const auto [y_low, y_high] = cell_edges(ys, cell.y);
        const double left = std::max(plot_map(xa, x_low), kPlotLeft);
        const double right = std::min(plot_map(xa, x_high), kPlotRight);
        // The y axis runs from kPlotBottom to kPlotTop, so a cell's high edge gives its top; both
        // edges are clamped to the plot area.
        const double top = std::max(plot_map(ya, y_high), kPlotTop);
        const double bottom = std::min(plot_map(ya, y_low), kPlotBottom);
        // Cells that clamping or a zero-width edge reduce to nothing are not drawn.
        if (!(right > left && bottom > top)) continue;
        body += "<rect class=\"";
        body += kSeriesBar[cell.category % 4];
        body += "\" x=\"";
        append_fixed1(body, left);
        body += "\" y=\"";
        append_fixed1(body, top);
        body += "\" width=\"";
        append_fixed1(body, right - left);
        body += "\" height=\"";
        append_fixed1(body, bottom - top);
        body += "\"/>";
    }
    draw_axes(body, xa, ya, input_axis_label(x_input), input_axis_label(y_input), context.summary);
    // The user's point gets a ring only when both coordinates map to finite positions.
    const double px = plot_map(xa, x_input.value);
    const double py = plot_map(ya, y_input.value);
    if (std::isfinite(px) && std::isfinite(py)) {
        body += "<circle class=\"qvp-k\" cx=\"";
        append_fixed1(body, px);
        body += "\" cy=\"";
        append_fixed1(body, py);
        body += "\" r=\"8\"/><circle class=\"qvp-m\" cx=\"";
        append_fixed1(body, px);
        body += "\" cy=\"";
        append_fixed1(body, py);
        body += "\" r=\"4\"/>";
    }
    std::vector<LegendEntry> legend;
    // Legend colours use the same category index modulo 4 as the cells.
    for (size_t c = 0; c < categories.size(); ++c) legend.push_back({categories[c], std::string(kSeriesBar[c % 4])});
    draw_legend(body, legend);

    const std::string o = capitalize_first(output_display_name(context.rows, mapped));
    const std::string a = input_label(x_input);
    const std::string b = input_label(y_input);
    DrawnFigure figure;
    figure.body = std::move(body);
    figure.title = shorten_label(o, 50) + " over " + a + " and " + b;
    // The count is of solved cells, which can be fewer than the grid, such as "23 5 x 5
    // combinations".
    figure.caption = o + " for " + std::to_string(cells.size()) + " " + std::to_string(xs.size()) + " x " +
                     std::to_string(ys.size()) + " combinations of " + a + " and " + b +
                     " around your inputs (the other inputs as entered); the ring marks your inputs, which give " +
                     named_output_text(context.rows, mapped).value_or("") + ". Blank cells admit no answer.";
    return figure;
}

}  // namespace qv
