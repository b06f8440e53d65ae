// Truth tables: the table of an assignment of truth values or of boolean
// formulas in text inputs, each cell the capability's own answer with
// constants written into the user's text, drawn as rows (1 to 4 variables)
// or as a Gray-code Karnaugh map (5 or 6).
#include "figures_place.hpp"
#include "figures_plots.hpp"

#include "ask_words.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qv {

namespace {

// The values in the boxes (class qvp-bt) are drawn at the style sheet's 13 pixels.
constexpr double kValueSize = 13.0;

// Writes x rounded to a whole number in fixed notation. 400 bytes hold any finite double written
// this way, since the largest has 309 digits before the point.
void append_fixed0(std::string& out, double x) {
    char buf[400];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 0);
    out.append(buf, r.ptr);
}

// A present value: a box, grey for zero and lightly shaded otherwise (so
// that its text reads on it), and the value written into it; a value too
// long for the box is written smaller or with fewer digits, or left out.
// The size every value of a table is written at, in boxes w x h.
double value_text_size(const std::vector<std::optional<double>>& values, double w, double h) {
    // Only present values are measured, so an absent cell never changes the common size. The call
    // passes the same 4 and Bold face that value_box later gives fit_cell_text, so every box is
    // fitted at the size chosen here.
    std::vector<double> present;
    for (const std::optional<double>& v : values) {
        if (v) present.push_back(*v);
    }
    return table_text_size(present, 4, FigureFace::Bold, kValueSize, w, h);
}

// Draws the box at (x, y), w by h, then the value centred on xm when fit_cell_text finds a text
// for v at text_size. ym is the full-size baseline and fs the font-size attribute. An exact zero
// gets class qvp-b4; any other value gets qvp-s.
void value_box(std::string& body, double v, double x, double y, double w, double h, double xm, double ym, double fs,
               double text_size) {
    body += v == 0.0 ? "<rect class=\"qvp-b4\"" : "<rect class=\"qvp-s\"";
    append_attr(body, "x", x);
    append_attr(body, "y", y);
    append_attr(body, "width", w);
    append_attr(body, "height", h);
    body += "/>";
    const std::optional<CellText> text = fit_cell_text(v, 4, FigureFace::Bold, text_size, w, h);
    // Nothing fits in w by h, so the shaded box alone marks that the value is present.
    if (!text) return;
    // Below the 13-pixel style size, an inline font-size style in pixels overrides the fs
    // attribute. The baseline becomes the box's middle plus 0.26 of the size: for y = 100, h = 22
    // and size 10 that is 111 + 2.6 = 113.6.
    const bool smaller = text->size < kValueSize;
    body += "<text class=\"qvp-bt\" x=\"";
    append_fixed1(body, xm);
    body += "\" y=\"";
    // A smaller text is centred in the box.
    append_fixed1(body, smaller ? y + h / 2.0 + 0.26 * text->size : ym);
    body += "\" text-anchor=\"middle\" font-size=\"";
    append_fixed0(body, fs);
    if (smaller) {
        body += "\" style=\"font-size:";
        append_fixed0(body, text->size);
        body += "px";
    }
    body += "\">";
    // The value is escaped here. The text helper in draw_truth_rows inserts its text as given.
    body += xml_escape(text->text);
    body += "</text>";
}

// Appends a rect of class qvp-k marking the user's row or cell. Callers pass a rectangle slightly
// larger than the row or cell, so the mark surrounds it.
void ring_rect(std::string& body, double x, double y, double w, double h) {
    body += "<rect class=\"qvp-k\"";
    append_attr(body, "x", x);
    append_attr(body, "y", y);
    append_attr(body, "width", w);
    append_attr(body, "height", h);
    body += "/>";
}

// ---------------------------------------------------------------------------
// The truth-table maker
// ---------------------------------------------------------------------------

struct TextInput {
    // A text input's symbol and the text figure_input_text gives for its value.
    std::string name;
    std::string text;
};

// A text input that scans as a formula. Its occurrences are byte spans into text, in text order;
// substitute_variables relies on that order when it copies the bytes between them.
struct FormulaInput {
    std::string name;
    std::string text;
    std::vector<VariableOccurrence> occurrences;
};

