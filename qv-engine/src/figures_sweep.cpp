// The sweep of outputs over one input: see figures_plots.hpp.
#include "figures_plots.hpp"

#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// One sampled input value and what the outputs gave there. y_values is indexed like axis.series,
// so entry s always belongs to series s. A failed solve is stored with every y empty and no
// category, which makes it a gap in the plot.
struct SweepPoint {
    std::vector<std::optional<double>> y_values;  // one per OutputRef of the series
    double x = 0.0;
    std::optional<std::string> category;
};

// A point counts as answered when it has a category or at least one numeric y. The empty
// placeholders pushed by solve_and_record fail both tests.
bool answered(const SweepPoint& p) {
    if (p.category) return true;
    for (const std::optional<double>& y : p.y_values) {
        if (y) return true;
    }
    return false;
}

// Ascending by x, stable.
void sort_points(std::vector<SweepPoint>& points) {
    // Stable, so points with equal x keep the order in which they were recorded.
    std::stable_sort(points.begin(), points.end(),
                     [](const SweepPoint& a, const SweepPoint& b) { return a.x < b.x; });
}

// The first row with a matching name decides. json_short_text gives text only for booleans and
// strings of 1 to 48 characters, so any other value leaves the point without a category.
std::optional<std::string> category_text(const std::vector<OutputRow>& rows, const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    for (const OutputRow& row : rows) {
        if (row.name == *name) return json_short_text(row.value);
    }
    return std::nullopt;
}

SweepPoint point_from_rows(const std::vector<OutputRow>& rows, const InputAxis& axis, double x) {
    SweepPoint p;
    p.x = x;
    p.y_values.reserve(axis.series.size());
    // Keeps y_values in axis.series order, which the per-series loop in draw_sweep relies on.
    for (const OutputRef& ref : axis.series) p.y_values.push_back(output_number(rows, ref));
    p.category = category_text(rows, axis.category_output);
    return p;
}

std::string series_name(const OutputRef& ref) {
    if (!ref.index) return ref.name;
    // The stored index is zero-based but shown one-based: name "T" with index 2 gives "T[3]".
    return ref.name + "[" + std::to_string(*ref.index + 1) + "]";
}

std::string unit_suffix(std::string_view unit) {
    // A unit of "1" counts as no unit. The leading space lets the result be appended right after a
    // number.
    if (unit.empty() || unit == "1") return {};
    return " " + std::string(unit);
}

// The state of one sweep while it samples.
struct Sweep {
    // Non-const because solve_sample_point and the budget checks take the plan by reference.
    FigurePlan& plan;
    const FigureContext& context;
    const InputAxis& axis;
    std::vector<SweepPoint> points;
    // Inputs whose solve was cut short. They stay out of points so they are not drawn as gaps, but
    // pass still checks them so they are not solved again.
    std::vector<double> too_long;
    // Set once the user's own point has been recorded, so a second pass does not add it twice.
    bool user_recorded = false;

    void record_user_point() {
        // The user's point needs no solve: it is read from the output rows the context already
        // holds, at axis.value.
        points.push_back(point_from_rows(context.rows, axis, axis.value));
        user_recorded = true;
    }

    void solve_and_record(double x) {
        std::vector<InputEntry> inputs = make_sample_inputs(context.inputs, axis, x);
        // There are three outcomes. An answer becomes a point. A solve cut short is set aside in
        // too_long. Any other failure becomes an empty gap point.
        std::optional<SolveAnswer> answer = solve_sample_point(plan, inputs);
        if (answer) {
            points.push_back(point_from_rows(output_rows(*plan.model, plan.key, *answer), axis, x));
        } else if (plan.cut_short) {
            too_long.push_back(x);
        } else {
            SweepPoint p;
            p.x = x;
            p.y_values.assign(axis.series.size(), std::nullopt);
            points.push_back(std::move(p));
        }
    }

