// Placing texts in a figure: a number fitted into a cell (the text and
// font size that stand inside it, or nothing when no size fits), and the
// thinning of a row of labels that would run together.
//
// Contents:
//   CellText, fit_cell_text  - a number written to fit its cell
//   table_text_size          - one size for all the values of a table
//   LabelSpan, centred_span  - where a label centred on x lies across the page
//   label_step               - every how many labels of a row are written
#pragma once

#include "figures_text.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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

// The one size the values of a table are written at: `size`, or the
// largest at which each value that fits its cell at all (per
// fit_cell_text) fits.
double table_text_size(const std::vector<double>& values, int digits, FigureFace face, double size, double width,
                       double height);

// The horizontal extent of a label.
struct LabelSpan {
    double left = 0, right = 0;
};

// A label `width` pixels wide centred on x, kept on the page as
// `centred_in_page` keeps it.
LabelSpan centred_span(double x, double width);

// The least step k, from `first` on, at which every k-th label (from the
// first) stands at least `gap` pixels clear of the one written before it;
// the number of labels when no step below it does.
size_t label_step(const std::vector<LabelSpan>& spans, size_t first, double gap);

}  // namespace qv