// The value of an output as a truth-table cell: true 1, false 0, a finite number.
std::optional<double> cell_value(const std::vector<OutputRow>& rows, std::string_view name) {
    // Only the first row of that name is read. A boolean becomes 1 or 0; anything else goes
    // through json_number_value, so strings, arrays and non-finite numbers give nothing, and so
    // does an unknown name.
    for (const OutputRow& row : rows) {
        if (row.name != name) continue;
        if (row.value.is_bool()) return row.value.flag ? 1.0 : 0.0;
        return json_number_value(row.value);
    }
    return std::nullopt;
}

// Solves once at the given inputs and reads the shown output from that answer's rows. A failed
// solve, or an output that is neither boolean nor a finite number, leaves the cell blank instead
// of failing the table.
std::optional<double> solved_value(FigurePlan& plan, const std::vector<InputEntry>& inputs, std::string_view shown) {
    std::optional<SolveAnswer> answer = solve_sample_point(plan, inputs);
    if (!answer) return std::nullopt;
    return cell_value(output_rows(*plan.model, plan.key, *answer), shown);
}

// Keeps entries in the order of context.inputs. An entry is kept when its symbol matches a form
// input of type "text" and its value has a figure text. Other inputs are never rewritten by the
// tables.
std::vector<TextInput> text_inputs(const FigureContext& context) {
    std::vector<TextInput> out;
    for (const InputEntry& entry : context.inputs) {
        bool is_text = false;
        for (const FormInput& f : context.form_inputs) {
            if (f.symbol == entry.name && f.type == "text") is_text = true;
        }
        if (!is_text) continue;
        std::optional<std::string> text = figure_input_text(entry.value);
        if (text) out.push_back(TextInput{entry.name, std::move(*text)});
    }
    return out;
}

// Bit i of the result is bit n-1-i of r, so the first variable is the most significant and changes
// slowest; r = 5, n = 3 gives 1, 0, 1. user_row, the ring and the Karnaugh index all use this same
// numbering.
std::vector<uint64_t> row_bits(uint64_t r, uint64_t n) {
    std::vector<uint64_t> bits;
    for (uint64_t i = 0; i < n; ++i) bits.push_back((r >> (n - 1 - i)) & 1);
    return bits;
}

