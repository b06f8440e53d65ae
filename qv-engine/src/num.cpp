// Number text: float repr and format_number.
#include "num.hpp"

#include "json.hpp"
#include "utf8.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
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

// ---------------------------------------------------------------------------
// Twelve correctly rounded digits by exact integer arithmetic
// ---------------------------------------------------------------------------

// 10^0 .. 10^22: every one is an exact double.
constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr uint64_t pow5(int n) {
    uint64_t r = 1;
    for (int i = 0; i < n; ++i) r *= 5;
    return r;
}

// 5^0 .. 5^22 (below 2^52).
constexpr std::array<uint64_t, 23> kPow5 = [] {
    std::array<uint64_t, 23> t{};
    for (int i = 0; i < 23; ++i) t[static_cast<size_t>(i)] = pow5(i);
    return t;
}();

constexpr uint64_t kLow12 = 100000000000ULL;    // 10^11
constexpr uint64_t kHigh12 = 1000000000000ULL;  // 10^12

using u128 = unsigned __int128;

// A positive value as n * 10^(e - 11) with 10^11 <= n < 10^12.
struct Digits12 {
    uint64_t n;
    int e;
};

// floor(v) of v = num / den (den > 0) capped at 2^64 - 1, and how the
// fraction compares with one half (-1 below, 0 equal, 1 above).
struct Scaled {
    uint64_t floor_v;
    int half;
};

Scaled scaled_quotient(u128 num, u128 den) {
    const u128 q = num / den;
    const u128 r = num - q * den;
    const u128 twice = r << 1;  // r < den < 2^127
    const int half = twice < den ? -1 : (twice == den ? 0 : 1);
    return Scaled{q > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(q), half};
}

// v = x * 10^p for x = m * 2^k, exactly, as floor and half comparison;
// nothing when the shifts leave 128 bits (the caller falls back).
std::optional<Scaled> scale_by_pow10(uint64_t m, int k, int p) {
    if (p >= 0) {
        const u128 a = static_cast<u128>(m) * kPow5[static_cast<size_t>(p)];  // below 2^105
        const int s = k + p;
        if (s >= 0) {
            if (s > 20) return std::nullopt;
            return Scaled{(a << s) > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(a << s), -1};
        }
        const int t = -s;
        if (t >= 127) return std::nullopt;
        const u128 floor_v = a >> t;
        const u128 rest = a - (floor_v << t);
        const u128 half = static_cast<u128>(1) << (t - 1);
        const int cmp = rest < half ? -1 : (rest == half ? 0 : 1);
        return Scaled{floor_v > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(floor_v), cmp};
    }
    const u128 five = kPow5[static_cast<size_t>(-p)];
    const int d = k + p;  // x * 10^p = m * 2^(k+p) / 5^(-p)
    if (d >= 0) {
        if (d > 70) return std::nullopt;
        return scaled_quotient(static_cast<u128>(m) << d, five);
    }
    if (-d > 70) return std::nullopt;
    return scaled_quotient(m, five << -d);
}

// x (positive, normal, x = m * 2^k) times an exact power of ten by one
// correctly rounded operation, y = x * 10^p, with p chosen so that y lies in
// [10^11 - 1, 10^12 + 1): about the twelve-digit whole numbers, whose
// decimal exponent is e = 11 - p. Below 2^40, y is within 2^-14 of the
// exact product.
struct Scaled12 {
    double y;
    int p;
    int e;
};

double times_pow10(double x, int p) { return p >= 0 ? x * kPow10[p] : x / kPow10[-p]; }

// False where 10^p would not be an exact double. Inlined: its callers are
// the hot roads, which keep s in registers.
[[gnu::always_inline]] inline bool scale_to_twelve(double x, int k, Scaled12& s) {
    // floor(log10(2^(k+52))): the decimal exponent of x or one below it, so
    // y is below 10^13 and, one step on, below 10^12 + 1.
    s.e = ((k + 52) * 78913) >> 18;
    s.p = 11 - s.e;
    if (s.p < -21 || s.p > 22) return false;
    s.y = times_pow10(x, s.p);
    if (s.y >= 1e12 + 1) {
        ++s.e;
        --s.p;
        s.y = times_pow10(x, s.p);
    }
    return s.y >= 1e11 - 1 && s.y < 1e12 + 1;
}

// The exponent bits of a double: 0 for zero and subnormals, 0x7FF for
// infinities and NaN.
int biased_exponent(double x) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7FF);
}

