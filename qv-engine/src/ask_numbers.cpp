// Numbers and units in questions: see ask_numbers.hpp.
#include "ask_numbers.hpp"

#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Caps how many tokens after a number read_unit_after glues into one unit text: the loop index
// runs from 1 to 7.
constexpr size_t kMaxUnitTokens = 7;
// Nesting levels of a list literal, with the outer list counted as 1, so "[[[1]]]" is the deepest
// shape accepted and "[[[[1]]]]" is refused.
constexpr size_t kMaxListDepth = 3;

// Every element a number or an array (to 3 levels), at most 2000 each.
bool list_shape(const JsonValue& v, size_t depth) {
    // A non-array at any level fails, so a bare number at the top is not a list. The element cap
    // is checked separately for each array, not as a total.
    if (!v.is_array() || depth > kMaxListDepth || v.items.size() > kMaxListElements) return false;
    for (const JsonValue& e : v.items) {
        // Numbers may sit at any depth. A string, object, bool or null falls into the recursive
        // call and fails its is_array test.
        if (e.is_number()) continue;
        if (!list_shape(e, depth + 1)) return false;
    }
    return true;
}

// A lenient reader whose cursor i is shared by its recursive calls. After list returns true, i
// sits just past the matching "]", so a caller can compare i with the text size to refuse trailing
// text.
struct BracketReader {
    std::string_view s;
    size_t i = 0;

    // Decodes one UTF-8 code point at a time, so multi-byte white space is skipped whole. It stops
    // on the first other character, leaving i on that character's first byte.
    void skip_space() {
        while (i < s.size()) {
            size_t next = i;
            const char32_t c = utf8_decode_at(s, next);
            if (!unicode_white_space(c)) return;
            i = next;
        }
    }

    // One "[...]" at depth (the outer list is depth 1).
    bool list(size_t depth, JsonValue& out) {
        // Depth is tested before "[" is consumed, so a list nested too deeply fails the whole
        // read, not just the inner list.
        if (depth > kMaxListDepth || i >= s.size() || s[i] != '[') return false;
        ++i;
        out = json_array();
        // Each pass reads one element and then needs "," or "]". A "," followed by "]" ends the
        // list on the next pass, so "[1, 2,]" reads as [1, 2]. "[]" gives an empty array, while
        // "[,]" fails because no number can be scanned.
        while (true) {
            skip_space();
            if (i >= s.size()) return false;
            if (s[i] == ']') {
                ++i;
                return true;
            }
            if (s[i] == '[') {
                JsonValue inner;
                if (!list(depth + 1, inner)) return false;
                out.items.push_back(std::move(inner));
            } else {
                const size_t start = i;
                while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || std::string_view("+-.eE").find(s[i]) != std::string_view::npos)) ++i;
                if (i == start) return false;
                std::optional<double> x = decimal_to_f64(s.substr(start, i - start));
                // A run that reads as infinity or NaN is refused, so only finite numbers enter the
                // array.
                if (!x || !std::isfinite(*x)) return false;
                out.items.push_back(json_from_f64(*x));
            }
            // Checked after each push, so adding the 2001st element fails the read.
            if (out.items.size() > kMaxListElements) return false;
            skip_space();
            if (i >= s.size()) return false;
            if (s[i] == ',') {
                ++i;
            } else if (s[i] != ']') {
                return false;
            }
        }
    }
};

// The value is read back from the number's text, not from a stored double. Text that cannot be
// read, or that gives a non-finite value, yields nothing, which makes values_close false.
std::optional<double> number_of(const JsonValue& v) {
    if (!v.is_number()) return std::nullopt;
    std::optional<double> x = decimal_to_f64(v.text);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

}  // namespace

