// The facts of a question for the formula reader: see ask_formulas.hpp.
#include "ask_formulas.hpp"

#include "ask_numbers.hpp"
#include "ask_reader_words.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

namespace qv {

namespace {

constexpr std::string_view kNoteNotRead1 = "the wording '";
constexpr std::string_view kNoteNotRead2 = "' is not read by this reader";
constexpr std::string_view kNoteList = "a list of values";
constexpr std::string_view kNoteRoleTag = "the wording sets which state a stated quantity belongs to";

// A one-word "sign" or "refine" phrase this long or longer is also found as
// the beginning of a word ("decelerat" in "decelerates").
constexpr size_t kStemBytes = 6;

// The elements of an array member of the terms; none when it is absent or
// of another type.
const std::vector<JsonValue>& terms_array(const JsonValue& terms, std::string_view member) {
    static const std::vector<JsonValue> empty;
    const JsonValue* m = json_find(terms, member);
    return m && m->is_array() ? m->items : empty;
}

std::string string_or_empty(const JsonValue& v) { return v.is_string() ? v.text : std::string(); }

bool some_word_begins_with(const std::vector<std::string>& words, std::string_view stem) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return w.starts_with(stem); });
}

// Step 2: phrases of "unsupported" (found whole), "sign" and "refine" (also
// as a long one-word stem) each note the wording the reader leaves unread.
void note_unread_phrases(const JsonValue& terms, FormulaFacts& facts) {
    constexpr std::array<std::string_view, 3> kMembers = {"unsupported", "sign", "refine"};
    for (std::string_view member : kMembers) {
        const bool stems = member != "unsupported";
        for (const JsonValue& p : terms_array(terms, member)) {
            if (!p.is_string()) continue;
            const std::vector<std::string> pw = phrase_words(p.text);
            bool found = phrase_found(pw, facts.words);
            if (!found && stems && !facts.words.empty() && pw.size() == 1 && pw[0].size() >= kStemBytes) {
                found = some_word_begins_with(facts.words, pw[0]);
            }
            if (found) {
                std::string note(kNoteNotRead1);
                note += p.text;
                note += kNoteNotRead2;
                facts.question_notes.push_back(std::move(note));
            }
        }
    }
}

// Step 4: every number that is not an exponent, with the unit after it.
void read_stated_values(const std::vector<QuestionToken>& tokens, FormulaFacts& facts) {
    const size_t n = tokens.size();
    size_t i = 0;
    while (i < n) {
        const QuestionToken& t = tokens[i];
        if (t.kind == TokenKind::Group) {
            facts.question_notes.emplace_back(kNoteList);
            ++i;
            continue;
        }
        if (t.kind != TokenKind::Number || (i > 0 && tokens[i - 1].text == "^")) {
            ++i;
            continue;
        }
        StatedValue v;
        size_t used = 0;
        if (std::optional<UnitReading> u = read_unit_after(tokens, i)) {
            v.text = t.text + " " + u->text;
            v.dims = u->unit.dim;
            used = u->token_count;
        } else {
            v.text = t.text;
        }
        v.context = context_words(tokens, i, used);
        facts.stated_values.push_back(std::move(v));
        i += used + 1;
    }
}

// Step 5: a stated value of a listed kind's dimension sets the kind's tag.
void tag_stated_kinds(const Model& model, const JsonValue& terms, FormulaFacts& facts) {
    const JsonValue* kind_tags = json_find(terms, "kind_tags");
    if (kind_tags == nullptr || !kind_tags->is_object()) return;
    for (const JsonMember& m : kind_tags->members) {
        const auto kind = model.kinds.find(m.key);
        if (kind == model.kinds.end() || dimension_is_zero(kind->second.dim)) continue;
        const bool stated = std::any_of(facts.stated_values.begin(), facts.stated_values.end(),
                                        [&](const StatedValue& v) { return same_dimension(v.dims, kind->second.dim); });
        if (stated) string_set_insert(facts.situation_tags, string_or_empty(m.value));
    }
}

