// Entries of list outputs: one list drawn entry by entry (bars, or a line
// from 41 entries on) with up to two alike lists, or up to three lists
// plotted against a rising one.
#include "figures_plots.hpp"

#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Pairs an output row with its entries as numbers. The row pointer points into context.rows, so
// the figure must be drawn while those rows still exist.
struct ListOutput {
    const OutputRow* row = nullptr;
    std::vector<double> values;
};

// This is true when no entry has a fractional part, so 3.0 counts but 2.5 does not. An empty list
// also gives true.
bool whole(const std::vector<double>& values) {
    for (double v : values) {
        if (v - std::trunc(v) != 0.0) return false;
    }
    return true;
}

// Splits the text into code points. The loop ends only because each decode call moves i forward.
std::vector<char32_t> chars_of(std::string_view s) {
    std::vector<char32_t> out;
    size_t i = 0;
    while (i < s.size()) out.push_back(utf8_decode_loose_at(s, i));
    return out;
}

// Two names count as alike when they are equal, when both are under three bytes long, or when they
// share at least three code points at the start or at the end. For example, "cost_a" and "cost_b"
// share the start "cos", and "x_rate" and "y_rate" share the end "ate".
bool names_alike(const std::string& a, const std::string& b) {
    if (a == b) return true;
    if (a.size() < 3 && b.size() < 3) return true;
    const std::vector<char32_t> x = chars_of(a);
    const std::vector<char32_t> y = chars_of(b);
    size_t head = 0;
    while (head < x.size() && head < y.size() && x[head] == y[head]) ++head;
    size_t tail = 0;
    while (tail < x.size() && tail < y.size() && x[x.size() - 1 - tail] == y[y.size() - 1 - tail]) ++tail;
    return head >= 3 || tail >= 3;
}

// Lists are companions only when all of these match: the same length, the same unit, the same
// wholeness, and alike names.
bool alike(const ListOutput& c, const ListOutput& r) {
    return c.values.size() == r.values.size() && c.row->unit == r.row->unit && whole(c.values) == whole(r.values) &&
           names_alike(c.row->name, r.row->name);
}

// Walks the list outputs from the first and gives R itself, then the lists
// alike R: at most three items in all.
struct CompanionLists {
    // A reference, so the vector must outlive the walk. next() also needs it to be non-empty,
    // because it reads front().
    const std::vector<ListOutput>& lists;
    size_t position = 0;
    int left = 3;

    // Each call resumes the scan where the previous one stopped. The first call returns front()
    // itself, because a list is always alike to itself. Once three items have been returned, every
    // later call gives null.
    const ListOutput* next() {
        if (left <= 0) return nullptr;
        --left;
        const ListOutput& r = lists.front();
        while (position < lists.size()) {
            const ListOutput& c = lists[position++];
            if (alike(c, r)) return &c;
        }
        return nullptr;
    }
};


// lo..hi opened when empty and given 6 % on each side; a range too narrow
// for readable ticks is opened further (open_for_ticks).
PlotAxis value_axis(double lo, double hi, double start, double end, double room) {
    open_plot_range(lo, hi, true);
    PlotAxis axis{lo, hi, start, end, false};
    open_for_ticks(axis, room);
    return axis;
}

