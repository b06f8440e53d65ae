// Word variants, capability scoring and the capability search: see ask_search.hpp.
#include "ask_search.hpp"

#include "json.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

namespace qv {

namespace {

constexpr size_t kQueryChars = 200;
constexpr size_t kQueryWords = 12;
constexpr size_t kSnippetChars = 160;

// ---------------------------------------------------------------------------
// Edit distance
// ---------------------------------------------------------------------------

// A query word's first 40 characters, prepared for the bit-parallel
// Levenshtein distance: for each character, the set of its positions.
struct EditPattern {
    size_t m = 0;
    std::array<char32_t, kEditCut> chars{};
    std::array<uint64_t, 128> ascii{};
    std::vector<std::pair<char32_t, uint64_t>> other;
    uint64_t bits = 0;  // edit_char_bit of every character

    explicit EditPattern(std::string_view word) {
        for (size_t i = 0; i < word.size() && m < kEditCut; ++m) {
            const char32_t c = utf8_decode_at(word, i);
            chars[m] = c;
            bits |= edit_char_bit(c);
            const uint64_t bit = uint64_t{1} << m;
            if (c < 128) {
                ascii[c] |= bit;
                continue;
            }
            auto it = std::find_if(other.begin(), other.end(), [&](const auto& e) { return e.first == c; });
            if (it == other.end()) {
                other.emplace_back(c, bit);
            } else {
                it->second |= bit;
            }
        }
    }
    uint64_t positions(char32_t c) const {
        if (c < 128) return ascii[c];
        for (const auto& [ch, mask] : other) {
            if (ch == c) return mask;
        }
        return 0;
    }
};

// The Levenshtein distance between the pattern and b (unit costs), by
// Myers' bit-vector method: column by column over b, the vertical deltas of
// the whole column held in two words. Equal to the row-by-row table, whose
// early stop (a row above D) never changes whether the distance is within D,
// since the smallest value of a row never falls from one row to the next.
size_t edit_distance(const EditPattern& p, const char32_t* b, size_t bn) {
    if (p.m == 0) return bn;
    const uint64_t last = uint64_t{1} << (p.m - 1);
    uint64_t pv = ~uint64_t{0};
    uint64_t mv = 0;
    size_t score = p.m;
    for (size_t j = 0; j < bn; ++j) {
        const uint64_t eq = p.positions(b[j]);
        const uint64_t xv = eq | mv;
        const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        uint64_t ph = mv | ~(xh | pv);
        uint64_t mh = pv & xh;
        if (ph & last) {
            ++score;
        } else if (mh & last) {
            --score;
        }
        ph = (ph << 1) | 1;  // the first row grows by one per column
        mh <<= 1;
        pv = mh | ~(xv | ph);
        mv = ph & xv;
    }
    return score;
}

float edit_weight(size_t d) { return d <= 1 ? kVariantEdit1 : kVariantEdit2; }

struct VariantRules {
    size_t max_distance = 1;
    bool prefix_allowed = false;
    bool edit_allowed = false;
};

VariantRules rules_for(std::string_view word, bool is_prefix) {
    const uint64_t n = char_count(word);
    VariantRules r;
    r.max_distance = n < 7 ? 1 : 2;
    r.prefix_allowed = n >= 3 || (n == 2 && is_prefix);
    r.edit_allowed = n >= 4;
    return r;
}

// Weight descending, then word ascending; at most 40.
void order_and_cut(VariantList& list) {
    std::stable_sort(list.begin(), list.end(), [](const WordVariant& x, const WordVariant& y) {
        if (x.weight != y.weight) return x.weight > y.weight;
        return x.word < y.word;
    });
    if (list.size() > kMaxVariants) list.resize(kMaxVariants);
}

// ---------------------------------------------------------------------------
// Variants and scores by word id
// ---------------------------------------------------------------------------

struct IdVariant {
    WordId id = kNoWord;
    float weight = 0.0f;
};
using IdList = std::vector<IdVariant>;

// word_variants over the index's vocabulary: the exact word and the words it
// begins are one run of the sorted vocabulary, found by binary search; only
// words of a near character count whose character sets are close enough
// are measured by edit distance. Ids are vocabulary positions, so id order
// is word order.
IdList index_variants(const QuestionIndex& index, std::string_view word, bool is_prefix) {
    IdList out;
    const std::vector<std::string>& vocabulary = index.vocabulary;
    const SearchTables& t = index.search;
    if (vocabulary.empty()) return out;
    const VariantRules rules = rules_for(word, is_prefix);
    const auto first = std::lower_bound(vocabulary.begin(), vocabulary.end(), word,
                                        [](const std::string& v, std::string_view w) { return v < w; });
    const WordId lo = static_cast<WordId>(first - vocabulary.begin());
    WordId hi = lo;
    if (hi < vocabulary.size() && vocabulary[hi] == word) out.push_back({hi++, kVariantExact});
    if (rules.prefix_allowed) {
        const float weight = is_prefix ? kVariantPrefixTyping : kVariantPrefix;
        while (hi < vocabulary.size() && std::string_view(vocabulary[hi]).starts_with(word)) out.push_back({hi++, weight});
    } else {
        while (hi < vocabulary.size() && std::string_view(vocabulary[hi]).starts_with(word)) ++hi;
    }
    if (rules.edit_allowed) {
        const EditPattern p(word);
        const size_t d_max = rules.max_distance;
        const size_t from = p.m > d_max ? p.m - d_max : 0;
        const size_t to = std::min(p.m + d_max, kEditCut);
        const size_t first_edit = out.size();
        for (size_t count = from; count <= to; ++count) {
            for (WordId id : t.by_count[count]) {
                if (id >= lo && id < hi) continue;  // exact and prefix words take their own weights
                if (static_cast<size_t>(std::popcount(p.bits ^ t.char_bits[id])) > 2 * d_max) continue;
                const size_t d = edit_distance(p, t.chars.data() + t.chars_start[id], t.chars_count[id]);
                if (d <= d_max) out.push_back({id, edit_weight(d)});
            }
        }
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first_edit), out.end(),
                  [](const IdVariant& x, const IdVariant& y) { return x.id < y.id; });
    }
    // Exact, then prefix, then edit weights, each run in id order; the edit
    // run sorts its 0.65 entries before its 0.5 ones.
    std::stable_sort(out.begin(), out.end(), [](const IdVariant& x, const IdVariant& y) { return x.weight > y.weight; });
    if (out.size() > kMaxVariants) out.resize(kMaxVariants);
    return out;
}

