// The line plot of series: see figures_plots.hpp.
#include "figures_plots.hpp"


#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// A run of marks with one category: its x range on the plot and the position
// of its label among the distinct labels.
struct RegionRun {
    double left = 0, right = 0;
    size_t category = 0;
};

struct Regions {
    std::vector<RegionRun> runs;     // those wider than nothing
    std::vector<std::string> labels;  // distinct, in order of first appearance
};

Regions region_runs(const std::vector<RegionMark>& marks, const PlotAxis& x) {
    Regions out;
    size_t i = 0;
    while (i < marks.size()) {
        if (!marks[i].label) {
            ++i;
            continue;
        }
        const std::string& label = *marks[i].label;
        size_t j = i;
        while (j + 1 < marks.size() && marks[j + 1].label && *marks[j + 1].label == label) ++j;
        size_t k = 0;
        while (k < out.labels.size() && out.labels[k] != label) ++k;
        if (k == out.labels.size()) out.labels.push_back(label);
        const double left_x = i == 0 ? marks[i].x : (marks[i - 1].x + marks[i].x) / 2.0;
        const double right_x = j + 1 < marks.size() ? (marks[j].x + marks[j + 1].x) / 2.0 : marks[j].x;
        const double left = std::clamp(plot_map(x, left_x), kPlotLeft, kPlotRight);
        const double right = std::clamp(plot_map(x, right_x), kPlotLeft, kPlotRight);
        if (right > left) out.runs.push_back(RegionRun{left, right, k});
        i = j + 1;
    }
    return out;
}

// The legend of the region categories: one row per category (the first
// four), a swatch and the name, in a corner of the plot area.
struct RegionLegend {
    bool right_corner = false;
    double swatch_x = 104;
    double first_baseline = 0;
    std::vector<std::string> names;
    PlotBox box;  // what the rows cover, with a few pixels around
};

constexpr double kRowStep = 16;
constexpr double kLegendFont = 13;
// Room kept around the rows, free of shading and grid lines.
constexpr double kLegendPad = 3;

RegionLegend region_legend_at(const std::vector<std::string>& names, bool right, bool lower) {
    RegionLegend legend;
    legend.names = names;
    legend.right_corner = right;
    double widest = 0.0;
    for (const std::string& n : names) widest = std::max(widest, text_width(n, FigureFace::Sans, kLegendFont));
    const double rows = static_cast<double>(names.size());
    // 8 pixels from the frame's sides, the last baseline 8 above its bottom
    // or the first swatch 7 below its top.
    legend.swatch_x = right ? kPlotRight - 8.0 - 16.0 - widest : kPlotLeft + 8.0;
    legend.first_baseline = lower ? 270.0 - kRowStep * (rows - 1.0) : kPlotTop + 16.0;
    legend.box = PlotBox{legend.swatch_x - kLegendPad, legend.first_baseline - 9.0 - kLegendPad,
                         legend.swatch_x + 16.0 + widest + kLegendPad,
                         legend.first_baseline + kRowStep * (rows - 1.0) + 0.24 * kLegendFont + kLegendPad};
    return legend;
}

// Whether the segment from a to b (or the point, when they are one) meets the box.
bool segment_meets(const PlotBox& box, std::pair<double, double> a, std::pair<double, double> b) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = b.first - a.first;
    const double dy = b.second - a.second;
    // The part of the segment where p * t <= q.
    auto keep = [&](double p, double q) {
        if (p == 0.0) return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    return keep(-dx, a.first - box.left) && keep(dx, box.right - a.first) && keep(-dy, a.second - box.top) &&
           keep(dy, box.bottom - a.second);
}

PlotBox grown(const PlotBox& box, double by) {
    return PlotBox{box.left - by, box.top - by, box.right + by, box.bottom + by};
}

// The label of the marked point and where it is drawn.
struct MarkedPlace {
    double px = 0, py = 0, tx = 0, ty = 0;
    std::string_view anchor;
    std::string label;
};

constexpr double kMarkFont = 15;

