// repr() and str() of runtime values.
#include "py_repr.hpp"

#include "py_int.hpp"
#include "pyre.hpp"
#include "utf8.hpp"

#include <charconv>
#include <cmath>

namespace qv {

// ---------------------------------------------------------------------------
// Integers
// ---------------------------------------------------------------------------

namespace {

// 24 bytes hold the longest int64 text, the 20 characters of INT64_MIN, so to_chars cannot run out
// of room here.
void append_i64(std::string& out, int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(r.ptr - buf));
}

// Decimal text of v without any limit.
void append_exact_decimal(std::string& out, const ExactInt& v) {
    // Values that fit a long skip GMP's string path and are written directly.
    if (mpz_fits_slong_p(v.get_mpz_t())) {
        append_i64(out, mpz_get_si(v.get_mpz_t()));
        return;
    }
    // mpz_sizeinbase may overstate by one; room for the sign and the NUL.
    size_t cap = mpz_sizeinbase(v.get_mpz_t(), 10) + 2;
    size_t start = out.size();
    out.resize(start + cap);
    // mpz_get_str writes a NUL-terminated string. The resize that follows cuts the text back to
    // its real length, which drops the NUL and any extra slot from an overstated digit count.
    mpz_get_str(out.data() + start, 10, v.get_mpz_t());
    out.resize(start + std::char_traits<char>::length(out.data() + start));
}

// Magnitudes up to this many bits always have at most 4300 digits; from
// kDigitFailBits bits on they always have more.
constexpr uint64_t kDigitSafeBits = 14284;
constexpr uint64_t kDigitFailBits = 14289;

PyError err_int_str_digits() {
    return err_value("Exceeds the limit (4300 digits) for integer string conversion; "
                     "use sys.set_int_max_str_digits() to increase the limit");
}

// Appends the decimal text of v with the digit limit; false (nothing
// appended) when it has more than kIntMaxStrDigits digits.
bool append_exact_decimal_limited(std::string& out, const ExactInt& v) {
    // Magnitudes of 14285 to 14288 bits can have either up to 4300 digits or more, so only they
    // are converted and then counted. At 14289 bits or more the value is refused before any
    // conversion.
    uint64_t bits = exact_bit_length(v);
    if (bits >= kDigitFailBits) return false;
    size_t start = out.size();
    append_exact_decimal(out, v);
    if (bits > kDigitSafeBits) {
        size_t digits = out.size() - start;
        // A leading minus sign is not counted as a digit.
        if (out[start] == '-') --digits;
        if (digits > static_cast<size_t>(kIntMaxStrDigits)) {
            // The text is cut back to where it started, so a refusal leaves out unchanged.
            out.resize(start);
            return false;
        }
    }
    return true;
}

}  // namespace

Result<std::string> exact_int_decimal(const ExactInt& v) {
    std::string s;
    if (!append_exact_decimal_limited(s, v)) return err_int_str_digits();
    return s;
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

namespace {

void append_str_repr(std::string& out, std::string_view s) {
    const bool has_single = s.find('\'') != std::string_view::npos;
    const bool has_double = s.find('"') != std::string_view::npos;
    // For example, it's is written as "it's", while a'b"c is written as 'a\'b"c'.
    const char quote = has_single && !has_double ? '"' : '\'';
    static const char hex[] = "0123456789abcdef";
    out.reserve(out.size() + s.size() + 2);
    out += quote;
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default:
                // Only the chosen quote is escaped; the other quote character is copied as it is.
                if (c == static_cast<unsigned char>(quote)) {
                    out += '\\';
                    out += quote;
                } else if (c < 32 || c == 127) {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    // Printable ASCII and every byte of a non-ASCII code point.
                    out += ch;
                }
        }
    }
    out += quote;
}

// Characters (code points) before a byte offset: the UTF-8 lead bytes.
int64_t char_position(std::string_view s, size_t byte_offset) {
    // An offset past the end is clamped, so the result is at most the character count of the whole
    // text.
    if (byte_offset > s.size()) byte_offset = s.size();
    return static_cast<int64_t>(char_count(s.substr(0, byte_offset)));
}

void append_complex(std::string& out, Complex c) {
    std::string im = complex_part_text(c.im);
    // Only a real part of +0.0 is left out, giving forms like 2j. A real part of -0.0 keeps the
    // parenthesised form.
    const bool re_positive_zero = c.re == 0.0 && !std::signbit(c.re);
    if (re_positive_zero) {
        out += im;
        out += 'j';
        return;
    }
    out += '(';
    out += complex_part_text(c.re);
    // A negative imaginary part carries its own minus sign, giving (1-2j); otherwise a plus sign
    // is put in between.
    if (im.empty() || im[0] != '-') out += '+';
    out += im;
    out += "j)";
}

