// Values, failures, truth, sharing and the work budget.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "py_value.hpp"

using namespace qv;

// Fails if a change to PyValue's fields pushes its size above 24 bytes.
TEST(PyValue, LayoutIsCompact) { EXPECT_LE(sizeof(PyValue), 24u); }

TEST(PyValue, TypeNames) {
    struct Row {
        PyValue v;
        const char* name;
    };
    // Each constructor must give a value whose type_name is the Python type name; a small int and
    // a big int both report int, while bool reports bool.
    Row rows[] = {
        {none_value(), "NoneType"},
        {bool_value(true), "bool"},
        {int_value(3), "int"},
        {bigint_value_unchecked(ExactInt("100000000000000000000")), "int"},
        {float_value(1.5), "float"},
        {complex_value(0, 1), "complex"},
        {fraction_value(ExactRational(1, 2)), "Fraction"},
        {str_value("x"), "str"},
        {list_value({}), "list"},
        {tuple_from_vec({}), "tuple"},
        {dict_value({}), "dict"},
        {set_from_vec_unchecked({}), "set"},
        {function_value([](std::span<const PyValue>) -> PyResult { return none_value(); }), "function"},
    };
    for (auto& r : rows) EXPECT_STREQ(type_name(r.v), r.name);
}

TEST(PyValue, Truth) {
    struct Row {
        PyValue v;
        bool truth;
    };
    // one holds a single pair so that the dict built from it is non-empty; it is moved into its
    // row and not used again.
    PairVec one;
    one.emplace_back(int_value(1), int_value(2));
    // Truth follows the Python rules: NaN is true because it is nonzero, negative zero is false, a
    // complex value is false only when both parts are zero, and an empty dict or string is false.
    Row rows[] = {
        {none_value(), false},
        {float_value(std::nan("")), true},
        {float_value(-0.0), false},
        {complex_value(0.0, -0.0), false},
        {complex_value(std::nan(""), 0.0), true},
        {fraction_value(ExactRational(0)), false},
        {fraction_value(ExactRational(1, 3)), true},
        {dict_value({}), false},
        {dict_value(std::move(one)), true},
        {str_value(""), false},
        {bigint_value_unchecked(ExactInt("-100000000000000000000")), true},
        {int_value(0), false},
    };
    for (auto& r : rows) EXPECT_EQ(py_truth(r.v), r.truth) << type_name(r.v);
}

TEST(PyValue, SharedListSeesChanges) {
    PyValue a = list_value({int_value(1)});
    // value_clone shares the list rather than copying it, so the refcount reaches 2 and a push
    // made through a is seen through b.
    PyValue b = value_clone(a);
    EXPECT_EQ(a.refcount(), 2u);
    {
        // The write borrow covers only the mutation and is released at the closing brace, before b
        // is read.
        BorrowWrite w(a.seq()->borrow);
        a.seq()->items.push_back(int_value(2));
    }
    EXPECT_EQ(b.seq()->items.size(), 2u);
}

TEST(PyValue, DictKeepsEqualKeys) {
    PairVec pairs;
    pairs.emplace_back(int_value(1), str_value("a"));
    pairs.emplace_back(int_value(1), str_value("b"));
    // dict_value does not merge duplicate keys: both pairs with key 1 stay, giving two items.
    PyValue d = dict_value(std::move(pairs));
    EXPECT_EQ(d.dict()->items.size(), 2u);
}

