// Question index and its cache: see ask_index.hpp.
#include "ask_index.hpp"

#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

namespace qv {

namespace {

// Turns every '_' into a space, so keys, families and kinds split into separate words for
// text_words.
std::string underscores_as_spaces(std::string_view s) {
    std::string out(s);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

// text_words of the texts met while one index is built: names, topics,
// meanings and methods repeat across fields and capabilities.
struct TextWordsMemo {
    // Keyed by std::string but looked up by string_view through TextHash and std::equal_to<>, so a
    // hit allocates nothing. References into an unordered_map stay valid when it grows, so the
    // returned vector lives as long as the memo.
    std::unordered_map<std::string, std::vector<std::string>, TextHash, std::equal_to<>> words;
    const std::vector<std::string>& of(std::string_view text) {
        auto it = words.find(text);
        if (it == words.end()) it = words.emplace(std::string(text), text_words(text)).first;
        return it->second;
    }
};

// Same result as add_word_field, but each text is split once per build through the memo. The field
// is appended even when every text is empty, which keeps the field count per record fixed.
void add_field(std::vector<WordField>& fields, float weight, const std::vector<std::string>& texts, TextWordsMemo& memo) {
    WordField field;
    field.weight = weight;
    for (const std::string& t : texts) {
        for (const std::string& w : memo.of(t)) string_set_insert(field.words, w);
    }
    fields.push_back(std::move(field));
}

// Builds six fields: name, key, family, symbol descriptions with their kinds, examples and
// assumptions. The texts are the examples followed by the equation, and the equation also serves
// as the fallback snippet. An empty family gives the topic "formulas".
CapabilityRecord formula_record(const Formula& f, TextWordsMemo& memo) {
    CapabilityRecord r;
    r.key = f.key;
    r.name = f.name;
    r.topic = underscores_as_spaces(f.family);
    if (r.topic.empty()) r.topic = "formulas";
    add_field(r.fields, kWeightName, {f.name}, memo);
    add_field(r.fields, kWeightKey, {underscores_as_spaces(f.key)}, memo);
    add_field(r.fields, kWeightTopic, {underscores_as_spaces(f.family)}, memo);
    std::vector<std::string> symbol_texts;
    for (const FormulaSymbol& s : f.symbols) symbol_texts.push_back(s.desc + " " + underscores_as_spaces(s.kind));
    add_field(r.fields, kWeightMeanings, symbol_texts, memo);
    add_field(r.fields, kWeightExamples, f.examples, memo);
    add_field(r.fields, kWeightMethod, f.assumptions, memo);
    r.texts = f.examples;
    r.texts.push_back(f.equation);
    r.method = f.equation;
    r.kind = "formula";
    return r;
}

// Builds seven fields, one more than a formula because procedures have keywords. Input and output
// meanings share one field. Templates come before documented questions in both the examples field
// and the texts, and the method text is last.
CapabilityRecord procedure_record(const Procedure& p, TextWordsMemo& memo) {
    CapabilityRecord r;
    r.key = p.key;
    r.name = p.name;
    r.topic = underscores_as_spaces(p.topic);
    if (r.topic.empty()) r.topic = "other";
    add_field(r.fields, kWeightName, {p.name}, memo);
    add_field(r.fields, kWeightKey, {underscores_as_spaces(p.key)}, memo);
    add_field(r.fields, kWeightKeywords, p.keywords, memo);
    add_field(r.fields, kWeightTopic, {underscores_as_spaces(p.topic)}, memo);
    std::vector<std::string> meanings;
    for (const InputSpec& in : p.inputs) meanings.push_back(in.meaning);
    for (const OutputSpec& out : p.outputs) meanings.push_back(out.meaning);
    add_field(r.fields, kWeightMeanings, meanings, memo);
    std::vector<std::string> examples = p.templates;
    examples.insert(examples.end(), p.questions.begin(), p.questions.end());
    add_field(r.fields, kWeightExamples, examples, memo);
    add_field(r.fields, kWeightMethod, {p.method}, memo);
    r.texts = std::move(examples);
    r.texts.push_back(p.method);
    r.method = p.method;
    r.kind = "procedure";
    return r;
}

// ---------------------------------------------------------------------------
// SipHash-1-3, keys 0
// ---------------------------------------------------------------------------

struct SipHash13 {
    // The fixed initial state for keys of zero: each word XORed with a zero key is unchanged.
    uint64_t v0 = 0x736f6d6570736575ULL;
    uint64_t v1 = 0x646f72616e646f6dULL;
    uint64_t v2 = 0x6c7967656e657261ULL;
    uint64_t v3 = 0x7465646279746573ULL;
    uint64_t tail = 0;       // bytes not yet compressed, little-endian
    unsigned tail_len = 0;
    uint64_t total = 0;

    // Every call passes b between 13 and 32, so the shift by 64 - b never reaches 64.
    static uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
    void round() {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }
    // One compression round per 8-byte word, which is the "1" of SipHash-1-3.
    void compress(uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
    void byte(uint8_t b) {
        // Bytes fill the tail from the low end, so a finished word is read little-endian.
        tail |= static_cast<uint64_t>(b) << (8 * tail_len);
        ++total;
        if (++tail_len == 8) {
            compress(tail);
            tail = 0;
            tail_len = 0;
        }
    }
    void text(std::string_view s) {
        for (char c : s) byte(static_cast<uint8_t>(c));
        // The 0xFF terminator separates consecutive texts, so "ab" followed by "c" hashes
        // differently from "a" followed by "bc".
        byte(0xFF);
    }
    void count(uint64_t n) {
        // Feeds all 8 bytes of n, low byte first, so a count always contributes exactly 8 bytes.
        for (int k = 0; k < 8; ++k) byte(static_cast<uint8_t>(n >> (8 * k)));
    }
    uint64_t finish() {
        // The last block carries the low byte of the total length in its top byte, above the 0 to
        // 7 tail bytes not yet compressed.
        const uint64_t b = ((total & 0xFF) << 56) | tail;
        compress(b);
        // Three finalization rounds, the "3" of SipHash-1-3.
        v2 ^= 0xFF;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

// ---------------------------------------------------------------------------
// The cache
// ---------------------------------------------------------------------------

struct CacheEntry {
    const Model* model = nullptr;
    uint64_t fingerprint = 0;
    std::shared_ptr<const QuestionIndex> index;
};

constexpr size_t kCacheCapacity = 64;

struct IndexCache {
    std::mutex mutex;
    std::vector<CacheEntry> entries;  // oldest first
    // Once set, lookups and publishing are skipped until question_index_cache_reset clears the
    // flag.
    bool broken = false;              // a holder of the lock ended abnormally
};

IndexCache& index_cache() {
    static IndexCache cache;
    return cache;
}

// Held with the cache's lock: an exception that leaves the locked section
// before it completes marks the lock broken, as a thread that died holding
// it would.
struct BreakUnlessDone {
    IndexCache& cache;
    // Records how many exceptions were in flight at construction. A larger count at destruction
    // means this section is being unwound by a new exception.
    int exceptions = std::uncaught_exceptions();
    ~BreakUnlessDone() {
        if (std::uncaught_exceptions() > exceptions) cache.broken = true;
    }
};

void finish_index(QuestionIndex& index, TextWordsMemo& memo) {
    index.vocabulary.clear();
    // The vocabulary is exactly the term-weight keys, so the lookup at 430 always finds its word.
    index.vocabulary.reserve(index.term_weights.size());
    for (const auto& entry : index.term_weights) index.vocabulary.push_back(entry.first);
    sort_strings(index.vocabulary);

    SearchTables& t = index.search;
    t = SearchTables{};
    const size_t words = index.vocabulary.size();
    t.weights.reserve(words);
    t.postings.resize(words);
    t.chars_start.reserve(words);
    t.chars_count.reserve(words);
    t.char_bits.reserve(words);
    // Sized kEditCut + 1 because character counts run from 0 (the empty word) to kEditCut
    // inclusive.
    t.by_count.resize(kEditCut + 1);
    for (WordId id = 0; id < words; ++id) {
        const std::string& w = index.vocabulary[id];
        t.ids.emplace(w, id);
        t.weights.push_back(index.term_weights.find(w)->second);
        t.chars_start.push_back(static_cast<uint32_t>(t.chars.size()));
        uint64_t bits = 0;
        size_t count = 0;
        // Counts characters rather than bytes, stopping at kEditCut. For a 50-character word,
        // chars_count is 40 and only those 40 characters go into chars and into its bit set.
        for (size_t i = 0; i < w.size() && count < kEditCut; ++count) {
            const char32_t c = utf8_decode_at(w, i);
            t.chars.push_back(c);
            bits |= edit_char_bit(c);
        }
        t.chars_count.push_back(static_cast<uint8_t>(count));
        t.char_bits.push_back(bits);
        t.by_count[count].push_back(id);
    }
    // Returns kNoWord for words outside the vocabulary, such as equation or method words that sit
    // in no field.
    auto id_of = [&](std::string_view w) {
        auto it = t.ids.find(w);
        return it == t.ids.end() ? kNoWord : it->second;
    };

    // Postings, in record order: the largest field weight holding each word.
    for (uint32_t k = 0; k < index.records.size(); ++k) {
        CapabilityRecord& r = index.records[k];
        r.key_lower = lower_text(r.key);
        r.name_lower = lower_text(r.name);
        for (const WordField& f : r.fields) {
            for (const std::string& w : f.words) {
                const WordId id = id_of(w);
                if (id == kNoWord) continue;
                std::vector<WordPosting>& list = t.postings[id];
                // Records are visited in order, so the word's last posting belongs to record k
                // exactly when an earlier field of this record already held it. Example: a word in
                // both the name field (4.0) and the examples field (1.0) gets a single posting of
                // 4.0.
                if (!list.empty() && list.back().record == k) {
                    list.back().field_weight = std::max(list.back().field_weight, f.weight);
                } else {
                    list.push_back({k, f.weight});
                }
            }
        }
        // text_ids gets one entry per record and one list per text, parallel to r.texts, with
        // kNoWord kept in place for unknown words.
        std::vector<std::vector<WordId>>& texts = t.text_ids.emplace_back();
        for (const std::string& text : r.texts) {
            std::vector<WordId>& ids = texts.emplace_back();
            for (const std::string& w : memo.of(text)) ids.push_back(id_of(w));
        }
    }
    for (const NameWords& nw : index.name_words) {
        std::vector<WordId>& ids = t.name_ids.emplace_back();
        for (const std::string& w : nw.words) ids.push_back(id_of(w));
    }
}

}  // namespace

void add_word_field(std::vector<WordField>& fields, float weight, const std::vector<std::string>& texts) {
    WordField field;
    field.weight = weight;
    for (const std::string& t : texts) {
        for (std::string& w : text_words(t)) string_set_insert(field.words, std::move(w));
    }
    fields.push_back(std::move(field));
}

// An empty type counts as "number". Sorting makes the signature independent of input order.
InputSignature input_signature(const std::vector<InputSpec>& inputs, bool required_only) {
    InputSignature sig;
    for (const InputSpec& in : inputs) {
        if (required_only && !in.required) continue;
        sig.emplace_back(in.type.empty() ? std::string("number") : in.type, in.kind);
    }
    std::stable_sort(sig.begin(), sig.end());
    return sig;
}

size_t InputSignatureHash::operator()(const InputSignature& s) const noexcept {
    size_t h = 0;
    for (const auto& [type, kind] : s) {
        // Type and kind are mixed in order into a running multiply-XOR hash. The size is XORed in
        // at the end.
        h = h * 1000003u ^ std::hash<std::string>{}(type);
        h = h * 1000003u ^ std::hash<std::string>{}(kind);
    }
    return h ^ s.size();
}

// Uses a fresh memo, so texts are split again; the build instead reuses the memo it already
// filled.
void finish_question_index(QuestionIndex& index) {
    TextWordsMemo memo;
    finish_index(index, memo);
}

QuestionIndex build_question_index(const Model& model) {
    QuestionIndex index;
    // Reserving here matters for more than speed. The df map below holds string_views into these
    // records' words, so records must not move while it is in use.
    index.records.reserve(model.formulas.size() + model.procedures.size());
    TextWordsMemo memo;
    for (const Formula& f : model.formulas) index.records.push_back(formula_record(f, memo));
    for (const Procedure& p : model.procedures) index.records.push_back(procedure_record(p, memo));

    // Document frequency: each record counts a word once, however many of
    // its fields hold it.
    struct Count {
        uint32_t df = 0;
        size_t last_record = SIZE_MAX;
    };
    // Counts document frequency: last_record makes a record count once even when several of its
    // fields hold the word.
    std::unordered_map<std::string_view, Count> df;
    for (size_t k = 0; k < index.records.size(); ++k) {
        for (const WordField& f : index.records[k].fields) {
            for (const std::string& w : f.words) {
                Count& c = df[w];
                if (c.last_record == k) continue;
                c.last_record = k;
                ++c.df;
            }
        }
    }
    // Computes the term weight as log(n / df + 1), with n at least 1. With 10 records, a word in 2
    // of them weighs log 6 ≈ 1.79. A word in all 10 still weighs log 2 ≈ 0.69, so a common word
    // keeps some weight.
    const float n = static_cast<float>(index.records.empty() ? 1 : index.records.size());
    for (const auto& [word, count] : df) {
        const float sum = n / static_cast<float>(count.df) + 1.0f;
        index.term_weights.emplace(std::string(word), static_cast<float>(std::log(static_cast<double>(sum))));
    }

    add_documented_questions(model, index.documented);

    // Symbol names from formulas and input symbols from procedures share one lower-cased set.
    for (const Formula& f : model.formulas) {
        for (const FormulaSymbol& s : f.symbols) string_set_insert(index.symbols, lower_text(s.name));
    }
    for (const Procedure& p : model.procedures) {
        for (const InputSpec& in : p.inputs) string_set_insert(index.symbols, lower_text(in.symbol));
    }

    // Each procedure is filed under two keys: its required inputs, and all its inputs followed by
    // ("*", "all"). Example: required (number, voltage) plus optional (number, current) gives
    // [(number, voltage)] and [(number, current), (number, voltage), ("*", "all")]. The marker
    // keeps a full signature from ever equalling a required-only one.
    for (const Procedure& p : model.procedures) {
        index.signatures[input_signature(p.inputs, true)].push_back(p.key);
        InputSignature all = input_signature(p.inputs, false);
        all.emplace_back("*", "all");
        index.signatures[std::move(all)].push_back(p.key);
    }

    index.name_words.reserve(index.records.size());
    for (const CapabilityRecord& r : index.records) {
        NameWords nw;
        // The name words are sorted and deduplicated, so a repeated name word is counted once in
        // the weight.
        nw.words = memo.of(r.name);
        sort_strings(nw.words);
        dedup_sorted_strings(nw.words);
        for (const std::string& w : nw.words) {
            auto it = index.term_weights.find(w);
            nw.weight += it == index.term_weights.end() ? 0.0f : it->second;
        }
        index.name_words.push_back(std::move(nw));
    }

    finish_index(index, memo);
    return index;
}

// Covers the model's name, version, form count, formula keys and each procedure's key, name,
// template count and input count. Any other change to a model at the same address leaves the
// fingerprint, and so the cached index, unchanged.
uint64_t model_fingerprint(const Model& model) {
    SipHash13 h;
    h.text(model.model);
    h.text(model.version);
    h.count(model.forms.size());
    for (const Formula& f : model.formulas) h.text(f.key);
    for (const Procedure& p : model.procedures) {
        h.text(p.key);
        h.text(p.name);
        h.count(p.templates.size());
        h.count(p.inputs.size());
    }
    return h.finish();
}

std::shared_ptr<const QuestionIndex> question_index(const Model& model) {
    const uint64_t fingerprint = model_fingerprint(model);
    IndexCache& cache = index_cache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        // Lookup by address and fingerprint. When the lock is marked broken, the cache is bypassed
        // and the index is built fresh.
        if (!cache.broken) {
            BreakUnlessDone guard{cache};
            for (const CacheEntry& e : cache.entries) {
                if (e.model == &model && e.fingerprint == fingerprint) return e.index;
            }
        }
    }
    // Built without the lock, so other threads are not blocked. Two threads that miss together
    // each build an index and each publish an entry, and later lookups return the older entry
    // first.
    auto built = std::make_shared<const QuestionIndex>(build_question_index(model));
    // Declared before the locked scope, so a dropped index is destroyed at return, after the lock
    // is released.
    CacheEntry dropped;  // released after the lock, so no index is freed while holding it
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.broken) {
            BreakUnlessDone guard{cache};
            // At 64 entries the front, which is the oldest, is removed before the new entry is
            // appended at the back.
            if (cache.entries.size() >= kCacheCapacity) {
                dropped = std::move(cache.entries.front());
                cache.entries.erase(cache.entries.begin());
            }
            cache.entries.push_back({&model, fingerprint, built});
        }
    }
    return built;
}

size_t question_index_cache_size() {
    IndexCache& cache = index_cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.entries.size();
}

void question_index_cache_reset() {
    IndexCache& cache = index_cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.entries.clear();
    // Clears the entries and also clears the broken flag, so the cache is used again.
    cache.broken = false;
}

void question_index_cache_mark_broken() {
    IndexCache& cache = index_cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.broken = true;
}

}  // namespace qv