void append_match(std::string& out, const ReMatch& m) {
    std::string_view subject;
    // A subject that is not a str leaves the view empty, so the span offsets clamp to 0 and the
    // matched text is empty.
    if (m.subject.is(Tag::Str)) subject = str_of(m.subject);
    int64_t start = 0, end = 0;
    std::string_view text;
    if (!m.groups.empty() && m.groups[0].set) {
        const ReSlot& g = m.groups[0];
        start = char_position(subject, g.start);
        end = char_position(subject, g.end);
        // The matched text is taken only when the byte offsets are in order and lie inside the
        // subject; otherwise it stays empty.
        if (g.start <= g.end && g.end <= subject.size()) text = subject.substr(g.start, g.end - g.start);
    }
    out += "<re.Match object; span=(";
    append_i64(out, start);
    out += ", ";
    append_i64(out, end);
    out += "), match=";
    append_str_repr(out, text);
    out += '>';
}

template <class Items>
void append_items(std::string& out, const Items& items) {
    bool first = true;
    for (const PyValue& it : items) {
        if (!first) out += ", ";
        first = false;
        py_repr_append(out, it);
    }
}

}  // namespace

std::string str_repr(std::string_view utf8) {
    std::string out;
    append_str_repr(out, utf8);
    return out;
}

// ---------------------------------------------------------------------------
// repr and str
// ---------------------------------------------------------------------------

void py_repr_append(std::string& out, const PyValue& v) {
    switch (v.tag()) {
        case Tag::None: out += "None"; return;
        case Tag::Bool: out += v.as_bool() ? "True" : "False"; return;
        case Tag::Int: append_i64(out, v.as_int()); return;
        // A big int over the digit limit is written as its bit length, so repr never fails.
        case Tag::BigInt: {
            const ExactInt& z = v.big()->v;
            if (!append_exact_decimal_limited(out, z)) {
                out += "<int of ";
                append_i64(out, static_cast<int64_t>(exact_bit_length(z)));
                out += " bits>";
            }
            return;
        }
        case Tag::Float: float_repr_append(out, v.as_float()); return;
        case Tag::Complex: append_complex(out, v.as_complex()); return;
        case Tag::Fraction: {
            const ExactRational& q = v.frac()->v;
            out += "Fraction(";
            // Numerator and denominator are written without the digit limit.
            append_exact_decimal(out, q.get_num());
            out += ", ";
            append_exact_decimal(out, q.get_den());
            out += ')';
            return;
        }
        case Tag::Str: append_str_repr(out, str_of(v)); return;
        case Tag::List: {
            // The read borrow is held while the list items are written. The tuple case below takes
            // no guard.
            BorrowRead r(v.seq()->borrow);
            out += '[';
            append_items(out, v.seq()->items);
            out += ']';
            return;
        }
        case Tag::Tuple: {
            const ValueVec& items = v.seq()->items;
            out += '(';
            append_items(out, items);
            // A one-element tuple gets a trailing comma, as in (1,), so it is not read as a
            // parenthesised value.
            if (items.size() == 1) out += ',';
            out += ')';
            return;
        }
        case Tag::Set: {
            BorrowRead r(v.seq()->borrow);
            const ValueVec& items = v.seq()->items;
            // An empty set is written as set(), because {} would be read as a dict.
            if (items.empty()) {
                out += "set()";
                return;
            }
            out += '{';
            append_items(out, items);
            out += '}';
            return;
        }
        case Tag::Dict: {
            BorrowRead r(v.dict()->borrow);
            out += '{';
            bool first = true;
            // Pairs are written in the order of the items vector, each as the key's repr, then a
            // colon, then the value's repr.
            for (const auto& kv : v.dict()->items) {
                if (!first) out += ", ";
                first = false;
                py_repr_append(out, kv.first);
                out += ": ";
                py_repr_append(out, kv.second);
            }
            out += '}';
            return;
        }
        case Tag::Function: out += "<function>"; return;
        case Tag::Pattern:
            out += "re.compile(";
            append_str_repr(out, v.pattern()->source);
            out += ')';
            return;
        case Tag::Match: append_match(out, *v.match()); return;
        case Tag::Expr: out += expr_repr(v.expr()); return;
        case Tag::Poly: out += poly_repr(v.poly()); return;
        case Tag::Mpf: out += mpf_repr(v.mpf()); return;
    }
}

std::string py_repr(const PyValue& v) {
    std::string out;
    py_repr_append(out, v);
    return out;
}

std::string py_str(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Str: return str_of(v);
        case Tag::Fraction: {
            const ExactRational& q = v.frac()->v;
            std::string out;
            append_exact_decimal(out, q.get_num());
            // A denominator of 1 gives only the numerator, so Fraction(3, 1) is "3", while
            // Fraction(1, 2) is "1/2".
            if (q.get_den() != 1) {
                out += '/';
                append_exact_decimal(out, q.get_den());
            }
            return out;
        }
        default: return py_repr(v);
    }
}

}  // namespace qv
