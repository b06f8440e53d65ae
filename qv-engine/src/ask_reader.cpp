// The question reader: see ask_reader.hpp.
#include "ask_reader.hpp"

#include "ask_documented.hpp"
#include "ask_formulas.hpp"
#include "ask_reader_words.hpp"
#include "ask_values.hpp"
#include "engine.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// The message for a documented question that has no capability key.
constexpr std::string_view kNotAnswered =
    "This documented question is not answered by the package: see the capability's guide for what it computes.";


struct DocumentedMatch {
    // Points into index.documented, so the index must outlive the match.
    const DocumentedQuestion* question = nullptr;
    std::vector<InputEntry> inputs;
};

// Two matches read the same only if they have the same target and the same input names in the same
// order. Their values must also be equal as JSON, compared in any order.
bool same_reading(const DocumentedMatch& a, const DocumentedMatch& b) {
    if (a.question->target != b.question->target) return false;
    if (a.inputs.size() != b.inputs.size()) return false;
    for (size_t k = 0; k < a.inputs.size(); ++k) {
        if (a.inputs[k].name != b.inputs[k].name) return false;
        if (!json_equal_any_order(input_value_to_json(a.inputs[k].value), input_value_to_json(b.inputs[k].value))) return false;
    }
    return true;
}

// A documented question with no key is labelled "!" plus its outcome. These labels are later
// removed from alternatives.
std::string label_of(const DocumentedQuestion& d) { return d.key.empty() ? "!" + d.outcome : d.key; }

// Writes the engine's answer as text and parses it back into a JsonValue. If the text does not
// parse, a logic_error is thrown.
JsonValue engine_answer_json(const SolveAnswer& answer) {
    std::string text;
    write_answer_json(answer, text);
    Result<JsonValue> parsed = json_parse(text);
    if (!parsed.ok()) throw std::logic_error("the engine wrote an answer that does not read back");
    return std::move(parsed.value());
}

// A text quoted for a diagnostic line: quotes, backslashes and control
// characters escaped.
std::string debug_quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string debug_list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (size_t k = 0; k < texts.size(); ++k) {
        if (k) out += ", ";
        out += debug_quoted(texts[k]);
    }
    return out + "]";
}

