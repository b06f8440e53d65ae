// The ordered JSON value, its reader (on Boost.JSON's SAX parser) and the
// compact writer.
#include "json.hpp"

#include "num.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace qv {

// ---------------------------------------------------------------------------
// Making values
// ---------------------------------------------------------------------------

JsonValue json_null() { return JsonValue{}; }

// Each constructor below starts from a default JsonValue, which is what json_null returns as is.
// It then sets only the kind and the one field that kind uses.
JsonValue json_bool(bool b) {
    JsonValue v;
    v.kind = JsonKind::Bool;
    v.flag = b;
    return v;
}

// The text is stored unchecked and json_write_to writes it out verbatim, so it must already be a
// valid JSON number.
JsonValue json_number_text(std::string text) {
    JsonValue v;
    v.kind = JsonKind::Number;
    v.text = std::move(text);
    return v;
}

JsonValue json_string(std::string s) {
    JsonValue v;
    v.kind = JsonKind::String;
    v.text = std::move(s);
    return v;
}

JsonValue json_array(std::vector<JsonValue> items) {
    JsonValue v;
    v.kind = JsonKind::Array;
    v.items = std::move(items);
    return v;
}

namespace {

// Objects at or below this size find a repeated key by a linear scan; larger
// ones use a hash index so that reading stays linear in the document size.
constexpr std::size_t kLinearKeyScan = 16;

// Moves members into an object, keeping the first position of a repeated key
// and the last value given for it.
void fill_members(JsonValue& obj, std::vector<JsonMember>&& members) {
    // Both callers pass an object with no members yet. So out starts empty, and the hash path's
    // index, whose slots start at out.size(), covers every member. Example: a:1, b:2, a:3 gives
    // a:3, b:2.
    std::vector<JsonMember>& out = obj.members;
    out.reserve(members.size());
    // At 16 members the nested scan costs at most 120 key comparisons.
    if (members.size() <= kLinearKeyScan) {
        for (JsonMember& m : members) {
            bool replaced = false;
            for (JsonMember& e : out) {
                if (e.key == m.key) {
                    e.value = std::move(m.value);
                    replaced = true;
                    break;
                }
            }
            if (!replaced) out.push_back(std::move(m));
        }
        return;
    }
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(members.size());
    for (JsonMember& m : members) {
        // try_emplace records the slot the key will take in out. fresh is false when the key was
        // seen before, and then only the value in that first slot is overwritten.
        auto [it, fresh] = index.try_emplace(m.key, out.size());
        if (fresh) {
            out.push_back(std::move(m));
        } else {
            out[it->second].value = std::move(m.value);
        }
    }
}

}  // namespace

JsonValue json_object(std::vector<JsonMember> members) {
    JsonValue v;
    v.kind = JsonKind::Object;
    fill_members(v, std::move(members));
    return v;
}

JsonValue json_from_i64(int64_t i) {
    char buf[24];
    // 24 bytes hold the longest int64 text, "-9223372036854775808" at 20 characters. So to_chars
    // cannot run out of room, and r.ptr marks the end of the digits.
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    return json_number_text(std::string(buf, r.ptr));
}

JsonValue json_from_f64(double x) {
    // JSON has no NaN or infinity, so such doubles become null; finite ones take float_repr's
    // text.
    if (!std::isfinite(x)) return json_null();
    return json_number_text(float_repr(x));
}

// ---------------------------------------------------------------------------
// Object members
// ---------------------------------------------------------------------------

