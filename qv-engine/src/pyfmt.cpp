// format() and format specs.
//
// Ints render from the parsed FormatSpec; floats either through the two-step
// path (width, alignment or the space sign: render the number, then pad) or
// by reading the spec text directly; Fractions under ".Nf" are written
// exactly with GMP. Digits come from std::to_chars (correctly rounded at any
// precision) and from num.hpp's format_number.
#include "pyfmt.hpp"

#include "num.hpp"
#include "py_convert.hpp"
#include "py_int.hpp"
#include "py_repr.hpp"

#include <gmp.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

// The error every float renderer returns when a requested precision exceeds kMaxFormatPrecision,
// before any digits are produced.
PyError err_too_many_digits() { return err_value("Too many decimal digits in format string"); }

// parse_format_spec tests the second code point with this first, so a fill character may precede
// any of these four.
bool is_align(char32_t c) { return c == U'<' || c == U'=' || c == U'>' || c == U'^'; }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads a run of decimal digits at cps[i] into out; false on overflow.
bool read_u64(const std::u32string& cps, size_t& i, uint64_t& out) {
    // Accumulates from zero, so an empty digit run succeeds with out = 0 and i unchanged;
    // parse_format_spec relies on that for an absent width.
    uint64_t v = 0;
    while (i < cps.size() && is_digit(cps[i])) {
        uint64_t d = cps[i] - U'0';
        // v * 10 + d fits exactly when v <= (UINT64_MAX - d) / 10; with d = 5 the largest allowed
        // v is 1844674407370955161, giving exactly UINT64_MAX.
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
        ++i;
    }
    out = v;
    return true;
}

