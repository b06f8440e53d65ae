// Input checks and the conduction-mode guards.
#include "builtin.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_repr.hpp"
#include "py_subscript.hpp"
#include "pyfmt.hpp"
#include "pymath.hpp"

#include <cmath>
#include <optional>
#include <span>
#include <string>

namespace qv {

const std::string_view k_ccm_guard_message =
    "the inductor current would reach zero: the converter is in discontinuous conduction "
    "(use the discontinuous-mode capability)";

namespace {

// The number test shared by the checks, as Python's `and` chain:
// isinstance(x, (int, float)) and not isinstance(x, bool) and math.isfinite(x).
Result<bool> finite_number(const PyValue& x) {
    // Floats and 64-bit ints answer directly; a big int goes through
    // math.isfinite, which fails for one beyond the double range.
    if (x.is(Tag::Float)) return std::isfinite(x.as_float());
    if (x.is(Tag::Int)) return true;
    if (!x.is(Tag::BigInt)) return false;
    QV_TRY(PyValue finite, math_call(MathFn::Isfinite, x));
    return py_truth(finite);
}

// "{names}{suffix}" as a text; the names text through format(names, "").
// Bodies pass a str, whose format cannot fail, so the message is made only
// when a check fails.
Result<std::string> check_message(const PyValue& names, std::string_view suffix) {
    QV_TRY(PyValue text, py_format(names, ""));
    std::string message = py_str(text);
    message += suffix;
    return message;
}

// One item of a group check: whether it passes (finite_number, then 0 < x
// or 0 <= x), or the runtime failure of the comparison.
Result<bool> item_passes(const PyValue& item, bool strict) {
    if (item.is(Tag::Float)) {
        // A float: finite, then 0 < x (or 0 <= x) as py_lt/py_le compare an
        // int with a float, with their one work unit.
        const double x = item.as_float();
        if (!std::isfinite(x)) return false;
        QV_CHECK(work_tick());
        return strict ? 0.0 < x : 0.0 <= x;
    }
    QV_TRY(bool condition, finite_number(item));
    if (!condition) return false;
    const PyValue zero = int_value(0);
    return strict ? py_lt(zero, item) : py_le(zero, item);
}

// The failure of a group check: a Value error with the check's message.
PyResult group_failure(const PyValue& names, std::string_view suffix) {
    QV_TRY(std::string message, check_message(names, suffix));
    return err_value(std::move(message));
}

// The message of a check with its names given as a text.
PyResult text_failure(std::string_view names, std::string_view suffix) {
    std::string message;
    message.reserve(names.size() + suffix.size());
    message += names;
    message += suffix;
    return err_value(std::move(message));
}

// One item of the group check with its names as a text.
PyResult check_item(std::string_view names, const PyValue& item, bool strict, std::string_view suffix) {
    if (item.is(Tag::Float)) {
        // item_passes of a float, in place: finite, then the comparison
        // with its work unit (work_tick makes the failure of a spent budget).
        const double x = item.as_float();
        if (!std::isfinite(x)) return text_failure(names, suffix);
        if (!work_try_tick()) QV_CHECK(work_tick());
        if (!(strict ? 0.0 < x : 0.0 <= x)) return text_failure(names, suffix);
        return none_value();
    }
    QV_TRY(bool passes, item_passes(item, strict));
    if (!passes) return text_failure(names, suffix);
    return none_value();
}

// The group check over values held in place, names as a text.
PyResult check_items(std::string_view names, std::span<const ValueRef> values, bool strict,
                     std::string_view suffix) {
    for (const ValueRef ref : values) QV_CHECK(check_item(names, *ref.value, strict, suffix));
    return none_value();
}

// Each item of values as a one-item group check.
PyResult check_each(std::string_view names, const PyValue& values, bool strict, std::string_view suffix) {
    // A list's items in place, in order: no check changes the list, so its
    // iterator would see the same items. Each item checked alone has the
    // outcome of the group check of all of them, item after item.
    if (values.is(Tag::List)) {
        for (const PyValue& item : values.seq()->items) QV_CHECK(check_item(names, item, strict, suffix));
        return none_value();
    }
    QV_TRY(PyIter walk, py_iter(values));
    while (std::optional<PyValue> item = py_iter_next(walk)) QV_CHECK(check_item(names, *item, strict, suffix));
    return none_value();
}

// The result of the unit-interval test of a value.
Result<bool> in_unit_interval(const PyValue& value) {
    QV_TRY(bool condition, finite_number(value));
    if (condition) {
        QV_TRY(condition, py_lt(int_value(0), value));
        if (condition) {
            QV_TRY(condition, py_lt(value, int_value(1)));
        }
    }
    return condition;
}

// The two group checks: every item a finite number with 0 < x (strict) or
// 0 <= x; the first failing item ends the check.
PyResult check_group(const PyValue& names, const PyValue& values, bool strict, std::string_view suffix) {
    if (values.is(Tag::Tuple)) {
        // A tuple never changes: its items are read in place.
        for (const PyValue& item : values.seq()->items) {
            QV_TRY(bool passes, item_passes(item, strict));
            if (!passes) return group_failure(names, suffix);
        }
        return none_value();
    }
    QV_TRY(PyIter walk, py_iter(values));
    while (std::optional<PyValue> item = py_iter_next(walk)) {
        QV_TRY(bool passes, item_passes(*item, strict));
        if (!passes) return group_failure(names, suffix);
    }
    return none_value();
}

}  // namespace

PyResult check_positive_inputs(const PyValue& names, const PyValue& values) {
    return check_group(names, values, true, " must be a positive number");
}

PyResult check_nonnegative(const PyValue& names, const PyValue& values) {
    return check_group(names, values, false, " must be zero or positive");
}

PyResult check_positive_items(std::string_view names, std::span<const ValueRef> values) {
    return check_items(names, values, true, " must be a positive number");
}

PyResult check_nonnegative_items(std::string_view names, std::span<const ValueRef> values) {
    return check_items(names, values, false, " must be zero or positive");
}

PyResult check_each_positive(std::string_view names, const PyValue& values) {
    return check_each(names, values, true, " must be a positive number");
}

PyResult check_each_nonnegative(std::string_view names, const PyValue& values) {
    return check_each(names, values, false, " must be zero or positive");
}

PyResult check_unit_interval(std::string_view names, const PyValue& value) {
    QV_TRY(bool condition, in_unit_interval(value));
    if (condition) return none_value();
    return text_failure(names, " must lie strictly between 0 and 1");
}

PyResult check_unit_interval(const PyValue& names, const PyValue& value) {
    QV_TRY(bool condition, in_unit_interval(value));
    if (condition) return none_value();
    QV_TRY(std::string message, check_message(names, " must lie strictly between 0 and 1"));
    return err_value(std::move(message));
}

PyResult require(const PyValue& condition, const PyValue& message) {
    if (py_truth(condition)) return none_value();
    return err_value(py_str(message));
}

PyResult require_failure(std::string_view message) { return err_value(std::string(message)); }

PyResult check_ccm(const PyValue& valley, const PyValue& scale) {
    QV_TRY(PyValue threshold, py_mul(k_f1e_12, scale));
    QV_TRY(bool above, py_lt(threshold, valley));
    return require(above, k_ccm_guard_message);
}

PyResult dcm_common(const PyValue& Vin, const PyValue& L, const PyValue& fs, const PyValue& R,
                    const PyValue& D) {
    QV_CHECK(check_positive_inputs("Vin, L, fs and R", {Vin, L, fs, R}));
    QV_CHECK(check_unit_interval("the duty cycle D", D));
    // K = ((2.0 L) fs) / R
    QV_TRY(PyValue two_l, py_mul(k_f2, L));
    QV_TRY(PyValue two_l_fs, py_mul(two_l, fs));
    return py_truediv(two_l_fs, R);
}

}  // namespace qv