bool by_score_then_key(const QuestionIndex& index, const ScoredCapability& a, const ScoredCapability& b) {
    if (a.score != b.score) return a.score > b.score;
    return index.records[a.capability].key < index.records[b.capability].key;
}

void sort_hits(const QuestionIndex& index, std::vector<ScoredCapability>& hits) {
    std::stable_sort(hits.begin(), hits.end(),
                     [&](const ScoredCapability& a, const ScoredCapability& b) { return by_score_then_key(index, a, b); });
}

// score_capabilities over id lists. The largest product over a record's
// fields is the one with the largest field weight (rounding is monotonic),
// which the postings hold.
std::vector<ScoredCapability> score_ids(const QuestionIndex& index, const std::vector<IdList>& lists) {
    std::vector<ScoredCapability> hits;
    const size_t n = index.records.size();
    if (n == 0 || lists.empty()) return hits;
    const SearchTables& t = index.search;
    std::vector<float> sum(n, 0.0f);
    std::vector<float> best(n, 0.0f);
    std::vector<uint8_t> exact(index.vocabulary.size(), 0);
    for (const IdList& list : lists) {
        std::fill(best.begin(), best.end(), 0.0f);
        for (const IdVariant& v : list) {
            if (v.weight >= 1.0f) exact[v.id] = 1;
            const float tw = t.weights[v.id];
            for (const WordPosting& p : t.postings[v.id]) {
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
        const float r = index.name_words[h.capability].weight;
        if (!(r > 0.0f)) continue;
        float s = 0.0f;
        for (WordId id : t.name_ids[h.capability]) {
            if (id != kNoWord && exact[id]) s += t.weights[id];
        }
        h.score += (s * 4.0f) / r;
    }
    sort_hits(index, hits);
    return hits;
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

void append_query_word_lists(const QuestionIndex& index, std::string_view w, bool is_prefix, std::vector<IdList>& lists) {
    if (is_stop_word(w) && !is_prefix) return;
    lists.push_back(index_variants(index, canonical_word(w), is_prefix));
    // A hyphenated word, or a key typed with underscores, also searches its
    // pieces as complete words.
    if (w.find_first_of("-_") == std::string_view::npos) return;
    size_t from = 0;
    while (from <= w.size()) {
        size_t to = w.find_first_of("-_", from);
        if (to == std::string_view::npos) to = w.size();
        std::string_view piece = w.substr(from, to - from);
        if (piece.size() >= 2) lists.push_back(index_variants(index, canonical_word(piece), false));
        from = to + 1;
    }
}

// best_weight: per vocabulary id the largest weight any variant gives it
// (0 when none), which also marks the variant words.
void append_hit_json(std::string& out, const QuestionIndex& index, const ScoredCapability& hit,
                     const std::vector<float>& best_weight) {
    const CapabilityRecord& r = index.records[hit.capability];
    out += "{\"key\":";
    json_quote_to(out, r.key);
    out += ",\"name\":";
    json_quote_to(out, r.name);
    out += ",\"kind\":";
    json_quote_to(out, r.kind);
    out += ",\"topic\":";
    json_quote_to(out, r.topic);
    out += ",\"score\":";
    out += search_score_text(hit.score);
    const std::string* source = &r.method;
    const std::vector<std::vector<WordId>>& texts = index.search.text_ids[hit.capability];
    for (size_t k = 0; k < r.texts.size() && source == &r.method; ++k) {
        for (WordId id : texts[k]) {
            if (id != kNoWord && best_weight[id] > 0.0f) {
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
    const VariantRules rules = rules_for(word, is_prefix);
    std::optional<EditPattern> pattern;
    if (rules.edit_allowed) pattern.emplace(word);
    std::array<char32_t, kEditCut> b{};
    for (const std::string& v : vocabulary) {
        if (v == word) {
            out.push_back({v, kVariantExact});
            continue;
        }
        if (rules.prefix_allowed && v.size() > word.size() && std::string_view(v).starts_with(word)) {
            out.push_back({v, is_prefix ? kVariantPrefixTyping : kVariantPrefix});
            continue;
        }
        if (!pattern) continue;
        size_t bn = 0;
        for (size_t i = 0; i < v.size() && bn < kEditCut;) b[bn++] = utf8_decode_at(v, i);
        const size_t diff = pattern->m > bn ? pattern->m - bn : bn - pattern->m;
        if (diff > rules.max_distance) continue;
        const size_t d = edit_distance(*pattern, b.data(), bn);
        if (d <= rules.max_distance) out.push_back({v, edit_weight(d)});
    }
    order_and_cut(out);
    return out;
}

VariantList word_variants(const QuestionIndex& index, std::string_view word, bool is_prefix) {
    VariantList out;
    for (const IdVariant& v : index_variants(index, word, is_prefix)) out.push_back({index.vocabulary[v.id], v.weight});
    return out;
}

// ---------------------------------------------------------------------------
// Scoring
// ---------------------------------------------------------------------------

std::vector<ScoredCapability> score_capabilities(const QuestionIndex& index, const std::vector<VariantList>& lists) {
    // A word outside the vocabulary has no term weight and no posting: it
    // adds nothing, and is no name word.
    std::vector<IdList> ids;
    ids.reserve(lists.size());
    for (const VariantList& list : lists) {
        IdList& l = ids.emplace_back();
        for (const WordVariant& v : list) {
            auto it = index.search.ids.find(v.word);
            if (it != index.search.ids.end()) l.push_back({it->second, v.weight});
        }
    }
    return score_ids(index, ids);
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
    std::vector<IdList> lists;
    for (size_t k = 0; k < words.size(); ++k) {
        append_query_word_lists(index, words[k], typing && k + 1 == words.size(), lists);
    }

    const std::string full = lower_text(trim_unicode_space(q));
    std::vector<ScoredCapability> hits = score_ids(index, lists);

    // Name coverage: the best variant weight of each name word.
    std::vector<float> best_weight(index.vocabulary.size(), 0.0f);
    for (const IdList& list : lists) {
        for (const IdVariant& v : list) best_weight[v.id] = std::max(best_weight[v.id], v.weight);
    }
    std::string keyed = full;
    std::replace(keyed.begin(), keyed.end(), ' ', '_');
    const bool name_bonus_allowed = char_count(full) >= 3;
    for (ScoredCapability& h : hits) {
        const std::vector<WordId>& name_ids = index.search.name_ids[h.capability];
        if (!name_ids.empty()) {
            float s = 0.0f;
            for (WordId id : name_ids) s += id == kNoWord ? 0.0f : best_weight[id];
            h.score += 3.0f * s / static_cast<float>(name_ids.size());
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

    std::string out = "[";
    const size_t shown = static_cast<size_t>(std::min<uint64_t>(limit, hits.size()));
    for (size_t k = 0; k < shown; ++k) {
        if (k) out += ',';
        append_hit_json(out, index, hits[k], best_weight);
    }
    out += ']';
    return out;
}

}  // namespace qv
