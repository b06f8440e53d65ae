// Figure text helpers: see figures_text.hpp.
#include "figures_text.hpp"

#include "figures_svg.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>

namespace qv {

namespace {

// Byte offset of the start of character `n` (the size when there are fewer).
size_t char_offset(std::string_view s, uint64_t n) {
    // Each decode advances i by one character, so asking for more characters than the text holds
    // stops at s.size().
    size_t i = 0;
    while (i < s.size() && n > 0) {
        utf8_decode_loose_at(s, i);
        --n;
    }
    return i;
}

// The text with Unicode white space removed from its end.
std::string_view trim_end_space(std::string_view s) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the last character
    // before testing it.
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
    // For example, a 15-character text with limit 10 keeps 7 characters, trims trailing white
    // space and appends "...", giving at most 10 characters. A limit below 3 yields just "...".
    if (char_count(text) <= limit) return std::string(text);
    const uint64_t keep = limit >= 3 ? limit - 3 : 0;
    std::string out(trim_end_space(text.substr(0, char_offset(text, keep))));
    out += "...";
    return out;
}

std::string shorten_left(std::string_view text, uint64_t limit) {
    const uint64_t n = char_count(text);
    if (n <= limit) return std::string(text);
    // Keeps the last limit - 2 characters behind "..": 15 characters with limit 10 gives ".." plus
    // the last 8.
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
    // The uppercase form may be more than one character, so the result can grow.
    append_upper_full(out, c);
    out += text.substr(i);
    return out;
}

// Lowercases the first character only when the first word is one uppercase letter followed only by
// lowercase letters and is at least 2 characters long. For example, "Pressure drop" becomes
// "pressure drop", while "CO2 level" and "A" are returned unchanged.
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
    // Cuts at the last " (", so "Flow rate (kg/s)" gives "Flow rate". Text ending in ")" without "
    // (" is returned whole.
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
    // Of JSON values, only booleans and strings have a text form here; numbers, arrays and objects
    // give nothing.
    case InputForm::Json:
        if (value.json.is_bool()) return std::string(value.json.flag ? "true" : "false");
        if (value.json.is_string()) return value.json.text;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> json_short_text(const JsonValue& value) {
    // Booleans read as "yes" or "no". Strings count only when they have 1 to 48 characters, so
    // empty or long strings give nothing.
    if (value.is_bool()) return std::string(value.flag ? "yes" : "no");
    if (value.is_string()) {
        const uint64_t n = char_count(value.text);
        if (n >= 1 && n <= 48) return value.text;
    }
    return std::nullopt;
}

std::optional<double> json_number_value(const JsonValue& value) {
    if (!value.is_number()) return std::nullopt;
    // The number's text is parsed by decimal_to_f64, and any non-finite result is rejected.
    std::optional<double> x = decimal_to_f64(value.text);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

// All or nothing: one non-number item makes the result empty, while an empty list gives an empty
// vector.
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
    // A plain number is read as a real value with imaginary part 0; an object needs numeric "re"
    // and "im" members.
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
    // The sign is written as " - " or " + " and the magnitude follows, so a negative imaginary
    // part never shows as "+ -".
    out += im < 0.0 ? " - " : " + ";
    out += format_number(std::fabs(im), 4);
    out += 'i';
    return out;
}

std::optional<double> output_number(const std::vector<OutputRow>& rows, const OutputRef& which) {
    for (const OutputRow& row : rows) {
        if (row.name != which.name) continue;
        // The first row with the name decides. An index needs an array long enough to hold it,
        // otherwise the result is empty.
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
    // Only the base is shortened to 48 characters, and the entry and unit are added after it. For
    // example, meaning "mass flow", index 0 and unit "kg/s" give "Mass flow, entry 1 (kg/s)".
    std::string out = shorten_label(capitalize_first(base), 48);
    out += entry;
    out += unit;
    return out;
}

// Lists each index from 0 to n-1 exactly once: first both ends, then breadth-first midpoints of
// the intervals between them. For example, n = 5 gives 0, 4, 2, 1, 3, so every prefix of the list
// is spread across the range.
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
        // Intervals of width 1 have no interior midpoint and are not split further.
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
    // From x 96 to the page's right edge: a summary of two parts that does
    // not fit keeps its first part whole when that fits, else it is cut.
    constexpr double kRoom = kPageWidth - 96.0;
    constexpr double kSize = 15.0;
    std::string shown(text);
    // The split point is a semicolon followed by two spaces.
    if (text_width(text, FigureFace::Mono, kSize) > kRoom) {
        const size_t part = text.find(";  ");
        if (part != std::string_view::npos && text_width(text.substr(0, part), FigureFace::Mono, kSize) <= kRoom) {
            shown = text.substr(0, part);
        } else {
            // A limit of UINT64_MAX leaves only the width to decide the cut.
            shown = fit_label(text, UINT64_MAX, FigureFace::Mono, kSize, kRoom);
        }
    }
    body += "<text class=\"qvp-mt\" x=\"96\" y=\"20\">";
    body += xml_escape(shown);
    body += "</text>";
}

// Reads a leading decimal number and returns it with the trimmed rest. The Unicode minus sign
// U+2212 is first replaced by '-', so "−3.5 kg" gives (-3.5, "kg").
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
    // An exponent is taken only when digits follow it: "2e" leaves the number 2 with the rest "e".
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
        // Text whose rest starts with a parenthesis or an operator is an expression such as "2*x"
        // or "3(4)", not a number with a unit, so it is refused.
        if (c == '(' || c == '*' || c == '+' || c == '-' || c == '/' || c == '^') return std::nullopt;
    }
    return std::pair<double, std::string>{*value, std::move(rest)};
}

