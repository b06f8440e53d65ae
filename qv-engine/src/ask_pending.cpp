// Stand-in implementations: see ask_pending.hpp.
#include "ask_pending.hpp"

#include "utf8.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {

namespace {

// A linear scan with exact byte comparison, so callers pass words that are already lowercased and
// stripped of apostrophes.
template <size_t N>
bool in_list(const std::array<std::string_view, N>& list, std::string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// Nouns that name a collection rather than a quantity. is_list_noun drops them from content word
// sets and from target candidates.
constexpr std::array<std::string_view, 26> kListNouns = {
    "set",    "data",   "list",   "item",   "value",   "given",   "score",     "point",      "these",
    "those",  "above",  "below",  "entry",  "group",   "sample",  "number",    "series",     "result",
    "figure", "record", "dataset", "reading", "following", "collection", "observation", "measurement"};
// Verbs that open the asked part of a question. find_question_verb takes the last one in the
// tokens.
constexpr std::array<std::string_view, 14> kQuestionVerbs = {
    "how", "what", "find", "give", "which", "state", "obtain", "compute", "express", "predict", "estimate",
    "evaluate", "calculate", "determine"};
// Skipped only before the first head word of read_asked_phrase. Once the head has a word, these
// words are kept like any other word.
constexpr std::array<std::string_view, 29> kPhraseFillers = {
    "a",      "is",      "an",     "be",     "are",      "was",      "the",       "its",         "new",  "were",
    "this",   "that",    "will",   "much",   "many",     "their",    "these",     "would",       "value", "exact",
    "total",  "values",  "needed", "required", "expected", "resulting", "numerical", "approximate", "corresponding"};
// A token holding one of these, right after the head, opens the "of" part of the phrase.
constexpr std::array<std::string_view, 5> kOfOpeners = {"of", "in", "for", "about", "around"};
// Skipped inside the "of" part: they consume a token but add no word.
constexpr std::array<std::string_view, 10> kOfSkips = {"a", "an", "of", "the", "its", "for", "this", "each", "these", "their"};
// Once the head has a word, any of these ends it. Inside the "of" part, they end that part.
constexpr std::array<std::string_view, 55> kBoundaryWords = {
    "given", "with",   "when",  "if",     "where",  "using",  "that",   "which", "whose",  "assuming", "for",
    "from",  "of",     "in",    "at",     "to",     "by",     "on",     "after", "before", "under",    "between",
    "while", "as",     "than",  "and",    "or",     "is",     "are",    "was",   "were",   "be",       "will",
    "does",  "do",     "would", "should", "can",    "could",  "must",   "has",   "have",   "had",      "about",
    "around", "over",  "across", "among", "within", "per",    "versus", "vs",    "into",   "onto",     "through"};
// When no question verb is found, a first word in this list means asked_head_words reads no head
// at all.
constexpr std::array<std::string_view, 50> kOpenerWords = {
    "verify", "check", "show",  "prove", "decide",  "test",  "confirm", "is",   "are",  "does",
    "do",     "can",   "will",  "would", "should",  "could", "if",      "given", "suppose", "assume",
    "consider", "let", "use",   "using", "with",    "for",   "in",      "a",    "an",   "there",
    "we",     "i",     "you",   "they",  "it",      "here",  "this",    "that", "these", "those",
    "imagine", "assess", "tell", "say",  "on",      "at",    "after",   "when", "two",  "three"};

// Strips ASCII apostrophes, so "don't" becomes "dont" and matches word lists spelled without them.
std::string no_apostrophes(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '\'') out.push_back(c);
    return out;
}

// With keep_empty false, empty pieces are dropped: "a--b" gives ["a", "b"]. With true it gives
// ["a", "", "b"], and an empty text gives one empty piece.
std::vector<std::string> split_at(std::string_view s, char sep, bool keep_empty) {
    std::vector<std::string> out;
    size_t from = 0;
    while (true) {
        const size_t at = s.find(sep, from);
        std::string_view piece = s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        if (keep_empty || !piece.empty()) out.emplace_back(piece);
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return out;
}

// A sentence ends at a one-character symbol token ".", "?", "!" or ";".
bool ends_sentence(const QuestionToken& t) {
    return t.kind == TokenKind::Symbol && t.text.size() == 1 && std::string_view(".?!;").find(t.text[0]) != std::string_view::npos;
}

// The bracket reader of list literals.
bool read_bracket(std::string_view s, size_t& i, int depth, JsonValue& out) {
    // The depth limit of 3 is tested against whatever depth the caller passes. Starting at 0
    // therefore lets one more nesting level through than list_shape allows.
    if (depth > 3 || i >= s.size() || s[i] != '[') return false;
    ++i;
    out = json_array();
    auto skip_ws = [&] {
        while (i < s.size()) {
            size_t j = i;
            // Loose decoding, so malformed UTF-8 still moves the cursor forward while white space
            // is skipped.
            const char32_t c = utf8_decode_loose_at(s, j);
            if (!unicode_white_space(c)) break;
            i = j;
        }
    };
    while (true) {
        skip_ws();
        if (i >= s.size()) return false;
        if (s[i] == ']') {
            ++i;
            return true;
        }
        if (s[i] == '[') {
            JsonValue inner;
            if (!read_bracket(s, i, depth + 1, inner)) return false;
            out.items.push_back(std::move(inner));
        } else {
            const size_t from = i;
            while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || std::string_view("+-.eE").find(s[i]) != std::string_view::npos)) ++i;
            if (i == from) return false;
            const std::optional<double> x = decimal_to_f64(s.substr(from, i - from));
            if (!x || !std::isfinite(*x)) return false;
            out.items.push_back(json_from_f64(*x));
        }
        // Checked after each push, so the 2001st element of any one array fails the read.
        if (out.items.size() > 2000) return false;
        skip_ws();
        if (i >= s.size()) return false;
        if (s[i] == ',') {
            ++i;
        } else if (s[i] != ']') {
            return false;
        }
    }
}

