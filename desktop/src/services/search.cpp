// Search and ask for the interface.
#include "search.hpp"

#include "builtin.hpp"
#include "model_table.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

namespace qv::desktop {

namespace {

// ---------------------------------------------------------------------------
// The search cache: one entry for the whole process
// ---------------------------------------------------------------------------

struct SearchCache {
    std::mutex mutex;
    bool poisoned = false;  // a thread stopped while holding the lock: no more use
    // False until the first store, so a fresh cache never matches any text and limit.
    bool filled = false;
    // The key of the single entry, the trimmed query and the limit; each store replaces the
    // previous entry.
    std::string text;
    uint64_t limit = 0;
    std::vector<CapabilityHit> hits;
};

// Constructed once, on first call, and shared by every thread.
SearchCache& search_cache() {
    static SearchCache cache;
    return cache;
}

// Copies go through clone_capability_hit so the caller and the cache never hold the same vector.
std::vector<CapabilityHit> clone_hits(const std::vector<CapabilityHit>& hits) {
    std::vector<CapabilityHit> out;
    out.reserve(hits.size());
    for (const CapabilityHit& h : hits) out.push_back(clone_capability_hit(h));
    return out;
}

// Holds the cache lock; marks the cache poisoned when the holder is left by
// an exception.
class CacheLock {
public:
    // The count of exceptions already in flight is noted, so only an exception thrown while this
    // lock is held poisons the cache.
    explicit CacheLock(SearchCache& cache) : cache_(cache), lock_(cache.mutex), exceptions_(std::uncaught_exceptions()) {}
    ~CacheLock() {
        // The body runs before lock_ is destroyed, so the flag is set while the mutex is still
        // held.
        if (std::uncaught_exceptions() > exceptions_) cache_.poisoned = true;
    }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;

private:
    SearchCache& cache_;
    std::lock_guard<std::mutex> lock_;
    int exceptions_;
};

std::optional<std::vector<CapabilityHit>> cached_hits(std::string_view text, uint64_t limit) {
    SearchCache& cache = search_cache();
    CacheLock lock(cache);
    // Any mismatch of text or limit is a miss; once poisoned, every lookup misses.
    if (cache.poisoned || !cache.filled || cache.text != text || cache.limit != limit) return std::nullopt;
    return clone_hits(cache.hits);
}

void store_hits(std::string_view text, uint64_t limit, const std::vector<CapabilityHit>& hits) {
    SearchCache& cache = search_cache();
    CacheLock lock(cache);
    // A poisoned cache also ignores stores, so each later search goes to the backend.
    if (cache.poisoned) return;
    cache.text.assign(text);
    cache.limit = limit;
    cache.hits = clone_hits(hits);
    cache.filled = true;
}

// ---------------------------------------------------------------------------
// Reading the engine's answers
// ---------------------------------------------------------------------------

const JsonValue* string_member(const JsonValue& v, std::string_view name) {
    const JsonValue* m = json_find(v, name);
    return m != nullptr && m->is_string() ? m : nullptr;
}

// A missing member or one that is not a string gives the empty text.
std::string text_member(const JsonValue& v, std::string_view name) {
    const JsonValue* m = string_member(v, name);
    return m != nullptr ? m->text : std::string();
}

// A hit's "score" as a 32-bit float; 0 when missing, not a number or not finite.
float score_member(const JsonValue& v) {
    const JsonValue* s = json_find(v, "score");
    if (s == nullptr || !s->is_number()) return 0.0f;
    std::optional<double> x = decimal_to_f64(s->text);
    if (!x || !std::isfinite(*x)) return 0.0f;
    // A value finite as a double can overflow as a float, e.g. 1e300 becomes infinity, which is
    // then scored 0.
    const float f = static_cast<float>(*x);
    return std::isfinite(f) ? f : 0.0f;
}

std::vector<JsonValue> search_answer(const SearchBackend& backend, std::string_view text, uint64_t limit) {
    Result<JsonValue> answer = json_parse(backend.search(text, limit));
    // A reply that does not parse or is not an array gives no items, so the search returns no hits
    // rather than failing.
    if (!answer.ok() || !answer.value().is_array()) return {};
    return std::move(answer.value().items);
}

// Higher score first, then model id and key ascending: two hits scored 0.5 with keys "boost" and
// "buck" come boost first.
bool hit_before(const CapabilityHit& a, const CapabilityHit& b) {
    if (a.score > b.score) return true;
    if (a.score < b.score) return false;
    if (a.model_id != b.model_id) return a.model_id < b.model_id;
    return a.key < b.key;
}

// Null, boolean, number or string.
bool is_flat_value(const JsonValue& v) { return !v.is_array() && !v.is_object(); }

// "48 V" -> ("48", "V"): an optional sign, digits and points, an optional
// exponent, then white space and the unit.
std::optional<std::pair<std::string_view, std::string_view>> split_value_unit(std::string_view s) {
    // Trace "2.2e-3 F": digits and point end at 'e', the exponent "-3" is taken, then a space
    // follows, giving ("2.2e-3", "F").
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t body = i;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
    // No digit or point after the sign, as in "V" or "-x", means no number.
    if (i == body) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t digits = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        // An 'e' with no digits after it is left in place and then fails the white-space test, so
        // "1e V" is not split.
        if (j > digits) i = j;
    }
    // A bare number such as "48" has no unit and is not split.
    if (i == s.size()) return std::nullopt;
    std::size_t after = i;
    // Only the first character after the number must be white space; after is a copy, so i still
    // marks the number's end.
    if (!unicode_white_space(utf8_decode_loose_at(s, after))) return std::nullopt;
    return std::make_pair(s.substr(0, i), trim_unicode_space(s.substr(i)));
}

std::vector<CapabilityHit> alternative_hits(const JsonValue& answer) {
    std::vector<CapabilityHit> hits;
    const JsonValue* alts = json_find(answer, "alternatives");
    if (alts == nullptr || !alts->is_array()) return hits;
    // Entries without a string "capability" are skipped; the others get an empty topic and score
    // 0.
    for (const JsonValue& a : alts->items) {
        const JsonValue* key = string_member(a, "capability");
        if (key == nullptr) continue;
        hits.push_back(make_capability_hit(kBuiltinModelId, key->text, text_member(a, "name"), "", 0.0f));
    }
    return hits;
}

// The limit on closest matches and alternatives of an ask.
constexpr std::size_t kMaxAlternatives = 6;

}  // namespace