std::optional<MarkedPlace> place_marked(std::pair<double, double> marked, std::string_view marked_label,
                                        const PlotAxis& x, const PlotAxis& y) {
    MarkedPlace m;
    m.px = plot_map(x, marked.first);
    m.py = plot_map(y, marked.second);
    if (!std::isfinite(m.px) || !std::isfinite(m.py)) return std::nullopt;
    // At most 40 characters and the plot's width; beside the point where it
    // fits within the frame, else centred over the plot.
    m.label = shorten_label(marked_label, 40);
    if (text_width(m.label, FigureFace::Mono, kMarkFont) > kPlotRight - kPlotLeft) {
        m.label = fit_label(m.label, 40, FigureFace::Mono, kMarkFont, kPlotRight - kPlotLeft);
    }
    const double w = text_width(m.label, FigureFace::Mono, kMarkFont);
    if (m.px + 10.0 + w <= kPlotRight) {
        m.tx = m.px + 10.0;
        m.anchor = "start";
    } else if (m.px - 10.0 - w >= kPlotLeft) {
        m.tx = m.px - 10.0;
        m.anchor = "end";
    } else {
        m.tx = std::clamp(300.0, kPlotLeft + w / 2.0, kPlotRight - w / 2.0);
        m.anchor = "middle";
    }
    m.ty = m.py < 74.0 ? m.py + 22.0 : m.py - 10.0;
    return m;
}

// The boxes the marked point's ring and label cover.
std::vector<PlotBox> marked_boxes(const MarkedPlace& m) {
    const double w = text_width(m.label, FigureFace::Mono, kMarkFont);
    const double left = m.anchor == "start" ? m.tx : m.anchor == "end" ? m.tx - w : m.tx - w / 2.0;
    return {PlotBox{m.px - 6.0, m.py - 6.0, m.px + 6.0, m.py + 6.0},
            PlotBox{left, m.ty - 0.73 * kMarkFont, left + w, m.ty + 0.24 * kMarkFont}};
}

// The region legend in the first corner of the plot (lower left, lower
// right, upper left, upper right) whose rows no curve, dot or marked label
// crosses; else in the first one clear of the marked label, else in the
// lower left.
RegionLegend place_region_legend(const std::vector<std::string>& labels, const std::vector<PixelRun>& runs,
                                 const std::vector<PlotBox>& taken) {
    std::vector<std::string> names;
    for (size_t k = 0; k < labels.size() && k < 4; ++k) {
        names.push_back(fit_label(shorten_label(labels[k], 40), 40, FigureFace::Sans, kLegendFont, kPageWidth - 120.0));
    }
    // Curves are stroked up to 1.3 pixels wide of their line, dots reach 3.
    constexpr double kReach = 3.0;
    constexpr std::pair<bool, bool> kCorners[] = {{false, true}, {true, true}, {false, false}, {true, false}};
    std::optional<RegionLegend> clear_of_texts;
    for (const auto& [right, lower] : kCorners) {
        RegionLegend legend = region_legend_at(names, right, lower);
        if (legend.swatch_x < kPlotLeft + 8.0) continue;
        bool free_of_texts = true;
        for (const PlotBox& b : taken) free_of_texts = free_of_texts && !boxes_meet(grown(legend.box, 1.0), b);
        if (!free_of_texts) continue;
        const PlotBox near = grown(legend.box, kReach);
        bool free = true;
        for (const PixelRun& run : runs) {
            for (size_t i = 0; free && i < run.size(); ++i) {
                free = !segment_meets(near, run[i], run[i + 1 < run.size() ? i + 1 : i]);
            }
        }
        if (free) return legend;
        if (!clear_of_texts) clear_of_texts = legend;
    }
    return clear_of_texts ? *clear_of_texts : region_legend_at(names, false, true);
}