bool list_shape(const JsonValue& v, int depth) {
    // Depth 1 is the outer list, so a fourth level of nesting is refused here.
    if (!v.is_array() || depth > 3 || v.items.size() > 2000) return false;
    for (const JsonValue& e : v.items) {
        if (e.is_number()) continue;
        if (!list_shape(e, depth + 1)) return false;
    }
    return true;
}

}  // namespace

std::optional<UnitReading> read_unit_after(const std::vector<QuestionToken>& tokens, size_t n) {
    std::string text;
    std::optional<UnitReading> best;
    // Tries at most 7 tokens after the number at n and stops at the end of the tokens.
    for (size_t i = 1; i <= 7 && n + i < tokens.size(); ++i) {
        const QuestionToken& t = tokens[n + i];
        if (i >= 2 && t.after_space) break;
        if (t.kind == TokenKind::Group) break;
        // The symbols that may take part in a unit: "°", or any single character of "/^*()%-". Any
        // other symbol token ends the reading.
        const bool unit_symbol = t.text == "\u00b0" || (t.text.size() == 1 && std::string_view("/^*()%-").find(t.text[0]) != std::string_view::npos);
        if (t.kind == TokenKind::Symbol && !unit_symbol) break;
        // A number right after the number ends the reading. A symbol may open a unit only if it is
        // "%" or "°".
        if (i == 1 && (t.kind == TokenKind::Number || (t.kind == TokenKind::Symbol && t.text != "%" && t.text != "\u00b0"))) break;
        text += t.text;
        const char last = text.back();
        // A text ending in an operator is not parsed yet, but the next token is still glued, so
        // "m/" can grow into "m/s".
        if (last == '(' || last == '*' || last == '-' || last == '/' || last == '^') continue;
        Result<units::Unit> u = parse_unit(text);
        // Every success replaces best, so the longest glued text that parses is the one returned.
        if (u) best = UnitReading{text, i, u.value()};
    }
    return best;
}

std::optional<JsonValue> read_number_list(std::string_view text) {
    std::string_view trimmed = trim_unicode_space(text);
    std::string doc(trimmed);
    if (trimmed.size() >= 2 && trimmed.front() == '(' && trimmed.back() == ')')
        doc = "[" + std::string(trimmed.substr(1, trimmed.size() - 2)) + "]";
    Result<JsonValue> strict = json_parse(doc);
    if (strict) {
        if (list_shape(strict.value(), 1)) return strict.take();
        return std::nullopt;
    }
    size_t i = 0;
    JsonValue v;
    // Starting at depth 0 lets read_bracket accept four nesting levels. The list_shape call that
    // follows refuses the fourth.
    if (!read_bracket(trimmed, i, 0, v) || i != trimmed.size()) return std::nullopt;
    if (!list_shape(v, 1)) return std::nullopt;
    return v;
}

