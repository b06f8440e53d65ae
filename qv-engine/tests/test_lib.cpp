// Request inputs: JSON values as InputValues, request reading, number and
// unit splitting, message texts.
#include "json.hpp"
#include "lib.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv {
namespace {

// Parses text that must be valid. On failure it records a nonfatal failure and returns a default
// JsonValue.
JsonValue parse(std::string_view text) {
    Result<JsonValue> r = json_parse(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.take() : JsonValue{};
}

// The form and payload of a value, as one comparable text.
std::string describe(const InputValue& v) {
    // Number uses input_value_text for its digits, and Json is written compactly. The return after
    // the switch is reached only for a form value outside the four listed.
    switch (v.form) {
        case InputForm::Integer: return "Integer " + std::to_string(v.integer);
        case InputForm::Number: return std::isnan(v.number) ? "Number nan" : "Number " + input_value_text(v);
        case InputForm::Text: return "Text " + v.text;
        case InputForm::Json: return "Json " + json_write(v.json);
    }
    return "?";
}

TEST(InputValueFromJson, Forms) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // Integer texts that fit int64 become Integer, and "-0" becomes 0. 2^63 and larger become
    // Number. Any fraction or exponent gives Number even when the value is integral ("1e3" gives
    // 1000.0). Overflow to infinity gives NaN, while underflow gives 0.0. Strings become Text.
    // Booleans, null, arrays and objects stay Json with their number texts unchanged.
    const Case cases[] = {
        {"230", "Integer 230"},
        {"-0", "Integer 0"},
        {"-9223372036854775808", "Integer -9223372036854775808"},
        {"9223372036854775808", "Number 9.223372036854776e+18"},
        {"100000000000000000000", "Number 1e+20"},
        {"2.5", "Number 2.5"},
        {"1e3", "Number 1000.0"},
        {"5.0", "Number 5.0"},
        {"1e999", "Number nan"},
        {"-1e999", "Number nan"},
        {"1e-999", "Number 0.0"},
        {R"("230 V")", "Text 230 V"},
        {R"("")", "Text "},
        {"true", "Json true"},
        {"null", "Json null"},
        {"[1, 2]", "Json [1,2]"},
        {R"({"a": 1.50})", R"(Json {"a":1.50})"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(input_value_from_json(parse(c.json))), c.expected) << c.json;
}

TEST(ReadSolveRequest, ObjectInputsKeepOrder) {
    // Object inputs follow first-occurrence order with the last value: the repeated "Vin" stays at
    // index 0 and holds Integer 12.
    SolveRequest r = read_solve_request(parse(R"({"key": "pe_buck_ccm", "target": "D",
        "inputs": {"Vin": "24 V", "n": 3, "x": 0.5, "v": [1, 2], "Vin": 12}})"));
    EXPECT_EQ(r.key, "pe_buck_ccm");
    ASSERT_TRUE(r.target.has_value());
    EXPECT_EQ(*r.target, "D");
    ASSERT_EQ(r.inputs.size(), 4u);  // a repeated JSON key keeps its first position, last value
    EXPECT_EQ(r.inputs[0].name, "Vin");
    EXPECT_EQ(describe(r.inputs[0].value), "Integer 12");
    EXPECT_EQ(describe(r.inputs[1].value), "Integer 3");
    EXPECT_EQ(describe(r.inputs[2].value), "Number 0.5");
    EXPECT_EQ(describe(r.inputs[3].value), "Json [1,2]");
}

TEST(ReadSolveRequest, ArrayInputsAndLenientMembers) {
    // A non-string key reads as "" and a null target as absent. Each array entry is read as [name,
    // value]: a non-array entry or an empty array gives "" and null, a missing value gives null, a
    // non-string name gives "", and extra elements are ignored. Repeated names stay as separate
    // entries, unlike the object form.
    SolveRequest r = read_solve_request(parse(R"({"key": 5, "target": null,
        "inputs": [["Vs", "230 V"], "Vs", [], ["R"], [7, 1], ["a", 1, 2], ["Vs", "110 V"]]})"));
    EXPECT_EQ(r.key, "");
    EXPECT_FALSE(r.target.has_value());
    struct Entry {
        const char* name;
        const char* value;
    };
    const Entry expected[] = {{"Vs", "Text 230 V"}, {"", "Json null"},   {"", "Json null"},  {"R", "Json null"},
                              {"", "Integer 1"},    {"a", "Integer 1"}, {"Vs", "Text 110 V"}};
    ASSERT_EQ(r.inputs.size(), std::size(expected));
    for (std::size_t i = 0; i < r.inputs.size(); ++i) {
        EXPECT_EQ(r.inputs[i].name, expected[i].name) << i;
        EXPECT_EQ(describe(r.inputs[i].value), expected[i].value) << i;
    }

    // inputs that are neither an object nor an array, and a request that is not an object, give no
    // inputs and an empty key.
    for (const char* other : {R"({"inputs": "Vs=3"})", R"({"inputs": 3})", "{}", "[]", "null"}) {
        SolveRequest empty = read_solve_request(parse(other));
        EXPECT_TRUE(empty.inputs.empty()) << other;
        EXPECT_EQ(empty.key, "") << other;
    }
}

TEST(SplitNumberUnit, Table) {
    struct Case {
        InputValue value;
        bool ok;
        double number;
        const char* unit;
    };
    // Leading and trailing whitespace is trimmed, including the Unicode spaces U+00A0, U+3000 and
    // U+2003. The number prefix is read, and the trimmed rest is the unit; with no rest, the
    // default "V" is used. An incomplete exponent stays in the unit ("3.5e" gives 3.5 and "e"),
    // and "1,5 V" gives 1 and ",5 V". Integer and Number inputs take the default unit, while Json
    // inputs fail even when they hold a number.
    const Case cases[] = {
        {input_text("  -3.3e-2 mV "), true, -0.033, "mV"},
        {input_text("12"), true, 12.0, "V"},
        {input_text(".5 kohm"), true, 0.5, "kohm"},
        {input_text("3V"), true, 3.0, "V"},
        {input_text("3.5e"), true, 3.5, "e"},
        {input_text("2e+"), true, 2.0, "e+"},
        {input_text("+4. A"), true, 4.0, "A"},
        {input_text("1,5 V"), true, 1.0, ",5 V"},
        {input_text("\u00a07\u3000kHz\u2003"), true, 7.0, "kHz"},
        {input_text("abc"), false, 0, ""},
        {input_text(""), false, 0, ""},
        {input_text("   "), false, 0, ""},
        {input_text("-V"), false, 0, ""},
        {input_text("."), false, 0, ""},
        {input_text(".e5"), false, 0, ""},
        {input_integer(5), true, 5.0, "V"},
        {input_number(-2.5), true, -2.5, "V"},
        {input_json(json_null()), false, 0, ""},
        {input_json(json_number_text("3")), false, 0, ""},
    };
    for (const Case& c : cases) {
        auto r = split_number_unit(c.value, "V");
        ASSERT_EQ(r.has_value(), c.ok) << describe(c.value);
        if (!c.ok) continue;
        EXPECT_EQ(r->first, c.number) << describe(c.value);
        EXPECT_EQ(r->second, c.unit) << describe(c.value);
    }
    // NaN still splits, but it is checked on its own because NaN never compares equal.
    auto nan = split_number_unit(input_number(NAN), "V");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(nan->first));
}

TEST(InputValueText, Table) {
    struct Case {
        InputValue value;
        const char* text;
    };
    // Text is quoted with single quotes unless it contains one, in which case double quotes are
    // used. JSON is rendered in Python literal style: null becomes None, true becomes True, and
    // strings are single-quoted.
    const Case cases[] = {
        {input_text("3 x"), "'3 x'"},
        {input_text("it's"), "\"it's\""},
        {input_number(3.0), "3.0"},
        {input_number(NAN), "nan"},
        {input_number(-INFINITY), "-inf"},
        {input_integer(-12), "-12"},
        {input_json(json_null()), "None"},
        {input_json(parse(R"({"a": [1, 2.5, "x", null, true]})")), "{'a': [1, 2.5, 'x', None, True]}"},
    };
    for (const Case& c : cases) EXPECT_EQ(input_value_text(c.value), c.text);
}

}  // namespace
}  // namespace qv
