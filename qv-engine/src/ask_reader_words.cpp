// Reader word lists, word operations and the target reader: see ask_reader_words.hpp.
#include "ask_reader_words.hpp"

#include "utf8.hpp"

#include <algorithm>

namespace qv {

namespace {

// Linear search over a fixed word array; the match is exact and case-sensitive, so callers pass
// words already lower-cased.
template <size_t N>
bool in_list(const std::string_view (&list)[N], std::string_view word) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// The asked-for verbs; find_question_verb takes the last of them in the question, so in "Find x,
// then compute y" the phrase is read after "compute".
constexpr std::string_view kQuestionVerbs[] = {"how",     "what",     "find",     "give",     "which",
                                               "state",   "obtain",   "compute",  "express",  "predict",
                                               "estimate", "evaluate", "calculate", "determine"};
// Words dropped only while the asked phrase has no head word yet, so "the total mass" yields the
// head "mass".
constexpr std::string_view kPhraseFillers[] = {
    "a",      "is",    "an",     "be",     "are",      "was",      "the",      "its",      "new",       "were",
    "this",   "that",  "will",   "much",   "many",     "their",    "these",    "would",    "value",     "exact",
    "total",  "values", "needed", "required", "expected", "resulting", "numerical", "approximate", "corresponding"};
// A token right after the head that is one of these opens the "of" part of the asked phrase.
constexpr std::string_view kOfOpeners[] = {"of", "in", "for", "about", "around"};
// Words skipped inside the "of" part; they are tested before the boundary words, so "of", "for"
// and "in" there are passed over rather than ending the part.
constexpr std::string_view kOfSkips[] = {"a", "an", "of", "the", "its", "for", "this", "each", "these", "their"};
// Nouns that name a collection rather than a quantity; they are kept out of content words and out
// of the target reader's candidate words.
constexpr std::string_view kListNouns[] = {
    "set",    "data",   "list",   "item",   "value",  "given",   "score",   "point",      "these",       "those",
    "above",  "below",  "entry",  "group",  "sample", "number",  "series",  "result",     "figure",      "record",
    "dataset", "reading", "following", "collection", "observation", "measurement"};
// After the first head word, any of these ends the head; inside the "of" part they end it too,
// unless they are also skips.
constexpr std::string_view kBoundaryWords[] = {
    "given", "with",   "when",  "if",      "where", "using", "that",  "which", "whose",  "assuming", "for",
    "from",  "of",     "in",    "at",      "to",    "by",    "on",    "after", "before", "under",    "between",
    "while", "as",     "than",  "and",     "or",    "is",    "are",   "was",   "were",   "be",       "will",
    "does",  "do",     "would", "should",  "can",   "could", "must",  "has",   "have",   "had",      "about",
    "around", "over",  "across", "among",  "within", "per",  "versus", "vs",   "into",   "onto",     "through"};
// When no question verb is found, a question starting with one of these has no asked head at all.
constexpr std::string_view kOpenerWords[] = {
    "verify", "check", "show",  "prove", "decide", "test",  "confirm", "is",    "are",     "does",
    "do",     "can",   "will",  "would", "should", "could", "if",      "given", "suppose", "assume",
    "consider", "let", "use",   "using", "with",   "for",   "in",      "a",     "an",      "there",
    "we",     "i",     "you",   "they",  "it",     "here",  "this",    "that",  "these",   "those",
    "imagine", "assess", "tell", "say",  "on",     "at",    "after",   "when",  "two",     "three"};

// Only the ASCII apostrophe byte is removed, so "it's" becomes "its".
std::string without_apostrophes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c != '\'') out.push_back(c);
    }
    return out;
}