void write_debug_lines(const std::vector<ReadingCandidate>& candidates) {
    const char* flag = std::getenv("QV_ASK_DEBUG");
    // Prints only when QV_ASK_DEBUG is exactly "1", one line each for at most the first 8
    // candidates, on stderr.
    if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
    for (size_t k = 0; k < candidates.size() && k < 8; ++k) {
        const ReadingCandidate& c = candidates[k];
        std::string line = c.key;
        // The key is padded to 40 columns so the scores line up.
        if (line.size() < 40) line.append(40 - line.size(), ' ');
        char score[64];
        std::snprintf(score, sizeof score, " score %7.3f", static_cast<double>(c.score));
        line += score;
        line += " complete ";
        line += candidate_complete(c) ? "true" : "false";
        line += " needs " + debug_list(c.needs);
        line += " unread " + std::to_string(c.unread);
        line += " doubt " + debug_list(c.doubt);
        line += " target ";
        line += c.target ? "Some(" + debug_quoted(*c.target) + ")" : std::string("None");
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

bool is_formula_key(const Model& model, std::string_view key) { return find_capability(model.formulas, key) != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// The answer object
// ---------------------------------------------------------------------------

void answer_set(JsonValue& answer, std::string_view key, JsonValue value) { json_set(answer, key, std::move(value)); }

// Removes only the first member with that key, moving the last member into its slot, so member
// order changes.
void answer_remove(JsonValue& answer, std::string_view key) {
    std::vector<JsonMember>& m = answer.members;
    for (size_t k = 0; k < m.size(); ++k) {
        if (m[k].key != key) continue;
        if (k + 1 != m.size()) m[k] = std::move(m.back());
        m.pop_back();
        return;
    }
}

// The base shape of an answer: capability and target are null and inputs is an empty object, for
// callers to overwrite.
JsonValue make_answer(std::string_view outcome, std::string_view message) {
    JsonValue a = json_object();
    answer_set(a, "outcome", json_string(std::string(outcome)));
    answer_set(a, "capability", json_null());
    answer_set(a, "inputs", json_object());
    answer_set(a, "target", json_null());
    answer_set(a, "message", json_string(std::string(message)));
    return a;
}

std::pair<std::string, std::string> describe_capability(const Model& model, std::string_view key) {
    // Formulas are searched before procedures. An unknown key gives an empty name and kind.
    if (const Formula* f = find_capability(model.formulas, key)) return {f->name, "formula"};
    if (const Procedure* p = find_capability(model.procedures, key)) return {p->name, "procedure"};
    return {};
}

JsonValue make_alternatives(const Model& model, const std::vector<std::string>& keys) {
    JsonValue out = json_array();
    for (const std::string& key : keys) {
        JsonValue entry = json_object();
        answer_set(entry, "capability", json_string(key));
        answer_set(entry, "name", json_string(describe_capability(model, key).first));
        out.items.push_back(std::move(entry));
    }
    return out;
}

// Builds the display fields and a request object that can be sent again. The request carries a
// target only for a formula that has one.
JsonValue write_ask_answer(const Model& model, const ReadingCandidate& candidate, std::string_view reading,
                           const JsonValue& alternatives) {
    const auto [name, kind] = describe_capability(model, candidate.key);
    const bool formula = kind == "formula";
    JsonValue inputs = json_object();
    for (const InputEntry& e : candidate.inputs) answer_set(inputs, e.name, input_value_to_json(e.value));
    const JsonValue target = candidate.target ? json_string(*candidate.target) : json_null();

    JsonValue a = json_object();
    answer_set(a, "capability", json_string(candidate.key));
    answer_set(a, "name", json_string(name));
    answer_set(a, "kind", json_string(kind));
    answer_set(a, "inputs", inputs);
    answer_set(a, "target", target);
    JsonValue request = json_object();
    answer_set(request, "key", json_string(candidate.key));
    answer_set(request, "inputs", std::move(inputs));
    answer_set(request, "target", formula && candidate.target ? target : json_null());
    answer_set(a, "request", std::move(request));
    answer_set(a, "reading", json_string(std::string(reading)));
    if (!alternatives.items.empty()) answer_set(a, "alternatives", alternatives);

    // An incomplete candidate is never solved: its outcome becomes needs-input and the message
    // lists its needs, unread count and doubts.
    if (!candidate_complete(candidate)) {
        std::vector<std::string> parts;
        if (!candidate.needs.empty()) parts.push_back("it needs: " + join_with(candidate.needs, ", "));
        if (candidate.unread > 0) parts.push_back(std::to_string(candidate.unread) + " stated value(s) could not be placed");
        parts.insert(parts.end(), candidate.doubt.begin(), candidate.doubt.end());
        JsonValue needs = json_array();
        for (const std::string& n : candidate.needs) needs.items.push_back(json_string(n));
        answer_set(a, "outcome", json_string(std::string(k_outcome_needs_input)));
        answer_set(a, "needs", std::move(needs));
        answer_set(a, "message", json_string("This looks like " + name + ", but the question could not be read completely (" +
                                             join_with(parts, "; ") +
                                             "). Check the inputs and solve it from the form."));
        return a;
    }
    // A procedure is solved without a target even when the candidate has read one.
    const std::optional<std::string> solve_target = formula ? candidate.target : std::nullopt;
    const SolveAnswer engine = solve(model, candidate.key, candidate.inputs, solve_target);
    answer_set(a, "outcome", json_string(engine.outcome));
    answer_set(a, "message", json_string(engine.outcome == k_outcome_solved ? name + "." : engine.message));
    answer_set(a, "answer", engine_answer_json(engine));
    return a;
}

// ---------------------------------------------------------------------------
// Choosing a reading
// ---------------------------------------------------------------------------

const std::array<std::string_view, 27> kNegationWords = {
    "no",        "not",      "nor",      "cant",     "dont",     "isnt",      "wont",         "omit",
    "never",     "arent",    "except",   "ignore",   "rather",   "cannot",    "doesnt",       "without",
    "neither",   "instead",  "neglect",  "ignoring", "shouldnt", "omitting",  "excluding",    "clockwise",
    "neglecting", "anticlockwise", "counterclockwise",
};

// Sorts by score descending, with ties broken by key in ascending order, so the order does not
// depend on input order.
void sort_candidates(std::vector<ReadingCandidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const ReadingCandidate& a, const ReadingCandidate& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.key < b.key;
    });
}

// Used only for procedures that have outputs and a target. Returns the canonical head words of the
// target output's meaning, or nothing if that head is empty.
std::optional<std::vector<std::string>> asked_meaning_words(const Model& model, const ReadingCandidate& candidate) {
    const Procedure* p = find_capability(model.procedures, candidate.key);
    if (p == nullptr || p->outputs.empty() || !candidate.target) return std::nullopt;
    for (const OutputSpec& o : p->outputs) {
        if (o.symbol != *candidate.target) continue;
        const std::vector<QuestionToken> tokens = tokenize_question(o.meaning);
        std::vector<std::string> words = read_asked_phrase(tokens, 0, tokens.size()).head;
        if (words.empty()) return std::nullopt;
        for (std::string& w : words) w = canonical_word(w);
        return words;
    }
    return std::nullopt;
}

bool equally_good(const Model& model, const ReadingCandidate& other, const ReadingCandidate& first) {
    // Within a factor of 1.2 counts as a rival: first 10 and other 8.4 give 10.08 ≥ 10. With the
    // same target, or the same asked meaning words, a factor of 2 is allowed, so 5 against 10 is
    // still a rival.
    if (other.score * 1.2f >= first.score) return true;
    if (other.target && first.target && *other.target == *first.target) return other.score * 2.0f >= first.score;
    const std::optional<std::vector<std::string>> mine = asked_meaning_words(model, other);
    if (!mine) return false;
    const std::optional<std::vector<std::string>> theirs = asked_meaning_words(model, first);
    if (!theirs || *theirs != *mine) return false;
    return other.score * 2.0f >= first.score;
}

std::vector<std::string> top_scored_keys(const std::vector<ScoredCapability>& scored, const QuestionIndex& index,
                                         size_t n) {
    std::vector<std::string> keys;
    // Keys of the first n scored capabilities, in the order given.
    for (size_t k = 0; k < scored.size() && k < n; ++k) keys.push_back(index.records[scored[k].capability].key);
    return keys;
}

namespace {

// The question's words for the negation test: token_words, except that a
// hyphenated word the index's vocabulary holds whole ("no-load") stays one
// word, so a term of the model is not read as a negation; "counter-clockwise",
// no word of the model, still splits.
std::vector<std::string> negation_test_words(const std::vector<QuestionToken>& tokens, const QuestionIndex& index) {
    std::vector<std::string> words;
    for (const QuestionToken& t : tokens) {
        if (t.kind != TokenKind::Word) continue;
        if (t.lower.find('-') != std::string::npos) {
            std::string whole;
            for (char c : t.lower)
                if (c != '\'') whole.push_back(c);
            // The whole hyphenated word, without apostrophes, is kept only when its canonical form
            // is a term of the index.
            if (index.term_weights.find(canonical_word(whole)) != index.term_weights.end()) {
                words.push_back(std::move(whole));
                continue;
            }
        }
        // Wraps the single token in a vector so that token_words does the usual splitting.
        std::vector<QuestionToken> one{t};
        for (std::string& w : token_words(one)) words.push_back(std::move(w));
    }
    return words;
}

}  // namespace

JsonValue choose_reading(const Model& model, const QuestionIndex& index, std::vector<ReadingCandidate> candidates,
                         const std::vector<QuestionToken>& tokens, const std::vector<ScoredCapability>& scored,
                         const std::vector<std::string>& question_notes) {
    sort_candidates(candidates);
    // Only the first negation word found adds a doubt, the same one to every candidate.
    for (const std::string& w : negation_test_words(tokens, index)) {
        if (std::find(kNegationWords.begin(), kNegationWords.end(), w) == kNegationWords.end()) continue;
        for (ReadingCandidate& c : candidates) {
            c.doubt.push_back("the word '" + w + "' changes the meaning in a way this reader does not read");
        }
        break;
    }
    // If any complete formula candidate exists, every procedure candidate is dropped.
    if (!model.formulas.empty() && !candidates.empty()) {
        const auto formula_complete = std::find_if(candidates.begin(), candidates.end(), [&](const ReadingCandidate& c) {
            return candidate_complete(c) && is_formula_key(model, c.key);
        });
        if (formula_complete != candidates.end()) {
            std::erase_if(candidates, [&](const ReadingCandidate& c) { return !is_formula_key(model, c.key); });
        }
    }
    // The debug lines show the candidates after negation doubts and formula filtering.
    write_debug_lines(candidates);

    if (candidates.empty()) {
        const std::string detail = question_notes.empty() ? std::string() : " (" + join_with(question_notes, "; ") + ")";
        JsonValue a = make_answer(k_outcome_out_of_scope, "No capability of this model reads this question" + detail +
                                                              ". Search the capabilities, or use a documented example.");
        // With no candidate, up to 4 of the best-scored capabilities are offered as alternatives.
        answer_set(a, "alternatives", make_alternatives(model, top_scored_keys(scored, index, 4)));
        return a;
    }
    // top has the highest score and may be incomplete. first is the highest-ranked complete
    // candidate.
    const ReadingCandidate& top = candidates.front();
    const auto first = std::find_if(candidates.begin(), candidates.end(), candidate_complete);
    if (first == candidates.end()) {
        std::vector<std::string> keys;
        // No candidate is complete: top is written with its needs, and up to 4 other candidates
        // with a different key become alternatives.
        for (size_t k = 1; k < candidates.size() && keys.size() < 4; ++k) {
            if (candidates[k].key != top.key) keys.push_back(candidates[k].key);
        }
        return write_ask_answer(model, top, "reader", make_alternatives(model, keys));
    }
    std::vector<const ReadingCandidate*> rivals;
    for (auto it = first + 1; it != candidates.end(); ++it) {
        // Rivals are later complete candidates that are equally good compared with first.
        if (candidate_complete(*it) && equally_good(model, *it, *first)) rivals.push_back(&*it);
    }
    if (rivals.empty()) {
        // Without rivals, first is answered when it is top's key or first's score times 1.5 beats
        // top's. Top 9 and first 7 give 10.5 > 9, so first is answered. Top 9 and first 5 give
        // 7.5, so the answer is ambiguous between the two.
        if (top.key == first->key || first->score * 1.5f > top.score) {
            return write_ask_answer(model, *first, "reader", json_array());
        }
        JsonValue a = write_ask_answer(model, top, "reader", make_alternatives(model, {first->key}));
        answer_set(a, "outcome", json_string(std::string(k_outcome_ambiguous)));
        // An ambiguous answer keeps no engine answer.
        answer_remove(a, "answer");
        answer_set(a, "message", json_string("This could be " + describe_capability(model, top.key).first + " or " +
                                             describe_capability(model, first->key).first + ": choose one."));
        return a;
    }
    std::vector<std::string> rival_keys;
    for (const ReadingCandidate* r : rivals) rival_keys.push_back(r->key);
    // The message lists first's key and then every rival key.
    std::vector<std::string> all_keys = {first->key};
    all_keys.insert(all_keys.end(), rival_keys.begin(), rival_keys.end());
    JsonValue a = write_ask_answer(model, *first, "reader", make_alternatives(model, rival_keys));
    answer_set(a, "outcome", json_string(std::string(k_outcome_ambiguous)));
    answer_remove(a, "answer");
    answer_set(a, "message", json_string("This question can be read by several capabilities (" + join_with(all_keys, ", ") +
                                         "): choose one."));
    return a;
}

// ---------------------------------------------------------------------------
// The entry
// ---------------------------------------------------------------------------

std::vector<VariantList> question_words(const std::vector<QuestionToken>& tokens, size_t start, size_t end) {
    std::vector<VariantList> words;
    WordSet taken;
    // Word tokens in [start, end), without apostrophes, made canonical. Stop words and repeated
    // words are skipped, and at most kMaxQuestionWords are kept, each as a single variant of
    // weight 1.0.
    for (size_t i = start; i < end && i < tokens.size() && words.size() < kMaxQuestionWords; ++i) {
        if (tokens[i].kind != TokenKind::Word) continue;
        std::string w;
        for (char c : tokens[i].lower) {
            if (c != '\'') w.push_back(c);
        }
        std::string c = canonical_word(w);
        if (is_stop_word(c) || string_set_insert(taken, c)) continue;
        words.push_back({WordVariant{std::move(c), 1.0f}});
    }
    return words;
}

JsonValue ask_question(const Model& model, std::string_view question) {
    // Length in characters is checked before tokenizing.
    if (char_count(question) > kMaxAskChars) {
        return make_answer(k_outcome_invalid_input,
                           "The question is longer than " + std::to_string(kMaxAskChars) + " characters.");
    }
    const std::vector<QuestionToken> tokens = tokenize_question(question);
    if (tokens.size() >= kMaxQuestionTokens) return make_answer(k_outcome_invalid_input, "The question is too long to read.");
    if (tokens.empty()) {
        return make_answer(k_outcome_unrecognized_format, "Type a question, e.g. one of the documented examples.");
    }
    // Holding the shared pointer keeps the index alive for the whole call, which keeps the
    // DocumentedMatch pointers valid.
    const std::shared_ptr<const QuestionIndex> shared = question_index(model);
    const QuestionIndex& index = *shared;
    // Documented matching and word scoring use only the span after the lead phrases. read_target
    // and the candidate readers see all tokens.
    const auto [start, end] = skip_lead_phrases(tokens);
    const std::vector<QuestionToken> span(tokens.begin() + static_cast<std::ptrdiff_t>(start),
                                          tokens.begin() + static_cast<std::ptrdiff_t>(end));

    // The documented road.
    std::vector<DocumentedMatch> matches;
    for (const DocumentedQuestion& d : index.documented) {
        if (std::optional<std::vector<InputEntry>> inputs = match_documented_question(d, span)) {
            matches.push_back({&d, std::move(*inputs)});
            // Matching stops after kMaxDocumentedMatches matches.
            if (matches.size() == kMaxDocumentedMatches) break;
        }
    }
    if (!matches.empty()) {
        std::vector<std::string> labels;
        for (const DocumentedMatch& m : matches) labels.push_back(label_of(*m.question));
        sort_strings(labels);
        dedup_sorted_strings(labels);
        // There is one reading only if all matches share one label and each reads the same as the
        // first.
        bool one_reading = labels.size() == 1;
        for (size_t k = 1; k < matches.size() && one_reading; ++k) one_reading = same_reading(matches[k], matches[0]);
        if (one_reading) {
            const DocumentedQuestion& d = *matches[0].question;
            if (!d.key.empty()) {
                ReadingCandidate c;
                c.key = d.key;
                c.inputs = clone_inputs(matches[0].inputs);
                c.target = d.target;
                // For a procedure, the target is read again from the question, and nothing read
                // replaces the documented target with no target.
                if (const Procedure* p = find_capability(model.procedures, d.key)) c.target = read_target(*p, tokens);
                return write_ask_answer(model, c, "form", json_array());
            }
            // A documented question with no key answers with its own outcome, or
            // unrecognized-format when that is empty.
            JsonValue a = make_answer(d.outcome.empty() ? k_outcome_unrecognized_format : std::string_view(d.outcome),
                                      kNotAnswered);
            answer_set(a, "reading", json_string("form"));
            return a;
        }
        // Keyless labels are dropped, so only real capabilities are offered as alternatives.
        std::erase_if(labels, [](const std::string& l) { return l.starts_with("!"); });
        JsonValue a = make_answer(k_outcome_ambiguous,
                                  "This question matches documented questions of different capabilities, or reads its "
                                  "values differently: choose one.");
        answer_set(a, "alternatives", make_alternatives(model, labels));
        answer_set(a, "reading", json_string("form"));
        return a;
    }

    // The word road.
    const std::vector<VariantList> words = question_words(tokens, start, end);
    const std::vector<ScoredCapability> scored = score_capabilities(index, words);
    if (scored.empty()) {
        return make_answer(k_outcome_unrecognized_format,
                           "No capability of this model matches these words. Search the capabilities or use one of "
                           "the documented examples.");
    }
    std::vector<ReadingCandidate> candidates;
    std::vector<std::string> notes;
    // Formula candidates are read first, and their question notes are passed to every procedure
    // candidate and to choose_reading.
    if (!model.formulas.empty()) {
        FormulaReading formulas = read_formula_candidates(model, index, tokens, scored);
        candidates = std::move(formulas.candidates);
        notes = std::move(formulas.question_notes);
    }
    // Procedures scoring under 30% of the top score are not read: a top of 10 stops at the first
    // score below 3. The loop breaks there, so it relies on scored being ordered.
    const float threshold = scored.front().score * 0.3f;
    for (size_t k = 0; k < scored.size() && k < kMaxReadCandidates; ++k) {
        if (scored[k].score < threshold) break;
        const Procedure* p = find_capability(model.procedures, index.records[scored[k].capability].key);
        // Keys that are not procedures are skipped here, since formulas were read above.
        if (p == nullptr) continue;
        ReadingCandidate c = read_candidate_values(model, index, *p, tokens);
        c.score = scored[k].score + c.bonus;
        for (const std::string& note : notes) {
            // Only notes that begin "the wording" become doubts of procedure candidates.
            if (note.size() >= 11 && note.starts_with("the wording")) c.doubt.push_back(note);
        }
        candidates.push_back(std::move(c));
    }
    return choose_reading(model, index, std::move(candidates), tokens, scored, notes);
}

}  // namespace qv
