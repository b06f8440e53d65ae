/*
 * Tests the Python-style regular expression layer: re_translate rewrites Python pattern syntax
 * into the underlying engine's syntax, re_compile caches compiled patterns per thread, and
 * re_fullmatch, re_split and the match accessors return Python values. The helpers compile_ok,
 * fullmatch and pieces_of turn results into plain values. On failure they record a non-fatal
 * failure and return None or an empty vector, so the table-driven loops keep running and report
 * every bad row. Later tests check the bounded cache and its eviction order, and the match-limit
 * errors on backtracking patterns. They also check that positions count code points and that a
 * match keeps its subject alive.
 */
#include "py_repr.hpp"
#include "pyre.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace qv;

namespace {

using Piece = std::optional<std::string>;  // nullopt stands for None

// Compiles a pattern that is expected to be valid. On failure it records the pattern with the
// error message and returns None, so the calling test still has a value it can inspect.
PyValue compile_ok(std::string_view pattern) {
    PyResult r = re_compile(pattern);
    // error() is read only when r failed, and the ternary guards that read.
    EXPECT_TRUE(r.ok()) << pattern << ": " << (r.ok() ? "" : r.error().message);
    return r.ok() ? r.take() : none_value();
}

// Flattens a list or tuple of str and None items into optional strings, so that results can be
// compared with EXPECT_EQ against brace-initialised vectors. None becomes nullopt. A value that is
// neither a list nor a tuple fails the test and yields an empty vector.
std::vector<Piece> pieces_of(const PyValue& v) {
    std::vector<Piece> out;
    if (!v.is(Tag::List) && !v.is(Tag::Tuple)) {
        ADD_FAILURE() << "not a list or tuple: " << type_name(v);
        return out;
    }
    for (const PyValue& item : v.seq()->items) {
        if (item.is(Tag::None)) {
            out.push_back(std::nullopt);
        } else {
            // Every item other than None is expected to be a str.
            EXPECT_TRUE(item.is(Tag::Str));
            out.push_back(str_of(item));
        }
    }
    return out;
}

// Full match of pattern against subject: the match value (None when no match).
PyValue fullmatch(std::string_view pattern, std::string_view subject) {
    PyValue pat = compile_ok(pattern);
    // The subject is wrapped in a fresh str value. A failed operation, such as a hit match limit,
    // is recorded here and then returned as None, so callers see it like a non-match apart from
    // the recorded failure.
    PyResult r = re_fullmatch(pat, str_value(subject));
    EXPECT_TRUE(r.ok()) << pattern << ": " << (r.ok() ? "" : r.error().message);
    return r.ok() ? r.take() : none_value();
}

}  // namespace

TEST(Pyre, TranslatesPythonSyntax) {
    struct Case {
        const char* pattern;
        const char* translated;
    };
    // Each row pairs a Python pattern with its engine text. A brace that does not form {m}, {m,},
    // {,n} or {m,n} is escaped as a literal, and the implicit 0 is added to {,3}. A ']' first in a
    // class (or right after '^') and a '[' inside a class are escaped. '$' becomes "end, or before
    // a final newline". \Z becomes \z, and everything else passes through unchanged.
    const Case cases[] = {
        {"a{,3}", "a{0,3}"},
        {"a{2,}", "a{2,}"},
        {"a{2}", "a{2}"},
        {"a{2,5}", "a{2,5}"},
        {"a{x}", "a\\{x\\}"},
        {"a{}", "a\\{\\}"},
        {"a{,}", "a\\{,\\}"},
        {"a{1,2,3}", "a\\{1,2,3\\}"},
        {"a{2", "a\\{2"},
        {"\\{2}", "\\{2\\}"},
        {"[]a]", "[\\]a]"},
        {"[^]]", "[^\\]]"},
        {"[[]", "[\\[]"},
        {"[a]]", "[a]]"},
        {"[{$]", "[{$]"},
        {"ab$", "ab(?:\\z|(?=\\n\\z))"},
        {"a\\Z", "a\\z"},
        {"[\\]]\\Z", "[\\]]\\z"},
        {"\\ä{2}", "\\ä{2}"},
        {"(?P<n>x)(?P=n)", "(?P<n>x)(?P=n)"},
        {"", ""},
    };
    // ASSERT stops at the first pattern that fails to translate, because its value() would be
    // meaningless.
    for (const Case& c : cases) {
        Result<std::string> r = re_translate(c.pattern);
        ASSERT_TRUE(r.ok()) << c.pattern;
        EXPECT_EQ(r.value(), c.translated) << c.pattern;
    }
}