// True only for a non-empty text made solely of A to Z.
bool ascii_upper_letters(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

// The literal written for `bit` in place of the user's value `typed`.
std::string literal_like(std::string_view typed, uint64_t bit) {
    // Keeps the user's spelling so the rewritten text is read like the typed one. Digits stay
    // digits, a single t or f stays one letter, and any other value becomes true or false. An
    // all-capital value is upper-cased and a capitalised one gets a capital first letter: "F" with
    // bit 1 gives "T", and "True" with bit 0 gives "False".
    if (typed == "0" || typed == "1") return bit ? "1" : "0";
    std::string literal;
    if (typed.size() == 1 && (typed[0] == 't' || typed[0] == 'T' || typed[0] == 'f' || typed[0] == 'F')) {
        literal = bit ? "t" : "f";
    } else {
        literal = bit ? "true" : "false";
    }
    if (ascii_upper_letters(typed)) {
        // The literal is lower-case ASCII here, so shifting each byte from 'a' to 'A' upper-cases
        // it ("true" -> "TRUE").
        for (char& c : literal) c = static_cast<char>(c - 'a' + 'A');
    } else if (!typed.empty() && typed[0] >= 'A' && typed[0] <= 'Z') {
        literal = capitalize_first(literal);
    }
    return literal;
}

// Copies the bytes between occurrences unchanged and replaces each occurrence with the literal of
// its variable's bit. With variables a, b and bits 1, 0, every a becomes the true literal and
// every b the false one. A name not among the variables gets the false literal.
std::string substitute_variables(const FormulaInput& f, const std::vector<std::string>& variables,
                                 const std::vector<uint64_t>& bits, std::string_view true_literal,
                                 std::string_view false_literal) {
    std::string out;
    size_t at = 0;
    for (const VariableOccurrence& o : f.occurrences) {
        out.append(f.text, at, o.start - at);
        const size_t v = static_cast<size_t>(std::find(variables.begin(), variables.end(), o.name) - variables.begin());
        out += (v < bits.size() && bits[v]) ? true_literal : false_literal;
        at = o.end;
    }
    out.append(f.text, at, std::string::npos);
    return out;
}

// Copies the inputs, then sets formula k's input to texts[k]. texts therefore needs one entry per
// formula; inputs no formula names keep their values.
std::vector<InputEntry> with_formula_texts(std::span<const InputEntry> inputs, const std::vector<FormulaInput>& formulas,
                                           const std::vector<std::string>& texts) {
    std::vector<InputEntry> out = clone_inputs(inputs);
    for (size_t k = 0; k < formulas.size(); ++k) out = inputs_with_text(out, formulas[k].name, texts[k]);
    return out;
}

std::optional<DrawnFigure> assignment_table(FigurePlan& plan, const FigureContext& context, const TextInput& a,
                                            const std::vector<AssignmentEntry>& entries) {
    const uint64_t n = entries.size();
    // read_assignment allows 1 to 6 entries, so there are 2 to 64 rows.
    const uint64_t rows = uint64_t{1} << n;
    std::string shown;
    // The shown output is the primary one when it yields a cell value, otherwise the first output
    // that does. With none, no table is drawn.
    if (cell_value(context.rows, context.primary)) {
        shown = context.primary;
    } else {
        for (const OutputRow& row : context.rows) {
            if (cell_value(context.rows, row.name)) {
                shown = row.name;
                break;
            }
        }
    }
    if (shown.empty()) return std::nullopt;
    const std::string label = output_display_name(context.rows, shown);
    // Every row except the user's needs a solve, since the user's row reuses the answer in
    // context.rows; so rows - 1 solves must remain.
    if (remaining_sample_solves(plan) + 1 < rows) return std::nullopt;
    uint64_t user_row = 0;
    // Packs each entry's truth value, first entry most significant as in row_bits. For example,
    // 'a=1, b=0' gives binary 10, row 2.
    for (const AssignmentEntry& e : entries) {
        user_row = (user_row << 1) |
                   (assignment_truth(std::string_view(a.text).substr(e.value_start, e.value_end - e.value_start)) ? 1 : 0);
    }
    std::vector<std::optional<double>> values;
    for (uint64_t r = 0; r < rows; ++r) {
        if (r == user_row) {
            values.push_back(cell_value(context.rows, shown));
            continue;
        }
        const std::vector<uint64_t> bits = row_bits(r, n);
        std::string text;
        // Separators, names and spacing stay as typed, and each value is rewritten by
        // literal_like. This needs entries in text order without overlap.
        size_t at = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            text.append(a.text, at, entries[i].value_start - at);
            text += literal_like(std::string_view(a.text).substr(entries[i].value_start,
                                                                 entries[i].value_end - entries[i].value_start),
                                 bits[i]);
            at = entries[i].value_end;
        }
        text.append(a.text, at, std::string::npos);
        // A failed solve, or an output with no cell value, is kept as an absent cell.
        values.push_back(solved_value(plan, inputs_with_text(context.inputs, a.name, text), shown));
    }
    uint64_t present = 0;
    uint64_t nonzero = 0;
    for (const std::optional<double>& v : values) {
        present += v ? 1 : 0;
        nonzero += (v && *v != 0.0) ? 1 : 0;
    }
    // At least two cells with values are needed to draw the table.
    if (present < 2) return std::nullopt;
    std::vector<std::string> names;
    for (const AssignmentEntry& e : entries) names.push_back(e.name);
    DrawnFigure figure;
    // Up to 4 variables (16 rows) are drawn as rows; 5 or 6 are drawn as a Karnaugh map.
    if (n <= 4) {
        figure.body = draw_truth_rows(names, {TruthColumn{shown, values}}, user_row, context.summary);
    } else {
        figure.body = draw_karnaugh_map(names, values, user_row, context.summary);
    }
    figure.title = "Truth table: " + shown + " for every value of " + shorten_label(join_with(names, ", "), 40);
    // Always present here, because shown was chosen for having a cell value in context.rows.
    const std::optional<double> user_value = cell_value(context.rows, shown);
    figure.caption = capitalize_first(strip_paren_suffix(label)) + " for each of the " + std::to_string(rows) +
                     " assignments of 0 and 1 to " + join_with(names, ", ") +
                     (n >= 5 ? " (cells ordered as a Karnaugh map)" : "") + ", each computed with that assignment as " +
                     a.name + " and your other inputs as entered; " + std::to_string(nonzero) + " of " +
                     std::to_string(rows) + " give a nonzero value. " + (n >= 5 ? "Ringed cell" : "Ringed row") +
                     ": your " + a.name + " (" + shorten_label(a.text, 40) + ") gives " + shown + " = " +
                     (user_value ? format_number(*user_value, 4) : std::string()) + ".";
    return figure;
}

