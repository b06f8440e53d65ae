// UTF-8 text helpers: see utf8.hpp.
#include "utf8.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace qv {

// Strict decoder that checks each continuation byte as it goes. For example, E2 82 AC builds cp =
// 0x2 from the lead byte, then 0x82, then 0x20AC, and i advances by 3.
char32_t utf8_decode_at(std::string_view s, size_t& i) {
    const size_t n = s.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    char32_t cp = 0;
    size_t len = 0;
    // The 2-byte range starts at 0xC2 because C0 and C1 could only encode overlong forms of ASCII.
    // The 3- and 4-byte overlongs need the decoded value and are caught after the loop.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    }
    // Lead bytes 0x80..0xC1 (stray continuation bytes and overlong leads) and 0xF5..0xFF leave len
    // at 0, so they fail here.
    bool ok = len != 0;
    for (size_t k = 1; ok && k < len; ++k) {
        // The i + k bound makes a sequence cut off by the end of s fail instead of reading past
        // it.
        if (i + k >= n || (byte(i + k) & 0xC0) != 0x80) {
            ok = false;
            break;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Reject overlong forms, surrogates and values above U+10FFFF.
    if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
        ok = false;
    // Advancing a single byte lets decoding resume at the very next byte, so each bad byte of a
    // broken sequence yields its own U+FFFD.
    if (!ok) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// Accepts leads C0, C1 and F5..F7 by bit shape alone. For example, F7 BF BF BF decodes to
// 0x1FFFFF, and C0 80 decodes to 0.
char32_t utf8_decode_loose_at(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    }
    // The full length is checked before any continuation byte is read, so a sequence truncated by
    // the end fails at once.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    return cp;
}

// Worked example: 0x20AC takes the three-byte branch as 0xE0|0x2, 0x80|0x02, 0x80|0x2C, giving E2
// 82 AC.
void utf8_append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Counts lead and ASCII bytes. "é" (C3 A9) counts 1, and a stray continuation byte counts 0.
uint64_t char_count(std::string_view utf8) {
    uint64_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// ASCII is answered inline so the common case skips the ICU property lookup.
bool unicode_white_space(char32_t c) {
    if (c < 0x80) return ascii_white_space(static_cast<unsigned char>(c));
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

namespace {

// trim_unicode_space of a text with a byte of a multi-byte character at an
// end once its ASCII white space is gone: the ends decoded.
[[gnu::noinline]] std::string_view trim_unicode_space_decoding(std::string_view text) {
    // Skips leading code points while they are white space, advancing i only past those that
    // qualify.
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        if (!unicode_white_space(utf8_decode_loose_at(text, j))) break;
        i = j;
    }
    size_t end = text.size();
    while (end > i) {
        // Step back to the start of the last code point.
        size_t k = end - 1;
        while (k > i && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
        size_t j = k;
        if (!unicode_white_space(utf8_decode_loose_at(text, j))) break;
        end = k;
    }
    // When the whole text is white space, end meets i and the result is empty.
    return text.substr(i, end - i);
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
    // ASCII at both ends (the usual text): the white space there is ASCII
    // too, so the ends are trimmed byte by byte.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && ascii_white_space(static_cast<unsigned char>(*first))) ++first;
    while (last > first && ascii_white_space(static_cast<unsigned char>(last[-1]))) --last;
    // An empty result means the text was empty or all ASCII white space. With ASCII at both ends,
    // no multi-byte white space can sit at an end.
    if (first == last ||
        (static_cast<unsigned char>(*first) < 0x80 && static_cast<unsigned char>(last[-1]) < 0x80)) {
        return std::string_view(first, static_cast<size_t>(last - first));
    }
    // The original text is passed, so the decoding pass trims the ASCII white space again along
    // with any NBSP or similar next to it.
    return trim_unicode_space_decoding(text);
}

bool unicode_alphabetic(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Outside ASCII, superscripts, fractions and Roman numerals count through their general
// categories.
bool unicode_numeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER: return true;
        default: return false;
    }
}

bool unicode_uppercase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

// Only A..Z fold. Non-ASCII bytes must match exactly.
bool ascii_equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

namespace {

// The full case mapping of a whole text (root locale): ASCII texts byte by
// byte, others through ICU.
std::string case_mapped_text(std::string_view s, bool upper) {
    bool ascii = true;
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    std::string out;
    if (ascii) {
        out.reserve(s.size());
        for (char c : s) {
            // For pure ASCII, ASCII case mapping gives the same result as the full root-locale
            // mapping.
            out.push_back(upper ? (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) : ascii_lower(c));
        }
        return out;
    }
    // The whole string goes through ICU so that context-dependent rules such as final sigma can
    // see the neighbouring letters.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    if (upper) {
        u.toUpper(icu::Locale::getRoot());
    } else {
        u.toLower(icu::Locale::getRoot());
    }
    u.toUTF8String(out);
    return out;
}

}  // namespace

std::string lower_text(std::string_view s) { return case_mapped_text(s, false); }

std::string upper_text(std::string_view s) { return case_mapped_text(s, true); }

// An empty vector gives "", and a single part gets no separator.
std::string join_with(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += sep;
        out += parts[k];
    }
    return out;
}

std::string_view indefinite_article(std::string_view word) {
    // The first word's leading letters, lower-cased (ASCII).
    char lead[8];
    // Up to 8 leading ASCII letters are collected, enough for the longest prefix tested.
    // "Hour-long" gives "hour" and hence "an".
    size_t n = 0;
    while (n < word.size() && n < sizeof lead) {
        const char c = ascii_lower(word[n]);
        if (c < 'a' || c > 'z') break;
        lead[n++] = c;
    }
    const std::string_view w(lead, n);
    if (w == "one" || w == "once") return "a";  // whole words only: "onerous" takes "an"
    // Prefix tests, so "European" yields "eu" and takes "a".
    static constexpr std::string_view kSaidWithY[] = {"use", "usu", "uti", "eu", "ewe"};
    for (std::string_view p : kSaidWithY)
        if (w.starts_with(p)) return "a";
    // "unit", "uniform", "universal", but "uninterrupted".
    if (w.starts_with("uni") && !w.starts_with("unin")) return "a";
    static constexpr std::string_view kSilentH[] = {"hour", "honest", "honor", "honour", "heir"};
    for (std::string_view p : kSilentH)
        if (w.starts_with(p)) return "an";
    // When no letter leads, as with a digit or an empty word, n is 0 and the answer is "a".
    return n > 0 && std::string_view("aeiou").find(w[0]) != std::string_view::npos ? "an" : "a";
}

void append_with_article(std::string& out, std::string_view word) {
    out += indefinite_article(word);
    out += ' ';
    out += word;
}

// Uses the same loose forward scan as the decoding trim, so the front is trimmed identically by
// both functions.
std::string_view trim_leading_unicode_space(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        if (!unicode_white_space(utf8_decode_loose_at(text, j))) break;
        i = j;
    }
    return text.substr(i);
}


// There is no ASCII shortcut here, so every value goes to ICU.
bool unicode_lowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

namespace {

// One code point through ICU's full string case mapping in the root locale.
void append_case_mapped(std::string& out, char32_t c, bool upper) {
    UChar src[2];
    int32_t src_len = 0;
    UBool error = false;
    // A value U16_APPEND cannot encode as UTF-16 is appended unchanged.
    U16_APPEND(src, src_len, 2, static_cast<UChar32>(c), error);
    if (error) {
        utf8_append(out, c);
        return;
    }
    UChar dst[8];
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale string selects root mappings. Eight UTF-16 units hold the longest full
    // mapping of one code point.
    const int32_t n = upper ? u_strToUpper(dst, 8, src, src_len, "", &status)
                            : u_strToLower(dst, 8, src, src_len, "", &status);
    // u_strToUpper and u_strToLower report the needed length, so n > 8 means the buffer was too
    // short. In that case c is kept as is.
    if (U_FAILURE(status) || n > 8) {
        utf8_append(out, c);
        return;
    }
    for (int32_t i = 0; i < n;) {
        UChar32 cp;
        // U16_NEXT rejoins surrogate pairs, so each mapped code point, such as the two S's of
        // U+00DF, is re-encoded as UTF-8.
        U16_NEXT(dst, i, n, cp);
        utf8_append(out, static_cast<char32_t>(cp));
    }
}

}  // namespace

void append_upper_full(std::string& out, char32_t c) { append_case_mapped(out, c, true); }

void append_lower_full(std::string& out, char32_t c) { append_case_mapped(out, c, false); }

}  // namespace qv
