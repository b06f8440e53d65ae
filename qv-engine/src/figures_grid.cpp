// The grid of signed values and the reading of a matrix from an answer.
#include "figures_place.hpp"
#include "figures_plots.hpp"

#include "num.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace qv {

namespace {

// x with exactly two digits after the point.
void append_fixed2(std::string& out, double x) {
    char buf[400];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
    out.append(buf, r.ptr);
}

// x with no digits after the point.
void append_fixed0(std::string& out, double x) {
    char buf[400];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 0);
    out.append(buf, r.ptr);
}

// Row labels (class qvp-lt, 13 pixels): the least distance between the
// baselines of two of them.
constexpr double kLabelPitch = 14.0;

// A cell's shade from this opacity on hides a value written on it.
constexpr double kDeepShade = 0.5;
// The clear margin around a value on a deeply shaded cell.
constexpr double kPlateMargin = 2.0;

// One shaded rectangle of a cell; nothing when it has no area.
void append_shade(std::string& body, std::string_view cls, double x, double y, double w, double h,
                  std::string_view opacity) {
    if (w <= 0.0 || h <= 0.0) return;
    body += "<rect class=\"";
    body += cls;
    body += '"';
    append_attr(body, "x", x);
    append_attr(body, "y", y);
    append_attr(body, "width", w);
    append_attr(body, "height", h);
    body += " fill-opacity=\"";
    body += opacity;
    body += "\"/>";
}

