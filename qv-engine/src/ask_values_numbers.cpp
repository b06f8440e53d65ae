// Numbers with units in running text ("steps 24 V down to 5 V at 200 kHz"):
// each number still free goes to an open number input its unit fits, the
// words around it deciding among those; close calls are left unplaced and
// counted as unread.
#include "ask_context.hpp"
#include "ask_values_state.hpp"
#include "utf8.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace qv {

namespace {

// The ratio passed to assign_by_scores for numbers, so close calls stay unplaced.
constexpr float kNumberRatio = 1.5f;

// extra counts the tokens after the number that belong to it: 1 for "%", else the unit's token
// count. ctx holds the words around the number outside those tokens.
struct Position {
    size_t at = 0;
    std::optional<UnitReading> unit;
    bool percent = false;
    size_t extra = 0;
    std::vector<ContextWord> ctx;
};

bool whole(double x) { return x == std::trunc(x); }

// "24 V" fits only an input whose kind has the voltage dimension. A non-dimensioned input rejects
// any dimensioned unit, and an integer input rejects fractions and percents.
bool fits(const MatchState& s, const Position& p, const InputSpec& input) {
    const Kind* kind = input_kind(s, input);
    if (kind_dimensioned(kind)) {
        if (!p.unit || !same_dimension(p.unit->unit.dim, kind->dim)) return false;
    } else if (p.unit && !is_dimensionless(p.unit->unit.dim)) {
        return false;
    }
    if (input.type == "integer" && (!whole(s.tokens[p.at].value) || p.percent)) return false;
    return true;
}

// Adds the output symbol's underscore pieces, so an output named like V_out also matches the words
// "v" and "out".
WordSet output_word_set(const OutputSpec& out) {
    WordSet set;
    for (std::string& w : text_words(out.meaning)) string_set_insert(set, std::move(w));
    insert_symbol_pieces(set, out.symbol);
    return set;
}

WordSet meaning_word_set(const OutputSpec& out) {
    WordSet set;
    for (std::string& w : text_words(out.meaning)) string_set_insert(set, std::move(w));
    return set;
}

// NaN becomes 0; the value is truncated toward zero and clamped. The first literal rounds to 2^63
// as a double, so the >= test catches values that a cast could not hold.
int64_t saturate_i64(double x) {
    if (std::isnan(x)) return 0;
    const double t = std::trunc(x);
    if (t >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (t <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(t);
}

// For a dimensioned input, fits has already required a unit, so p.unit is set. A percent is
// converted by percent_value unless the input's meaning mentions "percent".
InputValue number_value(const MatchState& s, const Position& p, const InputSpec& input) {
    const QuestionToken& t = s.tokens[p.at];
    if (kind_dimensioned(input_kind(s, input))) return input_text(t.text + " " + p.unit->text);
    if (p.percent && lower_text(input.meaning).find("percent") == std::string::npos) return input_number(percent_value(t));
    if (input.type == "integer") return input_integer(saturate_i64(t.value));
    return input_number(t.value);
}

// The lone number rule: one free number, one open required input that
// names nothing specific, no word of any input or output around it.
bool lone_number_fits(const MatchState& s, const Position& p, const std::vector<float>& row, const InputSpec& input) {
    for (float x : row)
        if (x != 0.0f) return false;
    if (kind_dimensioned(input_kind(s, input))) return false;
    if (input.type == "integer" && !whole(s.tokens[p.at].value)) return false;
    if (p.unit && !is_dimensionless(p.unit->unit.dim)) return false;
    for (const std::string& w : text_words(input.meaning))
        if (!is_list_noun(w) && char_count(w) != 1) return false;
    for (const OutputSpec& out : s.procedure.outputs)
        if (context_overlap(p.ctx, meaning_word_set(out), s.index.term_weights) > 0.0f) return false;
    return true;
}

}  // namespace

void place_numbers(MatchState& s) {
    const std::vector<QuestionToken>& tokens = s.tokens;
    std::vector<Position> positions;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Number || s.used_tokens[i]) continue;
        // A number after "^" is an exponent, such as the 3 in "10^3", and is not placed.
        if (i > 0 && tokens[i - 1].text == "^") continue;
        Position p;
        p.at = i;
        p.unit = read_unit_after(tokens, i);
        p.percent = i + 1 < tokens.size() && tokens[i + 1].text == "%";
        p.extra = p.percent ? 1 : (p.unit ? p.unit->token_count : 0);
        p.ctx = context_words(tokens, i, p.extra);
        positions.push_back(std::move(p));
    }
    if (positions.empty()) return;
    const std::vector<const InputSpec*> open = open_number_inputs(s.procedure.inputs, s.given_values);
    std::vector<WordSet> words;
    words.reserve(open.size());
    for (const InputSpec* in : open) words.push_back(input_word_set(*in));

    std::vector<std::vector<float>> table;
    table.reserve(positions.size());
    for (const Position& p : positions) {
        std::vector<float> row(open.size(), 0.0f);
        for (size_t c = 0; c < open.size(); ++c)
            if (fits(s, p, *open[c])) row[c] = context_overlap(p.ctx, words[c], s.index.term_weights);
        table.push_back(std::move(row));
    }
    // Rows left open by the assignment are the numbers the words could not place.
    Assignment a = assign_by_scores(table, kNumberRatio);
    size_t unplaced = a.open_rows.size();

    // Exactly one number is left over and exactly one of the leftover open inputs is required; the
    // lone number rule may then pair them.
    if (a.open_rows.size() == 1) {
        const size_t row = a.open_rows[0];
        const InputSpec* only = nullptr;
        size_t required = 0;
        size_t col = 0;
        for (size_t c : a.open_columns) {
            if (!open[c]->required) continue;
            ++required;
            only = open[c];
            col = c;
        }
        if (required == 1 && lone_number_fits(s, positions[row], table[row], *only)) {
            a.pairs.emplace_back(row, col);
            --unplaced;
        }
    }

    std::vector<WordSet> out_words;
    if (!a.pairs.empty()) {
        out_words.reserve(s.procedure.outputs.size());
        for (const OutputSpec& out : s.procedure.outputs) out_words.push_back(output_word_set(out));
    }
    // A pairing stays, but gets a doubt when the words around the number overlap some output's
    // words more than the chosen input's.
    for (const auto& [row, col] : a.pairs) {
        const Position& p = positions[row];
        const float ws = context_overlap(p.ctx, words[col], s.index.term_weights);
        for (const WordSet& ow : out_words) {
            if (ws < context_overlap(p.ctx, ow, s.index.term_weights)) {
                s.candidate.doubt.push_back("the words before " + tokens[p.at].text + " describe a result, not " +
                                            open[col]->symbol);
                break;
            }
        }
    }
    for (const auto& [row, col] : a.pairs) {
        const Position& p = positions[row];
        s.given_values[open[col]->symbol] = number_value(s, p, *open[col]);
        // The unit or "%" tokens are marked as units for the foreign word check; they are not
        // marked used.
        for (size_t k = 1; k <= p.extra; ++k) s.unit_tokens[p.at + k] = 1;
    }
    // Numbers left unplaced, including close calls, add to the unread count.
    s.candidate.unread += unplaced;
}

}  // namespace qv
