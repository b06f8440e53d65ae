// Request inputs: reading them from JSON, splitting number and unit, and
// writing them inside messages.
#include "lib.hpp"

#include "num.hpp"
#include "py_json.hpp"
#include "py_repr.hpp"
#include "units.hpp"
#include "utf8.hpp"


#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

InputValue input_json(JsonValue v) {
    InputValue out;
    out.form = InputForm::Json;
    out.json = std::move(v);
    return out;
}

InputValue input_text(std::string s) {
    InputValue out;
    out.form = InputForm::Text;
    out.text = std::move(s);
    return out;
}

InputValue input_integer(int64_t i) {
    InputValue out;
    out.form = InputForm::Integer;
    out.integer = i;
    return out;
}

InputValue input_number(double x) {
    InputValue out;
    out.form = InputForm::Number;
    out.number = x;
    return out;
}

InputValue input_value_from_json(const JsonValue& v) {
    switch (v.kind) {
        case JsonKind::Number: {
            if (auto i = decimal_to_i64(v.text)) return input_integer(*i);
            std::optional<double> x = decimal_to_f64(v.text);
            if (!x || std::isinf(*x)) return input_number(std::numeric_limits<double>::quiet_NaN());
            return input_number(*x);
        }
        case JsonKind::String: return input_text(v.text);
        default: return input_json(v);
    }
}

