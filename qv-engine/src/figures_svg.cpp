// The SVG figure page and the plot frame: see figures_svg.hpp.
#include "figures_svg.hpp"

#include "figures_text.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace qv {

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            switch (b) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
                    out += "\xEF\xBF\xBD";
                } else {
                    out.push_back(static_cast<char>(b));
                }
            }
            ++i;
            continue;
        }
        size_t j = i;
        const char32_t c = utf8_decode_loose_at(text, j);
        if (c == 0xFFFE || c == 0xFFFF) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(text.substr(i, j - i));
        }
        i = j;
    }
    return out;
}

std::string_view figure_style_sheet() {
    static constexpr std::string_view kSheet =
        ".qvp-g{stroke:#8a879455;stroke-width:1}"
        ".qvp-f{fill:none;stroke:#8a8794}"
        ".qvp-t{fill:#85828f;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:14px}"
        ".qvp-l{fill:#7f7c8a;font-size:15px;font-weight:600}"
        ".qvp-c{fill:none;stroke:#e0306f;stroke-width:2.6;stroke-linejoin:round;stroke-linecap:round}"
        ".qvp-c2,.qvp-c3,.qvp-c4{fill:none;stroke-width:2.4;stroke-linejoin:round;stroke-linecap:round}"
        ".qvp-c2{stroke:#18a874}"
        ".qvp-c3{stroke:#7a5cf0}"
        ".qvp-c4{stroke:#8a8794;stroke-width:1.8}"
        ".qvp-m{fill:#18a874;stroke:#8a8794;stroke-width:1}"
        ".qvp-mt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:15px;font-weight:600}"
        ".qvp-d{fill:#e0306f}"
        ".qvp-d2{fill:#18a874}"
        ".qvp-d3{fill:#7a5cf0}"
        ".qvp-d4{fill:#8a8794}"
        ".qvp-b{fill:#e0306f99}"
        ".qvp-b2{fill:#18a87499}"
        ".qvp-b3{fill:#7a5cf099}"
        ".qvp-b4{fill:#8a879473}"
        ".qvp-s{fill:#e0306f40}"
        ".qvp-s2{fill:#18a87440}"
        ".qvp-s3{fill:#7a5cf040}"
        ".qvp-s4{fill:#8a879440}"
        ".qvp-bt{fill:#7f7c8a;font-size:13px;font-weight:600}"
        ".qvp-lt{fill:#7f7c8a;font-size:13px}"
        ".qvp-k{fill:none;stroke:#8a8794;stroke-width:2}"
        ".qvp-vt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:13px}"
        ".qvp-hp{fill:#e0306f}"
        ".qvp-hn{fill:#7a5cf0}"
        ".qvp-ht{fill:#7f7c8a;font-family:ui-monospace,Menlo,Consolas,monospace}";
    return kSheet;
}

namespace {

// The body with the clip-path placeholder put in its two attribute forms
// only: id="CLIPID" and clip-path="url(#CLIPID)". Escaped text cannot hold
// a double quote, so user text that spells CLIPID is never rewritten.
std::string put_clip_id(std::string_view body, std::string_view clip_id) {
    static constexpr std::string_view kIdForm = "\"CLIPID\"";
    static constexpr std::string_view kUrlForm = "\"url(#CLIPID)\"";
    std::string out;
    out.reserve(body.size() + 64);
    size_t i = 0;
    while (i < body.size()) {
        if (body.compare(i, kIdForm.size(), kIdForm) == 0) {
            out += '"';
            out += clip_id;
            out += '"';
            i += kIdForm.size();
        } else if (body.compare(i, kUrlForm.size(), kUrlForm) == 0) {
            out += "\"url(#";
            out += clip_id;
            out += ")\"";
            i += kUrlForm.size();
        } else {
            out.push_back(body[i]);
            ++i;
        }
    }
    return out;
}

}  // namespace

