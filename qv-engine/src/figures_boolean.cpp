// Reading boolean formulas and assignments of truth values: see
// figures_text.hpp. Neither reader evaluates anything.
#include "figures_text.hpp"

#include "ask_words.hpp"
#include "utf8.hpp"

namespace qv {

namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
// ASCII white space of the assignment reader: tab, LF, FF, CR, space (no VT).
bool assignment_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::string ascii_lower_text(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

}  // namespace

// The test ignores case. Only "true", "t" and "1" read as true, and any other text, "false"
// included, reads as false.
bool assignment_truth(std::string_view value) {
    const std::string v = ascii_lower_text(value);
    return v == "true" || v == "t" || v == "1";
}

// Reads entries such as "a=1, b : F". Each entry is a name (a letter or underscore, then letters,
// digits or underscores), spaces, ':' or '=', then true, false, t, f, 1 or 0 in any case. White
// space, commas or semicolons separate entries. Nothing is returned for any other character, an
// empty or over-400-byte text, a repeated name (case-sensitive), a seventh entry or no entry. Each
// entry keeps its value's byte offsets.
std::optional<std::vector<AssignmentEntry>> read_assignment(std::string_view text) {
    if (text.empty() || text.size() > 400) return std::nullopt;
    std::vector<AssignmentEntry> entries;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && (assignment_space(text[i]) || text[i] == ',' || text[i] == ';')) ++i;
        if (i >= n) {
            if (entries.empty()) return std::nullopt;
            return entries;
        }
        if (!ascii_letter(text[i]) && text[i] != '_') return std::nullopt;
        const size_t name_start = i;
        while (i < n && (ascii_letter(text[i]) || ascii_digit(text[i]) || text[i] == '_')) ++i;
        std::string name(text.substr(name_start, i - name_start));
        while (i < n && assignment_space(text[i])) ++i;
        if (i >= n || (text[i] != ':' && text[i] != '=')) return std::nullopt;
        ++i;
        while (i < n && assignment_space(text[i])) ++i;
        const size_t value_start = i;
        while (i < n && (ascii_letter(text[i]) || ascii_digit(text[i]))) ++i;
        if (i == value_start) return std::nullopt;
        const std::string value = ascii_lower_text(text.substr(value_start, i - value_start));
        if (value != "true" && value != "false" && value != "t" && value != "f" && value != "1" && value != "0") {
            return std::nullopt;
        }
        for (const AssignmentEntry& e : entries) {
            if (e.name == name) return std::nullopt;
        }
        if (entries.size() >= 6) return std::nullopt;
        entries.push_back(AssignmentEntry{std::move(name), value_start, i});
        // A value that ends the text ends the read with the entries so far.
        if (i >= n) return entries;
    }
}

// Accepts only white space, parentheses, operator symbols and words, the constants 0, 1, true and
// false, and names. Operators are counted and each name's byte span is kept. For example, "a and
// not b" gives two operators and the variables a and b. At least one operator and one to six
// distinct names are required.
std::optional<FormulaScan> scan_formula(std::string_view text) {
    if (text.size() > 400) return std::nullopt;
    FormulaScan scan;
    uint64_t operators = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char b = text[i];
        // Non-ASCII bytes are decoded as UTF-8. Only Unicode white space and the listed logic
        // symbols may appear.
        if (static_cast<unsigned char>(b) >= 0x80) {
            size_t j = i;
            const char32_t c = utf8_decode_at(text, j);
            if (unicode_white_space(c)) {
            } else if (c == U'\u00AC' || c == U'\u2192' || c == U'\u2194' || c == U'\u21D2' || c == U'\u21D4' ||
                       c == U'\u2227' || c == U'\u2228' || c == U'\u2295') {
                ++operators;
            } else {
                return std::nullopt;
            }
            i = j;
            continue;
        }
        if (unicode_white_space(static_cast<unsigned char>(b)) || b == '(' || b == ')') {
            ++i;
        } else if (b == '!' || b == '&' || b == '^' || b == '|' || b == '~') {
            ++operators;
            ++i;
        } else if (b == '-' || b == '=') {
            if (i + 1 < n && text[i + 1] == '>') {
                ++operators;
                i += 2;
            } else {
                return std::nullopt;
            }
        } else if (b == '<') {
            if (text.substr(i, 3) == "<->" || text.substr(i, 3) == "<=>") {
                ++operators;
                i += 3;
            } else {
                return std::nullopt;
            }
        } else if (b == '0' || b == '1') {
            // A 0 or 1 must stand alone, so "10", "1.5" and "1a" are refused.
            if (i + 1 < n && (text[i + 1] == '.' || ascii_letter(text[i + 1]) || ascii_digit(text[i + 1]))) {
                return std::nullopt;
            }
            ++i;
        } else if (ascii_letter(b) || b == '_') {
            const size_t start = i;
            while (i < n && (ascii_letter(text[i]) || ascii_digit(text[i]) || text[i] == '_')) ++i;
            const std::string_view word = text.substr(start, i - start);
            const std::string lower = ascii_lower_text(word);
            // Operator words and true/false match in any case. Names keep their case, so A and a
            // are different variables.
            if (lower == "or" || lower == "and" || lower == "not" || lower == "xor" || lower == "iff" ||
                lower == "nor" || lower == "nand" || lower == "xnor" || lower == "implies") {
                ++operators;
            } else if (lower != "true" && lower != "false") {
                scan.occurrences.push_back(VariableOccurrence{start, i, std::string(word)});
            }
        } else {
            return std::nullopt;
        }
    }
    for (const VariableOccurrence& o : scan.occurrences) scan.variables.push_back(o.name);
    // Sorting then deduplicating leaves each name once in variables.
    if (scan.variables.size() < 21) {
        sort_strings_small(scan.variables);
    } else {
        sort_strings(scan.variables);
    }
    dedup_sorted_strings(scan.variables);
    if (operators == 0 || scan.variables.empty() || scan.variables.size() > 6) return std::nullopt;
    return scan;
}

}  // namespace qv
