// The SVG figure page and the plot frame every plotted figure draws into.
//
// A figure-maker writes only the inside of a page (a DrawnFigure);
// write_figure_page wraps it into a 520 x 340 page with the one style sheet,
// an accessible title and description and the page's element ids. The plot
// frame maps data to the plot area (x 96..504, y 278..44), chooses ticks,
// draws grid, frame, labels, headline and legend, and writes series paths.
// Every text that enters the markup goes through xml_escape.
//
// Contents:
//   DrawnFigure                        - what a figure-maker returns
//   xml_escape                         - the one escaping rule of the markup
//   figure_style_sheet                 - the page's style sheet
//   write_figure_page                  - a DrawnFigure as a Figure of the list
//   PlotAxis, plot_map, PlotPoint, LegendEntry - the plot frame's records
//   kRangeShrink, finite_span, unshrink_range  - ranges of overflowing data
//   open_plot_range                    - a range with width and margins
//   y_tick_room, readable_ticks,
//   open_for_ticks                     - ranges whose tick labels read
//   PlotBox, kTextGap, boxes_meet      - boxes on the page and the room between texts
//   tick_values, draw_axes, draw_legend - axes and legend
//   series_runs, series_path           - the pixel runs and path data of a series
//   tick_label_width                   - how wide a tick label may be drawn
//   TextPlace, centred_in_page         - a centred text kept inside the page
//   kSeriesLine .. kSeriesShade        - the style classes by series position
#pragma once

#include "figures.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// What a figure-maker draws: plain title and caption, SVG body (which may
// hold "CLIPID" where the figure's clip-path id belongs).
struct DrawnFigure {
    std::string title;
    std::string body;
    std::string caption;
};

// Text safe inside an element or a double-quoted attribute: &, <, >, " as
// entities. Characters XML 1.0 does not allow (C0 controls other than tab,
// LF and CR; U+FFFE, U+FFFF) become U+FFFD so the page stays well-formed.
std::string xml_escape(std::string_view text);

// The 30 rules of the figures' style sheet, without white space.
std::string_view figure_style_sheet();

// Appends the figure as a page when one is given and the list holds fewer
// than four; `caption_suffix` (the inputs sentence) follows the caption;
// `stem` is the capability key with "_" replaced by "-".
void write_figure_page(std::string_view caption_suffix, std::string_view stem, std::vector<Figure>& list,
                       std::optional<DrawnFigure> drawn);

// The page, and its plot area.
inline constexpr double kPageWidth = 520, kPageHeight = 340;
inline constexpr double kPlotLeft = 96, kPlotRight = 504, kPlotTop = 44, kPlotBottom = 278;

// One axis: data lo..hi at pixels start..end, linear or logarithmic.
struct PlotAxis {
    double lo = 0, hi = 1, start = 0, end = 1;
    bool log = false;
};

// The pixel position of a data value (not clamped).
double plot_map(const PlotAxis& axis, double v);

// Ranges of data whose spans overflow a double are computed from the data
// divided by kRangeShrink (a power of two, so the divided ranges are the
// same numbers divided) and brought back by `unshrink_range`, which holds
// the ends within the doubles. `finite_span`: both ends and their
// difference are finite.
constexpr double kRangeShrink = 1024.0;
bool finite_span(const PlotAxis& axis);
void unshrink_range(PlotAxis& axis);

// A linear range lo..hi opened when it has no (finite) width: by a tenth of
// |lo| on each side (1 around 0, the smallest normal double around a value
// whose tenth is smaller), then, when `margins`, widened by 6 % on each
// side; ends past the doubles are held at the largest ones.
void open_plot_range(double& lo, double& hi, bool margins);

// One point of a series; no y is a gap.
struct PlotPoint {
    double x = 0;
    std::optional<double> y;
};

struct LegendEntry {
    std::string name;
    std::string cls;
};

// Style classes by series (or category) position modulo 4.
inline constexpr std::string_view kSeriesLine[4] = {"qvp-c", "qvp-c2", "qvp-c3", "qvp-c4"};
inline constexpr std::string_view kSeriesDot[4] = {"qvp-d", "qvp-d2", "qvp-d3", "qvp-d4"};
inline constexpr std::string_view kSeriesBar[4] = {"qvp-b", "qvp-b2", "qvp-b3", "qvp-b4"};
inline constexpr std::string_view kSeriesShade[4] = {"qvp-s", "qvp-s2", "qvp-s3", "qvp-s4"};

// The tick values of an axis, ascending, never empty (at most 12).
std::vector<double> tick_values(const PlotAxis& axis);

// How wide the y tick labels may be: from the frame's left to the page's
// edge, or to the turned y-axis label when there is one.
double y_tick_room(bool with_axis_label);
// The ticks of the axis lie on it (two or more on a linear axis) and their
// labels need at most 8 significant digits and fit `room` pixels across at
// the smallest tick font.
bool readable_ticks(const PlotAxis& axis, double room);
// An axis whose ticks do not read, opened as a range without width is
// (around the middle of its range, a logarithmic one by a factor 1.3 on
// each side), keeping the range it had: a curve that is flat to within its
// 8th digit then reads flat under short labels.
void open_for_ticks(PlotAxis& axis, double room);

// A box on the page, in pixels.
struct PlotBox {
    double left = 0, top = 0, right = 0, bottom = 0;
};
// Neighbouring texts keep at least this much room between them.
inline constexpr double kTextGap = 2;
// Whether two boxes come closer than `gap` to each other (overlap for 0).
bool boxes_meet(const PlotBox& a, const PlotBox& b, double gap = 0);

// Grid lines and tick labels (of the axes given), frame, axis labels and
// headline; grid lines leave out what lies in `clear` (a legend's box).
void draw_axes(std::string& body, const std::optional<PlotAxis>& x, const std::optional<PlotAxis>& y, std::string_view x_label,
               std::string_view y_label, std::string_view headline, const std::optional<PlotBox>& clear = std::nullopt);
// The last four named entries in one row above the plot area, flush right.
void draw_legend(std::string& body, const std::vector<LegendEntry>& entries);

// The pixel positions of the drawable points of a series, in runs the pen
// draws without lifting.
using PixelRun = std::vector<std::pair<double, double>>;
std::vector<PixelRun> series_runs(const std::vector<PlotPoint>& points, const PlotAxis& x, const PlotAxis& y);
// The path data of a series ("M96.0,278.0 L..."), empty when nothing is drawable.
std::string series_path(const std::vector<PlotPoint>& points, const PlotAxis& x, const PlotAxis& y);

// How wide a tick label (class qvp-t) may be drawn, in pixels.
double tick_label_width(std::string_view label);

// Where a text is drawn across the page: its x and its text-anchor.
struct TextPlace {
    double x = 0;
    std::string_view anchor;
};
// A text `width` pixels wide that belongs centred on x: centred there, or
// ending at the page's right edge (starting at its left edge) when centring
// would cross that edge.
TextPlace centred_in_page(double x, double width);

}  // namespace qv
