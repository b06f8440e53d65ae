// Output finishing: rounding of the outputs, snapping to zero, list building.
#include "builtin.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_subscript.hpp"
#include "pyfmt.hpp"
#include "pymath.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

namespace qv {

namespace {

// ---------------------------------------------------------------------------
// Rounding to 12 significant digits
// ---------------------------------------------------------------------------

// 10^0 .. 10^22: every one is an exact double.
constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 5^0 .. 5^22 (below 2^52).
constexpr std::array<uint64_t, 23> kPow5 = [] {
    std::array<uint64_t, 23> t{};
    uint64_t r = 1;
    for (std::size_t i = 0; i < t.size(); ++i, r *= 5) t[i] = r;
    return t;
}();

constexpr uint64_t kLow12 = 100000000000ULL;    // 10^11
constexpr uint64_t kHigh12 = 1000000000000ULL;  // 10^12

using u128 = unsigned __int128;

// floor(v) of a positive v capped at 2^64 - 1, and how v's fraction compares
// with one half (-1 below, 0 equal, 1 above).
struct Scaled {
    uint64_t floor_v;
    int half;
};

uint64_t capped(u128 v) { return v > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(v); }

Scaled scaled_quotient(u128 num, u128 den) {
    const u128 q = num / den;
    const u128 r = num - q * den;
    const u128 twice = r << 1;  // r < den < 2^127
    return Scaled{capped(q), twice < den ? -1 : (twice == den ? 0 : 1)};
}

// m * 2^k * 10^p exactly, as floor and half comparison; nothing when the
// shifts would leave 128 bits.
std::optional<Scaled> scale_by_pow10(uint64_t m, int k, int p) {
    if (p >= 0) {
        const u128 a = static_cast<u128>(m) * kPow5[static_cast<std::size_t>(p)];  // below 2^105
        const int s = k + p;
        if (s >= 0) {
            if (s > 20) return std::nullopt;
            return Scaled{capped(a << s), -1};
        }
        const int t = -s;
        if (t >= 127) return std::nullopt;
        const u128 floor_v = a >> t;
        const u128 rest = a - (floor_v << t);
        const u128 half = static_cast<u128>(1) << (t - 1);
        return Scaled{capped(floor_v), rest < half ? -1 : (rest == half ? 0 : 1)};
    }
    // m * 2^(k+p) / 5^(-p)
    const u128 five = kPow5[static_cast<std::size_t>(-p)];
    const int d = k + p;
    if (d >= 0) {
        if (d > 70) return std::nullopt;
        return scaled_quotient(static_cast<u128>(m) << d, five);
    }
    if (-d > 70) return std::nullopt;
    return scaled_quotient(m, five << -d);
}

// x (finite, positive) rounded to 12 significant digits, ties to even on its
// exact binary value, and read back as the nearest double: the value of
// float(format(x, ".12g")). Done exactly in integers for normal x with a
// decimal exponent in -11 .. 33, where n * 10^(e-11) (n the 12 digits) is
// one correctly rounded operation on two exact doubles; nothing elsewhere.
std::optional<double> round_12_exact(double x) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) return std::nullopt;
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int k = biased - 1075;  // x = m * 2^k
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
        if (v->half > 0 || (v->half == 0 && (n & 1) != 0)) ++n;  // n <= 10^12: same value either way
        const double digits = static_cast<double>(n);
        return p >= 0 ? digits / kPow10[static_cast<std::size_t>(p)] : digits * kPow10[static_cast<std::size_t>(-p)];
    }
    return std::nullopt;
}

