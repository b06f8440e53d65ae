// Subscripts, iteration, in-place += on lists, calls and method calls.
#include "py_subscript.hpp"

#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_repr.hpp"
#include "pyre.hpp"
#include "pysym.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace qv {

namespace {

// A UTF-8 continuation byte (10xxxxxx).
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

int64_t code_point_count(const std::string& s) {
    int64_t n = 0;
    for (unsigned char c : s) n += is_continuation(c) ? 0 : 1;
    return n;
}

// The position a str, list or tuple subscript names: a bool or an int.
Result<int64_t> sequence_key(const PyValue& key) {
    switch (key.tag()) {
        case Tag::Bool: return int64_t{key.as_bool() ? 1 : 0};
        case Tag::Int: return key.as_int();
        case Tag::BigInt: return err_unsupported("an integer beyond 64 bits");
        default: return err_type("an integer is required");
    }
}

// key counted from the end when negative; nothing when out of [0, length).
std::optional<size_t> resolve_position(int64_t key, int64_t length) {
    // Both operands are in range, so the sum cannot overflow: key < 0 <= length.
    int64_t i = key < 0 ? key + length : key;
    if (i < 0 || i >= length) return std::nullopt;
    return static_cast<size_t>(i);
}

PyResult str_item(const std::string& s, int64_t key) {
    int64_t i = key;
    if (i < 0) {
        i += code_point_count(s);
        if (i < 0) return err_index();
    }
    // Find the byte offset of the i-th code point.
    const size_t n = s.size();
    int64_t seen = -1;
    size_t start = n;
    for (size_t b = 0; b < n; ++b) {
        if (is_continuation(static_cast<unsigned char>(s[b]))) continue;
        if (++seen == i) {
            start = b;
            break;
        }
    }
    if (start == n) return err_index();
    size_t end = start + 1;
    while (end < n && is_continuation(static_cast<unsigned char>(s[end]))) ++end;
    return str_value(std::string_view(s).substr(start, end - start));
}

PyResult seq_item(const PyValue& x, int64_t key) {
    SeqObj* seq = x.seq();
    BorrowRead read(seq->borrow);
    auto pos = resolve_position(key, static_cast<int64_t>(seq->items.size()));
    if (!pos) return err_index();
    return seq->items[*pos];
}

PyResult dict_item(const PyValue& x, const PyValue& key) {
    {
        DictObj* d = x.dict();
        BorrowRead read(d->borrow);
        for (const auto& kv : d->items)
            if (py_eq(kv.first, key)) return kv.second;
    }
    return err_key(py_repr(key));
}

std::string method_message(std::string_view prefix, std::string_view name, std::string_view suffix = {}) {
    std::string msg;
    msg.reserve(prefix.size() + name.size() + suffix.size());
    msg.append(prefix).append(name).append(suffix);
    return msg;
}

}  // namespace

PyResult py_getitem(const PyValue& x, const PyValue& key) {
    switch (x.tag()) {
        case Tag::Str:
        case Tag::List:
        case Tag::Tuple: {
            QV_TRY(int64_t k, sequence_key(key));
            if (x.is(Tag::Str)) return str_item(str_of(x), k);
            return seq_item(x, k);
        }
        case Tag::Dict: return dict_item(x, key);
        case Tag::Match: return match_group(*x.match(), key);
        default: return err_type("object is not subscriptable");
    }
}

Result<PyIter> py_iter(const PyValue& x) {
    PyIter it;
    if (x.is(Tag::List)) {
        it.form = PyIter::Form::Live;
        it.list = x;
        return it;
    }
    QV_TRY(it.items, py_to_vec(x));
    it.form = PyIter::Form::Snapshot;
    return it;
}

std::optional<PyValue> py_iter_next(PyIter& it) {
    if (it.form == PyIter::Form::Snapshot) {
        if (it.pos < 0 || static_cast<uint64_t>(it.pos) >= it.items.size()) return std::nullopt;
        return std::move(it.items[static_cast<size_t>(it.pos++)]);
    }
    if (!it.list.is(Tag::List)) return std::nullopt;
    std::optional<PyValue> out;
    {
        SeqObj* seq = it.list.seq();
        BorrowRead read(seq->borrow);
        if (it.pos >= 0 && static_cast<uint64_t>(it.pos) < seq->items.size())
            out = seq->items[static_cast<size_t>(it.pos)];
    }
    // The position advances whether or not an item was there.
    if (it.pos < INT64_MAX) ++it.pos;
    return out;
}