CapabilityHit make_capability_hit(std::string_view model_id, std::string_view key, std::string_view name,
                                  std::string_view topic, float score) {
    CapabilityHit hit;
    hit.key = std::string(key);
    hit.model_id = model_id;
    hit.score = score;
    // A key listed in the catalogue takes the catalogue's title and topic over the engine's name
    // and topic.
    const IndexModel* model = find_index_model(model_id);
    const IndexTopic* listed_topic = nullptr;
    const CapTriple* listed = model != nullptr ? find_catalogue_cap(*model, key, &listed_topic) : nullptr;
    if (listed != nullptr) {
        hit.name = listed->title;
        hit.topic = listed_topic->name;
    } else {
        // Without a catalogue entry an empty name falls back to the key itself.
        hit.name = std::string(name.empty() ? key : name);
        hit.topic = std::string(topic);
    }
    // A model missing from the catalogue shows its id as its display text.
    hit.model_display = model != nullptr ? model->display : std::string(model_id);
    return hit;
}

CapabilityHit clone_capability_hit(const CapabilityHit& hit) { return hit; }

AskReading clone_ask_reading(const AskReading& reading) { return reading; }

std::vector<CapabilityHit> search_model(std::string_view text, uint64_t limit) {
    return search_model_using(engine_search_backend(), text, limit);
}

std::vector<CapabilityHit> search_model_using(const SearchBackend& backend, std::string_view text, uint64_t limit) {
    // Only leading space is trimmed, so "  buck" and "buck" share the cache entry but "buck " does
    // not.
    const std::string_view query = trim_leading_unicode_space(text);
    if (query.empty()) return {};
    // A cache hit returns before force_model and the backend are reached.
    if (std::optional<std::vector<CapabilityHit>> hit = cached_hits(query, limit)) return std::move(*hit);

    force_model();
    std::vector<CapabilityHit> hits;
    for (const JsonValue& item : search_answer(backend, query, limit)) {
        const JsonValue* key = string_member(item, "key");
        // Items without a string "key" are dropped.
        if (key == nullptr) continue;
        hits.push_back(make_capability_hit(kBuiltinModelId, key->text, text_member(item, "name"),
                                           text_member(item, "topic"), score_member(item)));
    }
    // Stable, so items equal in score, model and key keep the engine's order.
    std::stable_sort(hits.begin(), hits.end(), hit_before);
    // A limit of 0 gives an empty list, which is stored like any other.
    if (hits.size() > limit) hits.resize(static_cast<std::size_t>(limit));
    store_hits(query, limit, hits);
    return hits;
}

