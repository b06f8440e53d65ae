// Output finishing: rounding of the outputs, snapping to zero, list building.
#include "builtin.hpp"
#include "num.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_subscript.hpp"
#include "pyfmt.hpp"
#include "pymath.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace qv {

namespace {

// round_output of a float, in place: zero to 0.0, non-finite unchanged,
// else rounded and then + 0.0 through the runtime (one work unit). Fails
// only when the work budget is spent.
[[gnu::always_inline]] inline Result<Unit> round_float_in_place(PyValue& v) {
    const double x = v.as_float();
    if (x == 0.0) {
        v = float_value(0.0);
    } else if (std::isfinite(x)) {
        // py_add of two floats in place: its work unit first, then the sum.
        QV_CHECK(work_tick());
        v = float_value(round_12_digits(x) + k_f0.as_float());
    }
    return Unit{};
}

PyResult round_float(double x) {
    PyValue v = float_value(x);
    QV_CHECK(round_float_in_place(v));
    return v;
}

// The output names as str values, one per thread and name: bodies pass the
// same literal names on every call. A name is an OutputName, whose bytes
// never change, so a slot is found by the text's address and length.
struct KeySlot {
    const char* data = nullptr;
    std::size_t size = 0;
    PyValue value;
};

constexpr std::size_t kKeySlots = 128;

bool slot_holds(const KeySlot& slot, std::string_view symbol) {
    return slot.data == symbol.data() && slot.size == symbol.size();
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
                if (kv.second.is(Tag::Float)) {
                    QV_CHECK(round_float_in_place(kv.second));
                    continue;
                }
                PyResult r = round_output(kv.second);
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
        // The items read in place (rounding changes no sequence), a float
        // item rounded as round_output rounds it.
        SeqObj* seq = v.seq();
        BorrowRead read(seq->borrow);
        ValueVec items;
        items.reserve(seq->items.size());
        for (const PyValue& item : seq->items) {
            QV_TRY(PyValue r, item.is(Tag::Float) ? round_float(item.as_float()) : round_output(item));
            items.push_back(std::move(r));
        }
        return list_value(std::move(items));
    }
    if (py_eq(v, int_value(0))) return float_value(0.0);
    QV_TRY(PyValue finite, math_call(MathFn::Isfinite, v));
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

PyValue output_dict(std::initializer_list<OutputPair> pairs) {
    PyValue dict = dict_with_room(pairs.size());
    PairVec& items = dict.dict()->items;
    for (const OutputPair& pair : pairs) items.emplace_back(output_key(pair.symbol), *pair.value);
    return dict;
}

}  // namespace qv