// With '_' and keep_empty false, "a__b" gives ["a", "b"]; with keep_empty true it gives ["a", "",
// "b"]. The last piece is always tested, so a trailing separator yields a final empty piece only
// when keep_empty is set.
std::vector<std::string> split_pieces(std::string_view s, char sep, bool keep_empty) {
    std::vector<std::string> out;
    size_t from = 0;
    while (true) {
        size_t to = s.find(sep, from);
        if (to == std::string_view::npos) to = s.size();
        if (keep_empty || to > from) out.emplace_back(s.substr(from, to - from));
        if (to == s.size()) break;
        from = to + 1;
    }
    return out;
}

// The pointers point into inputs and stay valid only while that vector is unchanged; inputs
// already in given are skipped whatever their type.
std::vector<const InputSpec*> open_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given,
                                          std::initializer_list<std::string_view> types) {
    std::vector<const InputSpec*> out;
    for (const InputSpec& in : inputs) {
        if (given.count(in.symbol)) continue;
        if (std::find(types.begin(), types.end(), in.type) != types.end()) out.push_back(&in);
    }
    return out;
}

// The output words of target reading: text_words of the meaning, the
// canonical "_" pieces of the lower-cased symbol (unless reduced), and the
// canonical whole lower-cased symbol.
WordSet output_words(const OutputSpec& out, bool reduced) {
    WordSet set;
    for (std::string& w : text_words(out.meaning)) string_set_insert(set, std::move(w));
    // The whole lower-cased symbol always goes in; reduced only drops its "_" pieces, so
    // "max_load" adds the canonical forms of "max" and "load" only when not reduced.
    const std::string symbol = lower_text(out.symbol);
    if (!reduced) {
        for (const std::string& piece : split_pieces(symbol, '_', false)) string_set_insert(set, canonical_word(piece));
    }
    string_set_insert(set, canonical_word(symbol));
    return set;
}

// The head is read from the text's start with no search for a verb, so leading fillers are dropped
// but a leading question verb would become the head.
std::vector<std::string> phrase_head_of(std::string_view text) {
    const std::vector<QuestionToken> tokens = tokenize_question(text);
    return read_asked_phrase(tokens, 0, tokens.size()).head;
}

}  // namespace

bool is_question_verb(std::string_view word) { return in_list(kQuestionVerbs, word); }
bool is_phrase_filler(std::string_view word) { return in_list(kPhraseFillers, word); }
bool is_list_noun(std::string_view word) { return in_list(kListNouns, word); }
// Also accepts the canonical form of each list noun, for callers whose words are already
// canonical.
bool is_canonical_list_noun(std::string_view word) {
    return is_list_noun(word) || std::any_of(std::begin(kListNouns), std::end(kListNouns),
                                             [&](std::string_view n) { return canonical_word(n) == word; });
}
bool is_boundary_word(std::string_view word) { return in_list(kBoundaryWords, word); }
bool is_opener_word(std::string_view word) { return in_list(kOpenerWords, word); }

// Only Word tokens count; hyphenated words split into their non-empty pieces, so "well-known"
// gives "well" and "known".
std::vector<std::string> token_words(const std::vector<QuestionToken>& tokens) {
    std::vector<std::string> out;
    for (const QuestionToken& t : tokens) {
        if (t.kind != TokenKind::Word) continue;
        for (const std::string& piece : split_pieces(t.lower, '-', false)) out.push_back(without_apostrophes(piece));
    }
    return out;
}

// Hyphens and underscores become spaces before tokenizing, so symbol-like text splits the same way
// as prose.
std::vector<std::string> phrase_words(std::string_view text) {
    std::string lower = lower_text(text);
    std::replace(lower.begin(), lower.end(), '-', ' ');
    std::replace(lower.begin(), lower.end(), '_', ' ');
    return token_words(tokenize_question(lower));
}

