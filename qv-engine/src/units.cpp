// Quantities and units: see units.hpp.
#include "units.hpp"

#include "json.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

// Only the ten ASCII digits. Callers pass bytes cast to unsigned char, so a UTF-8 byte at 0x80 or
// above never matches.
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

// ---------------------------------------------------------------------------
// Checked 64-bit arithmetic for exponents
// ---------------------------------------------------------------------------

std::optional<int64_t> mul64(int64_t a, int64_t b) {
    int64_t r;
    // The builtin reports whether the exact product leaves int64_t. On overflow r holds a wrapped
    // value, which is dropped in favour of nullopt.
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

// a/b + sign * c/d, reduced.
std::optional<Rational> rational_add(const Rational& x, const Rational& y, bool subtract) {
    // When both denominators are 1, a sum or difference of integers is n/1 and already reduced, so
    // no cross products are formed.
    if (x.den == 1 && y.den == 1) {
        // Integer exponents, the common case: no reduction needed.
        int64_t n;
        bool ovf = subtract ? __builtin_sub_overflow(x.num, y.num, &n) : __builtin_add_overflow(x.num, y.num, &n);
        if (ovf) return std::nullopt;
        return Rational{n, 1};
    }
    // Cross multiplication gives a*d ± c*b over b*d. Any product that leaves int64_t makes the
    // whole result nullopt, which the grammar reports as not a unit.
    auto ad = mul64(x.num, y.den);
    auto cb = mul64(y.num, x.den);
    auto bd = mul64(x.den, y.den);
    if (!ad || !cb || !bd) return std::nullopt;
    int64_t n;
    bool ovf = subtract ? __builtin_sub_overflow(*ad, *cb, &n) : __builtin_add_overflow(*ad, *cb, &n);
    if (ovf) return std::nullopt;
    // Example: 1/2 + 1/3 gives 3+2 over 6 = 5/6, and 1/2 - 1/6 gives 6-2 over 12, which reduces to
    // 1/3.
    return rational_reduce(n, *bd);
}

// ---------------------------------------------------------------------------
// Symbol table
// ---------------------------------------------------------------------------


constexpr UnitSymbol kSymbols[] = {
    {"%", {0, 0, 0, 0, 0, 0, 0, 0}, 0.01, false},
    {"A", {0, 0, 0, 1, 0, 0, 0, 0}, 1, true},
    {"C", {0, 0, 1, 1, 0, 0, 0, 0}, 1, true},
    {"F", {-1, -2, 4, 2, 0, 0, 0, 0}, 1, true},
    {"H", {1, 2, -2, -2, 0, 0, 0, 0}, 1, true},
    {"J", {1, 2, -2, 0, 0, 0, 0, 0}, 1, true},
    {"K", {0, 0, 0, 0, 1, 0, 0, 0}, 1, true},
    {"L", {0, 3, 0, 0, 0, 0, 0, 0}, 0.001, true},
    {"N", {1, 1, -2, 0, 0, 0, 0, 0}, 1, true},
    {"S", {-1, -2, 3, 2, 0, 0, 0, 0}, 1, true},
    {"T", {1, 0, -2, -1, 0, 0, 0, 0}, 1, true},
    {"V", {1, 2, -3, -1, 0, 0, 0, 0}, 1, true},
    {"W", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"g", {1, 0, 0, 0, 0, 0, 0, 0}, 0.001, true},
    {"h", {0, 0, 1, 0, 0, 0, 0, 0}, 3600, false},
    {"m", {0, 1, 0, 0, 0, 0, 0, 0}, 1, true},
    {"s", {0, 0, 1, 0, 0, 0, 0, 0}, 1, true},
    {"t", {1, 0, 0, 0, 0, 0, 0, 0}, 1000, false},
    {"Hz", {0, 0, -1, 0, 0, 0, 0, 0}, 1, true},
    {"Nm", {1, 2, -2, 0, 0, 0, 0, 0}, 1, false},
    {"Pa", {1, -1, -2, 0, 0, 0, 0, 0}, 1, true},
    {"VA", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"Wb", {1, 2, -2, -1, 0, 0, 0, 0}, 1, true},
    {"Wh", {1, 2, -2, 0, 0, 0, 0, 0}, 3600, true},
    {"cd", {0, 0, 0, 0, 0, 0, 1, 0}, 1, false},
    {"eV", {1, 2, -2, 0, 0, 0, 0, 0}, 1.602176634e-19, true},
    {"ft", {0, 1, 0, 0, 0, 0, 0, 0}, 0.3048, false},
    {"hp", {1, 2, -3, 0, 0, 0, 0, 0}, 745.6998715822702, false},
    {"hr", {0, 0, 1, 0, 0, 0, 0, 0}, 3600, false},
    {"kg", {1, 0, 0, 0, 0, 0, 0, 0}, 1, false},
    {"mi", {0, 1, 0, 0, 0, 0, 0, 0}, 1609.344, false},
    {"yd", {0, 1, 0, 0, 0, 0, 0, 0}, 0.9144, false},
    {"yr", {0, 0, 1, 0, 0, 0, 0, 0}, 31557600, false},
    {"\u03A9", {1, 2, -3, -2, 0, 0, 0, 0}, 1, true},
    {"Cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4184, false},
    {"VAr", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"atm", {1, -1, -2, 0, 0, 0, 0, 0}, 101325, false},
    {"bar", {1, -1, -2, 0, 0, 0, 0, 0}, 100000, true},
    {"cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4.184, true},
    {"day", {0, 0, 1, 0, 0, 0, 0, 0}, 86400, false},
    {"mho", {-1, -2, 3, 2, 0, 0, 0, 0}, 1, false},
    {"min", {0, 0, 1, 0, 0, 0, 0, 0}, 60, false},
    {"mol", {0, 0, 0, 0, 0, 1, 0, 0}, 1, true},
    {"mph", {0, 1, -1, 0, 0, 0, 0, 0}, 0.44704, false},
    {"ohm", {1, 2, -3, -2, 0, 0, 0, 0}, 1, true},
    {"rad", {0, 0, 0, 0, 0, 0, 0, 1}, 1, true},
    {"rpm", {0, 0, -1, 0, 0, 0, 0, 1}, 0.10471975511965977, false},
    {"var", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"mmHg", {1, -1, -2, 0, 0, 0, 0, 0}, 133.322387415, false},
};
// With 49 entries every table position stays below 0xFF, the row terminator of the first-byte
// index, and the count matches the one stated in units.hpp.
static_assert(sizeof(kSymbols) / sizeof(kSymbols[0]) == 49);

// For each first byte, the table positions of the symbols that start with
// it, in table order (0xFF ends a row).
constexpr std::array<std::array<uint8_t, 8>, 256> kSymbolsByFirstByte = [] {
    // Each row starts as eight 0xFF. The busiest first byte, 'm', carries seven symbols (m, mi,
    // mho, min, mol, mph, mmHg), so every row keeps at least one terminator.
    std::array<std::array<uint8_t, 8>, 256> rows{};
    for (auto& row : rows) row.fill(0xFF);
    for (size_t i = 0; i < std::size(kSymbols); ++i) {
        // A multi-byte token such as U+03A9 is filed under the first byte of its UTF-8 encoding,
        // which is the same byte unit_symbol looks up.
        auto& row = rows[static_cast<unsigned char>(kSymbols[i].token[0])];
        size_t k = 0;
        while (row[k] != 0xFF) ++k;
        row[k] = static_cast<uint8_t>(i);
    }
    return rows;
}();

// Builds a unit with exponent 1 in one base dimension and 0 in the others; the special words use
// it.
units::Unit unit_one_dim(int index, double scale, double offset) {
    units::Unit u;
    u.dim.e[index] = Rational{1, 1};
    u.scale = scale;
    u.offset = offset;
    return u;
}

// The special words tried after the table: degrees, revolutions, Celsius.
std::optional<units::Unit> special_word(std::string_view t) {
    // These are tried only after the table misses. Degrees and revolutions are angle units scaled
    // to the radian. Celsius has scale 1 and offset 273.15, so 20 degC has SI value 293.15. The
    // degree sign and C are both word characters, so U+00B0 followed by C reaches here as one
    // token.
    if (t == "\u00B0" || t == "deg") return unit_one_dim(DIM_ANGLE, 0.017453292519943295, 0.0);
    if (t == "rev") return unit_one_dim(DIM_ANGLE, 6.283185307179586, 0.0);
    if (t == "\u00B0C" || t == "degC") return unit_one_dim(DIM_TEMPERATURE, 1.0, 273.15);
    return std::nullopt;
}

// A return of 0.0 means no prefix, and callers test for it before looking up the rest of the
// token. Micro has three spellings: 'u', U+00B5 and U+03BC.
double prefix_factor(char32_t c) {
    switch (c) {
        case 'f': return 1e-15;
        case 'p': return 1e-12;
        case 'n': return 1e-9;
        case 'u':
        case 0x00B5:
        case 0x03BC: return 1e-6;
        case 'm': return 1e-3;
        case 'c': return 1e-2;
        case 'k': return 1e3;
        case 'M': return 1e6;
        case 'G': return 1e9;
        default: return 0.0;
    }
}

// A word token is a run of ASCII letters plus the degree sign, both micro signs and Omega. Digits,
// '_' and other letters end a word.
bool is_word_char(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0x00B0 || c == 0x00B5 || c == 0x03BC ||
           c == 0x03A9;
}

// ---------------------------------------------------------------------------
// Tokeniser
// ---------------------------------------------------------------------------

// At most 60 code points reach the tokeniser and every token holds at least one.
constexpr size_t kMaxTokens = 64;

// Tokens as (start, length) byte ranges of the text; left uninitialised
// beyond n so that a parse does not clear the whole table.
struct TokenRange {
    // The token's byte offset in Tokens::text.
    uint16_t start;
    uint16_t len;
};

struct Tokens {
    std::string_view text;
    // Entries at n and above are never read, so at() is valid only for k < n.
    std::array<TokenRange, kMaxTokens> r;
    size_t n = 0;
    std::string_view at(size_t k) const { return text.substr(r[k].start, r[k].len); }
};

// Advances i past ASCII and Unicode white space. A non-ASCII code point is decoded into j, and i
// moves only when that code point is white space, so i stops on the first byte of the first
// non-space.
void skip_space(std::string_view s, size_t& i) {
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (!ascii_white_space(b)) return;
            ++i;
            continue;
        }
        size_t j = i;
        if (!unicode_white_space(utf8_decode_loose_at(s, j))) return;
        i = j;
    }
}

// Reads one or more ASCII digits at i; false when there is none.
bool read_digits(std::string_view s, size_t& i) {
    // On false, i is left at start, so the caller sees the text unconsumed.
    size_t start = i;
    while (i < s.size() && is_ascii_digit(static_cast<unsigned char>(s[i]))) ++i;
    return i > start;
}

// The power token that starts with "^" at i; false when the text fails.
bool read_power(std::string_view s, size_t& i) {
    // There are two forms. One is a parenthesised signed integer or fraction, such as "^( -3 / 2
    // )"; spaces are allowed only inside the parentheses. The other is a bare signed integer or
    // decimal, such as "^-2" or "^2.5".
    ++i;  // "^"
    if (i < s.size() && s[i] == '(') {
        ++i;
        skip_space(s, i);
        if (i < s.size() && s[i] == '-') ++i;
        if (!read_digits(s, i)) return false;
        skip_space(s, i);
        if (i < s.size() && s[i] == '/') {
            size_t j = i + 1;
            skip_space(s, j);
            // A '/' with no digits after it leaves i on the '/', which the ')' check then rejects,
            // so "^(3/)" fails.
            if (read_digits(s, j)) i = j;
        }
        skip_space(s, i);
        if (i < s.size() && s[i] == ')') {
            ++i;
            return true;
        }
        return false;
    }
    if (i < s.size() && s[i] == '-') ++i;
    if (!read_digits(s, i)) return false;
    // A point joins the exponent only when a digit follows it. In "m^2." the token ends at "2",
    // and the lone '.' then fails tokenise.
    if (i + 1 < s.size() && s[i] == '.' && is_ascii_digit(static_cast<unsigned char>(s[i + 1]))) {
        ++i;
        read_digits(s, i);
    }
    return true;
}

bool tokenise(std::string_view s, Tokens& out) {
    size_t i = 0;
    for (;;) {
        skip_space(s, i);
        if (i >= s.size()) return true;
        // A text with more tokens than r holds fails instead of writing past the table.
        if (out.n >= kMaxTokens) return false;
        const size_t start = i;
        size_t j = i;
        const char32_t c = utf8_decode_loose_at(s, j);
        if (c == '(' || c == ')' || c == '*' || c == '/' || c == '%') {
            i = j;
        } else if (c == '1') {
            if (j < s.size()) {
                size_t k = j;
                const char32_t nx = utf8_decode_loose_at(s, k);
                if (unicode_alnum(nx) || nx == '.' || nx == '_') return false;
            }
            i = j;
        } else if (is_word_char(c)) {
            i = j;
            while (i < s.size()) {
                size_t k = i;
                if (!is_word_char(utf8_decode_loose_at(s, k))) break;
                i = k;
            }
        } else if (c == '^') {
            // The whole power, from '^' to its last digit or ')', becomes one token;
            // parse_unit_factor reads the exponent later.
            if (!read_power(s, i)) return false;
        } else {
            return false;
        }
        // The casts keep the offsets exact because the caller passes at most 60 code points, which
        // is at most 240 bytes.
        out.r[out.n++] = TokenRange{static_cast<uint16_t>(start), static_cast<uint16_t>(i - start)};
    }
}

// ---------------------------------------------------------------------------
// Grammar
// ---------------------------------------------------------------------------

// The grammar works on the token list and a shared position. Each level
// writes its unit into an out-parameter and returns false with the message
// in `err` on failure (units are passed by reference: they are large).
struct UnitParser {
    // The token list is borrowed and must outlive the parser.
    const Tokens& tk;
    size_t pos = 0;
    std::string_view whole;  // the text as passed to parse_unit, for messages
    // Set by fail_with and read by parse_unit_text only after a level returns false.
    std::string err;
};

// Gives the message for failures found before a parser exists, such as a tokenise failure, naming
// the text as the caller passed it.
PyError not_a_unit(std::string_view whole) { return err_value("not a unit: " + std::string(whole)); }

// Always returns false, so a level can fail in one step with return fail_with(...).
bool fail_with(UnitParser& p, std::string msg) {
    p.err = std::move(msg);
    return false;
}

bool not_a_unit(UnitParser& p) { return fail_with(p, "not a unit: " + std::string(p.whole)); }

// Writes every field of u: the exponents as n/1, scale times the prefix factor, and a zero offset.
// Example: "mg" gives mass 1 and scale 0.001 * 1e-3 = 1e-6.
void set_from_symbol(units::Unit& u, const UnitSymbol& s, double prefix) {
    for (int k = 0; k < DIM_COUNT; ++k) u.dim.e[k] = Rational{s.exps[k], 1};
    u.scale = s.scale * prefix;
    u.offset = 0.0;
}

// Declared ahead because a parenthesised factor recurses into a whole term.
bool parse_unit_term(UnitParser& p, units::Unit& acc);

bool parse_unit_factor(UnitParser& p, units::Unit& u) {
    // Running out of tokens where a factor must stand, as after the '/' of "m/", is not a unit.
    if (p.pos >= p.tk.n) return not_a_unit(p);
    const std::string_view tok = p.tk.at(p.pos);
    if (tok == "1") {
        ++p.pos;
        u = units::Unit{};
    } else if (tok == "(") {
        ++p.pos;
        if (!parse_unit_term(p, u)) return false;
        // "(m" and "(m s)" both reach here without a ')' and report an unbalanced parenthesis.
        if (p.pos < p.tk.n && p.tk.at(p.pos) == ")") {
            ++p.pos;
        } else {
            return fail_with(p, "unbalanced parenthesis");
        }
    } else if (tok[0] == ')' || tok[0] == '*' || tok[0] == '/' || tok[0] == '^') {
        return not_a_unit(p);
    } else {
        ++p.pos;
        // A whole-table match wins before any prefix split, so "min" is minutes, "cd" candela and
        // "mol" mole.
        if (const UnitSymbol* sym = unit_symbol(tok)) {
            set_from_symbol(u, *sym, 1.0);
        } else if (auto sp = special_word(tok)) {
            u = *sp;
        } else {
            size_t k = 0;
            const char32_t first = utf8_decode_loose_at(tok, k);
            const double pf = prefix_factor(first);
            // A prefix is one code point, and the rest must be a prefixable table symbol. Example:
            // "kHz" gives 1e3 * 1 = 1000. "kft" finds "ft", but "ft" is not prefixable, so it
            // fails with "unknown unit: kft". Special words never take a prefix.
            const UnitSymbol* rest = (pf != 0.0 && k < tok.size()) ? unit_symbol(tok.substr(k)) : nullptr;
            if (rest == nullptr || !rest->prefixable) return fail_with(p, "unknown unit: " + std::string(tok));
            set_from_symbol(u, *rest, pf);
        }
    }
    // At most one power token follows a factor.
    if (p.pos < p.tk.n && p.tk.at(p.pos)[0] == '^') {
        // Drops the '^', then leading and trailing spaces and parentheses, then any inner spaces.
        // "^( -3 / 2 )" becomes "-3/2", which parse_exponent reads as -3/2.
        std::string_view ex = p.tk.at(p.pos).substr(1);
        auto strip = [](char ch) { return ch == ' ' || ch == '(' || ch == ')'; };
        while (!ex.empty() && strip(ex.front())) ex.remove_prefix(1);
        while (!ex.empty() && strip(ex.back())) ex.remove_suffix(1);
        std::string compact;
        compact.reserve(ex.size());
        for (char ch : ex)
            if (ch != ' ') compact.push_back(ch);
        const auto r = parse_exponent(compact);
        if (!r) return not_a_unit(p);
        ++p.pos;
        // An offset unit cannot take a power, so "degC^2" fails; the power token has already been
        // consumed.
        if (u.offset != 0.0) return fail_with(p, "an offset unit cannot be raised to a power");
        auto d = dimension_pow(u.dim, r->num, r->den);
        if (!d) return not_a_unit(p);
        u.dim = *d;
        // The scale is raised to the same power as a double. Example: "cm^2" has scale 1e-2 and
        // exponent 2/1, giving length 2 and scale 1e-4.
        u.scale = std::pow(u.scale, static_cast<double>(r->num) / static_cast<double>(r->den));
    }
    return true;
}

// Factors combine strictly left to right, so "J/mol*K" is (J/mol)*K. Writing J/(mol*K) needs the
// parentheses.
bool parse_unit_term(UnitParser& p, units::Unit& acc) {
    if (!parse_unit_factor(p, acc)) return false;
    // Reused for each factor. Every path of parse_unit_factor writes all of f, so nothing carries
    // over from the previous factor.
    units::Unit f;
    while (p.pos < p.tk.n && (p.tk.at(p.pos) == "*" || p.tk.at(p.pos) == "/")) {
        const bool divide = p.tk.at(p.pos) == "/";
        ++p.pos;
        if (!parse_unit_factor(p, f)) return false;
        // A lone offset unit such as degC parses, but it cannot be multiplied or divided, on
        // either side of the operator.
        if (acc.offset != 0.0 || f.offset != 0.0)
            return fail_with(p, "an offset unit cannot be combined with another unit");
        for (int k = 0; k < DIM_COUNT; ++k) {
            // Multiplying adds exponents and dividing subtracts them, one dimension at a time.
            // "m/s^2" gives length 1 and time 0 - 2 = -2.
            auto r = rational_add(acc.dim.e[k], f.dim.e[k], divide);
            if (!r) return not_a_unit(p);
            acc.dim.e[k] = *r;
        }
        // Scales follow the same rule: "km/h" is 1000 / 3600 in SI.
        if (divide)
            acc.scale /= f.scale;
        else
            acc.scale *= f.scale;
        acc.offset = 0.0;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rational and Dimension
// ---------------------------------------------------------------------------

std::optional<Rational> rational_reduce(int64_t n, int64_t d) {
    if (d == 0) return std::nullopt;
    // The sign is fixed from the inputs before magnitudes are taken, so -6/-4 yields a positive
    // 3/2.
    const bool negative = (n < 0) != (d < 0);
    // Magnitudes in unsigned arithmetic: |INT64_MIN| has no signed form.
    uint64_t un = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    uint64_t ud = d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
    uint64_t a = un, b = ud;
    // Euclid's algorithm on the magnitudes. Because d is nonzero, the gcd is at least 1.
    while (b != 0) {
        const uint64_t t = a % b;
        a = b;
        b = t;
    }
    const uint64_t g = a < 2 ? 1 : a;
    un /= g;
    ud /= g;
    constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
    // A denominator of INT64_MIN that nothing reduces has magnitude 2^63, which has no positive
    // int64_t form. With n = 1 the result is nullopt, while n = 2 reduces to -1/2^62.
    if (ud > kMax) return std::nullopt;
    // Zero is always returned as 0/1, whatever the denominator was.
    if (un == 0) return Rational{0, 1};
    if (negative) {
        if (un > kMax + 1) return std::nullopt;
        // A magnitude of exactly 2^63 is representable only when negated, as INT64_MIN.
        const int64_t num = un == kMax + 1 ? INT64_MIN : -static_cast<int64_t>(un);
        return Rational{num, static_cast<int64_t>(ud)};
    }
    if (un > kMax) return std::nullopt;
    return Rational{static_cast<int64_t>(un), static_cast<int64_t>(ud)};
}

bool dimension_is_zero(const Dimension& d) {
    // Only numerators are tested, since a zero numerator means zero whatever the denominator.
    for (const Rational& r : d.e)
        if (r.num != 0) return false;
    return true;
}

// Example: p = 1 and q = 2 on length 2 give 2/2, which reduces to 1. With q = 0 every denominator
// becomes 0, which rational_reduce rejects.
std::optional<Dimension> dimension_pow(const Dimension& d, int64_t p, int64_t q) {
    Dimension out;
    for (int k = 0; k < DIM_COUNT; ++k) {
        auto n = mul64(d.e[k].num, p);
        auto m = mul64(d.e[k].den, q);
        if (!n || !m) return std::nullopt;
        auto r = rational_reduce(*n, *m);
        if (!r) return std::nullopt;
        out.e[k] = *r;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------

const UnitSymbol* unit_symbol(std::string_view token) {
    if (token.empty()) return nullptr;
    // Compares only the symbols that share the token's first byte, in table order, and stops at
    // the 0xFF terminator or after all eight slots.
    for (uint8_t at : kSymbolsByFirstByte[static_cast<unsigned char>(token[0])]) {
        if (at == 0xFF) break;
        const UnitSymbol& s = kSymbols[at];
        // Tokens are at most four bytes: compared in line.
        if (s.token.size() == token.size() && std::equal(token.begin(), token.end(), s.token.begin())) return &s;
    }
    return nullptr;
}

void normalise_unit_char(char32_t c, std::string& out) {
    switch (c) {
        // Superscripts become power text, so "m²" tokenises as "m^2".
        case 0x00B2: out += "^2"; break;
        case 0x00B3: out += "^3"; break;
        case 0x00B7:
        case 0x22C5: out += '*'; break;
        // The minus sign U+2212 becomes ASCII '-', the only sign that read_power and
        // parse_exponent accept.
        case 0x2212: out += '-'; break;
        default: utf8_append(out, c); break;
    }
}

namespace {

Result<units::Unit> parse_unit_text(std::string_view text);

// The thread's memo of units read: parse_unit is a pure function of its
// text, so a text read before gives the unit it gave then. Each entry keeps
// a whole text of at most kMemoText bytes, compared byte for byte; only
// units that read are kept. A hash of the text picks a set of two entries;
// a new text goes first in its set and pushes the older first entry second.
constexpr std::size_t kMemoText = 23;
// 2^5 = 32 sets of two entries, so each thread memoises up to 64 units.
constexpr unsigned kMemoSetBits = 5;

struct UnitMemoEntry {
    // Empty text never reaches the memo, so a size of 0 never matches a lookup.
    uint8_t size = 0;  // 0: empty
    char text[kMemoText] = {};
    units::Unit unit;

    bool holds(std::string_view t) const { return size == t.size() && std::equal(t.begin(), t.end(), text); }
};

using UnitMemoSet = std::array<UnitMemoEntry, 2>;

// Because the table is thread_local, each thread fills and reads only its own copy.
thread_local std::array<UnitMemoSet, std::size_t{1} << kMemoSetBits> t_unit_memo;

UnitMemoSet& unit_memo_set(std::string_view text) {
    // FNV-1a, its top bits spread by a Fibonacci multiplier.
    uint32_t h = 2166136261U;
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619U;
    // The multiply spreads the hash, and the shift keeps its top five bits as an index from 0 to
    // 31.
    return t_unit_memo[(h * 0x9E3779B1U) >> (32 - kMemoSetBits)];
}

}  // namespace

Result<units::Unit> parse_unit(std::string_view text) {
    // Empty texts and texts longer than an entry's buffer skip the memo and are parsed on every
    // call.
    if (text.empty() || text.size() > kMemoText) return parse_unit_text(text);
    UnitMemoSet& set = unit_memo_set(text);
    // A hit returns a copy of the stored unit and does not reorder the set.
    if (set[0].holds(text)) return set[0].unit;
    if (set[1].holds(text)) return set[1].unit;
    // Failures are never stored, so a failing text is parsed, and its message rebuilt, on every
    // call.
    Result<units::Unit> out = parse_unit_text(text);
    if (out.ok()) {
        // The old first entry moves to second, and the old second is dropped. The size fits
        // uint8_t because the text is at most 23 bytes.
        set[1] = set[0];
        set[0].size = static_cast<uint8_t>(text.size());
        std::copy(text.begin(), text.end(), set[0].text);
        set[0].unit = out.value();
    }
    return out;
}

namespace {

// parse_unit without the memo.
Result<units::Unit> parse_unit_text(std::string_view text) {
    // A word of ASCII letters only ("V", "kHz", "ohm") is a single token and
    // reads as a table symbol, a special word or a prefixed table symbol;
    // a word that is none of these takes the general road for its message.
    if (!text.empty() && text.size() <= 60 &&
        std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); })) {
        // This path needs no normalising or tokenising. "V", "ohm", "degC" and "kHz" return here,
        // in the same lookup order as parse_unit_factor.
        units::Unit u;
        if (const UnitSymbol* sym = unit_symbol(text)) {
            set_from_symbol(u, *sym, 1.0);
            return u;
        }
        if (std::optional<units::Unit> special = special_word(text)) return *special;
        // Only ASCII prefixes can occur here because the text is all ASCII letters.
        const double pf = prefix_factor(static_cast<unsigned char>(text[0]));
        if (pf != 0.0 && text.size() > 1) {
            const UnitSymbol* rest = unit_symbol(text.substr(1));
            if (rest != nullptr && rest->prefixable) {
                set_from_symbol(u, *rest, pf);
                return u;
            }
        }
    }
    // 1. Normalise characters; 2. "**" becomes "^".
    std::string norm;
    norm.reserve(text.size());
    // Bytes below 0x80 are copied as they are, except that a '*' right after another '*' turns the
    // pair into '^', so "m**2" becomes "m^2".
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b == '*' && !norm.empty() && norm.back() == '*') {
                norm.back() = '^';
            } else {
                norm.push_back(static_cast<char>(b));
            }
            ++i;
            continue;
        }
        const size_t before = norm.size();
        // Decodes one code point and advances i past it; its replacement may be more than one
        // byte.
        normalise_unit_char(utf8_decode_loose_at(text, i), norm);
        // A "*" from U+00B7 or U+22C5 may pair with a "*" just before it.
        if (norm.size() == before + 1 && norm.back() == '*' && before > 0 && norm[before - 1] == '*') {
            norm.pop_back();
            norm.back() = '^';
        }
    }
    // 3. Trim; 4. size limits.
    const std::string_view s = trim_unicode_space(norm);
    if (s.empty() || char_count(s) > 60) return err_value("empty or oversized unit");
    // 5. Tokenise.
    // At most 60 code points (240 bytes) remain, so token offsets fit 16 bits.
    Tokens tk;
    tk.text = s;
    // A tokenise failure names the text as passed, untrimmed and unnormalised.
    if (!tokenise(s, tk)) return not_a_unit(text);
    // 6-7. Parse the whole token list.
    UnitParser p{tk, 0, text, {}};
    // The unit is built in place inside the result that is returned.
    Result<units::Unit> out(units::Unit{});
    if (!parse_unit_term(p, out.value())) return err_value(std::move(p.err));
    // Tokens left over after a complete term, as in "m)" or "m s", make the text not a unit.
    if (p.pos < tk.n) return not_a_unit(text);
    return out;
}

}  // namespace