// Steps 7 and 8: "how" when it is the question verb, then the asked phrase's
// head words split at '-'.
void read_asked_parts(const std::vector<QuestionToken>& tokens, FormulaFacts& facts) {
    const size_t v = find_question_verb(tokens).first;
    if (v < tokens.size() && tokens[v].lower == "how") facts.asked_parts.emplace_back("how");
    for (const std::string& word : asked_head_words(tokens)) {
        size_t start = 0;
        while (start <= word.size()) {
            size_t dash = word.find('-', start);
            if (dash == std::string::npos) dash = word.size();
            if (dash > start) facts.asked_parts.push_back(word.substr(start, dash - start));
            start = dash + 1;
        }
    }
    for (const std::string& part : facts.asked_parts) {
        std::string c = canonical_word(part);
        if (!is_stop_word(c)) string_set_insert(facts.asked_words, std::move(c));
    }
}

// Step 9: the longest label phrase found among the asked parts; labels of
// that length that differ in kind or role make it a tie (no label).
void read_asked_label(const Model& model, FormulaFacts& facts) {
    using Entry = std::tuple<const std::string*, const std::string*, const std::string*>;  // phrase, kind, role
    std::vector<Entry> entries;
    entries.reserve(model.labels.size());
    for (const auto& [phrase, kr] : model.labels) entries.emplace_back(&phrase, &kr.first, &kr.second);
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (int c = std::get<0>(a)->compare(*std::get<0>(b))) return c < 0;
        if (int c = std::get<1>(a)->compare(*std::get<1>(b))) return c < 0;
        return std::get<2>(a)->compare(*std::get<2>(b)) < 0;
    });

    size_t best_length = 0;
    const Entry* best = nullptr;
    bool tie = false;
    for (const Entry& e : entries) {
        std::vector<std::string> pw = phrase_words(*std::get<0>(e));
        if (pw.empty() || pw.size() > facts.asked_parts.size() || pw.size() < best_length ||
            !phrase_found(pw, facts.asked_parts)) {
            continue;
        }
        if (pw.size() > best_length) {
            best = &e;
            best_length = pw.size();
            facts.label_words = std::move(pw);
            tie = false;
        } else if (*std::get<1>(e) != *std::get<1>(*best) || *std::get<2>(e) != *std::get<2>(*best)) {
            tie = true;
        }
    }
    if (best != nullptr && !tie) facts.asked_label = AskedLabel{*std::get<1>(*best), *std::get<2>(*best)};

    // Step 10: the asked words the label phrase does not explain.
    WordSet label_set;
    for (const std::string& w : facts.label_words) string_set_insert(label_set, canonical_word(w));
    for (const std::string& w : facts.asked_words) {
        if (label_set.find(w) == label_set.end()) facts.leftover_asked_words.push_back(w);
    }
    sort_strings(facts.leftover_asked_words);
}

}  // namespace

bool phrase_found(const std::vector<std::string>& phrase, const std::vector<std::string>& words) {
    if (phrase.empty() || phrase.size() > words.size()) return false;
    return std::search(words.begin(), words.end(), phrase.begin(), phrase.end()) != words.end();
}

FormulaFacts read_formula_facts(const Model& model, const std::vector<QuestionToken>& tokens) {
    FormulaFacts facts;
    facts.words = token_words(tokens);
    note_unread_phrases(model.terms, facts);

    // Step 3: situation tags from the context phrases.
    for (const JsonValue& c : terms_array(model.terms, "context")) {
        if (!c.is_object()) continue;
        if (phrase_found(phrase_words(json_text(c, "phrase")), facts.words)) {
            string_set_insert(facts.situation_tags, json_text(c, "tag"));
        }
    }

    read_stated_values(tokens, facts);
    tag_stated_kinds(model, model.terms, facts);

    // Step 6: a tag that decides which state a quantity belongs to.
    for (const JsonValue& t : terms_array(model.terms, "role_default_tags")) {
        if (facts.situation_tags.contains(string_or_empty(t))) facts.question_notes.emplace_back(kNoteRoleTag);
    }

    read_asked_parts(tokens, facts);
    read_asked_label(model, facts);
    return facts;
}

}  // namespace qv