std::optional<UnitReading> read_unit_after(const std::vector<QuestionToken>& tokens, size_t number) {
    std::optional<UnitReading> best;
    std::string text;
    for (size_t i = 1; i <= kMaxUnitTokens && number + i < tokens.size(); ++i) {
        const QuestionToken& t = tokens[number + i];
        // Only the first unit token may follow white space. In "5 m/s" all three tokens are glued,
        // but in "5 m / s" reading stops after "m".
        if (i >= 2 && t.after_space) break;
        if (t.kind == TokenKind::Group) break;
        if (t.kind == TokenKind::Symbol) {
            static constexpr std::string_view kUnitSymbols[] = {"/", "^", "*", "(", ")", "\u00b0", "%", "-"};
            if (std::find(std::begin(kUnitSymbols), std::end(kUnitSymbols), t.text) == std::end(kUnitSymbols)) break;
            // Right after the number, only "%" or "°" may open a unit. A "/" or "(" there ends the
            // reading with nothing.
            if (i == 1 && t.text != "%" && t.text != "\u00b0") break;
        }
        if (i == 1 && t.kind == TokenKind::Number) break;
        text += t.text;
        const char last = text.back();
        // A text that ends in an operator cannot be a whole unit, so parsing is skipped but gluing
        // goes on. For "m", "/", "s" the reader tries "m", skips "m/", then tries "m/s".
        if (last == '(' || last == '*' || last == '-' || last == '/' || last == '^') continue;
        Result<units::Unit> unit = parse_unit(text);
        // Each success overwrites best, so the longest prefix that parses wins, even when shorter
        // prefixes between them failed. "m/s" gives text "m/s" and token_count 3.
        if (unit.ok()) best = UnitReading{text, i, unit.value()};
    }
    return best;
}

double percent_value(const QuestionToken& number) {
    // A Number token's text always reads as a decimal; the fallback is the
    // token's value divided by 100.
    return percent_to_f64(number.text).value_or(number.value / 100);
}

std::optional<JsonValue> read_number_list(std::string_view text) {
    const std::string_view trimmed = trim_unicode_space(text);
    std::string to_read;
    if (trimmed.size() >= 2 && trimmed.front() == '(' && trimmed.back() == ')') {
        // "(a, b)" reads as "[a, b]".
        to_read.reserve(trimmed.size());
        to_read.push_back('[');
        to_read.append(trimmed.data() + 1, trimmed.size() - 2);
        to_read.push_back(']');
    } else {
        to_read.assign(trimmed.data(), trimmed.size());
    }
    // Only a text that opens with "[" can be a list; a bare number, string
    // or object never is, so the JSON reader is not asked about those.
    if (to_read.empty() || to_read.front() != '[') return std::nullopt;
    // The depth bound refuses deep nesting before the reader builds it.
    Result<JsonValue> parsed = json_parse(to_read, kMaxListDepth + 1);
    // Once strict JSON has read the text, only the shape check decides. A valid JSON list that
    // holds a string gives nothing, and the lenient reader is not tried.
    if (parsed.ok()) {
        if (!list_shape(parsed.value(), 1)) return std::nullopt;
        return std::move(parsed.value());
    }
    // The lenient reader works on the trimmed text and must consume all of it, so "[1, 2] x" gives
    // nothing.
    BracketReader reader{trimmed};
    JsonValue out;
    if (!reader.list(1, out) || reader.i != trimmed.size()) return std::nullopt;
    return out;
}

bool numbers_close(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    // The tolerance is relative to the larger magnitude. 1 and 1 + 5e-10 are close, while 1 and 1
    // + 2e-9 are not. The 1e-300 floor makes 0 and 0 close and keeps 0 apart from 1e-20.
    return std::fabs(a - b) <= 1e-9 * std::max({std::fabs(a), std::fabs(b), 1e-300});
}

bool values_close(const JsonValue& a, const JsonValue& b) {
    if (a.is_number() && b.is_number()) {
        std::optional<double> x = number_of(a);
        std::optional<double> y = number_of(b);
        return x && y && numbers_close(*x, *y);
    }
    if (a.is_array() && b.is_array()) {
        // Arrays of different lengths are never close. Nested arrays are compared recursively,
        // element by element in order.
        if (a.items.size() != b.items.size()) return false;
        for (size_t k = 0; k < a.items.size(); ++k) {
            if (!values_close(a.items[k], b.items[k])) return false;
        }
        return true;
    }
    return false;
}

bool same_dimension(const Dimension& a, const Dimension& b) {
    for (int k = 0; k < DIM_COUNT; ++k) {
        // Exponents are compared as numerator/denominator pairs field by field, so 2/4 and 1/2
        // count as different unless both are stored the same way.
        if (a.e[k].num != b.e[k].num || a.e[k].den != b.e[k].den) return false;
    }
    return true;
}

bool is_dimensionless(const Dimension& d) {
    for (int k = 0; k < DIM_COUNT; ++k) {
        // A zero exponent must be stored as 0/1. An exponent stored as 0/2 makes the dimension
        // count as not dimensionless.
        if (d.e[k].num != 0 || d.e[k].den != 1) return false;
    }
    return true;
}

}  // namespace qv