    void pass(const std::vector<double>& xs) {
        const double v = axis.value;
        // The tolerance is relative to the user's value, with a floor so that v = 0 still gets a
        // nonzero tolerance. For example, v = 100 gives tol = 1e-10.
        const double tol = std::max(std::fabs(v), 1e-300) * 1e-12;
        // Coarse-to-fine order means that when the budget stops the loop early, the values already
        // solved are spread across the whole range instead of bunched at one end.
        for (uint64_t idx : coarse_to_fine_order(xs.size())) {
            const double x = xs[idx];
            bool seen = false;
            // Exact comparison: a second pass skips only values that were already tried exactly,
            // including ones that were cut short.
            for (const SweepPoint& p : points) seen = seen || p.x == x;
            for (double t : too_long) seen = seen || t == x;
            if (seen) continue;
            // The sample nearest the user's value is replaced by the user's own point and is never
            // solved.
            if (std::fabs(x - v) <= tol) {
                if (!user_recorded) record_user_point();
                continue;
            }
            // The budget is checked before each solve, and breaking leaves the remaining xs
            // unsampled.
            if (plan_budget_stop(plan)) break;
            solve_and_record(x);
        }
        // Points were appended in coarse-to-fine order, so they are sorted back into x order.
        sort_points(points);
    }

    void walk(uint64_t n) {
        // Walks outward by whole units from the user's value, alternating sides: v-1, v+1, v-2,
        // v+2, and so on up to 400 steps each way.
        record_user_point();
        const double v = axis.value;
        // With n = 10 this gives 4 * 24 = 96 solve attempts at most.
        const uint64_t max_attempts = 4 * std::max<uint64_t>(n, 24);
        uint64_t attempts = 0;
        for (int k = 1; k <= 400; ++k) {
            for (int side = 0; side < 2; ++side) {
                uint64_t answered_count = 0;
                // The count is recomputed before every step and includes the user's own point, so
                // 15 solved answers plus that point reach the limit of 16.
                for (const SweepPoint& p : points) answered_count += answered(p) ? 1 : 0;
                if (attempts >= max_attempts || answered_count >= 16 || plan_budget_stop(plan)) {
                    sort_points(points);
                    return;
                }
                const double x = side == 0 ? v - k : v + k;
                // Values outside the axis bounds are skipped without counting as an attempt.
                if ((axis.lower && x < *axis.lower) || (axis.upper && x > *axis.upper)) continue;
                solve_and_record(x);
                ++attempts;
            }
        }
        sort_points(points);
    }
};

}  // namespace

std::string input_label(const InputAxis& axis) {
    if (axis.text_span) return "the number in " + axis.name;
    if (!axis.element) return axis.name;
    const AxisElement& e = *axis.element;
    if (!e.matrix) return axis.name + "[" + std::to_string(e.index + 1) + "]";
    // Matrix entries are stored row by row. A row_length of 0 is treated as 1 so the division is
    // defined. For example, index 5 with row_length 3 gives [2,3].
    const uint64_t r = e.row_length == 0 ? 1 : e.row_length;
    return axis.name + "[" + std::to_string(e.index / r + 1) + "," + std::to_string(e.index % r + 1) + "]";
}

std::string input_axis_label(const InputAxis& axis) {
    // The meaning is capitalized and cut to 52 characters, then the display unit is added in
    // parentheses unless it is empty or "1".
    std::string out = shorten_label(capitalize_first(axis.meaning), 52);
    if (!axis.display_unit.empty() && axis.display_unit != "1") {
        out += " (";
        out += axis.display_unit;
        out += ')';
    }
    return out;
}

std::string output_display_name(const std::vector<OutputRow>& rows, std::string_view name) {
    for (const OutputRow& row : rows) {
        // Uses the row's meaning when it has one, else its name; an unknown name is returned
        // unchanged.
        if (row.name == name) return row.meaning.empty() ? row.name : row.meaning;
    }
    return std::string(name);
}

