// The bar chart and the figures drawn as bars: the choice figure, the bars
// of an object output and the side-by-side bars of outputs of one unit.
#include "figures_place.hpp"
#include "figures_plots.hpp"

#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Value labels (class qvp-bt): 13 pixels, cap height and descent as drawn,
// and (kTextGap) the least room between two texts or a text and a frame
// line.
constexpr double kValueSize = 13.0;
// With the 13-pixel size these come to about 9.88 pixels above the baseline and 3.12 below it, and
// the label rows below test a baseline against both.
constexpr double kValueAbove = 0.76 * kValueSize;
constexpr double kValueBelow = 0.24 * kValueSize;

// The baseline of a bar's value label: 4 pixels above a bar that points up
// (never above 55), 13 below one that points down; a label below a bar that
// would cross the frame's bottom line stands above the zero line instead,
// and one that fits in no such place is left out.
std::optional<double> value_label_row(bool up, double top, double bottom, double zero) {
    // Rows grow downward, so a smaller number stands higher. An up bar with top 100 gets row 96,
    // and 96 plus the 3.12 descent stays above 100, so the label is kept. A bar reaching near the
    // frame gets row 55, and its label is dropped when the descent reaches more than kTextGap
    // below the bar's top.
    if (up) {
        const double row = std::max(top - 4.0, 55.0);
        // Above the bar, or at most into its top pixels (a linear axis's
        // tallest bar); a label that would stand on the bar is left out.
        if (row + kValueBelow <= top + kTextGap) return row;
        return std::nullopt;
    }
    // A bar that points down gets its label 13 pixels under its lower end if the descent and half
    // a gap stay above kPlotBottom. Otherwise the label goes 4 pixels over the zero line if the
    // cap height and half a gap stay below kPlotTop.
    const double below = bottom + 13.0;
    if (below + kValueBelow + kTextGap / 2.0 <= kPlotBottom) return below;
    const double above = zero - 4.0;
    if (above - kValueAbove - kTextGap / 2.0 >= kPlotTop) return above;
    return std::nullopt;
}

// Every k-th category is labelled: the least k, from one label per 14
// categories on, at which neighbouring labels (centred on their slots, kept
// on the page) stand apart.
size_t category_label_step(const std::vector<std::string>& labels, double slot) {
    std::vector<LabelSpan> spans;
    for (size_t l = 0; l < labels.size(); ++l) {
        spans.push_back(centred_span((static_cast<double>(l) + 0.5) * slot + kPlotLeft, tick_label_width(labels[l])));
    }
    return label_step(spans, (labels.size() + 13) / 14, kTextGap);
}

}  // namespace

