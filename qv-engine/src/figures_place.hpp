// Fitting a number into a cell of a figure: the text and font size that
// stand inside the cell, or nothing when no size fits.
//
// Contents:
//   CellText, fit_cell_text - a number written to fit its cell
#pragma once

#include "figures_text.hpp"

#include <optional>
#include <string>

namespace qv {

// A number as written into a cell: its text and its font size in pixels.
struct CellText {
    std::string text;
    double size = 0;
};

// The number v with `digits` significant digits at `size` pixels when it
// fits a cell `width` x `height` pixels with a pixel to spare on each side;
// else at the largest whole size down to 7 that fits, then with fewer
// significant digits (down to 2) the same way; nothing when no text fits.
std::optional<CellText> fit_cell_text(double v, int digits, FigureFace face, double size, double width,
                                      double height);

}  // namespace qv
