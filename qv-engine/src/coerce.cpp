// Input coercion: see coerce.hpp.
#include "coerce.hpp"

#include "num.hpp"
#include "py_convert.hpp"
#include "py_repr.hpp"
#include "pyre.hpp"
#include "units.hpp"
#include "utf8.hpp"

#include <cmath>
#include <string>

namespace qv {

namespace {

// ---------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------

constexpr std::string_view kMinusSign = "\u2212";

// The text trimmed of Unicode white space and lower-cased.
std::string folded(std::string_view s) { return lower_text(trim_unicode_space(s)); }

// s with every U+2212 replaced by "-" and every character of `drop` removed.
std::string ascii_minus_without(std::string_view s, std::string_view drop) {
    // The input is walked bytes at a time. The three-byte minus sign is matched first, so its
    // bytes never reach the `drop` test. Every other byte, including the bytes of other non-ASCII
    // characters, is kept unless it is in `drop`. For example, "−1,234" with drop "," gives
    // "-1234".
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // substr clips at the end of the text, so a short tail simply fails to compare equal.
        if (s.substr(i, kMinusSign.size()) == kMinusSign) {
            out.push_back('-');
            i += kMinusSign.size();
            continue;
        }
        // `drop` holds single ASCII bytes, and each one is compared against a single byte of s.
        if (drop.find(s[i]) == std::string_view::npos) out.push_back(s[i]);
        ++i;
    }
    return out;
}

// parse_float_text of ascii_minus_without(s, ","): s read as it stands when it
// holds no comma and no lead byte of U+2212 (the copy would equal it).
std::optional<double> parse_number_text(std::string_view s) {
    // Any text with a comma or that byte takes the copying path. Other texts are parsed without a
    // copy.
    if (s.find_first_of(",\xE2") == std::string_view::npos) return parse_float_text(s);
    return parse_float_text(ascii_minus_without(s, ","));
}

// The characters of a text, each as a one-character Text item.
std::vector<InputValue> char_items(std::string_view s) {
    // Each UTF-8 character becomes its own Text item. A row or an edge given as a plain string is
    // read this way, so "AB" gives the items "A" and "B".
    std::vector<InputValue> out;
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        // The loose decoder moves i past one character, so the substring is exactly that
        // character's bytes.
        utf8_decode_loose_at(s, i);
        out.push_back(input_text(std::string(s.substr(start, i - start))));
    }
    return out;
}

bool is_json_string(const InputValue& v) { return v.form == InputForm::Json && v.json.is_string(); }
bool is_json_bool(const InputValue& v) { return v.form == InputForm::Json && v.json.is_bool(); }

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

PyError fail(std::string_view symbol, std::string_view rest) {
    // The message is "<symbol>: <rest>", raised as a value error.
    std::string m(symbol);
    m += ": ";
    m += rest;
    return err_value(std::move(m));
}

// The value has the wrong shape for its type; the caller words the message.
PyError wrong_shape() { return err_type(std::string()); }