void write_figure_page(std::string_view caption_suffix, std::string_view stem, std::vector<Figure>& list,
                       std::optional<DrawnFigure> drawn) {
    if (!drawn) return;
    std::string caption = std::move(drawn->caption);
    caption += caption_suffix;
    if (list.size() >= 4) return;
    const std::string k = std::to_string(list.size() + 1);
    std::string id = "qvr-";
    id += stem;
    id += '-';
    id += k;
    Figure figure;
    figure.slug = std::string(stem) + "-live-" + k;
    std::string& svg = figure.svg;
    svg.reserve(drawn->body.size() + 1600);
    svg += "<svg class=\"qvp\" viewBox=\"0 0 520 340\" role=\"img\" aria-labelledby=\"";
    svg += id;
    svg += "-t\" aria-describedby=\"";
    svg += id;
    svg += "-d\" xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui, sans-serif\" font-size=\"12\" "
           "width=\"520\" height=\"340\"><style>";
    svg += figure_style_sheet();
    svg += "</style><title id=\"";
    svg += id;
    svg += "-t\">";
    svg += xml_escape(drawn->title);
    svg += "</title><desc id=\"";
    svg += id;
    svg += "-d\">";
    svg += xml_escape(caption);
    svg += "</desc>";
    svg += put_clip_id(drawn->body, id + "-k");
    svg += "</svg>";
    figure.title = std::move(drawn->title);
    figure.caption = std::move(caption);
    list.push_back(std::move(figure));
}

double plot_map(const PlotAxis& axis, double v) {
    double t = 0.0;
    if (axis.log) {
        t = (std::log10(v) - std::log10(axis.lo)) / (std::log10(axis.hi) - std::log10(axis.lo));
    } else {
        t = (v - axis.lo) / (axis.hi - axis.lo);
        // Ends or a value so far apart that their difference overflows:
        // the same ratio from the halves.
        if (!std::isfinite(t) || !std::isfinite(axis.hi - axis.lo)) {
            t = (v / 2.0 - axis.lo / 2.0) / (axis.hi / 2.0 - axis.lo / 2.0);
        }
    }
    return axis.start + t * (axis.end - axis.start);
}

bool finite_span(const PlotAxis& axis) {
    return std::isfinite(axis.lo) && std::isfinite(axis.hi) && std::isfinite(axis.hi - axis.lo);
}

void unshrink_range(PlotAxis& axis) {
    constexpr double kMax = std::numeric_limits<double>::max();
    axis.lo = std::clamp(axis.lo * kRangeShrink, -kMax, kMax);
    axis.hi = std::clamp(axis.hi * kRangeShrink, -kMax, kMax);
}

namespace {

// A tenth of a subnormal value may round to nothing, and a range narrower
// than the smallest normal double has too few bits for its ticks.
void open_empty_range(double& lo, double& hi) {
    if (hi <= lo || !std::isfinite(hi - lo)) {
        const double p = lo == 0.0 ? 1.0 : std::max(0.1 * std::fabs(lo), std::numeric_limits<double>::min());
        lo = lo - p;
        hi = hi + p;
    }
}

void add_margins(double& lo, double& hi) {
    const double w = hi - lo;
    lo = lo - 0.06 * w;
    hi = hi + 0.06 * w;
}

}  // namespace

