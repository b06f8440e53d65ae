// Regular expressions: translation, the per-thread pattern cache, split,
// fullmatch and the match's methods, on top of PCRE2 (8-bit code units).
#include "pyre.hpp"

#include "utf8.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

namespace qv {

namespace {

// ---------------------------------------------------------------------------
// Engine settings
// ---------------------------------------------------------------------------

// Backtracking bounds for one engine call. A pattern that needs more (such as
// "(a+)+$" against "aaaa...ab") fails with "re.error: match limit exceeded"
// rather than running for ever or taking unbounded memory.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

// The engine's own match limit starts afresh at every start position of an
// unanchored search and at every restart of a split, so it does not bound a
// whole operation. Every pattern is therefore compiled with automatic
// callouts (one before each pattern item the matcher reaches, backtracking
// included), and one operation (a split with all its restarts, a fullmatch)
// may take at most this many steps in all before it fails with
// "re.error: match limit exceeded".
constexpr uint64_t kMatchBudget = 10'000'000;

// Python has no \C (one byte inside a character): refused at compile time.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C | PCRE2_AUTO_CALLOUT;

// Steps left to the current operation.
struct MatchBudget {
    uint64_t left = 0;
};

int budget_callout(pcre2_callout_block*, void* data) {
    auto* b = static_cast<MatchBudget*>(data);
    if (b->left == 0) return PCRE2_ERROR_MATCHLIMIT;  // abandons the whole match
    --b->left;
    return 0;
}

// The thread's compile context (newline fixed to LF, as in Python, whatever
// the library's build default), match context (the limits above) and a
// reusable match-data block grown to the largest group count seen.
struct EngineState {
    pcre2_compile_context* compile = nullptr;
    pcre2_match_context* match = nullptr;
    pcre2_match_data* data = nullptr;
    uint32_t data_pairs = 0;
    MatchBudget budget;

    EngineState() {
        compile = pcre2_compile_context_create(nullptr);
        match = pcre2_match_context_create(nullptr);
        if (compile == nullptr || match == nullptr) std::abort();
        pcre2_set_newline(compile, PCRE2_NEWLINE_LF);
        pcre2_set_match_limit(match, kMatchLimit);
        pcre2_set_depth_limit(match, kDepthLimit);
        pcre2_set_heap_limit(match, kHeapLimitKiB);
        pcre2_set_callout(match, budget_callout, &budget);
    }
    ~EngineState() {
        pcre2_match_data_free(data);
        pcre2_match_context_free(match);
        pcre2_compile_context_free(compile);
    }
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;

    // Starts one operation with a full budget.
    void start_operation() { budget.left = kMatchBudget; }

