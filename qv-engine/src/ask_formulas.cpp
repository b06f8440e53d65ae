// The formula reader: see ask_formulas.hpp.
#include "ask_formulas.hpp"

#include "ask_reader_words.hpp"

#include <algorithm>
#include <utility>

namespace qv {

namespace {

// Scored capabilities looked at, formulas or not.
constexpr size_t kFormulaEntries = 40;
// A label of this role accepts every role of its kind.
constexpr std::string_view kAnyRole = "plain";

constexpr std::string_view kNoteNotNamed = "the asked quantity is not named";

std::string situation_note(std::string tag) {
    std::replace(tag.begin(), tag.end(), '_', ' ');
    return "the situation '" + tag + "' is not stated";
}

// The words a target stands for: its description's words and the canonical
// pieces of its kind and role split at '_' (empty pieces included).
WordSet target_words(const FormulaSymbol& target) {
    WordSet set;
    for (std::string& w : text_words(target.desc)) string_set_insert(set, std::move(w));
    for (const std::string* text : {&target.kind, &target.role}) {
        size_t start = 0;
        while (true) {
            const size_t cut = text->find('_', start);
            string_set_insert(set, canonical_word(std::string_view(*text).substr(start, cut - start)));
            if (cut == std::string::npos) break;
            start = cut + 1;
        }
    }
    return set;
}

// The first leftover asked word that neither the target's words nor the
// list nouns explain, as a doubt note; nothing when every word is explained.
// The leftover words are canonical, so a list noun is also known by its
// canonical form: "series" is asked as "sery".
std::optional<std::string> asked_word_note(const FormulaSymbol& target, const FormulaFacts& facts) {
    if (facts.leftover_asked_words.empty()) return std::nullopt;
    const WordSet words = target_words(target);
    for (const std::string& w : facts.leftover_asked_words) {
        if (words.contains(w) || is_canonical_list_noun(w)) continue;
        return "the asked '" + w + "' is not part of " + target.desc;
    }
    return std::nullopt;
}

}  // namespace

const FormulaSymbol* choose_formula_target(const Formula& formula, const FormulaFacts& facts) {
    if (!facts.asked_label) return nullptr;
    const AskedLabel& label = *facts.asked_label;
    std::vector<std::pair<size_t, const FormulaSymbol*>> matches;  // (overlap, symbol)
    for (const FormulaSymbol& s : formula.symbols) {
        if (s.kind == label.kind && (label.role == kAnyRole || s.role == label.role)) matches.emplace_back(0, &s);
    }
    if (matches.empty()) return nullptr;
    if (matches.size() == 1) return matches.front().second;
    for (auto& [overlap, s] : matches) {
        WordSet desc;
        for (std::string& w : text_words(s->desc)) string_set_insert(desc, std::move(w));
        overlap = count_common_words(desc, facts.asked_words);
    }
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (matches[0].first == 0 || matches[0].first == matches[1].first) return nullptr;
    return matches[0].second;
}

FormulaReading read_formula_candidates(const Model& model, const QuestionIndex& index,
                                       const std::vector<QuestionToken>& tokens,
                                       const std::vector<ScoredCapability>& scored) {
    FormulaFacts facts = read_formula_facts(model, tokens);
    FormulaReading out;
    for (size_t k = 0; k < scored.size() && k < kFormulaEntries; ++k) {
        const Formula* f = find_capability(model.formulas, index.records[scored[k].capability].key);
        if (f == nullptr || !facts.asked_label) continue;
        const FormulaSymbol* target = choose_formula_target(*f, facts);
        if (target == nullptr) continue;

        std::vector<std::string> doubt;
        for (const std::string& tag : f->requires_) {
            if (!facts.situation_tags.contains(tag)) doubt.push_back(situation_note(tag));
        }
        const bool excluded = std::any_of(f->excludes.begin(), f->excludes.end(),
                                          [&](const std::string& tag) { return facts.situation_tags.contains(tag); });
        if (excluded) continue;

        std::optional<FormulaPlacement> placed = place_formula_values(model, *f, *target, facts, index.term_weights);
        if (!placed) continue;
        doubt.insert(doubt.end(), facts.question_notes.begin(), facts.question_notes.end());
        if (std::optional<std::string> note = asked_word_note(*target, facts)) doubt.push_back(std::move(*note));

        ReadingCandidate c;
        c.key = f->key;
        c.inputs = std::move(placed->inputs);
        c.needs = std::move(placed->needs);
        c.doubt = std::move(doubt);
        c.target = target->name;
        c.unread = 0;
        c.score = scored[k].score;
        c.bonus = 0.0f;
        out.candidates.push_back(std::move(c));
    }
    if (!facts.asked_label) facts.question_notes.emplace_back(kNoteNotNamed);
    out.question_notes = std::move(facts.question_notes);
    return out;
}

}  // namespace qv
