// The ordered JSON value: reading, writing, number texts.
#include "json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv {
namespace {

// Parses text that must be valid; on failure it records a nonfatal failure with the error message
// and returns a default JsonValue, so the calling test carries on instead of stopping.
JsonValue parse_ok(std::string_view text) {
    Result<JsonValue> r = json_parse(text);
    EXPECT_TRUE(r.ok()) << text << " -> " << (r.ok() ? "" : r.error().message);
    return r.ok() ? r.take() : JsonValue{};
}

// Expects the parse to fail with an error of kind Value and returns its message for exact
// comparison; max_depth lets a test lower the nesting limit. An unexpected success returns an
// empty string, so the caller's comparison fails too.
std::string parse_error(std::string_view text, std::size_t max_depth = json_default_max_depth) {
    Result<JsonValue> r = json_parse(text, max_depth);
    EXPECT_FALSE(r.ok()) << text;
    if (r.ok()) return "";
    EXPECT_EQ(r.error().kind, ErrKind::Value);
    return r.error().message;
}

TEST(JsonRead, RoundTripKeepsOrderAndNumberTexts) {
    // Compact input written back unchanged: member order, every number's
    // text (24 vs 24.0, -0, exponents, huge and long numbers), escapes.
    const std::string digits400(400, '7');
    // Two cases are built at run time: a 400-digit integer and its negative with a fraction, far
    // beyond int64 or double precision, so an equal write-back shows the number text is kept as
    // written. "1e999" and "-1e-999" are out of double range and must survive the same way.
    const std::string cases[] = {
        R"({"z":1,"a":2,"m":{"y":null,"b":[true,false]}})",
        R"([24,24.0,-0,1e3,1E+3,2.50,-1.5e-7,1e999,-1e-999])",
        "[" + digits400 + ",-" + digits400 + ".5]",
        R"({"s":"a\"b\\c\n\t\r\b\f\u0001\u001f","":""})",
        R"("é€😀")",
        R"([[],{},[[]],{"a":{}}])",
        "null", "true", "0", R"("")",
    };
    // The comparison is byte for byte, so every case is written without spaces.
    for (const std::string& text : cases) {
        JsonValue v = parse_ok(text);
        EXPECT_EQ(json_write(v), text);
    }
}

TEST(JsonRead, ValuesAndWhiteSpace) {
    // Spaces, tabs, CR and LF are skipped around every token and at both ends. Numbers keep their
    // source text ("2.0" stays "2.0"), and string items hold their decoded contents in the same
    // text field.
    JsonValue v = parse_ok(" \n\t{ \"a\" : [ 1 , \"x\" , null , true ] , \"b\" : 2.0 }\r\n ");
    ASSERT_TRUE(v.is_object());
    ASSERT_EQ(v.members.size(), 2u);
    EXPECT_EQ(v.members[0].key, "a");
    const JsonValue* a = json_find(v, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->items.size(), 4u);
    EXPECT_TRUE(a->items[0].is_number());
    EXPECT_EQ(a->items[0].text, "1");
    EXPECT_EQ(a->items[1].text, "x");
    EXPECT_TRUE(a->items[2].is_null());
    EXPECT_TRUE(a->items[3].is_true());
    EXPECT_EQ(json_find(v, "b")->text, "2.0");
    EXPECT_EQ(json_find(v, "c"), nullptr);
    // json_find returns nullptr both for a missing key and for a value that is not an object, here
    // an array.
    EXPECT_EQ(json_find(*a, "a"), nullptr);  // not an object
}

TEST(JsonRead, EscapesDecodeToUtf8) {
    JsonValue v = parse_ok(R"(["\u00e9\u20ac\ud83d\ude00", "\/", "a\u0000b"])");
    EXPECT_EQ(v.items[0].text, "é€😀");
    EXPECT_EQ(v.items[1].text, "/");
    EXPECT_EQ(v.items[2].text, std::string("a\0b", 3));
    // Written back with only the required escapes.
    EXPECT_EQ(json_write(v), "[\"é€😀\",\"/\",\"a\\u0000b\"]");
}