// Each y list must be as long as x_list, and x_list must be non-empty for minmax_element to be
// dereferenced. The caller guarantees both.
DrawnFigure against_rising(const FigureContext& context, const ListOutput& x_list,
                           const std::vector<const ListOutput*>& y_lists) {
    const auto [xmin, xmax] = std::minmax_element(x_list.values.begin(), x_list.values.end());
    const PlotAxis xa = value_axis(*xmin, *xmax, kPlotLeft, kPlotRight, std::numeric_limits<double>::infinity());
    // The y range starts at zero on both ends, so zero is always on the axis. For example, values
    // 2 to 5 give a range of 0 to 5. This lets the stems start from y0.
    double ymin = 0.0;
    double ymax = 0.0;
    for (const ListOutput* y : y_lists) {
        for (double v : y->values) {
            ymin = std::min(ymin, v);
            ymax = std::max(ymax, v);
        }
    }
    const PlotAxis ya = value_axis(ymin, ymax, kPlotBottom, kPlotTop, y_tick_room(true));
    const double y0 = plot_map(ya, 0.0);
    const std::string x_label = output_label(context.rows, OutputRef{x_list.row->name, std::nullopt});
    const std::string y_label =
        y_lists.size() == 1 ? output_label(context.rows, OutputRef{y_lists.front()->row->name, std::nullopt}) : "Value";
    std::string body;
    draw_axes(body, xa, ya, x_label, y_label, context.summary);
    const size_t n = x_list.values.size();
    // Line and dot styles are chosen by series index modulo 4. The caller passes at most three
    // series.
    for (size_t i = 0; i < y_lists.size(); ++i) {
        std::vector<PlotPoint> points;
        for (size_t j = 0; j < n; ++j) points.push_back(PlotPoint{x_list.values[j], y_lists[i]->values[j]});
        body += "<path class=\"";
        body += kSeriesLine[i % 4];
        body += "\" d=\"";
        body += series_path(points, xa, ya);
        body += "\"/>";
        // Dots are drawn for the first 200 points at most. Stems down to zero are added only for
        // short lists of up to 40 entries.
        for (size_t j = 0; j < points.size() && j < 200; ++j) {
            const double px = plot_map(xa, points[j].x);
            const double py = plot_map(ya, *points[j].y);
            if (n <= 40) {
                body += "<line class=\"qvp-g\" x1=\"";
                append_fixed1(body, px);
                body += "\" y1=\"";
                append_fixed1(body, y0);
                body += "\" x2=\"";
                append_fixed1(body, px);
                body += "\" y2=\"";
                append_fixed1(body, py);
                body += "\"/>";
            }
            body += "<circle class=\"";
            body += kSeriesDot[i % 4];
            body += "\" cx=\"";
            append_fixed1(body, px);
            body += "\" cy=\"";
            append_fixed1(body, py);
            body += "\" r=\"3.5\"/>";
        }
    }
    std::vector<std::string> names;
    for (const ListOutput* y : y_lists) names.push_back(y->row->name);
    // A single series is already named by the axis label, so the legend appears only when there
    // are two or more.
    if (y_lists.size() > 1) {
        std::vector<LegendEntry> legend;
        for (size_t i = 0; i < y_lists.size(); ++i) legend.push_back({names[i], std::string(kSeriesBar[i % 4])});
        draw_legend(body, legend);
    }
    DrawnFigure figure;
    figure.body = std::move(body);
    figure.title = shorten_label(strip_paren_suffix(y_label), 50) + " against " +
                   lower_first_word(shorten_label(strip_paren_suffix(x_label), 50));
    figure.caption = "The computed " + join_with(names, " and ") + " plotted against " + x_list.row->name + " (" +
                     std::to_string(n) + " points, from your inputs).";
    return figure;
}