std::optional<Rational> parse_exponent(std::string_view text) {
    const std::string_view t = trim_unicode_space(text);
    // In the fraction form each side, once trimmed, must be a decimal integer on its own. A zero
    // denominator yields nothing, and "6/4" reduces to 3/2.
    if (const size_t slash = t.find('/'); slash != std::string_view::npos) {
        const auto n = decimal_to_i64(trim_unicode_space(t.substr(0, slash)));
        const auto d = decimal_to_i64(trim_unicode_space(t.substr(slash + 1)));
        if (!n || !d || *d == 0) return std::nullopt;
        return rational_reduce(*n, *d);
    }
    if (const size_t dot = t.find('.'); dot != std::string_view::npos) {
        std::string_view before = t.substr(0, dot);
        while (!before.empty() && (before.front() == '+' || before.front() == '-')) before.remove_prefix(1);
        const std::string_view after = t.substr(dot + 1);
        // At most 18 fraction digits are accepted, because a denominator of 10^18 fits in int64_t
        // and 10^19 does not.
        if (after.size() > 18) return std::nullopt;
        std::string joined;
        joined.reserve(before.size() + after.size());
        joined.append(before);
        joined.append(after);
        // The digits are joined without the point: "1.25" gives 125 over 100, which reduces to
        // 5/4, and ".5" gives 5/10, which reduces to 1/2.
        const auto n = decimal_to_i64(joined);
        if (!n) return std::nullopt;
        int64_t den = 1;
        for (size_t k = 0; k < after.size(); ++k) den *= 10;
        auto r = rational_reduce(*n, den);
        if (!r) return std::nullopt;
        if (t.front() == '-') {
            // -INT64_MIN has no int64_t form.
            if (r->num == INT64_MIN) return std::nullopt;
            r->num = -r->num;
        }
        return r;
    }
    // In the integer form, "2" becomes 2/1.
    const auto n = decimal_to_i64(t);
    if (!n) return std::nullopt;
    return Rational{*n, 1};
}