// Returns the index of the last question verb (0 when there is none) and the index of the first
// '.', '?', '!' or ';' after it, or the token count. An empty list gives {0, 0}.
std::pair<size_t, size_t> find_question_verb(const std::vector<QuestionToken>& tokens) {
    if (tokens.empty()) return {0, 0};
    size_t verb = 0;
    bool found = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == TokenKind::Word && is_question_verb(tokens[i].lower)) {
            verb = i;
            found = true;
        }
    }
    size_t end = tokens.size();
    // Without a verb the search starts at token 1, so a sentence mark at token 0 never ends the
    // span.
    for (size_t i = found ? verb + 1 : 1; i < tokens.size(); ++i) {
        const QuestionToken& t = tokens[i];
        if (t.kind == TokenKind::Symbol && (t.text == "." || t.text == "?" || t.text == "!" || t.text == ";")) {
            end = i;
            break;
        }
    }
    return {verb, end};
}

// Example: "What is the total mass of the beam?" read from after "What": "is", "the" and "total"
// are fillers, the head is ["mass"], the boundary word "of" stops it, then opens the "of" part,
// where "the" is skipped and "beam" is kept before "?" ends it. The head holds at most 8 words,
// the "of" part at most 6.
AskedPhrase read_asked_phrase(const std::vector<QuestionToken>& tokens, size_t start, size_t end) {
    AskedPhrase out;
    end = std::min(end, tokens.size());
    size_t i = start;
    while (i < end && out.head.size() < 8) {
        const QuestionToken& t = tokens[i];
        if (t.kind != TokenKind::Word) {
            if (!out.head.empty()) break;
            // Before the first head word, numbers, apostrophes and percent signs are passed over;
            // any other non-word token ends the phrase with an empty head.
            if (t.kind == TokenKind::Number || t.text == "'" || t.text == "%") {
                ++i;
                continue;
            }
            break;
        }
        std::string w = without_apostrophes(t.lower);
        if (out.head.empty()) {
            // The first head word is never tested against the boundary words, only against the
            // fillers.
            if (!is_phrase_filler(w)) out.head.push_back(std::move(w));
        } else {
            if (is_boundary_word(w)) break;
            out.head.push_back(std::move(w));
        }
        ++i;
    }
    // The opener is compared without apostrophe removal, and only the single token where the head
    // stopped can open the "of" part.
    if (i < end && in_list(kOfOpeners, tokens[i].lower)) {
        ++i;
        while (i < end && out.of.size() < 6) {
            const QuestionToken& t = tokens[i];
            if (t.kind != TokenKind::Word) break;
            std::string w = without_apostrophes(t.lower);
            ++i;
            // The index advances before the skip test, so skipped words are consumed and the loop
            // moves on.
            if (in_list(kOfSkips, w)) continue;
            if (is_boundary_word(w)) break;
            out.of.push_back(std::move(w));
        }
    }
    return out;
}

std::vector<std::string> asked_head_words(const std::vector<QuestionToken>& tokens) {
    const auto [verb, end] = find_question_verb(tokens);
    // The index is confirmed to be a question verb, since find_question_verb also returns 0 when
    // it finds none.
    if (verb < tokens.size() && tokens[verb].kind == TokenKind::Word && is_question_verb(tokens[verb].lower)) {
        return read_asked_phrase(tokens, verb + 1, end).head;
    }
    // With no verb, the phrase is read from the start only when the question begins with a word
    // that is not an opener.
    if (tokens.empty() || tokens[0].kind != TokenKind::Word || is_opener_word(tokens[0].lower)) return {};
    return read_asked_phrase(tokens, 0, end).head;
}

WordSet content_word_set(std::string_view text) {
    WordSet set;
    for (std::string& w : text_words(text)) {
        // Words need at least three characters and no hyphen; the list-noun test here runs on the
        // word as text_words gives it.
        if (char_count(w) >= 3 && w.find('-') == std::string::npos && !is_list_noun(w)) string_set_insert(set, std::move(w));
    }
    return set;
}

void insert_content_word(WordSet& set, std::string_view word) {
    // Stop-word and list-noun tests run on the canonical form, not on the given spelling.
    std::string c = canonical_word(word);
    if (is_stop_word(c) || is_list_noun(c)) return;
    string_set_insert(set, std::move(c));
}

