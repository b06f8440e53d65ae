// Words of other capabilities: a reading is doubted when the question uses
// a word that only other capabilities know ("THD", "torque", "divided by",
// an arithmetic sign), or when a sibling with the same inputs is told apart
// from this capability only by a word the question does not say.
#include "ask_values_state.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <array>

namespace qv {

namespace {

// Pieces shorter than 2 characters are never reported as foreign.
constexpr uint64_t kFewestSpanChars = 2;
// At most this many siblings besides the procedure itself are examined.
constexpr size_t kMostSiblings = 64;

// These words are reported when foreign even if their term weight is below the significance
// threshold.
constexpr std::array<std::string_view, 30> kArithmeticWords = {
    "divided", "divide",  "ratio",    "times",      "plus",       "minus",    "multiplied", "multiply",
    "product", "squared", "square",   "root",       "twice",      "double",   "triple",     "half",
    "adding",  "add",     "subtract", "subtracting", "difference", "quotient", "reciprocal", "inverse",
    "percent", "percentage", "fraction", "proportion", "total",   "combined"};

bool is_arithmetic_word(std::string_view w) {
    return std::find(kArithmeticWords.begin(), kArithmeticWords.end(), w) != kArithmeticWords.end();
}

bool is_arithmetic_sign(const QuestionToken& t) {
    return t.kind == TokenKind::Symbol && (t.text == "/" || t.text == "+" || t.text == "*" || t.text == "|");
}

// A Word of at least 2 characters, each an uppercase letter or an ASCII
// digit; *letters says whether it holds a letter.
bool all_capitals(const QuestionToken& t, bool* letters) {
    if (t.kind != TokenKind::Word) return false;
    size_t i = 0, n = 0;
    bool letter = false;
    // Each code point is decoded; digits pass, and any other one must be uppercase. For example
    // "THD" gives true with letters set, while "Thd" gives false.
    while (i < t.text.size()) {
        const char32_t c = utf8_decode_loose_at(t.text, i);
        ++n;
        if (c >= U'0' && c <= U'9') continue;
        if (!unicode_uppercase(c)) return false;
        letter = true;
    }
    if (letters != nullptr) *letters = letter;
    return n >= 2;
}

// Drops every apostrophe byte, so "motor's" becomes "motors" before canonical_word.
std::string without_apostrophes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\'') out.push_back(c);
    return out;
}

}  // namespace

void check_foreign_words(MatchState& s) {
    const std::vector<CapabilityRecord>& records = s.index.records;
    const size_t record = s.record;
    // Equal to the record count means this procedure has no index record, and the check is
    // skipped.
    if (record == records.size()) return;
    auto foreign = [&](const std::string& w) { return !capability_has_word(records, record, w); };
    auto weight = [&](const std::string& w) -> const float* {
        const auto it = s.index.term_weights.find(w);
        return it == s.index.term_weights.end() ? nullptr : &it->second;
    };

    // The first pass looks at the whole question for an all-capital word with a letter, not a
    // unit, that has any term weight and is not a word of this capability, such as "THD".
    std::string found;
    const std::vector<QuestionToken>& tokens = s.tokens;
    for (size_t i = 0; i < tokens.size() && found.empty(); ++i) {
        bool letters = false;
        if (s.unit_tokens[i] || !all_capitals(tokens[i], &letters) || !letters) continue;
        std::string k = canonical_word(tokens[i].lower);
        if (weight(k) != nullptr && foreign(k)) found = std::move(k);
    }
    // The second pass runs only over the question verb's span. An arithmetic sign is reported at
    // once. Each word is split at hyphens, and a piece counts when it is not a stop word, is
    // foreign, and the word is all capitals, an arithmetic word or weighted at least the
    // threshold.
    if (found.empty()) {
        const auto [v, e] = find_question_verb(tokens);
        for (size_t i = v; i < e && i < tokens.size() && found.empty(); ++i) {
            const QuestionToken& t = tokens[i];
            if (s.unit_tokens[i]) continue;  // a unit such as K/W or rad/s is no arithmetic
            if (is_arithmetic_sign(t)) {
                found = t.text;
                break;
            }
            if (t.kind != TokenKind::Word) continue;
            const bool capitals = all_capitals(t, nullptr);
            size_t from = 0;
            while (found.empty()) {
                const size_t dash = t.lower.find('-', from);
                const std::string k = canonical_word(without_apostrophes(
                    std::string_view(t.lower).substr(from, dash == std::string::npos ? std::string::npos : dash - from)));
                if (!is_stop_word(k) && char_count(k) >= kFewestSpanChars && foreign(k)) {
                    const float* tw = weight(k);
                    if (capitals || is_arithmetic_word(k) || (tw != nullptr && *tw >= s.significance_threshold))
                        found = k;
                }
                if (dash == std::string::npos) break;
                from = dash + 1;
            }
        }
    }
    // Only the first finding is reported, as a single doubt.
    if (!found.empty())
        s.candidate.doubt.push_back("the question asks about '" + found + "', which this capability does not mention");
}

// Siblings are procedures listed under the same input signature, built once with true and once
// with false plus a ("*", "all") entry. Keys are kept once each, so fewer than two means no
// sibling besides itself.
void check_siblings(MatchState& s) {
    std::vector<std::string> keys;
    auto collect = [&](const InputSignature& sig) {
        const auto it = s.index.signatures.find(sig);
        if (it == s.index.signatures.end()) return;
        for (const std::string& k : it->second)
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    };
    collect(input_signature(s.procedure.inputs, true));
    InputSignature all = input_signature(s.procedure.inputs, false);
    all.emplace_back("*", "all");
    collect(all);
    if (keys.size() < 2) return;

    // For each sibling, d holds the words of this procedure's name that the sibling's name lacks.
    // If the question says any of them the two are told apart; otherwise the alphabetically first
    // is named in one doubt and the check stops.
    const WordSet own = content_word_set(s.procedure.name);
    size_t examined = 0;
    for (const std::string& key : keys) {
        if (key == s.procedure.key) continue;
        // The count includes siblings missing from the model, and the loop breaks when the 65th
        // would be examined.
        if (examined++ == kMostSiblings) break;
        const Procedure* sibling = nullptr;
        for (const Procedure& p : s.model.procedures) {
            if (p.key == key) {
                sibling = &p;
                break;
            }
        }
        if (sibling == nullptr) continue;
        const WordSet theirs = content_word_set(sibling->name);
        std::vector<std::string> d;
        for (const std::string& w : own)
            if (theirs.find(w) == theirs.end()) d.push_back(w);
        if (d.empty()) continue;
        bool said = false;
        for (const std::string& w : d) said = said || s.question_word_set.find(w) != s.question_word_set.end();
        if (said) continue;
        sort_strings(d);
        s.candidate.doubt.push_back("the question does not say '" + d[0] + "', which tells this capability from " +
                                    sibling->name);
        return;
    }
}

}  // namespace qv