// x (finite, non-zero) as float(format(x, ".12g")) reads it. Outside the
// exact range: the 12 digits printed in scientific form and read back
// correctly rounded, the sign put back by multiplication; a text beyond the
// double range reads as an infinity when its exponent is not negative, else
// as zero (as the float reader does).
double round_12_digits(double x) {
    const double sign = std::signbit(x) ? -1.0 : 1.0;
    if (std::optional<double> y = round_12_exact(std::fabs(x))) return sign * *y;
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

// round_output of a float: zero to 0.0, non-finite unchanged, else rounded
// and then + 0.0 through the runtime (one work unit).
PyResult round_float(double x) {
    if (x == 0.0) return float_value(0.0);
    if (!std::isfinite(x)) return float_value(x);
    return py_add(float_value(round_12_digits(x)), k_f0);
}

// The output names as str values, one per thread and name: bodies pass the
// same literal names on every call. A slot is found by the text's address
// and length and always checked by content, so a name given from changing
// storage only misses.
struct KeySlot {
    const char* data = nullptr;
    std::size_t size = 0;
    PyValue value;
};

constexpr std::size_t kKeySlots = 128;

bool slot_holds(const KeySlot& slot, std::string_view symbol) {
    return slot.data == symbol.data() && slot.size == symbol.size() && slot.value.is(Tag::Str) &&
           str_of(slot.value) == symbol;
}

PyValue output_key(std::string_view symbol) {
    thread_local std::array<KeySlot, kKeySlots> slots;
    // Two neighbouring slots per name (literals sit a few bytes apart, so
    // the address is mixed before it picks a pair).
    const auto address = reinterpret_cast<std::uintptr_t>(symbol.data()) + symbol.size();
    const std::size_t at = static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ULL) >> 57) & ~std::size_t{1};
    if (slot_holds(slots[at], symbol)) return slots[at].value;
    if (slot_holds(slots[at + 1], symbol)) return slots[at + 1].value;
    // A miss: the pair's second slot takes the older name, the first the new one.
    slots[at + 1] = std::move(slots[at]);
    KeySlot& slot = slots[at];
    slot.value = str_value(symbol);
    slot.data = symbol.data();
    slot.size = symbol.size();
    return slot.value;
}

}  // namespace

PyResult finish_outputs(PyValue outputs) {
    if (outputs.is(Tag::Dict)) {
        // The items in order, each value through round_output; the first
        // failure ends it. A dict held only here is finished in place (no
        // one else can see it), otherwise a new dict is made.
        DictObj* d = outputs.dict();
        if (outputs.refcount() == 1) {
            BorrowWrite write(d->borrow);
            for (auto& kv : d->items) {
                PyResult r = kv.second.is(Tag::Float) ? round_float(kv.second.as_float())
                                                      : round_output(kv.second);
                if (!r.ok()) return r.take_error();
                kv.second = r.take();
            }
            return outputs;
        }
        PairVec items;
        {
            BorrowRead read(d->borrow);
            items = d->items;
        }
        for (auto& kv : items) {
            PyResult r = kv.second.is(Tag::Float) ? round_float(kv.second.as_float()) : round_output(kv.second);
            if (!r.ok()) return r.take_error();
            kv.second = r.take();
        }
        return dict_value(std::move(items));
    }
    QV_TRY(PyValue items, py_call_method(outputs, "items"));
    QV_TRY(PyIter walk, py_iter(items));
    PairVec finished;
    while (std::optional<PyValue> item = py_iter_next(walk)) {
        QV_TRY(ValueVec kv, py_to_vec(*item));
        if (kv.size() != 2) return err_value("unpack");
        QV_TRY(PyValue value, round_output(std::move(kv[1])));
        finished.emplace_back(std::move(kv[0]), std::move(value));
    }
    return dict_value(std::move(finished));
}

PyResult round_output(PyValue v) {
    if (v.is(Tag::Float)) return round_float(v.as_float());
    if (v.is(Tag::Bool) || v.is(Tag::Str) || v.is(Tag::None)) return v;
    if (v.is(Tag::Int) || v.is(Tag::BigInt)) return v;
    if (v.is(Tag::List) || v.is(Tag::Tuple)) {
        QV_TRY(PyIter walk, py_iter(v));
        ValueVec items;
        while (std::optional<PyValue> item = py_iter_next(walk)) {
            QV_TRY(PyValue r, round_output(std::move(*item)));
            items.push_back(std::move(r));
        }
        return list_value(std::move(items));
    }
    if (py_eq(v, int_value(0))) return float_value(0.0);
    QV_TRY(PyValue finite, math_call("isfinite", v));
    if (!py_truth(finite)) return v;
    // float(format(v, ".12g")) + 0.0
    QV_TRY(PyValue text, py_format(v, ".12g"));
    QV_TRY(PyValue rounded, py_float(text));
    return py_add(rounded, k_f0);
}

PyResult snap_to_zero(const PyValue& x, const PyValue& scale) {
    QV_TRY(PyValue a, py_abs(x));
    QV_TRY(PyValue b, py_abs(scale));
    QV_TRY(PyValue t, py_mul(k_f1e_12, b));
    QV_TRY(bool negligible, py_le(a, t));
    if (negligible) return float_value(0.0);
    return x;
}

void push_value(ValueVec& vector, PyValue value) { vector.push_back(std::move(value)); }

PyValue output_dict(std::initializer_list<std::pair<std::string_view, PyValue>> pairs) {
    PairVec items;
    items.reserve(pairs.size());
    for (const auto& [symbol, value] : pairs) items.emplace_back(output_key(symbol), value);
    return dict_value(std::move(items));
}

}  // namespace qv
