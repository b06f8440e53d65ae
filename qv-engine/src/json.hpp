// The project's JSON value, reader and writer.
//
// A JsonValue keeps object members in document order and keeps every number
// as the decimal text that was written (so 24 and 24.0 stay different, and
// 1e999 or a 400-digit integer read without loss). Object keys are unique:
// reading or setting a key that is already present replaces the value at the
// earlier position.
//
// Contents:
//   JsonKind, JsonValue, JsonMember            - the value
//   json_null .. json_object, json_from_*       - making values
//   json_find, json_set                         - object members
//   JsonRepeatedKeys, json_parse                - the reader (line and column in its messages)
//   json_write, json_write_to, json_quote_to    - the compact writer
//   json_equal, json_equal_any_order            - structural equality (numbers by text)
//   decimal_to_f64, decimal_prefix_to_f64,
//   decimal_to_i64, decimal_to_u64              - number texts as machine numbers
#pragma once

#include "py_value.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class JsonKind : uint8_t { Null, Bool, Number, String, Array, Object };

struct JsonMember;

struct JsonValue {
    JsonKind kind = JsonKind::Null;
    bool flag = false;                // Bool
    std::string text;                 // Number: its decimal text; String: its UTF-8 content
    std::vector<JsonValue> items;     // Array elements
    std::vector<JsonMember> members;  // Object members, document order, keys unique

    bool is_null() const { return kind == JsonKind::Null; }
    bool is_bool() const { return kind == JsonKind::Bool; }
    bool is_number() const { return kind == JsonKind::Number; }
    bool is_string() const { return kind == JsonKind::String; }
    bool is_array() const { return kind == JsonKind::Array; }
    bool is_object() const { return kind == JsonKind::Object; }
    // True only for JSON true.
    bool is_true() const { return kind == JsonKind::Bool && flag; }
};

struct JsonMember {
    std::string key;
    JsonValue value;
};

// ---------------------------------------------------------------------------
// Making values
// ---------------------------------------------------------------------------

JsonValue json_null();
JsonValue json_bool(bool b);
// A number holding the given decimal text (the caller gives valid JSON number text).
JsonValue json_number_text(std::string text);
JsonValue json_string(std::string s);
JsonValue json_array(std::vector<JsonValue> items = {});
// An object from members; a repeated key replaces the earlier value in place.
JsonValue json_object(std::vector<JsonMember> members = {});
// A number with the decimal text of i ("-" for negatives).
JsonValue json_from_i64(int64_t i);
// A finite double as a number with its shortest round-trip text (Python's
// float repr, so 2.0 is "2.0"); NaN and the infinities give null.
JsonValue json_from_f64(double x);

// ---------------------------------------------------------------------------
// Object members
// ---------------------------------------------------------------------------

// The member's value, or nullptr when v is not an object or has no such key.
const JsonValue* json_find(const JsonValue& v, std::string_view key);
// Sets a member of an object: replaces the value of an existing key in place,
// else appends. v must be an object.
void json_set(JsonValue& v, std::string_view key, JsonValue value);

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------

// Default nesting limit of json_parse.
inline constexpr std::size_t json_default_max_depth = 512;

// What the reader does with a key that appears twice in one object.
enum class JsonRepeatedKeys : uint8_t {
    Replace,  // the later value replaces the earlier one at the earlier position
    Fail,     // the document does not read: "duplicate key \"k\" at line L column C"
    Keep,     // every member is kept in document order, repeats included; a
              // reader of records checks them itself (json_find sees the first)
};

// Parses one JSON document; only white space may follow it. Strict JSON
// (no comments, no trailing commas, valid UTF-8). A failure is a Value error
// whose message names the problem, the line and the column (both from 1; the
// column counts code points), e.g. "syntax error at line 3 column 7".
Result<JsonValue> json_parse(std::string_view text, std::size_t max_depth = json_default_max_depth,
                             JsonRepeatedKeys repeated = JsonRepeatedKeys::Replace);

// ---------------------------------------------------------------------------
// Writer (compact: no white space between tokens)
// ---------------------------------------------------------------------------

// Strings escape the quote, the backslash and the control characters below
// U+0020 (\b \f \n \r \t, else \u00XX); every other character is written
// unchanged. Numbers are written as their text.
std::string json_write(const JsonValue& v);
void json_write_to(std::string& out, const JsonValue& v);
// Appends s as a quoted JSON string.
void json_quote_to(std::string& out, std::string_view s);

// True for the bytes a JSON string escapes: below 0x20, '"' and '\\'.
inline bool json_needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The first byte at or after p that a JSON string escapes, or end; eight
// bytes at a time where it can. In a word read little-endian, each byte to
// escape gets its 0x80 bit set; the lowest marked byte is always a real one
// (a borrow only travels upwards). Inline: writers call it per string.
[[gnu::always_inline]] inline const char* json_find_escape(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101ULL;
        constexpr uint64_t highs = 0x8080808080808080ULL;
        while (end - p >= 8) {
            uint64_t w = 0;
            std::memcpy(&w, p, sizeof w);
            const uint64_t q = w ^ (ones * static_cast<unsigned char>('"'));
            const uint64_t b = w ^ (ones * static_cast<unsigned char>('\\'));
            const uint64_t marks =
                ((w - ones * 0x20) & ~w & highs) | ((q - ones) & ~q & highs) | ((b - ones) & ~b & highs);
            if (marks != 0) return p + (std::countr_zero(marks) >> 3);
            p += 8;
        }
    }
    while (p < end && !json_needs_escape(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Same kind and same content: numbers compare by text, objects member by
// member in order.
bool json_equal(const JsonValue& a, const JsonValue& b);
// The same, but objects are equal with the same members in any order.
bool json_equal_any_order(const JsonValue& a, const JsonValue& b);

// ---------------------------------------------------------------------------
// Number texts
// ---------------------------------------------------------------------------

// A decimal number text read as the nearest double (correctly rounded): an
// optional "+" or "-", digits with an optional "." and fraction (".5" and
// "5." read), an optional exponent. A value beyond the double range gives an
// infinity, one below it a zero, each with the text's sign. Nothing when the
// text is not of that form (no white space, no "inf" or "nan").
std::optional<double> decimal_to_f64(std::string_view text);
// The longest decimal number text at the start of text (the grammar of
// decimal_to_f64; an exponent letter without digits after it is left out),
// read as decimal_to_f64 reads it; `end` is set to the bytes it takes.
// Nothing, and `end` untouched, when no number starts the text.
std::optional<double> decimal_prefix_to_f64(std::string_view text, std::size_t& end);
// The text as a signed 64-bit integer: an optional "+" or "-", then decimal
// digits only, in range.
std::optional<int64_t> decimal_to_i64(std::string_view text);
// The text as an unsigned 64-bit integer: an optional "+", then decimal
// digits only, in range.
std::optional<uint64_t> decimal_to_u64(std::string_view text);

}  // namespace qv