Result<UnpackItems> unpack_items(const PyValue& x) {
    UnpackItems st;
    QV_TRY(st.it, py_iter(x));
    return st;
}

std::optional<ValueVec> unpack_items_next(UnpackItems& st) {
    if (st.stopped) return std::nullopt;
    std::optional<PyValue> item = py_iter_next(st.it);
    if (!item) {
        st.stopped = true;
        st.it = PyIter{};
        return std::nullopt;
    }
    auto elems = py_to_vec(*item);
    if (!elems.ok()) {
        st.error = elems.take_error();
        st.stopped = true;
        st.it = PyIter{};
        return std::nullopt;
    }
    return elems.take();
}

PyResult py_iadd(const PyValue& x, const PyValue& y) {
    if (!x.is(Tag::List) || !(y.is(Tag::List) || y.is(Tag::Tuple))) return py_add(x, y);

    // The same storage cap as list concatenation: a result beyond it fails
    // with Overflow and leaves x unchanged instead of exhausting memory.
    constexpr size_t max_items = static_cast<size_t>(kMaxSequenceBytes) / sizeof(PyValue);
    // The result is x itself; take the reference before x's storage moves
    // (x may be a reference to one of its own items).
    PyValue result = x;
    SeqObj* dst = result.seq();
    SeqObj* src = y.seq();
    if (dst == src) {
        // x += x: the items to append are x's own, taken before x grows.
        BorrowWrite write(dst->borrow);
        const size_t n = dst->items.size();
        if (n > max_items / 2) return err_overflow();
        dst->items.reserve(2 * n);
        for (size_t i = 0; i < n; ++i) dst->items.push_back(dst->items[i]);
        return result;
    }
    // Distinct payloads: y is read while x is written, which is the same as
    // copying y's items first.
    BorrowRead read(src->borrow);
    BorrowWrite write(dst->borrow);
    const size_t n = dst->items.size();
    const size_t m = src->items.size();
    if (m > max_items || n > max_items - m) return err_overflow();
    dst->items.reserve(n + m);
    for (const PyValue& v : src->items) dst->items.push_back(v);
    return result;
}

PyResult py_call(const PyValue& f, const PyValue& argument) {
    if (!f.is(Tag::Function)) return err_type("object is not callable");
    // A float argument to a function that has a float kernel: no values
    // boxed along the way.
    if (const FuncObj* fn = f.func(); fn->float_fn != nullptr && argument.is(Tag::Float)) {
        if (double r = 0.0; fn->float_fn(fn->float_data, argument.as_float(), r)) return float_value(r);
    }
    // Hold the callable and the argument for the whole call, whatever the
    // call does to the containers the caller's references point into.
    const PyValue callee = f;
    const PyValue arg = argument;
    return callee.func()->fn(std::span<const PyValue>(&arg, 1));
}

PyResult py_call_method(const PyValue& x, std::string_view name) {
    switch (x.tag()) {
        case Tag::Dict:
            if (name == "items") return list_value(dict_items(x));
            return err_unsupported(method_message("method .", name));
        case Tag::Str: return err_unsupported(method_message("str.", name));
        case Tag::Set: return err_unsupported(method_message("method set.", name));
        case Tag::Pattern: return err_unsupported(method_message("re.", name));
        case Tag::Match: return re_match_method(*x.match(), name);
        case Tag::Expr: return err_unsupported(method_message("expression method .", name));
        case Tag::Poly:
            if (x.poly()->irrational)
                return err_unsupported(method_message("method .", name, " of a polynomial with irrational coefficients"));
            return err_unsupported(method_message("polynomial method .", name));
        default: return err_unsupported(method_message("method .", name));
    }
}

ValueVec dict_items(const PyValue& d) {
    DictObj* obj = d.dict();
    BorrowRead read(obj->borrow);
    ValueVec out;
    out.reserve(obj->items.size());
    for (const auto& kv : obj->items) {
        ValueVec pair;
        pair.reserve(2);
        pair.push_back(kv.first);
        pair.push_back(kv.second);
        out.push_back(tuple_from_vec(std::move(pair)));
    }
    return out;
}

}  // namespace qv