// The length bounds shared by "text", "vector" and "edges".
std::optional<PyError> check_length(const InputSpec& spec, uint64_t n) {
    // The minimum is checked before the maximum. Each bound applies only when the spec sets it.
    // Text counts characters, while vectors and edges count entries.
    if (spec.min_length && n < *spec.min_length)
        return fail(spec.symbol, "needs at least " + std::to_string(*spec.min_length) + " entries, got " +
                                     std::to_string(n));
    if (spec.max_length && n > *spec.max_length)
        return fail(spec.symbol, "allows at most " + std::to_string(*spec.max_length) + " entries, got " +
                                     std::to_string(n));
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// The types
// ---------------------------------------------------------------------------

Result<CoercedValue> coerce_text(const InputSpec& spec, const InputValue& value) {
    // The length check applies to the Text form. A JSON string is accepted as it stands.
    if (value.form == InputForm::Text) {
        if (auto e = check_length(spec, char_count(value.text))) return std::move(*e);
        return coerced_text(value.text);
    }
    if (is_json_string(value)) return coerced_text(value.json.text);
    return fail(spec.symbol, "expected text, got " + input_value_text(value));
}

// Every byte of s is ASCII.
bool ascii_text(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

Result<CoercedValue> coerce_choice(const InputSpec& spec, const InputValue& value) {
    // An ASCII text against ASCII choices (the usual request): lower-casing
    // both is ASCII folding, so they are compared in place. A choice that is
    // not ASCII may lower-case to ASCII ("\u212A" to "k"): from there on,
    // and when nothing matched, the texts are lower-cased in full.
    if (value.form == InputForm::Text) {
        const std::string_view t = trim_unicode_space(value.text);
        if (ascii_text(t)) {
            for (const std::string& c : spec.choices) {
                // The fast path stops at the first non-ASCII choice. That choice, and every choice
                // after it, is left to the full comparison below.
                if (!ascii_text(c)) break;
                if (ascii_equal_nocase(c, t)) return coerced_text(c);
            }
        }
    }
    // input_plain_text turns a non-text value into text, and folded trims and lower-cases it. The
    // first choice, in spec order, whose lower-cased text is equal wins.
    const std::string t = folded(input_plain_text(value));
    for (const std::string& c : spec.choices)
        if (lower_text(c) == t) return coerced_text(c);
    // The reply always returns the choice as the spec writes it, so " STEEL " against "Steel"
    // gives "Steel".
    return fail(spec.symbol, "one of " + join_with(spec.choices, ", ") + "; got " + input_value_text(value));
}

// A JSON boolean is taken directly. Any other value is matched as trimmed, lower-cased text
// against three words for each answer, so " Yes " works but "y" fails.
Result<CoercedValue> coerce_boolean(const InputSpec& spec, const InputValue& value) {
    if (is_json_bool(value)) return coerced_bool(value.json.flag);
    const std::string t = folded(input_plain_text(value));
    if (t == "1" || t == "yes" || t == "true") return coerced_bool(true);
    if (t == "0" || t == "no" || t == "false") return coerced_bool(false);
    return fail(spec.symbol, "expected true or false, got " + input_value_text(value));
}

// Trimmed text of the form [sign] digit {digit | "," | "_"}.
bool looks_like_integer(std::string_view t) {
    // A leading minus sign, "+" or "-" is skipped. The first character after it must be a digit.
    size_t i = 0;
    if (t.substr(0, kMinusSign.size()) == kMinusSign) {
        i = kMinusSign.size();
    } else if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        i = 1;
    }
    if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    // After the first digit, "," and "_" may appear anywhere, even at the end, so "1,000",
    // "12_345" and "12," all pass. "1.0" does not and goes to the float path.
    for (++i; i < t.size(); ++i)
        if (!((t[i] >= '0' && t[i] <= '9') || t[i] == ',' || t[i] == '_')) return false;
    return true;
}

// A whole number comes from one of three routes: an exact integer form, a text of integer shape,
// or any number that reads with no fraction.
Result<CoercedValue> coerce_integer(const InputSpec& spec, const InputValue& value) {
    // JSON booleans are rejected before any other reading, with Python-style capitalised names.
    if (is_json_bool(value))
        return fail(spec.symbol, std::string("expected a whole number, got ") + (value.json.flag ? "True" : "False"));
    const auto not_exact = [&] { return fail(spec.symbol, "expected a whole number written exactly, got " + input_value_text(value)); };
    int64_t i = 0;
    std::optional<int64_t> exact;
    // An Integer input is taken as it is. A JSON number is taken only when its text reads exactly
    // as an int64.
    if (value.form == InputForm::Integer) {
        exact = value.integer;
    } else if (value.form == InputForm::Json && value.json.is_number()) {
        exact = decimal_to_i64(value.json.text);
    }
    if (exact) {
        i = *exact;
    } else if (value.form == InputForm::Text && looks_like_integer(trim_unicode_space(value.text))) {
        // The separators are dropped and the minus sign made ASCII, so "−1,000" reads as -1000. A
        // failed read is reported as not exact.
        const auto n = decimal_to_i64(ascii_minus_without(trim_unicode_space(value.text), ",_"));
        if (!n) return not_exact();
        i = *n;
    } else {
        // Any other value is read as a finite double through read_number_item, which reports its
        // own error.
        QV_TRY(double x, read_number_item(value, spec.symbol));
        // The limit is 2^53, beyond which doubles no longer hold every integer. So "2.0" gives 2,
        // "2.5" fails, and 1e20 fails.
        if (std::trunc(x) != x || std::fabs(x) > 9007199254740992.0) return not_exact();
        i = static_cast<int64_t>(x);
    }
    // The bounds are compared as doubles, and the value is shown in the message with 6 significant
    // digits by format_number.
    const double di = static_cast<double>(i);
    if (spec.min && spec.min->value > di)
        return fail(spec.symbol, "must be at least " + spec.min->text + ", got " + format_number(di, 6));
    if (spec.max && di > spec.max->value)
        return fail(spec.symbol, "must be at most " + spec.max->text + ", got " + format_number(di, 6));
    return coerced_integer(i);
}

// The first item that fails stops the read, and its error is returned.
Result<std::vector<double>> read_items(const std::vector<InputValue>& items, std::string_view symbol) {
    std::vector<double> out;
    out.reserve(items.size());
    for (const InputValue& item : items) {
        QV_TRY(double x, read_number_item(item, symbol));
        out.push_back(x);
    }
    return out;
}

// The numbers of a vector text when every piece reads as a finite number.
std::optional<std::vector<double>> text_numbers(std::string_view text) {
    // These pieces are cut the same way vector_items cuts them, so a failure here can fall back to
    // text_items with the same items.
    const std::vector<std::string_view> pieces = vector_item_views(text);
    std::vector<double> out;
    out.reserve(pieces.size());
    for (const std::string_view piece : pieces) {
        const std::optional<double> x = parse_number_text(piece);
        // One unreadable or non-finite piece rejects the whole text, and the slower item path then
        // produces the error message.
        if (!x || !std::isfinite(*x)) return std::nullopt;
        out.push_back(*x);
    }
    return out;
}

std::vector<InputValue> text_items(std::string_view text) {
    std::vector<InputValue> out;
    for (std::string& s : vector_items(text)) out.push_back(input_text(std::move(s)));
    return out;
}

// A vector comes either from text or from a JSON array or object. The length is checked after
// every item reads.
Result<CoercedValue> coerce_vector(const InputSpec& spec, const InputValue& value) {
    std::vector<InputValue> items;
    if (value.form == InputForm::Text) {
        // Every piece read in place as read_number_item reads a text item;
        // when one does not give a finite number, the items' road reports it.
        if (std::optional<std::vector<double>> xs = text_numbers(value.text)) {
            // This fast path avoids building one Text item for each piece.
            if (auto e = check_length(spec, xs->size())) return std::move(*e);
            return coerced_vector(std::move(*xs));
        }
        // The pieces are re-cut as owned items, so read_items can report the first bad one.
        items = text_items(value.text);
    } else {
        // A value that is neither text nor a JSON array or object gets a type error with an empty
        // message, which the caller words.
        auto l = list_form(value);
        if (!l) return wrong_shape();
        items = std::move(*l);
    }
    QV_TRY(auto xs, read_items(items, spec.symbol));
    if (auto e = check_length(spec, xs.size())) return std::move(*e);
    return coerced_vector(std::move(xs));
}

// Rows of a matrix typed as "[[1, 2], [3, 4]]" (brackets at both ends
// already removed): cut at "]" [space] [","] [space] "[".
std::vector<std::string_view> bracket_rows(std::string_view s) {
    // For example, "1, 2], [3, 4" is cut into "1, 2" and "3, 4".
    std::vector<std::string_view> rows;
    size_t row_start = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != ']') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // White space is decoded as Unicode, so non-ASCII spaces between "]" and "[" are skipped
        // too. k moves forward only past a space.
        const auto skip_ws = [&] {
            while (j < s.size()) {
                size_t k = j;
                if (!unicode_white_space(utf8_decode_loose_at(s, k))) break;
                j = k;
            }
        };
        // The comma between rows is optional, with white space allowed on either side of it.
        skip_ws();
        if (j < s.size() && s[j] == ',') {
            ++j;
            skip_ws();
        }
        // A "]" not followed by "[" stays inside the current row.
        if (j < s.size() && s[j] == '[') {
            rows.push_back(s.substr(row_start, i - row_start));
            row_start = j + 1;
            i = j + 1;
        } else {
            // The scan then moves on by one byte past that "]".
            ++i;
        }
    }
    // The text after the last cut is always a row, even when it is empty.
    rows.push_back(s.substr(row_start));
    return rows;
}

