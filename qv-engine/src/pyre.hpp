// Regular expressions with Python's pattern syntax.
//
// Python patterns are translated into the backtracking engine's syntax (PCRE2,
// compiled with UTF and Unicode properties so \d \w \s \b follow Unicode as
// Python's str patterns do), compiled once per thread and kept in that
// thread's pattern cache. One match budget for each whole operation (a split
// with all its restarts, a fullmatch), besides the engine's own match and
// depth limits, makes a pathological pattern end with an Other
// "re.error: match limit exceeded" failure instead of running on. "\C"
// (one byte inside a character; Python has no such escape) is refused.
//
// Contents:
//   ReGroupName, RePattern, ReSlot, ReMatch     - the pattern and match payloads
//   re_translate                                - Python syntax -> engine syntax
//   re_compile                                  - compile (cached per thread)
//   re_split, re_fullmatch                      - the operations on a pattern
//   re_match_method, match_group                - m.group() / m.start() / m.groups(), m[k]
//   re_char_pos, re_match_span, re_match_text   - positions and text for repr
//   re_cache_size                               - the thread's cache, for tests
#pragma once

#include "py_value.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The engine's compiled-pattern record (pcre2_code with 8-bit code units).
struct pcre2_real_code_8;

namespace qv {

// One named capture group: its name and its group number.
struct ReGroupName {
    std::string name;
    uint32_t index = 0;
};

// Payload of a re.Pattern value (tag 13); immutable once built.
struct RePattern {
    HeapHead head;
    // The translated pattern P compiled in four forms.
    pcre2_real_code_8* search = nullptr;  // P
    pcre2_real_code_8* match = nullptr;   // \A(?:P)
    pcre2_real_code_8* full = nullptr;    // \A(?:P)\z
    pcre2_real_code_8* end = nullptr;     // (?:P)\z
    std::string source;                   // the pattern text as given
    uint64_t flags = 0;                   // always 0: no flags are accepted
    std::vector<ReGroupName> names;       // in the engine's name-table order
    uint32_t group_count = 0;             // capture groups, group 0 not counted
};

// One group of a match: whether it took part, and its byte offsets.
struct ReSlot {
    bool set = false;
    size_t start = 0;
    size_t end = 0;
};

// Payload of a re.Match value (tag 14); immutable.
struct ReMatch {
    HeapHead head;
    std::vector<ReSlot> groups;      // groups 0..n
    std::vector<ReGroupName> names;  // copy of the pattern's named groups
    PyValue subject;                 // the str value matched against (shared)
    size_t subject_len = 0;          // in bytes
};

void payload_free(RePattern* p);
void payload_free(ReMatch* p);

// Translates Python pattern syntax into the engine's: "\Z" -> "\z", "$" -> end
// of text or before a final newline, a literal "]" first in a class and "["
// inside one escaped, "{m,n}" repetitions kept ("{,n}" -> "{0,n}") and every
// other brace made literal. Fails with Other "re.error: bad escape (end of
// pattern)" on a trailing lone backslash.
Result<std::string> re_translate(std::string_view pattern);

// re.compile(pattern): a re.Pattern value. The thread's cache is consulted
// first, so the same text compiles once per thread and gives the same object.
// Fails with Other "re.error: {}" (the engine's message).
PyResult re_compile(std::string_view pattern);

// pattern.split(subject): a new list of str (and None for groups that did not
// take part). `pattern` must be a re.Pattern value.
PyResult re_split(const PyValue& pattern, std::string_view subject);

// pattern.fullmatch(subject): a re.Match value or None. `subject` must be a
// str value; the match keeps a shared reference to it.
PyResult re_fullmatch(const PyValue& pattern, const PyValue& subject);

// m.group() (group 0 or None), m.start() (a character position) and m.groups()
// (a tuple of groups 1..n); any other name fails with Unsupported "Match.{}".
PyResult re_match_method(const ReMatch& m, std::string_view name);

// m[k]: an int selects group k (0..n), a str the named group; the group's
// text or None when it did not take part. Any other key fails with Index.
PyResult match_group(const ReMatch& m, const PyValue& key);

// Character (code point) position of a byte offset into a match's subject.
int64_t re_char_pos(const ReMatch& m, size_t byte_offset);
// Group 0's span in character positions; (0, 0) when unset.
std::pair<int64_t, int64_t> re_match_span(const ReMatch& m);
// Group 0's text; empty when unset.
std::string_view re_match_text(const ReMatch& m);

// Number of patterns in the calling thread's cache (bounded; the oldest entry
// is dropped when it is full).
size_t re_cache_size();
inline constexpr size_t re_cache_capacity = 256;

}  // namespace qv