void append_fixed1(std::string& out, double x) {
    // 400 bytes hold a fixed-notation double at full width: the largest finite double has 309
    // integer digits, plus sign, point and one decimal.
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
    // With no format given, to_chars writes the shortest text that reads back to the same double.
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
}

namespace {

// Advance widths in font units (2048 per em) of the printable ASCII characters,
// from the space (U+0020) to the tilde (U+007E).
constexpr uint16_t kSansAscii[95] = {
     651, 821, 942, 1716, 1303, 1946, 1597, 563, 799, 799, 1024, 1716, 651, 739, 651, 690, 1303, 1303, 1303, 1303,
     1303, 1303, 1303, 1303, 1303, 1303, 690, 690, 1716, 1716, 1716, 1087, 2048, 1401, 1405, 1430, 1577, 1294, 1178,
     1587, 1540, 604, 604, 1343, 1141, 1767, 1532, 1612, 1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251,
     1403, 799, 690, 799, 1716, 1024, 1024, 1255, 1300, 1126, 1300, 1260, 721, 1300, 1298, 569, 569, 1186, 569, 1995,
     1298, 1253, 1300, 1300, 842, 1067, 803, 1298, 1212, 1675, 1212, 1212, 1075, 1303, 690, 1303, 1716,
};
constexpr uint16_t kBoldAscii[95] = {
     713, 934, 1067, 1716, 1425, 2052, 1786, 627, 936, 936, 1071, 1716, 778, 850, 778, 748, 1425, 1425, 1425, 1425,
     1425, 1425, 1425, 1425, 1425, 1425, 819, 819, 1716, 1716, 1716, 1188, 2048, 1585, 1561, 1503, 1700, 1399, 1399,
     1681, 1714, 762, 762, 1587, 1305, 2038, 1714, 1741, 1501, 1741, 1577, 1475, 1397, 1663, 1585, 2259, 1579, 1483,
     1485, 936, 748, 936, 1716, 1024, 1024, 1382, 1466, 1214, 1466, 1389, 891, 1466, 1458, 702, 702, 1362, 702, 2134,
     1458, 1407, 1466, 1466, 1010, 1219, 979, 1458, 1335, 1892, 1321, 1335, 1192, 1458, 748, 1458, 1716,
};
// Latin-1, Greek capitals and small letters, and the dashes, quotes and
// mathematical signs labels may hold: code point, Sans, Sans Bold.
struct WideAdvance {
    char32_t c;
    uint16_t sans;
    uint16_t bold;
};
// Must stay sorted by code point, since advance_of looks characters up with lower_bound.
constexpr WideAdvance kWideAdvances[] = {
    {0x00A0, 651, 713}, {0x00A1, 821, 934}, {0x00A2, 1303, 1425}, {0x00A3, 1303, 1425}, {0x00A4, 1303, 1303},
    {0x00A5, 1303, 1425}, {0x00A6, 690, 748}, {0x00A7, 1024, 1024}, {0x00A8, 1024, 1024}, {0x00A9, 2048, 2048},
    {0x00AA, 965, 1155}, {0x00AB, 1253, 1323}, {0x00AC, 1716, 1716}, {0x00AD, 739, 850}, {0x00AE, 2048, 2048},
    {0x00AF, 1024, 1024}, {0x00B0, 1024, 1024}, {0x00B1, 1716, 1716}, {0x00B2, 821, 897}, {0x00B3, 821, 897},
    {0x00B4, 1024, 1024}, {0x00B5, 1303, 1507}, {0x00B6, 1303, 1303}, {0x00B7, 651, 778}, {0x00B8, 1024, 1024},
    {0x00B9, 821, 897}, {0x00BA, 965, 1155}, {0x00BB, 1253, 1323}, {0x00BC, 1985, 2120}, {0x00BD, 1985, 2120},
    {0x00BE, 1985, 2120}, {0x00BF, 1087, 1188}, {0x00C0, 1401, 1585}, {0x00C1, 1401, 1585}, {0x00C2, 1401, 1585},
    {0x00C3, 1401, 1585}, {0x00C4, 1401, 1585}, {0x00C5, 1401, 1585}, {0x00C6, 1995, 2222}, {0x00C7, 1430, 1503},
    {0x00C8, 1294, 1399}, {0x00C9, 1294, 1399}, {0x00CA, 1294, 1399}, {0x00CB, 1294, 1399}, {0x00CC, 604, 762},
    {0x00CD, 604, 762}, {0x00CE, 604, 762}, {0x00CF, 604, 762}, {0x00D0, 1587, 1716}, {0x00D1, 1532, 1714},
    {0x00D2, 1612, 1741}, {0x00D3, 1612, 1741}, {0x00D4, 1612, 1741}, {0x00D5, 1612, 1741}, {0x00D6, 1612, 1741},
    {0x00D7, 1716, 1716}, {0x00D8, 1612, 1741}, {0x00D9, 1499, 1663}, {0x00DA, 1499, 1663}, {0x00DB, 1499, 1663},
    {0x00DC, 1499, 1663}, {0x00DD, 1251, 1483}, {0x00DE, 1239, 1511}, {0x00DF, 1290, 1473}, {0x00E0, 1255, 1382},
    {0x00E1, 1255, 1382}, {0x00E2, 1255, 1382}, {0x00E3, 1255, 1382}, {0x00E4, 1255, 1382}, {0x00E5, 1255, 1382},
    {0x00E6, 2011, 2146}, {0x00E7, 1126, 1214}, {0x00E8, 1260, 1389}, {0x00E9, 1260, 1389}, {0x00EA, 1260, 1389},
    {0x00EB, 1260, 1389}, {0x00EC, 569, 702}, {0x00ED, 569, 702}, {0x00EE, 569, 702}, {0x00EF, 569, 702},
    {0x00F0, 1253, 1407}, {0x00F1, 1298, 1458}, {0x00F2, 1253, 1407}, {0x00F3, 1253, 1407}, {0x00F4, 1253, 1407},
    {0x00F5, 1253, 1407}, {0x00F6, 1253, 1407}, {0x00F7, 1716, 1716}, {0x00F8, 1253, 1407}, {0x00F9, 1298, 1458},
    {0x00FA, 1298, 1458}, {0x00FB, 1298, 1458}, {0x00FC, 1298, 1458}, {0x00FD, 1212, 1335}, {0x00FE, 1300, 1466},
    {0x00FF, 1212, 1335}, {0x0391, 1401, 1585}, {0x0392, 1405, 1561}, {0x0393, 1141, 1305}, {0x0394, 1401, 1585},
    {0x0395, 1294, 1399}, {0x0396, 1403, 1485}, {0x0397, 1540, 1714}, {0x0398, 1612, 1741}, {0x0399, 604, 762},
    {0x039A, 1343, 1587}, {0x039B, 1401, 1585}, {0x039C, 1767, 2038}, {0x039D, 1532, 1714}, {0x039E, 1294, 1294},
    {0x039F, 1612, 1741}, {0x03A0, 1540, 1714}, {0x03A1, 1235, 1501}, {0x03A3, 1294, 1399}, {0x03A4, 1251, 1397},
    {0x03A5, 1251, 1483}, {0x03A6, 1612, 1741}, {0x03A7, 1403, 1579}, {0x03A8, 1612, 1740}, {0x03A9, 1565, 1741},
    {0x03B1, 1350, 1407}, {0x03B2, 1307, 1466}, {0x03B3, 1212, 1395}, {0x03B4, 1253, 1407}, {0x03B5, 1107, 1140},
    {0x03B6, 1114, 1210}, {0x03B7, 1298, 1458}, {0x03B8, 1253, 1407}, {0x03B9, 693, 798}, {0x03BA, 1207, 1455},
    {0x03BB, 1212, 1296}, {0x03BC, 1303, 1507}, {0x03BD, 1144, 1395}, {0x03BE, 1142, 1210}, {0x03BF, 1253, 1407},
    {0x03C0, 1233, 1620}, {0x03C1, 1300, 1466}, {0x03C2, 1202, 1214}, {0x03C3, 1298, 1595}, {0x03C4, 1233, 1307},
    {0x03C5, 1185, 1383}, {0x03C6, 1351, 1602}, {0x03C7, 1183, 1321}, {0x03C8, 1351, 1626}, {0x03C9, 1715, 1780},
    {0x2013, 1024, 1024}, {0x2014, 2048, 2048}, {0x2018, 651, 778}, {0x2019, 651, 778}, {0x201C, 1061, 1346},
    {0x201D, 1061, 1346}, {0x2026, 2048, 2048}, {0x2032, 465, 540}, {0x2126, 1565, 1741}, {0x2212, 1716, 1716},
    {0x221A, 1305, 1366}, {0x221E, 1706, 1706}, {0x2248, 1716, 1716}, {0x2264, 1716, 1716}, {0x2265, 1716, 1716},
};

constexpr double kUnitsPerEm = 2048.0;
// DejaVu Sans Mono gives every character it has one advance.
constexpr uint16_t kMonoAdvance = 1233;
// Characters in neither table count as one full em, in every face including Mono.
constexpr uint16_t kUnlistedAdvance = 2048;

// Printable ASCII is read directly from the face's table. Other characters are found by binary
// search in kWideAdvances, and Mono uses kMonoAdvance only for characters that are listed.
uint16_t advance_of(char32_t c, FigureFace face) {
    if (c >= 0x20 && c <= 0x7E) {
        switch (face) {
        case FigureFace::Sans: return kSansAscii[c - 0x20];
        case FigureFace::Bold: return kBoldAscii[c - 0x20];
        case FigureFace::Mono: return kMonoAdvance;
        }
    }
    const WideAdvance* end = std::end(kWideAdvances);
    const WideAdvance* it =
        std::lower_bound(std::begin(kWideAdvances), end, c, [](const WideAdvance& a, char32_t x) { return a.c < x; });
    if (it == end || it->c != c) return kUnlistedAdvance;
    switch (face) {
    case FigureFace::Sans: return it->sans;
    case FigureFace::Bold: return it->bold;
    case FigureFace::Mono: return kMonoAdvance;
    }
    return kUnlistedAdvance;
}

// The first `keep` characters of the text, trailing white space removed,
// then "...", ")" when they leave a parenthesis open, and the tail; nothing
// when no character is left.
std::optional<std::string> cut_before(std::string_view text, uint64_t keep, std::string_view tail) {
    // Parentheses are counted byte by byte, so a cut inside one is closed: "Rate (per hour" cut to
    // 9 characters gives "Rate (per...)".
    std::string_view head = trim_end_space(text.substr(0, char_offset(text, keep)));
    if (head.empty()) return std::nullopt;
    int64_t open = 0;
    for (char c : head) open += c == '(' ? 1 : c == ')' ? -1 : 0;
    std::string out(head);
    out += "...";
    if (open > 0) out += ')';
    out += tail;
    return out;
}

// What a cut label keeps whole at its end: a trailing " (...)" (the unit an
// axis label ends with, or the meaning's last remark) or a trailing ", word"
// of small letters (a unit in words, as in ", kelvin"); empty when neither.
std::string_view label_tail(std::string_view text) {
    // For example, "Flow (kg/s)" gives " (kg/s)" and "Temperature, kelvin" gives ", kelvin". A
    // match at position 0, or an empty word after the comma, gives no tail.
    if (!text.empty() && text.back() == ')') {
        const size_t at = text.rfind(" (");
        if (at != std::string_view::npos && at > 0) return text.substr(at);
    }
    const size_t at = text.rfind(", ");
    if (at == std::string_view::npos || at == 0 || at + 2 == text.size()) return {};
    for (char c : text.substr(at + 2)) {
        if (c < 'a' || c > 'z') return {};
    }
    return text.substr(at);
}

}  // namespace

