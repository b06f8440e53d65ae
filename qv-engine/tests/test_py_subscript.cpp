/*
 * Exercises subscripting, iteration, item unpacking, in-place addition, calls and method calls on
 * runtime values. Each outcome is reduced to one string, either the repr of a success or the
 * diagnostic of a failure, so each table of cases compares a single field. Lists are iterated live
 * and see items appended during the loop, while the str, tuple, set and dict cases walk over what
 * they held when iteration began. Several tests take BorrowRead or BorrowWrite on a container
 * before touching its items directly, and the tests that build cycles clear them at the end.
 */
#include "py_subscript.hpp"

#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_repr.hpp"
#include "pyre.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace qv;

namespace {

PyValue S(const char* s) { return str_value(s); }
PyValue I(int64_t i) { return int_value(i); }
PyValue L(ValueVec v) { return list_value(std::move(v)); }
PyValue T(ValueVec v) { return tuple_from_vec(std::move(v)); }
// 10**20 exceeds INT64_MAX, so using it as a key triggers the 64-bit error.
PyValue big() { return bigint_value_unchecked(ExactInt("100000000000000000000")); }

// The repr of a success, or the diagnostic form of a failure.
std::string outcome(const PyResult& r) { return r.ok() ? py_repr(r.value()) : error_diagnostic(r.error()); }

// Every item of an iteration, as a repr of the list they make.
std::string walk(PyIter& it) {
    ValueVec seen;
    while (auto v = py_iter_next(it)) seen.push_back(std::move(*v));
    return py_repr(L(std::move(seen)));
}

// Compiles the pattern and matches the whole subject. It uses EXPECT rather than ASSERT because
// gtest's ASSERT cannot be used in a function that returns a value, and take() moves the match out
// of the result.
PyValue match_of(const char* pattern, const char* subject) {
    auto p = re_compile(pattern);
    EXPECT_TRUE(p.ok());
    auto m = re_fullmatch(p.value(), S(subject));
    EXPECT_TRUE(m.ok() && m.value().is(Tag::Match));
    return m.take();
}

}  // namespace

// str indexes count code points, negative keys count from the end, and bool keys act as 0 or 1.
// Other key types fail with Type. Dict lookup goes by equality, so 1.0 and True both find the key
// 1, and a missing key's message is its repr.
TEST(PyGetitem, KeysAndFailures) {
    const PyValue abc = S("abc");
    const PyValue nums = L({I(10), I(20), I(30)});
    const PyValue pair = T({I(1), I(2)});
    const PyValue d = dict_value({{I(1), S("a")}, {S("k"), I(7)}});
    // Equal keys are kept as given; the first pair wins.
    const PyValue dup = dict_value({{I(1), S("first")}, {float_value(1.0), S("second")}});
    struct Case {
        const char* what;
        PyValue x, key;
        const char* expected;
    } cases[] = {
        {"code point, not byte", S("h\xC3\xA9llo"), I(1), "'\xC3\xA9'"},
        {"4-byte code point from the end", S("a\xF0\x9F\x98\x80" "b"), I(-2), "'\xF0\x9F\x98\x80'"},
        {"last char", abc, I(-1), "'c'"},
        {"first char from the end", abc, I(-3), "'a'"},
        {"past the end", abc, I(3), "Index"},
        {"before the start", abc, I(-4), "Index"},
        {"empty str", S(""), I(0), "Index"},
        {"bool key", abc, bool_value(true), "'b'"},
        {"float key", abc, float_value(1.0), "Type(\"an integer is required\")"},
        {"str key on str", abc, S("a"), "Type(\"an integer is required\")"},
        {"big int key", abc, big(), "Unsupported(\"an integer beyond 64 bits\")"},
        {"list item", nums, I(1), "20"},
        {"list from the end", nums, I(-3), "10"},
        {"list past the end", nums, I(3), "Index"},
        {"list smallest key", nums, I(INT64_MIN), "Index"},
        {"list largest key", nums, I(INT64_MAX), "Index"},
        {"list big key", nums, big(), "Unsupported(\"an integer beyond 64 bits\")"},
        {"list None key", nums, none_value(), "Type(\"an integer is required\")"},
        {"tuple False key", pair, bool_value(false), "1"},
        {"empty tuple", T({}), I(-1), "Index"},
        {"dict key by equality", d, float_value(1.0), "'a'"},
        {"dict True key", d, bool_value(true), "'a'"},
        {"dict str key", d, S("k"), "7"},
        {"dict missing key", d, S("x"), "Key(\"'x'\")"},
        {"dict missing list key", d, L({I(1)}), "Key(\"[1]\")"},
        {"dict first equal pair", dup, I(1), "'first'"},
        {"int", I(5), I(0), "Type(\"object is not subscriptable\")"},
        {"None", none_value(), I(0), "Type(\"object is not subscriptable\")"},
        {"set", set_from_vec_unchecked({I(1)}), I(0), "Type(\"object is not subscriptable\")"},
        {"float", float_value(1.5), I(0), "Type(\"object is not subscriptable\")"},
    };
    // The table includes INT64_MIN and INT64_MAX as list keys, so index arithmetic at the int64
    // extremes must still end in an Index error.
    for (const Case& c : cases) EXPECT_EQ(outcome(py_getitem(c.x, c.key)), c.expected) << c.what;
}

