// The asked quantity: the reading's target, the bonus for an asked phrase
// that names it, and the doubts where the wording does not fit the reading
// (no result named, a more specific result, an input asked for, a symbol
// instead of a word, a word this capability does not know).
#include "ask_values_state.hpp"
#include "utf8.hpp"

namespace qv {

namespace {

constexpr float kPrimaryBonus = 1.5f;
constexpr uint64_t kFewestAskedChars = 3;

const OutputSpec* find_output(const Procedure& p, const std::string& symbol) {
    for (const OutputSpec& o : p.outputs)
        if (o.symbol == symbol) return &o;
    return nullptr;
}

void insert_all(WordSet& set, std::vector<std::string> words) {
    for (std::string& w : words) string_set_insert(set, std::move(w));
}

}  // namespace

void insert_symbol_pieces(WordSet& set, const std::string& symbol) {
    const std::string lower = lower_text(symbol);
    size_t from = 0;
    while (from <= lower.size()) {
        size_t bar = lower.find('_', from);
        if (bar == std::string::npos) bar = lower.size();
        if (bar > from) string_set_insert(set, canonical_word(std::string_view(lower).substr(from, bar - from)));
        from = bar + 1;
    }
}

namespace {

bool stop_or_list_noun(std::string_view w) { return is_stop_word(w) || is_list_noun(w); }

// The words of the procedure (and of its target output) an asked head word
// may be.
WordSet capability_words(const Procedure& p, const OutputSpec* target) {
    WordSet set;
    insert_all(set, text_words(p.name));
    insert_all(set, text_words(p.topic));
    for (const std::string& k : p.keywords) insert_all(set, text_words(k));
    if (target != nullptr) {
        insert_all(set, text_words(target->meaning));
        insert_symbol_pieces(set, target->symbol);
        string_set_insert(set, canonical_word(lower_text(target->symbol)));
    }
    return set;
}

// Every word the procedure uses for anything it names.
WordSet capability_vocabulary(const Procedure& p) {
    WordSet set;
    insert_all(set, text_words(p.name));
    for (const OutputSpec& o : p.outputs) insert_all(set, text_words(o.meaning));
    for (const InputSpec& i : p.inputs) insert_all(set, text_words(i.meaning));
    for (const std::string& k : p.keywords) insert_all(set, text_words(k));
    for (const OutputSpec& o : p.outputs) string_set_insert(set, canonical_word(lower_text(o.symbol)));
    return set;
}

// Where the asked phrase of the question starts and ends.
std::pair<size_t, size_t> asked_span(const std::vector<QuestionToken>& tokens) {
    const auto [v, e] = find_question_verb(tokens);
    size_t start = v;
    if (v < tokens.size() && tokens[v].kind == TokenKind::Word && is_question_verb(tokens[v].lower)) start = v + 1;
    return {start, e};
}

}  // namespace

void check_target(MatchState& s) {
    s.candidate.target = read_target(s.procedure, s.tokens);
    if (!s.candidate.target) {
        s.candidate.doubt.push_back("the question does not name a result this capability gives");
        return;
    }
    const OutputSpec* out = find_output(s.procedure, *s.candidate.target);
    if (out == nullptr) return;
    const std::vector<QuestionToken> meaning = tokenize_question(out->meaning);
    AskedPhrase phrase = read_asked_phrase(meaning, 0, meaning.size());
    if (phrase.head.size() < 2) return;
    phrase.head.pop_back();
    for (const std::string& modifier : phrase.head) {
        for (std::string& kept : content_words_not_in(hyphen_parts(modifier), s.question_word_set)) {
            s.candidate.doubt.push_back("the result is the '" + kept + "' one, which the question does not say");
            return;
        }
    }
}

void check_asked_phrase(MatchState& s) {
    const auto [start, end] = asked_span(s.tokens);
    AskedPhrase& phrase = s.asked_phrase;
    if (!asked_head_words(s.tokens).empty()) phrase = read_asked_phrase(s.tokens, start, end);
    if (phrase.head.empty()) {
        s.candidate.doubt.push_back("the question does not say which quantity it asks for");
    }
    WordSet asked;
    for (const std::string& w : phrase.head) insert_content_word(asked, w);
    for (const std::string& w : phrase.of) insert_content_word(asked, w);

    const OutputSpec* target = s.candidate.target ? find_output(s.procedure, *s.candidate.target) : nullptr;
    WordSet target_words;
    if (s.candidate.target) {
        if (target != nullptr) insert_all(target_words, text_words(target->meaning));
        string_set_insert(target_words, canonical_word(lower_text(*s.candidate.target)));
        const size_t c = count_common_words(asked, target_words);
        s.candidate.bonus = static_cast<float>(c);
        if (*s.candidate.target == s.procedure.primary) s.candidate.bonus += kPrimaryBonus;
        // No input can share more than c words when the phrase has no more.
        for (size_t i = 0; c < asked.size() && i < s.procedure.inputs.size(); ++i) {
            const InputSpec& in = s.procedure.inputs[i];
            if (count_common_words(asked, input_word_set(in)) > c) {
                s.candidate.doubt.push_back("the asked quantity is the input " + in.symbol);
                break;
            }
        }
    }

    // The capability's words: its name and keywords (from its index record
    // when it has one), its topic, and the target output's words.
    WordSet cap;
    bool cap_made = false;
    const bool from_record = s.record < s.index.records.size() && s.index.records[s.record].kind == "procedure";
    auto in_cap = [&](const std::string& w) {
        if (cap.find(w) != cap.end()) return true;
        if (!from_record) return false;
        for (const WordField& f : s.index.records[s.record].fields)
            if ((f.weight == kWeightName || f.weight == kWeightKeywords) && f.words.find(w) != f.words.end()) return true;
        return false;
    };
    for (const std::string& h : phrase.head) {
        const std::string k = canonical_word(h);
        if (stop_or_list_noun(k)) continue;
        if (char_count(k) < kFewestAskedChars) {
            s.candidate.doubt.push_back("the asked quantity is written as the symbol '" + k + "'");
            return;
        }
        if (!cap_made) {
            if (from_record) {
                insert_all(cap, text_words(s.procedure.topic));
                if (target != nullptr) {
                    cap.insert(target_words.begin(), target_words.end());
                    insert_symbol_pieces(cap, target->symbol);
                }
            } else {
                cap = capability_words(s.procedure, target);
            }
            cap_made = true;
        }
        if (in_cap(k)) continue;
        if (h.find('-') != std::string::npos) {
            bool all = true;
            size_t from = 0;
            while (true) {
                const size_t dash = h.find('-', from);
                const std::string piece =
                    canonical_word(std::string_view(h).substr(from, dash == std::string::npos ? std::string::npos : dash - from));
                if (char_count(piece) >= kFewestAskedChars && !stop_or_list_noun(piece) && !in_cap(piece))
                    all = false;
                if (dash == std::string::npos) break;
                from = dash + 1;
            }
            if (all) continue;
        }
        s.candidate.doubt.push_back("the asked '" + k + "' is not a word of this capability");
        return;
    }
}

namespace {

// Whether the procedure names the word: a word of its name, keywords or
// input and output meanings, or an output's whole lower-cased symbol. The
// index record's name, keywords and meanings fields hold exactly those
// words, so they answer without re-reading the texts.
bool names_word(const MatchState& s, const WordSet* vocabulary, const std::string& w) {
    if (vocabulary != nullptr) return vocabulary->find(w) != vocabulary->end();
    for (const WordField& f : s.index.records[s.record].fields) {
        if (f.weight != kWeightName && f.weight != kWeightKeywords && f.weight != kWeightMeanings) continue;
        if (f.words.find(w) != f.words.end()) return true;
    }
    for (const OutputSpec& o : s.procedure.outputs)
        if (canonical_word(lower_text(o.symbol)) == w) return true;
    return false;
}

}  // namespace

void check_of_phrase(MatchState& s) {
    const AskedPhrase& phrase = s.asked_phrase;
    if (phrase.of.empty()) return;
    // Without its record in the index, the procedure's words are read here.
    WordSet vocabulary;
    const bool from_record = s.record < s.index.records.size() && s.index.records[s.record].kind == "procedure";
    if (!from_record) vocabulary = capability_vocabulary(s.procedure);
    for (const std::string& w : phrase.of) {
        for (const std::string& piece : hyphen_parts(w)) {
            if (stop_or_list_noun(piece) || names_word(s, from_record ? nullptr : &vocabulary, piece)) continue;
            s.candidate.doubt.push_back("the question asks about a result of '" + piece +
                                        "', which this capability does not name");
            return;
        }
    }
}

}  // namespace qv
