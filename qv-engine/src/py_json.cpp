// Runtime values to JSON and back, and JSON as Python literals.
#include "py_json.hpp"

#include "coerce.hpp"
#include "num.hpp"
#include "py_convert.hpp"
#include "py_int.hpp"
#include "py_repr.hpp"
#include "pysym.hpp"

#include <cmath>

namespace qv {

namespace {

// A double as JSON: -0.0 becomes 0.0 (0.0 is added first); non-finite gives null.
JsonValue float_json(double x) {
    // Under round-to-nearest, -0.0 + 0.0 is +0.0, so a negative zero is written as 0.0 and not
    // -0.0. The finiteness test catches both nan and the infinities, which have no JSON number
    // form.
    const double y = x + 0.0;
    if (!std::isfinite(y)) return json_null();
    JsonValue v;
    v.kind = JsonKind::Number;
    // The number's text is the Python float repr of the double, so it can be read back as the same
    // double.
    float_repr_append(v.text, y);
    return v;
}

// Containers nested deeper than this (only a container that holds itself
// gets there) give null instead of recursing without end.
constexpr int kMaxJsonNesting = static_cast<int>(json_default_max_depth);

// Declared ahead because items_json and to_json call each other for nested containers.
JsonValue to_json(const PyValue& v, int depth);

// The depth passed in is the container's own depth, and each element is converted at depth + 1.
JsonValue items_json(const ValueVec& items, int depth) {
    JsonValue arr = json_array();
    arr.items.reserve(items.size());
    for (const PyValue& item : items) arr.items.push_back(to_json(item, depth + 1));
    return arr;
}

// depth counts the containers above v. The cut at the top applies only to the four container tags,
// so scalars convert at any depth. A container reached at kMaxJsonNesting becomes null, and its
// elements are never visited.
JsonValue to_json(const PyValue& v, int depth) {
    if (depth >= kMaxJsonNesting && (v.is(Tag::List) || v.is(Tag::Tuple) || v.is(Tag::Set) || v.is(Tag::Dict))) {
        return json_null();
    }
    switch (v.tag()) {
        case Tag::None:
        case Tag::Function:
        case Tag::Pattern:
        case Tag::Match: return json_null();
        case Tag::Bool: return json_bool(v.as_bool());
        case Tag::Int: return json_from_i64(v.as_int());
        case Tag::BigInt: {
            // The digits go in as raw number text, so a big int keeps its exact value in the JSON
            // instead of being rounded to a double. Beyond 4300 digits the conversion fails and
            // the result is null.
            Result<std::string> digits = exact_int_decimal(v.big()->v);
            if (!digits.ok()) return json_null();
            return json_number_text(digits.take());
        }
        case Tag::Float: return float_json(v.as_float());
        case Tag::Complex: {
            Complex c = v.as_complex();
            JsonValue obj = json_object();
            obj.members.push_back(JsonMember{"re", float_json(c.re)});
            obj.members.push_back(JsonMember{"im", float_json(c.im)});
            return obj;
        }
        case Tag::Fraction:
        case Tag::Mpf: {
            // Fractions and mpf values are written as their nearest double, so Fraction(1, 3)
            // becomes the double closest to 1/3. A failed conversion gives null.
            Result<double> x = py_to_f64(v);
            if (!x.ok()) return json_null();
            return float_json(x.value());
        }
        case Tag::Str: return json_string(str_of(v));
        case Tag::List:
        case Tag::Set: {
            SeqObj* s = v.seq();
            // The read borrow is held while the list or set items are walked. Tuples at the next
            // case are walked without a guard.
            BorrowRead guard(s->borrow);
            return items_json(s->items, depth);
        }
        case Tag::Tuple: return items_json(v.seq()->items, depth);
        case Tag::Dict: {
            DictObj* d = v.dict();
            BorrowRead guard(d->borrow);
            std::vector<JsonMember> members;
            members.reserve(d->items.size());
            for (const auto& [key, value] : d->items) {
                // Keys are written with py_str, so the int key 1 and the str key "1" both produce
                // the text "1".
                members.push_back(JsonMember{py_str(key), to_json(value, depth + 1)});
            }
            // Keys with the same text: the later value, at the earlier position.
            return json_object(std::move(members));
        }
        case Tag::Expr: {
            // An expression with a double value becomes that number. Any other expression becomes
            // its repr as a JSON string.
            if (std::optional<double> x = expr_to_f64(v.expr())) return float_json(*x);
            return json_string(expr_repr(v.expr()));
        }
        // A polynomial is first turned into an expression, and that expression's text is written
        // as a string.
        case Tag::Poly: return json_string(expr_text(*poly_to_expr(*v.poly())));
    }
    // This line is reached only when the tag matches none of the cases above.
    return json_null();
}

}  // namespace

// Conversion starts at depth 0, so only a top-level value can never be cut off by the nesting
// limit.
JsonValue value_to_json(const PyValue& v) { return to_json(v, 0); }

PyValue value_from_input(const CoercedValue& input) {
    switch (input.tag) {
        case CoercedTag::Number: return float_value(input.number);
        case CoercedTag::Integer: return int_value(input.integer);
        case CoercedTag::Text: return str_value(input.text);
        case CoercedTag::Bool: return bool_value(input.flag);
        case CoercedTag::Vector: return float_list_value(input.vector);
        case CoercedTag::Matrix: {
            ValueVec rows;
            rows.reserve(input.matrix.size());
            for (const std::vector<double>& row : input.matrix) rows.push_back(float_list_value(row));
            return list_value(std::move(rows));
        }
        case CoercedTag::Edges: {
            ValueVec edges;
            edges.reserve(input.edges.size());
            for (const Edge& e : input.edges) {
                ValueVec parts;
                parts.reserve(e.has_weight ? 3 : 2);
                parts.push_back(str_value(e.from_node));
                parts.push_back(str_value(e.to_node));
                if (e.has_weight) parts.push_back(float_value(e.weight));
                // An edge without a weight becomes a 2-tuple of node names. An edge with a weight
                // becomes a 3-tuple whose last item is a float.
                edges.push_back(tuple_from_vec(std::move(parts)));
            }
            return list_value(std::move(edges));
        }
    }
    return none_value();
}

void json_python_text_append(std::string& out, const JsonValue& v) {
    switch (v.kind) {
        case JsonKind::Null: out += "None"; return;
        case JsonKind::Bool: out += v.flag ? "True" : "False"; return;
        case JsonKind::Number: {
            // Number text that decimal_to_i64 accepts is written as an integer, so "42" gives 42.
            // Other text, such as "1.5", is read as a double instead.
            if (std::optional<int64_t> i = decimal_to_i64(v.text)) {
                out += std::to_string(*i);
                return;
            }
            std::optional<double> x = decimal_to_f64(v.text);
            // Text that does not parse, or whose double is infinite, is written as nan.
            if (!x || !std::isfinite(*x)) {
                out += "nan";
                return;
            }
            float_repr_append(out, *x);
            return;
        }
        case JsonKind::String: out += str_repr(v.text); return;
        case JsonKind::Array: {
            out.push_back('[');
            bool first = true;
            for (const JsonValue& item : v.items) {
                if (!first) out += ", ";
                first = false;
                json_python_text_append(out, item);
            }
            out.push_back(']');
            return;
        }
        case JsonKind::Object: {
            out.push_back('{');
            bool first = true;
            for (const JsonMember& m : v.members) {
                if (!first) out += ", ";
                first = false;
                // Object keys are always written as quoted str reprs, whatever text they hold.
                out += str_repr(m.key);
                out += ": ";
                json_python_text_append(out, m.value);
            }
            out.push_back('}');
            return;
        }
    }
}

std::string json_python_text(const JsonValue& v) {
    std::string out;
    json_python_text_append(out, v);
    return out;
}

}  // namespace qv
