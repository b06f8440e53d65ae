// compare_values: how far an output of the re-run lies from the first run's.
#include "builtin.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"

#include <cmath>
#include <limits>

namespace qv {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Magnitudes below this floor count as zero.
const PyValue k_floor = float_value(1e-15);

bool is_sequence(const PyValue& v) { return v.is(Tag::List) || v.is(Tag::Tuple); }
bool is_word(const PyValue& v) { return v.is(Tag::Bool) || v.is(Tag::Str); }

// A float conversion failure that means "no float form": +inf instead.
bool no_float_form(const PyError& e) {
    return e.kind == ErrKind::Value || e.kind == ErrKind::Type ||
           (e.kind == ErrKind::Other && e.message == "TypeError");
}

}  // namespace

// The same runtime operations in the same order as the number road of
// compare_values, without the conversions.
PyResult compare_floats_general(double x, double y) {
    QV_TRY(PyValue diff, py_sub(float_value(x), float_value(y)));
    const double d = std::fabs(diff.as_float());
    if (d == 0.0) return float_value(0.0);
    const PyValue abs_x = float_value(std::fabs(x));
    QV_TRY(bool x_tiny, py_lt(abs_x, k_floor));
    const PyValue abs_y = float_value(std::fabs(y));
    if (x_tiny) {
        QV_TRY(bool y_tiny, py_lt(abs_y, k_floor));
        if (y_tiny) return float_value(0.0);
    }
    // max(abs_x, abs_y)
    QV_TRY(bool y_larger, py_lt(abs_x, abs_y));
    return py_truediv(float_value(d), y_larger ? abs_y : abs_x);
}

PyResult compare_values(PyValue a, PyValue b) {
    if (a.is(Tag::Float) && b.is(Tag::Float)) return compare_floats(a.as_float(), b.as_float());

    // Sequences: element by element, the largest difference, at least 0.0.
    if (is_sequence(a) || is_sequence(b)) {
        if (!(is_sequence(a) && is_sequence(b))) return float_value(kInf);
        QV_TRY(PyValue len_a, py_len(a));
        QV_TRY(PyValue len_b, py_len(b));
        if (!py_eq(len_a, len_b)) return float_value(kInf);
        QV_TRY(ValueVec items_a, py_to_vec(a));
        QV_TRY(ValueVec items_b, py_to_vec(b));
        ValueVec differences;
        differences.reserve(items_a.size() + 1);
        for (std::size_t i = 0; i < items_a.size(); ++i) {
            QV_TRY(PyValue d, compare_values(std::move(items_a[i]), std::move(items_b[i])));
            differences.push_back(std::move(d));
        }
        // max(differences + [0.0]): the concatenation's work unit, then the
        // largest item as max() finds it, one comparison per item after the
        // first (a list beyond the storage cap takes the runtime's road).
        if (static_cast<int64_t>(differences.size() + 1) > kMaxSequenceBytes / static_cast<int64_t>(sizeof(PyValue))) {
            QV_TRY(PyValue all, py_add(list_value(std::move(differences)), list_value(ValueVec{float_value(0.0)})));
            return py_min_max(std::span<const PyValue>(&all, 1), true);
        }
        QV_CHECK(work_tick());
        if (differences.empty()) return float_value(0.0);  // max([0.0])
        differences.push_back(float_value(0.0));
        return py_min_max(differences, true);
    }

    // Words: equal or not.
    if (is_word(a) || is_word(b)) return float_value(py_eq(a, b) ? 0.0 : kInf);

    // Numbers.
    PyResult fa = py_float(a);
    if (!fa.ok()) {
        if (no_float_form(fa.error())) return float_value(kInf);
        return fa.take_error();
    }
    PyResult fb = py_float(b);
    if (!fb.ok()) {
        if (no_float_form(fb.error())) return float_value(kInf);
        return fb.take_error();
    }
    const PyValue& x = fa.value();
    const PyValue& y = fb.value();
    QV_TRY(PyValue diff, py_sub(x, y));
    QV_TRY(PyValue d, py_abs(diff));
    if (py_eq(d, int_value(0))) return float_value(0.0);
    QV_TRY(PyValue abs_x, py_abs(x));
    QV_TRY(bool x_tiny, py_lt(abs_x, k_floor));
    if (x_tiny) {
        QV_TRY(PyValue abs_y, py_abs(y));
        QV_TRY(bool y_tiny, py_lt(abs_y, k_floor));
        if (y_tiny) return float_value(0.0);
    }
    QV_TRY(PyValue abs_y, py_abs(y));
    const PyValue both[2] = {std::move(abs_x), std::move(abs_y)};
    QV_TRY(PyValue scale, py_min_max(both, true));
    return py_truediv(d, scale);
}

}  // namespace qv
