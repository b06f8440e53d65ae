// check_formula: see math.hpp.
#include "math.hpp"

#include "math_nodes.hpp"

#include <cmath>

namespace qv {

namespace {

using Fault = std::optional<std::string>;

// For example, ["i", 3] gives "i: text".
Fault text_fault(std::string_view tag) { return std::string(tag) + ": text"; }

// For example, ["f", x] gives "unknown node f with 1 arguments".
Fault unknown(std::string_view tag, std::size_t nargs) {
    return "unknown node " + std::string(tag) + " with " + std::to_string(nargs) + " arguments";
}

// Declared ahead because check and check_all call each other.
Fault check(const JsonValue& v);

// Stops at the first fault; an empty span has none.
Fault check_all(std::span<const JsonValue> nodes) {
    for (const JsonValue& n : nodes) {
        if (Fault f = check(n)) return f;
    }
    return {};
}

Fault check(const JsonValue& v) {
    if (!is_node(v)) return "not a node: " + json_write(v);
    // The tag is the first item's text. The remaining items are viewed as arguments without
    // copying, so ["i", "V"] has nargs 1.
    const std::string_view tag = v.items[0].text;
    const std::size_t nargs = v.items.size() - 1;
    const std::span<const JsonValue> args(v.items.data() + 1, nargs);

    if (tag == "g") {
        // Only the first argument, the row, is checked; further arguments are ignored.
        if (nargs < 1 || !args[0].is_array()) return std::string("g: row");
        return check_all(args[0].items);
    }
    // Leaf tags need a string but never look at its content.
    if (tag == "i" || tag == "k" || tag == "n" || tag == "o" || tag == "p" || tag == "r" || tag == "t") {
        if (nargs < 1 || !args[0].is_string()) return text_fault(tag);
        return {};
    }
    if (tag == "s") {
        if (nargs < 1 || !args[0].is_number()) return std::string("s: em");
        // The text of a number must also parse to a finite value.
        const std::optional<double> em = decimal_to_f64(args[0].text);
        if (!em || !std::isfinite(*em)) return std::string("s: em");
        return {};
    }
    if (tag == "_" || tag == "^") {
        // A script node takes exactly base and script, and "^_" adds a second script. Each
        // argument must itself be a node.
        if (nargs != 2) return unknown(tag, nargs);
        return check_all(args);
    }
    if (tag == "^_") {
        if (nargs != 3) return unknown(tag, nargs);
        return check_all(args);
    }
    if (tag == "f") {
        if (nargs < 2) return unknown(tag, nargs);
        // A fraction checks only numerator and denominator; any further arguments pass.
        return check_all(args.first(2));
    }
    if (tag == "q") {
        if (nargs < 1) return unknown(tag, nargs);
        // A root checks its radicand and, when present, its index.
        return check_all(args.first(nargs >= 2 ? 2 : 1));
    }
    if (tag == "a") {
        if (nargs != 2) return unknown(tag, nargs);
        if (!args[0].is_string()) return text_fault(tag);
        return check(args[1]);
    }
    if (tag == "d") {
        if (nargs != 3) return unknown(tag, nargs);
        if (!args[0].is_string() || !args[1].is_string()) return text_fault(tag);
        return check(args[2]);
    }
    // The arguments are text, then lower and upper limits; a null limit means none and is skipped.
    if (tag == "L") {
        if (nargs != 3) return unknown(tag, nargs);
        if (!args[0].is_string()) return text_fault(tag);
        for (const JsonValue& limit : args.subspan(1)) {
            if (limit.is_null()) continue;
            if (Fault f = check(limit)) return f;
        }
        return {};
    }
    if (tag == "m") {
        if (nargs < 3) return unknown(tag, nargs);
        if (!args[0].is_array()) return std::string("m: rows");
        // The rows are checked before the two delimiter strings, so a bad cell is reported ahead
        // of a missing string.
        for (const JsonValue& row : args[0].items) {
            if (!row.is_array()) return std::string("m: row");
            if (Fault f = check_all(row.items)) return f;
        }
        if (!args[1].is_string() || !args[2].is_string()) return text_fault(tag);
        return {};
    }
    return unknown(tag, nargs);
}

}  // namespace

// The public entry point returns the first fault of a depth-first walk.
std::optional<std::string> check_formula(const JsonValue& tree) { return check(tree); }

}  // namespace qv