// In the default mode a repeated key overwrites the earlier value in the earlier slot:
// {"a":1,"b":2,"a":3} writes as {"a":3,"b":2}.
TEST(JsonRead, RepeatedKeyReplacesValueAtFirstPosition) {
    JsonValue small = parse_ok(R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ(json_write(small), R"({"a":3,"b":2})");

    // Large objects take the hashed path; same outcome.
    std::string text = "{";
    // Builds keys k0 to k99 and then repeats k5. The object must still hold 100 members, with
    // "again" at index 5 and k99 last, so the large-object path neither appends nor reorders.
    for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k5\":\"again\"}";
    JsonValue big = parse_ok(text);
    ASSERT_EQ(big.members.size(), 100u);
    EXPECT_EQ(big.members[5].key, "k5");
    EXPECT_EQ(big.members[5].value.text, "again");
    EXPECT_EQ(big.members[99].key, "k99");
}

TEST(JsonRead, RepeatedKeyModes) {
    // Fail: the first repeat in any object stops the reading at that key (the
    // position is its closing quote); the same key in different objects is no repeat.
    struct FailCase {
        std::string text;
        std::string message;  // empty: reads
    };
    const FailCase fails[] = {
        {R"({"a":1,"b":2,"a":3})", R"(duplicate key "a" at line 1 column 16)"},
        {"{\"x\":{\"a\":1},\n\"y\":{\"a\":2,\"a\":2}}", R"(duplicate key "a" at line 2 column 14)"},
        {R"([{"a":1},{"a":2}])", ""},
        {R"({"a":{"a":{"a":1}}})", ""},
        {R"({"A":1,"a":2})", ""},
    };
    for (const FailCase& c : fails) {
        Result<JsonValue> r = json_parse(c.text, json_default_max_depth, JsonRepeatedKeys::Fail);
        // Cases that read must also write back unchanged.
        if (c.message.empty()) {
            ASSERT_TRUE(r.ok()) << c.text;
            EXPECT_EQ(json_write(r.value()), c.text);
        } else {
            ASSERT_FALSE(r.ok()) << c.text;
            EXPECT_EQ(r.error().message, c.message) << c.text;
        }
    }

    // Keep: every member stays in document order, small and large objects.
    Result<JsonValue> kept = json_parse(R"({"a":1,"b":2,"a":3})", json_default_max_depth, JsonRepeatedKeys::Keep);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(json_write(kept.value()), R"({"a":1,"b":2,"a":3})");
    std::string text = "{";
    // Makes 40 members with keys k0 to k19, each used twice. The trailing comma is then turned
    // into the closing brace, and Keep must write all 40 back in order.
    for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i % 20) + "\":" + std::to_string(i) + ",";
    text.back() = '}';
    Result<JsonValue> big = json_parse(text, json_default_max_depth, JsonRepeatedKeys::Keep);
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(json_write(big.value()), text);
}

