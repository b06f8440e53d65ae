// Conversions and builtins: values as machine numbers, the numeric views,
// int(), float(), complex(), abs(), len(), .real/.imag, the float literal
// reader, UTF-8 <-> code points and the accurate Euclidean norm.
#include "py_convert.hpp"

#include "num.hpp"
#include "py_int.hpp"
#include "py_repr.hpp"
#include "pympf.hpp"
#include "pysym.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qv {

namespace {

// Only U+0030 to U+0039 count as digits here, so the int() and float() readers reject every other
// Unicode decimal digit.
bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// [begin, end) of cps with Unicode White_Space removed at both ends.
std::u32string_view trim_white_space(std::u32string_view cps) {
    // Both ends move inward; for text made only of white space b reaches e and the view is empty,
    // which each caller rejects.
    size_t b = 0;
    size_t e = cps.size();
    while (b < e && unicode_white_space(cps[b])) ++b;
    while (e > b && unicode_white_space(cps[e - 1])) --e;
    return cps.substr(b, e - b);
}

PyError err_not_a_number() { return err_type("a number is required"); }

}  // namespace

// ---------------------------------------------------------------------------
// Values as machine numbers
// ---------------------------------------------------------------------------

Result<double> py_to_f64(const PyValue& v) {
    // Each numeric kind maps to a double; a BigInt beyond the double range fails with Overflow
    // through exact_to_f64, while a Fraction beyond it gives an infinity instead of an error.
    switch (v.tag()) {
        case Tag::Bool: return v.as_bool() ? 1.0 : 0.0;
        case Tag::Int: return static_cast<double>(v.as_int());  // round to nearest, ties to even
        case Tag::BigInt: return exact_to_f64(v.big()->v);
        case Tag::Float: return v.as_float();
        case Tag::Fraction: return rational_nearest_f64(v.frac()->v);
        case Tag::Expr: {
            // expr_to_f64 gives nothing for a symbol or a non-finite step, which becomes a Type
            // error here.
            std::optional<double> f = expr_to_f64(v.expr());
            if (!f) return err_type("Cannot convert expression to float");
            return *f;
        }
        case Tag::Mpf: return mpf_to_f64(*v.mpf());
        default: return err_not_a_number();
    }
}

Result<int64_t> py_to_i64(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Bool: return v.as_bool() ? int64_t{1} : int64_t{0};
        case Tag::Int: return v.as_int();
        // A BigInt fails at once, without looking at its value.
        case Tag::BigInt: return err_beyond_64_bits();
        default: return err_type("an integer is required");
    }
}

Result<ValueVec> py_to_vec(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Str: {
            const std::string& s = str_of(v);
            ValueVec out;
            // reserve uses the code point count, which is the exact number of items pushed below.
            out.reserve(char_count(s));
            size_t i = 0;
            while (i < s.size()) {
                // j starts after the lead byte and skips the continuation bytes (10xxxxxx); for
                // "é" (C3 A9) j ends at 2, giving one two-byte str.
                size_t j = i + 1;
                while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
                out.push_back(str_value(std::string_view(s).substr(i, j - i)));
                i = j;
            }
            return out;
        }
        case Tag::List:
        case Tag::Set: {
            SeqObj* seq = v.seq();
            // A read borrow is held while a list or set is copied; a tuple below is copied without
            // one.
            BorrowRead read(seq->borrow);
            return ValueVec(seq->items);
        }
        case Tag::Tuple: return ValueVec(v.seq()->items);
        case Tag::Dict: {
            DictObj* d = v.dict();
            BorrowRead read(d->borrow);
            ValueVec out;
            out.reserve(d->items.size());
            // Only the keys are copied, in the dict's stored order.
            for (const auto& kv : d->items) out.push_back(kv.first);
            return out;
        }
        default: return err_type("object is not iterable");
    }
}

// ---------------------------------------------------------------------------
// Numeric views
// ---------------------------------------------------------------------------