// The rows are first gathered as items and then read as numbers. The matrix must come out
// non-empty and rectangular.
Result<CoercedValue> coerce_matrix(const InputSpec& spec, const InputValue& value) {
    std::vector<std::vector<InputValue>> rows;
    if (value.form == InputForm::Text) {
        std::string_view s = trim_unicode_space(value.text);
        std::vector<std::string_view> pieces;
        // With "[[", every bracket at both ends is stripped before the rows are cut. Other text is
        // cut into rows at ";", as in "1 2; 3 4".
        if (s.substr(0, 2) == "[[") {
            while (!s.empty() && (s.front() == '[' || s.front() == ']')) s.remove_prefix(1);
            while (!s.empty() && (s.back() == '[' || s.back() == ']')) s.remove_suffix(1);
            pieces = bracket_rows(s);
        } else {
            size_t start = 0;
            for (size_t k = 0; k <= s.size(); ++k) {
                if (k == s.size() || s[k] == ';') {
                    pieces.push_back(s.substr(start, k - start));
                    start = k + 1;
                }
            }
        }
        // Blank rows are dropped. Each remaining row is cut at commas, semicolons and white space
        // by text_items.
        for (std::string_view p : pieces)
            if (!trim_unicode_space(p).empty()) rows.push_back(text_items(p));
    } else {
        // Each JSON row must itself be a list. A row in Text form is split into its characters
        // instead.
        auto l = list_form(value);
        if (!l) return wrong_shape();
        for (const InputValue& row : *l) {
            if (row.form == InputForm::Text) {
                rows.push_back(char_items(row.text));
            } else {
                auto r = list_form(row);
                if (!r) return wrong_shape();
                rows.push_back(std::move(*r));
            }
        }
    }
    std::vector<std::vector<double>> m;
    m.reserve(rows.size());
    for (const auto& row : rows) {
        QV_TRY(auto xs, read_items(row, spec.symbol));
        m.push_back(std::move(xs));
    }
    // An empty matrix, one with an empty first row, or rows of different lengths all fail here.
    // Empty text ends up here with no rows.
    bool rectangular = !m.empty() && !m[0].empty();
    for (size_t k = 1; rectangular && k < m.size(); ++k) rectangular = m[k].size() == m[0].size();
    if (!rectangular) return fail(spec.symbol, "expected a rectangular matrix (rows of equal length)");
    return coerced_matrix(std::move(m));
}

