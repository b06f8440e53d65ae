// Values, failures and their release.
#include "py_value.hpp"

#include "py_convert.hpp"

#include <unicode/uchar.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace qv {

// Called by the unique_ptr inside Result when a failed Result is destroyed; it frees the PyError
// that new_error put on the heap.
void PyErrorDelete::operator()(PyError* e) const noexcept { delete e; }
// Moves the failure onto the heap, so a Result holds only a pointer to it, and that pointer is
// null on success.
PyError* new_error(PyError&& e) { return new PyError(std::move(e)); }

// Value, Type, Key, Unsupported and Other take a message. ZeroDivision, Overflow and Index are
// built with an empty one, and kind_has_message treats them as having none.
PyError err_value(std::string msg) { return PyError{ErrKind::Value, std::move(msg)}; }
PyError err_zero_division() { return PyError{ErrKind::ZeroDivision, {}}; }
PyError err_overflow() { return PyError{ErrKind::Overflow, {}}; }
PyError err_type(std::string msg) { return PyError{ErrKind::Type, std::move(msg)}; }
PyError err_key(std::string msg) { return PyError{ErrKind::Key, std::move(msg)}; }
PyError err_index() { return PyError{ErrKind::Index, {}}; }
PyError err_unsupported(std::string msg) { return PyError{ErrKind::Unsupported, std::move(msg)}; }
PyError err_other(std::string msg) { return PyError{ErrKind::Other, std::move(msg)}; }
// Only the kind is Unsupported, so a spent budget prints as Unsupported("work limit"). work_tick
// also sets work_cells.work_limit_hit before returning it.
PyError err_work_limit() { return err_unsupported("work limit"); }

// The switch names every enumerator.
const char* err_kind_name(ErrKind k) {
    switch (k) {
        case ErrKind::Value: return "Value";
        case ErrKind::ZeroDivision: return "ZeroDivision";
        case ErrKind::Overflow: return "Overflow";
        case ErrKind::Type: return "Type";
        case ErrKind::Key: return "Key";
        case ErrKind::Index: return "Index";
        case ErrKind::Unsupported: return "Unsupported";
        case ErrKind::Other: return "Other";
    }
    // Reached only for a byte outside the enum's enumerators.
    return "Other";
}

// Exactly the kinds whose err_* makers take a message. For the rest, error_diagnostic prints the
// bare kind name, for example "Index".
static bool kind_has_message(ErrKind k) {
    return k == ErrKind::Value || k == ErrKind::Type || k == ErrKind::Key || k == ErrKind::Unsupported ||
           k == ErrKind::Other;
}

namespace {

// Characters written as themselves inside a debug quote: everything but
// controls, format characters, unassigned and private-use code points,
// surrogates and separators other than the plain space.
bool debug_printable(char32_t c) {
    // The plain space is a U_SPACE_SEPARATOR, so it has to be accepted here, before the switch
    // rejects every separator.
    if (c == U' ') return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UNASSIGNED:
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return false;
        default:
            return true;
    }
}

}  // namespace

std::string debug_quote(std::string_view utf8) {
    std::string out = "\"";
    for (char32_t c : chars_of(utf8)) {
        switch (c) {
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            case U'\t': out += "\\t"; break;
            case U'\0': out += "\\0"; break;
            default:
                if (debug_printable(c)) {
                    out += encode_code_points(std::u32string_view(&c, 1));
                } else {
                    char buf[16];
                    // Lowercase hex with no padding. A 32-bit value has at most 8 hex digits, so
                    // the 16-byte buffer always holds it and ec is not examined.
                    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(c), 16);
                    (void)ec;
                    out += "\\u{";
                    out.append(buf, end);
                    out += "}";
                }
        }
    }
    out += "\"";
    return out;
}

// err_type("x") gives Type("x") with the message debug-quoted; err_overflow() gives just Overflow.
std::string error_diagnostic(const PyError& e) {
    std::string out = err_kind_name(e.kind);
    if (!kind_has_message(e.kind)) return out;
    out += "(";
    out += debug_quote(e.message);
    out += ")";
    return out;
}

// retain calls this when the count is already UINT32_MAX. Wrapping to 0 would let a later release
// free a payload that is still referenced.
void PyValue::refcount_overflow() {
    std::fputs("fatal: reference count overflow\n", stderr);
    std::abort();
}