std::optional<Complex> complex_view(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Complex: return v.as_complex();
        case Tag::Bool:
        case Tag::Int:
        case Tag::BigInt:
        case Tag::Float:
        case Tag::Fraction:
        case Tag::Mpf:
        case Tag::Expr: {
            // Every non-complex number goes through py_to_f64, so its rounding and its failures
            // apply here.
            Result<double> f = py_to_f64(v);
            // A failed conversion, such as an Overflow from a huge BigInt, becomes no view rather
            // than an error.
            if (!f.ok()) return std::nullopt;
            return Complex{f.value(), 0.0};
        }
        default: return std::nullopt;
    }
}

std::optional<ExactRational> rational_view(const PyValue& v) {
    switch (v.tag()) {
        // Float, Mpf and expressions have no rational view here; float_to_rational handles doubles
        // separately.
        case Tag::Bool: return ExactRational(v.as_bool() ? 1 : 0);
        case Tag::Int:
        // exact_of has a value for both of these kinds, so the dereference holds.
        case Tag::BigInt: return ExactRational(*exact_of(v));
        case Tag::Fraction: return v.frac()->v;
        default: return std::nullopt;
    }
}

Result<ExactRational> float_to_rational(double x) {
    // NaN is tested before infinity so each gets its own error kind.
    if (std::isnan(x)) return err_value("cannot convert NaN to integer ratio");
    if (std::isinf(x)) return err_overflow();
    ExactRational q;
    mpq_set_d(q.get_mpq_t(), x);  // exact: mantissa times a power of two
    // canonicalize puts the result in lowest terms with a positive denominator before it is
    // returned.
    q.canonicalize();
    return q;
}

// ---------------------------------------------------------------------------
// Helpers of int()
// ---------------------------------------------------------------------------

PyValue float_to_int_value(double x) {
    // Callers such as int_of_float test NaN and infinity first and report them as Python errors.
    if (!std::isfinite(x)) throw std::domain_error("float_to_int_value: not a finite double");
    // Truncation is toward zero: -2.7 becomes -2.
    double t = std::trunc(x);
    // 9.2e18 < 2^63, so the cast below is always in range.
    if (std::fabs(t) < 9.2e18) return int_value(static_cast<int64_t>(t));
    // Magnitudes from 9.2e18 up to 2^63 - 1 also take this road, and exact_to_value still turns
    // them into a 64-bit Int.
    ExactInt z;
    mpz_set_d(z.get_mpz_t(), t);  // exact for an integral double
    return exact_to_value(std::move(z));
}

PyError err_float_nan_to_int() { return err_value("cannot convert float NaN to integer"); }

PyError err_int_digits_limit(uint64_t digits) {
    return err_value("Exceeds the limit (" + std::to_string(kIntMaxStrDigits) +
                     " digits) for integer string conversion: value has " + std::to_string(digits) +
                     " digits; use sys.set_int_max_str_digits() to increase the limit");
}

// ---------------------------------------------------------------------------
// Builtins
// ---------------------------------------------------------------------------