bool same_dimension(const Dimension& a, const Dimension& b) { return a == b; }
bool is_dimensionless(const Dimension& d) { return dimension_is_zero(d); }

bool is_list_noun(std::string_view w) { return in_list(kListNouns, w); }
bool is_question_verb(std::string_view w) { return in_list(kQuestionVerbs, w); }

// Only Word tokens count. Each is split at hyphens, empty pieces are dropped, and apostrophes are
// stripped, so "no-load" gives "no" and "load".
std::vector<std::string> token_words(const std::vector<QuestionToken>& tokens) {
    std::vector<std::string> out;
    for (const QuestionToken& t : tokens) {
        if (t.kind != TokenKind::Word) continue;
        for (std::string& p : split_at(t.lower, '-', false)) out.push_back(no_apostrophes(p));
    }
    return out;
}

std::vector<std::string> phrase_words(std::string_view text) {
    std::string s = lower_text(text);
    // Hyphens and underscores become spaces before tokenizing, so "heat_flux" gives the two words
    // "heat" and "flux".
    for (char& c : s)
        if (c == '-' || c == '_') c = ' ';
    return token_words(tokenize_question(s));
}

// Returns the index of the last question verb and the index of the first sentence end after it, or
// the token count if none. For "Given x. What is y?" the verb is "What" at 3 and the end is "?" at
// 6. Empty tokens give {0, 0}.
std::pair<size_t, size_t> find_question_verb(const std::vector<QuestionToken>& tokens) {
    if (tokens.empty()) return {0, 0};
    size_t v = 0;
    bool found = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == TokenKind::Word && is_question_verb(tokens[i].lower)) {
            v = i;
            found = true;
        }
    }
    size_t e = tokens.size();
    // With no verb, v stays 0 and the end search starts at 1, so the first token is never taken as
    // the end.
    for (size_t i = found ? v + 1 : 1; i < tokens.size(); ++i) {
        if (ends_sentence(tokens[i])) {
            e = i;
            break;
        }
    }
    return {v, e};
}

AskedPhrase read_asked_phrase(const std::vector<QuestionToken>& tokens, size_t start, size_t end) {
    AskedPhrase r;
    end = std::min(end, tokens.size());
    size_t i = start;
    while (i < end) {
        const QuestionToken& t = tokens[i];
        // Before the head starts, numbers and "'" and "%" symbols are passed over. After it
        // starts, any non-word token ends the head.
        if (t.kind != TokenKind::Word) {
            if (!r.head.empty()) break;
            if (t.kind == TokenKind::Number || t.text == "'" || t.text == "%") {
                ++i;
                continue;
            }
            break;
        }
        const std::string w = no_apostrophes(t.lower);
        if (r.head.empty()) {
            if (in_list(kPhraseFillers, w)) {
                ++i;
                continue;
            }
        } else if (in_list(kBoundaryWords, w)) {
            break;
        }
        r.head.push_back(w);
        ++i;
        // The head stops growing at 8 words.
        if (r.head.size() == 8) break;
    }
    // From after "What" in "What is the heat flux of the wall?": "is" and "the" are fillers, the
    // head is "heat" and "flux", and "of" is a boundary word. "of" then opens the "of" part, "the"
    // is skipped and "wall" is kept, so of holds ["wall"].
    if (i < end && in_list(kOfOpeners, tokens[i].lower)) {
        ++i;
        // The "of" part holds at most 6 words, and any non-word token ends it.
        while (i < end && r.of.size() < 6) {
            const QuestionToken& t = tokens[i];
            if (t.kind != TokenKind::Word) break;
            const std::string w = no_apostrophes(t.lower);
            ++i;
            if (in_list(kOfSkips, w)) continue;
            if (in_list(kBoundaryWords, w)) break;
            r.of.push_back(w);
        }
    }
    return r;
}

// The verb at v is tested again because find_question_verb also returns 0 when no verb exists.
// Without a verb, the phrase is read from the start, unless the first token is not a word or is an
// opener word.
std::vector<std::string> asked_head_words(const std::vector<QuestionToken>& tokens) {
    const auto [v, e] = find_question_verb(tokens);
    if (v < tokens.size() && tokens[v].kind == TokenKind::Word && is_question_verb(tokens[v].lower))
        return read_asked_phrase(tokens, v + 1, e).head;
    if (tokens.empty() || tokens[0].kind != TokenKind::Word || in_list(kOpenerWords, tokens[0].lower)) return {};
    return read_asked_phrase(tokens, 0, e).head;
}

