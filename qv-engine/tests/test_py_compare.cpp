// Equality, ordering, membership, min and max.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "py_compare.hpp"
#include "py_int.hpp"
#include "py_repr.hpp"

using namespace qv;

namespace {

// kNan and kInf feed the rows below. NaN is neither equal to nor ordered with anything, so the
// rows that use it check the unordered paths.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// These one-letter builders wrap the value constructors so that each table row fits on one line.
// Each call returns a new PyValue.
PyValue I(int64_t i) { return int_value(i); }
PyValue F(double d) { return float_value(d); }
PyValue B(bool b) { return bool_value(b); }
PyValue S(const char* s) { return str_value(s); }
// Big parses decimal text into an ExactInt, so values too large for int64 take the big-integer
// path instead of the Int one.
PyValue Big(const char* dec) { return exact_to_value(ExactInt(dec)); }
// Fr calls canonicalize before wrapping the rational, so every Fraction row starts from that
// canonical form. The row Fr(2, 1) == I(2) depends on it.
PyValue Fr(long n, long d) {
    ExactRational q(n, d);
    q.canonicalize();
    return fraction_value(q);
}
PyValue L(std::initializer_list<PyValue> xs) { return list_value(ValueVec(xs)); }
PyValue T(std::initializer_list<PyValue> xs) { return tuple_from_vec(ValueVec(xs)); }
// St builds through set_from_vec_unchecked. Every row here passes items that are already distinct,
// such as {I(1), I(2)}.
PyValue St(std::initializer_list<PyValue> xs) { return set_from_vec_unchecked(ValueVec(xs)); }
PyValue D(std::initializer_list<std::pair<PyValue, PyValue>> kv) { return dict_value(PairVec(kv)); }

// "True", "False" or the failure's diagnostic form.
std::string show(const Result<bool>& r) {
    // A failed result becomes its diagnostic text, such as Type("'<' not supported"). That lets
    // success and failure be checked against one string column.
    if (!r.ok()) return error_diagnostic(r.error());
    return r.value() ? "True" : "False";
}
std::string show(const PyResult& r) {
    if (!r.ok()) return error_diagnostic(r.error());
    // The type name goes in front of the repr, so "int 1" and "float 1.0" differ even though the
    // values are equal. The min/max rows use this to see which of two tied candidates was
    // returned.
    return std::string(type_name(r.value())) + " " + py_repr(r.value());
}

}  // namespace

TEST(PyEq, AcrossKinds) {
    struct Row {
        PyValue a, b;
        bool eq;
    };
    // two64 and two64p1 do not fit in int64 and differ by one, a gap that one double of that size
    // cannot show. So only the exact big-int comparison gets both rows right.
    const char* two64 = "18446744073709551616";
    const char* two64p1 = "18446744073709551617";
    // These rows show several rules. -0.0 equals 0, and NaN is unequal even to itself, both alone
    // and inside a complex. A list never equals a tuple with the same items, and dicts and sets
    // ignore order. An int64 is rounded to a double before it meets a float, so the first 64-bit
    // row is equal even though the int is one more than the float.
    Row rows[] = {
        {I(1), F(1.0), true},
        {B(true), I(1), true},
        {F(0.0), I(0), true},
        {F(-0.0), I(0), true},
        {complex_value(1, 0), I(1), true},
        {complex_value(1, 1), I(1), false},
        {complex_value(kNan, 0), complex_value(kNan, 0), false},
        {L({I(1), I(2)}), T({I(1), I(2)}), false},
        {L({I(1), I(2)}), L({F(1.0), I(2)}), true},
        {L({I(1)}), L({I(1), I(2)}), false},
        {T({S("a")}), T({S("a")}), true},
        {D({{S("a"), I(1)}}), D({{S("a"), I(1)}}), true},
        {D({{S("a"), I(1)}, {S("b"), I(2)}}), D({{S("b"), I(2)}, {S("a"), I(1)}}), true},
        {D({{S("a"), I(1)}}), D({{S("a"), I(2)}}), false},
        {St({I(1), I(2)}), St({I(2), I(1)}), true},
        {St({I(1)}), St({I(1), I(2)}), false},
        {F(kNan), F(kNan), false},
        {none_value(), none_value(), true},
        {none_value(), I(0), false},
        {I(0), none_value(), false},
        {S("a"), S("A"), false},
        {S("ab"), S("ab"), true},
        {S("1"), I(1), false},
        // A 64-bit int meets a float as a double; a big int compares exactly.
        {I(9007199254740993), F(9007199254740992.0), true},
        {Big(two64p1), F(18446744073709551616.0), false},
        {Big(two64), F(18446744073709551616.0), true},
        {Big(two64), Big(two64), true},
        {Fr(1, 2), F(0.5), true},
        {Fr(1, 3), F(1.0 / 3.0), false},
        {Fr(2, 1), I(2), true},
        {Fr(1, 2), S("x"), false},
        {Big(two64), F(kNan), false},
        {Big(two64), F(kInf), false},
        {complex_value(0.5, 0), Fr(1, 2), true},
    };
    // Both argument orders are checked, so equality must be symmetric for every row. This includes
    // mixed pairs such as complex against Fraction.
    for (auto& r : rows) {
        EXPECT_EQ(py_eq(r.a, r.b), r.eq) << py_repr(r.a) << " == " << py_repr(r.b);
        EXPECT_EQ(py_eq(r.b, r.a), r.eq) << py_repr(r.b) << " == " << py_repr(r.a);
    }
}

