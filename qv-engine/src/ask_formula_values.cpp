// Stated and implied values placed on a formula's input symbols: see
// ask_formulas.hpp.
#include "ask_formulas.hpp"

#include "ask_numbers.hpp"
#include "ask_reader_words.hpp"
#include "num.hpp"

#include <limits>
#include <unordered_map>

namespace qv {

namespace {

// A placement must beat every rival score of its row and column by this ratio.
constexpr float kDominanceRatio = 1.25f;
// Added when only one input symbol can take the value's dimension.
constexpr float kUniqueDimensionBonus = 1.0f;

// The words of a symbol's description and of the label phrases of its kind
// and role: what the words around a stated value are compared with.
WordSet symbol_word_set(const Model& model, const FormulaSymbol& s) {
    WordSet set;
    for (std::string& w : text_words(s.desc)) string_set_insert(set, std::move(w));
    for (const auto& [phrase, kind_role] : model.labels) {
        if (kind_role.first != s.kind || kind_role.second != s.role) continue;
        for (std::string& w : text_words(phrase)) string_set_insert(set, std::move(w));
    }
    return set;
}

// The dimension of a symbol's kind; nothing when the model has no such kind.
const Dimension* kind_dimension(const Model& model, const FormulaSymbol& s) {
    const auto it = model.kinds.find(s.kind);
    return it == model.kinds.end() ? nullptr : &it->second.dim;
}

// One entry of the terms' "implied" list.
struct ImpliedValue {
    std::vector<std::string> phrase;
    std::string kind;
    std::string role;
    std::string unit;
    double value = 0.0;
};

ImpliedValue read_implied(const JsonValue& e) {
    ImpliedValue out;
    out.phrase = phrase_words(json_text(e, "phrase"));
    out.kind = json_text(e, "kind");
    const JsonValue* role = json_find(e, "role");
    out.role = role && role->is_string() ? role->text : std::string("plain");
    out.unit = json_text(e, "unit");
    const JsonValue* value = json_find(e, "value");
    std::optional<double> x;
    if (value && value->is_number()) x = decimal_to_f64(value->text);
    out.value = x ? *x : std::numeric_limits<double>::quiet_NaN();
    return out;
}

}  // namespace

std::optional<FormulaPlacement> place_formula_values(const Model& model, const Formula& formula,
                                                     const FormulaSymbol& target, const FormulaFacts& facts,
                                                     const TermWeights& term_weights) {
    std::vector<const FormulaSymbol*> inputs;
    for (const FormulaSymbol& s : formula.symbols) {
        if (s.name != target.name) inputs.push_back(&s);
    }
    std::vector<WordSet> input_words;
    std::vector<const Dimension*> input_dims;
    input_words.reserve(inputs.size());
    for (const FormulaSymbol* s : inputs) {
        input_words.push_back(symbol_word_set(model, *s));
        input_dims.push_back(kind_dimension(model, *s));
    }

    // Score table: a value scores only against the symbols of its dimension.
    std::vector<std::vector<float>> table(facts.stated_values.size(), std::vector<float>(inputs.size(), 0.0f));
    for (size_t r = 0; r < facts.stated_values.size(); ++r) {
        const StatedValue& v = facts.stated_values[r];
        size_t fitting = 0;
        for (const Dimension* d : input_dims) {
            if (d != nullptr && same_dimension(*d, v.dims)) ++fitting;
        }
        for (size_t c = 0; c < inputs.size(); ++c) {
            if (input_dims[c] == nullptr || !same_dimension(*input_dims[c], v.dims)) continue;
            float score = context_overlap(v.context, input_words[c], term_weights);
            if (fitting == 1) score += kUniqueDimensionBonus;
            table[r][c] = score;
        }
    }
    const Assignment a = assign_by_scores(table, kDominanceRatio);
    if (!a.open_rows.empty()) return std::nullopt;

    std::unordered_map<std::string, InputValue> values;
    for (const auto& [r, c] : a.pairs) values[inputs[c]->name] = input_text(facts.stated_values[r].text);

    // Implied values: each entry whose phrase the wording holds fills the
    // first open symbol of its kind and role.
    if (const JsonValue* implied = json_find(model.terms, "implied"); implied && implied->is_array()) {
        for (const JsonValue& item : implied->items) {
            const ImpliedValue e = read_implied(item);
            if (!phrase_found(e.phrase, facts.words)) continue;
            for (const FormulaSymbol* s : inputs) {
                if (s->kind != e.kind || s->role != e.role || values.contains(s->name)) continue;
                values[s->name] = input_text(float_repr(e.value) + " " + e.unit);
                break;
            }
        }
    }

    FormulaPlacement out;
    for (const FormulaSymbol* s : inputs) {
        if (values.contains(s->name)) continue;
        bool needed = !s->default_value.has_value();
        if (!needed) {
            for (const std::string& tag : s->default_value->unless) {
                if (facts.situation_tags.contains(tag)) needed = true;
            }
        }
        if (needed) out.needs.push_back(s->name);
    }
    for (const FormulaSymbol& s : formula.symbols) {
        const auto it = values.find(s.name);
        if (it == values.end()) continue;
        out.inputs.push_back(InputEntry{s.name, std::move(it->second)});
        values.erase(it);
    }
    return out;
}

}  // namespace qv