namespace {

PyResult int_of_float(double x) {
    // NaN gives a Value error and an infinity Overflow, so float_to_int_value only ever sees
    // finite doubles from here.
    if (std::isnan(x)) return err_float_nan_to_int();
    if (std::isinf(x)) return err_overflow();
    return float_to_int_value(x);
}

PyResult int_of_str(const PyValue& v) {
    const std::string& text = str_of(v);
    // The message shows the repr of the whole original str, white space included.
    auto invalid = [&]() { return err_value("invalid literal for int() with base 10: " + py_repr(v)); };

    // Decoding to code points lets Unicode white space be trimmed before the sign is read; "
    // -1_000 " becomes the digits "-1000".
    std::u32string cps = chars_of(text);
    std::u32string_view t = trim_white_space(cps);
    bool negative = false;
    if (!t.empty() && (t[0] == U'+' || t[0] == U'-')) {
        negative = t[0] == U'-';
        t.remove_prefix(1);
    }
    // Rejects an empty body (as in "-") and an underscore at either end.
    if (t.empty() || t.front() == U'_' || t.back() == U'_') return invalid();
    std::string digits;
    digits.reserve(t.size() + 1);
    if (negative) digits.push_back('-');
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t c = t[i];
        if (c == U'_') {
            if (t[i + 1] == U'_') return invalid();  // never the last: checked above
            continue;
        }
        // Any non-digit, including a second sign or a non-ASCII digit, makes the literal invalid.
        if (!is_ascii_digit(c)) return invalid();
        digits.push_back(static_cast<char>(c));
    }
    // The count leaves out the sign but keeps leading zeros, so "-00012" counts 5 digits against
    // the limit.
    uint64_t count = digits.size() - (negative ? 1 : 0);
    if (count > static_cast<uint64_t>(kIntMaxStrDigits)) return err_int_digits_limit(count);
    // Eighteen digits are at most 10^18 - 1, below 2^63, so the loop cannot overflow; 19 or more
    // digits go through GMP.
    if (count <= 18) {
        int64_t n = 0;
        for (size_t i = negative ? 1 : 0; i < digits.size(); ++i) n = n * 10 + (digits[i] - '0');
        return int_value(negative ? -n : n);
    }
    ExactInt z;
    mpz_set_str(z.get_mpz_t(), digits.c_str(), 10);  // validated above: cannot fail
    return exact_to_value(std::move(z));
}

}  // namespace

PyResult py_int(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Bool: return int_value(v.as_bool() ? 1 : 0);
        case Tag::Int:
        case Tag::BigInt: return value_clone(v);
        case Tag::Float: return int_of_float(v.as_float());
        // A Fraction is truncated toward zero: -7/2 gives -3.
        case Tag::Fraction: return exact_to_value(rational_trunc(v.frac()->v));
        case Tag::Str: return int_of_str(v);
        case Tag::Expr:
            // A Number is truncated toward zero like a Fraction; every other
            // expression takes the float road below.
            if (v.expr()->form == SymForm::Number) return exact_to_value(rational_trunc(v.expr()->q));
            [[fallthrough]];
        case Tag::Mpf: {
            // Conversion errors propagate, then int_of_float rejects NaN and infinities.
            QV_TRY(double x, py_to_f64(v));
            return int_of_float(x);
        }
        default: return err_type("unsupported operand for int");
    }
}

PyResult py_float(const PyValue& v) {
    // A str never reaches py_to_f64, so it never gets the "a number is required" error.
    if (v.is(Tag::Str)) {
        std::optional<double> x = parse_float_text(str_of(v));
        if (!x) return err_value("could not convert string to float: " + py_repr(v));
        return float_value(*x);
    }
    QV_TRY(double x, py_to_f64(v));
    return float_value(x);
}

PyResult py_complex(const PyValue& re, const PyValue& im) {
    std::optional<Complex> a = complex_view(re);
    std::optional<Complex> c = complex_view(im);
    // Both arguments need a view; a str, list or other non-number fails here.
    if (!a || !c) return err_type("unsupported operand for complex");
    // Without complex arguments the parts are taken unchanged, so -0.0 survives.
    double real = im.is(Tag::Complex) ? a->re - c->im : a->re;
    // (a.re + a.im i) + i(c.re + c.im i) expands to these parts; complex(1+2j, 3+4j) gives real 1
    // - 4 = -3 and imag 3 + 2 = 5.
    double imag = re.is(Tag::Complex) ? c->re + a->im : c->re;
    return complex_value(real, imag);
}

