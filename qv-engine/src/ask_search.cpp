// Word variants, capability scoring and the capability search: see ask_search.hpp.
#include "ask_search.hpp"

#include "json.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {

namespace {

// Characters of a word taken by the edit distance.
constexpr size_t kEditCut = 40;
constexpr size_t kQueryChars = 200;
constexpr size_t kQueryWords = 12;
constexpr size_t kSnippetChars = 160;

struct CutChars {
    std::array<char32_t, kEditCut> c{};
    size_t n = 0;
};

void cut_chars(std::string_view s, CutChars& out) {
    out.n = 0;
    for (size_t i = 0; i < s.size() && out.n < kEditCut;) out.c[out.n++] = utf8_decode_at(s, i);
}

// Levenshtein distance of a and b, or max_distance + 1 as soon as a whole
// row exceeds max_distance.
size_t bounded_edit_distance(const CutChars& a, const CutChars& b, size_t max_distance) {
    std::array<size_t, kEditCut + 1> prev{};
    std::array<size_t, kEditCut + 1> row{};
    for (size_t j = 0; j <= b.n; ++j) prev[j] = j;
    for (size_t i = 1; i <= a.n; ++i) {
        row[0] = i;
        size_t smallest = row[0];
        for (size_t j = 1; j <= b.n; ++j) {
            const size_t diagonal = prev[j - 1] + (a.c[i - 1] == b.c[j - 1] ? 0 : 1);
            row[j] = std::min({row[j - 1] + 1, prev[j] + 1, diagonal});
            smallest = std::min(smallest, row[j]);
        }
        if (smallest > max_distance) return max_distance + 1;
        prev = row;
    }
    return prev[b.n];
}

bool by_score_then_key(const QuestionIndex& index, const ScoredCapability& a, const ScoredCapability& b) {
    if (a.score != b.score) return a.score > b.score;
    return index.records[a.capability].key < index.records[b.capability].key;
}

void sort_hits(const QuestionIndex& index, std::vector<ScoredCapability>& hits) {
    std::stable_sort(hits.begin(), hits.end(),
                     [&](const ScoredCapability& a, const ScoredCapability& b) { return by_score_then_key(index, a, b); });
}

float term_weight(const QuestionIndex& index, std::string_view word) {
    auto it = index.term_weights.find(word);
    return it == index.term_weights.end() ? 0.0f : it->second;
}

// The first max_chars characters of s, and whether anything was cut.
std::string_view first_chars(std::string_view s, size_t max_chars, bool& cut) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (count == max_chars) {
            cut = true;
            return s.substr(0, i);
        }
        ++count;
    }
    cut = false;
    return s;
}

void append_query_word_lists(const QuestionIndex& index, std::string_view w, bool is_prefix,
                             std::vector<VariantList>& lists) {
    if (is_stop_word(w) && !is_prefix) return;
    lists.push_back(word_variants(index.vocabulary, canonical_word(w), is_prefix));
    // A hyphenated word, or a key typed with underscores, also searches its
    // pieces as complete words.
    if (w.find_first_of("-_") == std::string_view::npos) return;
    size_t from = 0;
    while (from <= w.size()) {
        size_t to = w.find_first_of("-_", from);
        if (to == std::string_view::npos) to = w.size();
        std::string_view piece = w.substr(from, to - from);
        if (piece.size() >= 2) lists.push_back(word_variants(index.vocabulary, canonical_word(piece), false));
        from = to + 1;
    }
}

void append_hit_json(std::string& out, const CapabilityRecord& r, float score, const WordSet& variant_words) {
    out += "{\"key\":";
    json_quote_to(out, r.key);
    out += ",\"name\":";
    json_quote_to(out, r.name);
    out += ",\"kind\":";
    json_quote_to(out, r.kind);
    out += ",\"topic\":";
    json_quote_to(out, r.topic);
    out += ",\"score\":";
    out += search_score_text(score);
    const std::string* source = &r.method;
    for (size_t k = 0; k < r.texts.size() && source == &r.method; ++k) {
        for (const std::string& w : r.text_word_lists[k]) {
            if (variant_words.find(w) != variant_words.end()) {
                source = &r.texts[k];
                break;
            }
        }
    }
    bool cut = false;
    std::string snippet(first_chars(*source, kSnippetChars, cut));
    if (cut) snippet += "\u2026";
    out += ",\"snippet\":";
    json_quote_to(out, snippet);
    out += '}';
}

}  // namespace

// ---------------------------------------------------------------------------
// Word variants
// ---------------------------------------------------------------------------

VariantList word_variants(const std::vector<std::string>& vocabulary, std::string_view word, bool is_prefix) {
    VariantList out;
    const uint64_t n = char_count(word);
    const size_t max_distance = n < 7 ? 1 : 2;
    const bool prefix_allowed = n >= 3 || (n == 2 && is_prefix);
    const bool edit_allowed = n >= 4;
    CutChars a;
    CutChars b;
    if (edit_allowed) cut_chars(word, a);
    for (const std::string& v : vocabulary) {
        if (v == word) {
            out.push_back({v, kVariantExact});
            continue;
        }
        if (prefix_allowed && v.size() > word.size() && std::string_view(v).starts_with(word)) {
            out.push_back({v, is_prefix ? kVariantPrefixTyping : kVariantPrefix});
            continue;
        }
        if (!edit_allowed) continue;
        // The byte length bounds the character count from above, and each
        // character takes at most four bytes: a cheap test before decoding.
        const size_t bytes = v.size();
        if (bytes + max_distance < a.n) continue;
        if (a.n + max_distance < kEditCut && bytes > 4 * (a.n + max_distance)) continue;
        cut_chars(v, b);
        const size_t diff = a.n > b.n ? a.n - b.n : b.n - a.n;
        if (diff > max_distance) continue;
        const size_t d = bounded_edit_distance(a, b, max_distance);
        if (d > max_distance) continue;
        out.push_back({v, d <= 1 ? kVariantEdit1 : kVariantEdit2});
    }
    // The vocabulary is in ascending byte order, so a stable sort by weight
    // leaves equal weights in word order.
    std::stable_sort(out.begin(), out.end(),
                     [](const WordVariant& x, const WordVariant& y) { return x.weight > y.weight; });
    if (out.size() > kMaxVariants) out.resize(kMaxVariants);
    return out;
}