// The twelve digits of x from its Scaled12: rounding y to a whole number
// rounds the exact product the same way unless y sits within 2^-14 of a
// half. Nothing for a y that close to a half, for a y so near 10^11 or
// 10^12 that the exact product may lie in the other decade, and where 10^p
// is not an exact double: the exact road decides those.
std::optional<Digits12> twelve_digits_scaled(double x, int k) {
    Scaled12 s;
    if (!scale_to_twelve(x, k, s) || s.y < 1e11 + 1 || s.y >= 1e12 - 1) return std::nullopt;
    // y - floor(y) is exact (both lie in one binade); y < 2^63.
    const auto whole = static_cast<int64_t>(s.y);
    const double fraction = s.y - static_cast<double>(whole);
    constexpr double kTieMargin = 1.0 / 2048;
    if (fraction > 0.5 - kTieMargin && fraction < 0.5 + kTieMargin) return std::nullopt;
    return Digits12{static_cast<uint64_t>(fraction > 0.5 ? whole + 1 : whole), s.e};
}

std::optional<Digits12> twelve_digits_exact(double x, int k);

// x (finite, positive, normal) rounded to 12 significant digits, ties to
// even on its exact binary value, for decimal exponents -11 .. 33; nothing
// elsewhere.
std::optional<Digits12> twelve_digits(double x) {
    const int biased = biased_exponent(x);
    if (biased == 0 || biased == 0x7FF) return std::nullopt;
    const int k = biased - 1075;  // x = m * 2^k
    if (const std::optional<Digits12> d = twelve_digits_scaled(x, k)) return d;
    return twelve_digits_exact(x, k);
}

// twelve_digits exactly, in 128-bit integers: the road for the values the
// scaled road leaves (kept out of line, so the common road stays short).
[[gnu::noinline]] std::optional<Digits12> twelve_digits_exact(double x, int k) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    // floor(log10(2^(k+52))): the decimal exponent or one below it.
    int e = ((k + 52) * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int p = 11 - e;
        if (p < -22 || p > 22) return std::nullopt;
        const std::optional<Scaled> v = scale_by_pow10(m, k, p);
        if (!v) return std::nullopt;
        if (v->floor_v < kLow12) {
            --e;
            continue;
        }
        if (v->floor_v >= kHigh12) {
            ++e;
            continue;
        }
        uint64_t n = v->floor_v;
        if (v->half > 0 || (v->half == 0 && (n & 1) != 0)) ++n;
        if (n == kHigh12) {
            n = kLow12;
            ++e;
            if (11 - e < -22) return std::nullopt;
        }
        return Digits12{n, e};
    }
    return std::nullopt;
}

// The double nearest to n * 10^(e - 11): one correctly rounded operation on
// two exact doubles (n < 2^53).
double digits12_value(const Digits12& d) {
    return times_pow10(static_cast<double>(static_cast<int64_t>(d.n)), d.e - 11);
}

// The eight decimal digits of x < 10^8, leading zeros included, as digit
// values 0..9 in the bytes of a word, the first digit in the lowest byte
// (the order of a little-endian store). All eight by a few multiplications
// on lanes of one word: the two halves of four digits in 32-bit lanes, each
// split by 100 (x * 10486 >> 20 is x / 100 below 10^4), then each pair in a
// 16-bit lane split by 10 (x * 103 >> 10 is x / 10 below 100).
uint64_t eight_digit_values(uint32_t x) {
    const uint64_t first4 = x / 10000;
    const uint64_t merged = first4 | (uint64_t{x - static_cast<uint32_t>(first4) * 10000} << 32);
    const uint64_t hundreds = ((merged * 10486) >> 20) & 0x0000007F0000007FULL;
    const uint64_t pairs = ((merged - 100 * hundreds) << 16) + hundreds;
    const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
    return tens + ((pairs - 10 * tens) << 8);
}

