// Figures of growing prefixes of text inputs made of letters: a line of the
// answer over the prefix length of one text, or a grid over the prefixes of
// two texts.
#include "figures_plots.hpp"

#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// The character count is kept beside the text so that prefix lengths and the check of the full
// input compare in characters, not bytes.
struct TextInput {
    std::string name;
    std::string text;
    uint64_t length = 0;  // in characters
};

// Text inputs of 3 to 400 characters, each a letter or a blank.
std::vector<TextInput> letter_text_inputs(const FigureContext& context) {
    std::vector<TextInput> out;
    for (const InputEntry& entry : context.inputs) {
        // Only inputs whose form declares them as "text" count; inputs with no form entry are
        // skipped.
        const FormInput* form = form_input_of(context, entry.name);
        if (!form || form->type != "text") continue;
        std::optional<std::string> text = figure_input_text(entry.value);
        if (!text) continue;
        const uint64_t n = char_count(*text);
        if (n < 3 || n > 400) continue;
        bool letters = true;
        size_t i = 0;
        // Stops at the first character that is neither a blank nor a letter. The loop relies on
        // each decode moving i forward past one character.
        while (i < text->size() && letters) {
            const char32_t c = utf8_decode_at(*text, i);
            letters = c == U' ' || unicode_alphabetic(c);
        }
        if (letters) out.push_back(TextInput{entry.name, *text, n});
    }
    return out;
}

// The first `length` characters of a text.
std::string prefix_of(std::string_view text, uint64_t length) {
    // Walks `length` characters with the loose decoder and leaves i at the byte just after them. A
    // length beyond the text yields the whole text, and zero yields an empty string.
    size_t i = 0;
    while (i < text.size() && length > 0) {
        utf8_decode_loose_at(text, i);
        --length;
    }
    return std::string(text.substr(0, i));
}

// Cut from the left to 6, which the grid caption describes as showing the last letters of each
// prefix.
std::string prefix_label(std::string_view text, uint64_t length) { return shorten_left(prefix_of(text, length), 6); }

std::string output_ref_text(const OutputRef& ref) {
    // The index is shown 1-based: index 0 of "x" reads "x[1]".
    if (!ref.index) return ref.name;
    return ref.name + "[" + std::to_string(*ref.index + 1) + "]";
}

}  // namespace

// Spreads k lengths evenly from 1 to `length`, both ends always kept. For example, length 10 and k
// 4 give i*9/3+1 = 1, 4, 7, 10. When k covers every length, all of 1..length are listed. A k of 0
// or 1 leaves only the full length.
std::vector<uint64_t> prefix_lengths(uint64_t length, uint64_t k) {
    std::vector<uint64_t> out;
    if (length == 0) return out;
    if (k >= length) {
        for (uint64_t i = 1; i <= length; ++i) out.push_back(i);
        return out;
    }
    if (k <= 1) return {length};
    for (uint64_t i = 0; i < k; ++i) {
        const uint64_t l = i * (length - 1) / (k - 1) + 1;
        if (out.empty() || out.back() != l) out.push_back(l);
    }
    return out;
}