TEST(Pyre, FullMatchFollowsPythonSemantics) {
    struct Case {
        const char* pattern;
        const char* subject;
        bool matches;
    };
    // These rows check that translated patterns behave like Python's fullmatch. '$' and \Z do not
    // accept a trailing newline under a full match. \d, \w and \s take Unicode classes, and '.'
    // excludes a newline. An alternation must cover the whole subject, so 'a|ab' on 'ab' succeeds
    // through the second branch.
    const Case cases[] = {
        {"a{,3}", "aaa", true},
        {"a{,3}", "", true},
        {"a{,3}", "aaaa", false},
        {"a{x}", "a{x}", true},
        {"a{}", "a{}", true},
        {"a{,}", "a{,}", true},
        {"a{2,}", "aaaaa", true},
        {"a{2}", "aaa", false},
        {"[]a]", "]", true},
        {"[]a]", "a", true},
        {"[]a]", "b", false},
        {"[[]", "[", true},
        {"[^]]", "x", true},
        {"[^]]", "]", false},
        {"[[:alpha:]]", ":]", true},  // a literal "[" inside a class, as Python reads it
        {"ab$", "ab", true},
        {"ab$", "ab\n", false},
        {"ab\\Z", "ab", true},
        {"ab\\Z", "ab\n", false},
        {"\\d+", "12\u0663", true},      // Unicode digits
        {"\\w+", "\u00e9t\u00e9_1", true},  // Unicode word characters
        {"\\s", "\u2003", true},          // EM SPACE
        {"(?P<x>a)(?P=x)", "aa", true},
        {"(?<=a)b|ab", "ab", true},
        {"a|ab", "ab", true},  // the whole subject, not the first alternative
        {".", "\n", false},
    };
    // fullmatch returns None for no match, so is(Tag::Match) is the match flag.
    for (const Case& c : cases) {
        PyValue m = fullmatch(c.pattern, c.subject);
        EXPECT_EQ(m.is(Tag::Match), c.matches) << c.pattern << " on " << c.subject;
    }
}

TEST(Pyre, SplitPieces) {
    struct Case {
        const char* pattern;
        const char* subject;
        std::vector<Piece> expected;
    };
    // Python split rules: captured groups are interleaved between the pieces, and a group that did
    // not take part gives None. Empty matches split too, so 'x*' on 'axbc' yields empty pieces at
    // both ends and between 'a' and 'b'. An empty subject gives one empty piece. 'ab$' matches
    // before the final newline, leaving "" and "\n".
    const Case cases[] = {
        {"[;,]\\s*", "A-B 1; B-C 2,C-D", {"A-B 1", "B-C 2", "C-D"}},
        {"(,)", "a,b", {"a", ",", "b"}},
        {"x", "abc", {"abc"}},
        {"x", "", {""}},
        {"(x)|,", "a,bxc", {"a", std::nullopt, "b", "x", "c"}},
        {"x*", "axbc", {"", "a", "", "b", "c", ""}},
        {"\\b", "a b", {"", "a", " ", "b", ""}},
        {"ab$", "ab\n", {"", "\n"}},
        {",", "\u00e4,\u00f6,", {"\u00e4", "\u00f6", ""}},
    };
    for (const Case& c : cases) {
        PyValue pat = compile_ok(c.pattern);
        // re_split takes the subject as text rather than as a str value.
        PyResult r = re_split(pat, c.subject);
        ASSERT_TRUE(r.ok()) << c.pattern;
        EXPECT_EQ(pieces_of(r.value()), c.expected) << c.pattern << " on " << c.subject;
    }
}

TEST(Pyre, CompileErrors) {
    struct Case {
        const char* pattern;
        const char* message;
    };
    // Compile errors are reported as ErrKind::Other, with Python's "re.error: ..." wording.
    const Case cases[] = {
        {"a\\", "re.error: bad escape (end of pattern)"},
        {"\\", "re.error: bad escape (end of pattern)"},
        {"a(", "re.error: missing closing parenthesis"},
        {"a{3,2}", "re.error: numbers out of order in {} quantifier"},
        {"(?P=nope)", "re.error: reference to non-existent subpattern"},
    };
    for (const Case& c : cases) {
        PyResult r = re_compile(c.pattern);
        ASSERT_FALSE(r.ok()) << c.pattern;
        EXPECT_EQ(r.error().kind, ErrKind::Other) << c.pattern;
        EXPECT_EQ(r.error().message, c.message) << c.pattern;
    }
    // A failed compile leaves nothing in the cache.
    const size_t before = re_cache_size();
    // The cache size is compared around one failed compile to show that a failure adds no entry.
    EXPECT_FALSE(re_compile("b(").ok());
    EXPECT_EQ(re_cache_size(), before);
}

