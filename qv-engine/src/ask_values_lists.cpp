// Lists, vectors, matrices and edges: every list the question states (a
// bracketed literal, a parenthesised group, a plain run "3, 5, 8 and 13")
// is taken off the number phase and placed on an open list input, by the
// words before it when there is a real choice, otherwise in order. The unit
// written after a placed list ("[0.05, 0.1] K/W") is marked as a unit.
#include "ask_context.hpp"
#include "ask_values_state.hpp"
#include "num.hpp"

namespace qv {

namespace {

// A plain run needs at least 3 numbers, so "3 and 5" stays with the number phase.
constexpr size_t kLeastRun = 3;
constexpr size_t kMostRun = 2000;
// The ratio passed to assign_by_scores when lists are placed by the words before them.
constexpr float kListRatio = 1.25f;

// start and last are the first and last token of the list; for a group token they are equal.
struct StatedList {
    JsonValue value;
    size_t start = 0;
    size_t last = 0;  // the list's last token
};

// Depth follows only the first item at each level: [[1,2],[3,4]] gives 2, [] gives 1, [1,[2]]
// gives 1, and a non-array gives 0.
size_t list_depth(const JsonValue& v) {
    if (!v.is_array()) return 0;
    size_t depth = 1;
    const JsonValue* level = &v;
    while (!level->items.empty() && level->items[0].is_array()) {
        ++depth;
        level = &level->items[0];
    }
    return depth;
}

// A vector takes depth 1; a matrix or edges take depth 2.
bool fits(const InputSpec& input, size_t depth) {
    if (input.type == "vector") return depth == 1;
    if (input.type == "matrix" || input.type == "edges") return depth == 2;
    return false;
}

bool is_list_type(const std::string& type) { return type == "edges" || type == "vector" || type == "matrix"; }

// The plain run of numbers that starts at the Number token `first`; the
// indices of its numbers.
std::vector<size_t> plain_run(const MatchState& s, size_t first) {
    const std::vector<QuestionToken>& tokens = s.tokens;
    std::vector<size_t> run{first};
    // Each step takes ", n", "and n" or ", and n". "and" ends the run after its number, and a used
    // or non-Number token stops it. Example: "3, 5, 8 and 13" gives four indices, while "3, 5 and
    // 7, 9" stops before 7 at the comma check, leaving a run of 2, which is too short to be a
    // list.
    while (run.size() < kMostRun) {
        size_t p = run.back() + 1;
        bool joined = false;
        bool final_one = false;
        if (p < tokens.size() && tokens[p].text == ",") {
            ++p;
            joined = true;
        }
        if (p < tokens.size() && tokens[p].lower == "and") {
            ++p;
            if (p + 1 < tokens.size() && tokens[p + 1].text == ",") break;  // "3, 5 and 7, 9"
            joined = true;
            final_one = true;
        }
        if (!joined) break;
        if (p >= tokens.size() || tokens[p].kind != TokenKind::Number || s.used_tokens[p]) break;
        run.push_back(p);
        if (final_one) break;
    }
    return run;
}

JsonValue run_array(const MatchState& s, const std::vector<size_t>& run) {
    std::vector<JsonValue> items;
    items.reserve(run.size());
    for (size_t p : run) items.push_back(json_from_f64(s.tokens[p].value));
    return json_array(std::move(items));
}

// Placing a list overwrites any given value of the input and marks the unit written after the
// list's last token.
void place(MatchState& s, const InputSpec& input, StatedList& list) {
    s.given_values[input.symbol] = input_json(std::move(list.value));
    mark_unit_after_list(s, list.last);
}

}  // namespace

// The unit tokens are marked used and as units, so the number phase does not place them and the
// foreign word check skips them.
void mark_unit_after_list(MatchState& s, size_t last) {
    const std::optional<UnitReading> u = read_unit_after(s.tokens, last);
    if (!u) return;
    for (size_t k = 1; k <= u->token_count; ++k) {
        s.used_tokens[last + k] = 1;
        s.unit_tokens[last + k] = 1;
    }
}

// Groups are always taken as lists, but plain runs only when the procedure has a list input.
void place_lists(MatchState& s) {
    const std::vector<QuestionToken>& tokens = s.tokens;
    bool list_inputs = false;
    for (const InputSpec& in : s.procedure.inputs) list_inputs = list_inputs || is_list_type(in.type);
    size_t paren_groups = 0;
    for (const QuestionToken& t : tokens)
        if (t.kind == TokenKind::Group && !t.text.empty() && t.text[0] == '(') ++paren_groups;

    std::vector<StatedList> stated;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (s.used_tokens[i]) continue;
        const QuestionToken& t = tokens[i];
        if (t.kind == TokenKind::Group) {
            // With two or more parenthesised groups, each unused one adds this doubt.
            if (!t.text.empty() && t.text[0] == '(' && paren_groups >= 2)
                s.candidate.doubt.push_back("points written as pairs are read only by a documented form");
            std::optional<JsonValue> v = read_number_list(t.text);
            if (!v) {
                s.candidate.doubt.push_back("a list that is not a list of numbers");
            } else {
                stated.push_back(StatedList{std::move(*v), i, i});
            }
            // The group is marked used even when it is unreadable, so no later phase reads inside
            // it.
            s.used_tokens[i] = 1;
        } else if (t.kind == TokenKind::Number && list_inputs) {
            const std::vector<size_t> run = plain_run(s, i);
            if (run.size() < kLeastRun) continue;
            for (size_t p : run) s.used_tokens[p] = 1;
            stated.push_back(StatedList{run_array(s, run), i, run.back()});
            // The loop resumes after the run, so its inner numbers are not read again as new runs.
            i = run.back();
        }
    }
    if (stated.empty()) return;