// Order and repeats of the input words are kept; only short, stop, list-noun and already-known
// words are dropped.
std::vector<std::string> content_words_not_in(std::vector<std::string> words, const WordSet& set) {
    std::vector<std::string> out;
    for (std::string& w : words) {
        if (char_count(w) < 3 || is_stop_word(w) || is_list_noun(w) || set.count(w)) continue;
        out.push_back(std::move(w));
    }
    return out;
}

std::vector<std::string> hyphen_parts(std::string_view text) {
    std::vector<std::string> out;
    // Empty pieces are kept, so the count of parts is always the count of hyphens plus one.
    for (const std::string& piece : split_pieces(text, '-', true)) out.push_back(canonical_word(piece));
    return out;
}

WordSet input_word_set(const InputSpec& input) {
    WordSet set;
    for (std::string& w : text_words(input.meaning)) string_set_insert(set, std::move(w));
    for (const std::string& piece : split_pieces(lower_text(input.symbol), '_', false)) {
        string_set_insert(set, canonical_word(piece));
    }
    return set;
}

bool capability_has_word(const std::vector<CapabilityRecord>& records, size_t index, std::string_view word) {
    // records.at throws std::out_of_range for an index past the end.
    for (const WordField& f : records.at(index).fields) {
        if (f.words.find(word) != f.words.end()) return true;
    }
    return false;
}

size_t count_common_words(const WordSet& a, const WordSet& b) {
    // The smaller set is scanned, so the cost depends on its size; the result is the number of
    // words in both sets.
    const WordSet& small = a.size() <= b.size() ? a : b;
    const WordSet& large = a.size() <= b.size() ? b : a;
    size_t n = 0;
    for (const std::string& w : small) n += large.count(w);
    return n;
}

std::vector<const InputSpec*> open_list_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given) {
    return open_inputs(inputs, given, {"edges", "vector", "matrix"});
}
std::vector<const InputSpec*> open_number_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given) {
    // An input with an empty type counts as a number input.
    return open_inputs(inputs, given, {"number", "integer", ""});
}
std::vector<const InputSpec*> open_choice_inputs(const std::vector<InputSpec>& inputs, const GivenValues& given) {
    return open_inputs(inputs, given, {"choice"});
}

InputValue clone_input_value(const InputValue& value) { return value; }

std::vector<InputEntry> clone_inputs(std::span<const InputEntry> inputs) {
    std::vector<InputEntry> out;
    out.reserve(inputs.size());
    for (const InputEntry& e : inputs) out.push_back(InputEntry{e.name, clone_input_value(e.value)});
    return out;
}

// ---------------------------------------------------------------------------
// Target reader
// ---------------------------------------------------------------------------