std::optional<DrawnFigure> formula_table(FigurePlan& plan, const FigureContext& context,
                                         const std::vector<TextInput>& texts) {
    // True only when the first output of that name holds a JSON boolean. The formula table shows
    // only a boolean output, unlike the assignment table.
    auto bool_row = [&](std::string_view name) {
        for (const OutputRow& row : context.rows) {
            if (row.name == name) return row.value.is_bool();
        }
        return false;
    };
    std::string shown;
    if (bool_row(context.primary)) {
        shown = context.primary;
    } else {
        for (const OutputRow& row : context.rows) {
            if (row.value.is_bool()) {
                shown = row.name;
                break;
            }
        }
    }
    if (shown.empty()) return std::nullopt;
    const std::string label = output_display_name(context.rows, shown);
    std::vector<FormulaInput> formulas;
    for (const TextInput& t : texts) {
        // Uses at most the first three text inputs, in input order, that scan as formulas.
        if (formulas.size() >= 3) break;
        if (std::optional<FormulaScan> scan = scan_formula(t.text)) {
            formulas.push_back(FormulaInput{t.name, t.text, std::move(scan->occurrences)});
        }
    }
    if (formulas.empty()) return std::nullopt;
    std::vector<std::string> variables;
    for (const FormulaInput& f : formulas) {
        for (const VariableOccurrence& o : f.occurrences) variables.push_back(o.name);
    }
    if (variables.size() < 21) {
        sort_strings_small(variables);
    } else {
        sort_strings(variables);
    }
    // Once sorted and deduplicated, each variable appears once, and this order fixes the bit
    // numbering of every row.
    dedup_sorted_strings(variables);
    const uint64_t n = variables.size();
    // More than 6 distinct variables across all formulas gives no table, even though each formula
    // alone has at most 6.
    if (n > 6) return std::nullopt;
    const uint64_t rows = uint64_t{1} << n;
    // rows + 1 solves must remain: one for the constant probe and one answer per row.
    if (remaining_sample_solves(plan) < rows + 1) return std::nullopt;

    auto all_texts = [&](std::string_view literal) { return std::vector<std::string>(formulas.size(), std::string(literal)); };
    std::string true_literal = "1";
    std::string false_literal = "0";
    // Learns which literal the capability accepts. It first sets every formula to "1", then falls
    // back to "true" when that gives no value. c is the shown value with every formula true, the
    // reference each formula column compares with.
    std::optional<double> c = solved_value(plan, with_formula_texts(context.inputs, formulas, all_texts("1")), shown);
    if (!c) {
        true_literal = "true";
        false_literal = "false";
        c = solved_value(plan, with_formula_texts(context.inputs, formulas, all_texts("true")), shown);
    }
    if (!c) return std::nullopt;
    // base has every formula set to the true literal, so a formula column varies one formula while
    // the others stay true.
    const std::vector<InputEntry> base = with_formula_texts(context.inputs, formulas, all_texts(true_literal));

    std::vector<TruthColumn> columns;
    std::vector<size_t> column_formula;
    for (size_t k = 0; k < formulas.size(); ++k) {
        // With r solves remaining, one is held back, and the rest must cover (columns built so far
        // + 2) times rows. For 8 rows and no column yet, that needs 17 or more remaining; a
        // formula failing the check gets no column.
        const uint64_t r = remaining_sample_solves(plan);
        const uint64_t left = r > 0 ? r - 1 : 0;
        if (left < (columns.size() + 2) * rows) continue;
        // Probe with formula k false and the others true. If there is no value, or the value
        // equals c, the shown output does not follow this formula, and it gets no column.
        std::optional<double> v = solved_value(plan, inputs_with_text(base, formulas[k].name, false_literal), shown);
        if (!v || *v == *c) continue;
        TruthColumn column{formulas[k].name, {}};
        for (uint64_t row = 0; row < rows; ++row) {
            const std::string text =
                substitute_variables(formulas[k], variables, row_bits(row, n), true_literal, false_literal);
            std::optional<double> cell = solved_value(plan, inputs_with_text(base, formulas[k].name, text), shown);
            // A cell is 1 when the shown value equals c, 0 when it differs, and absent when the
            // solve fails. The column thus reads formula k's truth through the output.
            column.values.push_back(cell ? std::optional<double>(*cell == *c ? 1.0 : 0.0) : std::nullopt);
        }
        columns.push_back(std::move(column));
        column_formula.push_back(k);
    }
    // Added unless a single formula has its own column. Each row substitutes all formulas together
    // and holds the raw shown value, not a comparison with c.
    if (!(formulas.size() == 1 && columns.size() == 1)) {
        TruthColumn answer{shown, {}};
        for (uint64_t row = 0; row < rows; ++row) {
            std::vector<std::string> substituted;
            for (const FormulaInput& f : formulas) {
                substituted.push_back(substitute_variables(f, variables, row_bits(row, n), true_literal, false_literal));
            }
            answer.values.push_back(solved_value(plan, with_formula_texts(context.inputs, formulas, substituted), shown));
        }
        columns.push_back(std::move(answer));
    }
    // The table is drawn once any column has at least two values.
    bool usable = false;
    for (const TruthColumn& column : columns) {
        uint64_t present = 0;
        for (const std::optional<double>& v : column.values) present += v ? 1 : 0;
        usable = usable || present >= 2;
    }
    if (!usable) return std::nullopt;

    // The ringed row: an output naming values of the variables.
    std::optional<uint64_t> ring;
    std::string ringed_name;
    // The ring comes from the first output that is an object of 1 to n members, each keyed by a
    // variable and holding a boolean or a finite number. Its name is quoted in the caption.
    for (const OutputRow& row : context.rows) {
        const JsonValue& v = row.value;
        if (!v.is_object() || v.members.empty() || v.members.size() > n) continue;
        bool fits = true;
        for (const JsonMember& m : v.members) {
            const bool known = std::find(variables.begin(), variables.end(), m.key) != variables.end();
            fits = fits && known && (m.value.is_bool() || json_number_value(m.value).has_value());
        }
        if (!fits) continue;
        uint64_t bits = 0;
        // Bits follow the sorted variables, first most significant. A missing variable counts 0
        // and a nonzero number counts 1. With variables a, b, c, the object {"a": true, "c": 0}
        // rings row 100, row 4.
        for (const std::string& var : variables) {
            const JsonValue* m = json_find(v, var);
            bool one = false;
            if (m) one = m->is_bool() ? m->flag : (json_number_value(*m).value_or(0.0) != 0.0);
            bits = (bits << 1) | (one ? 1 : 0);
        }
        ring = bits;
        ringed_name = row.name;
        break;
    }
    // The answer column, or the single formula's column when no answer column was added. It gives
    // the count of true rows and the Karnaugh map's cells.
    const TruthColumn& main = columns.back();
    uint64_t nonzero = 0;
    for (const std::optional<double>& v : main.values) nonzero += (v && *v != 0.0) ? 1 : 0;

    std::vector<std::string> formula_names;
    for (const FormulaInput& f : formulas) formula_names.push_back(f.name);
    DrawnFigure figure;
    // A Karnaugh map holds one value per cell, so for 5 or 6 variables only the last column is
    // drawn.
    if (n <= 4) {
        figure.body = draw_truth_rows(variables, columns, ring, context.summary);
    } else {
        figure.body = draw_karnaugh_map(variables, main.values, ring, context.summary);
    }
    figure.title = "Truth table of " + shorten_label(join_with(formula_names, " and "), 30) + " over " +
                   shorten_label(join_with(variables, ", "), 30);
    std::string& cap = figure.caption;
    cap = "Every assignment of true (1) and false (0) to " + join_with(variables, ", ") + " (" + std::to_string(rows) +
          " " + (n >= 5 ? "cells, ordered as a Karnaugh map" : "rows") + "), each computed with the variables of " +
          join_with(formula_names, " and ") + " replaced by those values. ";
    std::vector<std::string> other_names;
    for (const TruthColumn& column : columns) {
        if (column.name != shown) other_names.push_back(column.name);
    }
    // One non-answer column and no answer column at the end is the single-formula case, captioned
    // by the formula itself.
    if (other_names.size() == 1 && columns.back().name != shown) {
        cap += "Column " + other_names.front() + ": the formula's value in that row; " + std::to_string(nonzero) +
               " of " + std::to_string(rows) + " rows make it true.";
    } else {
        // Formula columns are named only in the row layout, where they are drawn.
        if (n <= 4 && !other_names.empty()) {
            cap += "Columns " + join_with(other_names, ", ") + ": each formula's value in that row; ";
        }
        cap += "column " + shown + " (" + lower_first_word(label) + "): the answer for that row's values alone; " +
               std::to_string(nonzero) + " of " + std::to_string(rows) + " rows give true.";
    }
    if (ring) {
        std::vector<std::string> parts;
        const std::vector<uint64_t> bits = row_bits(*ring, n);
        for (size_t i = 0; i < variables.size(); ++i) parts.push_back(variables[i] + " = " + std::to_string(bits[i]));
        cap += " Ringed: " + ringed_name + " (" + join_with(parts, ", ") + ").";
    }
    return figure;
}

}  // namespace