TEST(PyGetitem, ItemIsSharedNotCopiedDeep) {
    // A list item read by subscript is the same list (Python's references).
    PyValue inner = L({I(1)});
    PyValue outer = L({inner});
    auto r = py_getitem(outer, I(0));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().seq(), inner.seq());
}

// Group 0 is the whole match, a str key picks a named group, and an optional group that did not
// take part gives None. Negative keys are not counted from the end: -1 is an Index error, and so
// is 3, past the last of groups 0..2.
TEST(PyGetitem, MatchGroups) {
    PyValue m = match_of("(?P<a>x)(y)?", "x");
    EXPECT_EQ(outcome(py_getitem(m, I(0))), "'x'");
    EXPECT_EQ(outcome(py_getitem(m, S("a"))), "'x'");
    EXPECT_EQ(outcome(py_getitem(m, I(2))), "None");
    EXPECT_EQ(outcome(py_getitem(m, I(-1))), "Index");
    EXPECT_EQ(outcome(py_getitem(m, I(3))), "Index");
}

TEST(PyIter, SnapshotsOfNonLists) {
    struct Case {
        const char* what;
        PyValue x;
        const char* expected;
    } cases[] = {
        {"str characters", S("a\xC3\xA9z"), "['a', '\xC3\xA9', 'z']"},
        {"tuple items", T({I(1), S("b")}), "[1, 'b']"},
        {"set items in order", set_from_vec_unchecked({I(3), I(1)}), "[3, 1]"},
        {"dict keys", dict_value({{S("a"), I(1)}, {S("b"), I(2)}}), "['a', 'b']"},
        {"empty list", L({}), "[]"},
    };
    for (Case& c : cases) {
        auto it = py_iter(c.x);
        ASSERT_TRUE(it.ok()) << c.what;
        EXPECT_EQ(walk(it.value()), c.expected) << c.what;
        // An iterator that has ended stays ended: one more call after walk still yields nothing.
        EXPECT_FALSE(py_iter_next(it.value()).has_value()) << c.what;
    }
    // Ints, None, floats and functions all fail with the same Type message.
    for (const PyValue& x : {I(1), none_value(), float_value(2.0), function_value({})}) {
        auto it = py_iter(x);
        ASSERT_FALSE(it.ok());
        EXPECT_EQ(error_diagnostic(it.error()), "Type(\"object is not iterable\")");
    }
}