// The shortest round-trip digits of |x| and their decimal exponent when
// they number at most 12. Then they are x's twelve digits with their zeros
// dropped: two decimals of at most 12 digits lie further apart than a
// double's spacing, so only one of them reads back to x, and a shorter
// one padded with zeros is one of them.
//
// The candidate is y = |x| * 10^p rounded to a whole number: where a
// twelve-digit n reads back to |x|, |x| is within half its spacing of
// n * 10^-p, so y is within 2^-12 of n and the candidate is n (n = 10^12
// stands for 10^11 one decade up). The candidate is then checked by reading
// it back. Where 10^p is not an exact double, x's correctly rounded twelve
// digits are the candidate. False when no such digits read back to x.
bool short_repr_digits(double x, char* digits, size_t& nd, int& e) {
    const double ax = std::fabs(x);
    const int biased = biased_exponent(ax);
    if (biased == 0 || biased == 0x7FF) return false;
    Scaled12 s;
    Digits12 d;
    if (scale_to_twelve(ax, biased - 1075, s)) {
        const auto n = static_cast<int64_t>(s.y + 0.5);
        if (n < static_cast<int64_t>(kLow12) || n > static_cast<int64_t>(kHigh12) ||
            times_pow10(static_cast<double>(n), -s.p) != ax) {
            return false;
        }
        d = n == static_cast<int64_t>(kHigh12) ? Digits12{kLow12, s.e + 1} : Digits12{static_cast<uint64_t>(n), s.e};
    } else {
        const std::optional<Digits12> exact = twelve_digits(ax);
        if (!exact || digits12_value(*exact) != ax) return false;
        d = *exact;
    }
    // The 12 digits as text: the last four of the first eight digit
    // values, then eight more. Zero bytes at the top of a word are trailing
    // zeros (the first digit is never 0).
    static_assert(std::endian::native == std::endian::little, "digit words are stored little-endian");
    const auto first = static_cast<uint32_t>(d.n / 100000000);
    const auto head = static_cast<uint32_t>(eight_digit_values(first) >> 32);
    const uint64_t rest = eight_digit_values(static_cast<uint32_t>(d.n - uint64_t{first} * 100000000));
    constexpr uint64_t kZeros = 0x3030303030303030ULL;
    const uint32_t head_text = head + static_cast<uint32_t>(kZeros);
    const uint64_t rest_text = rest + kZeros;
    std::memcpy(digits, &head_text, 4);
    std::memcpy(digits + 4, &rest_text, 8);
    nd = rest != 0 ? 12 - static_cast<size_t>(std::countl_zero(rest) / 8)
                   : 4 - static_cast<size_t>(std::countl_zero(head) / 8);
    e = d.e;
    return true;
}

// The text of x after its sign, as repr writes it, from its significant
// digits (at most 17, with kDigitCopy bytes readable from each of the first
// 17) and decimal exponent. Digits are copied kDigitCopy at a time, the
// pointer then moved by the real length: `o` has room for 48 bytes.
constexpr size_t kDigitCopy = 20;

char* put_repr_body(char* o, const char* digits, size_t nd, int e) {
    if (e < -4 || e > 15) {
        *o++ = digits[0];
        if (nd > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, kDigitCopy);
            o += nd - 1;
        }
        return put_exponent(o, e);
    }
    if (e < 0) {
        // "0." and up to three zeros before the digits.
        std::memcpy(o, "0.000", 5);
        o += 1 - e;
        std::memcpy(o, digits, kDigitCopy);
        return o + nd;
    }
    const auto int_len = static_cast<size_t>(e) + 1;
    if (int_len < nd) {
        std::memcpy(o, digits, kDigitCopy);
        o += int_len;
        *o++ = '.';
        std::memcpy(o, digits + int_len, kDigitCopy);
        return o + (nd - int_len);
    }
    // A whole number: zeros up to the point, then ".0".
    std::memcpy(o, digits, kDigitCopy);
    std::memset(o + nd, '0', 16);
    o += int_len;
    *o++ = '.';
    *o++ = '0';
    return o;
}

// The shortest round-trip digits of |x| by to_chars, written to digits,
// and their decimal exponent; returns their number.
[[gnu::noinline]] size_t shortest_digits(double x, char* digits, int& e) {
    char sci[40];
    const std::to_chars_result res = std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific);
    return split_scientific(sci, res.ptr, digits, e);
}

// round_12_digits where the scaled road does not decide.
[[gnu::noinline]] double round_12_digits_slow(double x) {
    const double sign = std::signbit(x) ? -1.0 : 1.0;
    // Exactly in integers where n * 10^(e - 11) is one correctly rounded
    // operation on two exact doubles.
    if (const std::optional<Digits12> d = twelve_digits(std::fabs(x))) return sign * digits12_value(*d);
    // Elsewhere: the 12 digits printed in scientific form and read back
    // correctly rounded.
    char buf[32];
    const std::to_chars_result printed =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 11);
    double y = 0.0;
    const std::from_chars_result read = std::from_chars(buf, printed.ptr, y, std::chars_format::general);
    if (read.ec == std::errc::result_out_of_range) {
        // "d.ddddddddddde+XX": the exponent's sign follows the 'e' at index 13.
        y = buf[14] == '+' ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return sign * y;
}

}  // namespace

