// Points and vectors in the plane: the rows of a two-column matrix input as
// labelled points (with squares, stars and a separating line), or the
// two-entry vectors of the inputs and the answer drawn from the origin.
#include "figures_plots.hpp"

#include "coerce.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {

namespace {

// A named list of (first column, second column) points, used for the main matrix input and for
// each set drawn as squares.
struct PointSet {
    std::string name;
    std::vector<std::pair<double, double>> points;
};

// A two-entry vector drawn from the origin; `answer` is true only for vectors taken from output
// rows, false for those from inputs.
struct PlaneVector {
    std::string name;
    double x = 0;
    double y = 0;
    bool answer = false;
};

// The entry's value coerced by the spec of the form input with the same name; none when there is
// no such form input, when it has no spec (a formula symbol), or when coercion fails.
std::optional<CoercedValue> coerced_of(const FigureContext& context, const InputEntry& entry) {
    const FormInput* form = form_input_of(context, entry.name);
    if (!form || !form->spec) return std::nullopt;
    Result<CoercedValue> v = coerce_input(*form->spec, entry.value);
    if (!v.ok()) return std::nullopt;
    return v.take();
}

}  // namespace

// Equal data lengths across and up, from the extremes of the values.
std::pair<PlotAxis, PlotAxis> plane_axes(const std::vector<std::pair<double, double>>& values) {
    // NaN coordinates are skipped per axis; an axis with no number keeps the extremes at 0.
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool any_x = false;
    bool any_y = false;
    for (const auto& [x, y] : values) {
        if (!std::isnan(x)) {
            xmin = any_x ? std::min(xmin, x) : x;
            xmax = any_x ? std::max(xmax, x) : x;
            any_x = true;
        }
        if (!std::isnan(y)) {
            ymin = any_y ? std::min(ymin, y) : y;
            ymax = any_y ? std::max(ymax, y) : y;
            any_y = true;
        }
    }
    // The ranges from the extremes divided by `scale`: 1, or kRangeShrink
    // where the ranges of the data itself overflow.
    auto ranges = [&](double scale) {
        // Each extreme is divided before subtracting so a scaled retry cannot overflow in the
        // difference. The span is the larger of the two ranges, floored at 1e-300 so it is never
        // zero.
        const double span = std::max(std::max(xmax / scale - xmin / scale, ymax / scale - ymin / scale), 1e-300);
        const double cx = (xmin / scale + xmax / scale) / 2.0;
        const double cy = (ymin / scale + ymax / scale) / 2.0;
        // Half-height is 0.58 of the span, and half-width is stretched by 408/234, the frame's
        // width over its height, so a data unit spans the same pixels across and up. Example: x
        // 0..10, y 0..2 gives span 10, h 5.8, w about 10.11, so x runs -5.11..15.11 and y
        // -4.8..6.8.
        const double h = 0.58 * span;
        const double w = h * 408.0 / 234.0;
        double x0 = cx - w, x1 = cx + w, y0 = cy - h, y1 = cy + h;
        auto widen = [](double& lo, double& hi) {
            // An empty or non-finite range is padded by a tenth of |lo|, or by 1 when lo is 0.
            // Example: every point at (3,3) gives h about 6e-301, which is lost when added to 3,
            // so lo equals hi and the range becomes 2.7..3.3.
            if (!(hi > lo) || !std::isfinite(hi - lo)) {
                const double p = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
                lo = lo - p;
                hi = hi + p;
            }
        };
        widen(x0, x1);
        widen(y0, y1);
        return std::pair{PlotAxis{x0, x1, kPlotLeft, kPlotRight, false},
                         PlotAxis{y0, y1, kPlotBottom, kPlotTop, false}};
    };
    // The first try uses the values as they are. Only when either span is not finite are the
    // ranges rebuilt from the values divided by kRangeShrink and passed through unshrink_range.
    auto axes = ranges(1.0);
    if (!finite_span(axes.first) || !finite_span(axes.second)) {
        axes = ranges(kRangeShrink);
        unshrink_range(axes.first);
        unshrink_range(axes.second);
    }
    return axes;
}