// BorrowRead and BorrowWrite call this on a clash: a read while a write is held, or a write while
// any borrow is held.
void borrow_conflict() {
    std::fputs("fatal: container borrowed while being changed\n", stderr);
    std::abort();
}

namespace {

// The thread's released dicts kept for dict_with_room: small ones only, and
// only a few, so that storage is not hoarded. The list is plain thread
// storage (no destructor, so reading it costs nothing extra); the first dict
// kept arms a thread-exit release that frees the kept dicts and closes the
// list, so that a dict released later in the thread's exit is freed at once.
constexpr std::size_t kKeptDicts = 16;

// dicts[0, count) are the kept dicts. armed is set once the thread-exit release is registered.
// closed is set after that release has run, so later dicts are deleted.
struct KeptDicts {
    std::array<DictObj*, kKeptDicts> dicts{};
    std::size_t count = 0;
    bool armed = false;
    bool closed = false;
};

// Being constinit, it is zero-initialised with no first-use guard, and it has no destructor to
// register.
thread_local constinit KeptDicts kept_dicts{};

struct KeptDictsRelease {
    // Runs at this thread's exit. closed makes release_dict delete any dict released after this
    // point.
    ~KeptDictsRelease() {
        KeptDicts& kept = kept_dicts;
        for (std::size_t i = 0; i < kept.count; ++i) delete kept.dicts[i];
        kept.count = 0;
        kept.closed = true;
    }
};

// Frees a dict whose items are all released, or keeps it for reuse.
void release_dict(DictObj* d) {
    KeptDicts& kept = kept_dicts;
    // A dict is deleted outright when the list is full, after thread exit, or when its storage
    // exceeds kDictRecycleRoom (32) pairs. For example, a dict with capacity 64 is never kept.
    if (kept.count == kKeptDicts || kept.closed || d->items.capacity() > kDictRecycleRoom) {
        delete d;
        return;
    }
    if (!kept.armed) {
        // A function-local thread_local is constructed the first time this line runs on the
        // thread, which registers its destructor for the thread's exit. armed skips this branch
        // afterwards.
        thread_local KeptDictsRelease release;
        (void)release;
        kept.armed = true;
    }
    // destroy has already dropped every pair; clear sets the size to 0 and keeps the capacity for
    // reuse.
    d->items.clear();
    kept.dicts[kept.count++] = d;
}

}  // namespace

// Takes the most recently kept dict first.
PyValue dict_with_room(std::size_t capacity) {
    KeptDicts& kept = kept_dicts;
    DictObj* d;
    if (kept.count > 0) {
        d = kept.dicts[--kept.count];
        // A kept dict still carries its state from release (refs 0), so the count and the borrow
        // state are reset here. reserve reallocates only when capacity exceeds the kept room.
        d->head.refs = 1;
        d->borrow.state = 0;
    } else {
        d = new DictObj{};
    }
    d->items.reserve(capacity);
    return PyValue::adopt(Tag::Dict, d);
}

// Runs when release brings the count to 0. Releasing items may in turn destroy nested payloads.
void PyValue::destroy() noexcept {
    switch (tag_) {
        case Tag::BigInt: delete u_.big; break;
        case Tag::Fraction: delete u_.frac; break;
        case Tag::Str: delete u_.str; break;
        case Tag::List:
        case Tag::Tuple:
        case Tag::Set: {
            // Release items in order, then the storage.
            SeqObj* s = u_.seq;
            for (auto& it : s->items) it.drop();
            delete s;
            break;
        }
        case Tag::Dict: {
            DictObj* d = u_.dict;
            for (auto& kv : d->items) {
                kv.first.drop();
                kv.second.drop();
            }
            // A dict goes to release_dict rather than delete, so its storage may be reused by
            // dict_with_room.
            release_dict(d);
            break;
        }
        case Tag::Function: delete u_.func; break;
        case Tag::Pattern: payload_free(u_.pattern); break;
        case Tag::Match: payload_free(u_.match); break;
        case Tag::Expr: payload_free(u_.expr); break;
        case Tag::Poly: payload_free(u_.poly); break;
        case Tag::Mpf: payload_free(u_.mpf); break;
        default: break;
    }
    // Marks the value as holding no payload, so a later release or destructor does nothing.
    tag_ = Tag::None;
}