PyResult py_abs(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Bool: return int_value(v.as_bool() ? 1 : 0);
        case Tag::Int: {
            int64_t n = v.as_int();
            // Negating the minimum int64 would overflow, so it goes through ExactInt and becomes
            // the BigInt 2^63.
            if (n == std::numeric_limits<int64_t>::min()) return exact_to_value(ExactInt(-*exact_of(v)));
            return int_value(n < 0 ? -n : n);
        }
        case Tag::BigInt: return exact_to_value(ExactInt(abs(v.big()->v)));
        case Tag::Float: return float_value(std::fabs(v.as_float()));
        case Tag::Complex: {
            Complex z = v.as_complex();
            // The norm takes non-negative values, so the absolute parts are passed.
            double parts[2] = {std::fabs(z.re), std::fabs(z.im)};
            bool found_nan = false;
            double max = 0.0;
            for (double p : parts) {
                found_nan = found_nan || std::isnan(p);
                if (p > max) max = p;  // a NaN never becomes the maximum
            }
            // vector_norm checks infinity before NaN, so abs(complex(inf, nan)) is inf.
            double h = vector_norm(parts, max, found_nan);
            // Overflow only when both parts are finite: re = im = 1.5e308 gives about 2.12e308,
            // which rounds to inf and fails; an infinite part returns inf.
            if (std::isinf(h) && std::isfinite(z.re) && std::isfinite(z.im)) return err_overflow();
            return float_value(h);
        }
        case Tag::Fraction: return fraction_value(ExactRational(abs(v.frac()->v)));
        case Tag::Mpf: return mpf_abs(*v.mpf());
        default: return err_type("unsupported operand for abs");
    }
}

PyResult py_len(const PyValue& v) {
    switch (v.tag()) {
        // Length counts code points, not UTF-8 bytes.
        case Tag::Str: return int_value(static_cast<int64_t>(char_count(str_of(v))));
        case Tag::List:
        case Tag::Set: {
            SeqObj* seq = v.seq();
            BorrowRead read(seq->borrow);
            return int_value(static_cast<int64_t>(seq->items.size()));
        }
        case Tag::Tuple: return int_value(static_cast<int64_t>(v.seq()->items.size()));
        case Tag::Dict: {
            DictObj* d = v.dict();
            BorrowRead read(d->borrow);
            return int_value(static_cast<int64_t>(d->items.size()));
        }
        default: return err_type("object has no len()");
    }
}

PyResult py_real(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Bool: return int_value(v.as_bool() ? 1 : 0);
        case Tag::Int:
        case Tag::BigInt:
        case Tag::Float: return value_clone(v);
        // The real part of a complex is always returned as a float.
        case Tag::Complex: return float_value(v.as_complex().re);
        default: return err_type("object has no attribute 'real'");
    }
}

PyResult py_imag(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Bool:
        case Tag::Int:
        // Integer kinds give an int 0, a float gives 0.0, matching the kind of x.
        case Tag::BigInt: return int_value(0);
        case Tag::Float: return float_value(0.0);
        case Tag::Complex: return float_value(v.as_complex().im);
        default: return err_type("object has no attribute 'imag'");
    }
}

// ---------------------------------------------------------------------------
// Float literal reader
// ---------------------------------------------------------------------------

namespace {

// The special words "inf", "infinity" and "nan" (any ASCII case), read from
// code points: nothing for longer texts or non-ASCII characters.
std::optional<double> inf_nan_chars(std::u32string_view t) {
    // Eight bytes hold "infinity", the longest accepted word; longer text is no special word.
    char word[8];
    if (t.size() > sizeof word) return std::nullopt;
    for (size_t i = 0; i < t.size(); ++i) {
        // A non-ASCII code point ends the check, so look-alike letters never match.
        if (t[i] >= 0x80) return std::nullopt;
        word[i] = static_cast<char>(t[i]);
    }
    return inf_nan_word(std::string_view(word, t.size()));
}

// Checks `s` against digits ["." digits] [("e"|"E") ["+"|"-"] digits] with at
// least one mantissa digit, and reports the decimal exponent of the leading
// non-zero mantissa digit plus the literal exponent (saturated), which tells
// an overflow from an underflow when the value lies beyond the double range.
bool decimal_literal_shape(std::string_view s, int64_t& lead_exponent, bool& nonzero) {
    size_t i = 0;
    const size_t n = s.size();
    int64_t int_digits = 0;
    int64_t position = 0;  // index of the first non-zero digit among all mantissa digits
    int64_t mantissa_digits = 0;
    nonzero = false;
    // Records the index of the first non-zero mantissa digit, counting across the decimal point.
    auto take_digit = [&](char c) {
        if (!nonzero && c != '0') {
            nonzero = true;
            position = mantissa_digits;
        }
        ++mantissa_digits;
    };
    while (i < n && s[i] >= '0' && s[i] <= '9') take_digit(s[i++]);
    // Digits before the point give the place of the first one: int_digits - 1 is its decimal
    // exponent.
    int_digits = mantissa_digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') take_digit(s[i++]);
    }
    // At least one mantissa digit is required, so "." and ".e5" are rejected.
    if (mantissa_digits == 0) return false;
    int64_t exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
        size_t start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            // The exponent saturates at 10^9 while its digits are still consumed, so a huge
            // exponent cannot overflow int64.
            if (exponent < 1000000000) exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        // An exponent letter needs at least one digit: "1e" and "1e+" fail.
        if (i == start) return false;
        if (neg) exponent = -exponent;
    }
    // Any leftover character, as in "1.2.3" or "1e+-2", fails the shape.
    if (i != n) return false;
    // "0.00123e5": int_digits 1, first non-zero at index 3, exponent 5, so 1 - 1 - 3 + 5 = 2, and
    // the value 123 is 1.23e2.
    lead_exponent = int_digits - 1 - position + exponent;
    return true;
}