// Returns the chart's SVG elements as text. The result is empty when there are no categories or no
// value is present in any series. The first pass takes the least (f) and greatest (g) present
// value across every series. The axes, bars with their value labels, category labels and legend
// are then appended in that order.
std::string draw_bars(const std::vector<std::string>& categories, const std::vector<BarSeries>& series,
                      const std::vector<uint64_t>& highlighted, std::string_view x_label, std::string_view y_label,
                      std::string_view headline) {
    bool any = false;
    double f = 0.0;
    double g = 0.0;
    for (const BarSeries& s : series) {
        for (const std::optional<double>& v : s.values) {
            if (!v) continue;
            f = any ? std::min(f, *v) : *v;
            g = any ? std::max(g, *v) : *v;
            any = true;
        }
    }
    if (categories.empty() || !any) return {};
    PlotAxis y{0, 1, kPlotBottom, kPlotTop, false};
    // A log axis is chosen only when every value is positive and the greatest is over 10000 times
    // the least. For example, values 0.5 and 10000 give lo about 0.385 and hi 13000. The min with
    // the largest double keeps hi finite when g * 1.3 overflows.
    if (f > 0.0 && g / f > 10000.0) {
        y.lo = f / 1.3;
        y.hi = std::min(g * 1.3, std::numeric_limits<double>::max());
        y.log = true;
    } else {
        // From the values divided by `scale`: 1, or kRangeShrink where the
        // range of the values themselves overflows.
        auto range = [&](double scale) {
            // The linear range always takes in zero, so bars grow from a zero line inside the
            // plot. Values 2 to 10 give 0 to 10 plus a 6 % margin of 0.6, so the axis runs from
            // -0.6 to 10.6. All-zero values are padded to -1..1 and end as -1.12..1.12.
            double lo0 = std::min(f / scale, 0.0);
            double hi0 = std::max(g / scale, 0.0);
            if (hi0 <= lo0 || !std::isfinite(hi0 - lo0)) {
                const double pad = lo0 == 0.0 ? 1.0 : 0.1 * std::fabs(lo0);
                lo0 = lo0 - pad;
                hi0 = hi0 + pad;
            }
            const double m = 0.06 * (hi0 - lo0);
            y.lo = lo0 - m;
            y.hi = hi0 + m;
        };
        range(1.0);
        // When the span is still not finite, the range is taken again from values divided by
        // kRangeShrink and handed to unshrink_range.
        if (!finite_span(y)) {
            range(kRangeShrink);
            unshrink_range(y);
        }
    }
    std::string body;
    body.reserve(2048 + 160 * categories.size() * std::max<size_t>(series.size(), 1));
    draw_axes(body, std::nullopt, y, x_label, y_label, headline);

    const double n = static_cast<double>(categories.size());
    const size_t s_count = std::max<size_t>(series.size(), 1);
    const double sp = static_cast<double>(s_count);
    // Each category gets an equal share of 408 pixels, and its bars split 78 % of that share, each
    // at most 60 pixels wide. For example, four categories of two series give slot 102 and w
    // 39.78.
    const double slot = 408.0 / n;
    const double w = std::min(0.78 * slot / sp, 60.0);
    // y0 is the pixel row where bars start. A log axis has no zero, so its bars rise from row 278.
    // On the axis -0.6..10.6 the row is 278 - 234 * 0.6 / 11.2, about 265.5. A non-finite result
    // falls back to plot_map.
    double y0 = y.log ? 278.0 : 278.0 - 234.0 * (0.0 - y.lo) / (y.hi - y.lo);
    if (!std::isfinite(y0) || !std::isfinite(y.hi - y.lo)) y0 = plot_map(y, 0.0);
    const uint64_t label_limit = categories.size() <= 8 ? 12 : 6;
    std::vector<std::string> labels;
    for (const std::string& c : categories) labels.push_back(shorten_label(c, label_limit));
    const size_t label_step = category_label_step(labels, slot);
    // Value labels are only written when there are 16 bars or fewer in all.
    const bool value_labels = categories.size() * s_count <= 16;
    // A value label keeps to its bar's share of the axis: the distance
    // between the centres of neighbouring bars.
    const double value_room = s_count > 1 ? w : slot;
    // Series colours are used unless there is at most one series and a non-empty highlight list.
    // In that case listed categories are drawn as qvp-b and the rest as qvp-b4.
    const bool palette = highlighted.empty() || series.size() > 1;
    for (size_t l = 0; l < categories.size(); ++l) {
        const double cx = (static_cast<double>(l) + 0.5) * slot + 96.0;
        for (size_t j = 0; j < series.size(); ++j) {
            // A missing value, or a series shorter than the category list, leaves its place empty.
            // On a log axis a value that is not positive is also left out.
            if (l >= series[j].values.size() || !series[j].values[l]) continue;
            const double v = *series[j].values[l];
            if (y.log && !(v > 0.0)) continue;
            // The bars of a category sit side by side, centred on cx. With two series and w 39.78,
            // the first starts at cx - 39.78 and the second at cx.
            const double x = cx - sp * w / 2.0 + static_cast<double>(j) * w;
            const double yv = plot_map(y, v);
            // The rectangle spans from the value's row to the zero line. It is at least half a
            // pixel tall, so a zero value still shows as a thin line.
            const double top = std::min(yv, y0);
            const double height = std::max(std::fabs(yv - y0), 0.5);
            // Colours repeat every four series.
            std::string_view cls = kSeriesBar[j % 4];
            if (!palette) {
                cls = std::find(highlighted.begin(), highlighted.end(), l) != highlighted.end() ? "qvp-b" : "qvp-b4";
            }
            body += "<rect class=\"";
            body += cls;
            body += "\" x=\"";
            append_fixed1(body, x);
            body += "\" y=\"";
            append_fixed1(body, top);
            body += "\" width=\"";
            // The bar is one pixel narrower than the step between bars, leaving a gap between
            // neighbours, but never under one pixel.
            append_fixed1(body, std::max(w - 1.0, 1.0));
            body += "\" height=\"";
            append_fixed1(body, height);
            body += "\"/>";
            const std::string value = value_labels ? format_number(v, 4) : std::string();
            const double value_width = text_width(value, FigureFace::Bold, kValueSize);
            std::optional<double> ty;
            // A label is placed only when its bold width plus kTextGap fits in value_room. Values
            // on a log axis are all positive here, so they count as pointing up. The bottom passed
            // is the bar's true end, without the half-pixel minimum.
            if (value_labels && value_width + kTextGap <= value_room) {
                ty = value_label_row(v >= 0.0 || y.log, top, top + std::fabs(yv - y0), y0);
            }
            if (ty) {
                const TextPlace at = centred_in_page(x + w / 2.0, value_width);
                body += "<text class=\"qvp-bt\" x=\"";
                append_fixed1(body, at.x);
                body += "\" y=\"";
                append_fixed1(body, *ty);
                body += "\" text-anchor=\"";
                body += at.anchor;
                body += "\">";
                body += xml_escape(value);
                body += "</text>";
            }
        }
        // Only every label_step-th category, starting with the first, gets its label on row 298.
        if (l % label_step == 0) {
            const std::string& label = labels[l];
            const TextPlace at = centred_in_page(cx, tick_label_width(label));
            body += "<text class=\"qvp-t\" x=\"";
            append_fixed1(body, at.x);
            body += "\" y=\"298\" text-anchor=\"";
            body += at.anchor;
            body += "\">";
            body += xml_escape(label);
            body += "</text>";
        }
    }
    if (series.size() > 1) {
        std::vector<LegendEntry> entries;
        for (size_t j = 0; j < series.size(); ++j) entries.push_back({series[j].name, std::string(kSeriesBar[j % 4])});
        draw_legend(body, entries);
    }
    return body;
}

