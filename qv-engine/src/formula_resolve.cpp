// Resolving a quantity name of a formula request: the symbol itself, a kind
// (optionally with a role after "/"), a label phrase of the model, or a
// symbol's description.
#include "formula.hpp"

#include "utf8.hpp"

#include <algorithm>

namespace qv {

namespace {

std::string replace_char(std::string s, char from, char to) {
    std::replace(s.begin(), s.end(), from, to);
    return s;
}

// The one symbol of a list, or none.
std::optional<std::string> single(const std::vector<const FormulaSymbol*>& found) {
    // Zero matches and several matches both give none, so an ambiguous name is never settled by
    // picking one.
    if (found.size() == 1) return found.front()->name;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> resolve_symbol(std::span<const FormulaSymbol> symbols, const Model& model,
                                          std::string_view text) {
    // An exact, case-sensitive symbol name wins before any normalisation.
    for (const FormulaSymbol& s : symbols) {
        if (s.name == text) return s.name;
    }
    // The normalised key is trimmed, lowercased and has underscores as blanks, so "
    // Load_Resistance " becomes "load resistance".
    const std::string key = replace_char(lower_text(trim_unicode_space(text)), '_', ' ');

    // The kind/role form uses the raw text, not the key, so both parts must match exactly.
    // "voltage/" means role "plain".
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        const std::string_view kind = text.substr(0, slash);
        std::string_view role = text.substr(slash + 1);
        if (role.empty()) role = "plain";
        std::vector<const FormulaSymbol*> found;
        for (const FormulaSymbol& s : symbols) {
            if (s.kind == kind && s.role == role) found.push_back(&s);
        }
        return single(found);
    }

    // A kind is accepted only when exactly one symbol has it. With several, resolution goes on to
    // the model's labels.
    const std::string kind_key = replace_char(key, ' ', '_');
    std::vector<const FormulaSymbol*> by_kind;
    for (const FormulaSymbol& s : symbols) {
        if (s.kind == kind_key) by_kind.push_back(&s);
    }
    if (by_kind.size() == 1) return by_kind.front()->name;

    // A label gives a kind and a role. A unique role match wins. With no role match, a unique
    // symbol of that kind is used. Several role matches give none, without trying descriptions.
    if (auto label = model.labels.find(key); label != model.labels.end()) {
        const auto& [kind, role] = label->second;
        std::vector<const FormulaSymbol*> both;
        std::vector<const FormulaSymbol*> kind_only;
        for (const FormulaSymbol& s : symbols) {
            if (s.kind == kind) {
                kind_only.push_back(&s);
                if (s.role == role) both.push_back(&s);
            }
        }
        if (both.size() == 1) return both.front()->name;
        if (both.empty()) return single(kind_only);
        return std::nullopt;
    }

    // Descriptions are compared lowercased against the key, after labels have failed.
    std::vector<const FormulaSymbol*> by_desc;
    for (const FormulaSymbol& s : symbols) {
        if (!s.desc.empty() && lower_text(s.desc) == key) by_desc.push_back(&s);
    }
    return single(by_desc);
}

}  // namespace qv