std::optional<DrawnFigure> draw_prefix_figure(FigurePlan& plan, const FigureContext& context) {
    // Needs a first series that names a whole output, not an indexed entry.
    if (context.series.empty() || context.series.front().index) return std::nullopt;
    const std::vector<TextInput> texts = letter_text_inputs(context);
    if (texts.empty()) return std::nullopt;
    const OutputRef& shown = context.series.front();
    const std::string label = output_label(context.rows, shown);
    const std::optional<double> user_value = output_number(context.rows, shown);
    // The number of solves still allowed sets how many prefixes are tried.
    const uint64_t r = remaining_sample_solves(plan);
    // A failed solve, or an answer without a number for the shown output, gives no value.
    auto solve_value = [&](const std::vector<InputEntry>& inputs) -> std::optional<double> {
        std::optional<SolveAnswer> answer = solve_sample_point(plan, inputs);
        if (!answer) return std::nullopt;
        return output_number(output_rows(*plan.model, plan.key, *answer), shown);
    };
    // Exactly two letter texts make a grid. One text, or three or more, make a line over the first
    // text only.
    if (texts.size() == 2) {
        const TextInput& t1 = texts[0];
        const TextInput& t2 = texts[1];
        // k*k cells stay within the remaining solves: r = 50 gives k = 7, so up to 49 cells.
        const uint64_t k = static_cast<uint64_t>(std::floor(std::sqrt(static_cast<double>(r))));
        // Fewer than 9 allowed solves draw nothing.
        if (k <= 2) return std::nullopt;
        const uint64_t m = std::min<uint64_t>(k, 10);
        const std::vector<uint64_t> row_lengths = prefix_lengths(t1.length, m);
        const std::vector<uint64_t> column_lengths = prefix_lengths(t2.length, m);
        std::vector<std::vector<double>> cells;
        uint64_t finite = 0;
        constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
        for (uint64_t a : row_lengths) {
            std::vector<double> row;
            for (uint64_t b : column_lengths) {
                std::optional<double> v;
                // Both prefix lists end at the full length, so the last row and column meet at the
                // user's own answer, which is reused without a solve.
                if (a == t1.length && b == t2.length) {
                    v = user_value;
                } else {
                    // Replaces the first text with its prefix, then the second text in that copy.
                    std::vector<InputEntry> inputs = inputs_with_text(context.inputs, t1.name, prefix_of(t1.text, a));
                    v = solve_value(inputs_with_text(inputs, t2.name, prefix_of(t2.text, b)));
                }
                // A missing value becomes NaN in the grid and is not counted as finite.
                row.push_back(v.value_or(kNaN));
                finite += v ? 1 : 0;
            }
            cells.push_back(std::move(row));
        }
        // At least 4 cells with values are needed.
        if (finite <= 3) return std::nullopt;
        std::vector<std::string> row_labels;
        std::vector<std::string> column_labels;
        for (uint64_t a : row_lengths) row_labels.push_back(prefix_label(t1.text, a));
        for (uint64_t b : column_lengths) column_labels.push_back(prefix_label(t2.text, b));
        DrawnFigure figure;
        figure.body = draw_value_grid(cells, row_labels, column_labels, context.summary);
        figure.title = shorten_label(strip_paren_suffix(label), 50) + " for the prefixes of " + t1.name + " and " +
                       t2.name;
        figure.caption = "Each cell: " + lower_first_word(strip_paren_suffix(label)) + " for the first letters of " +
                         t1.name + " (row, its last letters shown) and of " + t2.name +
                         " (column); the bottom-right cell is your full input.";
        return figure;
    }
    const TextInput& t = texts.front();
    PlotSeries series{shown.name, {}};
    double lo = 0.0;
    double hi = 0.0;
    size_t present = 0;
    // At most 40 prefix lengths, and never more than the remaining solves.
    for (uint64_t length : prefix_lengths(t.length, std::min<uint64_t>(r, 40))) {
        const std::optional<double> v = length == t.length
                                            ? user_value
                                            : solve_value(inputs_with_text(context.inputs, t.name, prefix_of(t.text, length)));
        // Failed prefixes leave gaps. lo and hi cover only the values that are present.
        if (!v) continue;
        series.points.push_back(PlotPoint{static_cast<double>(length), *v});
        lo = present == 0 ? *v : std::min(lo, *v);
        hi = present == 0 ? *v : std::max(hi, *v);
        ++present;
    }
    const double m = std::max(std::fabs(lo), std::fabs(hi));
    // The plot needs the user's value, at least 3 points, and a spread above 1e-12 of the largest
    // magnitude. For example, every value 5 gives hi - lo = 0, which is not above 5e-12, so no
    // figure is drawn. The negated comparison also rejects NaN.
    if (!user_value || present <= 2 || !(hi - lo > m * 1e-12)) return std::nullopt;
    DrawnFigure figure;
    // The x range is 1 to the full length with discrete positions. The full input is the marked
    // point.
    figure.body = draw_line_plot({series}, {}, 1.0, static_cast<double>(t.length), "Length of the prefix of " + t.name,
                                 label, std::pair<double, double>{static_cast<double>(t.length), *user_value},
                                 "your full input", context.summary, true, false);
    figure.title = shorten_label(strip_paren_suffix(label), 50) + " for growing prefixes of " + t.name;
    figure.caption = capitalize_first(strip_paren_suffix(label)) + " for the first 1, 2, ... letters of " + t.name +
                     "; the last point is your full input (" + output_ref_text(shown) + " = " +
                     format_number(*user_value, 4) + ").";
    return figure;
}

}  // namespace qv
