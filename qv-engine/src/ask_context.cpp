// Context words and score assignment: see ask_context.hpp.
#include "ask_context.hpp"

#include <cmath>

namespace qv {

namespace {

// Only Word tokens raise the count, so symbols passed over inside a side use none of its six or
// three places.
constexpr size_t kWordsBefore = 6;
constexpr size_t kWordsAfter = 3;

// A number or group starts another stated value, and sentence punctuation or "and" ends a clause;
// any other symbol returns false and is passed over.
bool ends_context(const QuestionToken& t) {
    if (t.kind == TokenKind::Number || t.kind == TokenKind::Group) return true;
    if (t.kind == TokenKind::Symbol && t.text.size() == 1 && std::string_view(".?!;,").find(t.text[0]) != std::string_view::npos)
        return true;
    return t.lower == "and";
}

// Apostrophes are removed before canonical_word, so "load's" is looked up as "loads"; the
// stop-word test runs on the canonical form.
void add_piece(std::vector<ContextWord>& out, std::string_view piece, float weight) {
    std::string clean;
    clean.reserve(piece.size());
    for (char c : piece)
        if (c != '\'') clean.push_back(c);
    std::string c = canonical_word(clean);
    if (is_stop_word(c)) return;
    out.push_back(ContextWord{std::move(c), weight});
}

// The whole word, then each piece between '-' (empty pieces included).
void add_word_entries(std::vector<ContextWord>& out, std::string_view lower, float weight) {
    // A word without '-' comes out twice, whole and as its only piece; context_overlap scores just
    // the first entry of each word. "cut-off" gives "cut-off", "cut" and "off".
    add_piece(out, lower, weight);
    size_t from = 0;
    while (true) {
        const size_t dash = lower.find('-', from);
        add_piece(out, lower.substr(from, dash == std::string_view::npos ? std::string_view::npos : dash - from), weight);
        if (dash == std::string_view::npos) break;
        from = dash + 1;
    }
}

}  // namespace

std::vector<ContextWord> context_words(const std::vector<QuestionToken>& tokens, size_t start, size_t extra) {
    std::vector<ContextWord> out;
    size_t counted = 0;
    // The i > 0 test stops at token 0 without wrapping the unsigned index; the first two words
    // found get 1.0 and the next four 0.8.
    for (size_t i = start; i > 0 && counted < kWordsBefore; --i) {
        const QuestionToken& t = tokens[i - 1];
        if (ends_context(t)) break;
        if (t.kind != TokenKind::Word) continue;
        ++counted;
        add_word_entries(out, t.lower, counted <= 2 ? 1.0f : 0.8f);
    }
    counted = 0;
    // Reading begins at the first token past the span: start 4 with extra 1 reads from token 6.
    for (size_t i = start + extra + 1; i < tokens.size() && counted < kWordsAfter; ++i) {
        const QuestionToken& t = tokens[i];
        if (ends_context(t)) break;
        if (t.kind != TokenKind::Word) continue;
        ++counted;
        add_word_entries(out, t.lower, counted == 1 ? 1.5f : 0.5f);
    }
    return out;
}

float context_overlap(const std::vector<ContextWord>& context, const WordSet& words, const TermWeights& term_weights) {
    if (context.empty() || words.empty()) return 0.0f;
    float sum = 0.0f;
    std::vector<const std::string*> counted;
    for (const ContextWord& c : context) {
        if (words.find(c.word) == words.end()) continue;
        bool seen = false;
        for (const std::string* s : counted)
            if (*s == c.word) seen = true;
        if (seen) continue;
        counted.push_back(&c.word);
        float t = 1.0f;
        if (!term_weights.empty()) {
            const auto it = term_weights.find(c.word);
            // Term weights under 0.5 count as 0.5: a term weight of 0.2 on an after-word of weight
            // 1.5 adds 0.75.
            if (it != term_weights.end()) t = it->second < 0.5f ? 0.5f : it->second;
        }
        sum += t * c.weight;
    }
    return sum;
}

Assignment assign_by_scores(const std::vector<std::vector<float>>& table, float ratio) {
    Assignment a;
    const size_t rows = table.size();
    const size_t cols = rows == 0 ? 0 : table[0].size();
    std::vector<uint8_t> row_closed(rows, 0), row_blocked(rows, 0), col_closed(cols, 0), col_blocked(cols, 0);
    if (rows != 0 && cols != 0) {
        // Each pass pairs a row with a column or blocks one of them, and none of these happens
        // twice, so rows + cols passes settle every cell.
        for (size_t pass = 0; pass < rows + cols; ++pass) {
            bool found = false;
            size_t br = 0, bc = 0;
            // Starting at 0 with a strict test, only positive scores are ever paired, and ties go
            // to the first cell in row-major order.
            float best = 0.0f;
            for (size_t r = 0; r < rows; ++r) {
                if (row_closed[r] || row_blocked[r]) continue;
                for (size_t c = 0; c < cols; ++c) {
                    if (col_closed[c] || col_blocked[c]) continue;
                    const float s = table[r][c];
                    if (s > best) {  // NaN never compares greater
                        best = s;
                        br = r;
                        bc = c;
                        found = true;
                    }
                }
            }
            if (!found) break;
            // Rivals include cells whose row or column is already closed or blocked.
            float row_rival = 0.0f;
            for (size_t c = 0; c < cols; ++c)
                if (c != bc && table[br][c] > row_rival) row_rival = table[br][c];
            float col_rival = 0.0f;
            for (size_t r = 0; r < rows; ++r)
                if (r != br && table[r][bc] > col_rival) col_rival = table[r][bc];
            // With best 2.0, a rival of 1.5 and ratio 1.5, the rival becomes 2.25 and the row is
            // blocked; at ratio 1.2 it becomes 1.8 and the pair is made.
            row_rival *= ratio;
            col_rival *= ratio;
            // When both rivals win, only the row is blocked and its column stays open to other
            // rows.
            if (best < row_rival) {
                row_blocked[br] = 1;
            } else if (best < col_rival) {
                col_blocked[bc] = 1;
            } else {
                row_closed[br] = 1;
                col_closed[bc] = 1;
                a.pairs.emplace_back(br, bc);
            }
        }
    }
    // Blocked rows and columns were never closed, so they are reported open too.
    for (size_t r = 0; r < rows; ++r)
        if (!row_closed[r]) a.open_rows.push_back(r);
    for (size_t c = 0; c < cols; ++c)
        if (!col_closed[c]) a.open_columns.push_back(c);
    return a;
}

}  // namespace qv
