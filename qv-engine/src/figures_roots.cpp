// Roots in the complex plane: the complex outputs of the answer as marks
// with their values and, when an input varies, the path each root takes as
// that input runs over its sample values; a dashed unit circle when the
// answer speaks of a radius.
#include "figures_plots.hpp"

#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace qv {

namespace {

// At most this many complex outputs are drawn, which matches the 4 line classes cycled through
// below.
constexpr size_t kMaxRoots = 4;
// The font size of the marks' texts (the page's qvp-mt class).
constexpr double kMarkSize = 15.0;

// A root's value at the inputs as entered.
struct RootMark {
    std::string name;
    double re = 0;
    double im = 0;
};

struct RootSample {
    double x = 0;
    // Holds nullopt where that root had no row or no readable complex value at this x.
    std::vector<std::optional<std::pair<double, double>>> values;  // one per root
};

// Only checks that both "re" and "im" keys exist. Whether they parse is left to json_complex.
bool has_re_im(const JsonValue& v) {
    if (!v.is_object()) return false;
    bool re = false, im = false;
    for (const JsonMember& m : v.members) {
        re = re || m.key == "re";
        im = im || m.key == "im";
    }
    return re && im;
}

// With duplicate names, the earlier row wins. Gives nullptr when no row has the name.
const OutputRow* first_row_named(const std::vector<OutputRow>& rows, std::string_view name) {
    for (const OutputRow& row : rows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// n = 2 below r = 3, r up to 8, 9 up to r = 33, then r * 0.3 up to 31.
uint64_t root_sample_count(uint64_t r) {
    const double scaled = static_cast<double>(r) * 0.3;
    // Saturates before converting, because casting a double at or above 2^64 to uint64_t is
    // undefined behaviour.
    const uint64_t a = scaled >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(scaled);
    const uint64_t c = std::max(a, std::min<uint64_t>(r, 9));
    return std::min<uint64_t>(c >= 3 ? c : 2, 31);
}

// Extremes of the values, NaN ignored.
void extremes(const std::vector<double>& vs, double& lo, double& hi) {
    bool any = false;
    for (double v : vs) {
        if (std::isnan(v)) continue;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
}

// An empty, inverted, NaN or overflowed range is padded by 10% of |lo| on each side, or by 1 when
// lo is 0. For example, 5..5 becomes 4.5..5.5.
void widen(double& lo, double& hi) {
    if (!(lo < hi) || !std::isfinite(hi - lo)) {
        const double p = lo == 0.0 ? 1.0 : 0.1 * std::fabs(lo);
        lo = lo - p;
        hi = hi + p;
    }
}

// The ranges of the plane, of equal data lengths across and up, in data
// divided by `scale`: 1, or kRangeShrink where the ranges of the data itself
// (or 408 / 234 times them) overflow.
std::pair<PlotAxis, PlotAxis> scaled_plane(double xmin, double xmax, double ymin, double ymax, double scale) {
    xmin /= scale, xmax /= scale, ymin /= scale, ymax /= scale;
    const double span_x = xmax - xmin;
    const double span_y = ymax - ymin;
    // A NaN span falls back to the other one, so one good axis still sets the size.
    double half = std::isnan(span_x) ? span_y : std::isnan(span_y) ? span_x : std::max(span_x, span_y);
    // The 1e-300 floor keeps a single point from giving a zero range. Each half-range is 0.58 of
    // the larger span, which leaves a margin of 8% of that span on each side of it.
    half = std::max(half, 1e-300) * 0.58;
    const double xc = (xmax + xmin) * 0.5;
    const double yc = (ymax + ymin) * 0.5;
    // The x half-range is stretched by 408/234, the width over the height of the plot area, so one
    // unit across spans as many pixels as one unit up. For example, data from -1 to 1 on both axes
    // gives y -1.16..1.16 and x about -2.02..2.02.
    double x0 = xc - 408.0 * half / 234.0, x1 = xc + 408.0 * half / 234.0;
    double y0 = yc - half, y1 = yc + half;
    widen(x0, x1);
    widen(y0, y1);
    return {PlotAxis{x0, x1, kPlotLeft, kPlotRight, false}, PlotAxis{y0, y1, kPlotBottom, kPlotTop, false}};
}

}  // namespace

std::optional<DrawnFigure> draw_complex_roots(FigurePlan& plan, const FigureContext& context,
                                              const InputAxis* axis) {
    // Roots are picked in row order, so only the first 4 complex-looking outputs count.
    std::vector<std::string> roots;
    for (const OutputRow& row : context.rows) {
        if (roots.size() >= kMaxRoots) break;
        if (has_re_im(row.value)) roots.push_back(row.name);
    }
    if (roots.empty()) return std::nullopt;

    std::vector<RootMark> marks;
    for (const std::string& name : roots) {
        const OutputRow* row = first_row_named(context.rows, name);
        if (!row) continue;
        // A root whose value does not parse gets no mark but keeps its track slot.
        if (std::optional<std::pair<double, double>> z = json_complex(row->value)) {
            marks.push_back(RootMark{name, z->first, z->second});
        }
    }
    // Tracks are indexed like `roots`, and each track's index also chooses its line class.
    std::vector<std::vector<std::pair<double, double>>> tracks(roots.size());

    if (axis) {
        const uint64_t n = root_sample_count(remaining_sample_solves(plan));
        const std::vector<double> xs = sample_values(*axis, n);
        std::vector<RootSample> samples;
        // Coarse-to-fine order spreads the samples over the whole range if the budget stops early.
        for (uint64_t idx : coarse_to_fine_order(xs.size())) {
            if (plan_budget_stop(plan)) break;
            const double x = xs[idx];
            std::optional<SolveAnswer> answer;
            {
                const std::vector<InputEntry> inputs = make_sample_inputs(context.inputs, *axis, x);
                answer = solve_sample_point(plan, inputs);
            }
            if (!answer) continue;
            const std::vector<OutputRow> rows = output_rows(*plan.model, plan.key, *answer);
            // The answer is destroyed once its rows are taken.
            answer.reset();
            RootSample sample{x, {}};
            for (const std::string& name : roots) {
                const OutputRow* row = first_row_named(rows, name);
                // A missing value is skipped when tracks are built, so the path joins the
                // neighbouring samples.
                sample.values.push_back(row ? json_complex(row->value) : std::nullopt);
            }
            samples.push_back(std::move(sample));
        }
        // The samples are put back into input order so each path runs along x. Samples with equal
        // x keep their solve order.
        std::stable_sort(samples.begin(), samples.end(),
                         [](const RootSample& a, const RootSample& b) { return a.x < b.x; });
        for (const RootSample& s : samples) {
            for (size_t k = 0; k < roots.size(); ++k) {
                if (s.values[k]) tracks[k].push_back(*s.values[k]);
            }
        }
    }

    bool unit_circle = false;
    for (const OutputRow& row : context.rows) {
        // Any row named "radius", or whose meaning mentions it, turns on the unit circle.
        if (row.name == "radius" || row.meaning.find("radius") != std::string::npos) unit_circle = true;
    }

    std::vector<double> xs, ys;
    for (const auto& track : tracks) {
        for (const auto& [re, im] : track) {
            xs.push_back(re);
            ys.push_back(im);
        }
    }
    for (const RootMark& m : marks) {
        xs.push_back(m.re);
        ys.push_back(m.im);
    }
    // The origin is always inside the plane. With the circle, ±1 on both axes are included too.
    xs.push_back(0.0);
    ys.push_back(0.0);
    if (unit_circle) {
        for (double v : {-1.0, 1.0}) {
            xs.push_back(v);
            ys.push_back(v);
        }
    }
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    extremes(xs, xmin, xmax);
    extremes(ys, ymin, ymax);
    PlotAxis ax, ay;
    std::tie(ax, ay) = scaled_plane(xmin, xmax, ymin, ymax, 1.0);
    // When a span overflows, the plane is computed on the data divided by kRangeShrink, and then
    // unshrink_range is applied to both axes.
    if (!finite_span(ax) || !finite_span(ay)) {
        std::tie(ax, ay) = scaled_plane(xmin, xmax, ymin, ymax, kRangeShrink);
        unshrink_range(ax);
        unshrink_range(ay);
    }

    std::string body;
    draw_axes(body, ax, ay, "Real part", "Imaginary part", context.summary);
    // Tracks and the circle are clipped to the plot rectangle. Marks and their texts are drawn
    // after the group closes, so they are not clipped.
    body += "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
            "<g clip-path=\"url(#CLIPID)\">";
    if (unit_circle) {
        const double cx = plot_map(ax, 0.0);
        body += "<circle class=\"qvp-c4\" stroke-dasharray=\"5 4\"";
        append_attr(body, "cx", cx);
        append_attr(body, "cy", plot_map(ay, 0.0));
        // The radius is measured on the x axis. Because both axes have equal pixel scales, the
        // shape is a true circle.
        append_attr(body, "r", std::fabs(plot_map(ax, 1.0) - cx));
        body += "/>";
    }
    for (size_t k = 0; k < tracks.size(); ++k) {
        if (tracks[k].empty()) continue;
        std::vector<PlotPoint> points;
        for (const auto& [re, im] : tracks[k]) points.push_back(PlotPoint{re, im});
        const std::string d = series_path(points, ax, ay);
        // A track for which series_path returns nothing adds no path.
        if (d.empty()) continue;
        body += "<path class=\"";
        body += kSeriesLine[k % 4];
        body += "\" d=\"";
        body += d;
        body += "\"/>";
    }
    body += "</g>";
    std::vector<std::string> labels;
    for (size_t i = 0; i < marks.size(); ++i) {
        const double px = plot_map(ax, marks[i].re);
        const double py = plot_map(ay, marks[i].im);
        const std::string value = " = " + complex_text(marks[i].re, marks[i].im);
        labels.push_back(marks[i].name + value);
        // The text starts 9 right of the mark, or ends 9 left of it (within
        // the plot, clear of the y tick labels) when it would cross the plot
        // frame's right line; a text too wide for either side goes on the
        // wider one with its name cut and its value kept.
        std::string text = labels.back();
        const double width = text_width(text, FigureFace::Mono, kMarkSize);
        bool before = px + 9.0 + width > kPlotRight - 1.0;
        if (before && px - 9.0 - width < kPlotLeft) {
            // When neither side fits, the side with more room wins.
            before = px - 9.0 - kPlotLeft > kPlotRight - 1.0 - px - 9.0;
            const double room = before ? px - 9.0 - kPlotLeft : kPlotRight - 1.0 - px - 9.0;
            // Only the name is cut, to the room left after the value's width.
            text = fit_label(marks[i].name, UINT64_MAX, FigureFace::Mono, kMarkSize,
                             room - text_width(value, FigureFace::Mono, kMarkSize)) +
                   value;
            // When the value alone is wider than the room, the whole label is cut instead.
            if (text_width(text, FigureFace::Mono, kMarkSize) > room) {
                text = fit_label(labels.back(), UINT64_MAX, FigureFace::Mono, kMarkSize, room);
            }
        }
        body += "<circle class=\"qvp-m\"";
        append_attr(body, "cx", px);
        append_attr(body, "cy", py);
        body += " r=\"6\"/><text class=\"qvp-mt\"";
        append_attr(body, "x", before ? px - 9.0 : px + 9.0);
        // Within the plot frame, a pixel off its lines.
        append_attr(body, "y", std::clamp(py - 8.0 + 16.0 * static_cast<double>(i),
                                          kPlotTop + 1.0 + 0.76 * kMarkSize, kPlotBottom - 1.0 - 0.24 * kMarkSize));
        if (before) body += " text-anchor=\"end\"";
        body += '>';
        body += xml_escape(text);
        body += "</text>";
    }

    DrawnFigure figure;
    figure.body = std::move(body);
    figure.title = axis ? "The roots in the complex plane as " + input_label(*axis) + " varies"
                        : std::string("The roots in the complex plane");
    // The caption lists the full labels, even where the drawn texts were cut.
    std::string caption = "Your inputs give " + join_with(labels, ", ") + ".";
    if (axis) {
        const auto [lo, hi] = sample_range(*axis);
        caption += " The lines trace each root as " + input_label(*axis) + " runs from " + format_number(lo, 4) +
                   " to " + format_number(hi, 4) + " (the other inputs as entered).";
    }
    if (unit_circle) caption += " Dashed: the unit circle.";
    figure.caption = std::move(caption);
    return figure;
}

}  // namespace qv
