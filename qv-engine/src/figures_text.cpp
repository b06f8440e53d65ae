// Figure text helpers: see figures_text.hpp.
#include "figures_text.hpp"

#include "figures_svg.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <charconv>
#include <cmath>
#include <deque>

namespace qv {

namespace {

// Byte offset of the start of character `n` (the size when there are fewer).
size_t char_offset(std::string_view s, uint64_t n) {
    size_t i = 0;
    while (i < s.size() && n > 0) {
        utf8_decode_loose_at(s, i);
        --n;
    }
    return i;
}

// The text with Unicode white space removed from its end.
std::string_view trim_end_space(std::string_view s) {
    size_t end = s.size();
    while (end > 0) {
        size_t k = end - 1;
        while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
        size_t j = k;
        if (!unicode_white_space(utf8_decode_loose_at(s, j))) break;
        end = k;
    }
    return s.substr(0, end);
}

}  // namespace

std::string shorten_label(std::string_view text, uint64_t limit) {
    if (char_count(text) <= limit) return std::string(text);
    const uint64_t keep = limit >= 3 ? limit - 3 : 0;
    std::string out(trim_end_space(text.substr(0, char_offset(text, keep))));
    out += "...";
    return out;
}

std::string shorten_left(std::string_view text, uint64_t limit) {
    const uint64_t n = char_count(text);
    if (n <= limit) return std::string(text);
    const uint64_t keep = limit >= 2 ? limit - 2 : 0;
    std::string out = "..";
    out += text.substr(char_offset(text, n - keep));
    return out;
}

std::string capitalize_first(std::string_view text) {
    if (text.empty()) return {};
    size_t i = 0;
    const char32_t c = utf8_decode_at(text, i);
    std::string out;
    append_upper_full(out, c);
    out += text.substr(i);
    return out;
}

std::string lower_first_word(std::string_view text) {
    // The first non-empty word.
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        if (!unicode_white_space(utf8_decode_at(text, j))) break;
        i = j;
    }
    if (i >= text.size()) return std::string(text);
    size_t k = i;
    const char32_t first = utf8_decode_at(text, k);
    bool qualifies = unicode_uppercase(first);
    uint64_t chars = 1;
    while (k < text.size()) {
        size_t j = k;
        const char32_t c = utf8_decode_at(text, j);
        if (unicode_white_space(c)) break;
        if (!unicode_lowercase(c)) qualifies = false;
        ++chars;
        k = j;
    }
    if (!qualifies || chars < 2) return std::string(text);
    size_t at = 0;
    const char32_t c0 = utf8_decode_at(text, at);
    std::string out;
    append_lower_full(out, c0);
    out += text.substr(at);
    return out;
}

std::string strip_paren_suffix(std::string_view text) {
    if (text.empty() || text.back() != ')') return std::string(text);
    const size_t at = text.rfind(" (");
    if (at == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, at));
}