    const std::vector<const InputSpec*> open = open_list_inputs(s.procedure.inputs, s.given_values);
    // Scoring is used only with at least two lists and two open inputs. Each row is a list and
    // each column an open input, scored by the overlap of the words before the list with the
    // input's words, and zero when the depth does not fit. The words decide only when every list
    // gets paired; otherwise a doubt is added if any score was positive, and the lists fall
    // through to the in-order placement.
    if (stated.size() >= 2 && open.size() >= 2) {
        std::vector<WordSet> words;
        words.reserve(open.size());
        for (const InputSpec* in : open) words.push_back(input_word_set(*in));
        std::vector<std::vector<float>> table;
        bool any = false;
        for (const StatedList& l : stated) {
            const std::vector<ContextWord> ctx = context_words(tokens, l.start, 0);
            const size_t depth = list_depth(l.value);
            std::vector<float> row(open.size(), 0.0f);
            for (size_t c = 0; c < open.size(); ++c) {
                if (depth != 0 && fits(*open[c], depth)) row[c] = context_overlap(ctx, words[c], s.index.term_weights);
                any = any || row[c] > 0.0f;
            }
            table.push_back(std::move(row));
        }
        const Assignment a = assign_by_scores(table, kListRatio);
        if (a.pairs.size() == stated.size()) {
            for (const auto& [row, col] : a.pairs) place(s, *open[col], stated[row]);
            return;
        }
        if (any) s.candidate.doubt.push_back("which list is which is not clear from the words before them");
    }

    // In order: each list to the next input that fits; an optional input
    // that does not fit is passed over, a required one stops the search.
    size_t q = 0;
    // Example: open inputs [A vector optional, B matrix required] and a list of depth 2. A does
    // not fit and is optional, so it is passed over and B takes the list. A list with no input
    // left counts as unread.
    for (StatedList& l : stated) {
        const size_t depth = list_depth(l.value);
        bool taken = false;
        for (size_t k = q; k < open.size(); ++k) {
            if (fits(*open[k], depth)) {
                place(s, *open[k], l);
                q = k + 1;
                taken = true;
                break;
            }
            if (open[k]->required) {
                q = k;
                break;
            }
            q = k + 1;
        }
        if (!taken) ++s.candidate.unread;
    }
}

}  // namespace qv