// Where the opening leaves ends or a width past the doubles, the same from
// the ends divided by kRangeShrink.
void open_plot_range(double& lo, double& hi, bool margins) {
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

namespace {

// A double converted to a 64-bit integer, saturating; NaN gives 0.
int64_t saturate_i64(double x) {
    if (std::isnan(x)) return 0;
    if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    if (x >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(x);
}

}  // namespace

std::vector<double> tick_values(const PlotAxis& axis) {
    std::vector<double> ticks;
    const double lo = axis.lo;
    const double hi = axis.hi;
    if (axis.log) {
        // Exponents and counts in 128 bits so that no range (even an
        // infinite one) overflows; at most 6 ticks.
        const __int128 a = saturate_i64(std::ceil(std::log10(lo)));
        const __int128 b = saturate_i64(std::floor(std::log10(hi)));
        if (b < a) {
            ticks.push_back(lo * std::sqrt(hi / lo));
            return ticks;
        }
        __int128 n = b - a + 1;
        if (n < 1) n = 1;
        __int128 step = (n + 5) / 6;
        if (step < 1) step = 1;
        // A power of ten beyond the double range is no position: left out.
        for (__int128 k = a; k <= b; k += step) {
            const double t = std::pow(10.0, static_cast<double>(k));
            if (std::isfinite(t) && t > 0.0) ticks.push_back(t);
        }
        if (ticks.empty()) ticks.push_back(lo);
        return ticks;
    }
    const double span = hi - lo;
    // A span past the double range (ends near the largest doubles) is
    // measured from the halves of the ends.
    const bool wide = std::isfinite(lo) && std::isfinite(hi) && hi > lo && !std::isfinite(span);
    if (!wide && (!(span > 0.0) || !std::isfinite(span))) {
        ticks.push_back(lo);
        return ticks;
    }
    const double raw = wide ? (hi / 2.0 - lo / 2.0) / 2.5 : span / 5.0;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / mag;
    double step = 0.0;
    if (m < 1.5) {
        step = mag * 1.0;
    } else if (m < 3.0) {
        step = mag * 2.0;
    } else if (m < 7.0) {
        step = mag * 5.0;
    } else {
        step = mag * 10.0;
    }
    if (!(step > 0.0) || !std::isfinite(step)) {
        ticks.push_back(lo);
        return ticks;
    }
    double t = std::ceil(lo / step) * step;
    const double eps = step * 1e-9;
    while (t <= hi + eps && std::isfinite(t) && ticks.size() < 12) {
        ticks.push_back(std::fabs(t) < eps ? 0.0 : t);
        t += step;
    }
    if (ticks.empty()) ticks.push_back(lo);
    return ticks;
}

namespace {

constexpr double kTickFontSize = 14;
// Tick labels too wide for their room are drawn smaller, down to this size.
constexpr double kSmallestTickFont = 10;
constexpr double kLabelFontSize = 15;
// Labels of more digits are no longer read at a glance.
constexpr uint64_t kMostTickDigits = 8;
// The y tick labels end here, left of the frame.
constexpr double kYTickEnd = 90;
// How far right the turned y-axis label reaches: its baseline at x 16 and
// the descent of its face beyond.
constexpr double kYLabelReach = 16 + 0.24 * kLabelFontSize;
// A text line from the top of its capitals to the bottom of its descent,
// per pixel of font size.
constexpr double kLineHeight = 0.97;

// A pixel position as the page writes it (one decimal).
double written(double x) { return std::strtod(fixed1(x).c_str(), nullptr); }

}  // namespace

// The page asks for a monospace face, and a reader without one shows the
// text in DejaVu Sans, which is wider for digits; the label must fit in either.
double tick_label_width(std::string_view label) {
    return std::max(text_width(label, FigureFace::Mono, kTickFontSize),
                    text_width(label, FigureFace::Sans, kTickFontSize));
}

namespace {

// The labels of an axis's ticks: 4 significant digits, or as few more as
// make neighbouring labels of different ticks differ (`digits` of them;
// equal tick values excepted, which no digit count tells apart).
struct TickLabels {
    std::vector<std::string> texts;
    uint64_t digits = 4;
};

TickLabels tick_labels(const std::vector<double>& ticks) {
    TickLabels out;
    out.texts.reserve(ticks.size());
    for (uint64_t digits = 4;; ++digits) {
        out.texts.clear();
        out.digits = digits;
        bool distinct = true;
        for (size_t i = 0; i < ticks.size(); ++i) {
            out.texts.push_back(format_number(ticks[i], digits));
            if (i > 0 && ticks[i] != ticks[i - 1] && out.texts[i] == out.texts[i - 1]) distinct = false;
        }
        // 17 significant digits tell any two doubles apart.
        if (distinct || digits >= 17) return out;
    }
}

}  // namespace

double y_tick_room(bool with_axis_label) {
    return with_axis_label ? kYTickEnd - kYLabelReach - kTextGap : kYTickEnd;
}

bool readable_ticks(const PlotAxis& axis, double room) {
    if (!(axis.lo < axis.hi) || !std::isfinite(axis.lo) || !std::isfinite(axis.hi)) return false;
    const std::vector<double> ticks = tick_values(axis);
    const TickLabels labels = tick_labels(ticks);
    if (labels.digits > kMostTickDigits) return false;
    const double low = std::min(axis.start, axis.end) - 0.5;
    const double high = std::max(axis.start, axis.end) + 0.5;
    size_t distinct = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const double at = plot_map(axis, ticks[i]);
        if (!(at >= low && at <= high)) return false;
        if (tick_label_width(labels.texts[i]) * kSmallestTickFont / kTickFontSize > room) return false;
        distinct += i == 0 || ticks[i] != ticks[i - 1] ? 1 : 0;
    }
    return axis.log || distinct >= 2;
}

void open_for_ticks(PlotAxis& axis, double room) {
    constexpr double kMax = std::numeric_limits<double>::max();
    for (int tries = 0; tries < 4 && !readable_ticks(axis, room); ++tries) {
        if (axis.log) {
            axis.lo /= 1.3;
            axis.hi = std::min(axis.hi * 1.3, kMax);
            continue;
        }
        const double mid = axis.lo / 2.0 + axis.hi / 2.0;
        if (!std::isfinite(mid)) return;
        double lo = mid;
        double hi = mid;
        open_plot_range(lo, hi, true);
        axis.lo = std::min(lo, axis.lo);
        axis.hi = std::max(hi, axis.hi);
    }
}

namespace {

// Every how many ticks a label is written so that labels `extent` pixels
// long, `spacing` pixels apart, keep kTextGap between them.
size_t label_stride(double spacing, double extent, size_t count) {
    size_t k = 1;
    while (k < count && static_cast<double>(k) * spacing < extent + kTextGap) ++k;
    return k;
}

// The smallest distance between neighbouring positions (infinite for fewer
// than two).
double least_spacing(const std::vector<double>& at) {
    double spacing = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < at.size(); ++i) spacing = std::min(spacing, std::fabs(at[i] - at[i - 1]));
    return spacing;
}

// A grid line from (x1, y1) to (x2, y2), the part of it inside `clear` left out.
void append_grid_line(std::string& body, double x1, double y1, double x2, double y2,
                      const std::optional<PlotBox>& clear, const std::string& at) {
    auto line = [&](std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
        body += "<line class=\"qvp-g\" x1=\"";
        body += a;
        body += "\" y1=\"";
        body += b;
        body += "\" x2=\"";
        body += c;
        body += "\" y2=\"";
        body += d;
        body += "\"/>";
    };
    auto plain = [](double v) {
        std::string s;
        append_plain(s, v);
        return s;
    };
    if (x1 == x2) {
        if (clear && x1 >= clear->left && x1 <= clear->right) {
            if (clear->top > y1) line(at, plain(y1), at, fixed1(clear->top));
            if (clear->bottom < y2) line(at, fixed1(clear->bottom), at, plain(y2));
            return;
        }
        line(at, plain(y1), at, plain(y2));
        return;
    }
    if (clear && y1 >= clear->top && y1 <= clear->bottom) {
        if (clear->left > x1) line(plain(x1), at, fixed1(clear->left), at);
        if (clear->right < x2) line(fixed1(clear->right), at, plain(x2), at);
        return;
    }
    line(plain(x1), at, plain(x2), at);
}

}  // namespace