std::vector<InputEntry> read_request_inputs(const JsonValue& inputs) {
    std::vector<InputEntry> out;
    if (inputs.is_object()) {
        out.reserve(inputs.members.size());
        for (const JsonMember& m : inputs.members) {
            // Made in place; a string (the usual value) is copied straight in.
            InputEntry& entry = out.emplace_back();
            entry.name = m.key;
            if (m.value.is_string()) {
                entry.value.form = InputForm::Text;
                entry.value.text = m.value.text;
            } else {
                entry.value = input_value_from_json(m.value);
            }
        }
    } else if (inputs.is_array()) {
        out.reserve(inputs.items.size());
        for (const JsonValue& e : inputs.items) {
            InputEntry entry;
            if (e.is_array() && !e.items.empty() && e.items[0].is_string()) entry.name = e.items[0].text;
            entry.value = input_value_from_json(e.is_array() && e.items.size() >= 2 ? e.items[1] : JsonValue{});
            out.push_back(std::move(entry));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Inputs seen in place
// ---------------------------------------------------------------------------

InputView input_view(const InputEntry& entry) {
    InputView view;
    view.name = entry.name;
    view.form = entry.value.form;
    view.text = entry.value.text;
    view.integer = entry.value.integer;
    view.number = entry.value.number;
    view.json = &entry.value.json;
    return view;
}

InputValue input_value_of(const InputView& view) {
    switch (view.form) {
        case InputForm::Integer: return input_integer(view.integer);
        case InputForm::Number: return input_number(view.number);
        case InputForm::Text: return input_text(std::string(view.text));
        case InputForm::Json: return input_json(*view.json);
    }
    return InputValue{};
}

namespace {

// The JSON values an input read in place may point at.
const JsonValue kJsonNull = json_null();
const JsonValue kJsonTrue = json_bool(true);
const JsonValue kJsonFalse = json_bool(false);

// JSON's white space between tokens.
bool json_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// text is the ASCII word w.
template <std::size_t N>
bool is_word(std::string_view text, const char (&w)[N]) {
    return text.size() == N - 1 && std::memcmp(text.data(), w, N - 1) == 0;
}

// A strict reader of the plain request shape over the text; every method
// returns false for text it does not take (not only for invalid JSON).
struct InPlaceReader {
    const char* p;
    const char* end;

    char peek() const { return p < end ? *p : '\0'; }
    // A compact line has no space between tokens: one test then.
    [[gnu::always_inline]] void skip_space() {
        if (p < end && static_cast<unsigned char>(*p) <= ' ') {
            while (p < end && json_space(static_cast<unsigned char>(*p))) ++p;
        }
    }
    bool take(char c) {
        if (p == end || *p != c) return false;
        ++p;
        return true;
    }

    // One continuation byte in [lo, hi].
    bool continuation(unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        if (p == end) return false;
        const auto c = static_cast<unsigned char>(*p);
        if (c < lo || c > hi) return false;
        ++p;
        return true;
    }

    // The rest of a well-formed UTF-8 sequence whose lead byte c (at least
    // 0x80) was just taken.
    bool utf8_rest(unsigned char c) {
        if (c >= 0xC2 && c <= 0xDF) return continuation();
        if (c == 0xE0) return continuation(0xA0) && continuation();
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return continuation() && continuation();
        if (c == 0xED) return continuation(0x80, 0x9F) && continuation();
        if (c == 0xF0) return continuation(0x90) && continuation() && continuation();
        if (c >= 0xF1 && c <= 0xF3) return continuation() && continuation() && continuation();
        if (c == 0xF4) return continuation(0x80, 0x8F) && continuation() && continuation();
        return false;
    }

    // Skips bytes that stand for themselves in a string: ASCII other than
    // the quote, the backslash and the control characters; sixteen or eight
    // at a time.
    [[gnu::always_inline]] void skip_plain() {
#if defined(__SSE2__)
        // Signed bytes: a control character and a byte with the high bit
        // are both below the space.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(' ');
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i marked = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                                _mm_cmplt_epi8(v, space));
            const auto marks = static_cast<unsigned>(_mm_movemask_epi8(marked));
            if (marks != 0) {
                p += std::countr_zero(marks);
                return;
            }
            p += 16;
        }
#endif
        if constexpr (std::endian::native == std::endian::little) {
            constexpr uint64_t ones = 0x0101010101010101ULL;
            constexpr uint64_t highs = 0x8080808080808080ULL;
            while (end - p >= 8) {
                uint64_t w = 0;
                std::memcpy(&w, p, sizeof w);
                const uint64_t q = w ^ (ones * static_cast<unsigned char>('"'));
                const uint64_t b = w ^ (ones * static_cast<unsigned char>('\\'));
                // The lowest marked byte is exact: a control, quote or
                // backslash byte, or one with the high bit.
                const uint64_t marks = ((w - ones * 0x20) & ~w & highs) | ((q - ones) & ~q & highs) |
                                       ((b - ones) & ~b & highs) | (w & highs);
                if (marks != 0) {
                    p += std::countr_zero(marks) >> 3;
                    return;
                }
                p += 8;
            }
        }
        while (p < end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return;
            ++p;
        }
    }

    // A string without escapes or control characters, in valid UTF-8. The
    // usual string, plain ASCII, is read in line; others go on in
    // string_rest.
    [[gnu::always_inline]] bool string(std::string_view& out) {
        if (!take('"')) return false;
        const char* const start = p;
        skip_plain();
        if (p < end && *p == '"') {
            out = std::string_view(start, static_cast<std::size_t>(p - start));
            ++p;
            return true;
        }
        return string_rest(start, out);
    }

    // The string that starts at start, from the first byte skip_plain
    // stopped at.
    [[gnu::noinline]] bool string_rest(const char* start, std::string_view& out) {
        for (;;) {
            if (p == end) return false;
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') break;
            if (c < 0x80) return false;  // a backslash or a control character
            ++p;
            if (!utf8_rest(c)) return false;
            skip_plain();
        }
        out = std::string_view(start, static_cast<std::size_t>(p - start));
        ++p;
        return true;
    }

    bool digits() {
        const char* const start = p;
        while (p < end && *p >= '0' && *p <= '9') ++p;
        return p > start;
    }

    // A number in the JSON grammar; its text.
    bool number(std::string_view& out) {
        const char* const start = p;
        take('-');
        if (peek() == '0') {
            ++p;
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits()) return false;
        if (peek() == 'e' || peek() == 'E') {
            ++p;
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        out = std::string_view(start, static_cast<std::size_t>(p - start));
        return true;
    }

    template <std::size_t N>
    bool word(const char (&w)[N]) {
        if (static_cast<std::size_t>(end - p) < N - 1 || std::memcmp(p, w, N - 1) != 0) return false;
        p += N - 1;
        return true;
    }

    // A value that is a string, number, true, false or null, as an input.
    [[gnu::always_inline]] bool scalar(InputView& v) {
        switch (peek()) {
            case '"':
                v.form = InputForm::Text;
                return string(v.text);
            case 't':
                v.form = InputForm::Json;
                v.json = &kJsonTrue;
                return word("true");
            case 'f':
                v.form = InputForm::Json;
                v.json = &kJsonFalse;
                return word("false");
            case 'n':
                v.form = InputForm::Json;
                v.json = &kJsonNull;
                return word("null");
            default: {
                std::string_view digits_text;
                if (!number(digits_text)) return false;
                // As input_value_from_json reads a number.
                if (std::optional<int64_t> i = decimal_to_i64(digits_text)) {
                    v.form = InputForm::Integer;
                    v.integer = *i;
                } else {
                    std::optional<double> x = decimal_to_f64(digits_text);
                    v.form = InputForm::Number;
                    v.number = !x || std::isinf(*x) ? std::numeric_limits<double>::quiet_NaN() : *x;
                }
                return true;
            }
        }
    }

    // The "inputs" object: members in order, no name twice.
    bool inputs(SolveRequestView& out) {
        if (!take('{')) return false;
        skip_space();
        if (take('}')) return true;
        for (;;) {
            if (out.input_count == kInPlaceInputs) return false;
            InputView& v = *::new (&out.slots.items[out.input_count]) InputView{};
            skip_space();
            if (!string(v.name)) return false;
            for (std::size_t i = 0; i < out.input_count; ++i) {
                if (same_name(out.slots.items[i].name, v.name)) return false;
            }
            skip_space();
            if (!take(':')) return false;
            skip_space();
            if (!scalar(v)) return false;
            ++out.input_count;
            skip_space();
            if (take('}')) return true;
            if (!take(',')) return false;
        }
    }
};

}  // namespace

bool read_solve_request_in_place(std::string_view text, SolveRequestView& out) {
    out.key = std::string_view();
    out.target.reset();
    out.input_count = 0;
    InPlaceReader r{text.data(), text.data() + text.size()};
    r.skip_space();
    if (!r.take('{')) return false;
    bool seen_op = false, seen_key = false, seen_inputs = false, seen_target = false;
    bool op_is_solve = false;
    r.skip_space();
    if (!r.take('}')) {
        for (;;) {
            r.skip_space();
            std::string_view name;
            if (!r.string(name)) return false;
            r.skip_space();
            if (!r.take(':')) return false;
            r.skip_space();
            InputView value;
            if (is_word(name, "inputs")) {
                if (seen_inputs) return false;
                seen_inputs = true;
                if (r.peek() == '{') {
                    if (!r.inputs(out)) return false;
                } else if (r.peek() == '[' || !r.scalar(value)) {
                    return false;  // an array of pairs takes the general road
                }
            } else {
                if (!r.scalar(value)) return false;
                const bool is_string = value.form == InputForm::Text;
                if (is_word(name, "op")) {
                    if (seen_op || !is_string) return false;
                    seen_op = true;
                    op_is_solve = is_word(value.text, "solve");
                } else if (is_word(name, "key")) {
                    if (seen_key) return false;
                    seen_key = true;
                    if (is_string) out.key = value.text;
                } else if (is_word(name, "target")) {
                    if (seen_target) return false;
                    seen_target = true;
                    if (is_string) out.target = value.text;
                }
            }
            r.skip_space();
            if (r.take('}')) break;
            if (!r.take(',')) return false;
        }
    }
    r.skip_space();
    return r.p == r.end && op_is_solve;
}

// ---------------------------------------------------------------------------
// Plain numbers (inputs of the kind "number", or of a kind the model lacks)
// ---------------------------------------------------------------------------

namespace {

// The decimal grammar of a double, plus "inf", "infinity" and "nan" in any
// case, each with an optional sign. Nothing for any other text.
std::optional<double> read_double_text(std::string_view text) { return decimal_inf_nan_to_f64(text); }

// A text read as a plain number: white space removed anywhere, then either
// "a/b" or one double written without letters other than e and E.
std::optional<double> read_plain_text(std::string_view text) {
    std::string rest;
    rest.reserve(text.size());
    bool has_alphabetic = false;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (!unicode_white_space(c)) {
                rest.push_back(static_cast<char>(c));
                if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && c != 'e' && c != 'E') has_alphabetic = true;
            }
            ++i;
            continue;
        }
        // A multi-byte character: decode it for the property lookups
        // (a malformed byte is taken alone, as U+FFFD).
        std::size_t next = i;
        const char32_t cp = utf8_decode_at(text, next);
        if (!unicode_white_space(cp)) {
            rest.append(text.substr(i, next - i));
            if (unicode_alphabetic(cp)) has_alphabetic = true;
        }
        i = next;
    }
    if (std::size_t slash = rest.find('/'); slash != std::string::npos) {
        std::optional<double> left = read_double_text(std::string_view(rest).substr(0, slash));
        std::optional<double> right = read_double_text(std::string_view(rest).substr(slash + 1));
        if (!left || !right || *right == 0.0) return std::nullopt;
        return *left / *right;
    }
    if (rest.empty() || has_alphabetic) return std::nullopt;
    return read_double_text(rest);
}

}  // namespace

