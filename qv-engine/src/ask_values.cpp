// The value matcher's frame, its choice inputs and its completion: see
// ask_values.hpp.
#include "ask_values.hpp"

#include "ask_values_state.hpp"
#include "units.hpp"

#include <cmath>

namespace qv {

// Looks the input's kind name up in the model's kinds, giving null when the model has no kind of
// that name.
const Kind* input_kind(const MatchState& s, const InputSpec& input) {
    const auto it = s.model.kinds.find(input.kind);
    return it == s.model.kinds.end() ? nullptr : &it->second;
}

// An unknown kind (null) counts as not dimensioned, the same as a dimensionless one.
bool kind_dimensioned(const Kind* kind) { return kind != nullptr && !is_dimensionless(kind->dim); }

namespace {

// ln(1 + R / 15) in 32-bit floats: the words at most 15 capabilities hold.
float significance_threshold(size_t records) {
    const float r = static_cast<float>(records);
    // The division and addition run in float and only the logarithm in double; for example, 150
    // records give ln(11) ≈ 2.398, and 0 records give ln(1) = 0.
    return static_cast<float>(std::log(static_cast<double>(r / 15.0f + 1.0f)));
}

// Phase 5: a choice input whose one choice is written as a run of the
// question's words takes that choice.
void place_choices(MatchState& s, const std::vector<std::string>& words) {
    // Only inputs without a value yet are tried, so a choice already placed by an earlier phase is
    // never overwritten.
    for (const InputSpec* input : open_choice_inputs(s.procedure.inputs, s.given_values)) {
        const std::string* written = nullptr;
        size_t count = 0;
        for (const std::string& choice : input->choices) {
            const std::vector<std::string> cw = phrase_words(choice);
            // A choice with no words, or more words than the question has, can never be found as a
            // run.
            if (cw.empty() || cw.size() > words.size()) continue;
            bool found = false;
            // Every start position is tried until the first full match; words are whole words, so
            // a choice "directed" does not match a question word "undirected".
            for (size_t at = 0; at + cw.size() <= words.size() && !found; ++at) {
                size_t k = 0;
                while (k < cw.size() && words[at + k] == cw[k]) ++k;
                found = k == cw.size();
            }
            if (found) {
                if (count == 0) written = &choice;
                ++count;
            }
        }
        // With exactly one written choice it becomes the value; with two or more the input stays
        // open and only a doubt is added; with none it stays open silently.
        if (count == 1) {
            s.given_values[input->symbol] = input_text(*written);
        } else if (count > 1) {
            s.candidate.doubt.push_back("several values of " + input->symbol + " are written");
        }
    }
}

// Phase 6: inputs in the procedure's order, required ones without a value
// in needs, and a doubt for an optional input the question talks about.
void complete(MatchState& s) {
    for (const InputSpec& input : s.procedure.inputs) {
        auto it = s.given_values.find(input.symbol);
        if (it != s.given_values.end()) {
            // The value is moved out and its entry erased, so only values for symbols that are not
            // among the inputs remain in given_values.
            s.candidate.inputs.push_back(InputEntry{input.symbol, std::move(it->second)});
            s.given_values.erase(it);
            continue;
        }
        if (input.required) {
            s.candidate.needs.push_back(input.symbol);
            continue;
        }
        if (input.type == "choice") continue;
        for (const std::string& w : text_words(input.meaning)) {
            if (is_list_noun(w)) continue;
            if (s.question_word_set.find(w) == s.question_word_set.end()) continue;
            const auto tw = s.index.term_weights.find(w);
            // The `!(>=)` form also rejects a NaN weight, and the break limits each input to one
            // doubt.
            if (tw == s.index.term_weights.end() || !(tw->second >= s.significance_threshold)) continue;
            s.candidate.doubt.push_back("the question mentions '" + w + "' of the optional input " + input.symbol +
                                        ", which is not read");
            break;
        }
    }
}

}  // namespace

ReadingCandidate read_candidate_values(const Model& model, const QuestionIndex& index, const Procedure& procedure,
                                       const std::vector<QuestionToken>& tokens) {
    MatchState s{model, index, procedure, tokens, {}, {}, {}, {}, {}, {}, 0.0f, index.records.size()};
    s.candidate.key = procedure.key;
    s.used_tokens.assign(tokens.size(), 0);
    s.unit_tokens.assign(tokens.size(), 0);
    const std::vector<std::string> words = token_words(tokens);
    for (const std::string& w : words) string_set_insert(s.question_word_set, canonical_word(w));
    s.significance_threshold = significance_threshold(index.records.size());
    for (size_t r = 0; r < index.records.size(); ++r) {
        if (index.records[r].key == procedure.key) {
            s.record = r;
            break;
        }
    }

    // The order matters: the placing phases fill given_values, complete moves them into the
    // candidate, and only then do the checks run on the finished candidate.
    if (tokens.size() > 2) place_explicit_assignments(s);
    place_lists(s);
    place_numbers(s);
    place_choices(s, words);
    complete(s);
    check_target(s);
    check_foreign_words(s);
    check_siblings(s);
    check_asked_phrase(s);
    check_of_phrase(s);
    return std::move(s.candidate);
}

}  // namespace qv