const JsonValue* json_find(const JsonValue& v, std::string_view key) {
    // A linear scan that returns the first member with the key. A value that is not an object
    // yields null.
    if (v.kind != JsonKind::Object) return nullptr;
    for (const JsonMember& m : v.members) {
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

// Replaces the value of the first member with this key in place, keeping its position. Otherwise a
// new member is appended at the end.
void json_set(JsonValue& v, std::string_view key, JsonValue value) {
    for (JsonMember& m : v.members) {
        if (m.key == key) {
            m.value = std::move(value);
            return;
        }
    }
    v.members.push_back(JsonMember{std::string(key), std::move(value)});
}

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------

namespace {

namespace bj = boost::json;

// Builds JsonValues from the parser's events: finished values wait on a
// stack until their container closes, keys on a stack of their own.
struct BuildHandler {
    // basic_parser reads these limits from its handler. The largest size_t means the handler sets
    // no size limit of its own.
    static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);

    // Finished values in document order. When a container's end event arrives with count n, its
    // children are the last n entries.
    std::vector<JsonValue> values;
    // Keys of all open objects, pushed by on_key in step with the values they name. At an object's
    // end, its n keys are the last n entries.
    std::vector<std::string> keys;
    std::string part;  // pieces of a string, key or number split across events
    JsonRepeatedKeys repeated = JsonRepeatedKeys::Replace;
    std::vector<std::size_t> object_keys;  // Fail: where each open object's keys start in `keys`
    std::optional<std::string> repeated_key;  // Fail: the key that stopped the reading

    explicit BuildHandler(JsonRepeatedKeys mode) : repeated(mode) {
        // Room for a request-sized document without regrowing.
        values.reserve(16);
        keys.reserve(16);
    }

    // Fail mode: the newest key against the earlier keys of its object (a
    // scan: the documents read this way are records of a few keys).
    bool check_new_key(bj::error_code& ec) {
        // Replace and Keep modes let repeated keys through to on_object_end.
        if (repeated != JsonRepeatedKeys::Fail) return true;
        const std::string& key = keys.back();
        // Starts at the first key of the innermost open object and stops before the newest key.
        // Keys of enclosing objects are therefore never compared.
        for (std::size_t i = object_keys.back(); i + 1 < keys.size(); ++i) {
            if (keys[i] == key) {
                repeated_key = key;
                // Any set error code stops the parser. repeated_key lets json_parse tell this
                // failure from a real syntax error.
                ec = bj::error::syntax;
                return false;
            }
        }
        return true;
    }

    std::string take_text(bj::string_view s) {
        if (part.empty()) return std::string(s.data(), s.size());
        part.append(s.data(), s.size());
        // A moved-from string has an unspecified value, so part is cleared explicitly. An empty
        // part is what marks that no pieces are pending.
        std::string t = std::move(part);
        part.clear();
        return t;
    }
    // A new value of the given kind holding the text, made in place.
    void push_text(JsonKind kind, bj::string_view s) {
        JsonValue& v = values.emplace_back();
        v.kind = kind;
        // With no pending pieces, the text goes straight into the new value without a temporary
        // string.
        if (part.empty()) {
            v.text.assign(s.data(), s.size());
        } else {
            v.text = take_text(s);
        }
    }
    void push_number(bj::string_view s) { push_text(JsonKind::Number, s); }

    bool on_document_begin(bj::error_code&) { return true; }
    bool on_document_end(bj::error_code&) { return true; }
    bool on_array_begin(bj::error_code&) { return true; }
    // n is the element count. The last n values are moved into the array in order and replaced by
    // the one array.
    bool on_array_end(std::size_t n, bj::error_code&) {
        JsonValue arr;
        arr.kind = JsonKind::Array;
        arr.items.reserve(n);
        auto first = values.end() - static_cast<std::ptrdiff_t>(n);
        for (auto it = first; it != values.end(); ++it) arr.items.push_back(std::move(*it));
        values.erase(first, values.end());
        values.push_back(std::move(arr));
        return true;
    }
    bool on_object_begin(bj::error_code&) {
        // Records where this object's keys will start in keys, so check_new_key scans only its own
        // keys.
        if (repeated == JsonRepeatedKeys::Fail) object_keys.push_back(keys.size());
        return true;
    }
    bool on_object_end(std::size_t n, bj::error_code&) {
        // vfirst and kfirst point at this object's n values and n keys. Nested objects were
        // already folded into single values when they closed.
        auto vfirst = values.end() - static_cast<std::ptrdiff_t>(n);
        auto kfirst = keys.end() - static_cast<std::ptrdiff_t>(n);
        JsonValue obj;
        obj.kind = JsonKind::Object;
        if (repeated == JsonRepeatedKeys::Fail) object_keys.pop_back();
        // Keep and Fail both move the members straight in, in the order written.
        if (repeated != JsonRepeatedKeys::Replace) {
            // Keys are already known to be unique (Fail) or kept as written (Keep).
            obj.members.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                obj.members.push_back(JsonMember{std::move(kfirst[static_cast<std::ptrdiff_t>(i)]),
                                                 std::move(vfirst[static_cast<std::ptrdiff_t>(i)])});
            }
        } else if (n <= kLinearKeyScan) {
            // The members moved straight in; a repeated key keeps its first
            // position and takes the later value (as json_object does).
            std::vector<JsonMember>& out = obj.members;
            out.reserve(n);
            // Repeats fill_members' linear path in place, without first building a member vector.
            for (std::size_t i = 0; i < n; ++i) {
                std::string& key = kfirst[static_cast<std::ptrdiff_t>(i)];
                JsonValue& value = vfirst[static_cast<std::ptrdiff_t>(i)];
                JsonMember* earlier = nullptr;
                for (JsonMember& e : out) {
                    if (e.key == key) {
                        earlier = &e;
                        break;
                    }
                }
                if (earlier != nullptr) {
                    earlier->value = std::move(value);
                } else {
                    out.push_back(JsonMember{std::move(key), std::move(value)});
                }
            }
        } else {
            // Beyond 16 members, the pairs are gathered and handed to fill_members' hash path.
            std::vector<JsonMember> members;
            members.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                members.push_back(JsonMember{std::move(kfirst[static_cast<std::ptrdiff_t>(i)]),
                                             std::move(vfirst[static_cast<std::ptrdiff_t>(i)])});
            }
            fill_members(obj, std::move(members));
        }
        // Erasing after the moves drops the moved-from entries, leaving this object as the single
        // new value on the stack.
        values.erase(vfirst, values.end());
        keys.erase(kfirst, keys.end());
        values.push_back(std::move(obj));
        return true;
    }
    // A string split across events arrives as parts, then one on_string holding the last piece.
    // The parts collect in part until then.
    bool on_string_part(bj::string_view s, std::size_t, bj::error_code&) {
        part.append(s.data(), s.size());
        return true;
    }
    bool on_string(bj::string_view s, std::size_t, bj::error_code&) {
        push_text(JsonKind::String, s);
        return true;
    }
    bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
        part.append(s.data(), s.size());
        return true;
    }
    bool on_key(bj::string_view s, std::size_t, bj::error_code& ec) {
        if (part.empty()) {
            keys.emplace_back(s.data(), s.size());
        } else {
            keys.push_back(take_text(s));
        }
        // In Fail mode, returns false with ec set when the key repeats, which stops the parse.
        return check_new_key(ec);
    }
    bool on_number_part(bj::string_view s, bj::error_code&) {
        part.append(s.data(), s.size());
        return true;
    }
    // The parsed numbers are ignored and the source text is kept. So "1.50" or "1e2" is written
    // back unchanged, and numbers beyond int64 or double keep all their digits.
    bool on_int64(int64_t, bj::string_view s, bj::error_code&) {
        push_number(s);
        return true;
    }
    bool on_uint64(uint64_t, bj::string_view s, bj::error_code&) {
        push_number(s);
        return true;
    }
    bool on_double(double, bj::string_view s, bj::error_code&) {
        push_number(s);
        return true;
    }
    bool on_bool(bool b, bj::error_code&) {
        values.push_back(json_bool(b));
        return true;
    }
    bool on_null(bj::error_code&) {
        values.push_back(json_null());
        return true;
    }
    // basic_parser requires comment handlers. json_parse turns comments off, so these only return
    // true.
    bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
    bool on_comment(bj::string_view, bj::error_code&) { return true; }
};

