// Number text: float repr and format_number.
#include "num.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>

namespace qv {

namespace {

// Splits the scientific text of to_chars ("d.ddde+XX" or "de-XX") into its
// digit string (decimal point removed, written to digits) and its decimal
// exponent. Returns the number of digits.
size_t split_scientific(const char* first, const char* last, char* digits, int& exp10) {
    size_t n = 0;
    const char* p = first;
    for (; p < last && *p != 'e'; ++p) {
        if (*p != '.') digits[n++] = *p;
    }
    // p points at 'e'; the exponent has a sign and at least two digits.
    ++p;
    bool neg = *p == '-';
    ++p;
    int e = 0;
    for (; p < last; ++p) e = e * 10 + (*p - '0');
    exp10 = neg ? -e : e;
    return n;
}

// Writes "e", the sign of e and |e| with at least two digits.
char* put_exponent(char* out, int e) {
    *out++ = 'e';
    *out++ = e < 0 ? '-' : '+';
    unsigned u = e < 0 ? static_cast<unsigned>(-e) : static_cast<unsigned>(e);
    if (u < 10) *out++ = '0';
    auto r = std::to_chars(out, out + 8, u);
    return r.ptr;
}

bool put_special(std::string& out, double x) {
    if (std::isnan(x)) {
        out += "nan";
        return true;
    }
    if (std::isinf(x)) {
        out += x > 0 ? "inf" : "-inf";
        return true;
    }
    return false;
}

}  // namespace

void float_repr_append(std::string& out, double x) {
    if (put_special(out, x)) return;
    if (x == 0.0) {
        out += std::signbit(x) ? "-0.0" : "0.0";
        return;
    }
    // The shortest round-trip digits of |x| in scientific form: at most 17
    // digits, a point, and "e-324".
    char sci[40];
    auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific);
    char digits[24];
    int e = 0;
    size_t nd = split_scientific(sci, res.ptr, digits, e);

    // Longest output: sign, "0.", 3 zeros and 17 digits; or sign, 17 digits,
    // zeros up to 16 places and ".0".
    char buf[48];
    char* o = buf;
    if (std::signbit(x)) *o++ = '-';
    if (e < -4 || e > 15) {
        *o++ = digits[0];
        if (nd > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, nd - 1);
            o += nd - 1;
        }
        o = put_exponent(o, e);
    } else if (e < 0) {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -e - 1; ++i) *o++ = '0';
        std::memcpy(o, digits, nd);
        o += nd;
    } else {
        size_t int_len = static_cast<size_t>(e) + 1;
        if (int_len < nd) {
            std::memcpy(o, digits, int_len);
            o += int_len;
            *o++ = '.';
            std::memcpy(o, digits + int_len, nd - int_len);
            o += nd - int_len;
        } else {
            std::memcpy(o, digits, nd);
            o += nd;
            for (size_t i = nd; i < int_len; ++i) *o++ = '0';
            *o++ = '.';
            *o++ = '0';
        }
    }
    out.append(buf, static_cast<size_t>(o - buf));
}

std::string float_repr(double x) {
    std::string s;
    float_repr_append(s, x);
    return s;
}

std::string complex_part_text(double x) {
    std::string s = float_repr(x);
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

std::string format_number(double x, uint64_t digits) {
    std::string out;
    if (put_special(out, x)) return out;
    if (std::signbit(x)) out += '-';
    if (x == 0.0) {
        out += '0';
        return out;
    }
    uint64_t n = digits == 0 ? 1 : digits;
    if (n > kMaxFormatDigits) n = kMaxFormatDigits;
    const int prec = static_cast<int>(n - 1);

    // Scientific text (n digits, a point, an exponent of at most 4 digits)
    // followed by room for its digit string.
    const size_t cap = n + 16;
    char small_buf[128];
    std::unique_ptr<char[]> big_buf;
    char* sci = small_buf;
    if (2 * cap > sizeof small_buf) {
        big_buf.reset(new char[2 * cap]);
        sci = big_buf.get();
    }
    char* digs = sci + cap;
    auto res = std::to_chars(sci, sci + cap, std::fabs(x), std::chars_format::scientific, prec);
    int e = 0;
    size_t nd = split_scientific(sci, res.ptr, digs, e);

    if (e < -4 || static_cast<int64_t>(e) >= static_cast<int64_t>(n)) {
        size_t end = nd;
        while (end > 1 && digs[end - 1] == '0') --end;
        out += digs[0];
        if (end > 1) {
            out += '.';
            out.append(digs + 1, end - 1);
        }
        char ebuf[12];
        char* eend = put_exponent(ebuf, e);
        out.append(ebuf, static_cast<size_t>(eend - ebuf));
    } else if (e < 0) {
        size_t end = nd;
        while (end > 0 && digs[end - 1] == '0') --end;
        out += "0.";
        out.append(static_cast<size_t>(-e - 1), '0');
        out.append(digs, end);
    } else {
        size_t int_len = static_cast<size_t>(e) + 1;
        out.append(digs, int_len);
        size_t end = nd;
        while (end > int_len && digs[end - 1] == '0') --end;
        if (end > int_len) {
            out += '.';
            out.append(digs + int_len, end - int_len);
        }
    }
    return out;
}

}  // namespace qv