// The shading of each run, the legend's box cut out of it so that the
// swatches show their categories' own colours, then the legend rows.
void append_region_shading(std::string& body, const Regions& regions, const RegionLegend& legend) {
    const PlotBox& box = legend.box;
    for (const RegionRun& run : regions.runs) {
        const double hole_left = std::max(run.left, box.left);
        const double hole_right = std::min(run.right, box.right);
        if (hole_right > hole_left && !legend.names.empty()) {
            body += "<path class=\"";
            body += kSeriesShade[run.category % 4];
            body += "\" fill-rule=\"evenodd\" d=\"M";
            auto corner = [&](char letter, double px, double py) {
                if (letter != 'M') body += letter;
                append_fixed1(body, px);
                body += ',';
                append_fixed1(body, py);
                body += ' ';
            };
            corner('M', run.left, kPlotTop);
            corner('L', run.right, kPlotTop);
            corner('L', run.right, kPlotBottom);
            corner('L', run.left, kPlotBottom);
            body += "Z M";
            corner('M', hole_left, box.top);
            corner('L', hole_right, box.top);
            corner('L', hole_right, box.bottom);
            corner('L', hole_left, box.bottom);
            body += "Z\"/>";
            continue;
        }
        body += "<rect class=\"";
        body += kSeriesShade[run.category % 4];
        body += "\" x=\"";
        append_fixed1(body, run.left);
        body += "\" y=\"44\" width=\"";
        append_fixed1(body, run.right - run.left);
        body += "\" height=\"234\"/>";
    }
    double y0 = legend.first_baseline;
    for (size_t k = 0; k < legend.names.size(); ++k) {
        body += "<rect class=\"";
        body += kSeriesShade[k % 4];
        body += "\" x=\"";
        if (legend.right_corner) {
            append_fixed1(body, legend.swatch_x);
        } else {
            append_plain(body, legend.swatch_x);
        }
        body += "\" y=\"";
        append_plain(body, y0 - 9.0);
        body += "\" width=\"12\" height=\"10\"/><text class=\"qvp-lt\" x=\"";
        if (legend.right_corner) {
            append_fixed1(body, legend.swatch_x + 16.0);
        } else {
            append_plain(body, legend.swatch_x + 16.0);
        }
        body += "\" y=\"";
        append_plain(body, y0);
        body += "\">";
        body += xml_escape(legend.names[k]);
        body += "</text>";
        y0 += kRowStep;
    }
}

// The trimmed y range lo..hi widened to take in every run of consecutive
// points of one series (points without a y skipped) that lies outside it
// and holds more than a tenth of that series' points: such a run is a part
// of the curve, such as the rise of a saturating one, not an outlier.
void take_in_long_runs(const std::vector<PlotSeries>& series, double& lo, double& hi) {
    double new_lo = lo;
    double new_hi = hi;
    for (const PlotSeries& s : series) {
        size_t count = 0;
        for (const PlotPoint& p : s.points) count += p.y ? 1 : 0;
        const double sizeable = static_cast<double>(count) / 10.0;
        size_t run = 0;
        double run_lo = 0.0;
        double run_hi = 0.0;
        auto end_run = [&] {
            if (static_cast<double>(run) > sizeable) {
                new_lo = std::min(new_lo, run_lo);
                new_hi = std::max(new_hi, run_hi);
            }
            run = 0;
        };
        for (const PlotPoint& p : s.points) {
            if (!p.y) continue;
            if (*p.y < lo || *p.y > hi) {
                run_lo = run == 0 ? *p.y : std::min(run_lo, *p.y);
                run_hi = run == 0 ? *p.y : std::max(run_hi, *p.y);
                ++run;
            } else {
                end_run();
            }
        }
        end_run();
    }
    lo = new_lo;
    hi = new_hi;
}

}  // namespace