// "{what} at line {l} column {c}", the position counted from 1 at byte
// offset `at`; the column counts code points.
std::string position_message(std::string_view what, std::string_view text, std::size_t at) {
    if (at > text.size()) at = text.size();
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < at; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    std::string msg(what);
    msg += " at line ";
    msg += std::to_string(line);
    msg += " column ";
    msg += std::to_string(column);
    return msg;
}

}  // namespace

Result<JsonValue> json_parse(std::string_view text, std::size_t max_depth, JsonRepeatedKeys repeated) {
    bj::parse_options opt;
    // The parser fails once nesting exceeds max_depth, which bounds the depth of the tree the
    // handler builds.
    opt.max_depth = max_depth;
    // Only strict JSON is read: no comments, no trailing commas, and strings must be valid UTF-8.
    opt.allow_comments = false;
    opt.allow_trailing_commas = false;
    opt.allow_invalid_utf8 = false;
    bj::basic_parser<BuildHandler> parser(opt, repeated);
    bj::error_code ec;
    // With more set to false, the text is the whole input. write_some stops after one complete
    // value and returns the bytes it used, or the stopping point on error. Any trailing text is
    // left to the checks below.
    std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (ec) {
        const std::optional<std::string>& key = parser.handler().repeated_key;
        // A set repeated_key means the error came from check_new_key, so the message names the
        // quoted key instead of the parser's generic text.
        if (key) {
            std::string what = "duplicate key ";
            json_quote_to(what, *key);
            return err_value(position_message(what, text, used));
        }
        return err_value(position_message(ec.message(), text, used));
    }
    // Only JSON white space may follow the document.
    while (used < text.size() &&
           (text[used] == ' ' || text[used] == '\t' || text[used] == '\n' || text[used] == '\r')) {
        ++used;
    }
    if (used < text.size()) {
        return err_value(position_message("extra data", text, used));
    }
    std::vector<JsonValue>& values = parser.handler().values;
    if (values.size() != 1) {
        // The parser reports every incomplete document; this is a defect guard.
        return err_value(position_message("incomplete JSON", text, text.size()));
    }
    // Moving out the single remaining value avoids copying the whole tree.
    return std::move(values.back());
}

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------