namespace {


// Writes ` x_name="x" y_name="y"` with one decimal on each value; the leading space lets it follow
// an element name or another attribute directly.
void append_xy(std::string& body, std::string_view x_name, double x, std::string_view y_name, double y) {
    body += ' ';
    body += x_name;
    body += "=\"";
    append_fixed1(body, x);
    body += "\" ";
    body += y_name;
    body += "=\"";
    append_fixed1(body, y);
    body += '"';
}

// Draws the main matrix's rows as dots, coloured by a label per point when one is found. Other
// two-column sets are drawn as squares and two-entry input vectors as stars. A dashed line is
// added when inputs `w` and `b` are both readable.
std::optional<DrawnFigure> draw_points(const FigureContext& context, const PointSet& main, size_t main_input,
                                       const std::vector<PlaneVector>& input_vectors) {
    const size_t n = main.points.size();
    // Labels: an output with one number or text per point, else a vector input.
    std::vector<std::string> labels;
    std::string label_source;
    for (const OutputRow& row : context.rows) {
        // Only the first output whose array has exactly n items, each a number or text, supplies
        // the labels; numbers are formatted with format_number at 4.
        if (!row.value.is_array() || row.value.items.size() != n) continue;
        if (!std::all_of(row.value.items.begin(), row.value.items.end(),
                         [](const JsonValue& v) { return v.is_number() || v.is_string(); })) {
            continue;
        }
        for (const JsonValue& v : row.value.items) {
            labels.push_back(v.is_string() ? v.text : format_number(json_number_value(v).value_or(0.0), 4));
        }
        label_source = row.name;
        break;
    }
    // When no output fits, the first input that coerces to a vector of n numbers supplies the
    // labels instead.
    if (labels.empty()) {
        for (const InputEntry& entry : context.inputs) {
            std::optional<CoercedValue> v = coerced_of(context, entry);
            if (!v || v->tag != CoercedTag::Vector || v->vector.size() != n) continue;
            for (double x : v->vector) labels.push_back(format_number(x, 4));
            label_source = entry.name;
            break;
        }
    }
    std::vector<PointSet> squares;
    for (const OutputRow& row : context.rows) {
        std::optional<std::vector<std::vector<double>>> m = json_matrix(row.value);
        // Every output that reads as a matrix with two columns becomes a square set.
        if (!m || m->front().size() != 2) continue;
        PointSet s{row.name, {}};
        for (const std::vector<double>& r : *m) s.points.emplace_back(r[0], r[1]);
        squares.push_back(std::move(s));
    }
    for (size_t i = 0; i < context.inputs.size(); ++i) {
        // The main input is skipped so its rows are not drawn a second time as squares. Other
        // two-column matrix inputs are taken only up to 20 rows.
        if (i == main_input) continue;
        std::optional<CoercedValue> v = coerced_of(context, context.inputs[i]);
        if (!v || v->tag != CoercedTag::Matrix || v->matrix.front().size() != 2 || v->matrix.size() > 20) continue;
        PointSet s{context.inputs[i].name, {}};
        for (const std::vector<double>& r : v->matrix) s.points.emplace_back(r[0], r[1]);
        squares.push_back(std::move(s));
    }
    // `w` is the first two-entry input vector named "w"; it feeds the separating line and is kept
    // out of the stars.
    std::optional<std::pair<double, double>> w;
    for (const PlaneVector& v : input_vectors) {
        if (v.name == "w") {
            w = std::pair<double, double>{v.x, v.y};
            break;
        }
    }
    std::optional<double> b;
    // `b` is the leading number of the text of the first input named "b". Stopping at that entry
    // means a later "b" is never read.
    for (const InputEntry& entry : context.inputs) {
        if (entry.name != "b") continue;
        std::optional<std::string> text = figure_input_text(entry.value);
        if (text) {
            if (std::optional<std::pair<double, std::string>> read = split_leading_number(*text)) b = read->first;
        }
        break;
    }
    std::vector<PlaneVector> stars;
    for (const PlaneVector& v : input_vectors) {
        if (v.name != "w") stars.push_back(v);
    }
    // The extent covers the dots, squares and stars but not the line, which is clipped to the
    // frame instead.
    std::vector<std::pair<double, double>> extent = main.points;
    for (const PointSet& s : squares) extent.insert(extent.end(), s.points.begin(), s.points.end());
    for (const PlaneVector& s : stars) extent.emplace_back(s.x, s.y);
    const auto [xa, ya] = plane_axes(extent);

    std::string body;
    draw_axes(body, xa, ya, "First column", "Second column", context.summary);
    // The clip rectangle is the plot frame, 408 by 234 pixels, so the line and any marks outside
    // the data ranges are cut at the frame.
    body += "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
            "<g clip-path=\"url(#CLIPID)\">";
    if (w && b) {
        const double w1 = w->first;
        const double w2 = w->second;
        std::optional<std::array<double, 4>> line;
        // Draws the line w1·x + w2·y + b = 0. When w2 is not near zero it takes y at both ends of
        // the x range; for example w=(1,1), b=-2 over x 0..4 gives (0,2) to (4,-2). When only w1
        // is usable the line is vertical at x = -b/w1, and when both are near zero there is no
        // line.
        if (std::fabs(w2) > 1e-300) {
            line = std::array<double, 4>{xa.lo, -(w1 * xa.lo + *b) / w2, xa.hi, -(w1 * xa.hi + *b) / w2};
        } else if (std::fabs(w1) > 1e-300) {
            line = std::array<double, 4>{-*b / w1, ya.lo, -*b / w1, ya.hi};
        }
        if (line) {
            const double px1 = plot_map(xa, (*line)[0]);
            const double py1 = plot_map(ya, (*line)[1]);
            const double px2 = plot_map(xa, (*line)[2]);
            const double py2 = plot_map(ya, (*line)[3]);
            // Ends that are no finite position (an overflowing slope) draw no line.
            if (std::isfinite(px1) && std::isfinite(py1) && std::isfinite(px2) && std::isfinite(py2)) {
                body += "<line class=\"qvp-c4\" stroke-dasharray=\"6 4\"";
                append_xy(body, "x1", px1, "y1", py1);
                append_xy(body, "x2", px2, "y2", py2);
                body += "/>";
            }
        }
    }
    // Each label's colour index is its place among distinct labels in order of first appearance;
    // labels a, b, a give 0, 1, 0. Indices wrap modulo 4, so a fifth label reuses a colour.
    std::vector<std::string> distinct;
    for (size_t i = 0; i < n; ++i) {
        size_t k = 0;
        if (!labels.empty()) {
            auto it = std::find(distinct.begin(), distinct.end(), labels[i]);
            if (it == distinct.end()) {
                distinct.push_back(labels[i]);
                it = distinct.end() - 1;
            }
            k = static_cast<size_t>(it - distinct.begin());
        }
        body += "<circle class=\"";
        body += kSeriesDot[k % 4];
        body += '"';
        append_xy(body, "cx", plot_map(xa, main.points[i].first), "cy", plot_map(ya, main.points[i].second));
        body += " r=\"5\"/>";
    }
    for (const PointSet& s : squares) {
        // At most 40 squares per set are drawn, while the caption reports the set's full count.
        for (size_t i = 0; i < s.points.size() && i < 40; ++i) {
            body += "<rect class=\"qvp-k\"";
            append_xy(body, "x", plot_map(xa, s.points[i].first) - 6.0, "y", plot_map(ya, s.points[i].second) - 6.0);
            body += " width=\"12\" height=\"12\"/>";
        }
    }
    for (const PlaneVector& s : stars) {
        const double x = plot_map(xa, s.x);
        const double y = plot_map(ya, s.y);
        // Draws a five-point star centred on the vector's tip, 9 pixels tall above the tip and 6
        // below.
        auto pt = [&](double px, double py) {
            append_fixed1(body, px);
            body += ',';
            append_fixed1(body, py);
        };
        body += "<path class=\"qvp-m\" d=\"M";
        pt(x, y - 9.0);
        body += " L";
        pt(x + 8.0, y + 6.0);
        body += " L";
        pt(x - 8.0, y - 3.0);
        body += " L";
        pt(x + 8.0, y - 3.0);
        body += " L";
        pt(x - 8.0, y + 6.0);
        body += " Z\"/>";
    }
    body += "</g>";
    // The legend is drawn only when every distinct label has its own colour, that is at most four.
    if (!labels.empty() && distinct.size() <= 4) {
        std::vector<LegendEntry> legend;
        for (size_t k = 0; k < distinct.size(); ++k) {
            legend.push_back({label_source + " " + distinct[k], std::string(kSeriesDot[k % 4])});
        }
        draw_legend(body, legend);
    }
    DrawnFigure figure;
    figure.body = std::move(body);
    figure.title = "The points of " + main.name + " in the plane";
    std::string& c = figure.caption;
    c = "The " + std::to_string(n) + " rows of " + main.name + " as points (first column across, second up)";
    if (!labels.empty()) c += ", coloured by " + label_source;
    c += ".";
    for (const PointSet& s : squares) c += " Squares: " + s.name + " (" + std::to_string(s.points.size()) + " points).";
    for (const PlaneVector& s : stars) {
        c += " Star: " + s.name + " = (" + format_number(s.x, 4) + ", " + format_number(s.y, 4) + ").";
    }
    // The caption mentions the line whenever w and b were read, even if the line's ends were not
    // finite and nothing was drawn.
    if (w && b) c += " Line: where w.x + b = 0.";
    return figure;
}

// Where a vector's label stands: x, baseline y, and whether it ends at x.
struct TipLabel {
    double x = 0, y = 0;
    bool before = false;
};

// The label of a vector tip at (x, y), `width` pixels wide: it starts 7
// right of the tip and stands 7 above it, or ends 7 left of the tip when it
// would cross the plot frame's right line; it keeps a pixel off every frame
// line. A label that would meet one in `taken` moves down or up by a line at
// a time; nothing when no place within the frame is clear. Its box joins
// `taken`.
std::optional<TipLabel> place_tip_label(double x, double y, double width, std::vector<PlotBox>& taken) {
    // The ascent and descent of 13-pixel text, split 0.76 to 0.24 around the baseline.
    constexpr double kAbove = 0.76 * 13.0;
    constexpr double kBelow = 0.24 * 13.0;
    TipLabel label{x + 7.0, y - 7.0, false};
    // When the label would cross the right line it ends left of the tip if that fits. Otherwise it
    // is pushed left to end a pixel inside the right line, but never starts left of the left line.
    if (label.x + width > kPlotRight - 1.0) {
        label.before = x - 7.0 - width >= kPlotLeft + 1.0;
        label.x = label.before ? x - 7.0 : std::max(kPlotLeft + 1.0, kPlotRight - 1.0 - width);
    }
    const double left = label.before ? label.x - width : label.x;
    const double lowest = kPlotBottom - 1.0 - kBelow;
    const double highest = kPlotTop + 1.0 + kAbove;
    // The first baseline tried is 7 above the tip, clamped so the box stays inside the frame.
    const double first = std::clamp(y - 7.0, highest, lowest);
    for (int k = 0; k < 24; ++k) {
        // Tries shifts of 0, -1, +1, -2, +2 and so on, up to 12 lines each way. A negative shift
        // is upward because SVG's y grows downward. Rows whose box would leave the frame are
        // skipped.
        const double lines = (k % 2 == 0 ? 1.0 : -1.0) * static_cast<double>((k + 1) / 2);
        const double shift = lines * (kAbove + kBelow + kTextGap);
        const double row = first + shift;
        if (row < highest || row > lowest) continue;
        const PlotBox box{left, row - kAbove, left + width, row + kBelow};
        const bool clear = std::none_of(taken.begin(), taken.end(),
                                        [&](const PlotBox& t) { return boxes_meet(box, t, kTextGap); });
        if (clear) {
            taken.push_back(box);
            label.y = row;
            return label;
        }
    }
    return std::nullopt;
}

// Draws input and answer vectors from the origin. It returns nothing unless at least two non-zero
// vectors remain and one of them is an answer.
std::optional<DrawnFigure> draw_vectors(const FigureContext& context, const std::vector<PlaneVector>& input_vectors) {
    std::vector<PlaneVector> all = input_vectors;
    bool any_answer = false;
    for (const OutputRow& row : context.rows) {
        // An answer vector is an output array that json_finite_numbers reads as exactly two
        // numbers; arrays over 400 items are skipped before being read.
        if (!row.value.is_array() || row.value.items.empty() || row.value.items.size() > 400) continue;
        std::optional<std::vector<double>> xs = json_finite_numbers(row.value.items);
        if (!xs || xs->size() != 2) continue;
        all.push_back(PlaneVector{row.name, (*xs)[0], (*xs)[1], true});
        any_answer = true;
    }
    // With an answer present, only vectors whose unit equals the first answer's unit are kept. An
    // answer's unit comes from its row and an input's from its form input, "" when neither is
    // found. For example an input in m beside an answer in N is dropped.
    if (any_answer) {
        auto unit_of = [&](const PlaneVector& v) -> std::string {
            if (v.answer) {
                for (const OutputRow& row : context.rows) {
                    if (row.name == v.name) return row.unit;
                }
                return {};
            }
            const FormInput* form = form_input_of(context, v.name);
            return form ? form->unit : std::string();
        };
        // An answer exists here because any_answer is set, and answers follow the inputs in `all`.
        const PlaneVector& first_answer = *std::find_if(all.begin(), all.end(), [](const PlaneVector& v) { return v.answer; });
        const std::string reference = unit_of(first_answer);
        std::vector<PlaneVector> kept;
        for (const PlaneVector& v : all) {
            if (unit_of(v) == reference) kept.push_back(v);
        }
        all = std::move(kept);
    }
    std::vector<PlaneVector> drawn;
    std::vector<std::string> zero;
    // A zero vector has no direction to draw, so it is only named in the caption.
    for (const PlaneVector& v : all) {
        if (v.x == 0.0 && v.y == 0.0) {
            zero.push_back(v.name);
        } else {
            drawn.push_back(v);
        }
    }
    const bool has_answer = std::any_of(drawn.begin(), drawn.end(), [](const PlaneVector& v) { return v.answer; });
    if (drawn.size() < 2 || !has_answer) return std::nullopt;
    // At most five vectors are drawn, in order: inputs first, then answers.
    if (drawn.size() > 5) drawn.resize(5);
    // The origin joins the extent so every line's start lies within the plot ranges.
    std::vector<std::pair<double, double>> extent = {{0.0, 0.0}};
    for (const PlaneVector& v : drawn) extent.emplace_back(v.x, v.y);
    const auto [xa, ya] = plane_axes(extent);
    std::string body;
    draw_axes(body, xa, ya, "First entry", "Second entry", context.summary);
    const double ox = plot_map(xa, 0.0);
    const double oy = plot_map(ya, 0.0);
    std::vector<std::string> listed;
    // The labels keep off the dots at the tips and off each other.
    std::vector<PlotBox> taken;
    for (const PlaneVector& v : drawn) {
        const double x = plot_map(xa, v.x);
        const double y = plot_map(ya, v.y);
        taken.push_back(PlotBox{x - 4.5, y - 4.5, x + 4.5, y + 4.5});
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        const PlaneVector& v = drawn[i];
        const double x = plot_map(xa, v.x);
        const double y = plot_map(ya, v.y);
        body += "<line class=\"";
        // Answers cycle through the first three series styles; every input uses the fourth, so
        // answers stand apart.
        body += v.answer ? kSeriesLine[i % 3] : kSeriesLine[3];
        body += '"';
        append_xy(body, "x1", ox, "y1", oy);
        append_xy(body, "x2", x, "y2", y);
        body += "/><circle class=\"";
        body += v.answer ? kSeriesDot[i % 3] : kSeriesDot[3];
        body += '"';
        append_xy(body, "cx", x, "cy", y);
        const std::string text = v.name + " (" + format_number(v.x, 4) + ", " + format_number(v.y, 4) + ")";
        const std::optional<TipLabel> label = place_tip_label(x, y, text_width(text, FigureFace::Bold, 13.0), taken);
        body += " r=\"4.5\"/>";
        listed.push_back(v.name + " = (" + format_number(v.x, 4) + ", " + format_number(v.y, 4) + ")");
        // A vector whose label finds no clear place is still drawn and listed in the caption, only
        // without text at its tip.
        if (!label) continue;
        body += "<text class=\"qvp-bt\"";
        append_xy(body, "x", label->x, "y", label->y);
        if (label->before) body += " text-anchor=\"end\"";
        body += '>';
        body += xml_escape(text);
        body += "</text>";
    }
    DrawnFigure figure;
    figure.body = std::move(body);
    figure.title = "The vectors in the plane";
    figure.caption = "Each vector drawn from the origin: " + join_with(listed, ", ") + " (answers drawn bold).";
    if (!zero.empty()) figure.caption += " Zero (not drawn): " + join_with(zero, ", ") + ".";
    return figure;
}

}  // namespace

