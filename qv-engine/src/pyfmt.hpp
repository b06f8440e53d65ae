// format(value, spec): Python's format-spec mini-language.
//
// A spec is parsed once into a FormatSpec record; the int, float, complex and
// Fraction renderers work from that record (or, for floats, from the spec
// text read directly, as the float rule asks).
//
// Contents:
//   FormatSpec, parse_format_spec  - the parsed spec
//   py_format                      - format(value, spec)
//   format_float_spec              - the float rule on a double
//   format_fixed                   - fixed-point digits of a double
//   pad_to_width                   - width, fill and alignment
//   group_thousands                - "," every three digits of a number text
#pragma once

#include "py_value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct FormatSpec {
    bool has_precision = false;
    uint64_t precision = 0;
    char32_t type = 0;     // 0 when absent
    uint64_t width = 0;    // 0 when absent
    char32_t fill = U' ';
    char32_t sign = U'-';  // '+', '-' or ' '
    char32_t align = 0;    // '<', '>', '=', '^' or 0 when absent
    char32_t grouping = 0; // ',' or '_' or 0 when absent
    bool alternate = false;
    bool zero = false;
};

// Largest width a spec may give.
inline constexpr uint64_t kMaxFormatWidth = 1048576;
// Largest precision the float renderers produce digits for.
inline constexpr uint64_t kMaxFormatPrecision = 65535;

// Parses a spec; nothing when it is unparsable.
std::optional<FormatSpec> parse_format_spec(std::string_view spec);

// format(value, spec): a new str value, or the failure.
PyResult py_format(const PyValue& value, std::string_view spec);

// The float rule: x rendered under spec text s.
Result<std::string> format_float_spec(double x, std::string_view s);

// x with exactly `precision` digits after the point (correctly rounded, ties
// to even); non-finite values give "nan", "inf", "-inf"; with grouping, ","
// between thousands.
Result<std::string> format_fixed(double x, uint64_t precision, bool grouping);

// sign + prefix + body padded to spec.width with spec.fill by spec.align
// (default_align when the spec has none).
std::string pad_to_width(const FormatSpec& spec, std::string_view sign, std::string_view prefix,
                         std::string_view body, char32_t default_align);

// Inserts "," every three digits into the leading digit run of a number text
// (after an optional "-"); the rest is kept.
std::string group_thousands(std::string_view number_text);

}  // namespace qv