void json_quote_to(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char* run = s.data();  // start of the pending run of unescaped bytes
    const char* const end = s.data() + s.size();
    const char* p = json_find_escape(run, end);
    // The fast path fits up to 62 bytes plus two quotes in the 64-byte buffer and appends them in
    // one call.
    if (p == end && s.size() <= 62) {
        // Nothing to escape: the quoted text in one piece.
        char quoted[64];
        quoted[0] = '"';
        if (!s.empty()) std::memcpy(quoted + 1, s.data(), s.size());
        quoted[s.size() + 1] = '"';
        out.append(quoted, s.size() + 2);
        return;
    }
    // Reserves the unescaped length plus quotes; escapes may still grow the string.
    out.reserve(out.size() + s.size() + 2);
    out.push_back('"');
    // Each turn appends the plain run before p, then the escape for *p, and resumes after it.
    // json_find_escape yields the next byte to escape, or end.
    for (; p != end; p = json_find_escape(run, end)) {
        out.append(run, static_cast<std::size_t>(p - run));
        run = p + 1;
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
                break;
        }
    }
    // Appends the run after the last escape. This is all of s when nothing needed escaping but s
    // was longer than 62 bytes.
    out.append(run, static_cast<std::size_t>(end - run));
    out.push_back('"');
}

// Writes compact JSON with no spaces. Objects keep their member order, so a read followed by a
// write keeps key order.
void json_write_to(std::string& out, const JsonValue& v) {
    switch (v.kind) {
        case JsonKind::Null: out += "null"; return;
        case JsonKind::Bool: out += v.flag ? "true" : "false"; return;
        case JsonKind::Number: out += v.text; return;
        case JsonKind::String: json_quote_to(out, v.text); return;
        case JsonKind::Array: {
            out.push_back('[');
            bool first = true;
            for (const JsonValue& item : v.items) {
                if (!first) out.push_back(',');
                first = false;
                json_write_to(out, item);
            }
            out.push_back(']');
            return;
        }
        case JsonKind::Object: {
            out.push_back('{');
            bool first = true;
            for (const JsonMember& m : v.members) {
                if (!first) out.push_back(',');
                first = false;
                json_quote_to(out, m.key);
                out.push_back(':');
                json_write_to(out, m.value);
            }
            out.push_back('}');
            return;
        }
    }
}

std::string json_write(const JsonValue& v) {
    std::string out;
    json_write_to(out, v);
    return out;
}