// ---------------------------------------------------------------------------
// Number and unit text
// ---------------------------------------------------------------------------

std::optional<NumberText> split_number_text(std::string_view text) {
    // Copies the unit view into an owned string and keeps the same double.
    std::optional<NumberTextView> split = split_number_text_view(text);
    if (!split) return std::nullopt;
    return NumberText{split->number, std::string(split->unit)};
}

std::optional<NumberTextView> split_number_text_view(std::string_view text) {
    size_t i = 0;
    // Leading white space is skipped first, so number_text begins at the sign or first digit.
    skip_space(text, i);
    // The number is the longest decimal text at i: a sign, digits with an
    // optional point (".5" and "5." read), and an exponent only when digits
    // follow its letter ("3.5e V" leaves "e V").
    size_t used = 0;
    const std::optional<double> x = decimal_prefix_to_f64(text.substr(i), used);
    if (!x) return std::nullopt;
    // The unit view starts right after the bytes the number used and is trimmed. For "3V" it is
    // "V", and for "3" it is empty.
    return NumberTextView{*x, text.substr(i, used), trim_unicode_space(text.substr(i + used))};
}

double scale_number(double x, std::string_view number_text, std::string_view unit_text, const units::Unit& unit) {
    // Only the exact unit text "%" with a written number takes this path. When percent_to_f64
    // cannot read the text, the product below is used instead.
    if (unit_text == "%" && !number_text.empty()) {
        if (std::optional<double> exact = percent_to_f64(number_text)) return *exact;
    }
    // Example: 3.3 in "mV" gives 3.3 * 1e-3. The unit's offset is never added here.
    return x * unit.scale;
}

// ---------------------------------------------------------------------------
// Character classes
// ---------------------------------------------------------------------------

bool unicode_alnum(char32_t c) {
    // The ASCII fast path accepts digits and letters without a library call.
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // Above ASCII, a character counts when it is Alphabetic or has any ICU numeric type other than
    // none.
    return unicode_alphabetic(c) || u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace qv