// Wraps one series for draw_bars. With no highlighted index the list is empty, so the bars take
// the series colour.
std::string draw_highlighted_bars(const std::vector<std::string>& categories, const BarSeries& series,
                                  std::optional<uint64_t> highlighted, std::string_view x_label,
                                  std::string_view y_label, std::string_view headline) {
    std::vector<uint64_t> list;
    if (highlighted) list.push_back(*highlighted);
    return draw_bars(categories, {series}, list, x_label, y_label, headline);
}

// The phrase is first shortened to 70 characters. One that starts with "the " in any case keeps it
// and gets ", as computed" appended. Any other phrase follows "The computed " with
// lower_first_word applied.
std::string computed_title(std::string_view phrase) {
    const std::string p = shorten_label(phrase, 70);
    if (lower_text(p).rfind("the ", 0) == 0) return capitalize_first(p) + ", as computed";
    return "The computed " + lower_first_word(p);
}

// Stops at the shorter list, and a missing value reads "no answer".
std::vector<std::string> choice_value_texts(const std::vector<std::string>& words,
                                            const std::vector<std::optional<double>>& values) {
    std::vector<std::string> out;
    for (size_t i = 0; i < words.size() && i < values.size(); ++i) {
        out.push_back(words[i] + ": " + (values[i] ? format_number(*values[i], 4) : std::string("no answer")));
    }
    return out;
}

// Draws one bar per choice of the form's input, for the first output series. The choice matching
// the entered text reuses the value already in context.rows. Every other choice is solved afresh
// through solve_sample_point, so under the plan's budget. Returns nothing on a bad input index, no
// series, fewer than two values, or values that do not differ.
std::optional<DrawnFigure> draw_choice_figure(FigurePlan& plan, const FigureContext& context, size_t input,
                                              const FormInput& form) {
    if (context.series.empty() || input >= context.inputs.size()) return std::nullopt;
    const OutputRef& shown = context.series.front();
    const std::string label = output_label(context.rows, shown);
    const InputEntry& entry = context.inputs[input];
    const std::string entered = figure_input_text(entry.value).value_or("");
    // Matching compares trimmed, lowered text. If several choices match, each reuses the current
    // output and the last one is highlighted.
    const std::string user_word = lower_text(trim_unicode_space(entered));
    std::vector<std::optional<double>> values;
    std::optional<uint64_t> highlighted;
    for (size_t i = 0; i < form.choices.size(); ++i) {
        const std::string& word = form.choices[i];
        if (lower_text(word) == user_word) {
            values.push_back(output_number(context.rows, shown));
            highlighted = i;
            continue;
        }
        std::vector<InputEntry> inputs = inputs_with_text(context.inputs, entry.name, word);
        std::optional<SolveAnswer> answer = solve_sample_point(plan, inputs);
        // A choice whose solve fails or is stopped by the budget gets no bar and reads "no answer"
        // in the caption.
        values.push_back(answer ? output_number(output_rows(*plan.model, plan.key, *answer), shown) : std::nullopt);
    }
    size_t present = 0;
    double lo = 0.0;
    double hi = 0.0;
    for (const std::optional<double>& v : values) {
        if (!v) continue;
        lo = present == 0 ? *v : std::min(lo, *v);
        hi = present == 0 ? *v : std::max(hi, *v);
        ++present;
    }
    const double m = std::max(std::fabs(lo), std::fabs(hi));
    // The spread must exceed a 1e-12 share of the largest magnitude, so values 3 and 3 give no
    // figure. The negated test also rejects a NaN spread.
    if (present < 2 || !(hi - lo > m * 1e-12)) return std::nullopt;
    DrawnFigure figure;
    const std::string x_label = capitalize_first(shorten_label(form.meaning, 50));
    figure.body = draw_highlighted_bars(form.choices, BarSeries{"", values}, highlighted, x_label, label,
                                        context.summary);
    figure.title = shorten_label(strip_paren_suffix(label), 60) + " for each choice of " +
                   lower_first_word(shorten_label(form.meaning, 50));
    figure.caption = capitalize_first(strip_paren_suffix(label)) + " for every choice of " + entry.name +
                     ", every other input as you entered it (highlighted: your choice). " +
                     join_with(choice_value_texts(form.choices, values), "; ") + ".";
    return figure;
}