// The edges typed as text ("A-B 4, B-C 2"), each as its two or three items.
Result<std::vector<std::vector<InputValue>>> edge_text_items(const InputSpec& spec, std::string_view text) {
    // Any failure of the regex engine is reported only as a wrong shape.
    const auto quiet = [](const PyResult& r) { return r.ok() ? std::optional<PyError>() : wrong_shape(); };
    // Edges are separated by ";" or ",", together with any white space that follows.
    PyResult sep = re_compile("[;,]\\s*");
    if (auto e = quiet(sep)) return std::move(*e);
    // The dashed form is "A-B" or "A–B" with an optional weight. Node names here contain no white
    // space and no dash, and the weight may carry a minus sign.
    PyResult dash = re_compile(
        "\\s*([^\\s\\-\u2013]+)\\s*[-\u2013]\\s*([^\\s\\-\u2013]+)(?:\\s+([-+\u2212]?[\\d.]+(?:[eE][-+]?\\d+)?))?\\s*");
    if (auto e = quiet(dash)) return std::move(*e);
    // The spaced form "A B 4" is tried only when the dashed form does not match.
    PyResult space = re_compile("\\s*(\\S+)\\s+(\\S+)(?:\\s+([-+\u2212]?[\\d.]+(?:[eE][-+]?\\d+)?))?\\s*");
    if (auto e = quiet(space)) return std::move(*e);
    // For example, "A-B 4, B-C 2" splits into "A-B 4" and "B-C 2", and these give [A, B, 4] and
    // [B, C, 2].
    PyResult pieces = re_split(sep.value(), trim_unicode_space(text));
    if (auto e = quiet(pieces)) return std::move(*e);
    std::vector<std::vector<InputValue>> edges;
    const SeqObj* list = pieces.value().seq();
    for (const PyValue& piece : list->items) {
        if (!piece.is(Tag::Str)) continue;  // the separator has no groups; never None
        const std::string_view trimmed = trim_unicode_space(str_of(piece));
        // Empty pieces, from separators at either end or from doubled separators, are skipped.
        if (trimmed.empty()) continue;
        // The untrimmed piece is matched, since both patterns allow white space at their ends.
        PyResult m = re_fullmatch(dash.value(), piece);
        if (auto e = quiet(m)) return std::move(*e);
        if (m.value().is(Tag::None)) {
            m = re_fullmatch(space.value(), piece);
            if (auto e = quiet(m)) return std::move(*e);
        }
        // When neither form matches, the reply names the edge and shows both accepted forms.
        if (m.value().is(Tag::None))
            return fail(spec.symbol, "cannot read the edge " + str_repr(trimmed) + "; write 'A-B 4' or 'A B 4'");
        // A missing weight comes back from groups() as a non-string, so it is left out. Each edge
        // then has two or three items.
        PyResult groups = re_match_method(*m.value().match(), "groups");
        if (auto e = quiet(groups)) return std::move(*e);
        std::vector<InputValue> items;
        for (const PyValue& g : groups.value().seq()->items)
            if (g.is(Tag::Str)) items.push_back(input_text(str_of(g)));
        edges.push_back(std::move(items));
    }
    return edges;
}