TEST(Pyre, MatchMethodsAndPositionsCountCodePoints) {
    PyValue m = fullmatch("\u00e4bc", "\u00e4bc");
    ASSERT_TRUE(m.is(Tag::Match));
    EXPECT_EQ(py_repr(m), "<re.Match object; span=(0, 3), match='\u00e4bc'>");
    // 'ä' takes two bytes in UTF-8, so a byte span would be (0, 4). The expected (0, 3) counts
    // code points.
    EXPECT_EQ(re_match_span(*m.match()), (std::pair<int64_t, int64_t>{0, 3}));

    PyResult start = re_match_method(*m.match(), "start");
    ASSERT_TRUE(start.ok());
    EXPECT_EQ(start.value().as_int(), 0);
    PyResult group = re_match_method(*m.match(), "group");
    ASSERT_TRUE(group.ok());
    EXPECT_EQ(str_of(group.value()), "\u00e4bc");
    PyResult groups = re_match_method(*m.match(), "groups");
    ASSERT_TRUE(groups.ok());
    // A pattern without groups gives an empty tuple from groups.
    EXPECT_TRUE(pieces_of(groups.value()).empty());

    // Match.span is not among the methods re_match_method supports, even though the C++ side
    // computes spans through re_match_span.
    PyResult bad = re_match_method(*m.match(), "span");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, ErrKind::Unsupported);
    EXPECT_EQ(bad.error().message, "Match.span");

    // Character positions of inner groups count code points too.
    PyValue g = fullmatch("\u00e4\u00f6(c)", "\u00e4\u00f6c");
    ASSERT_TRUE(g.is(Tag::Match));
    // re_char_pos maps the stored start of group 1 to a code-point index. Two two-byte characters
    // come before 'c', so the result is 2.
    EXPECT_EQ(re_char_pos(*g.match(), g.match()->groups[1].start), 2);
}

TEST(Pyre, GroupsAndSubscripts) {
    // (y)? takes no part in matching "xz", so group 2 comes back as None while groups 1 and 3
    // still hold text.
    PyValue m = fullmatch("(?P<a>x)(y)?(?P<c>z)", "xz");
    ASSERT_TRUE(m.is(Tag::Match));
    const ReMatch& mm = *m.match();

    PyResult groups = re_match_method(mm, "groups");
    ASSERT_TRUE(groups.ok());
    EXPECT_EQ(pieces_of(groups.value()), (std::vector<Piece>{"x", std::nullopt, "z"}));

    struct Case {
        PyValue key;
        std::optional<Piece> expected;  // nullopt: Index failure
    };
    // Integer 0 is the whole match and 1 to 3 are the groups. Index 4 and negative indices fail
    // with an Index error. Names must exist and are case-sensitive, so "A" fails. A float key or a
    // None key also fails with Index rather than Type.
    const Case cases[] = {
        {int_value(0), Piece{"xz"}},
        {int_value(1), Piece{"x"}},
        {int_value(2), Piece{std::nullopt}},
        {int_value(3), Piece{"z"}},
        {int_value(4), std::nullopt},
        {int_value(-1), std::nullopt},
        {str_value("a"), Piece{"x"}},
        {str_value("c"), Piece{"z"}},
        {str_value("b"), std::nullopt},
        {str_value("A"), std::nullopt},
        {float_value(1.0), std::nullopt},
        {none_value(), std::nullopt},
    };
    for (const Case& c : cases) {
        PyResult r = match_group(mm, c.key);
        // An outer nullopt means an error is expected. An inner nullopt means the value None is
        // expected.
        if (!c.expected) {
            ASSERT_FALSE(r.ok()) << py_repr(c.key);
            EXPECT_EQ(r.error().kind, ErrKind::Index) << py_repr(c.key);
            continue;
        }
        ASSERT_TRUE(r.ok()) << py_repr(c.key);
        const Piece& want = *c.expected;
        if (!want) {
            EXPECT_TRUE(r.value().is(Tag::None)) << py_repr(c.key);
        } else {
            ASSERT_TRUE(r.value().is(Tag::Str)) << py_repr(c.key);
            EXPECT_EQ(str_of(r.value()), *want) << py_repr(c.key);
        }
    }
}