// Order matters: objects must have the same keys in the same order. Numbers compare by text, so 1
// and 1.0 differ.
bool json_equal(const JsonValue& a, const JsonValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case JsonKind::Null: return true;
        case JsonKind::Bool: return a.flag == b.flag;
        case JsonKind::Number:
        case JsonKind::String: return a.text == b.text;
        case JsonKind::Array:
            if (a.items.size() != b.items.size()) return false;
            for (std::size_t i = 0; i < a.items.size(); ++i) {
                if (!json_equal(a.items[i], b.items[i])) return false;
            }
            return true;
        case JsonKind::Object:
            if (a.members.size() != b.members.size()) return false;
            for (std::size_t i = 0; i < a.members.size(); ++i) {
                if (a.members[i].key != b.members[i].key) return false;
                if (!json_equal(a.members[i].value, b.members[i].value)) return false;
            }
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Number texts
// ---------------------------------------------------------------------------

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 10^0 .. 10^22: every one is an exact double.
constexpr double kExactPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The decimal exponent of the first non-zero digit of a mantissa written as
// int_digits digits, a point and frac_digits digits (the point absent when
// frac_digits is zero): 2 for "123", -3 for "0.001". Used only to tell an
// overflow from an underflow when the value lies beyond the double range.
int64_t leading_exponent(const char* digits, std::size_t int_digits, std::size_t frac_digits) {
    // Example: "123" sets nonzero at the 1, then counts 2 and 3 to give 2. For "0.001" the integer
    // 0 is skipped, and the fraction steps -1, -2, -3, stopping at the 1.
    int64_t lead = 0;
    bool nonzero = false;
    for (std::size_t k = 0; k < int_digits; ++k) {
        if (nonzero) {
            ++lead;
        } else if (digits[k] != '0') {
            nonzero = true;
        }
    }
    // The point sits right after the integer digits, so the fraction starts one byte past them.
    const char* frac = digits + int_digits + 1;
    for (std::size_t k = 0; k < frac_digits && !nonzero; ++k) {
        --lead;
        if (frac[k] != '0') nonzero = true;
    }
    return lead;
}

// The decimal number body..stop (sign taken off) that the short road of
// decimal_prefix_to_f64 does not read: the full correctly rounded reader.
[[gnu::noinline]] std::optional<double> decimal_by_from_chars(const char* body, const char* stop,
                                                              std::size_t int_digits, std::size_t frac_digits,
                                                              int64_t exponent, bool negative) {
    const std::size_t digit_count = int_digits + frac_digits;
    if (digit_count > 19) {
        bool nonzero = false;
        // The scan covers the digits and the point between them ('.' is not 1 to 9) until a
        // nonzero digit is found. An all-zero mantissa is a signed zero whatever its exponent.
        // With 19 digits or fewer, the caller has already returned zero.
        for (const char* d = body; d < body + digit_count + (frac_digits != 0 ? 1 : 0) && !nonzero; ++d) {
            nonzero = *d >= '1' && *d <= '9';
        }
        if (!nonzero) return negative ? -0.0 : 0.0;
    }
    double value = 0.0;
    // The body carries no sign and ends at stop, so the exponent text is read as well.
    auto r = std::from_chars(body, stop, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // On out of range, from_chars leaves value unchanged. The sign of the leading digit's
        // decimal exponent then picks infinity or zero: "1e400" gives 0+400 > 0, so HUGE_VAL, and
        // "0.001e-400" gives -403, so 0.0. The caller caps the exponent so this sum cannot
        // overflow.
        value = leading_exponent(body, int_digits, frac_digits) + exponent > 0 ? HUGE_VAL : 0.0;
    } else if (r.ec != std::errc() || r.ptr != stop) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<double> decimal_prefix_to_f64(std::string_view text, std::size_t& end) {
    const char* const begin = text.data();
    const char* const stop = begin + text.size();
    const char* p = begin;
    bool negative = false;
    // A leading "+" is accepted here too, though JSON itself has none.
    if (p < stop && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const body = p;
    uint64_t w = 0;  // the digits as an integer; meaningful for at most 19 of them
    while (p < stop && is_digit(*p)) {
        w = w * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    const auto int_digits = static_cast<std::size_t>(p - body);
    std::size_t frac_digits = 0;
    if (p < stop && *p == '.') {
        const char* const frac = p + 1;
        const char* f = frac;
        while (f < stop && is_digit(*f)) {
            w = w * 10 + static_cast<uint64_t>(*f - '0');
            ++f;
        }
        frac_digits = static_cast<std::size_t>(f - frac);
        if (int_digits + frac_digits != 0) p = f;
    }
    // A sign or point with no digits, such as "-" or ".", is not a number.
    if (int_digits + frac_digits == 0) return std::nullopt;
    // An exponent belongs to the number only when digits follow its letter
    // and optional sign.
    int64_t exponent = 0;
    if (p < stop && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        bool exp_negative = false;
        if (e < stop && (*e == '+' || *e == '-')) {
            exp_negative = *e == '-';
            ++e;
        }
        if (e < stop && is_digit(*e)) {
            while (e < stop && is_digit(*e)) {
                // Digits stop accumulating once the exponent reaches 10^12, so it stays below
                // 10^13 and cannot overflow int64. Any such exponent lies far beyond the double
                // range anyway.
                if (exponent < 1'000'000'000'000LL) exponent = exponent * 10 + (*e - '0');
                ++e;
            }
            if (exp_negative) exponent = -exponent;
            // Example: in "1e" or "1e+", p stays after the 1, so end is 1 and the letter is left
            // unread.
            p = e;
        }
    }
    // end counts bytes from the start of text, the sign included.
    end = static_cast<std::size_t>(p - begin);

    // At most 19 digits whose integer is exact in a double, scaled by a
    // power of ten that is too: one correctly rounded operation gives the
    // nearest double, as the full reader would.
    if (int_digits + frac_digits <= 19) {
        // w holds the digits exactly: zero when they are all zeros.
        if (w == 0) return negative ? -0.0 : 0.0;
        // Example: "12.5e1" gives w 125, frac_digits 1, exponent 1 and scale 0, so the value is
        // 125. "0.001" gives w 1 and scale -3, so the value is 1 / 1000.
        const int64_t scale = exponent - static_cast<int64_t>(frac_digits);
        // Integers up to 2^53 are exact in a double, and 10^22 is the largest power in the table.
        if (w <= (uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
            const double digits = static_cast<double>(w);
            const double value = scale >= 0 ? digits * kExactPow10[scale] : digits / kExactPow10[-scale];
            return negative ? -value : value;
        }
    }
    // More than 19 digits, a larger w, or a scale beyond 22 either way go to the full reader.
    return decimal_by_from_chars(body, p, int_digits, frac_digits, exponent, negative);
}

// Accepts only a number that spans the whole text: "1e" parses a prefix of 1 but is rejected.
std::optional<double> decimal_to_f64(std::string_view text) {
    std::size_t end = 0;
    std::optional<double> x = decimal_prefix_to_f64(text, end);
    if (!x || end != text.size()) return std::nullopt;
    return x;
}

// Accepts an optional sign followed by digits only, with no spaces, point or exponent. Overflow
// such as 9223372036854775808 makes from_chars fail and yields nullopt.
std::optional<int64_t> decimal_to_i64(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (!is_digit(c)) return std::nullopt;
    }
    // from_chars takes a "-" but not a "+".
    std::string_view parse = text.front() == '+' ? digits : text;
    int64_t value = 0;
    auto r = std::from_chars(parse.data(), parse.data() + parse.size(), value);
    if (r.ec != std::errc() || r.ptr != parse.data() + parse.size()) return std::nullopt;
    return value;
}

// Only "+" is allowed as a sign, so "-1" fails the digit check; an empty text or "+" alone gives
// nullopt.
std::optional<uint64_t> decimal_to_u64(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (!is_digit(c)) return std::nullopt;
    }
    uint64_t value = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Differs from json_equal only for objects: equal sizes, and every key of a found in b with an
// equal value, in any order. Arrays still compare position by position, and numbers still compare
// by text.
bool json_equal_any_order(const JsonValue& a, const JsonValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case JsonKind::Null: return true;
        case JsonKind::Bool: return a.flag == b.flag;
        case JsonKind::Number:
        case JsonKind::String: return a.text == b.text;
        case JsonKind::Array:
            if (a.items.size() != b.items.size()) return false;
            for (size_t k = 0; k < a.items.size(); ++k) {
                if (!json_equal_any_order(a.items[k], b.items[k])) return false;
            }
            return true;
        case JsonKind::Object:
            if (a.members.size() != b.members.size()) return false;
            for (const JsonMember& m : a.members) {
                const JsonValue* other = json_find(b, m.key);
                if (other == nullptr || !json_equal_any_order(m.value, *other)) return false;
            }
            return true;
    }
    return false;
}

}  // namespace qv
