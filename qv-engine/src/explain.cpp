// Explanations: templates filled from a result object.
#include "explain.hpp"

#include "num.hpp"

#include <cmath>
#include <limits>

namespace qv {

namespace {

// Only the ASCII ranges count, so any byte outside them, including each byte of a multi-byte UTF-8
// letter, is not a letter whatever the locale.
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// An ASCII letter or "_", then ASCII letters, digits and "_".
bool valid_name(std::string_view s) {
    // The first character is checked on its own because digits are allowed only after it: "2x" and
    // "" are rejected, "_x2" is accepted.
    if (s.empty() || !(ascii_letter(s[0]) || s[0] == '_')) return false;
    for (char c : s) {
        if (!(ascii_letter(c) || ascii_digit(c) || c == '_')) return false;
    }
    return true;
}

// One value for each placeholder kind word a template may use.
enum class Slot { In, Out, Val, Unit };

// Exact, case-sensitive match, so "IN" or " in" yields nullopt and the braces are then copied as
// plain text.
std::optional<Slot> slot_of(std::string_view word) {
    if (word == "in") return Slot::In;
    if (word == "out") return Slot::Out;
    if (word == "val") return Slot::Val;
    if (word == "unit") return Slot::Unit;
    return std::nullopt;
}

// The entries object of a result member; an empty object when the member is
// missing or not an object.
const JsonValue& entries_of(const JsonValue& result, std::string_view member) {
    // Static so the reference returned on the fallback path stays valid after the function
    // returns; it is never modified here.
    static const JsonValue empty = json_object();
    const JsonValue* v = json_find(result, member);
    return (v && v->is_object()) ? *v : empty;
}

// The unit text of an entry: null, a missing member and "1" mean no unit; a
// string is itself; any other value its compact JSON text.
std::optional<std::string> entry_unit(const JsonValue& entry) {
    // A dimensionless "1" counts as no unit. A non-string unit such as the number 2 is shown as
    // its JSON text from json_write.
    const JsonValue* u = json_find(entry, "unit");
    if (!u || u->is_null()) return std::nullopt;
    if (u->is_string()) {
        if (u->text == "1") return std::nullopt;
        return u->text;
    }
    return json_write(*u);
}

// Text that decimal_to_f64 cannot parse becomes NaN rather than an error, and that NaN is passed
// on to format_number.
double number_of(const JsonValue& v) {
    std::optional<double> x = decimal_to_f64(v.text);
    return x ? *x : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

// Recursive: arrays and objects render each child, and a child with no display text gives the
// whole value no display text.
std::optional<std::string> explain_value(const JsonValue& value) {
    switch (value.kind) {
        case JsonKind::Null: return std::nullopt;
        case JsonKind::Bool: return std::string(value.flag ? "yes" : "no");
        case JsonKind::Number:
            // A number written without ".", "e" or "E" is copied verbatim, so a long integer such
            // as 12345678901234567890 keeps all of its digits instead of being cut to 6
            // significant digits.
            if (value.text.find_first_of(".eE") == std::string::npos) {
                if (value.text == "-0") return std::string("0");
                return value.text;
            }
            // Only numbers with a fraction or an exponent are parsed to double and passed to
            // format_number with precision 6.
            return format_number(number_of(value), 6);
        case JsonKind::String: return value.text;
        case JsonKind::Array: {
            std::string out = "[";
            bool first = true;
            for (const JsonValue& item : value.items) {
                std::optional<std::string> r = explain_value(item);
                // One null element anywhere, as in [1, null], makes the whole array have no
                // display text.
                if (!r) return std::nullopt;
                if (!first) out += ", ";
                first = false;
                out += *r;
            }
            out += "]";
            return out;
        }
        case JsonKind::Object: {
            // This applies only to objects with exactly two members named re and im. If either
            // member is not a number, the result is nothing rather than the generic "{...}" form.
            if (value.members.size() == 2) {
                const JsonValue* re = json_find(value, "re");
                const JsonValue* im = json_find(value, "im");
                if (re && im) {
                    if (!re->is_number() || !im->is_number()) return std::nullopt;
                    double x = number_of(*re);
                    double y = number_of(*im);
                    std::string out = format_number(x, 6);
                    // The sign comes from signbit, so an imaginary part of -0.0 gives " - 0i". NaN
                    // always gives " + ", and fabs removes the sign from the magnitude:
                    // {"re":3,"im":-4} gives "3", " - ", "4", "i".
                    out += std::signbit(y) && !std::isnan(y) ? " - " : " + ";
                    out += format_number(std::fabs(y), 6);
                    out += "i";
                    return out;
                }
            }
            // Generic objects list their keys unquoted, in member order.
            std::string out = "{";
            bool first = true;
            for (const JsonMember& m : value.members) {
                std::optional<std::string> r = explain_value(m.value);
                if (!r) return std::nullopt;
                if (!first) out += ", ";
                first = false;
                out += m.key;
                out += ": ";
                out += *r;
            }
            out += "}";
            return out;
        }
    }
    // Reached only if kind holds a value outside the enumerators.
    return std::nullopt;
}

std::optional<std::string> explain(std::string_view tmpl, const JsonValue& result) {
    // A missing or non-object "inputs" or "outputs" becomes an empty object, so lookups in it fail
    // instead of crashing.
    const JsonValue& inputs = entries_of(result, "inputs");
    const JsonValue& outputs = entries_of(result, "outputs");
    std::string out;
    out.reserve(tmpl.size());
    // A placeholder that cannot be filled sets this flag and is left out, and the scan goes on.
    // Any failure discards the whole output at the end.
    bool failed = false;
    std::size_t i = 0;
    while (i < tmpl.size()) {
        // All text up to the next "{" is copied unchanged. With no "{" left, the rest of the
        // template is copied and the loop ends.
        std::size_t open = tmpl.find('{', i);
        if (open == std::string_view::npos) {
            out.append(tmpl.substr(i));
            break;
        }
        out.append(tmpl.substr(i, open - i));
        // A placeholder: kind word up to the first ":", name up to the first "}".
        std::size_t colon = tmpl.find(':', open + 1);
        // The "}" is searched for only after the colon, and with no colon there is no placeholder.
        // In "{in:x}", open=0, colon=3 and close=5, which gives the kind "in" and the name "x".
        std::size_t close = colon == std::string_view::npos ? colon : tmpl.find('}', colon + 1);
        std::optional<Slot> slot;
        std::string_view name;
        if (close != std::string_view::npos) {
            // The kind word runs to the first colon and may contain braces. In "{a}{in:x}" the
            // first kind word is "a}{in", which is not a slot, so that "{" is emitted and the scan
            // moves on one character.
            slot = slot_of(tmpl.substr(open + 1, colon - open - 1));
            name = tmpl.substr(colon + 1, close - colon - 1);
        }
        // On a non-placeholder, only the "{" is emitted and scanning restarts just after it, so a
        // later "{" can still open a placeholder. "{in:}" and "{in:a b}" therefore pass through
        // literally.
        if (!slot || !valid_name(name)) {
            out.push_back('{');
            i = open + 1;
            continue;
        }
        i = close + 1;

        // in and out look only in their own object. val and unit try outputs first, so a name
        // present in both resolves to the output entry.
        const JsonValue* entry = nullptr;
        switch (*slot) {
            case Slot::In: entry = json_find(inputs, name); break;
            case Slot::Out: entry = json_find(outputs, name); break;
            case Slot::Val:
            case Slot::Unit:
                entry = json_find(outputs, name);
                if (!entry) entry = json_find(inputs, name);
                break;
        }
        // A missing entry and an entry that is not an object are treated the same.
        if (!entry || !entry->is_object()) {
            failed = true;
            continue;
        }
        std::optional<std::string> unit = entry_unit(*entry);
        // {unit:NAME} requires a unit, so a null, missing or "1" unit makes the explanation fail.
        if (*slot == Slot::Unit) {
            if (!unit) {
                failed = true;
                continue;
            }
            out += *unit;
            continue;
        }
        // A missing "value" member, or one with no display text (for example null), fails the
        // placeholder.
        const JsonValue* v = json_find(*entry, "value");
        std::optional<std::string> rendered = v ? explain_value(*v) : std::nullopt;
        if (!rendered) {
            failed = true;
            continue;
        }
        out += *rendered;
        // A unit follows its value after one space: value 5 with unit "kg" renders as "5 kg".
        if (unit) {
            out.push_back(' ');
            out += *unit;
        }
    }
    if (failed) return std::nullopt;
    return out;
}

}  // namespace qv
