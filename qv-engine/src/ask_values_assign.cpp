// Explicit assignments ("R = 10 ohm", "D: 0.4", "mode = buck"): the symbol
// before the sign names the input, so the value is placed without scoring.
// A value written after another capability's symbol is counted as unread
// and kept away from the later phases.
#include "ask_values_state.hpp"
#include "units.hpp"
#include "utf8.hpp"

#include <optional>

namespace qv {

namespace {

// Both "=" and ":" count as the sign, so "D: 0.4" is read the same way as "D = 0.4".
bool is_sign(const QuestionToken& t) { return t.text == "=" || t.text == ":"; }

// A word value must stand alone: it ends at one of these punctuation marks or at "and", so "mode =
// buck, and ..." is read but "mode = buck converter" is not.
bool ends_word_value(const QuestionToken& t) {
    return (t.text.size() == 1 && std::string_view("!,.;?").find(t.text[0]) != std::string_view::npos) ||
           t.lower == "and";
}

// An input with no type is treated as a number input.
bool number_type(const std::string& type) { return type.empty() || type == "integer" || type == "number"; }

// The value written at j for the input, or nothing (with a doubt where the
// writing does not fit the input).
std::optional<InputValue> read_assigned_value(MatchState& s, const InputSpec& input, size_t j) {
    const std::vector<QuestionToken>& tokens = s.tokens;
    const QuestionToken& t = tokens[j];
    // Only a Number, a Group or a Word can be a value; a Symbol yields nothing, and so does any
    // token whose kind does not suit the input's type.
    switch (t.kind) {
        case TokenKind::Number: {
            if (!number_type(input.type)) return std::nullopt;
            const std::optional<UnitReading> u = read_unit_after(tokens, j);
            const Kind* kind = input_kind(s, input);
            // A dimensioned input needs a unit of its own dimension; the value is kept as text
            // such as "10 ohm", and the unit tokens are marked used and as units so later phases
            // skip them.
            if (kind_dimensioned(kind)) {
                if (u && same_dimension(u->unit.dim, kind->dim)) {
                    for (size_t k = 1; k <= u->token_count; ++k) {
                        s.used_tokens[j + k] = 1;
                        s.unit_tokens[j + k] = 1;
                    }
                    return input_text(t.text + " " + u->text);
                }
                s.candidate.doubt.push_back(input.symbol + " needs a unit of its kind");
                return std::nullopt;
            }
            // A pure number takes no unit or a dimensionless one; a "%" right after it is consumed
            // and turned into a value through percent_value.
            if (!u || is_dimensionless(u->unit.dim)) {
                if (j + 1 < tokens.size() && tokens[j + 1].text == "%") {
                    s.used_tokens[j + 1] = 1;
                    s.unit_tokens[j + 1] = 1;
                    return input_number(percent_value(t));
                }
                return input_number(t.value);
            }
            s.candidate.doubt.push_back(input.symbol + " is a pure number, but a unit is written after it");
            return std::nullopt;
        }
        case TokenKind::Group: {
            if (number_type(input.type)) return std::nullopt;
            // A group that is not a list of numbers is passed over without a doubt.
            std::optional<JsonValue> list = read_number_list(t.text);
            if (!list) return std::nullopt;
            return input_json(std::move(*list));
        }
        case TokenKind::Word: {
            if (input.type != "choice" && input.type != "text") return std::nullopt;
            if (j + 1 == tokens.size() || ends_word_value(tokens[j + 1])) return input_text(t.text);
            s.candidate.doubt.push_back(input.symbol + " is written as an expression this reader does not read");
            return std::nullopt;
        }
        case TokenKind::Symbol: break;
    }
    return std::nullopt;
}

}  // namespace

// Scans for the pattern word, sign, value; i + 2 < size guarantees the value token exists.
void place_explicit_assignments(MatchState& s) {
    const std::vector<QuestionToken>& tokens = s.tokens;
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Word || !is_sign(tokens[i + 1])) continue;
        const InputSpec* input = nullptr;
        // The symbol matches an input only when their lower-cased texts are equal.
        for (const InputSpec& in : s.procedure.inputs) {
            if (lower_text(in.symbol) == tokens[i].lower) {
                input = &in;
                break;
            }
        }
        const size_t j = i + 2;
        // A symbol of another capability in the index: its number or group value is taken off the
        // later phases and counted as unread, but the symbol and sign stay free.
        if (input == nullptr) {
            if (s.index.symbols.find(tokens[i].lower) != s.index.symbols.end() &&
                (tokens[j].kind == TokenKind::Number || tokens[j].kind == TokenKind::Group)) {
                s.used_tokens[j] = 1;
                ++s.candidate.unread;
            }
            continue;
        }
        std::optional<InputValue> value = read_assigned_value(s, *input, j);
        // A rejected value leaves all three tokens free for the later phases.
        if (!value) continue;
        // A repeated symbol keeps the later value and adds a doubt.
        if (s.given_values.find(input->symbol) != s.given_values.end())
            s.candidate.doubt.push_back(input->symbol + " is given twice");
        s.given_values[input->symbol] = std::move(*value);
        s.used_tokens[i] = s.used_tokens[i + 1] = s.used_tokens[j] = 1;
        if (tokens[j].kind == TokenKind::Group) mark_unit_after_list(s, j);
    }
}

}  // namespace qv