bool boxes_meet(const PlotBox& a, const PlotBox& b, double gap) {
    return a.left < b.right + gap && b.left < a.right + gap && a.top < b.bottom + gap && b.top < a.bottom + gap;
}

void draw_axes(std::string& body, const std::optional<PlotAxis>& x, const std::optional<PlotAxis>& y,
               std::string_view x_label, std::string_view y_label, std::string_view headline,
               const std::optional<PlotBox>& clear) {
    if (x) {
        const std::vector<double> ticks = tick_values(*x);
        const std::vector<std::string> labels = tick_labels(ticks).texts;
        // Each label centred on its tick, or ending (starting) there when
        // centring would cross the page's right (left) edge. Labels wider
        // than the spacing of the ticks are written on every second (third,
        // ...) tick; a label at an edge may still cover its neighbour's,
        // which is then left out. Every tick keeps its grid line.
        struct Place {
            double at = 0, left = 0, right = 0;
            std::string_view anchor = "middle";
            bool drawn = true, labelled = true;
        };
        std::vector<Place> places(ticks.size());
        std::vector<double> drawn_at;
        double widest = 0.0;
        for (size_t i = 0; i < ticks.size(); ++i) {
            Place& p = places[i];
            // A tick equal to the one before sits on it: drawn once.
            p.drawn = i == 0 || ticks[i] != ticks[i - 1];
            p.at = written(plot_map(*x, ticks[i]));
            const double w = tick_label_width(labels[i]);
            p.left = p.at - w / 2.0;
            p.right = p.at + w / 2.0;
            if (p.right > kPageWidth) {
                p.anchor = "end";
                p.left = p.at - w;
                p.right = p.at;
            } else if (p.left < 0.0) {
                p.anchor = "start";
                p.left = p.at;
                p.right = p.at + w;
            }
            if (p.drawn) {
                drawn_at.push_back(p.at);
                widest = std::max(widest, w);
            }
        }
        const size_t stride = label_stride(least_spacing(drawn_at), widest, drawn_at.size());
        for (size_t i = 0, k = 0; i < places.size(); ++i) {
            places[i].labelled = places[i].drawn && k++ % stride == 0;
        }
        for (size_t i = 0; i < places.size(); ++i) {
            if (!places[i].labelled || places[i].anchor == "middle") continue;
            const bool end = places[i].anchor == "end";
            for (size_t j = i; end ? j-- > 0 : ++j < places.size();) {
                if (!places[j].labelled) continue;
                const bool near = end ? places[j].right + kTextGap > places[i].left
                                      : places[i].right + kTextGap > places[j].left;
                if (near) places[j].labelled = false;
                break;
            }
        }
        for (size_t i = 0; i < ticks.size(); ++i) {
            const Place& p = places[i];
            if (!p.drawn) continue;
            const std::string px = fixed1(p.at);
            append_grid_line(body, p.at, kPlotTop, p.at, kPlotBottom, clear, px);
            if (!p.labelled) continue;
            body += "<text class=\"qvp-t\" x=\"";
            body += px;
            body += "\" y=\"298\" text-anchor=\"";
            body += p.anchor;
            body += "\">";
            body += xml_escape(labels[i]);
            body += "</text>";
        }
    }
    if (y) {
        const std::vector<double> ticks = tick_values(*y);
        const std::vector<std::string> labels = tick_labels(ticks).texts;
        // Labels end left of the frame, clear of the turned y-axis label:
        // drawn smaller when the widest does not fit there, and starting at
        // the left end of their room when none of the sizes fits.
        const double room = y_tick_room(!y_label.empty());
        std::vector<double> drawn_at;
        double widest = 0.0;
        for (size_t i = 0; i < ticks.size(); ++i) {
            if (i > 0 && ticks[i] == ticks[i - 1]) continue;
            drawn_at.push_back(written(plot_map(*y, ticks[i])));
            widest = std::max(widest, tick_label_width(labels[i]));
        }
        double size = kTickFontSize;
        while (size > kSmallestTickFont && widest * size / kTickFontSize > room) size -= 1.0;
        const bool fits = widest * size / kTickFontSize <= room;
        const size_t stride = label_stride(least_spacing(drawn_at), kLineHeight * size, drawn_at.size());
        for (size_t i = 0, k = 0; i < ticks.size(); ++i) {
            if (i > 0 && ticks[i] == ticks[i - 1]) continue;
            const double py = plot_map(*y, ticks[i]);
            const std::string p = fixed1(py);
            append_grid_line(body, kPlotLeft, py, kPlotRight, py, clear, p);
            if (k++ % stride != 0) continue;
            body += "<text class=\"qvp-t\" x=\"";
            if (fits) {
                body += "90";
            } else {
                append_plain(body, kYTickEnd - room);
            }
            body += "\" y=\"";
            append_fixed1(body, py + 5.0 * size / kTickFontSize);
            body += fits ? "\" text-anchor=\"end\"" : "\" text-anchor=\"start\"";
            if (size < kTickFontSize) {
                body += " style=\"font-size:";
                append_plain(body, size);
                body += "px\"";
            }
            body += '>';
            body += xml_escape(labels[i]);
            body += "</text>";
        }
    }
    body += "<rect class=\"qvp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>";
    // Axis labels cut to the page (a centred x label has 2 x 220 pixels, the
    // turned y label 2 x 161), their units kept.
    if (!x_label.empty()) {
        body += "<text class=\"qvp-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">";
        body += xml_escape(fit_label(x_label, 62, FigureFace::Bold, kLabelFontSize, 2.0 * (kPageWidth - 300.0)));
        body += "</text>";
    }
    if (!y_label.empty()) {
        body += "<text class=\"qvp-l\" transform=\"translate(16,161.0) rotate(-90)\" text-anchor=\"middle\">";
        body += xml_escape(fit_label(y_label, 34, FigureFace::Bold, kLabelFontSize, 2.0 * 161.0));
        body += "</text>";
    }
    push_headline(body, headline);
}