// The walk goes like this: 1 appends 11, 2 appends 12, and 3 appends nothing. 11 and 12 are then
// visited but are not below 3, so the loop ends after five items.
TEST(PyIter, LiveListSeesAppendedItems) {
    // for v in x: if v < 3: x += [v + 10]
    PyValue x = L({I(1), I(2), I(3)});
    auto it = py_iter(x);
    ASSERT_TRUE(it.ok());
    ValueVec seen;
    while (auto v = py_iter_next(it.value())) {
        if (v->as_int() < 3) {
            ASSERT_TRUE(py_iadd(x, L({I(v->as_int() + 10)})).ok());
        }
        seen.push_back(std::move(*v));
    }
    EXPECT_EQ(py_repr(L(std::move(seen))), "[1, 2, 3, 11, 12]");
    EXPECT_EQ(py_repr(x), "[1, 2, 3, 11, 12]");
}

TEST(PyIter, LiveListOutlivesOtherHoldersAndAdvancesPastEnd) {
    // x goes out of scope inside the lambda, so only the iterator keeps the list alive, through
    // its list member.
    auto it = [] {
        PyValue x = L({I(1)});
        return py_iter(x);
    }();
    ASSERT_TRUE(it.ok());
    PyValue list = it.value().list;
    EXPECT_EQ(walk(it.value()), "[1]");
    // The end also consumed a position: items appended now are read from
    // the position after it.
    ASSERT_TRUE(py_iadd(list, L({I(2), I(3)})).ok());
    // The end was read at position 1, so the next read is at position 2: of the appended 2 and 3,
    // only 3 is returned.
    auto v = py_iter_next(it.value());
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(py_repr(*v), "3");
}

TEST(PyIter, SnapshotIgnoresLaterChangesOfItsSource) {
    // A dict is walked over the keys it held when the loop began.
    PyValue d = dict_value({{S("a"), I(1)}});
    auto it = py_iter(d);
    ASSERT_TRUE(it.ok());
    {
        // The write borrow is held only for the direct push and released before the walk starts.
        BorrowWrite w(d.dict()->borrow);
        d.dict()->items.push_back({S("b"), I(2)});
    }
    EXPECT_EQ(walk(it.value()), "['a']");
}

// Each item is itself iterated and its values returned as one list, with a str splitting into
// characters. The first item that cannot be iterated records its error in error and ends the walk.
// A source that is not iterable fails at once.
TEST(UnpackItems, SplitsItemsAndStopsAtTheFirstFailure) {
    auto ok = unpack_items(L({T({S("a"), I(1)}), L({S("b"), I(2), I(3)}), S("cd")}));
    ASSERT_TRUE(ok.ok());
    std::vector<std::string> seen;
    while (auto e = unpack_items_next(ok.value())) seen.push_back(py_repr(L(std::move(*e))));
    EXPECT_EQ(seen, (std::vector<std::string>{"['a', 1]", "['b', 2, 3]", "['c', 'd']"}));
    EXPECT_FALSE(ok.value().error.has_value());

    auto bad = unpack_items(L({T({S("a"), I(1)}), I(5), T({S("c"), I(3)})}));
    ASSERT_TRUE(bad.ok());
    UnpackItems& st = bad.value();
    EXPECT_TRUE(unpack_items_next(st).has_value());
    EXPECT_FALSE(unpack_items_next(st).has_value());
    ASSERT_TRUE(st.error.has_value());
    EXPECT_EQ(error_diagnostic(*st.error), "Type(\"object is not iterable\")");
    EXPECT_FALSE(unpack_items_next(st).has_value());  // stays stopped

    auto none = unpack_items(I(3));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(error_diagnostic(none.error()), "Type(\"object is not iterable\")");
}