// The literal left after the sign, white space and underscores are taken
// off (only ASCII digits, signs, the point and the exponent letters), read
// as Python's float() reads it.
std::optional<double> read_float_literal(std::string_view lit, bool has_digit, double sign) {
    // At least one digit also means lit is non-empty, so lit[0] can be read.
    if (!has_digit) return std::nullopt;
    char first = lit[0];
    // A sign here would be a second one, as in "+-1", and a leading exponent letter has no
    // mantissa; both are rejected.
    if (first == 'e' || first == 'E' || first == '+' || first == '-') return std::nullopt;

    int64_t lead_exponent = 0;
    bool nonzero = false;
    if (!decimal_literal_shape(lit, lead_exponent, nonzero)) return std::nullopt;

    double x = 0.0;
    const char* end = lit.data() + lit.size();
    // The general format accepts both fixed and scientific forms, matching the shape already
    // checked.
    auto [ptr, ec] = std::from_chars(lit.data(), end, x, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the double range: an infinity when too large, zero when too small.
        x = (nonzero && lead_exponent >= 0) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    // The sign is applied last, so "-0" and "-1e-400" both give -0.0.
    return sign * x;
}

// A literal of ASCII digits, signs, points and exponent letters only: no
// white space, underscores or words, so it is read as it stands.
bool plain_ascii_literal(std::string_view s) {
    // The fast road is taken only when every byte is a digit, sign, point or exponent letter;
    // white space, underscores, words and non-ASCII text take the general road.
    if (s.empty()) return false;
    for (const char c : s) {
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return false;
    }
    return true;
}

}  // namespace

std::optional<double> parse_float_text(std::string_view utf8) {
    if (plain_ascii_literal(utf8)) {
        std::string_view t = utf8;
        double sign = 1.0;
        // One sign is removed here; any further sign is rejected by read_float_literal.
        if (t[0] == '+' || t[0] == '-') {
            if (t[0] == '-') sign = -1.0;
            t.remove_prefix(1);
        }
        bool has_digit = false;
        for (const char c : t) has_digit = has_digit || (c >= '0' && c <= '9');
        return read_float_literal(t, has_digit, sign);
    }
    // The general road decodes to code points so Unicode white space can be trimmed.
    std::u32string cps = chars_of(utf8);
    std::u32string_view t = trim_white_space(cps);
    // Empty text, or text of only white space, is not a literal.
    if (t.empty()) return std::nullopt;
    double sign = 1.0;
    if (t[0] == U'+' || t[0] == U'-') {
        if (t[0] == U'-') sign = -1.0;
        t.remove_prefix(1);
    }
    // The sign is applied to an infinity ("-Infinity" gives -inf) but a NaN is returned as
    // inf_nan_word gave it.
    if (std::optional<double> special = inf_nan_chars(t)) return std::isnan(*special) ? *special : sign * *special;

    // Underscores only between two ASCII digits; then removed. Only ASCII
    // digits, signs, the point and the exponent letters may remain.
    std::string lit;
    lit.reserve(t.size());
    bool has_digit = false;
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t c = t[i];
        if (c == U'_') {
            // "1_000" passes; "_1", "1_", "1__0", "1_.5" and "1e_5" fail because each underscore
            // needs an ASCII digit on both sides.
            if (i == 0 || i + 1 == t.size() || !is_ascii_digit(t[i - 1]) || !is_ascii_digit(t[i + 1]))
                return std::nullopt;
            continue;
        }
        if (is_ascii_digit(c)) {
            has_digit = true;
        } else if (c != U'+' && c != U'-' && c != U'.' && c != U'e' && c != U'E') {
            return std::nullopt;
        }
        // Only ASCII characters reach this point, so the narrowing cast keeps their value.
        lit.push_back(static_cast<char>(c));
    }
    return read_float_literal(lit, has_digit, sign);
}