std::optional<DrawnFigure> draw_sweep(FigurePlan& plan, const FigureContext& context, const InputAxis& axis,
                                      uint64_t n) {
    // Nothing could be plotted: there are no numeric series and no category output.
    if (axis.series.empty() && !axis.category_output) return std::nullopt;
    const double v = axis.value;
    Sweep sweep{plan, context, axis, {}, {}};
    if (axis.walk) {
        sweep.walk(n);
    } else {
        // At least 3 sample values are asked for, even when n is smaller.
        const std::vector<double> xs = sample_values(axis, std::max<uint64_t>(n, 3));
        sweep.pass(xs);
        // Refinement applies only to continuous axes. When fewer than half the points answered and
        // at least 8 solves remain, the interval around the answered points is sampled more
        // densely.
        if (!axis.integer && !axis.step && !axis.values) {
            std::vector<size_t> answered_at;
            for (size_t i = 0; i < sweep.points.size(); ++i) {
                if (answered(sweep.points[i])) answered_at.push_back(i);
            }
            if (!answered_at.empty() && 2 * answered_at.size() < sweep.points.size() &&
                remaining_sample_solves(plan) >= 8) {
                const size_t first = answered_at.front();
                const size_t last = answered_at.back();
                // a and b are the neighbours just outside the first and last answered points,
                // clamped to the ends. For example, with answers at indices 3 to 5 of 10, a = x[2]
                // and b = x[6].
                const double a = sweep.points[first == 0 ? 0 : first - 1].x;
                const double b = sweep.points[last + 1 < sweep.points.size() ? last + 1 : last].x;
                const uint64_t r = remaining_sample_solves(plan);
                // With r = 20 remaining, m = max(min(20, 8), 10) = 10 and k = 10, so 9 interior
                // values a + (b - a) * i / 10 are added.
                const uint64_t m = std::max<uint64_t>(std::min<uint64_t>(r, 8), r / 2);
                const uint64_t k = std::min<uint64_t>(m, 25);
                std::vector<double> dense;
                // Starting at 1 and stopping before k leaves out a and b themselves, which are
                // already sampled.
                for (uint64_t i = 1; i < k; ++i) {
                    dense.push_back(a + (b - a) * static_cast<double>(i) / static_cast<double>(k));
                }
                sweep.pass(dense);
            }
        }
    }

    // Is there a figure?
    std::vector<const SweepPoint*> answered_points;
    for (const SweepPoint& p : sweep.points) {
        if (answered(p)) answered_points.push_back(&p);
    }
    // Integer or stepped axes need 2 answered points for a figure; continuous axes need 3.
    const size_t needed = (axis.integer || axis.step) ? 2 : 3;
    if (answered_points.size() < needed) return std::nullopt;
    bool any_y = false;
    double ymin = 0.0;
    double ymax = 0.0;
    for (const SweepPoint* p : answered_points) {
        for (const std::optional<double>& y : p->y_values) {
            if (!y) continue;
            if (!any_y) {
                ymin = ymax = *y;
                any_y = true;
            } else {
                ymin = std::min(ymin, *y);
                ymax = std::max(ymax, *y);
            }
        }
    }
    // The spread is compared with 1e-12 of the largest magnitude. With no numeric y at all the
    // plot counts as flat.
    const bool flat = !any_y || (ymax - ymin) <= std::max(std::fabs(ymax), std::fabs(ymin)) * 1e-12;
    std::vector<std::string> categories;
    for (const SweepPoint* p : answered_points) {
        // Distinct categories are kept in the order they first appear, and this order is used in
        // the caption.
        if (p->category && std::find(categories.begin(), categories.end(), *p->category) == categories.end()) {
            categories.push_back(*p->category);
        }
    }
    // Shading is used only for 2 to 4 distinct categories; a flat plot without shading gives no
    // figure.
    const bool shading = categories.size() >= 2 && categories.size() <= 4;
    if (flat && !shading) return std::nullopt;

    // Range and trimming.
    double xmin = answered_points.front()->x;
    double xmax = answered_points.front()->x;
    for (const SweepPoint* p : answered_points) {
        xmin = std::min(xmin, p->x);
        xmax = std::max(xmax, p->x);
    }
    // The plotted range spans the answered points and is widened to include the user's value
    // unless that value is NaN. Unanswered points outside this range are dropped.
    double lo = xmin;
    double hi = xmax;
    if (!std::isnan(v)) {
        lo = std::min(xmin, v);
        hi = std::max(xmax, v);
    }
    std::vector<const SweepPoint*> in_range;
    for (const SweepPoint& p : sweep.points) {
        if (p.x >= lo && p.x <= hi) in_range.push_back(&p);
    }

    // Series and region marks.
    std::vector<PlotSeries> drawn;
    // A series is drawn only when at least two of its in-range points are numeric. Empty entries
    // are kept as empty PlotPoints, so the line shows the gap.
    if (!flat && !axis.series.empty()) {
        for (size_t s = 0; s < axis.series.size(); ++s) {
            PlotSeries ps;
            ps.name = series_name(axis.series[s]);
            size_t present = 0;
            for (const SweepPoint* p : in_range) {
                ps.points.push_back(PlotPoint{p->x, p->y_values[s]});
                present += p->y_values[s] ? 1 : 0;
            }
            if (present >= 2) drawn.push_back(std::move(ps));
        }
    }
    std::vector<RegionMark> marks;
    if (shading) {
        // Unanswered in-range points also get a mark, with an empty category.
        for (const SweepPoint* p : in_range) marks.push_back(RegionMark{p->x, p->category});
    }

    // Labels and the plot.
    const std::string first_name = axis.series.empty() ? std::string() : series_name(axis.series.front());
    // The first series' row is found by name only, ignoring its index; it supplies the unit for
    // the y label.
    const OutputRow* first_row = nullptr;
    if (!axis.series.empty()) {
        for (const OutputRow& row : context.rows) {
            if (row.name == axis.series.front().name) {
                first_row = &row;
                break;
            }
        }
    }
    std::string y_label;
    // No drawn series gives an empty label. One series uses its full label, falling back to the
    // short series name plus unit once the label reaches 35 characters. Several series share
    // "Value", with the unit only when the first series is not an indexed entry.
    if (drawn.empty()) {
        y_label = "";
    } else if (axis.series.size() == 1 || drawn.size() == 1) {
        y_label = output_label(context.rows, axis.series.front());
        if (char_count(y_label) >= 35) {
            y_label = first_name;
            if (first_row && !first_row->unit.empty() && first_row->unit != "1") {
                y_label += " (" + first_row->unit + ")";
            }
        }
    } else if (!axis.series.front().index && first_row && !first_row->unit.empty() && first_row->unit != "1") {
        y_label = "Value (" + first_row->unit + ")";
    } else {
        y_label = "Value";
    }
    std::optional<double> y0;
    // The user's point is marked only when the plot is not flat and the first series has a numeric
    // value in the context rows.
    if (!axis.series.empty()) y0 = output_number(context.rows, axis.series.front());
    const bool mark = !flat && y0.has_value();
    std::optional<std::pair<double, double>> marked;
    std::string marker_text;
    const std::string label = input_label(axis);
    if (mark) {
        marked = std::pair<double, double>{v, *y0};
        marker_text = first_name + " = " + format_number(*y0, 4) + " at " + label + " = " + format_number(v, 4);
    } else {
        marker_text = "your " + label + " = " + format_number(v, 4);
    }
    DrawnFigure figure;
    // The last two flags ask for whole-number ticks on integer or stepped axes and for a log
    // scale.
    figure.body = draw_line_plot(drawn, marks, lo, hi, input_axis_label(axis), y_label, marked, marker_text,
                                 context.summary, axis.integer || axis.step.has_value(), axis.log_scale);

    // Title.
    std::string l_text = (!axis.series.empty() && !flat)
                             ? output_label(context.rows, axis.series.front())
                             : output_display_name(context.rows, axis.category_output.value_or(""));
    // The title drops a trailing parenthesized part (the unit), then is cut to 60 characters.
    figure.title = capitalize_first(shorten_label(strip_paren_suffix(l_text), 60));
    figure.title += " as ";
    figure.title += lower_first_word(shorten_label(axis.meaning, 50));
    figure.title += " varies";

    // Caption.
    const std::string unit = unit_suffix(axis.display_unit);
    std::string& c = figure.caption;
    c = capitalize_first(strip_paren_suffix(l_text));
    c += " as " + label + " runs from " + format_number(xmin, 4) + " to " + format_number(xmax, 4) + unit +
         ", every other input as you entered it (" + std::to_string(answered_points.size()) + " solutions).";
    size_t empty_in_range = 0;
    // Counts in-range gaps, so the caption reports how many sampled values gave no answer.
    for (const SweepPoint* p : in_range) empty_in_range += answered(*p) ? 0 : 1;
    if (empty_in_range > 0) {
        c += " Values in this range where the inputs admit no answer (" + std::to_string(empty_in_range) + " of " +
             std::to_string(in_range.size()) + ") are left out.";
    }
    size_t t = 0;
    // Only values cut short within the plotted range are reported.
    for (double x : sweep.too_long) t += (x >= lo && x <= hi) ? 1 : 0;
    if (t > 0) {
        c += " " + std::to_string(t) + (t == 1 ? " value that would take too long to compute here is left out."
                                               : " values that would take too long to compute here are left out.");
    }
    if (mark) {
        c += " Marked: your " + label + " = " + format_number(v, 4) + unit + " gives " + first_name + " = " +
             format_number(*y0, 4) + ".";
    }
    if (shading) {
        c += " Shaded by " + lower_first_word(output_display_name(context.rows, *axis.category_output)) + ": " +
             join_with(categories, ", ") + ".";
    }
    return figure;
}

}  // namespace qv