// A dict's storage is kept for dict_with_room when it is released: the next
// dict made so is a new, empty, unshared one, also when dicts nest.
TEST(PyValue, DictStorageIsRecycledClean) {
    // Three rounds let later rounds draw on storage released in earlier ones; each round must
    // start empty, since outer ends with exactly two items.
    for (int round = 0; round < 3; ++round) {
        PyValue outer = dict_with_room(4);
        {
            // inner is copied into outer's item, so leaving this block drops only the local
            // handle, and the nested dict goes away with outer at the end of the round.
            PyValue inner = dict_with_room(2);
            inner.dict()->items.emplace_back(str_value("k"), float_value(1.0));
            outer.dict()->items.emplace_back(str_value("inner"), inner);
        }
        outer.dict()->items.emplace_back(str_value("x"), int_value(round));
        // Recycled storage must not bring a leftover reference count with it.
        EXPECT_EQ(outer.refcount(), 1u);
        EXPECT_EQ(outer.dict()->items.size(), 2u);
    }
    PyValue a = dict_with_room(3);
    // Two dicts alive at the same time must get distinct storage, even when both come from the
    // recycled pool.
    PyValue b = dict_with_room(3);
    EXPECT_NE(a.dict(), b.dict());
    for (const PyValue* d : {&a, &b}) {
        EXPECT_EQ(d->refcount(), 1u);
        // No borrow state may carry over from the storage's previous user.
        EXPECT_EQ(d->dict()->borrow.state, 0);
        EXPECT_TRUE(d->dict()->items.empty());
        // The room asked of dict_with_room is honoured: capacity is at least 3.
        EXPECT_GE(d->dict()->items.capacity(), 3u);
    }
}

// Each thread recycles its own dicts; a thread's exit frees what it kept.
TEST(PyValue, DictStorageOnManyThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread nests a dict inside a dict 200 times, so storage is released and reused on
        // that thread alone.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                PyValue d = dict_with_room(2);
                d.dict()->items.emplace_back(int_value(t), dict_with_room(1));
                EXPECT_EQ(d.dict()->items.size(), 1u);
            }
        });
    }
    // join waits for every thread, so each thread's exit, which frees what it kept, happens before
    // the test ends.
    for (std::thread& thread : threads) thread.join();
}

TEST(PyError, Diagnostics) {
    // error_diagnostic writes the kind name, followed by a quoted message only for the kinds that
    // carry one.
    EXPECT_EQ(error_diagnostic(err_type("object is not iterable")), "Type(\"object is not iterable\")");
    EXPECT_EQ(error_diagnostic(err_index()), "Index");
    // Quotes, backslashes and newlines in the message are escaped with a backslash.
    EXPECT_EQ(error_diagnostic(err_value("a\"b\\c\n")), "Value(\"a\\\"b\\\\c\\n\")");
    EXPECT_EQ(error_diagnostic(err_zero_division()), "ZeroDivision");
    EXPECT_EQ(error_diagnostic(err_other(std::string("a\0b\x7f\t", 5))), "Other(\"a\\0b\\u{7f}\\t\")");
    EXPECT_EQ(error_diagnostic(err_key("\xc3\xa4\xe2\x80\x8b")), "Key(\"\xc3\xa4\\u{200b}\")");
}

TEST(WorkBudget, LimitStopsTheThirdCharge) {
    WorkCells& w = work_cells;
    uint64_t start = w.work_count;
    // Each work_tick adds one to work_count and succeeds while the count is under the limit; a
    // million ticks confirm both the count and that the default limit is not reached.
    for (int i = 0; i < 1000000; ++i) ASSERT_TRUE(work_tick().ok());
    EXPECT_EQ(w.work_count - start, 1000000u);
    // With the limit set two above the current count, two more ticks pass and the third one fails.
    w.work_limit = w.work_count + 2;
    w.work_limit_hit = false;
    EXPECT_TRUE(work_tick().ok());
    EXPECT_TRUE(work_tick().ok());
    auto third = work_tick();
    ASSERT_FALSE(third.ok());
    EXPECT_EQ(third.error().kind, ErrKind::Unsupported);
    EXPECT_EQ(third.error().message, "work limit");
    // Failing sets work_limit_hit, and after that every further tick keeps failing.
    EXPECT_TRUE(w.work_limit_hit);
    EXPECT_FALSE(work_tick().ok());
    // Puts back the unlimited limit and clears the flag, so later tests that tick are not stopped.
    w.work_limit = UINT64_MAX;
    w.work_limit_hit = false;
}