    // A match-data block with room for groups 0..group_count.
    pcre2_match_data* data_for(uint32_t group_count) {
        uint32_t pairs = group_count + 1;
        if (data == nullptr || data_pairs < pairs) {
            pcre2_match_data_free(data);
            data = pcre2_match_data_create(pairs, nullptr);
            if (data == nullptr) std::abort();
            data_pairs = pairs;
        }
        return data;
    }
};

EngineState& engine() {
    thread_local EngineState state;
    return state;
}

std::string engine_message(int code) {
    PCRE2_UCHAR buf[256];
    int n = pcre2_get_error_message(code, buf, sizeof buf);
    if (n < 0) return "error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

PyError re_error(std::string_view text) {
    std::string msg = "re.error: ";
    msg.append(text);
    return err_other(std::move(msg));
}

PyError engine_error(int code) { return re_error(engine_message(code)); }

// ---------------------------------------------------------------------------
// The pattern cache (per thread)
// ---------------------------------------------------------------------------

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Keyed by the pattern's source text; flags are always 0, so the text alone
// identifies a pattern. Bounded: when full, the oldest entry is dropped (its
// pattern lives on while values still refer to it).
struct ReCache {
    std::unordered_map<std::string, PyValue, TextHash, std::equal_to<>> map;
    std::deque<std::string> order;  // keys, oldest first
};

ReCache& re_cache() {
    thread_local ReCache cache;
    return cache;
}

void cache_insert(ReCache& c, std::string_view key, const PyValue& pattern) {
    if (auto it = c.map.find(key); it != c.map.end()) {
        it->second = pattern;
        return;
    }
    while (c.map.size() >= re_cache_capacity && !c.order.empty()) {
        c.map.erase(c.order.front());
        c.order.pop_front();
    }
    c.map.emplace(std::string(key), pattern);
    c.order.emplace_back(key);
}

// ---------------------------------------------------------------------------
// Translation helpers
// ---------------------------------------------------------------------------

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes in the UTF-8 sequence starting with lead byte c (1 for a stray byte).
size_t utf8_seq_len(unsigned char c) {
    if (c < 0xC0) return 1;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    return 4;
}

// p[open] is "{". When the braces hold a repetition ("m", "m,", "m,n" or ",n"),
// sets close to the index of "}" and returns true.
bool repetition_at(std::string_view p, size_t open, size_t& close) {
    size_t j = open + 1;
    size_t left = 0, right = 0, commas = 0;
    while (j < p.size() && (is_digit(p[j]) || p[j] == ',')) {
        if (p[j] == ',') {
            ++commas;
        } else if (commas == 0) {
            ++left;
        } else {
            ++right;
        }
        ++j;
    }
    if (j >= p.size() || p[j] != '}' || commas > 1) return false;
    if (commas == 0 ? left == 0 : (left == 0 && right == 0)) return false;
    close = j;
    return true;
}

// Text of a group slot as a new str, or None.
PyValue slot_value(const ReMatch& m, const ReSlot& s) {
    if (!s.set) return none_value();
    return str_value(std::string_view(str_of(m.subject)).substr(s.start, s.end - s.start));
}

}  // namespace

// ---------------------------------------------------------------------------
// Payloads
// ---------------------------------------------------------------------------

void payload_free(RePattern* p) {
    pcre2_code_free(p->search);
    pcre2_code_free(p->match);
    pcre2_code_free(p->full);
    pcre2_code_free(p->end);
    delete p;
}

void payload_free(ReMatch* p) { delete p; }

// ---------------------------------------------------------------------------
// Translation
// ---------------------------------------------------------------------------

Result<std::string> re_translate(std::string_view p) {
    std::string out;
    out.reserve(p.size() + 8);
    bool in_class = false;
    size_t i = 0;
    const size_t n = p.size();
    while (i < n) {
        const char c = p[i];
        if (c == '\\') {
            if (i + 1 >= n) return re_error("bad escape (end of pattern)");
            size_t len = utf8_seq_len(static_cast<unsigned char>(p[i + 1]));
            if (len > n - (i + 1)) len = n - (i + 1);
            if (!in_class && p[i + 1] == 'Z') {
                out += "\\z";
            } else {
                out.append(p.substr(i, 1 + len));
            }
            i += 1 + len;
            continue;
        }
        if (in_class) {
            if (c == '[') {
                out += "\\[";
            } else {
                out += c;
                if (c == ']') in_class = false;
            }
            ++i;
            continue;
        }
        switch (c) {
            case '$':
                out += "(?:\\z|(?=\\n\\z))";
                ++i;
                break;
            case '[':
                out += '[';
                ++i;
                in_class = true;
                if (i < n && p[i] == '^') {
                    out += '^';
                    ++i;
                }
                if (i < n && p[i] == ']') {
                    out += "\\]";
                    ++i;
                }
                break;
            case '{': {
                size_t close = 0;
                if (repetition_at(p, i, close)) {
                    out += '{';
                    if (p[i + 1] == ',') out += '0';
                    out.append(p.substr(i + 1, close - i));  // the bounds and "}"
                    i = close + 1;
                } else {
                    out += "\\{";
                    ++i;
                }
                break;
            }
            case '}':
                out += "\\}";
                ++i;
                break;
            default:
                out += c;
                ++i;
                break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Compile
// ---------------------------------------------------------------------------

PyResult re_compile(std::string_view pattern) {
    ReCache& cache = re_cache();
    if (auto it = cache.map.find(pattern); it != cache.map.end()) return it->second;

    QV_TRY(std::string p, re_translate(pattern));

    auto* pat = new RePattern;
    PyValue value = PyValue::adopt(Tag::Pattern, pat);  // releases pat on failure
    pat->source.assign(pattern);

    const std::string forms[4] = {
        p,
        "\\A(?:" + p + ")",
        "\\A(?:" + p + ")\\z",
        "(?:" + p + ")\\z",
    };
    pcre2_code** slots[4] = {&pat->search, &pat->match, &pat->full, &pat->end};
    EngineState& eng = engine();
    for (int k = 0; k < 4; ++k) {
        int code = 0;
        PCRE2_SIZE offset = 0;
        *slots[k] = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(forms[k].data()), forms[k].size(),
                                  kCompileOptions, &code, &offset, eng.compile);
        if (*slots[k] == nullptr) return engine_error(code);
    }

    uint32_t captures = 0, name_count = 0, entry_size = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(pat->search, PCRE2_INFO_CAPTURECOUNT, &captures);
    pcre2_pattern_info(pat->search, PCRE2_INFO_NAMECOUNT, &name_count);
    pcre2_pattern_info(pat->search, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
    pcre2_pattern_info(pat->search, PCRE2_INFO_NAMETABLE, &table);
    pat->group_count = captures;
    pat->names.reserve(name_count);
    for (uint32_t k = 0; k < name_count; ++k) {
        // Each entry: the group number in two bytes (high first), then the
        // name, zero-terminated.
        PCRE2_SPTR e = table + static_cast<size_t>(k) * entry_size;
        ReGroupName g;
        g.index = (static_cast<uint32_t>(e[0]) << 8) | e[1];
        g.name = reinterpret_cast<const char*>(e + 2);
        pat->names.push_back(std::move(g));
    }

    cache_insert(cache, pattern, value);
    return value;
}

size_t re_cache_size() { return re_cache().map.size(); }

// ---------------------------------------------------------------------------
// Split and fullmatch
// ---------------------------------------------------------------------------

PyResult re_split(const PyValue& pattern, std::string_view subject) {
    if (!pattern.is(Tag::Pattern)) return err_type("expected a re.Pattern");
    const RePattern& pat = *pattern.pattern();
    EngineState& eng = engine();
    eng.start_operation();
    pcre2_match_data* md = eng.data_for(pat.group_count);
    const auto* subj = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const size_t len = subject.size();

    ValueVec out;
    size_t prev_end = 0;
    size_t pos = 0;
    uint32_t options = 0;  // the subject's UTF-8 is checked on the first call only
    for (;;) {
        int rc = pcre2_match(pat.search, subj, len, pos, options, md, eng.match);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) return engine_error(rc);
        if (rc == 0) return re_error("too many groups");  // cannot happen: room for every group
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        const size_t start = ov[0];
        const size_t end = ov[1];
        // \K in a look-around could report a start past the end; refuse it
        // rather than cut the subject backwards.
        if (start < prev_end || start > end) return re_error("match start after its end");
        out.push_back(str_value(subject.substr(prev_end, start - prev_end)));
        for (uint32_t g = 1; g <= pat.group_count; ++g) {
            if (g < static_cast<uint32_t>(rc) && ov[2 * g] != PCRE2_UNSET) {
                out.push_back(str_value(subject.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])));
            } else {
                out.push_back(none_value());
            }
        }
        prev_end = end;
        pos = end;
        // After an empty match the next one may not be empty at the same
        // place; it may be non-empty there or start further on.
        options = PCRE2_NO_UTF_CHECK | (start == end ? PCRE2_NOTEMPTY_ATSTART : 0u);
    }
    out.push_back(str_value(subject.substr(prev_end)));
    return list_value(std::move(out));
}

PyResult re_fullmatch(const PyValue& pattern, const PyValue& subject) {
    if (!pattern.is(Tag::Pattern)) return err_type("expected a re.Pattern");
    if (!subject.is(Tag::Str)) return err_type("expected string");
    const RePattern& pat = *pattern.pattern();
    const std::string& text = str_of(subject);
    EngineState& eng = engine();
    eng.start_operation();
    pcre2_match_data* md = eng.data_for(pat.group_count);
    int rc = pcre2_match(pat.full, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md,
                         eng.match);
    if (rc == PCRE2_ERROR_NOMATCH) return none_value();
    if (rc < 0) return engine_error(rc);
    if (rc == 0) return re_error("too many groups");

    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    auto* m = new ReMatch;
    PyValue value = PyValue::adopt(Tag::Match, m);
    m->groups.resize(static_cast<size_t>(pat.group_count) + 1);
    for (uint32_t g = 0; g <= pat.group_count; ++g) {
        if (g < static_cast<uint32_t>(rc) && ov[2 * g] != PCRE2_UNSET && ov[2 * g] <= ov[2 * g + 1]) {
            m->groups[g] = ReSlot{true, ov[2 * g], ov[2 * g + 1]};
        }
    }
    m->names = pat.names;
    m->subject = subject;
    m->subject_len = text.size();
    return value;
}

// ---------------------------------------------------------------------------
// The match
// ---------------------------------------------------------------------------

int64_t re_char_pos(const ReMatch& m, size_t byte_offset) {
    const std::string& s = str_of(m.subject);
    if (byte_offset > s.size()) byte_offset = s.size();
    return static_cast<int64_t>(char_count(std::string_view(s).substr(0, byte_offset)));
}

std::pair<int64_t, int64_t> re_match_span(const ReMatch& m) {
    if (m.groups.empty() || !m.groups[0].set) return {0, 0};
    return {re_char_pos(m, m.groups[0].start), re_char_pos(m, m.groups[0].end)};
}

std::string_view re_match_text(const ReMatch& m) {
    if (m.groups.empty() || !m.groups[0].set) return {};
    const ReSlot& s = m.groups[0];
    return std::string_view(str_of(m.subject)).substr(s.start, s.end - s.start);
}

PyResult re_match_method(const ReMatch& m, std::string_view name) {
    if (name == "group") {
        if (m.groups.empty()) return none_value();
        return slot_value(m, m.groups[0]);
    }
    if (name == "start") {
        if (m.groups.empty() || !m.groups[0].set) return int_value(0);
        return int_value(re_char_pos(m, m.groups[0].start));
    }
    if (name == "groups") {
        ValueVec items;
        if (m.groups.size() > 1) items.reserve(m.groups.size() - 1);
        for (size_t g = 1; g < m.groups.size(); ++g) items.push_back(slot_value(m, m.groups[g]));
        return tuple_from_vec(std::move(items));
    }
    std::string msg = "Match.";
    msg.append(name);
    return err_unsupported(std::move(msg));
}

PyResult match_group(const ReMatch& m, const PyValue& key) {
    if (key.is(Tag::Int)) {
        const int64_t k = key.as_int();
        if (k < 0 || static_cast<uint64_t>(k) >= m.groups.size()) return err_index();
        return slot_value(m, m.groups[static_cast<size_t>(k)]);
    }
    if (key.is(Tag::Str)) {
        const std::string& name = str_of(key);
        for (const ReGroupName& g : m.names) {
            if (g.name == name) {
                if (g.index >= m.groups.size()) return err_index();
                return slot_value(m, m.groups[g.index]);
            }
        }
    }
    return err_index();
}

}  // namespace qv