// The same list object is on both sides and also sits inside a dict. The comparison therefore
// reads one container twice at once, and it must still give true.
TEST(PyEq, SameContainerAndNestedReads) {
    PyValue l = L({I(1), L({I(2)})});
    EXPECT_TRUE(py_eq(l, l));
    PyValue d = D({{S("k"), l}});
    EXPECT_TRUE(py_eq(d, d));
}

TEST(PyOrder, LessAndLessEqual) {
    struct Row {
        PyValue a, b;
        std::string lt, le;
    };
    // The expected columns hold show texts, not booleans. not_ordered is the failure for kinds
    // that have no ordering. nan is the failure when a NaN meets a value that is compared exactly,
    // such as a big int, or when it sits inside a list.
    const std::string not_ordered = R"(Type("'<' not supported"))";
    const std::string nan = R"(Unsupported("nan"))";
    // A NaN against an int or float gives False, but against a big int or inside a list it fails.
    // Strings order by code point, so "Z" < "a". Sequences compare item by item, then by length.
    // Sets order by subset, so {3} and {1, 2} are neither < nor <=. Fraction against str, and set
    // against list, fail with "unsupported operand" messages.
    Row rows[] = {
        {I(1), I(2), "True", "True"},
        {I(2), I(2), "False", "True"},
        {B(false), B(true), "True", "True"},
        {I(1), F(1.5), "True", "True"},
        {F(kNan), I(1), "False", "False"},
        {I(1), F(kNan), "False", "False"},
        {F(kNan), F(kNan), "False", "False"},
        {F(kNan), Big("18446744073709551616"), nan, nan},
        {Big("18446744073709551616"), F(kInf), "True", "True"},
        {F(-kInf), Big("-18446744073709551616"), "True", "True"},
        {Big("18446744073709551616"), Big("18446744073709551617"), "True", "True"},
        {Big("-18446744073709551616"), I(0), "True", "True"},
        // Exact comparison of a Fraction with the double 0.333...
        {Fr(1, 3), F(0.3333333333333333), "False", "False"},
        {F(0.3333333333333333), Fr(1, 3), "True", "True"},
        {Fr(1, 2), F(0.5), "False", "True"},
        {Fr(1, 2), S("a"), R"(Type("unsupported operand for <"))", R"(Type("unsupported operand for <"))"},
        {S("a"), S("b"), "True", "True"},
        {S("ab"), S("a"), "False", "False"},
        {S("a"), S("ab"), "True", "True"},
        {S("Z"), S("a"), "True", "True"},
        {S("\xc3\xa9"), S("z"), "False", "False"},  // code point order: é after z
        {L({I(1)}), L({I(1), I(0)}), "True", "True"},
        {L({I(1), I(2)}), L({I(1), I(3)}), "True", "True"},
        {L({I(1), I(2)}), L({I(1), F(2.0)}), "False", "True"},
        {T({I(1), S("b")}), T({I(1), S("a")}), "False", "False"},
        {L({F(kNan)}), L({F(1.0)}), nan, nan},
        {L({I(1)}), T({I(1)}), not_ordered, not_ordered},
        {none_value(), none_value(), not_ordered, not_ordered},
        {I(1), S("a"), not_ordered, not_ordered},
        {complex_value(1, 0), complex_value(2, 0), not_ordered, not_ordered},
        {D({}), D({}), not_ordered, not_ordered},
        {St({I(1)}), St({I(1), I(2)}), "True", "True"},
        {St({I(1)}), St({I(1)}), "False", "True"},
        {St({I(3)}), St({I(1), I(2)}), "False", "False"},
        {St({I(1)}), L({I(1)}), R"(Type("unsupported operand for <"))", R"(Type("unsupported operand for <="))"},
        {L({I(1)}), St({I(1)}), R"(Type("unsupported operand for <"))", R"(Type("unsupported operand for <="))"},
    };
    // Each row checks both < and <= with the operands in the order given. They are not swapped,
    // because ordering is not symmetric.
    for (auto& r : rows) {
        EXPECT_EQ(show(py_lt(r.a, r.b)), r.lt) << py_repr(r.a) << " < " << py_repr(r.b);
        EXPECT_EQ(show(py_le(r.a, r.b)), r.le) << py_repr(r.a) << " <= " << py_repr(r.b);
    }
}

