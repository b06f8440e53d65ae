// Output finishing: rounding of the outputs, snapping to zero, list building.
#include "builtin.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_subscript.hpp"
#include "pyfmt.hpp"
#include "pymath.hpp"

namespace qv {

PyResult finish_outputs(PyValue outputs) {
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
    for (const auto& [symbol, value] : pairs) items.emplace_back(str_value(symbol), value);
    return dict_value(std::move(items));
}

}  // namespace qv