// The group is R plus up to two companions. The entry labels come from the first output that is an
// array of exactly n strings, each shortened to 10 characters; otherwise the entries are numbered
// from 1.
DrawnFigure every_entry(const FigureContext& context, const std::vector<ListOutput>& lists) {
    CompanionLists walk{lists};
    std::vector<const ListOutput*> group;
    while (const ListOutput* c = walk.next()) group.push_back(c);
    const ListOutput& r = lists.front();
    const size_t n = r.values.size();
    std::vector<std::string> labels;
    for (const OutputRow& row : context.rows) {
        if (!row.value.is_array() || row.value.items.size() != n) continue;
        if (!std::all_of(row.value.items.begin(), row.value.items.end(), [](const JsonValue& v) { return v.is_string(); })) {
            continue;
        }
        for (const JsonValue& v : row.value.items) labels.push_back(shorten_label(v.text, 10));
        break;
    }
    if (labels.empty()) {
        for (size_t i = 0; i < n; ++i) labels.push_back(std::to_string(i + 1));
    }
    std::string y_label;
    // When several lists share the axis, the label falls back to "Value". The shared unit is
    // appended unless it is empty or "1".
    if (group.size() == 1) {
        y_label = output_label(context.rows, OutputRef{r.row->name, std::nullopt});
    } else {
        y_label = "Value";
        if (!r.row->unit.empty() && r.row->unit != "1") y_label += " (" + r.row->unit + ")";
    }
    std::vector<std::string> names;
    for (const ListOutput* g : group) names.push_back(g->row->name);
    DrawnFigure figure;
    // Up to 40 entries are drawn as bars. From 41 entries on, a line is drawn with entry numbers
    // as x, starting at 1.
    if (n <= 40) {
        std::vector<BarSeries> series;
        for (const ListOutput* g : group) {
            BarSeries s{g->row->name, {}};
            for (double v : g->values) s.values.push_back(v);
            series.push_back(std::move(s));
        }
        figure.body = draw_bars(labels, series, {}, "Entry", y_label, context.summary);
    } else {
        std::vector<PlotSeries> series;
        for (const ListOutput* g : group) {
            PlotSeries s{g->row->name, {}};
            for (size_t j = 0; j < g->values.size(); ++j) s.points.push_back({static_cast<double>(j + 1), g->values[j]});
            series.push_back(std::move(s));
        }
        figure.body = draw_line_plot(series, {}, 1.0, static_cast<double>(n), "Entry", y_label, std::nullopt, "",
                                     context.summary, true, false);
    }
    figure.title = group.size() == 1 ? computed_title(strip_paren_suffix(y_label)) : "The computed " + join_with(names, ", ");
    std::vector<std::string> shown;
    // The caption quotes at most the first 8 entries of R. It adds "..." only when there are more,
    // since n >= 9 means at least one entry is hidden.
    for (size_t i = 0; i < n && i < 8; ++i) shown.push_back(format_number(r.values[i], 4));
    figure.caption = "Every entry of " + join_with(names, ", ") + " as computed for your inputs (" + std::to_string(n) +
                     " entries" + (group.size() > 1 ? ", " + r.row->name + " first" : std::string()) + ": " +
                     join_with(shown, ", ") + (n >= 9 ? ", ..." : "") + ").";
    return figure;
}

}  // namespace

// Only arrays of 2 to 400 entries that are all finite numbers become candidates. The first list of
// at least 4 strictly rising entries that has a partner is plotted against. If none qualifies,
// every entry of the first candidate is drawn.
std::optional<DrawnFigure> draw_list_entries(const FigureContext& context) {
    std::vector<ListOutput> lists;
    for (const OutputRow& row : context.rows) {
        if (!row.value.is_array() || row.value.items.size() < 2 || row.value.items.size() > 400) continue;
        std::optional<std::vector<double>> xs = json_finite_numbers(row.value.items);
        if (xs) lists.push_back(ListOutput{&row, std::move(*xs)});
    }
    if (lists.empty()) return std::nullopt;
    for (const ListOutput& l : lists) {
        if (l.values.size() < 4) continue;
        bool rising = true;
        // Rising must be strict, so equal neighbours break it. For example, 0, 1, 1, 2 does not
        // count.
        for (size_t i = 1; i < l.values.size(); ++i) rising = rising && l.values[i] > l.values[i - 1];
        if (!rising) continue;
        std::vector<const ListOutput*> ys;
        for (const ListOutput& y : lists) {
            if (ys.size() >= 3) break;
            // The y lists are other lists of the same length that are not all whole numbers. The
            // rising list is skipped by its name, and index-like lists such as 1, 2, 3 never
            // qualify as y.
            if (y.row->name != l.row->name && y.values.size() == l.values.size() && !whole(y.values)) ys.push_back(&y);
        }
        if (!ys.empty()) return against_rising(context, l, ys);
    }
    return every_entry(context, lists);
}

}  // namespace qv
