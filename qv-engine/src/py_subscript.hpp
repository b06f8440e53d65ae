// Subscripts, iteration, in-place += on lists, calls and method calls.
//
// Contents:
//   py_getitem          - x[key] for str, list, tuple, dict and match
//   PyIter              - the state of one for-loop over a value
//   py_iter             - start iterating a value
//   py_iter_next        - the next item, or nothing at the end
//   UnpackItems         - a walk that splits each item into its elements
//   unpack_items_next   - one step of that walk
//   py_iadd             - x += y (a list grows in place)
//   py_call             - f(argument) for a function value
//   py_call_method      - x.name() with no arguments (items of a dict)
//   dict_items          - a dict's (key, value) pairs as 2-tuples
#pragma once

#include "py_value.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// x[key]. A str, list or tuple takes a bool or int position (negative counts
// from the end); a dict finds the first key equal to key; a match selects a
// group. Failures: Index, Key (repr of the key), Type "an integer is
// required", Unsupported "an integer beyond 64 bits", Type "object is not
// subscriptable".
PyResult py_getitem(const PyValue& x, const PyValue& key);

// One iteration. A list is walked live (items appended during the loop are
// visited; the length is read again at every step); every other iterable is
// walked over a snapshot of its items taken when the loop began. Releasing the
// iterator releases the items not handed out, or its reference to the list.
struct PyIter {
    enum class Form : uint8_t { Live, Snapshot };
    Form form = Form::Snapshot;
    PyValue list;       // live: the list being walked (one reference)
    ValueVec items;     // snapshot: the items still owned by the iterator
    int64_t pos = 0;    // the next position
};

// Starts iterating x: live over a list, else over py_to_vec(x).
// Failure: Type "object is not iterable".
Result<PyIter> py_iter(const PyValue& x);

// The next item (a copy for a live list, the snapshot's own item otherwise),
// or nothing when the items are exhausted.
std::optional<PyValue> py_iter_next(PyIter& it);

// A walk over a sequence of items that turns each item into the list of its
// elements (py_to_vec). The walk stops at the first item that fails; `error`
// then holds that item's failure.
struct UnpackItems {
    PyIter it;
    std::optional<PyError> error;
    bool stopped = false;
};

// Starts an unpacking walk over the items of x (see py_iter).
Result<UnpackItems> unpack_items(const PyValue& x);

// The elements of the next item, or nothing at the end of the items or when
// an item fails (state.error then holds that failure, replacing any earlier
// one). After a stop every further call gives nothing.
std::optional<ValueVec> unpack_items_next(UnpackItems& state);

// x += y. A list x with a list or tuple y is extended in place by copies of
// y's items (x += x doubles x) and the result is x itself; no work is
// charged. Otherwise the result is py_add(x, y), a new value.
PyResult py_iadd(const PyValue& x, const PyValue& y);

// f(argument) for a function value: its callable gets a list holding the one
// argument. Failure: Type "object is not callable".
PyResult py_call(const PyValue& f, const PyValue& argument);

// x.name() with no arguments. Only items of a dict is provided; every other
// method fails with Unsupported, the message chosen by the kind of x.
PyResult py_call_method(const PyValue& x, std::string_view name);

// The (key, value) pairs of a dict (tag checked by the caller) as 2-tuples,
// copies, in insertion order.
ValueVec dict_items(const PyValue& d);

}  // namespace qv