std::optional<std::string> read_target(const Procedure& procedure, const std::vector<QuestionToken>& tokens) {
    // 1. Candidate words from the asked phrase.
    std::vector<std::string> candidates;
    // Each head word contributes its canonical form and, when hyphenated, the canonical form of
    // each piece; stop words and list nouns are dropped, and repeats are kept.
    for (const std::string& head : asked_head_words(tokens)) {
        std::vector<std::string> forms = {canonical_word(head)};
        if (head.find('-') != std::string::npos) {
            for (const std::string& piece : split_pieces(head, '-', false)) forms.push_back(canonical_word(piece));
        }
        for (std::string& f : forms) {
            if (!is_stop_word(f) && !is_list_noun(f)) candidates.push_back(std::move(f));
        }
    }
    const std::vector<OutputSpec>& outputs = procedure.outputs;

    // 3. The key word.
    std::optional<std::string> key;
    // A lone candidate is the key whatever its length; otherwise the last candidate of at least
    // two characters is. Candidates ["x", "y"] give no key, and the reader falls through to the
    // word count over the question.
    if (candidates.size() == 1) {
        key = candidates[0];
    } else {
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            if (char_count(*it) >= 2) {
                key = *it;
                break;
            }
        }
    }

    if (key) {
        // 2, 4. The outputs that name the key word.
        std::vector<WordSet> words;
        words.reserve(outputs.size());
        for (const OutputSpec& o : outputs) words.push_back(output_words(o, false));
        std::vector<size_t> kept;
        // An output names the key when the last head word of its meaning, or any "_" piece of its
        // symbol, canonicalizes to the key.
        for (size_t k = 0; k < outputs.size(); ++k) {
            const std::vector<std::string> head = phrase_head_of(outputs[k].meaning);
            bool names = !head.empty() && canonical_word(head.back()) == *key;
            for (const std::string& piece : split_pieces(lower_text(outputs[k].symbol), '_', true)) {
                if (names) break;
                names = canonical_word(piece) == *key;
            }
            if (names) kept.push_back(k);
        }
        // If no output names the key, every output is considered.
        if (kept.empty()) {
            for (size_t k = 0; k < outputs.size(); ++k) kept.push_back(k);
        }
        // 5. Counting the candidate words each output holds.
        size_t best = 0;
        size_t best_rows = 0;
        const OutputSpec* best_output = nullptr;
        bool rows = false;
        // Only outputs whose words hold the key compete; each scores how many candidates it holds,
        // and a repeated candidate counts each time. With candidates ["max", "stress"], an output
        // with {max, stress} scores 2 and beats one with {stress} at 1; a tie for the top score
        // gives no target.
        for (size_t k : kept) {
            if (!words[k].count(*key)) continue;
            size_t count = 0;
            for (const std::string& c : candidates) count += words[k].count(c);
            if (!rows || count > best) {
                best = count;
                best_rows = 1;
                best_output = &outputs[k];
            } else if (count == best) {
                ++best_rows;
            }
            rows = true;
        }
        // Reached only when at least one considered output holds the key; otherwise the
        // procedure's name is tried.
        if (rows) {
            if (best_rows == 1) return best_output->symbol;
            return std::nullopt;
        }
        // 6. The procedure's name.
        const std::vector<std::string> head = phrase_head_of(procedure.name);
        // When the procedure's name ends in the key, the primary output is chosen if it is among
        // the outputs, else the sole output.
        if (!head.empty() && canonical_word(head.back()) == *key && !outputs.empty()) {
            for (const OutputSpec& o : outputs) {
                if (o.symbol == procedure.primary) return procedure.primary;
            }
            if (outputs.size() == 1) return outputs[0].symbol;
        }
        // A key that matches neither an output nor the name gives no target; the question-word
        // count below is used only when there is no key.
        return std::nullopt;
    }

    // 7. The question's words from the verb to the sentence end.
    const auto [verb, end] = find_question_verb(tokens);
    WordSet said;
    // Words from the verb up to the sentence end, canonical and without stop words or list nouns,
    // are matched against each output's words without its "_" pieces.
    for (size_t i = verb; i < end && i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Word) continue;
        std::string c = canonical_word(without_apostrophes(tokens[i].lower));
        if (!is_stop_word(c) && !is_list_noun(c)) string_set_insert(said, std::move(c));
    }
    std::vector<std::pair<size_t, const OutputSpec*>> counts;
    for (const OutputSpec& o : outputs) counts.emplace_back(count_common_words(output_words(o, true), said), &o);
    if (counts.empty()) return std::nullopt;
    // A single output is chosen only when it shares at least one word with the question.
    if (counts.size() == 1) return counts[0].first > 0 ? std::optional<std::string>(counts[0].second->symbol) : std::nullopt;
    // The stable sort keeps outputs in declared order within a score; the winner must share some
    // word and lead the second strictly, so a tie gives no target.
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (counts[0].first > 0 && counts[0].first > counts[1].first) return counts[0].second->symbol;
    return std::nullopt;
}

}  // namespace qv