// Keeps words of at least 3 characters that hold no hyphen and are not list nouns.
WordSet content_word_set(std::string_view text) {
    WordSet set;
    for (std::string& w : text_words(text))
        if (char_count(w) >= 3 && w.find('-') == std::string::npos && !is_list_noun(w)) string_set_insert(set, std::move(w));
    return set;
}

void insert_content_word(WordSet& set, std::string_view word) {
    std::string c = canonical_word(word);
    // The word is made canonical first, so stop words and list nouns are tested in their canonical
    // form.
    if (is_stop_word(c) || is_list_noun(c)) return;
    string_set_insert(set, std::move(c));
}

std::vector<std::string> content_words_not_in(std::vector<std::string> words, const WordSet& set) {
    std::vector<std::string> out;
    for (std::string& w : words)
        if (char_count(w) >= 3 && !is_stop_word(w) && !is_list_noun(w) && set.find(w) == set.end()) out.push_back(std::move(w));
    return out;
}

std::vector<std::string> hyphen_parts(std::string_view text) {
    // Empty pieces are kept, so the result has one entry for each hyphen-separated position, and
    // each piece is made canonical.
    std::vector<std::string> out = split_at(text, '-', true);
    for (std::string& p : out) p = canonical_word(p);
    return out;
}

WordSet input_word_set(const InputSpec& input) {
    WordSet set;
    for (std::string& w : text_words(input.meaning)) string_set_insert(set, std::move(w));
    // The symbol is lowercased and split at underscores, and each non-empty piece is added in
    // canonical form next to the meaning's words.
    for (std::string& p : split_at(lower_text(input.symbol), '_', false)) string_set_insert(set, canonical_word(p));
    return set;
}

bool capability_has_word(const std::vector<CapabilityRecord>& records, size_t index, std::string_view word) {
    // True if any field of the record at index holds the word.
    for (const WordField& f : records[index].fields)
        if (f.words.find(word) != f.words.end()) return true;
    return false;
}

size_t count_common_words(const WordSet& a, const WordSet& b) {
    // The smaller set is scanned and looked up in the larger, so the cost follows the smaller
    // set's size.
    const WordSet& small = a.size() <= b.size() ? a : b;
    const WordSet& large = a.size() <= b.size() ? b : a;
    uint64_t n = 0;
    for (const std::string& w : small) n += large.find(w) != large.end() ? 1 : 0;
    return n;
}

namespace {
// Returns pointers into inputs for the entries whose type accept takes and whose symbol has no
// given value yet. The pointers stay valid only while inputs is unchanged.
std::vector<const InputSpec*> open_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given,
                                          bool (*accept)(const std::string&)) {
    std::vector<const InputSpec*> out;
    for (const InputSpec& in : inputs)
        if (accept(in.type) && given.find(in.symbol) == given.end()) out.push_back(&in);
    return out;
}
}  // namespace

std::vector<const InputSpec*> open_list_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given) {
    return open_inputs(inputs, given, [](const std::string& t) { return t == "edges" || t == "vector" || t == "matrix"; });
}
std::vector<const InputSpec*> open_number_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given) {
    // An input with an empty type counts as a number.
    return open_inputs(inputs, given, [](const std::string& t) { return t == "number" || t == "integer" || t.empty(); });
}
std::vector<const InputSpec*> open_choice_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given) {
    return open_inputs(inputs, given, [](const std::string& t) { return t == "choice"; });
}