// An unsigned decimal number filling all of t (at least one digit, no overflow).
std::optional<uint64_t> whole_u64(std::string_view t) {
    // from_chars on an unsigned type accepts no sign or leading space, so "+5" and " 5" fail here.
    if (t.empty()) return std::nullopt;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The end-pointer test makes "12f" fail instead of yielding 12; a value past UINT64_MAX fails
    // through ec.
    if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

// Encodes one code point as text; used for the fill, the 'c' conversion and the type letter of a
// reduced spec.
std::string encode_one(char32_t c) { return encode_code_points(std::u32string_view(&c, 1)); }

// Inserts sep between groups of `group` digits counted from the right.
std::string group_digits(std::string_view digits, size_t group, char sep) {
    std::string out;
    // At most one separator per digit group is added, so this reserve is enough.
    out.reserve(digits.size() + digits.size() / group);
    // The leftmost group takes the remainder so every later group is full: "1234567" with group 3
    // gives lead 1 and "1,234,567", while "123456" gives lead 3 and "123,456". Empty digits give
    // an empty result.
    size_t lead = digits.size() % group;
    if (lead == 0) lead = group;
    out.append(digits.substr(0, lead));
    for (size_t i = lead; i < digits.size(); i += group) {
        out += sep;
        out.append(digits.substr(i, group));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Float digits
// ---------------------------------------------------------------------------

// x (finite) with exactly `precision` digits after the point, in fixed
// (std::chars_format::fixed) or scientific form.
std::string float_digits(double x, uint64_t precision, std::chars_format fmt) {
    // 309 integer digits, sign, point, a five-character exponent, and slack.
    const size_t cap = static_cast<size_t>(precision) + 330;
    // Precisions up to 70 (cap <= 400) are rendered on the stack.
    std::array<char, 400> small;
    if (cap <= small.size()) {
        auto r = std::to_chars(small.data(), small.data() + small.size(), x, fmt, static_cast<int>(precision));
        return std::string(small.data(), r.ptr);
    }
    // Larger precisions get a heap buffer of cap bytes, trimmed to the characters to_chars wrote.
    std::string out(cap, '\0');
    auto r = std::to_chars(out.data(), out.data() + out.size(), x, fmt, static_cast<int>(precision));
    out.resize(static_cast<size_t>(r.ptr - out.data()));
    return out;
}

Result<std::string> format_scientific(double x, uint64_t precision) {
    // Non-finite values skip the precision check, so "inf" and "nan" render under any precision.
    if (!std::isfinite(x)) return format_number(x, 6);
    if (precision > kMaxFormatPrecision) return err_too_many_digits();
    return float_digits(x, precision, std::chars_format::scientific);
}

Result<std::string> format_general(double x, uint64_t precision, bool grouping) {
    // Non-finite values are not split off here; they reach format_number with the requested
    // precision once it passes the bound.
    if (precision > kMaxFormatPrecision) return err_too_many_digits();
    std::string t = format_number(x, precision);
    if (grouping) return group_thousands(t);
    return t;
}

// The float rule's direct reading of the spec text s.
Result<std::string> format_float_direct(double x, std::string_view s) {
    size_t i = 0;
    // '+' is the only sign this reading knows; it is applied to the finished text at the end.
    const bool plus = !s.empty() && s[0] == '+';
    if (plus) i = 1;
    bool grouping = false;
    // A ',' counts only directly after the optional '+'.
    if (i < s.size() && s[i] == ',') {
        grouping = true;
        ++i;
    }
    // t stops at the first '%' or ASCII letter, which is taken as the type; the text before it is
    // the prefix.
    size_t t = i;
    while (t < s.size() && s[t] != '%' && !is_ascii_letter(s[t])) ++t;
    std::string_view prefix = s.substr(i, t - i);
    std::optional<uint64_t> precision;
    // Precision is read only from a prefix that starts with '.', with one optional '+': ".+2f"
    // gives 2. Any other prefix, or digits whole_u64 rejects, leaves precision empty and the
    // defaults below apply.
    if (!prefix.empty() && prefix[0] == '.') {
        std::string_view rest = prefix.substr(1);
        if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
        precision = whole_u64(rest);
    }

    // Starts as an empty success so each branch only has to assign its own result.
    Result<std::string> r = std::string();
    if (t == s.size()) {
        // With no type character the general form uses 12 digits by default.
        r = format_general(x, precision.value_or(12), grouping);
    } else if (char_count(s.substr(t)) > 1) {
        // More than one code point from the type onward, such as "fx", falls back to float_repr.
        r = float_repr(x);
    } else {
        switch (s[t]) {
            case 'e':
            case 'E': r = format_scientific(x, precision.value_or(6)); break;
            case 'f':
            case 'F': r = format_fixed(x, precision.value_or(6), grouping); break;
            case '%':
                // '%' scales by 100 before fixed rendering: 0.125 under ".1%" becomes 12.5, then
                // "12.5%".
                r = format_fixed(x * 100.0, precision.value_or(6), grouping);
                if (r.ok()) r.value() += '%';
                break;
            case 'g':
            case 'G': r = format_general(x, precision.value_or(6), grouping); break;
            // Any other single letter, 'd' and 'n' included, renders as float_repr.
            default: r = float_repr(x); break;
        }
    }
    // A failure is passed through before the '+' step.
    if (!r.ok()) return r;
    std::string out = r.take();
    // '+' is added only when the text does not start with '-', so a negative keeps one sign and
    // "inf" becomes "+inf".
    if (plus && (out.empty() || out[0] != '-')) out.insert(out.begin(), '+');
    return out;
}

// ---------------------------------------------------------------------------
// Ints
// ---------------------------------------------------------------------------

// The double of |v| as its top 64 bits scaled by two to the power of the
// remaining bit count; Overflow when that is infinite.
Result<double> exact_leading_bits_f64(const ExactInt& v) {
    // Magnitudes of at most 64 bits convert directly. Larger ones keep only their top 64 bits and
    // scale by the dropped count, so the lower bits are truncated rather than rounded.
    uint64_t bits = exact_bit_length(v);
    double d;
    if (bits <= 64) {
        mpz_class mag = abs(v);
        d = static_cast<double>(static_cast<uint64_t>(mpz_get_ui(mag.get_mpz_t())));
    } else {
        uint64_t rest = bits - 64;
        // More than 1100 dropped bits is reported as overflow at once, which also keeps the ldexp
        // exponent within int.
        if (rest > 1100) return err_overflow();
        mpz_class top;
        // The shift truncates toward zero, so a negative v gives a negative quotient; mpz_abs
        // turns it into the magnitude's top bits.
        mpz_tdiv_q_2exp(top.get_mpz_t(), v.get_mpz_t(), rest);
        mpz_abs(top.get_mpz_t(), top.get_mpz_t());
        static_assert(sizeof(unsigned long) == sizeof(uint64_t));
        d = std::ldexp(static_cast<double>(static_cast<uint64_t>(mpz_get_ui(top.get_mpz_t()))),
                       static_cast<int>(rest));
    }
    // Top bits times 2^rest can still reach infinity for rest at most 1100; that is reported as
    // overflow.
    if (std::isinf(d)) return err_overflow();
    return sgn(v) < 0 ? -d : d;
}

// An int operand of the int rule: a 64-bit value or an ExactInt.
struct IntArg {
    // When big is set it alone is the value and small is ignored; py_format passes small = 0 with
    // big for BigInt, and big = nullptr for Bool and Int. The pointee must outlive the call.
    int64_t small = 0;
    const ExactInt* big = nullptr;
};

// Used when an int meets a float-type spec; a BigInt too large gives Overflow.
Result<double> int_arg_f64(const IntArg& n) {
    if (n.big) return exact_leading_bits_f64(*n.big);
    return static_cast<double>(n.small);
}

bool int_arg_negative(const IntArg& n) { return n.big ? sgn(*n.big) < 0 : n.small < 0; }

// Negating in unsigned arithmetic keeps INT64_MIN defined: 0 - 2^63 modulo 2^64 is 2^63.
uint64_t magnitude_u64(int64_t v) { return v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// Digits of |n| in the given base, lower-case.
Result<std::string> int_arg_digits(const IntArg& n, int base) {
    if (!n.big) {
        // 72 characters hold the 64 binary digits of the largest magnitude.
        std::array<char, 72> buf;
        auto r = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude_u64(n.small), base);
        return std::string(buf.data(), r.ptr);
    }
    if (base == 10) {
        QV_TRY(std::string t, exact_int_decimal(*n.big));
        // The exact decimal text may start with '-'; it is removed because format_int places the
        // sign itself.
        if (!t.empty() && t[0] == '-') t.erase(0, 1);
        return t;
    }
    mpz_class mag = abs(*n.big);
    // mpz_sizeinbase can be one too large for bases that are not powers of two; the +2 leaves room
    // for the terminator, and the strlen resize trims any spare byte.
    std::string out(mpz_sizeinbase(mag.get_mpz_t(), base) + 2, '\0');
    mpz_get_str(out.data(), base, mag.get_mpz_t());
    out.resize(std::strlen(out.c_str()));
    return out;
}

Result<std::string> format_int(const IntArg& n, std::string_view spec_text) {
    // An unparsable spec or a non-integer type converts the int to a double and reruns the whole
    // spec text through the float rule: format(5, ".2f") gives "5.00".
    std::optional<FormatSpec> parsed = parse_format_spec(spec_text);
    const char32_t type = parsed ? parsed->type : 0;
    const bool int_type = type == 0 || type == U'd' || type == U'n' || type == U'b' || type == U'o' ||
                          type == U'x' || type == U'X' || type == U'c';
    if (!parsed || !int_type) {
        QV_TRY(double d, int_arg_f64(n));
        return format_float_spec(d, spec_text);
    }
    const FormatSpec& spec = *parsed;
    if (type == U'c') {
        // 'c' accepts only non-surrogate code points up to 0x10FFFF; a BigInt never qualifies. The
        // character is left-aligned by default, and sign, '#' and grouping are not used.
        const bool in_range = !n.big && n.small >= 0 && n.small <= 0x10FFFF && !(n.small >= 0xD800 && n.small <= 0xDFFF);
        if (!in_range) return err_value("%c arg not in range(0x110000)");
        return pad_to_width(spec, "", "", encode_one(static_cast<char32_t>(n.small)), U'<');
    }
    // Every integer type except 'c', which has already returned, rejects a precision.
    if (spec.has_precision) return err_value("Precision not allowed in integer format specifier");
    int base = 10;
    if (type == U'b') base = 2;
    if (type == U'o') base = 8;
    if (type == U'x' || type == U'X') base = 16;
    // ',' is allowed only in base 10 (no type, 'd' or 'n'); '_' is allowed in any base and groups
    // by four for b, o, x and X. For 'x' the message reads "Cannot specify ',' with 'x'.".
    if (spec.grouping == U',' && base != 10) {
        std::string msg = "Cannot specify ',' with '";
        msg += static_cast<char>(type);
        msg += "'.";
        return err_value(std::move(msg));
    }
    QV_TRY(std::string digits, int_arg_digits(n, base));
    // Digits come out in lower case from both to_chars and mpz_get_str, so 'X' is upper-cased
    // afterwards.
    if (type == U'X') {
        for (char& c : digits)
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    // Grouping comes before padding, so zero fill adds no separators: "08," on 1234 groups to
    // "1,234", then '=' fills to "0001,234".
    if (spec.grouping) digits = group_digits(digits, base == 10 ? 3 : 4, static_cast<char>(spec.grouping));
    std::string_view sign;
    // A negative value always shows "-"; otherwise ' ' or '+' applies, and the default '-' sign
    // shows nothing.
    if (int_arg_negative(n)) {
        sign = "-";
    } else if (spec.sign == U' ') {
        sign = " ";
    } else if (spec.sign == U'+') {
        sign = "+";
    }
    std::string_view prefix;
    // '#' adds a prefix only for b, o, x and X; for the decimal types it has no effect.
    if (spec.alternate) {
        if (type == U'b') prefix = "0b";
        if (type == U'o') prefix = "0o";
        if (type == U'x') prefix = "0x";
        if (type == U'X') prefix = "0X";
    }
    // The prefix counts toward the width, and '=' puts fill between it and the digits.
    return pad_to_width(spec, sign, prefix, digits, U'>');
}

// ---------------------------------------------------------------------------
// Fractions
// ---------------------------------------------------------------------------

// The precision of a spec "." ["+"] 1..16 digits "f"; nothing for any other spec.
std::optional<uint64_t> exact_fraction_precision(std::string_view s) {
    // Only a spec that is exactly ".Nf" qualifies, with lower-case 'f': ".20f" gives 20, while
    // "10.2f" or ".2F" give nothing and the Fraction falls back to a double.
    if (s.size() < 3 || s[0] != '.' || s.back() != 'f') return std::nullopt;
    std::string_view digits = s.substr(1, s.size() - 2);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    // At most 16 digits keeps the value well inside uint64; format_fraction_fixed then applies
    // kMaxFormatPrecision.
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return whole_u64(digits);
}

// q with exactly p digits after the point, rounded from the exact value
// (ties to even); a negative q keeps its "-" also when it rounds to zero.
Result<std::string> format_fraction_fixed(const ExactRational& q, uint64_t p) {
    // The bound is checked before 10^p is built.
    if (p > kMaxFormatPrecision) return err_too_many_digits();
    mpz_class scaled;
    mpz_ui_pow_ui(scaled.get_mpz_t(), 10, static_cast<unsigned long>(p));
    // scaled = 10^p * |num|; its integer quotient by the denominator is the truncated digit
    // string.
    scaled *= abs(q.get_num());
    mpz_class quot;
    mpz_class rem;
    mpz_tdiv_qr(quot.get_mpz_t(), rem.get_mpz_t(), scaled.get_mpz_t(), q.get_den_mpz_t());
    // Twice the remainder against the denominator decides rounding. Greater rounds up; equal is a
    // tie, rounded up only when quot is odd. 3/8 at p = 2: 300 / 8 gives quot 37, rem 4, 8 == 8,
    // 37 odd, so 38.
    int cmp = mpz_cmp(mpz_class(rem * 2).get_mpz_t(), q.get_den_mpz_t());
    if (cmp > 0 || (cmp == 0 && mpz_odd_p(quot.get_mpz_t()))) quot += 1;
    std::string digits = quot.get_str(10);
    // Zero-padding to p + 1 digits leaves one digit before the point: 38 with p = 2 becomes "038",
    // then "0.38".
    if (digits.size() <= p) digits.insert(0, static_cast<size_t>(p) + 1 - digits.size(), '0');
    if (p > 0) digits.insert(digits.size() - static_cast<size_t>(p), 1, '.');
    // The sign comes from q, not from quot, so -1/1000 at p = 2 gives "-0.00".
    if (sgn(q) < 0) digits.insert(digits.begin(), '-');
    return digits;
}

// Used for str and other kinds given a non-empty spec, e.g. "format spec x for this value".
PyError err_spec_for_value(std::string_view spec) {
    std::string msg = "format spec ";
    msg += spec;
    msg += " for this value";
    return err_unsupported(std::move(msg));
}

// Turns a renderer's Result into a new str value, or passes its error on.
PyResult text_result(Result<std::string> r) {
    if (!r.ok()) return r.take_error();
    return str_value_owned(r.take());
}

}  // namespace

// ---------------------------------------------------------------------------
// Public
// ---------------------------------------------------------------------------

std::optional<FormatSpec> parse_format_spec(std::string_view text) {
    // Works on code points, so a multi-byte fill character counts as one.
    const std::u32string cps = chars_of(text);
    const size_t n = cps.size();
    FormatSpec spec;
    size_t i = 0;
    // Fill plus alignment is tried before a lone alignment, so "<<" means fill '<', align '<'; a
    // lone alignment keeps the default space fill.
    if (n >= 2 && is_align(cps[1])) {
        spec.fill = cps[0];
        spec.align = cps[1];
        i = 2;
    } else if (n >= 1 && is_align(cps[0])) {
        spec.align = cps[0];
        i = 1;
    }
    if (i < n && (cps[i] == U'+' || cps[i] == U'-' || cps[i] == U' ')) spec.sign = cps[i++];
    // A 'z' is consumed but not recorded; no renderer here sees it.
    if (i < n && cps[i] == U'z') ++i;
    if (i < n && cps[i] == U'#') {
        spec.alternate = true;
        ++i;
    }
    // Only one '0' is taken as the zero flag: "08" gives zero and width 8, "00" gives zero and
    // width 0.
    if (i < n && cps[i] == U'0') {
        spec.zero = true;
        ++i;
    }
    // An absent width reads as 0; an overflowing or too-large width makes the whole spec
    // unparsable.
    if (!read_u64(cps, i, spec.width) || spec.width > kMaxFormatWidth) return std::nullopt;
    if (i < n && (cps[i] == U',' || cps[i] == U'_')) spec.grouping = cps[i++];
    if (i < n && cps[i] == U'.') {
        ++i;
        // A '.' must be followed by digits. No precision bound applies here; the renderers enforce
        // kMaxFormatPrecision.
        if (i == n || !is_digit(cps[i])) return std::nullopt;
        if (!read_u64(cps, i, spec.precision)) return std::nullopt;
        spec.has_precision = true;
    }
    // At most one code point may remain, and it becomes the type unchecked: "5q" parses with type
    // 'q'.
    if (n - i >= 2) return std::nullopt;
    if (i < n) spec.type = cps[i];
    // The zero flag implies fill '0' and '=' only without an explicit alignment: "<08" keeps the
    // space fill.
    if (spec.zero && !spec.align) {
        spec.fill = U'0';
        spec.align = U'=';
    }
    return spec;
}

std::string pad_to_width(const FormatSpec& spec, std::string_view sign, std::string_view prefix,
                         std::string_view body, char32_t default_align) {
    // Width counts code points of body and prefix, plus one for any sign.
    const uint64_t length = char_count(body) + char_count(prefix) + (sign.empty() ? 0 : 1);
    std::string out;
    // Content that already meets the width is returned as is; fill and alignment are ignored.
    if (length >= spec.width) {
        out.reserve(sign.size() + prefix.size() + body.size());
        out.append(sign).append(prefix).append(body);
        return out;
    }
    const uint64_t fills = spec.width - length;
    const std::string fill = encode_one(spec.fill);
    const char32_t align = spec.align ? spec.align : default_align;
    auto add_fill = [&](uint64_t k) {
        for (uint64_t j = 0; j < k; ++j) out += fill;
    };
    out.reserve(sign.size() + prefix.size() + body.size() + fills * fill.size());
    // '^' puts the smaller half on the left (5 fills give 2 left, 3 right); '>' and any other
    // value take the default branch and pad on the left.
    switch (align) {
        case U'<':
            out.append(sign).append(prefix).append(body);
            add_fill(fills);
            break;
        case U'=':
            out.append(sign).append(prefix);
            add_fill(fills);
            out.append(body);
            break;
        case U'^':
            add_fill(fills / 2);
            out.append(sign).append(prefix).append(body);
            add_fill(fills - fills / 2);
            break;
        default:
            add_fill(fills);
            out.append(sign).append(prefix).append(body);
            break;
    }
    return out;
}

std::string group_thousands(std::string_view t) {
    // Skips one leading '-'; a leading '+' is not skipped, so "+1234" is returned unchanged.
    size_t start = (!t.empty() && t[0] == '-') ? 1 : 0;
    size_t end = start;
    while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
    // Runs of three or fewer digits, or none at all as in "nan", come back unchanged; "-1234.5"
    // becomes "-1,234.5".
    if (end - start <= 3) return std::string(t);
    std::string out(t.substr(0, start));
    out += group_digits(t.substr(start, end - start), 3, ',');
    out.append(t.substr(end));
    return out;
}

Result<std::string> format_fixed(double x, uint64_t precision, bool grouping) {
    // As in format_scientific, non-finite values bypass the precision bound.
    if (!std::isfinite(x)) return format_number(x, 6);
    if (precision > kMaxFormatPrecision) return err_too_many_digits();
    std::string t = float_digits(x, precision, std::chars_format::fixed);
    if (grouping) return group_thousands(t);
    return t;
}

Result<std::string> format_float_spec(double x, std::string_view s) {
    if (s.empty()) return float_repr(x);
    // The output rounding of every procedure result: read the spec as the
    // direct reading would, without parsing.
    if (s == ".12g") return format_number(x, 12);
    // The two-step path is taken only for a parsed spec with a width, an alignment or the space
    // sign. Everything else, unparsable specs included, is read directly as text.
    std::optional<FormatSpec> spec = parse_format_spec(s);
    if (!spec || !(spec->width > 0 || spec->align || spec->sign == U' ')) return format_float_direct(x, s);

    // The reduced spec keeps only '+', grouping, precision and type, so fill, width, '#' and '0'
    // drop out: "+10.2f" reduces to "+.2f". Having no width, alignment or space sign, the
    // recursive call reads it directly.
    std::string reduced;
    if (spec->sign == U'+') reduced += '+';
    if (spec->grouping) reduced += static_cast<char>(spec->grouping);
    if (spec->has_precision) {
        reduced += '.';
        reduced += std::to_string(spec->precision);
    }
    if (spec->type) reduced += encode_one(spec->type);
    QV_TRY(std::string r, format_float_spec(x, reduced));
    std::string_view sign;
    std::string_view body = r;
    // The sign is split off the rendered text so '=' pads between sign and digits: "=8.1f" on -3.5
    // renders "-3.5", then gives "-    3.5".
    if (!r.empty() && (r[0] == '-' || r[0] == '+')) {
        sign = body.substr(0, 1);
        body.remove_prefix(1);
    } else if (spec->sign == U' ') {
        sign = " ";
    }
    return pad_to_width(*spec, sign, "", body, U'>');
}

PyResult py_format(const PyValue& value, std::string_view spec) {
    switch (value.tag()) {
        case Tag::Bool:
            // A bool with no spec prints its name; any spec formats it as the int 0 or 1.
            if (spec.empty()) return str_value(value.as_bool() ? "True" : "False");
            return text_result(format_int(IntArg{value.as_bool() ? 1 : 0, nullptr}, spec));
        case Tag::Int: {
            if (spec.empty()) {
                // 24 characters hold any int64 in decimal with its sign.
                std::array<char, 24> buf;
                auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value.as_int());
                return str_value(std::string_view(buf.data(), static_cast<size_t>(r.ptr - buf.data())));
            }
            return text_result(format_int(IntArg{value.as_int(), nullptr}, spec));
        }
        case Tag::BigInt: {
            const ExactInt& v = value.big()->v;
            // For "", "d", "," and ",d" the exact decimal text is used directly, without parsing
            // the spec.
            if (spec.empty() || spec == "d") return text_result(exact_int_decimal(v));
            if (spec == "," || spec == ",d") {
                QV_TRY(std::string t, exact_int_decimal(v));
                return str_value_owned(group_thousands(t));
            }
            return text_result(format_int(IntArg{0, &v}, spec));
        }
        case Tag::Float:
            return text_result(format_float_spec(value.as_float(), spec));
        case Tag::Complex: {
            if (spec.empty()) return str_value_owned(py_str(value));
            const Complex c = value.as_complex();
            // Each part is rendered independently with the full spec, so a width applies to each
            // part separately: ".1f" on 1+2j gives "1.0+2.0j".
            QV_TRY(std::string re, format_float_spec(c.re, spec));
            QV_TRY(std::string im, format_float_spec(c.im, spec));
            // A "+" sign spec already signs the imaginary text; never double it.
            if (im.empty() || (im[0] != '-' && im[0] != '+')) re += '+';
            re += im;
            re += 'j';
            return str_value_owned(std::move(re));
        }
        case Tag::Fraction: {
            if (spec.empty()) return str_value_owned(py_str(value));
            // Only a ".Nf" spec is formatted exactly; any other spec converts the Fraction to a
            // double, and a failed conversion is returned.
            if (std::optional<uint64_t> p = exact_fraction_precision(spec))
                return text_result(format_fraction_fixed(value.frac()->v, *p));
            QV_TRY(double d, py_to_f64(value));
            return text_result(format_float_spec(d, spec));
        }
        case Tag::Str:
            // A str with no spec is returned as the same value; a str with any spec is
            // unsupported.
            if (spec.empty()) return value;
            return err_spec_for_value(spec);
        default:
            if (spec.empty()) return str_value_owned(py_str(value));
            return err_spec_for_value(spec);
    }
}

}  // namespace qv
