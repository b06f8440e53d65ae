// Reading the arguments of formula nodes (shared by the check, the layout and
// the widgets of the typesetter).
#pragma once

#include "json.hpp"

#include <string_view>

namespace qv {

// A non-empty array whose first element is a string.
inline bool is_node(const JsonValue& v) { return v.is_array() && !v.items.empty() && v.items.front().is_string(); }

inline std::string_view node_tag(const JsonValue& node) { return node.items.front().text; }

// Argument k (from 1) of a node, or nullptr when it has fewer.
inline const JsonValue* node_arg(const JsonValue& node, size_t k) {
    return k < node.items.size() ? &node.items[k] : nullptr;
}

// Argument k as text: the empty text when missing or not a string.
inline std::string_view text_arg(const JsonValue& node, size_t k) {
    const JsonValue* a = node_arg(node, k);
    return a != nullptr && a->is_string() ? std::string_view(a->text) : std::string_view();
}

// nullptr for a JSON null.
inline const JsonValue* non_null(const JsonValue* v) { return v != nullptr && v->is_null() ? nullptr : v; }

}  // namespace qv
