// Equality, ordering and membership: ==, <, <=, `in`, min() and max().
//
// Equality never fails and charges no work; it is how dict keys, set items
// and members are found (a linear scan, no hashing). The orderings charge one
// unit of work as their first step and can fail. There is no greater-than:
// a > b is py_lt(b, a) and a >= b is py_le(b, a).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "py_value.hpp"

namespace qv {

// Result of an ordering. py_cmp gives only Less, Equal or Greater;
// exact_cmp and mpf_cmp may also give Unordered (a NaN is involved).
enum class Ordering : int8_t { Less = -1, Equal = 0, Greater = 1, Unordered = 2 };

// a == b. Never fails, charges no work.
bool py_eq(const PyValue& a, const PyValue& b);

// a < b and a <= b in full: one unit of work first, then every road.
Result<bool> py_lt_general(const PyValue& a, const PyValue& b);
Result<bool> py_le_general(const PyValue& a, const PyValue& b);

// a < b. Charges one unit of work first. Two floats with room in the budget
// are compared in line; every other case is py_lt_general (same result and
// work either way).
[[gnu::always_inline]] inline Result<bool> py_lt(const PyValue& a, const PyValue& b) {
    if (a.is(Tag::Float) && b.is(Tag::Float) && work_try_tick()) [[likely]] return a.as_float() < b.as_float();
    return py_lt_general(a, b);
}

// a <= b. Charges one unit of work first; two floats in line as for py_lt.
[[gnu::always_inline]] inline Result<bool> py_le(const PyValue& a, const PyValue& b) {
    if (a.is(Tag::Float) && b.is(Tag::Float) && work_try_tick()) [[likely]] return a.as_float() <= b.as_float();
    return py_le_general(a, b);
}

// item in container: substring of a str, key of a dict, else an item of
// list(container).
Result<bool> py_contains(const PyValue& container, const PyValue& item);

// The general ordering behind py_lt and py_le (charges nothing itself).
Result<Ordering> py_cmp(const PyValue& a, const PyValue& b);

// min() (is_max false) or max() (is_max true) of one iterable argument or of
// two arguments. Each comparison goes through py_lt and charges one unit.
PyResult py_min_max(std::span<const PyValue> args, bool is_max);

// Exact ordering when a or b is a big int or a Fraction: floats are taken
// exactly, infinities order beyond every number, a NaN gives Unordered.
Result<Ordering> exact_cmp(const PyValue& a, const PyValue& b);

// Ordering of two values through their multi-precision views; Unordered when
// either has none or either is NaN.
Ordering mpf_cmp(const PyValue& a, const PyValue& b);

// Both values as signed 64-bit integers when each is a bool or an int.
std::optional<std::pair<int64_t, int64_t>> int_pair(const PyValue& a, const PyValue& b);

// Every item of set a is equal to some item of set b.
bool is_subset(const PyValue& a, const PyValue& b);

}  // namespace qv