// Any input whose form type is "edges" rules out this figure. The first matrix input with two
// columns and 3 to 400 rows becomes the point set, and two-entry vector inputs are gathered along
// the way. With a point set the points are drawn; otherwise the vectors are.
std::optional<DrawnFigure> draw_points_in_plane(const FigureContext& context) {
    std::optional<PointSet> main;
    size_t main_input = 0;
    std::vector<PlaneVector> input_vectors;
    for (size_t i = 0; i < context.inputs.size(); ++i) {
        const InputEntry& entry = context.inputs[i];
        for (const FormInput& f : context.form_inputs) {
            if (f.symbol == entry.name && f.type == "edges") return std::nullopt;
        }
        std::optional<CoercedValue> v = coerced_of(context, entry);
        if (!v) continue;
        if (v->tag == CoercedTag::Matrix) {
            const auto& m = v->matrix;
            if (!main && m.front().size() == 2 && m.size() >= 3 && m.size() <= 400) {
                main = PointSet{entry.name, {}};
                for (const std::vector<double>& r : m) main->points.emplace_back(r[0], r[1]);
                main_input = i;
            }
        } else if (v->tag == CoercedTag::Vector && v->vector.size() == 2) {
            input_vectors.push_back(PlaneVector{entry.name, v->vector[0], v->vector[1], false});
        }
    }
    if (main) return draw_points(context, *main, main_input, input_vectors);
    return draw_vectors(context, input_vectors);
}

}  // namespace qv