// Reads the requested output symbol from the asked head words. With a key word it filters and
// scores outputs by that word; without one it falls back to overlap between the question's asked
// words and the outputs' words. A tie always yields nothing.
std::optional<std::string> read_target(const Procedure& procedure, const std::vector<QuestionToken>& tokens) {
    std::vector<std::string> cands;
    for (const std::string& h : asked_head_words(tokens)) {
        auto add = [&](std::string f) {
            if (!is_stop_word(f) && !is_list_noun(f)) cands.push_back(std::move(f));
        };
        add(canonical_word(h));
        // A hyphenated head word adds its whole canonical form and then each canonical piece.
        if (h.find('-') != std::string::npos)
            for (const std::string& p : split_at(h, '-', false)) add(canonical_word(p));
    }
    auto output_words = [](const OutputSpec& o, bool pieces) {
        WordSet set;
        for (std::string& w : text_words(o.meaning)) string_set_insert(set, std::move(w));
        const std::string lower = lower_text(o.symbol);
        if (pieces)
            for (const std::string& p : split_at(lower, '_', false)) string_set_insert(set, canonical_word(p));
        string_set_insert(set, canonical_word(lower));
        return set;
    };
    const std::string* key = nullptr;
    // With several candidates, the key is the last one of at least 2 characters. For the head
    // "heat flux" that is "flux".
    if (cands.size() == 1) {
        key = &cands[0];
    } else {
        for (const std::string& c : cands)
            if (char_count(c) >= 2) key = &c;
    }
    if (key != nullptr) {
        std::vector<const OutputSpec*> kept;
        for (const OutputSpec& o : procedure.outputs) {
            bool names = false;
            const std::vector<QuestionToken> mt = tokenize_question(o.meaning);
            const AskedPhrase ph = read_asked_phrase(mt, 0, mt.size());
            // An output counts as named by the key when the last head word of its meaning, or any
            // underscore piece of its symbol, equals the key.
            if (!ph.head.empty() && canonical_word(ph.head.back()) == *key) names = true;
            for (const std::string& p : split_at(lower_text(o.symbol), '_', true))
                if (canonical_word(p) == *key) names = true;
            if (names) kept.push_back(&o);
        }
        // When no output names the key, every output is scored instead.
        if (kept.empty())
            for (const OutputSpec& o : procedure.outputs) kept.push_back(&o);
        std::vector<std::pair<uint64_t, const std::string*>> rows;
        for (const OutputSpec* o : kept) {
            const WordSet w = output_words(*o, true);
            // An output stays in the running only if its meaning words, symbol pieces or whole
            // symbol hold the key. It is then scored by how many candidates it holds.
            if (w.find(*key) == w.end()) continue;
            uint64_t n = 0;
            for (const std::string& c : cands) n += w.find(c) != w.end() ? 1 : 0;
            rows.emplace_back(n, &o->symbol);
        }
        if (!rows.empty()) {
            uint64_t best = 0;
            for (const auto& r : rows) best = std::max(best, r.first);
            const std::string* winner = nullptr;
            size_t count = 0;
            for (const auto& r : rows)
                if (r.first == best) {
                    ++count;
                    winner = r.second;
                }
            // Only a single output with the best count wins, and a tie gives nothing.
            if (count == 1) return *winner;
            return std::nullopt;
        }
        const std::vector<QuestionToken> nt = tokenize_question(procedure.name);
        const AskedPhrase ph = read_asked_phrase(nt, 0, nt.size());
        // With no scored row, the procedure name is tried: if its head ends in the key, the
        // primary symbol is returned when some output has it, else the only output.
        if (!ph.head.empty() && canonical_word(ph.head.back()) == *key && !procedure.outputs.empty()) {
            for (const OutputSpec& o : procedure.outputs)
                if (o.symbol == procedure.primary) return procedure.primary;
            if (procedure.outputs.size() == 1) return procedure.outputs[0].symbol;
        }
        return std::nullopt;
    }
    const auto [v, e] = find_question_verb(tokens);
    WordSet set;
    // Without a key, the canonical content words from the verb to the sentence end are gathered.
    for (size_t i = v; i < e && i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Word) continue;
        std::string c = canonical_word(no_apostrophes(tokens[i].lower));
        if (!is_stop_word(c) && !is_list_noun(c)) string_set_insert(set, std::move(c));
    }
    std::vector<std::pair<uint64_t, const std::string*>> rows;
    for (const OutputSpec& o : procedure.outputs) rows.emplace_back(count_common_words(output_words(o, false), set), &o.symbol);
    if (rows.empty()) return std::nullopt;
    if (rows.size() == 1) return rows[0].first > 0 ? std::optional<std::string>(*rows[0].second) : std::nullopt;
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The top output must share at least one word and strictly more than the runner-up. The stable
    // sort keeps outputs with equal counts in declaration order.
    if (rows[0].first > 0 && rows[0].first > rows[1].first) return *rows[0].second;
    return std::nullopt;
}

}  // namespace qv
