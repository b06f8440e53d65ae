// The line plot of series: see figures_plots.hpp.
#include "figures_plots.hpp"

#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// A linear range with no width (or no finite width) opened around lo.
void open_empty_range(double& lo, double& hi) {
    if (hi <= lo || !std::isfinite(hi - lo)) {
        const double p = lo == 0.0 ? 1.0 : 0.1 * std::fabs(lo);
        lo = lo - p;
        hi = hi + p;
    }
}

void add_margins(double& lo, double& hi) {
    const double w = hi - lo;
    lo = lo - 0.06 * w;
    hi = hi + 0.06 * w;
}

// open_empty_range, then add_margins when asked; where that leaves ends or
// a width past the doubles, the same from the ends divided by kRangeShrink.
void open_range(double& lo, double& hi, bool margins) {
    PlotAxis r{lo, hi};
    open_empty_range(r.lo, r.hi);
    if (margins) add_margins(r.lo, r.hi);
    if (!finite_span(r) && std::isfinite(lo) && std::isfinite(hi)) {
        r = PlotAxis{lo / kRangeShrink, hi / kRangeShrink};
        open_empty_range(r.lo, r.hi);
        if (margins) add_margins(r.lo, r.hi);
        unshrink_range(r);
    }
    lo = r.lo;
    hi = r.hi;
}

void append_region_shading(std::string& body, const std::vector<RegionMark>& marks, const PlotAxis& x) {
    std::vector<std::string> labels;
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
        while (k < labels.size() && labels[k] != label) ++k;
        if (k == labels.size()) labels.push_back(label);
        const double left_x = i == 0 ? marks[i].x : (marks[i - 1].x + marks[i].x) / 2.0;
        const double right_x = j + 1 < marks.size() ? (marks[j].x + marks[j + 1].x) / 2.0 : marks[j].x;
        double left = std::clamp(plot_map(x, left_x), kPlotLeft, kPlotRight);
        double right = std::clamp(plot_map(x, right_x), kPlotLeft, kPlotRight);
        if (right > left) {
            body += "<rect class=\"";
            body += kSeriesShade[k % 4];
            body += "\" x=\"";
            append_fixed1(body, left);
            body += "\" y=\"44\" width=\"";
            append_fixed1(body, right - left);
            body += "\" height=\"234\"/>";
        }
        i = j + 1;
    }
    const size_t shown = std::min<size_t>(4, labels.size());
    double y0 = 270.0 - 16.0 * (static_cast<double>(shown) - 1.0);
    for (size_t k = 0; k < shown; ++k) {
        body += "<rect class=\"";
        body += kSeriesShade[k % 4];
        body += "\" x=\"104\" y=\"";
        append_plain(body, y0 - 9.0);
        body += "\" width=\"12\" height=\"10\"/><text class=\"qvp-lt\" x=\"120\" y=\"";
        append_plain(body, y0);
        body += "\">";
        body += xml_escape(fit_label(shorten_label(labels[k], 40), 40, FigureFace::Sans, 13.0, kPageWidth - 120.0));
        body += "</text>";
        y0 += 16.0;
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
            open_range(x.lo, x.hi, true);
        }
    } else if (!x.log) {
        open_range(x.lo, x.hi, false);
    }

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
            open_range(ylo, yhi, true);
            y = PlotAxis{ylo, yhi, kPlotBottom, kPlotTop, false};
        }
    }

    std::string body;
    body.reserve(4096);
    if (!marks.empty()) append_region_shading(body, marks, x);
    draw_axes(body, x, y, x_label, y_label, headline);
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
    if (marked && (marked->second > 0.0 || !y->log)) {
        const double px = plot_map(x, marked->first);
        const double py = plot_map(*y, marked->second);
        if (std::isfinite(px) && std::isfinite(py)) {
            std::string label = shorten_label(marked_label, 40);
            const double w = 9.0 * static_cast<double>(char_count(label));
            double tx = 0.0;
            std::string_view anchor;
            if (px + 10.0 + w <= kPlotRight) {
                tx = px + 10.0;
                anchor = "start";
            } else if (px - 10.0 - w >= kPlotLeft) {
                tx = px - 10.0;
                anchor = "end";
            } else {
                tx = std::clamp(300.0, kPlotLeft + w / 2.0, kPlotRight - w / 2.0);
                anchor = "middle";
            }
            // The choice above counts 9 pixels a character; a label of wider
            // characters is cut where it would still reach past the page.
            const double room = anchor == "start" ? kPageWidth - tx
                                : anchor == "end" ? tx
                                                  : 2.0 * std::min(tx, kPageWidth - tx);
            if (text_width(label, FigureFace::Mono, 15.0) > room) {
                label = fit_label(label, 40, FigureFace::Mono, 15.0, room);
            }
            const double ty = py < 74.0 ? py + 22.0 : py - 10.0;
            body += "<circle class=\"qvp-m\" cx=\"";
            append_fixed1(body, px);
            body += "\" cy=\"";
            append_fixed1(body, py);
            body += "\" r=\"6\"/><text class=\"qvp-mt\" x=\"";
            append_fixed1(body, tx);
            body += "\" y=\"";
            append_fixed1(body, ty);
            body += "\" text-anchor=\"";
            body += anchor;
            body += "\">";
            body += xml_escape(label);
            body += "</text>";
        }
    }
    return body;
}

}  // namespace qv