TEST(PyOrder, CmpAndExactCmp) {
    // cmp turns a failed py_cmp into 99 so that EXPECT_EQ can check the failure. On success it is
    // the Ordering cast to int, which the checks show as 1 for greater and 0 for equal.
    auto cmp = [](const PyValue& a, const PyValue& b) {
        auto r = py_cmp(a, b);
        return r.ok() ? static_cast<int>(r.value()) : 99;
    };
    EXPECT_EQ(cmp(I(3), I(2)), 1);
    EXPECT_EQ(cmp(S("b"), S("b")), 0);
    EXPECT_EQ(cmp(F(2.0), I(2)), 0);
    EXPECT_EQ(cmp(F(kNan), I(2)), 99);

    // Unlike py_cmp, exact_cmp succeeds when a NaN is involved and reports Unordered. It also
    // orders both infinities against a Fraction.
    auto ec = [](const PyValue& a, const PyValue& b) {
        auto r = exact_cmp(a, b);
        EXPECT_TRUE(r.ok());
        return r.value();
    };
    EXPECT_EQ(ec(Fr(1, 2), F(kNan)), Ordering::Unordered);
    EXPECT_EQ(ec(F(kInf), Fr(1, 2)), Ordering::Greater);
    EXPECT_EQ(ec(Fr(1, 2), F(-kInf)), Ordering::Greater);
    EXPECT_EQ(ec(Fr(-1, 2), I(0)), Ordering::Less);

    // int_pair yields both operands as int64 when both are integer kinds, and a bool counts, with
    // true as 1. A float operand makes it empty even when the float is a whole number.
    EXPECT_EQ(int_pair(B(true), I(-4)), std::make_pair(int64_t{1}, int64_t{-4}));
    EXPECT_FALSE(int_pair(I(1), F(1.0)).has_value());
}

TEST(PyOrder, WorkCharges) {
    // work_cells is global and shared with other tests. It is saved here and restored at the end
    // so that the changed limit does not leak into later tests.
    WorkCells saved = work_cells;
    uint64_t before = work_cells.work_count;
    // An ordering charges one unit even when it then fails.
    EXPECT_EQ(show(py_lt(I(1), S("a"))), R"(Type("'<' not supported"))");
    // The failing py_lt above still raised the count by one.
    EXPECT_EQ(work_cells.work_count, before + 1);
    EXPECT_EQ(show(py_le(I(1), I(2))), "True");
    EXPECT_EQ(work_cells.work_count, before + 2);
    // Equality and membership charge nothing.
    EXPECT_TRUE(py_eq(I(1), I(1)));
    EXPECT_EQ(show(py_contains(L({I(1)}), I(1))), "True");
    EXPECT_EQ(work_cells.work_count, before + 2);

    // Two more charges are allowed, the third and fourth fail.
    work_cells.work_limit = work_cells.work_count + 2;
    // work_limit_hit is cleared first, so the check after the two allowed charges shows that they
    // did not set it.
    work_cells.work_limit_hit = false;
    EXPECT_EQ(show(py_lt(I(1), I(2))), "True");
    EXPECT_EQ(show(py_le(I(1), I(2))), "True");
    EXPECT_FALSE(work_cells.work_limit_hit);
    // Once the limit is passed, the result is the "work limit" failure and the flag is set.
    EXPECT_EQ(show(py_lt(I(1), I(2))), R"(Unsupported("work limit"))");
    EXPECT_TRUE(work_cells.work_limit_hit);
    EXPECT_EQ(show(py_le(I(1), I(2))), R"(Unsupported("work limit"))");
    // Restoring the saved cells also resets work_limit and work_limit_hit.
    work_cells = saved;
}