TEST(JsonRead, ErrorsNameLineAndColumn) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Lines and columns start at 1 and point at the offending spot. "tru" is reported at its first
    // letter (column 8), the trailing-comma case at the ']', extra data at the '2', and incomplete
    // input one past the last character ("[1, 2" gives column 6). Comments, single quotes, leading
    // zeros and NaN are all rejected.
    const Case cases[] = {
        {"{\n  \"a\": tru}", "syntax error at line 2 column 8"},
        {"[1,\n2,]", "syntax error at line 2 column 3"},
        {"[1] 2", "extra data at line 1 column 5"},
        {"{\"é\": x}", "syntax error at line 1 column 7"},  // columns count code points
        {"", "incomplete JSON at line 1 column 1"},
        {"[1, 2", "incomplete JSON at line 1 column 6"},
        {"// c\n1", "syntax error at line 1 column 1"},
        {"{'a': 1}", "syntax error at line 1 column 2"},
        {"[01]", "syntax error at line 1 column 3"},
        {"[NaN]", "syntax error at line 1 column 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
}

TEST(JsonRead, RejectsInvalidUtf8AndDeepNesting) {
    // 0xFF is never valid UTF-8, and 0xC3 is a lead byte with no continuation byte before the
    // quote; only the line is checked.
    EXPECT_NE(parse_error("\"\xff\"").find("line 1"), std::string::npos);
    EXPECT_NE(parse_error("\"\xc3\"").find("line 1"), std::string::npos);
    // With a limit of 2 the error names column 3, the third '[', so each open container counts one
    // level; a limit of 3 accepts the same text.
    EXPECT_EQ(parse_error("[[[1]]]", 2), "too deep at line 1 column 3");
    EXPECT_TRUE(json_parse("[[[1]]]", 3).ok());
    // The default limit stops a hostile nesting instead of exhausting the stack.
    std::string deep(100000, '[');
    // 100000 '[' characters with no closing bracket report "too deep" rather than "incomplete
    // JSON", so the depth limit trips before the end of input.
    EXPECT_NE(parse_error(deep).find("too deep"), std::string::npos);
}

TEST(JsonWrite, EscapesOnlyQuoteBackslashAndControls) {
    std::string s = "q\" b\\ ";
    // Appends all 32 control characters in order, so the string also contains a NUL; DEL and "é"
    // follow.
    for (int c = 0; c < 0x20; ++c) s.push_back(static_cast<char>(c));
    s += "\x7f é";
    std::string expected = "\"q\\\" b\\\\ ";
    const char* controls[] = {"\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006",
                              "\\u0007", "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",
                              "\\u000e", "\\u000f", "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014",
                              "\\u0015", "\\u0016", "\\u0017", "\\u0018", "\\u0019", "\\u001a", "\\u001b",
                              "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
    for (const char* c : controls) expected += c;
    expected += "\x7f é\"";
    EXPECT_EQ(json_write(json_string(s)), expected);
    // What the writer escapes, the reader reads back.
    EXPECT_EQ(parse_ok(expected).text, s);
}

TEST(JsonValueMaking, ObjectsAndNumbers) {
    // Like parsing, json_object lets a repeated "b" keep its first slot and take the last value.
    JsonValue obj = json_object({{"b", json_from_i64(-5)}, {"a", json_null()}, {"b", json_bool(true)}});
    EXPECT_EQ(json_write(obj), R"({"b":true,"a":null})");
    // json_set replaces "a" in its existing position and appends the new key "c" at the end.
    json_set(obj, "a", json_string("x"));
    json_set(obj, "c", json_array({json_from_i64(INT64_MIN)}));
    EXPECT_EQ(json_write(obj), R"({"b":true,"a":"x","c":[-9223372036854775808]})");

    struct F {
        double x;
        const char* text;  // nullptr: null
    };
    // Finite doubles get shortest round-trip text, with ".0" on integral values and signed
    // two-digit exponents (1e+16, -2.5e-07). NaN and both infinities become null, since JSON has
    // no text for them.
    const F floats[] = {{2.0, "2.0"}, {0.1, "0.1"}, {1e16, "1e+16"}, {-2.5e-7, "-2.5e-07"},
                        {NAN, nullptr}, {INFINITY, nullptr}, {-INFINITY, nullptr}};
    for (const F& f : floats) {
        JsonValue v = json_from_f64(f.x);
        if (f.text) {
            EXPECT_TRUE(v.is_number());
            EXPECT_EQ(v.text, f.text);
            EXPECT_TRUE(json_parse(v.text).ok());  // valid JSON number text
        } else {
            EXPECT_TRUE(v.is_null());
        }
    }
}

TEST(JsonValueMaking, Equality) {
    // Equality ignores whitespace but compares number texts, member order, array length and types:
    // 24 differs from 24.0, and "1" differs from 1.
    EXPECT_TRUE(json_equal(parse_ok(R"({"a":[1,"x"]})"), parse_ok(R"({ "a" : [ 1 , "x" ] })")));
    EXPECT_FALSE(json_equal(parse_ok("24"), parse_ok("24.0")));
    EXPECT_FALSE(json_equal(parse_ok(R"({"a":1,"b":2})"), parse_ok(R"({"b":2,"a":1})")));
    EXPECT_FALSE(json_equal(parse_ok("[1]"), parse_ok("[1,1]")));
    EXPECT_FALSE(json_equal(parse_ok("\"1\""), parse_ok("1")));
}

TEST(NumberText, Doubles) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // decimal_to_f64 accepts more than JSON does: a leading '+', "5." and ".5". It rejects
    // surrounding spaces, words, underscores, hex and repeated signs. Overflow gives ±inf and
    // underflow a signed zero rather than a failure, and exponents with 20 or more digits saturate
    // instead of failing.
    const Case cases[] = {
        {"0", true, 0.0},          {"-0", true, -0.0},       {"+2.5", true, 2.5},
        {"5.", true, 5.0},         {".5", true, 0.5},        {"1e3", true, 1000.0},
        {"1E-3", true, 0.001},     {"0.1", true, 0.1},       {"1e999", true, INFINITY},
        {"-1e999", true, -INFINITY}, {"1e-999", true, 0.0},  {"-1e-999", true, -0.0},
        {"0e999999999999999999999", true, 0.0},
        {"1e99999999999999999999999", true, INFINITY},
        {"0.000000000000000000000000000001e330", true, 1e300},
        {"4e-320", true, 4e-320},
        {"", false, 0},            {"+", false, 0},          {".", false, 0},
        {"1e", false, 0},          {"1e+", false, 0},        {"e5", false, 0},
        {" 1", false, 0},          {"1 ", false, 0},         {"inf", false, 0},
        {"nan", false, 0},         {"1_0", false, 0},        {"--1", false, 0},
        {"0x10", false, 0},        {"1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        std::optional<double> x = decimal_to_f64(c.text);
        ASSERT_EQ(x.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(*x, c.value) << c.text;
        // == treats -0.0 and 0.0 as equal, so the sign bit is compared separately.
        EXPECT_EQ(std::signbit(*x), std::signbit(c.value)) << c.text;
    }
    // A 400-digit integer reads to the nearest double.
    EXPECT_EQ(decimal_to_f64("1" + std::string(300, '0')), 1e300);
}

TEST(NumberText, Integers) {
    // decimal_to_i64 covers the whole int64 range, including both ends, and accepts '+' and "-0".
    // One past either end fails rather than wrapping, and fractions or exponents fail even when
    // their value is integral.
    EXPECT_EQ(decimal_to_i64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(decimal_to_i64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(decimal_to_i64("+12"), 12);
    EXPECT_EQ(decimal_to_i64("-0"), 0);
    for (const char* bad : {"9223372036854775808", "-9223372036854775809", "", "-", "+", "1.0", "1e3", " 1",
                            "--1", "+-1"}) {
        EXPECT_FALSE(decimal_to_i64(bad).has_value()) << bad;
    }
    // decimal_to_u64 rejects any '-', even "-0", as well as values one past UINT64_MAX.
    EXPECT_EQ(decimal_to_u64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(decimal_to_u64("+7"), 7u);
    for (const char* bad : {"18446744073709551616", "-1", "-0", "", "+", "1.5", "2e1"}) {
        EXPECT_FALSE(decimal_to_u64(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace qv