uint64_t ceil_div(uint64_t a, uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace

std::optional<std::vector<std::vector<double>>> json_matrix(const JsonValue& value) {
    if (!value.is_array() || value.items.empty() || value.items.size() > 40) return std::nullopt;
    std::vector<std::vector<double>> rows;
    rows.reserve(value.items.size());
    for (const JsonValue& row : value.items) {
        if (!row.is_array()) return std::nullopt;
        std::optional<std::vector<double>> xs = json_finite_numbers(row.items);
        if (!xs) return std::nullopt;
        rows.push_back(std::move(*xs));
    }
    const size_t c = rows.front().size();
    if (c < 1 || c > 40) return std::nullopt;
    for (const std::vector<double>& row : rows) {
        if (row.size() != c) return std::nullopt;
    }
    return rows;
}

std::string draw_value_grid(const std::vector<std::vector<double>>& rows, const std::vector<std::string>& row_labels,
                            const std::vector<std::string>& column_labels, std::string_view headline) {
    std::string body;
    push_headline(body, headline);
    if (rows.empty() || rows.front().empty()) return body;
    const uint64_t r = rows.size();
    const uint64_t c = rows.front().size();
    const double e = std::min({394.0 / static_cast<double>(c), 254.0 / static_cast<double>(r), 70.0});
    const double x0 = (394.0 - e * static_cast<double>(c)) / 2.0 + 110.0;
    double m = 0.0;
    for (const std::vector<double>& row : rows) {
        for (double v : row) {
            if (std::isfinite(v)) m = std::max(m, std::fabs(v));
        }
    }
    const double fs = std::min(std::max(0.32 * e, 8.0), 14.0);
    // The size as the page states it (no decimals).
    std::string size_text;
    append_fixed0(size_text, fs);
    const double value_size = std::stod(size_text);
    const bool write_values = r * c <= 144;
    // One size for every value: the grid's, or the largest at which each
    // value that fits at all fits (a value may still need fewer digits).
    double text_size = value_size;
    if (write_values) {
        std::vector<double> all;
        for (const std::vector<double>& row : rows) {
            std::copy_if(row.begin(), row.end(), std::back_inserter(all), [](double v) { return std::isfinite(v); });
        }
        text_size = table_text_size(all, 3, FigureFace::Mono, value_size, e - 1.0, e - 1.0);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t j = 0; j < rows[i].size(); ++j) {
            const double v = rows[i][j];
            const double x = x0 + static_cast<double>(j) * e;
            const double y = 52.0 + static_cast<double>(i) * e;
            if (!std::isfinite(v)) {
                body += "<rect class=\"qvp-f\" x=\"";
                append_fixed1(body, x);
                body += "\" y=\"";
                append_fixed1(body, y);
                body += "\" width=\"";
                append_fixed1(body, e);
                body += "\" height=\"";
                append_fixed1(body, e);
                body += "\"/>";
                continue;
            }
            const std::string_view cls = v < 0.0 ? "qvp-hn" : "qvp-hp";
            const double side = e - 1.0;
            std::string opacity;
            append_fixed2(opacity, m > 0.0 ? 0.12 + 0.78 * std::fabs(v) / m : 0.12);
            std::optional<CellText> text;
            if (write_values) text = fit_cell_text(v, 3, FigureFace::Mono, text_size, side, side);
            const double size = text ? text->size : value_size;
            const double tx = x + e / 2.0;
            const double ty = y + e / 2.0 + 0.35 * (size < value_size ? size : fs);
            if (text && std::stod(opacity) >= kDeepShade) {
                // The value on a clear plate inside a deeply shaded cell: the
                // cell's shade drawn around the plate.
                const double half = text_width(text->text, FigureFace::Mono, size) / 2.0 + kPlateMargin;
                const double left = std::max(x, tx - half);
                const double right = std::min(x + side, tx + half);
                const double top = std::max(y, ty - 0.76 * size - kPlateMargin);
                const double bottom = std::min(y + side, ty + 0.24 * size + kPlateMargin);
                append_shade(body, cls, x, y, side, top - y, opacity);
                append_shade(body, cls, x, bottom, side, y + side - bottom, opacity);
                append_shade(body, cls, x, top, left - x, bottom - top, opacity);
                append_shade(body, cls, right, top, x + side - right, bottom - top, opacity);
            } else {
                append_shade(body, cls, x, y, side, side, opacity);
            }
            if (text) {
                body += "<text class=\"qvp-ht\" x=\"";
                append_fixed1(body, tx);
                body += "\" y=\"";
                append_fixed1(body, ty);
                body += "\" text-anchor=\"middle\" font-size=\"";
                append_fixed0(body, size);
                body += "\">";
                body += xml_escape(text->text);
                body += "</text>";
            }
        }
    }
    const double lf = std::min(std::max(0.6 * e, 8.0), 12.0);
    // Every p-th row is labelled: one label per 16 rows at most, and apart
    // by the height of a label (drawn at the style sheet's 13 pixels) and
    // a pixel.
    uint64_t p = std::max<uint64_t>(1, ceil_div(r, 16));
    while (static_cast<double>(p) * e < kLabelPitch) ++p;
    for (uint64_t i = 0; i < row_labels.size(); i += p) {
        body += "<text class=\"qvp-lt\" x=\"";
        append_fixed1(body, x0 - 5.0);
        body += "\" y=\"";
        append_fixed1(body, (static_cast<double>(i) + 0.5) * e + 52.0 + 4.0);
        body += "\" text-anchor=\"end\" font-size=\"";
        append_fixed0(body, lf);
        body += "\">";
        // Cut further when it would reach past the page's left edge.
        body += xml_escape(fit_label(shorten_label(row_labels[i], 10), 10, FigureFace::Sans, 13.0, x0 - 5.0));
        body += "</text>";
    }
    uint64_t q = std::max<uint64_t>(1, ceil_div(c, 16));
    const double k = std::floor(e * static_cast<double>(q) / 7.5);
    const uint64_t limit = k < 3.0 ? 2 : static_cast<uint64_t>(std::min(k, 8.0));
    // Every q-th column is labelled, from one label per 16 columns on, so
    // that neighbouring labels stand apart.
    std::vector<std::string> labels;
    std::vector<LabelSpan> spans;
    for (const std::string& text : column_labels) {
        labels.push_back(shorten_left(text, limit));
        spans.push_back(centred_span((static_cast<double>(spans.size()) + 0.5) * e + x0,
                                     text_width(labels.back(), FigureFace::Sans, 13.0)));
    }
    q = label_step(spans, q, kTextGap);
    for (uint64_t j = 0; j < column_labels.size(); j += q) {
        const std::string& label = labels[j];
        const TextPlace at = centred_in_page((static_cast<double>(j) + 0.5) * e + x0,
                                             text_width(label, FigureFace::Sans, 13.0));
        body += "<text class=\"qvp-lt\" x=\"";
        append_fixed1(body, at.x);
        body += "\" y=\"";
        append_fixed1(body, e * static_cast<double>(r) + 52.0 + 15.0);
        body += "\" text-anchor=\"";
        body += at.anchor;
        body += "\" font-size=\"";
        append_fixed0(body, lf);
        body += "\">";
        body += xml_escape(label);
        body += "</text>";
    }
    return body;
}

}  // namespace qv