double text_width(std::string_view text, FigureFace face, double size) {
    uint64_t units = 0;
    size_t i = 0;
    while (i < text.size()) units += advance_of(utf8_decode_loose_at(text, i), face);
    // Font units are scaled to the size: "Ab" in Sans at 15 is (1401 + 1255) * 15 / 2048, about
    // 19.45.
    return static_cast<double>(units) * size / kUnitsPerEm;
}

std::string fit_label(std::string_view text, uint64_t limit, FigureFace face, double size, double room) {
    // A candidate must meet both the character limit and the width.
    auto fits = [&](std::string_view s) { return char_count(s) <= limit && text_width(s, face, size) <= room; };
    if (fits(text)) return std::string(text);
    // The words cut before the tail, which stays whole.
    const std::string_view tail = label_tail(text);
    if (!tail.empty()) {
        const std::string_view head = text.substr(0, text.size() - tail.size());
        // keep runs from one less than the head's length down to 1, so the longest head that fits
        // with the whole tail wins.
        for (uint64_t keep = char_count(head); keep-- > 1;) {
            std::optional<std::string> cut = cut_before(head, keep, tail);
            if (cut && fits(*cut)) return std::move(*cut);
        }
    }
    // Else the whole text cut.
    for (uint64_t keep = char_count(text); keep-- > 1;) {
        std::optional<std::string> cut = cut_before(text, keep, "");
        if (cut && fits(*cut)) return std::move(*cut);
    }
    // When no cut of even one character fits, only the ellipsis is returned.
    return "...";
}

}  // namespace qv