TEST(Pyre, MatchKeepsItsSubjectAlive) {
    PyValue pat = compile_ok("(b+)");
    PyValue m;
    {
        // subject is destroyed at the end of this block, before group 1 is read. The match must
        // therefore hold the subject's text itself.
        PyValue subject = str_value("bbb");
        PyResult r = re_fullmatch(pat, subject);
        ASSERT_TRUE(r.ok());
        m = r.take();
    }
    PyResult g = match_group(*m.match(), int_value(1));
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(str_of(g.value()), "bbb");
}

TEST(Pyre, EdgeListPatterns) {
    const char* dash =
        "\\s*([^\\s\\-\u2013]+)\\s*[-\u2013]\\s*([^\\s\\-\u2013]+)"
        "(?:\\s+([-+\u2212]?[\\d.]+(?:[eE][-+]?\\d+)?))?\\s*";
    const char* space = "\\s*(\\S+)\\s+(\\S+)(?:\\s+([-+\u2212]?[\\d.]+(?:[eE][-+]?\\d+)?))?\\s*";
    struct Case {
        const char* pattern;
        const char* piece;
        std::vector<Piece> groups;  // empty: no match
    };
    // The dash pattern needs a '-' or en dash between two tokens and allows a signed, possibly
    // exponent-bearing number after them. The space pattern needs at least two
    // whitespace-separated tokens. So "A B 4" fails the dash pattern, "A" fails the space pattern,
    // and an absent number leaves group 3 as None.
    const Case cases[] = {
        {dash, " A-B 4 ", {"A", "B", "4"}},
        {dash, "A \u2013 B", {"A", "B", std::nullopt}},
        {dash, "n1-n2 \u22122.5e3", {"n1", "n2", "\u22122.5e3"}},
        {dash, "A B 4", {}},
        {space, "A B 4", {"A", "B", "4"}},
        {space, "A B", {"A", "B", std::nullopt}},
        {space, "A", {}},
    };
    for (const Case& c : cases) {
        PyValue m = fullmatch(c.pattern, c.piece);
        // An empty expected vector stands for "no match".
        if (c.groups.empty()) {
            EXPECT_TRUE(m.is(Tag::None)) << c.piece;
            continue;
        }
        ASSERT_TRUE(m.is(Tag::Match)) << c.piece;
        PyResult g = re_match_method(*m.match(), "groups");
        ASSERT_TRUE(g.ok());
        EXPECT_EQ(pieces_of(g.value()), c.groups) << c.piece;
    }
}

TEST(Pyre, CompiledOncePerThread) {
    PyValue a = compile_ok("[;,]\\s*");
    PyValue b = compile_ok("[;,]\\s*");
    // Compiling the same source twice in one thread yields the same pattern object, which is a
    // cache hit.
    EXPECT_EQ(a.pattern(), b.pattern());
    EXPECT_EQ(a.pattern()->source, "[;,]\\s*");
    EXPECT_NE(compile_ok("[;,]\\s+").pattern(), a.pattern());

    // Another thread compiles its own copy (only the address crosses over).
    uintptr_t other = 0;
    // The thread carries back only the pattern's address as an integer, so no pattern value is
    // shared between threads.
    std::thread t([&other] {
        PyResult r = re_compile("[;,]\\s*");
        if (r.ok()) other = reinterpret_cast<uintptr_t>(r.value().pattern());
    });
    t.join();
    // A zero would mean the thread's compile failed, which would make the next comparison
    // meaningless.
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, reinterpret_cast<uintptr_t>(a.pattern()));
}