Result<CoercedValue> coerce_edges(const InputSpec& spec, const InputValue& value) {
    std::vector<std::vector<InputValue>> raw;
    // Text is read with the regular expressions. A JSON list gives one edge per element.
    if (value.form == InputForm::Text) {
        QV_TRY(raw, edge_text_items(spec, value.text));
    } else {
        auto l = list_form(value);
        if (!l) return wrong_shape();
        for (const InputValue& el : *l) {
            // An element in string form becomes one item per character, so "AB" is the edge from A
            // to B.
            if (el.form == InputForm::Text) {
                raw.push_back(char_items(el.text));
            } else if (is_json_string(el)) {
                raw.push_back(char_items(el.json.text));
            } else {
                auto r = list_form(el);
                if (!r) return wrong_shape();
                raw.push_back(std::move(*r));
            }
        }
    }
    std::vector<Edge> edges;
    edges.reserve(raw.size());
    size_t weighted = 0;
    // Every edge must have two or three items before any node name is read.
    for (const auto& items : raw) {
        if (items.size() != 2 && items.size() != 3)
            return fail(spec.symbol, "each edge is (u, v) or (u, v, weight); got " + input_list_text(items));
        Edge e;
        e.from_node = std::string(trim_unicode_space(input_plain_text(items[0])));
        e.to_node = std::string(trim_unicode_space(input_plain_text(items[1])));
        // Node names are trimmed, and a name that is empty after trimming is rejected.
        if (e.from_node.empty() || e.to_node.empty())
            return fail(spec.symbol, "an edge needs two node names; got " + input_list_text(items));
        // A third item is the weight, and it must read as a finite number.
        if (items.size() == 3) {
            QV_TRY(e.weight, read_number_item(items[2], spec.symbol));
            e.has_weight = true;
            ++weighted;
        }
        edges.push_back(std::move(e));
    }
    // The weight check requires all edges or none. For example, [[A, B, 1], [B, C]] fails.
    if (weighted != 0 && weighted != edges.size())
        return fail(spec.symbol, "give a weight for every edge or for none");
    // The length bounds are checked last, on the number of edges.
    if (auto e = check_length(spec, edges.size())) return std::move(*e);
    return coerced_edges(std::move(edges));
}

}  // namespace