// ---------------------------------------------------------------------------
// Scoring
// ---------------------------------------------------------------------------

std::vector<ScoredCapability> score_capabilities(const QuestionIndex& index, const std::vector<VariantList>& lists) {
    std::vector<ScoredCapability> hits;
    const size_t n = index.records.size();
    if (n == 0 || lists.empty()) return hits;

    // Per record, the best product of one list, then the running sum. The
    // largest product over a record's fields is the one with the largest
    // field weight (rounding is monotonic), which the postings hold.
    std::vector<float> sum(n, 0.0f);
    std::vector<float> best(n, 0.0f);
    WordSet exact;
    for (const VariantList& list : lists) {
        std::fill(best.begin(), best.end(), 0.0f);
        for (const WordVariant& v : list) {
            if (v.weight >= 1.0f) exact.insert(v.word);
            auto it = index.postings.find(v.word);
            if (it == index.postings.end()) continue;
            const float tw = term_weight(index, v.word);
            for (const WordPosting& p : it->second) {
                const float product = p.field_weight * v.weight * tw;
                if (product > best[p.record]) best[p.record] = product;
            }
        }
        for (size_t k = 0; k < n; ++k) sum[k] += best[k];
    }
    for (size_t k = 0; k < n; ++k) {
        if (sum[k] > 0.0f) hits.push_back({k, sum[k]});
    }
    sort_hits(index, hits);

    for (ScoredCapability& h : hits) {
        const NameWords& nw = index.name_words[h.capability];
        if (!(nw.weight > 0.0f)) continue;
        float s = 0.0f;
        for (const std::string& w : nw.words) {
            if (exact.find(w) != exact.end()) s += term_weight(index, w);
        }
        h.score += (s * 4.0f) / nw.weight;
    }
    sort_hits(index, hits);
    return hits;
}

// ---------------------------------------------------------------------------
// Search
// ---------------------------------------------------------------------------

std::string search_score_text(float score) {
    const double s = static_cast<double>(score);
    return float_repr(std::round(s * 1000.0) / 1000.0);
}

std::string search_capabilities(const Model& model, std::string_view query, uint64_t limit) {
    const std::shared_ptr<const QuestionIndex> shared = question_index(model);
    const QuestionIndex& index = *shared;

    // The first 200 characters, and whether the last of them is white space.
    size_t end = 0;
    char32_t last = 0;
    for (size_t count = 0; end < query.size() && count < kQueryChars; ++count) last = utf8_decode_at(query, end);
    const std::string_view q = query.substr(0, end);
    const bool typing = q.empty() || !unicode_white_space(last);

    std::vector<std::string> words;
    for (const QuestionToken& t : tokenize_question(q)) {
        if (t.kind != TokenKind::Word) continue;
        if (words.size() == kQueryWords) break;
        std::string w;
        for (char c : t.lower) {
            if (c != '\'') w.push_back(c);
        }
        words.push_back(std::move(w));
    }
    std::vector<VariantList> lists;
    for (size_t k = 0; k < words.size(); ++k) {
        append_query_word_lists(index, words[k], typing && k + 1 == words.size(), lists);
    }

    const std::string full = lower_text(trim_unicode_space(q));
    std::vector<ScoredCapability> hits = score_capabilities(index, lists);

    // Name coverage: the best variant weight of each name word.
    std::unordered_map<std::string_view, float> best_weight;
    for (const VariantList& list : lists) {
        for (const WordVariant& v : list) {
            float& w = best_weight[v.word];
            w = std::max(w, v.weight);
        }
    }
    std::string keyed = full;
    std::replace(keyed.begin(), keyed.end(), ' ', '_');
    const bool name_bonus_allowed = char_count(full) >= 3;
    for (ScoredCapability& h : hits) {
        const std::vector<std::string>& name_words = index.name_words[h.capability].words;
        if (!name_words.empty()) {
            float s = 0.0f;
            for (const std::string& x : name_words) {
                auto it = best_weight.find(x);
                s += it == best_weight.end() ? 0.0f : it->second;
            }
            h.score += 3.0f * s / static_cast<float>(name_words.size());
        }
        if (full.empty()) continue;
        const CapabilityRecord& r = index.records[h.capability];
        if (keyed == r.key_lower) {
            h.score += 10.0f;
        } else if (name_bonus_allowed && r.name_lower.find(full) != std::string::npos) {
            h.score += 3.0f;
        }
    }
    sort_hits(index, hits);

    WordSet variant_words;
    for (const VariantList& list : lists) {
        for (const WordVariant& v : list) variant_words.insert(v.word);
    }
    std::string out = "[";
    const size_t shown = static_cast<size_t>(std::min<uint64_t>(limit, hits.size()));
    for (size_t k = 0; k < shown; ++k) {
        if (k) out += ',';
        append_hit_json(out, index.records[hits[k].capability], hits[k].score, variant_words);
    }
    out += ']';
    return out;
}

}  // namespace qv
