// Equality, ordering and membership.
//
// A 64-bit int and a float compare as doubles; a big int or a Fraction
// compares exactly with a float. Dict keys, set items and members are found
// by linear scans with py_eq. Lists, dicts and sets are read under a shared
// borrow for the duration of one operation.
#include "py_compare.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "py_convert.hpp"
#include "pympf.hpp"
#include "pysym.hpp"

namespace qv {

namespace {

// Two polynomials: same generator, equal coefficients and irrational parts.
bool poly_values_equal(const PyValue& a, const PyValue& b) { return poly_equal(*a.poly(), *b.poly()); }

// ---------------------------------------------------------------------------

bool is_int_like(Tag t) { return t == Tag::Bool || t == Tag::Int; }

// Reads a Bool or Int as an int64, with True as 1 and False as 0. Any other tag goes to as_int, so
// callers test is_int_like first.
int64_t int_of(const PyValue& v) { return v.is(Tag::Bool) ? (v.as_bool() ? 1 : 0) : v.as_int(); }

// bool, int or float.
bool is_small_number(Tag t) { return t == Tag::Bool || t == Tag::Int || t == Tag::Float; }

// The double of a bool, int or float without a failure path.
double small_to_f64(const PyValue& v) {
    // Only bool, int and float are expected here. Every other tag falls to as_float, so callers
    // check is_small_number beforehand.
    switch (v.tag()) {
        case Tag::Bool: return v.as_bool() ? 1.0 : 0.0;
        case Tag::Int: return static_cast<double>(v.as_int());
        default: return v.as_float();
    }
}

// A NaN on either side makes both tests false and so yields Equal. py_cmp rejects NaN before it
// calls this.
Ordering order_of(double x, double y) {
    if (x < y) return Ordering::Less;
    if (x > y) return Ordering::Greater;
    return Ordering::Equal;
}

// Needs only operator<, so it serves int64 values and size_t lengths alike.
template <class T>
Ordering order_of_values(const T& x, const T& y) {
    if (x < y) return Ordering::Less;
    if (y < x) return Ordering::Greater;
    return Ordering::Equal;
}

PyError err_order_operand(const char* op) { return err_type(std::string("unsupported operand for ") + op); }
PyError err_not_ordered() { return err_type("'<' not supported"); }
PyError err_nan() { return err_unsupported("nan"); }

// Compares lengths first, then item by item in order with py_eq, stopping at the first unequal
// pair. Lists and tuples use it.
bool seq_items_equal(const ValueVec& x, const ValueVec& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (!py_eq(x[i], y[i])) return false;
    return true;
}

// A linear scan with py_eq, so values equal across types match, e.g. 1.0 is found in a list
// holding True or 1.
bool contains_equal(const ValueVec& items, const PyValue& v) {
    for (const auto& it : items)
        if (py_eq(it, v)) return true;
    return false;
}

// Both doubles of a pair whose conversions may fail (expressions, mpf).
struct F64Pair {
    double a;
    double b;
};
// a is converted before b, so when both conversions fail the error from a is the one returned.
Result<F64Pair> both_f64(const PyValue& a, const PyValue& b) {
    QV_TRY(double x, py_to_f64(a));
    QV_TRY(double y, py_to_f64(b));
    return F64Pair{x, y};
}

// One side of exact_cmp as an exact rational (step 3 and 4): a NaN float
// makes the pair unordered (nullopt), another float is taken exactly.
Result<std::optional<ExactRational>> exact_side(const PyValue& v) {
    // NaN is tested before the exact conversion; the pair then counts as unordered rather than as
    // an error.
    if (v.is(Tag::Float)) {
        double x = v.as_float();
        if (std::isnan(x)) return std::optional<ExactRational>{};
        QV_TRY(ExactRational q, float_to_rational(x));
        return std::optional<ExactRational>{std::move(q)};
    }
    // A non-float side needs a rational view, or the comparison fails with a TypeError naming '<'.
    auto q = rational_view(v);
    if (!q) return err_order_operand("<");
    return std::optional<ExactRational>{std::move(*q)};
}

// The failure of a spent work budget, kept off the orderings' fast path.
[[gnu::cold, gnu::noinline]] Result<bool> charge_failure(Result<Unit>& charge) { return charge.take_error(); }

// True only for a float infinity whose sign matches positive; a finite value or NaN gives false.
bool is_float_inf(const PyValue& v, bool positive) {
    return v.is(Tag::Float) && std::isinf(v.as_float()) && (v.as_float() > 0) == positive;
}

}  // namespace

// Pairs two bool or int operands as int64 values, e.g. (True, 5) gives (1, 5). Any other pair
// gives nullopt.
std::optional<std::pair<int64_t, int64_t>> int_pair(const PyValue& a, const PyValue& b) {
    if (is_int_like(a.tag()) && is_int_like(b.tag())) return std::make_pair(int_of(a), int_of(b));
    return std::nullopt;
}

// Every item of a must equal some item of b, with both borrows held for the whole scan. An empty a
// gives true. The cost is one py_eq per pair of items.
bool is_subset(const PyValue& a, const PyValue& b) {
    BorrowRead ra(a.seq()->borrow);
    BorrowRead rb(b.seq()->borrow);
    for (const auto& x : a.seq()->items)
        if (!contains_equal(b.seq()->items, x)) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Equality
// ---------------------------------------------------------------------------

bool py_eq(const PyValue& a, const PyValue& b) {
    const Tag ta = a.tag();
    const Tag tb = b.tag();
    // Numbers of the double road first: no earlier step can apply to them.
    if (is_small_number(ta) && is_small_number(tb)) {
        // Two ints or bools compare exactly as int64. A mix with a float goes through doubles, so
        // int 9007199254740993 becomes 9007199254740992.0 and equals that float.
        if (is_int_like(ta) && is_int_like(tb)) return int_of(a) == int_of(b);
        return small_to_f64(a) == small_to_f64(b);
    }
    if (ta == Tag::None) return tb == Tag::None;
    if (ta == Tag::Str && tb == Tag::Str) return str_of(a) == str_of(b);
    if (ta == Tag::List && tb == Tag::List) {
        BorrowRead ra(a.seq()->borrow);
        BorrowRead rb(b.seq()->borrow);
        return seq_items_equal(a.seq()->items, b.seq()->items);
    }
    if (ta == Tag::Tuple && tb == Tag::Tuple) return seq_items_equal(a.seq()->items, b.seq()->items);
    // Equal sizes plus every item of a found in b decide equality. The size test rules out b
    // holding extra items, given that set items carry no duplicates.
    if (ta == Tag::Set && tb == Tag::Set) {
        BorrowRead ra(a.seq()->borrow);
        BorrowRead rb(b.seq()->borrow);
        const ValueVec& xs = a.seq()->items;
        const ValueVec& ys = b.seq()->items;
        if (xs.size() != ys.size()) return false;
        for (const auto& x : xs)
            if (!contains_equal(ys, x)) return false;
        return true;
    }
    if (ta == Tag::Poly && tb == Tag::Poly) return poly_values_equal(a, b);
    // An mpf on either side is settled before the polynomial and expression steps. A NaN or an
    // operand with no mpf value makes mpf_cmp Unordered, so the result is false.
    if (ta == Tag::Mpf || tb == Tag::Mpf) return mpf_cmp(a, b) == Ordering::Equal;
    // A polynomial against any non-polynomial, mpf excepted, is never equal.
    if (ta == Tag::Poly || tb == Tag::Poly) return false;
    if (ta == Tag::Expr || tb == Tag::Expr) return expr_values_equal(a, b);
    if (ta == Tag::Dict && tb == Tag::Dict) {
        BorrowRead ra(a.dict()->borrow);
        BorrowRead rb(b.dict()->borrow);
        const PairVec& xs = a.dict()->items;
        const PairVec& ys = b.dict()->items;
        if (xs.size() != ys.size()) return false;
        // Each pair of a must meet a pair in b whose key and value are both equal. Together with
        // the equal sizes this decides equality with one scan of b per entry.
        for (const auto& [k, v] : xs) {
            bool found = false;
            for (const auto& [k2, v2] : ys) {
                if (py_eq(k2, k) && py_eq(v2, v)) {
                    found = true;
                    break;
                }
            }
            if (!found) return false;
        }
        return true;
    }
    if (ta == Tag::Complex || tb == Tag::Complex) {
        auto ca = complex_view(a);
        auto cb = complex_view(b);
        // If either side has no complex view, control falls through to the exact step and then to
        // false.
        if (ca && cb) return ca->re == cb->re && ca->im == cb->im;
    }
    if (ta == Tag::BigInt || tb == Tag::BigInt || ta == Tag::Fraction || tb == Tag::Fraction) {
        // A failed exact comparison counts as not equal, so equality never reports an error.
        auto r = exact_cmp(a, b);
        return r.ok() && r.value() == Ordering::Equal;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Orderings
// ---------------------------------------------------------------------------

Ordering mpf_cmp(const PyValue& a, const PyValue& b) {
    std::optional<MpfFloat> x = to_mpf(a);
    // The left side is converted first. A missing conversion or a NaN makes the pair Unordered
    // before the right side is converted.
    if (!x || mpfr_nan_p(x->get())) return Ordering::Unordered;
    std::optional<MpfFloat> y = to_mpf(b);
    if (!y || mpfr_nan_p(y->get())) return Ordering::Unordered;
    const int c = mpfr_cmp(x->get(), y->get());
    return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal);
}

Result<Ordering> exact_cmp(const PyValue& a, const PyValue& b) {
    // An infinite float has no exact rational value, so it is settled here. For example, a big int
    // against +inf is Less, and against -inf Greater.
    if (is_float_inf(b, true)) return Ordering::Less;
    if (is_float_inf(b, false)) return Ordering::Greater;
    if (is_float_inf(a, true)) return Ordering::Greater;
    if (is_float_inf(a, false)) return Ordering::Less;
    QV_TRY(auto qa, exact_side(a));
    QV_TRY(auto qb, exact_side(b));
    if (!qa || !qb) return Ordering::Unordered;
    int c = cmp(*qa, *qb);
    return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal);
}

// A three-way comparison that reports an error for a NaN or for types with no order. Int-like
// pairs, mpf, exact types, strings, sequences and plain numbers are tried in that order.
// Expressions go through float values.
Result<Ordering> py_cmp(const PyValue& a, const PyValue& b) {
    const Tag ta = a.tag();
    const Tag tb = b.tag();
    if (is_int_like(ta) && is_int_like(tb)) return order_of_values(int_of(a), int_of(b));
    if (ta == Tag::Mpf || tb == Tag::Mpf) {
        Ordering o = mpf_cmp(a, b);
        if (o == Ordering::Unordered) return err_unsupported("nan or not a number");
        return o;
    }
    if (ta != Tag::Expr && tb != Tag::Expr) {
        if (ta == Tag::BigInt || tb == Tag::BigInt || ta == Tag::Fraction || tb == Tag::Fraction) {
            QV_TRY(Ordering o, exact_cmp(a, b));
            if (o == Ordering::Unordered) return err_nan();
            return o;
        }
        if (!is_small_number(ta) || !is_small_number(tb)) {
            if (ta == Tag::Str && tb == Tag::Str) {
                const std::string& x = str_of(a);
                const std::string& y = str_of(b);
                size_t n = std::min(x.size(), y.size());
                // Strings order bytewise over the common prefix and then by length, so "ab" <
                // "abc". The zero-length case skips memcmp.
                int c = n == 0 ? 0 : std::memcmp(x.data(), y.data(), n);
                if (c != 0) return c < 0 ? Ordering::Less : Ordering::Greater;
                return order_of_values(x.size(), y.size());
            }
            if ((ta == Tag::List && tb == Tag::List) || (ta == Tag::Tuple && tb == Tag::Tuple)) {
                QV_TRY(ValueVec xs, py_to_vec(a));
                QV_TRY(ValueVec ys, py_to_vec(b));
                size_t n = std::min(xs.size(), ys.size());
                for (size_t i = 0; i < n; ++i)
                    if (!py_eq(xs[i], ys[i])) return py_cmp(xs[i], ys[i]);
                return order_of_values(xs.size(), ys.size());
            }
            return err_not_ordered();
        }
        double x = small_to_f64(a);
        double y = small_to_f64(b);
        if (std::isnan(x) || std::isnan(y)) return err_nan();
        return order_of(x, y);
    }
    // An expression on either side: compared by float values.
    QV_TRY(F64Pair p, both_f64(a, b));
    if (std::isnan(p.a) || std::isnan(p.b)) return err_nan();
    return order_of(p.a, p.b);
}

Result<bool> py_lt_general(const PyValue& a, const PyValue& b) {
    // One unit of work is charged before any comparison. A spent budget returns its error without
    // reading the operands.
    if (auto charge = work_tick(); !charge.ok()) [[unlikely]] return charge_failure(charge);
    const Tag ta = a.tag();
    const Tag tb = b.tag();
    if (ta == Tag::Float && tb == Tag::Float) return a.as_float() < b.as_float();
    if (ta == Tag::Set) {
        if (tb != Tag::Set) return err_order_operand("<");
        // Sets order by inclusion, so < means a proper subset: {1} < {1, 2} holds, while {1, 2} <
        // {1, 2} does not.
        return is_subset(a, b) && !is_subset(b, a);
    }
    if (tb == Tag::Set) return err_order_operand("<");
    // An Unordered mpf result, from NaN for instance, gives false here rather than py_cmp's error.
    if (ta == Tag::Mpf || tb == Tag::Mpf) return mpf_cmp(a, b) == Ordering::Less;
    // A float mixed with an int or bool compares as doubles directly, so a NaN yields false
    // instead of the error py_cmp would report.
    if (is_small_number(ta) && is_small_number(tb) && (ta == Tag::Float || tb == Tag::Float))
        return small_to_f64(a) < small_to_f64(b);
    QV_TRY(Ordering o, py_cmp(a, b));
    return o == Ordering::Less;
}

Result<bool> py_le_general(const PyValue& a, const PyValue& b) {
    if (auto charge = work_tick(); !charge.ok()) [[unlikely]] return charge_failure(charge);
    const Tag ta = a.tag();
    const Tag tb = b.tag();
    if (ta == Tag::Float && tb == Tag::Float) return a.as_float() <= b.as_float();
    if (ta == Tag::Set) {
        if (tb != Tag::Set) return err_order_operand("<=");
        // For sets, <= is plain inclusion, so equal sets give true.
        return is_subset(a, b);
    }
    if (tb == Tag::Set) return err_order_operand("<=");
    auto double_road = [](Tag t) { return is_small_number(t) || t == Tag::Mpf; };
    if (double_road(ta) && double_road(tb) &&
        (ta == Tag::Float || tb == Tag::Float || ta == Tag::Mpf || tb == Tag::Mpf)) {
        // An mpf is compared by its nearest double here.
        QV_TRY(F64Pair p, both_f64(a, b));
        // A NaN on either side gives false here, with no error.
        return p.a <= p.b;
    }
    QV_TRY(Ordering o, py_cmp(a, b));
    // Equal and Less both count as <=. Errors from py_cmp are passed on.
    return o != Ordering::Greater;
}

// ---------------------------------------------------------------------------
// Membership, min and max
// ---------------------------------------------------------------------------

Result<bool> py_contains(const PyValue& container, const PyValue& item) {
    switch (container.tag()) {
        case Tag::Str: {
            if (!item.is(Tag::Str)) return err_type("a str is required");
            // Substring search, so an empty item string is found in any string.
            return str_of(container).find(str_of(item)) != std::string::npos;
        }
        case Tag::Dict: {
            // Membership in a dict looks at the keys only, using py_eq.
            BorrowRead r(container.dict()->borrow);
            for (const auto& kv : container.dict()->items)
                if (py_eq(kv.first, item)) return true;
            return false;
        }
        case Tag::List:
        case Tag::Set: {
            BorrowRead r(container.seq()->borrow);
            return contains_equal(container.seq()->items, item);
        }
        // Tuples are read without a borrow, unlike lists and sets.
        case Tag::Tuple: return contains_equal(container.seq()->items, item);
        default: {
            // Any other container is converted to a vector first; a failed conversion returns its
            // error.
            QV_TRY(ValueVec items, py_to_vec(container));
            return contains_equal(items, item);
        }
    }
}

PyResult py_min_max(std::span<const PyValue> args, bool is_max) {
    ValueVec candidates;
    // A single argument is read as an iterable of candidates, while two or more are the candidates
    // themselves.
    if (args.size() == 1) {
        QV_TRY(ValueVec items, py_to_vec(args[0]));
        candidates = std::move(items);
    } else {
        candidates.assign(args.begin(), args.end());
    }
    if (candidates.empty()) return err_value("min() arg is an empty sequence");
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i) {
        // The best candidate is replaced only on a strict py_lt, so among equal candidates the
        // first is kept: max(1, 1.0) returns the int 1. The first comparison error stops the
        // search.
        Result<bool> better =
            is_max ? py_lt(candidates[best], candidates[i]) : py_lt(candidates[i], candidates[best]);
        if (!better.ok()) return better.take_error();
        if (better.value()) best = i;
    }
    return std::move(candidates[best]);
}

}  // namespace qv
