// Explanations: a capability's explanation template filled from a result.
//
// A template is text with placeholders {in:NAME}, {out:NAME}, {val:NAME} and
// {unit:NAME}. The result object has "inputs" and "outputs", each an object
// of name to {"value": ..., "unit": ...}. An explanation exists only when
// every placeholder can be filled.
//
// Contents:
//   explain         - the filled template, or nothing
//   explain_value   - a JSON value as display text, or nothing
#pragma once

#include "json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The template with every placeholder filled from the result object; nothing
// when a placeholder names an entry that is missing or cannot be rendered.
// Text that does not form a placeholder passes through unchanged.
std::optional<std::string> explain(std::string_view tmpl, const JsonValue& result);

// Display text of a value: null has none; true/false "yes"/"no"; an integer
// text as written ("-0" as "0"); other numbers with 6 significant digits;
// strings themselves; arrays "[a, b]"; {"re","im"} objects "3 - 4i"; other
// objects "{k: v, ...}". Nothing when any part has none.
std::optional<std::string> explain_value(const JsonValue& value);

}  // namespace qv