// Writes the k low bits of g, most significant first: g = 3, k = 2 gives "11", and k = 0 gives an
// empty text. Callers pass j ^ (j >> 1), the Gray code of j, so neighbouring labels differ in one
// bit.
std::string gray_code_text(uint64_t g, uint64_t k) {
    std::string out;
    for (uint64_t i = k; i-- > 0;) out.push_back(((g >> i) & 1) ? '1' : '0');
    return out;
}

std::string draw_truth_rows(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns,
                            std::optional<uint64_t> ring, std::string_view headline) {
    const uint64_t n = variables.size();
    const uint64_t m = columns.size();
    const uint64_t rows = uint64_t{1} << n;
    // h fits the header and every row into 300 pixels, at most 24 each; w fits all columns into
    // 440, at most 72; both are centred. For 3 variables and 1 column: h = 24, y0 = 76, w = 72, x0
    // = 116, s = 14 and a label limit of 10 characters.
    const double h = std::min(300.0 / static_cast<double>(rows + 1), 24.0);
    const double height = h * static_cast<double>(rows + 1);
    const double y0 = (300.0 - height) / 2.0 + 34.0;
    const double w = std::min(440.0 / static_cast<double>(n + m), 72.0);
    const double width = w * static_cast<double>(n + m);
    const double x0 = (520.0 - width) / 2.0;
    const double s = std::min(std::max(0.72 * h, 8.0), 14.0);
    const uint64_t limit = std::max<uint64_t>(3, static_cast<uint64_t>(std::floor(w / 6.8)));
    std::string body;
    push_headline(body, headline);
    // t is inserted as given, so callers escape any text other than digits or a dash.
    auto text = [&](std::string_view cls, double x, double y, std::string_view t) {
        body += "<text class=\"";
        body += cls;
        body += "\" x=\"";
        append_fixed1(body, x);
        body += "\" y=\"";
        append_fixed1(body, y);
        body += "\" text-anchor=\"middle\" font-size=\"";
        append_fixed0(body, s);
        body += "\">";
        body += t;
        body += "</text>";
    };
    for (uint64_t j = 0; j < n + m; ++j) {
        const std::string& name = j < n ? variables[j] : columns[j - n].name;
        // Cut to the character limit, and further while the name (bold, at
        // the style sheet's 13 pixels) would reach its neighbours.
        std::string label = shorten_label(name, limit);
        // Stops at 3 characters even when the label is still wider than w - 2.
        for (uint64_t keep = limit; keep > 3 && text_width(label, FigureFace::Bold, kValueSize) > w - 2.0;) {
            label = shorten_label(name, --keep);
        }
        text("qvp-bt", (static_cast<double>(j) + 0.5) * w + x0, y0 + 0.72 * h, xml_escape(label));
    }
    // a is the x of the border between variable and value columns. A vertical rule runs there for
    // the full height, and a horizontal rule closes the header.
    const double a = x0 + static_cast<double>(n) * w;
    body += "<line class=\"qvp-g\" x1=\"";
    append_fixed1(body, a);
    body += "\" y1=\"";
    append_fixed1(body, y0);
    body += "\" x2=\"";
    append_fixed1(body, a);
    body += "\" y2=\"";
    append_fixed1(body, y0 + height);
    body += "\"/><line class=\"qvp-g\" x1=\"";
    append_fixed1(body, x0);
    body += "\" y1=\"";
    append_fixed1(body, y0 + h);
    body += "\" x2=\"";
    append_fixed1(body, x0 + width);
    body += "\" y2=\"";
    append_fixed1(body, y0 + h);
    body += "\"/>";
    std::vector<std::optional<double>> all;
    for (const TruthColumn& column : columns) all.insert(all.end(), column.values.begin(), column.values.end());
    // One text size for every value cell of every column, fitted to boxes of w - 6 by h - 2.
    const double text_size = value_text_size(all, w - 6.0, h - 2.0);
    for (uint64_t r = 0; r < rows; ++r) {
        const double t = y0 + static_cast<double>(r + 1) * h;
        const std::vector<uint64_t> bits = row_bits(r, n);
        for (uint64_t i = 0; i < n; ++i) {
            text("qvp-t", (static_cast<double>(i) + 0.5) * w + x0, t + 0.72 * h, bits[i] ? "1" : "0");
        }
        for (uint64_t k = 0; k < m; ++k) {
            const double c = x0 + static_cast<double>(n + k) * w;
            // A row past the end of a column's values shows a dash, as an absent value does.
            const std::optional<double> v = r < columns[k].values.size() ? columns[k].values[r] : std::nullopt;
            if (v) {
                value_box(body, *v, c + 3.0, t + 1.0, w - 6.0, h - 2.0, c + w / 2.0, t + 0.72 * h, s, text_size);
            } else {
                text("qvp-t", c + w / 2.0, t + 0.72 * h, "-");
            }
        }
        // The ring spans the whole row, 2 pixels wider on each side.
        if (ring && *ring == r) ring_rect(body, x0 - 2.0, t, width + 4.0, h);
    }
    return body;
}

