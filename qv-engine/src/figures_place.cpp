// Fitting a number into a cell of a figure: see figures_place.hpp.
#include "figures_place.hpp"

#include "num.hpp"

#include <cmath>

namespace qv {

namespace {

// What a text of `size` pixels covers, from its cap height to its descent.
constexpr double kHeightPerSize = 0.76 + 0.24;
constexpr double kSmallestSize = 7.0;
constexpr double kSpare = 2.0;

bool fits(const std::string& text, FigureFace face, double size, double width, double height) {
    return text_width(text, face, size) + kSpare <= width && size * kHeightPerSize + kSpare <= height;
}

}  // namespace

std::optional<CellText> fit_cell_text(double v, int digits, FigureFace face, double size, double width,
                                      double height) {
    for (int d = digits; d >= 2; --d) {
        const std::string text = format_number(v, d);
        if (d < digits && text == format_number(v, d + 1)) continue;
        if (d == digits && fits(text, face, size, width, height)) return CellText{text, size};
        for (double s = std::floor(d == digits ? size - 1.0 : size); s >= kSmallestSize; s -= 1.0) {
            if (fits(text, face, s, width, height)) return CellText{text, s};
        }
    }
    return std::nullopt;
}

}  // namespace qv
