// Runtime values to JSON, coerced inputs to runtime values, JSON as Python text.
#include "coerce.hpp"
#include "json.hpp"
#include "py_int.hpp"
#include "py_json.hpp"
#include "py_repr.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv {
namespace {

// Converts the value to a JsonValue and writes it as compact text, so each case compares a single
// string.
std::string to_json_text(const PyValue& v) { return json_write(value_to_json(v)); }

// Non-finite floats and values with no JSON form become null. -0.0 loses its sign, and
// integer-valued floats keep '.0'. A BigInt is written in full unless it is over the decimal digit
// limit. A fraction is written as its nearest double, or null when that double is infinite.
TEST(ValueToJson, ScalarsAndNumbers) {
    ExactInt two70("1180591620717411303424");
    ExactInt ten4300("1" + std::string(4300, '0'));  // 4301 digits: over the decimal limit
    ExactInt ten400("1" + std::string(400, '0'));
    struct Case {
        PyValue value;
        const char* json;
    };
    const Case cases[] = {
        {none_value(), "null"},
        {bool_value(true), "true"},
        {bool_value(false), "false"},
        {int_value(-42), "-42"},
        {int_value(INT64_MIN), "-9223372036854775808"},
        {exact_to_value(two70), "1180591620717411303424"},
        {exact_to_value(ExactInt(-two70)), "-1180591620717411303424"},
        {exact_to_value(ten4300), "null"},
        {float_value(2.5), "2.5"},
        {float_value(24.0), "24.0"},
        {float_value(-0.0), "0.0"},
        {float_value(1e16), "1e+16"},
        {float_value(NAN), "null"},
        {float_value(-INFINITY), "null"},
        {complex_value(1.0, -0.0), R"({"re":1.0,"im":0.0})"},
        {complex_value(NAN, 2.0), R"({"re":null,"im":2.0})"},
        {fraction_value(ExactRational(1, 3)), "0.3333333333333333"},
        {fraction_value(ExactRational(-1, 2)), "-0.5"},
        {fraction_value(ExactRational(ExactInt(ten400), 3)), "null"},  // beyond the doubles: inf
        {str_value("a\"é\n"), R"("a\"é\n")"},
        {function_value([](std::span<const PyValue>) -> PyResult { return none_value(); }), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_json_text(c.value), c.json) << py_repr(c.value);
}

TEST(ValueToJson, Containers) {
    PyValue nested = list_value({int_value(1), tuple_from_vec({str_value("x"), none_value()}),
                                 list_value({}), dict_value({})});
    EXPECT_EQ(to_json_text(nested), R"([1,["x",null],[],{}])");

    // A set keeps its insertion order.
    EXPECT_EQ(to_json_text(set_from_vec_unchecked({int_value(2), int_value(1)})), "[2,1]");

    // Keys become their str(); a later key with the same text replaces the
    // value at the earlier position.
    PyValue d = dict_value({{int_value(1), str_value("a")}, {str_value("1"), str_value("b")}});
    EXPECT_EQ(to_json_text(d), R"({"1":"b"})");
    PyValue mixed = dict_value({{str_value("k"), float_value(1.0)},
                                {tuple_from_vec({int_value(1), int_value(2)}), bool_value(true)},
                                {none_value(), list_value({float_value(NAN)})},
                                {float_value(2.5), int_value(3)}});
    // Non-str keys use their str(): the tuple becomes '(1, 2)' and None becomes 'None'. A NaN
    // inside a value still becomes null.
    EXPECT_EQ(to_json_text(mixed), R"j({"k":1.0,"(1, 2)":true,"None":[null],"2.5":3})j");
}

// The list holds itself, so conversion could never end. Instead it must nest exactly
// json_default_max_depth arrays, each with one item, and put null at the bottom.
TEST(ValueToJson, SelfContainingListStopsAtNestingLimit) {
    PyValue a = list_value({});
    a.seq()->items.push_back(a);
    JsonValue v = value_to_json(a);
    std::size_t depth = 0;
    const JsonValue* p = &v;
    // Follows the single item down each level, counting arrays until the first non-array value.
    while (p->is_array()) {
        ++depth;
        ASSERT_EQ(p->items.size(), 1u);
        p = &p->items[0];
    }
    EXPECT_TRUE(p->is_null());
    EXPECT_EQ(depth, json_default_max_depth);
    a.seq()->items.clear();  // break the cycle
}

// Numbers become floats and integers become ints. Vectors and matrices become lists of floats.
// Edges become a list of tuples: two items when unweighted, and three, ending with the weight,
// when weighted.
TEST(ValueFromInput, EveryForm) {
    Edge plain{"A", "B", false, 0.0};
    Edge weighted{"B", "C", true, 2.0};
    struct Case {
        CoercedValue input;
        const char* repr;
    };
    const Case cases[] = {
        {coerced_number(230.0), "230.0"},
        {coerced_integer(-7), "-7"},
        {coerced_text("full"), "'full'"},
        {coerced_bool(true), "True"},
        {coerced_vector({}), "[]"},
        {coerced_vector({1.0, 2.5}), "[1.0, 2.5]"},
        {coerced_matrix({{1.0, 2.0}, {3.0, 4.0}}), "[[1.0, 2.0], [3.0, 4.0]]"},
        {coerced_edges({plain, Edge{"B", "C", false, 0.0}}), "[('A', 'B'), ('B', 'C')]"},
        {coerced_edges({Edge{"A", "B", true, 4.0}, weighted}), "[('A', 'B', 4.0), ('B', 'C', 2.0)]"},
        {coerced_edges({}), "[]"},
    };
    for (const Case& c : cases) EXPECT_EQ(py_repr(value_from_input(c.input)), c.repr);

    // Checks the tags directly: the edge must be a Tuple and its weight a Float.
    PyValue edges = value_from_input(coerced_edges({weighted}));
    const PyValue& edge = edges.seq()->items[0];
    EXPECT_TRUE(edge.is(Tag::Tuple));
    EXPECT_TRUE(edge.seq()->items[2].is(Tag::Float));
}

// JSON integers that fit in 64 bits stay ints, with '-0' becoming 0. Larger integers, and any
// number with a fraction or an exponent, become floats, and a value that overflows the doubles
// shows as nan. Strings get their quotes chosen the way Python's repr chooses them.
TEST(JsonPythonText, Literals) {
    struct Case {
        const char* json;
        const char* python;
    };
    const Case cases[] = {
        {R"({"a": [1, 2.5, "x", null, true]})", "{'a': [1, 2.5, 'x', None, True]}"},
        {"false", "False"},
        {"-0", "0"},
        {"24.0", "24.0"},
        {"1e2", "100.0"},
        {"1E-7", "1e-07"},
        {"12345678901234567890", "1.2345678901234567e+19"},
        {"9223372036854775807", "9223372036854775807"},
        {"1e999", "nan"},
        {"-1e999", "nan"},
        {R"("it's")", R"("it's")"},
        {R"("a\nb")", R"('a\nb')"},
        {"[]", "[]"},
        {"{}", "{}"},
        {R"({"k'": {"x": []}, "": 0})", R"({"k'": {'x': []}, '': 0})"},
    };
    for (const Case& c : cases) {
        Result<JsonValue> v = json_parse(c.json);
        ASSERT_TRUE(v.ok()) << c.json;
        EXPECT_EQ(json_python_text(v.value()), c.python) << c.json;
    }
}

}  // namespace
}  // namespace qv