// Each payload starts with HeapHead refs = 1, the one reference that adopt takes over.
PyValue str_value(std::string_view utf8) { return PyValue::adopt(Tag::Str, new StrObj{{}, std::string(utf8)}); }
PyValue str_value_owned(std::string&& utf8) { return PyValue::adopt(Tag::Str, new StrObj{{}, std::move(utf8)}); }
PyValue list_value(ValueVec items) { return PyValue::adopt(Tag::List, new SeqObj{{}, {}, std::move(items)}); }
PyValue tuple_from_vec(ValueVec items) { return PyValue::adopt(Tag::Tuple, new SeqObj{{}, {}, std::move(items)}); }
PyValue set_from_vec_unchecked(ValueVec items) {
    return PyValue::adopt(Tag::Set, new SeqObj{{}, {}, std::move(items)});
}
PyValue dict_value(PairVec pairs) { return PyValue::adopt(Tag::Dict, new DictObj{{}, {}, std::move(pairs)}); }
PyValue float_list_value(std::span<const double> xs) {
    ValueVec v;
    v.reserve(xs.size());
    for (double x : xs) v.push_back(float_value(x));
    return list_value(std::move(v));
}
PyValue function_value(Callable fn) { return PyValue::adopt(Tag::Function, new FuncObj{{}, std::move(fn)}); }

PyValue function_value(Callable fn, FloatKernel float_fn, const std::array<double, 4>& float_data) {
    return PyValue::adopt(Tag::Function, new FuncObj{{}, std::move(fn), float_fn, float_data});
}
PyValue bigint_value_unchecked(ExactInt v) { return PyValue::adopt(Tag::BigInt, new BigIntObj{{}, std::move(v)}); }
PyValue fraction_value(ExactRational q) { return PyValue::adopt(Tag::Fraction, new FractionObj{{}, std::move(q)}); }

// Int and BigInt both name "int", because the split between them is only a storage choice.
const char* type_name(const PyValue& v) {
    switch (v.tag()) {
        case Tag::None: return "NoneType";
        case Tag::Bool: return "bool";
        case Tag::Int:
        case Tag::BigInt: return "int";
        case Tag::Float: return "float";
        case Tag::Complex: return "complex";
        case Tag::Fraction: return "Fraction";
        case Tag::Str: return "str";
        case Tag::List: return "list";
        case Tag::Tuple: return "tuple";
        case Tag::Dict: return "dict";
        case Tag::Set: return "set";
        case Tag::Function: return "function";
        case Tag::Pattern: return "re.Pattern";
        case Tag::Match: return "re.Match";
        case Tag::Expr: return "Expr";
        case Tag::Poly: return "Poly";
        case Tag::Mpf: return "mpf";
    }
    return "object";
}

// Truth of the symbolic and multi-precision kinds, provided by their modules.
bool expr_truth(const Expr* e);
bool poly_truth(const Poly* p);
bool mpf_truth(const Mpf* m);

// BigInt is always true: its normal form never fits 64 bits, so it is never zero. For Complex,
// -0.0 == 0.0, so 0j and -0j are both false.
bool py_truth(const PyValue& v) {
    switch (v.tag()) {
        case Tag::None: return false;
        case Tag::Bool: return v.as_bool();
        case Tag::Int: return v.as_int() != 0;
        case Tag::BigInt: return true;
        case Tag::Float: return v.as_float() != 0.0;
        case Tag::Complex: {
            Complex c = v.as_complex();
            return !(c.re == 0.0 && c.im == 0.0);
        }
        case Tag::Fraction: return sgn(v.frac()->v.get_num()) != 0;
        case Tag::Str: return !v.str()->s.empty();
        case Tag::List:
        case Tag::Tuple:
        case Tag::Set: {
            // Takes a read borrow, so asking the truth of a list while it is being written stops
            // the program.
            BorrowRead r(v.seq()->borrow);
            return !v.seq()->items.empty();
        }
        case Tag::Dict: {
            BorrowRead r(v.dict()->borrow);
            return !v.dict()->items.empty();
        }
        case Tag::Poly: return poly_truth(v.poly());
        case Tag::Expr: return expr_truth(v.expr());
        case Tag::Mpf: return mpf_truth(v.mpf());
        case Tag::Function:
        case Tag::Pattern:
        case Tag::Match: return true;
    }
    return true;
}

}  // namespace qv
