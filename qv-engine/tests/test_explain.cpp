// Explanation templates and value rendering.
#include "explain.hpp"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Parses test JSON and throws on a parse error, so a broken fixture stops the test instead of
// producing a value to compare against.
JsonValue parse(const char* text) {
    Result<JsonValue> r = json_parse(text);
    if (!r.ok()) throw std::runtime_error("bad test JSON");
    return r.take();
}

// Several inputs are malformed on purpose: "odd" has a numeric unit, "bad" is not an object,
// "gone" has no value and "none" has a null value. The rows below show which of these still render
// and which fail.
constexpr const char* kResult = R"({
  "inputs": {"fs": {"value": 100000, "unit": "Hz"}, "R": {"value": 4.0, "unit": "1"},
             "Vo": {"value": 1, "unit": "V"}, "odd": {"value": 2, "unit": 5}, "bad": 3,
             "gone": {"unit": "V"}, "none": {"value": null}},
  "outputs": {"Vo": {"value": 12.5, "unit": "V"}, "P": {"value": 0.000123456789, "unit": null},
              "Z": {"value": {"re": 3, "im": -4}}}
})";

TEST(Explain, Templates) {
    const JsonValue result = parse(kResult);
    struct Row {
        const char* tmpl;
        std::optional<std::string> expected;
    };
    // A nullopt expectation means explain fails for the whole template. So {out:X} fails the row
    // even though {out:Vo} in the same template resolves. A null unit, as on P, adds no suffix,
    // and the value is cut to six significant digits.
    const Row rows[] = {
        {"Output {out:Vo} at {val:fs}.", "Output 12.5 V at 100000 Hz."},
        {"plain text", "plain text"},
        {"", ""},
        // val and unit look in the outputs first, then the inputs; in and out only in their own.
        {"{val:Vo}|{in:Vo}|{unit:Vo}", "12.5 V|1 V|V"},
        {"{val:R}", "4"},
        {"{unit:R}", std::nullopt},
        {"{val:P}", "0.000123457"},
        {"{out:Z}", "3 - 4i"},
        {"{in:odd}", "2 5"},
        {"{out:X} and {out:Vo}", std::nullopt},
        {"{in:P}", std::nullopt},
        {"{in:bad}", std::nullopt},
        {"{in:gone}", std::nullopt},
        {"{in:none}", std::nullopt},
        // Text that forms no placeholder passes through.
        {"{x} { out:Vo} {out:1V} {{out:Vo}} {out:Vo", "{x} { out:Vo} {out:1V} {12.5 V} {out:Vo"},
        {"{OUT:Vo} {out:V o}", "{OUT:Vo} {out:V o}"},
        {"{out:_a9}", std::nullopt},
        {"{", "{"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(explain(r.tmpl, result), r.expected) << r.tmpl;
    }
    // Missing or malformed members count as empty objects.
    EXPECT_EQ(explain("a {in:x}", parse(R"({"inputs": [1]})")), std::nullopt);
    // A template without placeholders comes back unchanged even when the result is null rather
    // than an object.
    EXPECT_EQ(explain("no placeholders", parse("null")), std::optional<std::string>("no placeholders"));
}

// Rows for explain_value. Booleans render as yes/no and numbers keep six significant digits, so
// "3.14159265" becomes "3.14159". An integer literal too long for a double keeps all its digits.
// An object whose only keys are re and im, in either order, renders as complex. A null anywhere,
// even nested, fails the whole value.
TEST(Explain, Values) {
    struct Row {
        const char* json;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"null", std::nullopt},
        {"true", "yes"},
        {"false", "no"},
        {"100000", "100000"},
        {"-0", "0"},
        {"-0.0", "-0"},
        {"12345678901234567890", "12345678901234567890"},
        {"1e3", "1000"},
        {"1E-7", "1e-07"},
        {"2.5", "2.5"},
        {"3.14159265", "3.14159"},
        {"\"text\"", "text"},
        {"[1, 2.5, \"a\"]", "[1, 2.5, a]"},
        {"[1, null]", std::nullopt},
        {"[]", "[]"},
        {R"({"re": 3, "im": -4})", "3 - 4i"},
        {R"({"re": 3, "im": 0})", "3 + 0i"},
        {R"({"re": 3, "im": -0.0})", "3 - 0i"},
        {R"({"re": 1, "im": "a"})", std::nullopt},
        {R"({"im": 2, "re": 1})", "1 + 2i"},
        {R"({"re": 1, "x": 2})", "{re: 1, x: 2}"},
        {R"({"a": {"b": true}})", "{a: {b: yes}}"},
        {R"({"a": null})", std::nullopt},
        {"{}", "{}"},
    };
    // The JSON text is streamed with each failure so the failing row can be told apart.
    for (const Row& r : rows) EXPECT_EQ(explain_value(parse(r.json)), r.expected) << r.json;
}

}  // namespace