std::optional<std::string> figure_input_text(const InputValue& value) {
    switch (value.form) {
    case InputForm::Text:
        return value.text;
    case InputForm::Integer:
        return std::to_string(value.integer);
    case InputForm::Number:
        return float_repr(value.number);
    case InputForm::Json:
        if (value.json.is_bool()) return std::string(value.json.flag ? "true" : "false");
        if (value.json.is_string()) return value.json.text;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> json_short_text(const JsonValue& value) {
    if (value.is_bool()) return std::string(value.flag ? "yes" : "no");
    if (value.is_string()) {
        const uint64_t n = char_count(value.text);
        if (n >= 1 && n <= 48) return value.text;
    }
    return std::nullopt;
}

std::optional<double> json_number_value(const JsonValue& value) {
    if (!value.is_number()) return std::nullopt;
    std::optional<double> x = decimal_to_f64(value.text);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

std::optional<std::vector<double>> json_finite_numbers(const std::vector<JsonValue>& items) {
    std::vector<double> out;
    out.reserve(items.size());
    for (const JsonValue& item : items) {
        std::optional<double> x = json_number_value(item);
        if (!x) return std::nullopt;
        out.push_back(*x);
    }
    return out;
}

std::optional<std::pair<double, double>> json_complex(const JsonValue& value) {
    if (value.is_number()) {
        std::optional<double> x = json_number_value(value);
        if (!x) return std::nullopt;
        return std::pair<double, double>{*x, 0.0};
    }
    if (!value.is_object()) return std::nullopt;
    const JsonValue* re = json_find(value, "re");
    const JsonValue* im = json_find(value, "im");
    if (re == nullptr || im == nullptr) return std::nullopt;
    std::optional<double> r = json_number_value(*re);
    std::optional<double> i = json_number_value(*im);
    if (!r || !i) return std::nullopt;
    return std::pair<double, double>{*r, *i};
}

std::string complex_text(double re, double im) {
    if (im == 0.0) return format_number(re, 4);
    std::string out = format_number(re, 4);
    out += im < 0.0 ? " - " : " + ";
    out += format_number(std::fabs(im), 4);
    out += 'i';
    return out;
}

std::optional<double> output_number(const std::vector<OutputRow>& rows, const OutputRef& which) {
    for (const OutputRow& row : rows) {
        if (row.name != which.name) continue;
        if (!which.index) return json_number_value(row.value);
        if (!row.value.is_array() || row.value.items.size() <= *which.index) return std::nullopt;
        return json_number_value(row.value.items[*which.index]);
    }
    return std::nullopt;
}

std::string output_label(const std::vector<OutputRow>& rows, const OutputRef& which) {
    std::string entry;
    if (which.index) entry = ", entry " + std::to_string(*which.index + 1);
    std::string base = which.name;
    std::string unit;
    for (const OutputRow& row : rows) {
        if (row.name != which.name) continue;
        if (!row.meaning.empty()) base = row.meaning;
        if (!row.unit.empty() && row.unit != "1") unit = " (" + row.unit + ")";
        break;
    }
    std::string out = shorten_label(capitalize_first(base), 48);
    out += entry;
    out += unit;
    return out;
}

std::vector<uint64_t> coarse_to_fine_order(uint64_t n) {
    std::vector<uint64_t> out;
    if (n == 0) return out;
    out.reserve(n);
    out.push_back(0);
    if (n > 1) out.push_back(n - 1);
    std::deque<std::pair<uint64_t, uint64_t>> queue;
    queue.emplace_back(0, n - 1);
    while (!queue.empty()) {
        auto [lo, hi] = queue.front();
        queue.pop_front();
        const uint64_t mid = lo + (hi - lo) / 2;
        if (mid != lo && mid != hi) {
            out.push_back(mid);
            queue.emplace_back(lo, mid);
            queue.emplace_back(mid, hi);
        }
    }
    return out;
}

void push_headline(std::string& body, std::string_view text) {
    if (text.empty()) return;
    body += "<text class=\"qvp-mt\" x=\"96\" y=\"20\">";
    body += xml_escape(text);
    body += "</text>";
}

std::optional<std::pair<double, std::string>> split_leading_number(std::string_view text) {
    std::string t;
    {
        std::string_view trimmed = trim_unicode_space(text);
        t.reserve(trimmed.size());
        size_t i = 0;
        while (i < trimmed.size()) {
            size_t j = i;
            const char32_t c = utf8_decode_loose_at(trimmed, j);
            if (c == U'\u2212') {
                t.push_back('-');
            } else {
                t.append(trimmed.substr(i, j - i));
            }
            i = j;
        }
    }
    if (t.empty()) return std::nullopt;
    size_t pos = 0;
    if (t[0] == '+' || t[0] == '-') pos = 1;
    if (pos >= t.size()) return std::nullopt;
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t end = pos;
    bool any_digit = false;
    while (end < t.size() && (is_digit(t[end]) || t[end] == '.')) {
        if (is_digit(t[end])) any_digit = true;
        ++end;
    }
    if (!any_digit) return std::nullopt;
    if (end < t.size() && (t[end] == 'e' || t[end] == 'E')) {
        size_t k = end + 1;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        if (k < t.size() && is_digit(t[k])) {
            while (k < t.size() && is_digit(t[k])) ++k;
            end = k;
        }
    }
    std::optional<double> value = decimal_to_f64(std::string_view(t).substr(0, end));
    if (!value || !std::isfinite(*value)) return std::nullopt;
    std::string rest(trim_unicode_space(std::string_view(t).substr(end)));
    if (!rest.empty()) {
        const char c = rest[0];
        if (c == '(' || c == '*' || c == '+' || c == '-' || c == '/' || c == '^') return std::nullopt;
    }
    return std::pair<double, std::string>{*value, std::move(rest)};
}

void append_fixed1(std::string& out, double x) {
    char buf[400];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
    out.append(buf, r.ptr);
}

void append_attr(std::string& out, std::string_view name, double x) {
    out += ' ';
    out += name;
    out += "=\"";
    append_fixed1(out, x);
    out += '"';
}

std::string fixed1(double x) {
    std::string out;
    append_fixed1(out, x);
    return out;
}

void append_plain(std::string& out, double x) {
    char buf[64];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
}

}  // namespace qv