// A null value gives an empty row; booleans and numbers are written back as JSON text.
ReadingRow reading_row(std::string name, const JsonValue& value) {
    ReadingRow row;
    row.name = std::move(name);
    switch (value.kind) {
        case JsonKind::Null: break;
        case JsonKind::Bool:
        case JsonKind::Number: row.value = json_write(value); break;
        case JsonKind::String: {
            const std::string_view s = trim_unicode_space(value.text);
            // " 48 V " becomes value "48" and unit "V"; "fast" keeps all of itself as the value
            // with no unit.
            if (auto split = split_value_unit(s)) {
                row.value = std::string(split->first);
                row.unit = std::string(split->second);
            } else {
                row.value = std::string(s);
            }
            break;
        }
        case JsonKind::Array:
            // Flat items are joined with ", ", strings without quotes: ["a", 1, true] gives "a, 1,
            // true"; any nested item writes the whole array as JSON.
            if (std::all_of(value.items.begin(), value.items.end(), is_flat_value)) {
                for (std::size_t i = 0; i < value.items.size(); ++i) {
                    if (i > 0) row.value += ", ";
                    const JsonValue& item = value.items[i];
                    row.value += item.is_string() ? item.text : json_write(item);
                }
            } else {
                row.value = json_write(value);
            }
            break;
        case JsonKind::Object: row.value = json_write(value); break;
    }
    return row;
}

AskOutcome ask_in_words(std::string_view question) { return ask_in_words_using(engine_search_backend(), question); }

AskOutcome ask_in_words_using(const SearchBackend& backend, std::string_view question) {
    // The trimmed text serves only the empty check and the searches.
    const std::string_view q = trim_unicode_space(question);
    if (q.empty()) return AskFailure{std::string(kAskEmptyMessage), {}};

    // The reader reads the question whole (its length limit counts every
    // character); only the searches below take the trimmed text.
    force_model();
    const JsonValue answer = backend.ask(question);
    const JsonValue* capability = string_member(answer, "capability");
    // No string "capability" in the answer means no reading.
    if (capability == nullptr) {
        AskFailure failure;
        failure.closest = alternative_hits(answer);
        // Without engine alternatives the closest matches come from a search of at most
        // kMaxAlternatives hits, through the cache.
        if (failure.closest.empty()) failure.closest = search_model_using(backend, q, kMaxAlternatives);
        if (failure.closest.size() > kMaxAlternatives) failure.closest.resize(kMaxAlternatives);
        const std::string message = text_member(answer, "message");
        // The engine's message is shown only for an "AMBIGUOUS" outcome with a non-empty message;
        // otherwise the fixed text.
        failure.message = text_member(answer, "outcome") == "AMBIGUOUS" && !message.empty()
                              ? message
                              : std::string(kAskNotReadMessage);
        return failure;
    }

    // The reading's score: its capability's among the search's 20 best
    // (the search itself, not the cache).
    float score = 0.0f;
    // The score stays 0 when the capability is not among the 20 hits.
    for (const JsonValue& item : search_answer(backend, q, 20)) {
        const JsonValue* key = string_member(item, "key");
        if (key != nullptr && key->text == capability->text) {
            score = score_member(item);
            break;
        }
    }

    AskReading reading;
    reading.hit = make_capability_hit(kBuiltinModelId, capability->text, text_member(answer, "name"), "", score);
    const JsonValue* request = json_find(answer, "request");
    const JsonValue* inputs = request != nullptr ? json_find(*request, "inputs") : nullptr;
    // Inputs under "request" win; the top-level "inputs" is the fallback when "request" has no
    // object there.
    if (inputs == nullptr || !inputs->is_object()) inputs = json_find(answer, "inputs");
    if (inputs != nullptr && inputs->is_object()) {
        for (const JsonMember& m : inputs->members) reading.rows.push_back(reading_row(m.key, m.value));
    }
    if (request != nullptr) {
        // The target is read only from "request".
        if (const JsonValue* t = string_member(*request, "target")) reading.target = t->text;
    }
    for (CapabilityHit& alt : alternative_hits(answer)) {
        if (reading.alternatives.size() == kMaxAlternatives) break;
        auto same = [&](const CapabilityHit& h) { return h.model_id == alt.model_id && h.key == alt.key; };
        // Alternatives equal to the reading's own hit or to one already kept are skipped, and at
        // most six are kept.
        if (same(reading.hit) || std::any_of(reading.alternatives.begin(), reading.alternatives.end(), same)) continue;
        reading.alternatives.push_back(std::move(alt));
    }
    reading.outcome = text_member(answer, "outcome");
    reading.message = text_member(answer, "message");
    if (const JsonValue* needs = json_find(answer, "needs"); needs != nullptr && needs->is_array()) {
        for (const JsonValue& n : needs->items) {
            // Items of "needs" that are not strings are skipped.
            if (n.is_string()) reading.needs.push_back(n.text);
        }
    }
    const JsonValue* computed = json_find(answer, "answer");
    // Answered needs both a non-ambiguous outcome and a present, non-null "answer"; an "AMBIGUOUS"
    // outcome with a value still counts as unanswered.
    reading.answered = reading.outcome != "AMBIGUOUS" && computed != nullptr && !computed->is_null();
    return reading;
}

}  // namespace qv::desktop