TextPlace centred_in_page(double x, double width) {
    if (x + width / 2.0 > kPageWidth) return {kPageWidth, "end"};
    if (x - width / 2.0 < 0.0) return {0.0, "start"};
    return {x, "middle"};
}

namespace {

// The width of a legend entry: 7 pixels a character and 22 for the swatch
// and the gaps; a name drawn so wide that it would come within kTextGap of
// the next entry's swatch gets its drawn width, the swatch and the same 6
// pixels before the next entry instead.
double legend_entry_width(std::string_view name) {
    const double estimate = 7.0 * static_cast<double>(char_count(name)) + 22.0;
    const double drawn = 16.0 + text_width(name, FigureFace::Sans, 13.0);
    return drawn + kTextGap <= estimate ? estimate : drawn + 6.0;
}

}  // namespace

void draw_legend(std::string& body, const std::vector<LegendEntry>& entries) {
    // The last four named entries, from the right.
    std::vector<const LegendEntry*> shown;
    for (size_t i = entries.size(); i-- > 0 && shown.size() < 4;) {
        if (!entries[i].name.empty()) shown.push_back(&entries[i]);
    }
    // Names cut to 22 characters, or to fewer when the row would reach left
    // of the plot area (where the top y tick label stands) or a name past
    // the page's right edge.
    uint64_t limit = 22;
    for (; limit > 3; --limit) {
        double right = 504.0;
        bool fits = true;
        for (const LegendEntry* e : shown) {
            const std::string name = shorten_label(e->name, limit);
            const double left = right - legend_entry_width(name);
            if (left < kPlotLeft || left + 16.0 + text_width(name, FigureFace::Sans, 13.0) > kPageWidth) fits = false;
            right = left;
        }
        if (fits) break;
    }
    double right = 504.0;
    for (const LegendEntry* e : shown) {
        const std::string name = shorten_label(e->name, limit);
        const double left = right - legend_entry_width(name);
        body += "<rect class=\"";
        body += e->cls;
        body += "\" x=\"";
        append_fixed1(body, left);
        body += "\" y=\"28\" width=\"12\" height=\"10\"/><text class=\"qvp-lt\" x=\"";
        append_fixed1(body, left + 16.0);
        body += "\" y=\"37\">";
        body += xml_escape(name);
        body += "</text>";
        right = left;
    }
}