// ---------------------------------------------------------------------------
// Coerced values
// ---------------------------------------------------------------------------

CoercedValue coerced_number(double x) {
    // Each constructor sets the tag and the one field that goes with it. The other fields keep
    // their defaults.
    CoercedValue v;
    v.tag = CoercedTag::Number;
    v.number = x;
    return v;
}

// This constructor fills only the integer field.
CoercedValue coerced_integer(int64_t i) {
    CoercedValue v;
    v.tag = CoercedTag::Integer;
    v.integer = i;
    return v;
}

// This constructor takes the text by value and moves it in.
CoercedValue coerced_text(std::string s) {
    CoercedValue v;
    v.tag = CoercedTag::Text;
    v.text = std::move(s);
    return v;
}

// This constructor fills only the flag field.
CoercedValue coerced_bool(bool b) {
    CoercedValue v;
    v.tag = CoercedTag::Bool;
    v.flag = b;
    return v;
}

// This constructor moves the numbers in and leaves the matrix and edges empty.
CoercedValue coerced_vector(std::vector<double> xs) {
    CoercedValue v;
    v.tag = CoercedTag::Vector;
    v.vector = std::move(xs);
    return v;
}

// This constructor moves the rows in as given. Callers check that the rows are rectangular before
// calling it.
CoercedValue coerced_matrix(std::vector<std::vector<double>> rows) {
    CoercedValue v;
    v.tag = CoercedTag::Matrix;
    v.matrix = std::move(rows);
    return v;
}

// This constructor moves the edges in as given. Callers check the weights before calling it.
CoercedValue coerced_edges(std::vector<Edge> edges) {
    CoercedValue v;
    v.tag = CoercedTag::Edges;
    v.edges = std::move(edges);
    return v;
}

// ---------------------------------------------------------------------------
// Coercion
// ---------------------------------------------------------------------------

Result<CoercedValue> coerce_input(const InputSpec& spec, const InputValue& value) {
    // The dispatch compares exact type names, and the first one that matches picks the coercion.
    const std::string& t = spec.type;
    if (t == "text") return coerce_text(spec, value);
    if (t == "edges") return coerce_edges(spec, value);
    if (t == "vector") return coerce_vector(spec, value);
    if (t == "matrix") return coerce_matrix(spec, value);
    if (t == "choice") return coerce_choice(spec, value);
    if (t == "integer") return coerce_integer(spec, value);
    if (t == "boolean") return coerce_boolean(spec, value);
    // Any other type name is an error that quotes the name.
    return fail(spec.symbol, "unknown input type " + str_repr(t));
}

// Text is returned unchanged. Every other form is rendered by input_value_text.
std::string input_plain_text(const InputValue& value) {
    if (value.form == InputForm::Text) return value.text;
    return input_value_text(value);
}