// Draws the first object-valued output as bars, skipping objects that hold both re and im. The
// object needs minimum to 30 members, and at least minimum of them (and at least one) must be
// numbers. Other members are skipped. Keys are shortened to 10 for the axis but stay whole in the
// caption.
std::optional<DrawnFigure> draw_dict_bars(const FigureContext& context, uint64_t minimum) {
    for (const OutputRow& row : context.rows) {
        const JsonValue& v = row.value;
        if (!v.is_object() || (json_find(v, "re") && json_find(v, "im"))) continue;
        if (v.members.size() < minimum || v.members.size() > 30) continue;
        std::vector<std::string> labels;
        std::vector<std::string> listed;
        BarSeries series{row.name, {}};
        for (const JsonMember& m : v.members) {
            std::optional<double> x = json_number_value(m.value);
            if (!x) continue;
            labels.push_back(shorten_label(m.key, 10));
            series.values.push_back(*x);
            listed.push_back(m.key + " " + format_number(*x, 4));
        }
        if (labels.size() < minimum || labels.empty()) continue;
        const std::string label = output_label(context.rows, OutputRef{row.name, std::nullopt});
        DrawnFigure figure;
        figure.body = draw_bars(labels, {series}, {}, "", label, context.summary);
        figure.title = computed_title(strip_paren_suffix(label));
        figure.caption = capitalize_first(strip_paren_suffix(label)) + " for your inputs: " + join_with(listed, ", ") + ".";
        return figure;
    }
    return std::nullopt;
}

// Charts the number outputs sharing the largest unit group. Units are compared as exact strings.
// Ties go to the group met first, since only a strictly larger group replaces it.
std::optional<DrawnFigure> draw_side_by_side(const FigureContext& context, uint64_t minimum) {
    // Number outputs grouped by unit text, groups in order of their first member.
    std::vector<std::vector<const OutputRow*>> groups;
    for (const OutputRow& row : context.rows) {
        if (!json_number_value(row.value)) continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.front()->unit == row.unit; });
        if (it == groups.end()) {
            groups.push_back({&row});
        } else {
            it->push_back(&row);
        }
    }
    if (groups.empty()) return std::nullopt;
    const std::vector<const OutputRow*>* chosen = &groups.front();
    for (const auto& g : groups) {
        if (g.size() > chosen->size()) chosen = &g;
    }
    if (chosen->size() < minimum) return std::nullopt;
    // At most 12 bars are drawn and listed, while the title and caption wording go by the full
    // group size.
    const size_t drawn = std::min<size_t>(chosen->size(), 12);
    std::vector<std::string> labels;
    BarSeries series;
    std::vector<std::string> listed;
    for (size_t i = 0; i < drawn; ++i) {
        const OutputRow& row = *(*chosen)[i];
        // The value is present, since only rows whose value reads as a number were grouped.
        const double x = *json_number_value(row.value);
        labels.push_back(shorten_label(row.name, 12));
        series.values.push_back(x);
        listed.push_back(row.name + " (" + (row.meaning.empty() ? row.name : row.meaning) + ") = " + format_number(x, 4));
    }
    const std::string& unit = chosen->front()->unit;
    // An empty unit or "1" gives the plain label "Value".
    const std::string y_label = (unit.empty() || unit == "1") ? "Value" : "Value (" + unit + ")";
    DrawnFigure figure;
    figure.body = draw_bars(labels, {series}, {}, "", y_label, context.summary);
    if (chosen->size() == 1) {
        figure.title = computed_title(
            strip_paren_suffix(output_label(context.rows, OutputRef{chosen->front()->name, std::nullopt})));
    } else {
        figure.title = "The computed values side by side";
    }
    figure.caption = std::string(chosen->size() == 1 ? "The answer" : "Every answer of one unit") +
                     " for your inputs: " + join_with(listed, "; ") + ".";
    return figure;
}

}  // namespace qv
