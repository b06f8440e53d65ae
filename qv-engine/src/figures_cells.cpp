// Figures drawn from the first answer alone: the cells of a matrix output
// and the letter shifts between a text input and a text output.
#include "figures_plots.hpp"

#include "utf8.hpp"

namespace qv {

namespace {

// The ASCII letters of a text, in order.
std::string letters_of(std::string_view text) {
    // Keeps only the bytes A to Z and a to z, so digits, spaces, punctuation and every byte of a
    // multi-byte UTF-8 character are dropped; for example "Hé, 1x" gives "Hx".
    std::string out;
    for (char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out.push_back(c);
    }
    return out;
}

// Shifts only ASCII lowercase letters; every other byte comes back unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Draws the first output row whose value reads as a matrix of more than one cell; returns nothing
// when no row qualifies.
std::optional<DrawnFigure> draw_matrix_cells(const FigureContext& context) {
    for (const OutputRow& row : context.rows) {
        // Any row whose name contains "edge" anywhere (the match is case-sensitive) is passed
        // over, even when it holds a matrix.
        if (row.name.find("edge") != std::string::npos) continue;
        std::optional<std::vector<std::vector<double>>> m = json_matrix(row.value);
        // json_matrix rejects an empty outer array, so front() exists once m is set; a 1 x 1
        // matrix is skipped because its product of sizes is 1.
        if (!m || m->size() * m->front().size() <= 1) continue;
        const size_t r = m->size();
        const size_t c = m->front().size();
        std::vector<std::string> row_labels;
        std::vector<std::string> column_labels;
        // Rows and columns are labelled from 1, so a 3 x 4 matrix has rows "1".."3" and columns
        // "1".."4".
        for (size_t i = 0; i < r; ++i) row_labels.push_back(std::to_string(i + 1));
        for (size_t j = 0; j < c; ++j) column_labels.push_back(std::to_string(j + 1));
        DrawnFigure figure;
        figure.body = draw_value_grid(*m, row_labels, column_labels, context.summary);
        // The row's meaning is used when it is non-empty, else its name; the title then ends in
        // the shape, such as " (3 x 4)".
        const std::string label = shorten_label(row.meaning.empty() ? row.name : row.meaning, 60);
        figure.title = computed_title(label) + " (" + std::to_string(r) + " x " + std::to_string(c) + ")";
        figure.caption = "Each cell is one entry of " + row.name +
                         " for your inputs (row by row; shade by size and sign).";
        return figure;
    }
    return std::nullopt;
}

// Pairs the first text input that has 2 to 400 letters with the first string output that has the
// same number of letters, and draws one bar per letter position.
std::optional<DrawnFigure> draw_letter_shifts(const FigureContext& context) {
    for (const InputEntry& entry : context.inputs) {
        const FormInput* form = form_input_of(context, entry.name);
        if (!form || form->type != "text") continue;
        std::optional<std::string> text = figure_input_text(entry.value);
        if (!text) continue;
        const std::string in = letters_of(*text);
        const size_t n = in.size();
        if (n < 2 || n > 400) continue;
        for (const OutputRow& row : context.rows) {
            if (!row.value.is_string()) continue;
            const std::string out = letters_of(row.value.text);
            // Letters are matched by position among letters only, so the two texts may differ in
            // spaces and punctuation but must agree in letter count.
            if (out.size() != n) continue;
            std::vector<std::string> labels;
            BarSeries shifts;
            // At most 40 bars are drawn; each label is the input letter followed by the output
            // letter, such as "yb".
            for (size_t i = 0; i < n && i < 40; ++i) {
                labels.push_back(std::string{in[i], out[i]});
                // The shift ignores case and wraps round the alphabet: in 'y', out 'b' gives (1 -
                // 24) % 26 = -23, then (-23 + 26) % 26 = 3.
                const int d = ((upper(out[i]) - upper(in[i])) % 26 + 26) % 26;
                shifts.values.push_back(static_cast<double>(d));
            }
            if (labels.size() <= 1) continue;
            DrawnFigure figure;
            figure.body = draw_bars(labels, {shifts}, {}, "Letter (in, out)", "Shift in the alphabet", context.summary);
            figure.title = "How far each letter of " + entry.name + " moves";
            figure.caption = "For each letter of " + entry.name + " and the same position of " + row.name +
                             ": how many places along the alphabet (A to Z, wrapping round) it moved" +
                             (n >= 41 ? " (first 40 letters)" : "") + ".";
            return figure;
        }
    }
    // No text input and string output pair matched.
    return std::nullopt;
}

}  // namespace qv