std::string draw_karnaugh_map(const std::vector<std::string>& variables,
                              const std::vector<std::optional<double>>& values, std::optional<uint64_t> ring,
                              std::string_view headline) {
    // The first p = floor(n / 2) variables label rows and the other q label columns. Five
    // variables give 4 rows by 8 columns; six give 8 by 8.
    const uint64_t n = variables.size();
    const uint64_t p = n / 2;
    const uint64_t q = n - p;
    const double cols = static_cast<double>(uint64_t{1} << q);
    const double rows = static_cast<double>(uint64_t{1} << p);
    // The cell pitch o fits the map into 380 by 240 pixels, at most 48, and the map is centred 120
    // pixels from the left. For 5 variables, o = 47.5, s = 14 and x0 = 120.
    const double o = std::min({380.0 / cols, 240.0 / rows, 48.0});
    const double s = std::min(std::max(0.4 * o, 8.0), 14.0);
    const double x0 = (380.0 - cols * o) / 2.0 + 120.0;
    std::string body;
    push_headline(body, headline);
    const std::vector<std::string> row_vars(variables.begin(), variables.begin() + static_cast<std::ptrdiff_t>(p));
    const std::vector<std::string> col_vars(variables.begin() + static_cast<std::ptrdiff_t>(p), variables.end());
    body += "<text class=\"qvp-l\" x=\"";
    append_fixed1(body, x0 + cols * o / 2.0);
    // The variable names cut when they would reach past the page.
    body += "\" y=\"48\" text-anchor=\"middle\">";
    // The column label is centred, so half its width lies on each side of the centre. The room is
    // therefore twice the distance to the page's right edge; UINT64_MAX leaves the pixels as the
    // only limit.
    body += xml_escape(fit_label(join_with(col_vars, " "), UINT64_MAX, FigureFace::Bold, 15.0,
                                 2.0 * (kPageWidth - (x0 + cols * o / 2.0))));
    body += "</text><text class=\"qvp-l\" x=\"";
    append_fixed1(body, x0 - 40.0);
    body += "\" y=\"68.0\" text-anchor=\"end\">";
    // The row label ends at x0 - 40 and may use all the space to its left.
    body += xml_escape(fit_label(join_with(row_vars, " "), UINT64_MAX, FigureFace::Bold, 15.0, x0 - 40.0));
    body += "</text>";
    for (uint64_t j = 0; j < (uint64_t{1} << q); ++j) {
        body += "<text class=\"qvp-lt\" x=\"";
        append_fixed1(body, (static_cast<double>(j) + 0.5) * o + x0);
        body += "\" y=\"68.0\" text-anchor=\"middle\">";
        body += gray_code_text(j ^ (j >> 1), q);
        body += "</text>";
    }
    const double text_size = value_text_size(values, o - 2.0, o - 2.0);
    for (uint64_t i = 0; i < (uint64_t{1} << p); ++i) {
        const double t = 74.0 + static_cast<double>(i) * o;
        body += "<text class=\"qvp-lt\" x=\"";
        append_fixed1(body, x0 - 6.0);
        body += "\" y=\"";
        append_fixed1(body, t + o / 2.0 + 4.0);
        body += "\" text-anchor=\"end\">";
        body += gray_code_text(i ^ (i >> 1), p);
        body += "</text>";
        for (uint64_t j = 0; j < (uint64_t{1} << q); ++j) {
            const double c = x0 + static_cast<double>(j) * o;
            // Joins the row's Gray code as high bits with the column's as low bits, matching
            // row_bits numbering. For 5 variables, map row 2 (Gray 11) and column 3 (Gray 010)
            // hold index (3 << 3) | 2 = 26, so neighbouring cells differ in one variable.
            const uint64_t index = ((i ^ (i >> 1)) << q) | (j ^ (j >> 1));
            const std::optional<double> v = index < values.size() ? values[index] : std::nullopt;
            if (v) {
                // Boxes are 2 pixels smaller than the pitch, leaving gaps between cells. An absent
                // value gets a plain qvp-f rect instead.
                value_box(body, *v, c, t, o - 2.0, o - 2.0, c + o / 2.0 - 1.0, t + o / 2.0 + 0.35 * s, s, text_size);
            } else {
                body += "<rect class=\"qvp-f\" x=\"";
                append_fixed1(body, c);
                body += "\" y=\"";
                append_fixed1(body, t);
                body += "\" width=\"";
                append_fixed1(body, o - 2.0);
                body += "\" height=\"";
                append_fixed1(body, o - 2.0);
                body += "\"/>";
            }
            // ring uses the same row_bits numbering as index, so it marks the cell of the ringed
            // assignment wherever that cell sits on the map.
            if (ring && *ring == index) ring_rect(body, c - 2.0, t - 2.0, o + 2.0, o + 2.0);
        }
    }
    return body;
}

// Draws nothing without text inputs. The first text input that reads as an assignment decides the
// table, even if that table cannot be drawn; formulas are tried only when no text input is an
// assignment.
std::optional<DrawnFigure> draw_truth_table(FigurePlan& plan, const FigureContext& context) {
    const std::vector<TextInput> texts = text_inputs(context);
    if (texts.empty()) return std::nullopt;
    for (const TextInput& t : texts) {
        if (std::optional<std::vector<AssignmentEntry>> entries = read_assignment(t.text)) {
            return assignment_table(plan, context, t, *entries);
        }
    }
    return formula_table(plan, context, texts);
}

}  // namespace qv