// py_lt and py_le settle two floats in line: every pair, with and without
// room in the budget, gives what the full orderings give, with the same charge.
TEST(PyOrder, InlineFloatPairsMatchTheFullOrderings) {
    // The values mix the float special cases (-0.0, both infinities, NaN) with an int, a bool and
    // a str. So the pairs cover both the float-float case and the fallbacks.
    const PyValue values[] = {F(1.5), F(-0.0), F(0.0), F(kInf), F(-kInf), F(kNan), I(1), B(false), S("a")};
    using Order = Result<bool> (*)(const PyValue&, const PyValue&);
    // Each entry pairs a fast entry point with the general function it must agree with.
    const std::pair<Order, Order> ops[] = {{py_lt, py_lt_general}, {py_le, py_le_general}};
    const WorkCells saved = work_cells;
    // With room 5 the budget has space. With room 0 the limit equals the count, so the
    // budget-exhausted result and its charge must match too.
    for (uint64_t room : {uint64_t{5}, uint64_t{0}}) {
        for (const auto& [fast, full] : ops) {
            for (const PyValue& a : values) {
                for (const PyValue& b : values) {
                    work_cells.work_limit = work_cells.work_count + room;
                    const uint64_t before = work_cells.work_count;
                    const std::string fast_text = show(fast(a, b));
                    const uint64_t fast_units = work_cells.work_count - before;
                    // The count is rewound so that the general call starts from the same budget
                    // and its charge is measured from the same baseline.
                    work_cells.work_count = before;
                    EXPECT_EQ(fast_text, show(full(a, b))) << py_repr(a) << ", " << py_repr(b);
                    // After the general call, work_count - before is that call's charge, and it
                    // must equal the fast call's charge.
                    EXPECT_EQ(fast_units, work_cells.work_count - before);
                }
            }
        }
    }
    // This puts back the limit that the loop kept changing.
    work_cells = saved;
}

TEST(PyContains, Containers) {
    struct Row {
        PyValue c, item;
        std::string expect;
    };
    // For a str, membership is a substring test, and the empty string is found in any string,
    // including "". A dict tests only its keys, and 1.0 finds key 1. A NaN is not found in a list
    // that holds a NaN, which agrees with the equality rows where NaN != NaN.
    Row rows[] = {
        {S("xaby"), S("ab"), "True"},
        {S("x"), S(""), "True"},
        {S(""), S(""), "True"},
        {S("abc"), S("ac"), "False"},
        {S("abc"), I(1), R"(Type("a str is required"))"},
        {D({{I(1), S("x")}}), I(1), "True"},
        {D({{I(1), S("x")}}), S("x"), "False"},
        {D({{I(1), S("x")}}), F(1.0), "True"},
        {L({I(1), I(2)}), F(2.0), "True"},
        {T({S("a")}), S("b"), "False"},
        {St({I(3)}), I(3), "True"},
        {L({F(kNan)}), F(kNan), "False"},
        {I(5), I(1), R"(Type("object is not iterable"))"},
        {none_value(), I(1), R"(Type("object is not iterable"))"},
    };
    for (auto& r : rows) EXPECT_EQ(show(py_contains(r.c, r.item)), r.expect) << py_repr(r.c);
}

TEST(PyMinMax, CandidatesAndTies) {
    struct Row {
        std::vector<PyValue> args;
        bool is_max;
        std::string expect;
    };
    // This empty-sequence message names min() even in the max rows.
    const std::string empty = R"(Value("min() arg is an empty sequence"))";
    // On a tie the first candidate wins: max(1, 1.0) gives the int and min(1.0, 1) gives the
    // float. A NaN placed first is kept by max, while a NaN in the middle is passed over by min. A
    // str yields its one-character strings.
    Row rows[] = {
        {{L({})}, true, empty},
        {{L({})}, false, empty},
        {{I(1), F(1.0)}, true, "int 1"},
        {{F(1.0), I(1)}, false, "float 1.0"},
        {{L({I(3), I(1), I(2)})}, false, "int 1"},
        {{L({I(3), I(1), I(2)})}, true, "int 3"},
        {{L({F(kNan), F(1.0)})}, true, "float nan"},
        {{L({F(1.0), F(kNan), F(0.5)})}, false, "float 0.5"},
        {{S("bca")}, true, "str 'c'"},
        {{T({S("b"), S("a")})}, false, "str 'a'"},
        {{I(1), S("a")}, true, R"(Type("'<' not supported"))"},
        {{I(5)}, true, R"(Type("object is not iterable"))"},
    };
    for (auto& r : rows) EXPECT_EQ(show(py_min_max(r.args, r.is_max)), r.expect);
}

TEST(PyMinMax, EachComparisonCharges) {
    uint64_t before = work_cells.work_count;
    // Taking the min of three items raises the count by two, one for each comparison after the
    // first item.
    EXPECT_EQ(show(py_min_max(std::vector<PyValue>{L({I(3), I(1), I(2)})}, false)), "int 1");
    EXPECT_EQ(work_cells.work_count, before + 2);
}

TEST(PySubset, Sets) {
    // The empty set is a subset of any set, and the int 1 is found through the equal float 1.0.
    EXPECT_TRUE(is_subset(St({}), St({I(1)})));
    EXPECT_TRUE(is_subset(St({I(1)}), St({F(1.0), I(2)})));
    EXPECT_FALSE(is_subset(St({I(1), I(3)}), St({I(1), I(2)})));
}