char* float_repr_to(char* out, double x) {
    if (std::isnan(x)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    if (std::isinf(x)) {
        if (x < 0) {
            std::memcpy(out, "-inf", 4);
            return out + 4;
        }
        std::memcpy(out, "inf", 3);
        return out + 3;
    }
    char* o = out;
    if (std::signbit(x)) *o++ = '-';
    if (x == 0.0) {
        std::memcpy(o, "0.0", 3);
        return o + 3;
    }
    // A whole number below 2^53 in magnitude: every integer near it is a
    // double, so its shortest digits are its own, written out with ".0".
    const double ax = std::fabs(x);
    if (ax < 9007199254740992.0 && static_cast<double>(static_cast<int64_t>(ax)) == ax) {
        o = std::to_chars(o, o + 20, static_cast<int64_t>(ax)).ptr;
        std::memcpy(o, ".0", 2);
        return o + 2;
    }
    // The shortest round-trip digits of |x|: at most 17, with room for the
    // fixed-size copies of put_repr_body (from the 17th digit at most).
    char digits[16 + kDigitCopy];
    int e = 0;
    size_t nd = 0;
    if (!short_repr_digits(x, digits, nd, e)) nd = shortest_digits(x, digits, e);
    // Longest text: sign, "0.", 3 zeros and 17 digits; or sign, 17 digits,
    // zeros up to 16 places and ".0"; the copies' overrun stays within 48
    // bytes after the sign.
    return put_repr_body(o, digits, nd, e);
}

void float_repr_append(std::string& out, double x) {
    char buf[kFloatReprRoom];
    out.append(buf, static_cast<size_t>(float_repr_to(buf, x) - buf));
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

double round_12_digits(double x) {
    // Mostly by one scaling with an exact power of ten (twelve_digits_scaled).
    const double ax = std::fabs(x);
    const int biased = biased_exponent(ax);
    if (biased != 0 && biased != 0x7FF) {
        if (const std::optional<Digits12> d = twelve_digits_scaled(ax, biased - 1075)) {
            return std::copysign(digits12_value(*d), x);
        }
    }
    return round_12_digits_slow(x);
}

std::string f32_plain_text(float x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    // Shortest digits in exponent form ("-1.25e+01"), then written out plainly.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
    const size_t e = sci.find('e');
    std::string_view mantissa = sci.substr(0, e);
    const int exponent = std::stoi(std::string(sci.substr(e + 1)));
    std::string out;
    if (!mantissa.empty() && mantissa.front() == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }
    // The decimal point goes after digit (1 + exponent).
    const int point = 1 + exponent;
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(point));
        out.push_back('.');
        out += digits.substr(static_cast<size_t>(point));
    }
    return out;
}

std::optional<double> inf_nan_word(std::string_view word) {
    if (ascii_equal_nocase(word, "inf") || ascii_equal_nocase(word, "infinity")) {
        return std::numeric_limits<double>::infinity();
    }
    if (ascii_equal_nocase(word, "nan")) return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

std::optional<double> decimal_inf_nan_to_f64(std::string_view text) {
    if (std::optional<double> x = decimal_to_f64(text)) return x;
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    std::optional<double> x = inf_nan_word(body);
    if (x && negative) return -*x;
    return x;
}

std::optional<double> percent_to_f64(std::string_view text) {
    if (!decimal_to_f64(text)) return std::nullopt;
    // The same digits with the exponent lowered by two: one rounding, in
    // the decimal reader. An exponent beyond any double's range stays
    // beyond it after the shift, so it is capped before the subtraction.
    const std::size_t e = text.find_first_of("eE");
    int64_t exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = text.substr(e + 1);
        const bool negative = digits.front() == '-';
        if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
        for (char c : digits) {
            if (exponent < 1'000'000'000'000LL) exponent = exponent * 10 + (c - '0');
        }
        if (negative) exponent = -exponent;
    }
    std::string shifted(text.substr(0, e));
    shifted += 'e';
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, exponent - 2);
    shifted.append(buf, r.ptr);
    return decimal_to_f64(shifted);
}

std::string floor_text(double x) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::floor(x), std::chars_format::fixed, 0);
    if (ec != std::errc()) return std::string();
    return std::string(buf, end);
}

}  // namespace qv