// ---------------------------------------------------------------------------
// UTF-8 <-> code points
// ---------------------------------------------------------------------------

std::u32string chars_of(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    // The loop has no increment of its own; utf8_decode_at advances i past each sequence it reads.
    for (size_t i = 0; i < utf8.size();) out.push_back(utf8_decode_at(utf8, i));
    return out;
}

std::string encode_code_points(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t c : cps) {
        // Surrogates and values above U+10FFFF are not Unicode scalar values, so U+FFFD is written
        // in their place.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        utf8_append(out, c);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Accurate norm
// ---------------------------------------------------------------------------

double vector_norm(std::span<const double> values, double max, bool found_nan) {
    // An infinity is tested before NaN, so any infinite value makes the norm infinite even when
    // another is NaN.
    if (std::isinf(max)) return max;
    if (found_nan) return std::numeric_limits<double>::quiet_NaN();
    // A zero maximum means every value is zero, and a single value is its own norm.
    if (max == 0.0 || values.size() < 2) return max;
    int e = 0;
    // frexp writes max as m * 2^e with m in [0.5, 1), so scaling by 2^-e brings every value into
    // [0, 1) and every square below 1.
    std::frexp(max, &e);
    // Only the smallest subnormals reach this; the values are lifted by 2^1022, the norm is
    // computed, and the result is scaled back down.
    if (e < -1023) {
        // 2^-e would overflow: lift everything into the normal range first.
        const double up = std::ldexp(1.0, 1022);
        std::vector<double> scaled(values.begin(), values.end());
        for (double& v : scaled) v *= up;
        return vector_norm(scaled, max * up, found_nan) * std::ldexp(1.0, -1022);
    }
    const double scale = std::ldexp(1.0, -e);
    // csum starts at 1.0, at least every square, so the fast two-sum below keeps its precondition;
    // the 1.0 is subtracted again afterwards.
    double csum = 1.0;
    double frac1 = 0.0;
    double frac2 = 0.0;
    for (double v : values) {
        v *= scale;  // lossless
        double hi = v * v;
        // fma gives the exact rounding error of the square, which is gathered in frac1.
        double lo = std::fma(v, v, -hi);
        double sum = csum + hi;  // fast two-sum: csum >= hi
        frac2 += (csum - sum) + hi;
        csum = sum;
        frac1 += lo;
    }
    // First estimate of the norm from the compensated sum of squares.
    double h = std::sqrt(csum - 1.0 + (frac1 + frac2));
    // h squared is subtracted from the sum with the same compensated steps, leaving the residual x
    // = sum - h^2.
    double hi = -h * h;
    double lo = std::fma(-h, h, -hi);
    double sum = csum + hi;
    frac2 += (csum - sum) + hi;
    csum = sum;
    frac1 += lo;
    double x = csum - 1.0 + (frac1 + frac2);
    // One Newton step for the square root: h + x / (2h) corrects the estimate.
    h = h + x / (2.0 * h);
    // Dividing by the power of two undoes the scaling applied to each value.
    return h / scale;
}

}  // namespace qv
