// check_formula: well-formed trees pass, and the first fault is named exactly.
#include "math.hpp"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Throws on a malformed literal, so a typo in the table stops the test with its text rather than
// being checked as a tree.
JsonValue parse(std::string_view text) {
    auto r = json_parse(text);
    if (!r.ok()) throw std::runtime_error("bad JSON in test: " + std::string(text));
    return r.take();
}

struct CheckCase {
    const char* tree;
    // The exact message check_formula must return, compared whole.
    const char* fault;  // nullptr: the tree is well formed
};

// As the rows set it out, a node is an array headed by a string, and arguments after the required
// ones are accepted unchecked. A wrong count is reported as "unknown node NAME with N arguments",
// where N counts everything after the head. A wrong argument type reads "NAME: text", "row",
// "rows" or "em", and a non-finite em such as 1e999 is refused. Only the first fault met depth
// first, left to right, is named.
const CheckCase kCases[] = {
    // Well formed.
    {R"J(["g", []])J", nullptr},
    {R"J(["g", [["i", "x"]], "ignored"])J", nullptr},
    {R"J(["i", "x", 5])J", nullptr},
    {R"J(["s", 1.0])J", nullptr},
    {R"J(["s", -0.5])J", nullptr},
    {R"J(["f", ["i", "a"], ["i", "b"], 0])J", nullptr},
    {R"J(["f", ["i", "a"], ["i", "b"], "x", "more"])J", nullptr},
    {R"J(["q", ["i", "x"]])J", nullptr},
    {R"J(["q", ["i", "x"], ["n", "3"], "not looked at"])J", nullptr},
    {R"J(["d", "", "|", ["i", "x"]])J", nullptr},
    {R"J(["a", "tilde", ["i", "x"]])J", nullptr},
    {R"J(["L", "∑", null, null])J", nullptr},
    {R"J(["^_", ["i", "x"], ["i", "i"], ["n", "2"]])J", nullptr},
    {R"J(["m", [], "(", ")"])J", nullptr},
    {R"J(["m", [[["i", "a"], ["i", "b"]], [["i", "c"]]], "(", ")", 7])J", nullptr},
    {R"J(["x"])J", "unknown node x with 0 arguments"},
    // Not a node: the value as compact JSON.
    {R"J([])J", "not a node: []"},
    {R"J([1, 2])J", "not a node: [1,2]"},
    {R"J("x")J", "not a node: \"x\""},
    {R"J(null)J", "not a node: null"},
    {R"J({"g": []})J", "not a node: {\"g\":[]}"},
    {R"J(["g", [["i", "a"], 3]])J", "not a node: 3"},
    // Texts, rows, spaces.
    {R"J(["i"])J", "i: text"},
    {R"J(["i", 5])J", "i: text"},
    {R"J(["t", null])J", "t: text"},
    {R"J(["g"])J", "g: row"},
    {R"J(["g", 3])J", "g: row"},
    {R"J(["s", "1"])J", "s: em"},
    {R"J(["s"])J", "s: em"},
    {R"J(["s", 1e999])J", "s: em"},
    // Argument counts.
    {R"J(["_", ["i", "x"]])J", "unknown node _ with 1 arguments"},
    {R"J(["_", ["i", "x"], ["i", "y"], ["i", "z"]])J", "unknown node _ with 3 arguments"},
    {R"J(["^_", ["i", "x"], ["i", "y"]])J", "unknown node ^_ with 2 arguments"},
    {R"J(["f", ["i", "a"]])J", "unknown node f with 1 arguments"},
    {R"J(["q"])J", "unknown node q with 0 arguments"},
    {R"J(["a", "hat"])J", "unknown node a with 1 arguments"},
    {R"J(["d", "(", ")"])J", "unknown node d with 2 arguments"},
    {R"J(["L", "∑", null])J", "unknown node L with 2 arguments"},
    {R"J(["m", [], "("])J", "unknown node m with 2 arguments"},
    {R"J(["", 1])J", "unknown node  with 1 arguments"},
    // Texts of the shape nodes.
    {R"J(["a", 1, ["i", "x"]])J", "a: text"},
    {R"J(["d", "(", 2, ["i", "x"]])J", "d: text"},
    {R"J(["L", null, null, null])J", "L: text"},
    {R"J(["m", {}, "(", ")"])J", "m: rows"},
    {R"J(["m", [[["i", "a"]], 3], "(", ")"])J", "m: row"},
    {R"J(["m", [[["i", "a"]]], "(", 1])J", "m: text"},
    // Depth first, left to right: the first fault in document order.
    {R"J(["g", [["i", "a"], ["x", "b"]]])J", "unknown node x with 1 arguments"},
    {R"J(["f", ["g", [["i"]]], ["s", "x"]])J", "i: text"},
    {R"J(["m", [[["q"]]], 1, 2])J", "unknown node q with 0 arguments"},
    {R"J(["L", "∑", ["g", 1], ["i"]])J", "g: row"},
    {R"J(["^", ["i", "x"], ["g", [["r", "′"], ["g", [["n", 2]]]]]])J", "n: text"},
};

TEST(MathCheck, FirstFaultByTheRules) {
    for (const CheckCase& c : kCases) {
        const std::optional<std::string> fault = check_formula(parse(c.tree));
        if (c.fault == nullptr) {
            EXPECT_FALSE(fault.has_value()) << c.tree << " -> " << fault.value_or("");
        } else {
            // value_or("<accepted>") makes a tree that should have failed show up as accepted in
            // the message instead of comparing with nothing.
            EXPECT_EQ(fault.value_or("<accepted>"), c.fault) << c.tree;
        }
    }
}

}  // namespace
}  // namespace qv