// x += x extends x by its own items and returns the same list, so alias sees every change.
TEST(PyIadd, ListGrowsInPlace) {
    PyValue x = L({I(1)});
    PyValue alias = x;
    // Snapshot of the work counter, used to show that the list path adds nothing to it.
    const uint64_t before = work_cells.work_count;

    auto r = py_iadd(x, x);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().seq(), x.seq());  // the same list
    EXPECT_EQ(py_repr(x), "[1, 1]");

    ASSERT_TRUE(py_iadd(x, L({I(2)})).ok());
    ASSERT_TRUE(py_iadd(x, T({I(3), S("t")})).ok());
    ASSERT_TRUE(py_iadd(x, T({})).ok());
    EXPECT_EQ(py_repr(alias), "[1, 1, 2, 3, 't']");
    EXPECT_EQ(work_cells.work_count, before);  // the list road charges nothing

    // A list holding itself, extended through a reference to its own item:
    // the storage moves while growing, and the result is still the list.
    PyValue self = L({I(0)});
    // self now holds [0, self], so inner, a reference to items[1], is the list itself. Using += on
    // it appends two items, 0 and self, leaving four.
    ASSERT_TRUE(py_iadd(self, T({self})).ok());
    const PyValue& inner = self.seq()->items[1];
    auto grown = py_iadd(inner, inner);
    ASSERT_TRUE(grown.ok());
    EXPECT_EQ(grown.value().seq(), self.seq());
    {
        BorrowRead r2(self.seq()->borrow);
        ASSERT_EQ(self.seq()->items.size(), 4u);
        EXPECT_EQ(self.seq()->items[3].seq(), self.seq());
    }
    // Drops the result's reference to the list before the cycle is broken.
    grown = PyValue();
    // Break the cycle so the test leaks nothing.
    BorrowWrite w(self.seq()->borrow);
    // Moving the items out under the write borrow releases the list's reference to itself when
    // drop is destroyed.
    ValueVec drop = std::move(self.seq()->items);
    self.seq()->items.clear();
}

TEST(PyIadd, GrowthBeyondTheSequenceCapFailsAndChangesNothing) {
    // Doubling a list past the storage cap of list concatenation fails with
    // Overflow instead of exhausting memory.
    const size_t half = static_cast<size_t>(kMaxSequenceBytes) / sizeof(PyValue) / 2 + 1;
    PyValue x = list_value(ValueVec(half));
    auto r = py_iadd(x, x);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ErrKind::Overflow);
    // The failed growth leaves the size as it was and no borrow held on the list.
    EXPECT_EQ(x.seq()->items.size(), half);
    EXPECT_EQ(x.seq()->borrow.state, 0);
}