// For example, the items 1 and "a" are rendered as "[" + each rendering + "]", separated by ", ".
std::string input_list_text(const std::vector<InputValue>& items) {
    std::string out = "[";
    for (size_t k = 0; k < items.size(); ++k) {
        if (k) out += ", ";
        out += input_value_text(items[k]);
    }
    out += "]";
    return out;
}

// Only JSON values can be lists. A JSON array gives its elements in order.
std::optional<std::vector<InputValue>> list_form(const InputValue& value) {
    if (value.form != InputForm::Json) return std::nullopt;
    const JsonValue& j = value.json;
    std::vector<InputValue> out;
    if (j.is_array()) {
        out.reserve(j.items.size());
        for (const JsonValue& el : j.items) out.push_back(input_value_from_json(el));
        return out;
    }
    // A JSON object gives its keys, in member order, as Text items; its values are ignored. So
    // {"a": 1, "b": 2} gives "a" and "b".
    if (j.is_object()) {
        out.reserve(j.members.size());
        for (const JsonMember& m : j.members) out.push_back(input_text(m.key));
        return out;
    }
    return std::nullopt;
}

Result<double> read_number_item(const InputValue& item, std::string_view symbol) {
    double x = 0.0;
    const auto not_a_number = [&] { return fail(symbol, input_value_text(item) + " is not a number"); };
    // Integer and Number forms are taken directly. Text and JSON strings are parsed with commas
    // dropped, so "1,000" gives 1000.
    if (item.form == InputForm::Integer) {
        x = static_cast<double>(item.integer);
    } else if (item.form == InputForm::Number) {
        x = item.number;
    } else if (item.form == InputForm::Text || is_json_string(item)) {
        // The same parsing is used for both string forms.
        const std::string& s = item.form == InputForm::Text ? item.text : item.json.text;
        const auto r = parse_number_text(s);
        if (!r) return not_a_number();
        x = *r;
    } else if (item.json.is_bool()) {
        return fail(symbol, std::string("expected a number, got ") + (item.json.flag ? "True" : "False"));
    } else if (item.json.is_number()) {
        const auto r = decimal_to_f64(item.json.text);
        if (!r || !std::isfinite(*r)) return not_a_number();
        x = *r;
    } else {
        return not_a_number();
    }
    // A text that parses to an infinite or NaN value is rejected here.
    if (!std::isfinite(x)) return fail(symbol, input_value_text(item) + " is not a finite number");
    return x;
}

// The cuts of vector_items, as views into the text.
std::vector<std::string_view> vector_item_views(std::string_view text) {
    // One outer "[...]" pair is removed. Brackets inside the text stay in the pieces.
    std::string_view s = trim_unicode_space(text);
    // The size of at least 2 keeps a lone "[" or "]" from being taken as a pair.
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    std::vector<std::string_view> out;
    out.reserve(8);
    size_t start = 0;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i;
        // An ASCII byte is its own character.
        const auto byte = static_cast<unsigned char>(s[i]);
        // An ASCII byte is taken directly. Other bytes go through the loose decoder, which moves j
        // past the whole character.
        const char32_t c = byte < 0x80 ? (++j, char32_t{byte}) : utf8_decode_loose_at(s, j);
        // A comma, semicolon or any Unicode white space ends a piece. For example, "[1, 2;3]"
        // gives "1", "2" and "3".
        if (c == ',' || c == ';' || unicode_white_space(c)) {
            // Runs of separators give no empty pieces, because a piece is kept only when it is
            // non-empty.
            if (i > start) out.emplace_back(s.substr(start, i - start));
            start = j;
        }
        i = j;
    }
    // The last piece is added here when the text does not end in a separator.
    if (s.size() > start) out.emplace_back(s.substr(start));
    return out;
}

// These are owning copies of the views, in the same order.
std::vector<std::string> vector_items(std::string_view text) {
    std::vector<std::string> out;
    for (const std::string_view piece : vector_item_views(text)) out.emplace_back(piece);
    return out;
}

}  // namespace qv
