// Fitting a number into a cell of a figure: see figures_place.hpp.
#include "figures_place.hpp"

#include "figures_svg.hpp"
#include "num.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// What a text of `size` pixels covers, from its cap height to its descent.
constexpr double kHeightPerSize = 0.76 + 0.24;
// Smallest font size the fitting loop tries; below it fit_cell_text gives up on the current digit
// count and tries one digit fewer.
constexpr double kSmallestSize = 7.0;
constexpr double kSpare = 2.0;

// A text fits only when its width plus kSpare stays within the width and its full height (size ×
// kHeightPerSize) plus kSpare stays within the height.
bool fits(const std::string& text, FigureFace face, double size, double width, double height) {
    return text_width(text, face, size) + kSpare <= width && size * kHeightPerSize + kSpare <= height;
}

}  // namespace

std::optional<CellText> fit_cell_text(double v, int digits, FigureFace face, double size, double width,
                                      double height) {
    for (int d = digits; d >= 2; --d) {
        const std::string text = format_number(v, d);
        // When d digits write the same text as d + 1 digits, that text was already tried at every
        // size, so this count is skipped.
        if (d < digits && text == format_number(v, d + 1)) continue;
        if (d == digits && fits(text, face, size, width, height)) return CellText{text, size};
        // With the full digit count, `size` itself was just tried, so sizes start one lower; with
        // fewer digits they start at `size`. For example, size 11.5 with 4 digits tries 11.5, then
        // 10, 9, 8, 7; with 3 digits it tries 11 down to 7.
        for (double s = std::floor(d == digits ? size - 1.0 : size); s >= kSmallestSize; s -= 1.0) {
            if (fits(text, face, s, width, height)) return CellText{text, s};
        }
    }
    return std::nullopt;
}

double table_text_size(const std::vector<double>& values, int digits, FigureFace face, double size, double width,
                       double height) {
    double shared = size;
    for (double v : values) {
        // A value that fits at no size leaves the shared size unchanged, and the result never
        // exceeds `size`.
        if (std::optional<CellText> t = fit_cell_text(v, digits, face, size, width, height)) {
            shared = std::min(shared, t->size);
        }
    }
    return shared;
}

LabelSpan centred_span(double x, double width) {
    const TextPlace at = centred_in_page(x, width);
    // Turns the anchored x back into a left edge: "middle" anchors at the centre and "end" anchors
    // at the right edge; any other anchor is already the left edge.
    const double left = at.anchor == "middle" ? at.x - width / 2.0 : at.anchor == "end" ? at.x - width : at.x;
    return LabelSpan{left, left + width};
}

size_t label_step(const std::vector<LabelSpan>& spans, size_t first, double gap) {
    auto apart = [&](size_t k) {
        for (size_t j = k; j < spans.size(); j += k) {
            // For example, labels 30 px wide with centres 20 px apart and a gap of 4: at k = 1,
            // label 1's left edge (5) lies inside label 0's right edge plus the gap (19). At k =
            // 2, label 2's left edge is 25, which passes.
            if (spans[j].left < spans[j - k].right + gap) return false;
        }
        return true;
    };
    size_t step = std::max<size_t>(first, 1);
    while (step < spans.size() && !apart(step)) ++step;
    return step;
}

}  // namespace qv