// Tuple += makes a new tuple as + does and charges one unit of work; t itself is unchanged.
TEST(PyIadd, OtherOperandsAdd) {
    PyValue t = T({I(1)});
    const uint64_t before = work_cells.work_count;
    auto r = py_iadd(t, T({I(2)}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(work_cells.work_count, before + 1);
    EXPECT_EQ(py_repr(r.value()), "(1, 2)");
    EXPECT_EQ(py_repr(t), "(1,)");
    EXPECT_NE(r.value().seq(), t.seq());

    EXPECT_EQ(outcome(py_iadd(I(2), float_value(0.5))), "2.5");
    EXPECT_EQ(outcome(py_iadd(S("a"), S("b"))), "'ab'");

    // A list with something other than a list or tuple goes to +, which
    // refuses it; the list is unchanged.
    PyValue x = L({I(1)});
    auto bad = py_iadd(x, S("ab"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, ErrKind::Type);
    EXPECT_EQ(py_repr(x), "[1]");
}

// The function receives exactly one argument, and a failing function's error passes through with
// its kind, Value here.
TEST(PyCall, CallsFunctionsWithOneArgument) {
    size_t seen_args = 0;
    PyValue twice = function_value([&](std::span<const PyValue> args) -> PyResult {
        seen_args = args.size();
        return int_value(args[0].as_int() * 2);
    });
    EXPECT_EQ(outcome(py_call(twice, I(21))), "42");
    EXPECT_EQ(seen_args, 1u);

    PyValue fails = function_value([](std::span<const PyValue>) -> PyResult { return err_value("bad"); });
    EXPECT_EQ(outcome(py_call(fails, I(0))), "Value(\"bad\")");

    for (const PyValue& f : {I(1), S("f"), none_value(), L({})})
        EXPECT_EQ(outcome(py_call(f, I(0))), "Type(\"object is not callable\")");
}

TEST(PyCall, CalleeMayDropTheOnlyOtherReferenceToItself) {
    // The function and its argument live only inside a list that the call
    // empties; the call must still complete on live values.
    PyValue holder = L({});
    PyValue f = function_value([holder](std::span<const PyValue> args) -> PyResult {
        ValueVec drop;
        {
            BorrowWrite w(holder.seq()->borrow);
            drop.swap(holder.seq()->items);
        }
        drop.clear();
        return py_repr(args[0]) == "'arg'" ? int_value(1) : int_value(0);
    });
    {
        BorrowWrite w(holder.seq()->borrow);
        holder.seq()->items.push_back(std::move(f));
        holder.seq()->items.push_back(S("arg"));
    }
    // Raw pointers taken before holder is reset. After the reset, the list, and so these slots,
    // are owned only through the function's own capture, which the call empties.
    const PyValue* fn_ref = &holder.seq()->items[0];
    const PyValue* arg_ref = &holder.seq()->items[1];
    holder = PyValue();  // the function's capture is now the list's only owner
    EXPECT_EQ(outcome(py_call(*fn_ref, *arg_ref)), "1");
}

// items returns a new list of (key, value) tuples in insertion order. Unsupported methods fail
// with a message that names the type for str, set, re and Match, and reads 'method .name' for the
// other types tested. On a Match, group with no argument returns group 0.
TEST(PyCallMethod, ItemsOfADictAndUnsupportedMethods) {
    PyValue d = dict_value({{S("a"), I(1)}, {I(2), L({})}});
    auto items = py_call_method(d, "items");
    ASSERT_TRUE(items.ok());
    EXPECT_EQ(py_repr(items.value()), "[('a', 1), (2, [])]");
    // A new list: changing it leaves the dict alone.
    ASSERT_TRUE(py_iadd(items.value(), L({I(9)})).ok());
    EXPECT_EQ(py_repr(d), "{'a': 1, 2: []}");
    EXPECT_EQ(outcome(py_call_method(dict_value({}), "items")), "[]");

    auto p = re_compile("a");
    ASSERT_TRUE(p.ok());
    struct Case {
        PyValue x;
        const char* name;
        const char* expected;
    } cases[] = {
        {S("abc"), "items", "Unsupported(\"str.items\")"},
        {set_from_vec_unchecked({I(1)}), "items", "Unsupported(\"method set.items\")"},
        {p.value(), "items", "Unsupported(\"re.items\")"},
        {match_of("a", "a"), "items", "Unsupported(\"Match.items\")"},
        {match_of("a", "a"), "group", "'a'"},
        {d, "keys", "Unsupported(\"method .keys\")"},
        {L({}), "items", "Unsupported(\"method .items\")"},
        {T({}), "items", "Unsupported(\"method .items\")"},
        {none_value(), "items", "Unsupported(\"method .items\")"},
        {I(1), "items", "Unsupported(\"method .items\")"},
        {float_value(1.0), "real", "Unsupported(\"method .real\")"},
        {function_value({}), "items", "Unsupported(\"method .items\")"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(py_call_method(c.x, c.name)), c.expected) << c.name;
}

// dict_items returns the pairs as Tuple values in insertion order, 'z' before 'a'.
TEST(DictItems, PairsInInsertionOrder) {
    PyValue d = dict_value({{S("z"), I(1)}, {S("a"), I(2)}});
    ValueVec items = dict_items(d);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(py_repr(items[0]), "('z', 1)");
    EXPECT_EQ(py_repr(items[1]), "('a', 2)");
    EXPECT_TRUE(items[0].is(Tag::Tuple));
}