TEST(Pyre, CacheIsBoundedAndDropsTheOldest) {
    // Patterns built from input must not grow the cache without bound.
    std::thread t([] {
        // `first` stays alive, so a recompiled "p0" cannot reuse its address.
        PyValue first = compile_ok("p0");
        PyValue last;
        // With capacity C, sources p0 to p(C+49) are C+50 distinct entries. Only the newest C
        // remain, so p0, the oldest, has been evicted. The work runs on a new thread, whose cache
        // is separate from the main thread's, as the previous test shows.
        for (size_t i = 1; i < re_cache_capacity + 50; ++i) last = compile_ok("p" + std::to_string(i));
        EXPECT_EQ(re_cache_size(), re_cache_capacity);
        // The newest entry is still cached; the oldest was dropped and compiles anew.
        EXPECT_EQ(compile_ok("p" + std::to_string(re_cache_capacity + 49)).pattern(), last.pattern());
        PyValue again = compile_ok("p0");
        // A different address shows that p0 was compiled anew. Because first is still alive, a
        // fresh allocation cannot land at its old address.
        EXPECT_NE(again.pattern(), first.pattern());
        EXPECT_EQ(again.pattern()->source, "p0");
        EXPECT_EQ(re_cache_size(), re_cache_capacity);
    });
    t.join();
}

TEST(Pyre, PathologicalPatternEndsWithAnError) {
    const std::string subject = std::string(40, 'a') + "b";
    PyValue pat = compile_ok("(a+)+$");

    // Nested quantifiers over 40 'a's followed by a 'b' backtrack exponentially. The engine's
    // limit surfaces as a re.error, both for fullmatch and for split.
    PyResult full = re_fullmatch(pat, str_value(subject));
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().kind, ErrKind::Other);
    EXPECT_EQ(full.error().message, "re.error: match limit exceeded");

    PyResult split = re_split(pat, subject);
    ASSERT_FALSE(split.ok());
    EXPECT_EQ(split.error().message, "re.error: match limit exceeded");
}

TEST(Pyre, OneMatchBudgetForTheWholeOperation) {
    // Each start position stays under the engine's own limit, but the
    // restarts together would run for seconds: the operation's one budget
    // stops it.
    const std::string subject = std::string(4000, '\n') + std::string(16, 'x') + "+";
    // The literal 'S' never occurs in the subject. So every start position backtracks through the
    // nested (\S+)+ over the 17 non-space characters before failing.
    PyValue pat = compile_ok("\\s*(\\S+)+S\\s(\\+)");
    PyResult split = re_split(pat, subject);
    ASSERT_FALSE(split.ok());
    EXPECT_EQ(split.error().kind, ErrKind::Other);
    EXPECT_EQ(split.error().message, "re.error: match limit exceeded");

    // The budget is per operation: the next one starts afresh.
    PyValue sep = compile_ok("[;,]\\s*");
    PyResult parts = re_split(sep, "a; b");
    ASSERT_TRUE(parts.ok());
    EXPECT_EQ(pieces_of(parts.value()), (std::vector<Piece>{"a", "b"}));
}

TEST(Pyre, RefusesSingleByteEscape) {
    // \C would match one byte inside a UTF-8 character; Python has no such
    // escape.
    for (const char* p : {"\\C", "a\\Cb", "(\\C)+"}) {
        PyResult r = re_compile(p);
        ASSERT_FALSE(r.ok()) << p;
        EXPECT_EQ(r.error().kind, ErrKind::Other);
        // rfind with position 0 tests for the "re.error: " prefix without fixing the rest of the
        // message.
        EXPECT_EQ(r.error().message.rfind("re.error: ", 0), 0u) << r.error().message;
    }
    // An escaped backslash followed by C is an ordinary pattern.
    EXPECT_TRUE(fullmatch("\\\\C", "\\C").is(Tag::Match));
}

TEST(Pyre, LongOrdinarySubjectsStayWithinTheLimits) {
    std::string text;
    // 20000 entries, each ending in "; ", give 20000 separators. The split therefore has 20001
    // pieces, the last one empty.
    for (int i = 0; i < 20000; ++i) text += "N" + std::to_string(i) + "-N" + std::to_string(i + 1) + " 1.5; ";
    PyValue sep = compile_ok("[;,]\\s*");
    PyResult parts = re_split(sep, text);
    ASSERT_TRUE(parts.ok()) << parts.error().message;
    EXPECT_EQ(parts.value().seq()->items.size(), 20001u);

    const std::string name(200000, 'x');
    // Two 200000-character tokens are matched with greedy \S+ groups. An ordinary but long subject
    // must finish within the match limit.
    PyValue m = fullmatch("\\s*(\\S+)\\s+(\\S+)\\s*", name + " " + name);
    EXPECT_TRUE(m.is(Tag::Match));
}