// A point is drawn when it has a y, lies where a logarithmic axis has
// positions and maps to finite pixels; any other point lifts the pen. The
// pen is also lifted between points whose y values have opposite signs and
// lie more than 60 % of the plot's height apart (a jump across a pole).
std::vector<PixelRun> series_runs(const std::vector<PlotPoint>& points, const PlotAxis& x, const PlotAxis& y) {
    std::vector<PixelRun> runs;
    bool pen_down = false;
    bool have_last = false;
    double last_y = 0.0;
    double last_py = 0.0;
    for (const PlotPoint& p : points) {
        bool drawable = p.y.has_value() && (!y.log || *p.y > 0.0) && (!x.log || p.x > 0.0);
        double px = 0.0;
        double py = 0.0;
        if (drawable) {
            px = plot_map(x, p.x);
            py = plot_map(y, *p.y);
            drawable = std::isfinite(px) && std::isfinite(py);
        }
        if (!drawable) {
            pen_down = false;
            continue;
        }
        if (!pen_down || (have_last && last_y * *p.y < 0.0 && std::fabs(py - last_py) > 140.4)) runs.emplace_back();
        runs.back().emplace_back(px, py);
        pen_down = true;
        have_last = true;
        last_y = *p.y;
        last_py = py;
    }
    return runs;
}

std::string series_path(const std::vector<PlotPoint>& points, const PlotAxis& x, const PlotAxis& y) {
    std::string d;
    for (const PixelRun& run : series_runs(points, x, y)) {
        for (size_t i = 0; i < run.size(); ++i) {
            if (!d.empty()) d.push_back(' ');
            d.push_back(i == 0 ? 'M' : 'L');
            append_fixed1(d, run[i].first);
            d.push_back(',');
            append_fixed1(d, run[i].second);
        }
    }
    return d;
}

}  // namespace qv