std::optional<double> read_plain_number(const InputView& value) {
    switch (value.form) {
        case InputForm::Number: return value.number;
        case InputForm::Integer: return static_cast<double>(value.integer);
        case InputForm::Json:
            if (value.json->is_bool()) return value.json->flag ? 1.0 : 0.0;
            return std::nullopt;
        case InputForm::Text: return read_plain_text(value.text);
    }
    return std::nullopt;
}

SolveRequest read_solve_request(const JsonValue& request) {
    SolveRequest out;
    if (const JsonValue* key = json_find(request, "key"); key && key->is_string()) out.key = key->text;
    if (const JsonValue* inputs = json_find(request, "inputs")) out.inputs = read_request_inputs(*inputs);
    if (const JsonValue* target = json_find(request, "target"); target && target->is_string()) {
        out.target = target->text;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Number and unit
// ---------------------------------------------------------------------------

std::optional<std::pair<double, std::string>> split_number_unit(const InputValue& value,
                                                                std::string_view default_unit) {
    InputView view;
    view.form = value.form;
    view.text = value.text;
    view.integer = value.integer;
    view.number = value.number;
    view.json = &value.json;
    std::optional<NumberTextView> split = split_number_unit_view(view, default_unit);
    if (!split) return std::nullopt;
    return std::make_pair(split->number, std::string(split->unit));
}

std::optional<NumberTextView> split_number_unit_view(const InputView& value, std::string_view default_unit) {
    switch (value.form) {
        case InputForm::Integer: return NumberTextView{static_cast<double>(value.integer), {}, default_unit};
        case InputForm::Number: return NumberTextView{value.number, {}, default_unit};
        case InputForm::Json: return std::nullopt;
        case InputForm::Text: break;
    }
    std::optional<NumberTextView> split = split_number_text_view(value.text);
    if (split && split->unit.empty()) split->unit = default_unit;
    return split;
}

std::string input_view_text(const InputView& value) {
    switch (value.form) {
        case InputForm::Integer: return std::to_string(value.integer);
        case InputForm::Number: return float_repr(value.number);
        case InputForm::Text: return str_repr(value.text);
        case InputForm::Json: return json_python_text(*value.json);
    }
    return std::string();
}

std::string input_value_text(const InputValue& value) {
    switch (value.form) {
        case InputForm::Integer: return std::to_string(value.integer);
        case InputForm::Number: return float_repr(value.number);
        case InputForm::Text: return str_repr(value.text);
        case InputForm::Json: return json_python_text(value.json);
    }
    return std::string();
}

}  // namespace qv