std::string draw_line_plot(const std::vector<PlotSeries>& series, const std::vector<RegionMark>& marks, double lo,
                           double hi, std::string_view x_label, std::string_view y_label,
                           std::optional<std::pair<double, double>> marked, std::string_view marked_label,
                           std::string_view headline, bool discrete, bool log) {
    std::vector<double> ys;
    for (const PlotSeries& s : series) {
        for (const PlotPoint& p : s.points) {
            if (p.y) ys.push_back(*p.y);
        }
    }
    if (marked) ys.push_back(marked->second);

    PlotAxis x{lo, hi, kPlotLeft, kPlotRight, log && lo > 0.0 && lo < hi};
    if (lo == hi || discrete) {
        if (x.log) {
            x.lo = lo / 1.3;
            x.hi = std::min(hi * 1.3, std::numeric_limits<double>::max());
        } else {
            open_plot_range(x.lo, x.hi, true);
        }
    } else if (!x.log) {
        open_plot_range(x.lo, x.hi, false);
    }
    open_for_ticks(x, std::numeric_limits<double>::infinity());

    std::optional<PlotAxis> y;
    if (!ys.empty()) {
        std::vector<double> finite;
        finite.reserve(ys.size());
        for (double v : ys) {
            if (!std::isnan(v)) finite.push_back(v);
        }
        double ymin = finite.empty() ? 0.0 : *std::min_element(finite.begin(), finite.end());
        double ymax = finite.empty() ? 0.0 : *std::max_element(finite.begin(), finite.end());
        if (ymin > 0.0 && ymax / ymin > 1000.0) {
            y = PlotAxis{ymin / 1.3, std::min(ymax * 1.3, std::numeric_limits<double>::max()), kPlotBottom, kPlotTop,
                         true};
        } else {
            double ylo = ymin;
            double yhi = ymax;
            const size_t n = finite.size();
            if (n >= 10) {
                std::vector<double> sorted = finite;
                std::stable_sort(sorted.begin(), sorted.end());
                const double q1 = sorted[n / 10];
                const double q9 = sorted[9 * n / 10];
                if (q9 > q1 && ymax - ymin > 8.0 * (q9 - q1)) {
                    const double w = q9 - q1;
                    ylo = std::max(ymin, q1 - w);
                    yhi = std::min(ymax, q9 + w);
                    take_in_long_runs(series, ylo, yhi);
                    if (marked) {
                        ylo = std::min(ylo, marked->second);
                        yhi = std::max(yhi, marked->second);
                    }
                }
            }
            open_plot_range(ylo, yhi, true);
            y = PlotAxis{ylo, yhi, kPlotBottom, kPlotTop, false};
        }
        open_for_ticks(*y, y_tick_room(!y_label.empty()));
    }

    std::vector<std::vector<PixelRun>> runs;
    if (y) {
        for (const PlotSeries& s : series) runs.push_back(series_runs(s.points, x, *y));
    }
    std::optional<MarkedPlace> mark;
    if (y && marked && (marked->second > 0.0 || !y->log)) mark = place_marked(*marked, marked_label, x, *y);

    std::string body;
    body.reserve(4096);
    std::optional<PlotBox> legend_box;
    if (!marks.empty()) {
        const Regions regions = region_runs(marks, x);
        std::vector<PixelRun> all_runs;
        for (const std::vector<PixelRun>& r : runs) all_runs.insert(all_runs.end(), r.begin(), r.end());
        const RegionLegend legend =
            place_region_legend(regions.labels, all_runs, mark ? marked_boxes(*mark) : std::vector<PlotBox>{});
        append_region_shading(body, regions, legend);
        if (!legend.names.empty()) legend_box = legend.box;
    }
    draw_axes(body, x, y, x_label, y_label, headline, legend_box);
    if (!y) return body;

    body += "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
            "<g clip-path=\"url(#CLIPID)\">";
    for (size_t i = 0; i < series.size(); ++i) {
        const PlotSeries& s = series[i];
        const std::string d = series_path(s.points, x, *y);
        if (!d.empty()) {
            body += "<path class=\"";
            body += kSeriesLine[i % 4];
            body += "\" d=\"";
            body += d;
            body += "\"/>";
        }
        size_t with_y = 0;
        for (const PlotPoint& p : s.points) with_y += p.y ? 1 : 0;
        if (!discrete && with_y >= 13) continue;
        size_t counted = 0;
        for (const PlotPoint& p : s.points) {
            if (!p.y) continue;
            if (counted >= 64) break;
            ++counted;
            if (y->log && *p.y <= 0.0) continue;
            const double px = plot_map(x, p.x);
            const double py = plot_map(*y, *p.y);
            // A position that is not a number (x <= 0 on a log axis) draws no dot.
            if (!std::isfinite(px) || !std::isfinite(py)) continue;
            body += "<circle class=\"";
            body += kSeriesDot[i % 4];
            body += "\" cx=\"";
            append_fixed1(body, px);
            body += "\" cy=\"";
            append_fixed1(body, py);
            body += "\" r=\"3\"/>";
        }
    }
    body += "</g>";
    if (series.size() >= 2) {
        std::vector<LegendEntry> entries;
        entries.reserve(series.size());
        for (size_t i = 0; i < series.size(); ++i) entries.push_back({series[i].name, std::string(kSeriesBar[i % 4])});
        draw_legend(body, entries);
    }
    if (mark) {
        body += "<circle class=\"qvp-m\" cx=\"";
        append_fixed1(body, mark->px);
        body += "\" cy=\"";
        append_fixed1(body, mark->py);
        body += "\" r=\"6\"/><text class=\"qvp-mt\" x=\"";
        append_fixed1(body, mark->tx);
        body += "\" y=\"";
        append_fixed1(body, mark->ty);
        body += "\" text-anchor=\"";
        body += mark->anchor;
        body += "\">";
        body += xml_escape(mark->label);
        body += "</text>";
    }
    return body;
}

}  // namespace qv
