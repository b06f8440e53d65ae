// The runtime value, its failures and the per-thread work budget.
//
// PyValue is a one-byte tag plus a 16-byte payload. None, bool, int (64-bit),
// float and complex live in the value itself; every other kind holds one
// reference to a shared heap payload with a plain (non-atomic) intrusive
// reference count. Values never cross threads.
//
// Contents:
//   Tag, ErrKind, PyError, Result<T>, PyResult      - values and failures
//   HeapHead and the payload records                - shared payloads
//   PyValue                                         - the value (RAII handle)
//   constructors: none_value .. dict_with_room      - making values
//   value_clone, type_name, py_truth                - basic queries
//   BorrowRead / BorrowWrite                        - container borrow guards
//   WorkCells, work_tick, work_try_tick             - the work budget
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

enum class ErrKind : uint8_t { Value, ZeroDivision, Overflow, Type, Key, Index, Unsupported, Other };

struct PyError {
    ErrKind kind = ErrKind::Other;
    std::string message;  // empty for ZeroDivision, Overflow and Index
};

PyError err_value(std::string msg);
PyError err_zero_division();
PyError err_overflow();
PyError err_type(std::string msg);
PyError err_key(std::string msg);
PyError err_index();
PyError err_unsupported(std::string msg);
PyError err_other(std::string msg);

// Kind name followed, for kinds with a message, by the message in parentheses
// as a debug quote: Type("object is not iterable").
std::string error_diagnostic(const PyError& e);
// A text between double quotes with \" \\ \n \r \t \0 escaped and other
// unprintable characters written as \u{hex}.
std::string debug_quote(std::string_view utf8);
const char* err_kind_name(ErrKind k);

struct Unit {};

// Frees a failure held by a Result. Out of line, so that a Result's
// destructor stays small enough to be inlined everywhere.
struct PyErrorDelete {
    void operator()(PyError* e) const noexcept;
};
PyError* new_error(PyError&& e);

// A value or a failure. The failure lives out of line so that the success
// path carries only a null pointer.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T v) : val_(std::move(v)) {}  // NOLINT(implicit)
    Result(PyError e) : err_(new_error(std::move(e))) {}  // NOLINT(implicit)
    Result(Result&&) noexcept = default;
    Result& operator=(Result&&) noexcept = default;
    [[gnu::always_inline]] ~Result() = default;
    bool ok() const { return !err_; }
    explicit operator bool() const { return ok(); }
    T& value() { return val_; }
    const T& value() const { return val_; }
    T take() { return std::move(val_); }
    const PyError& error() const { return *err_; }
    PyError take_error() { return std::move(*err_); }

private:
    T val_{};
    std::unique_ptr<PyError, PyErrorDelete> err_;
};

// Propagate a failure: QV_TRY(auto x, py_add(a, b));
#define QV_CAT2_(a, b) a##b
#define QV_CAT_(a, b) QV_CAT2_(a, b)
#define QV_TRY_IMPL_(tmp, decl, expr)              \
    auto tmp = (expr);                             \
    if (!tmp.ok()) return tmp.take_error();        \
    decl = tmp.take()
#define QV_TRY(decl, expr) QV_TRY_IMPL_(QV_CAT_(qv_try_, __LINE__), decl, expr)
// Propagate a failure of a Result whose value is not needed.
#define QV_CHECK(expr)                                           \
    do {                                                         \
        auto qv_chk_ = (expr);                                   \
        if (!qv_chk_.ok()) return qv_chk_.take_error();          \
    } while (0)

// ---------------------------------------------------------------------------
// Tags and payloads
// ---------------------------------------------------------------------------

enum class Tag : uint8_t {
    None = 0,
    Bool = 1,
    Int = 2,
    BigInt = 3,
    Float = 4,
    Complex = 5,
    Fraction = 6,
    Str = 7,
    List = 8,
    Tuple = 9,
    Dict = 10,
    Set = 11,
    Function = 12,
    Pattern = 13,
    Match = 14,
    Expr = 15,
    Poly = 16,
    Mpf = 17,
};

// The platform's unbounded integer and exact rational.
using ExactInt = mpz_class;
using ExactRational = mpq_class;

// First member of every shared payload.
struct HeapHead {
    uint32_t refs = 1;
};

// Borrow state of a mutable container: 0 free, n > 0 read by n readers,
// -1 being written.
struct BorrowState {
    int32_t state = 0;
};

class PyValue;
using PyResult = Result<PyValue>;
using ValueVec = std::vector<PyValue>;
using PairVec = std::vector<std::pair<PyValue, PyValue>>;
using Callable = std::function<PyResult(std::span<const PyValue>)>;

struct BigIntObj;
struct FractionObj;
struct StrObj;
struct SeqObj;   // list, tuple and set
struct DictObj;
struct FuncObj;
// Payloads owned by their own modules (regex, symbolic, mpf).
struct RePattern;
struct ReMatch;
struct Expr;
struct Poly;
struct Mpf;

// Release functions for the payloads defined in other modules.
void payload_free(RePattern* p);
void payload_free(ReMatch* p);
void payload_free(Expr* p);
void payload_free(Poly* p);
void payload_free(Mpf* p);

struct Complex {
    double re;
    double im;
};

// ---------------------------------------------------------------------------
// PyValue
// ---------------------------------------------------------------------------

class PyValue {
public:
    PyValue() noexcept : tag_(Tag::None) { u_.i = 0; }
    PyValue(const PyValue& o) noexcept : tag_(o.tag_), u_(o.u_) { retain(); }
    PyValue(PyValue&& o) noexcept : tag_(o.tag_), u_(o.u_) { o.tag_ = Tag::None; }
    PyValue& operator=(const PyValue& o) noexcept {
        if (this != &o) {
            PyValue tmp(o);
            swap(tmp);
        }
        return *this;
    }
    PyValue& operator=(PyValue&& o) noexcept {
        if (this != &o) {
            release();
            tag_ = o.tag_;
            u_ = o.u_;
            o.tag_ = Tag::None;
        }
        return *this;
    }
    ~PyValue() { release(); }
    void swap(PyValue& o) noexcept {
        std::swap(tag_, o.tag_);
        std::swap(u_, o.u_);
    }

    Tag tag() const { return tag_; }
    bool is(Tag t) const { return tag_ == t; }
    bool is_heap() const { return tag_ == Tag::BigInt || tag_ >= Tag::Fraction; }

    // Payload access; the caller checks the tag first.
    bool as_bool() const { return u_.b; }
    int64_t as_int() const { return u_.i; }
    double as_float() const { return u_.f; }
    Complex as_complex() const { return Complex{u_.c.re, u_.c.im}; }
    BigIntObj* big() const { return u_.big; }
    FractionObj* frac() const { return u_.frac; }
    StrObj* str() const { return u_.str; }
    SeqObj* seq() const { return u_.seq; }
    DictObj* dict() const { return u_.dict; }
    FuncObj* func() const { return u_.func; }
    RePattern* pattern() const { return u_.pattern; }
    ReMatch* match() const { return u_.match; }
    Expr* expr() const { return u_.expr; }
    Poly* poly() const { return u_.poly; }
    Mpf* mpf() const { return u_.mpf; }
    HeapHead* heap() const { return u_.heap; }
    uint32_t refcount() const { return is_heap() ? u_.heap->refs : 0; }

    // Raw makers; the constructors below are the public way in.
    static PyValue make_bool(bool b) { PyValue v; v.tag_ = Tag::Bool; v.u_.i = 0; v.u_.b = b; return v; }
    static PyValue make_int(int64_t i) { PyValue v; v.tag_ = Tag::Int; v.u_.i = i; return v; }
    static PyValue make_float(double f) { PyValue v; v.tag_ = Tag::Float; v.u_.f = f; return v; }
    static PyValue make_complex(double re, double im) {
        PyValue v; v.tag_ = Tag::Complex; v.u_.c.re = re; v.u_.c.im = im; return v;
    }
    // Takes over one reference to a heap payload whose first member is a HeapHead.
    static PyValue adopt(Tag t, void* payload) {
        PyValue v; v.tag_ = t; v.u_.heap = static_cast<HeapHead*>(payload); return v;
    }

private:
    void retain() noexcept {
        if (is_heap()) {
            if (u_.heap->refs == UINT32_MAX) refcount_overflow();
            ++u_.heap->refs;
        }
    }
    void release() noexcept {
        if (is_heap() && --u_.heap->refs == 0) destroy();
    }
    [[noreturn]] static void refcount_overflow();
    void destroy() noexcept;  // frees the payload, by tag
    // Gives up the held reference and becomes None.
    void drop() noexcept {
        release();
        tag_ = Tag::None;
    }

    Tag tag_;
    union U {
        bool b;
        int64_t i;
        double f;
        struct {
            double re, im;
        } c;
        HeapHead* heap;
        BigIntObj* big;
        FractionObj* frac;
        StrObj* str;
        SeqObj* seq;
        DictObj* dict;
        FuncObj* func;
        RePattern* pattern;
        ReMatch* match;
        Expr* expr;
        Poly* poly;
        Mpf* mpf;
    } u_;
};

static_assert(sizeof(PyValue) <= 24, "a PyValue is a tag plus at most 16 bytes");

struct BigIntObj {
    HeapHead head;
    ExactInt v;  // never fits a signed 64-bit integer (normal form)
};

struct FractionObj {
    HeapHead head;
    ExactRational v;  // in lowest terms, denominator positive
};

struct StrObj {
    HeapHead head;
    std::string s;  // UTF-8, immutable
};

struct SeqObj {
    HeapHead head;
    BorrowState borrow;
    ValueVec items;
};

struct DictObj {
    HeapHead head;
    BorrowState borrow;
    PairVec items;  // insertion order; keys matched with py_eq
};

// The same function on a plain float, for a callable that is one: true with
// the result of fn(float x) in `out` and its work already charged, or false
// when the call must take fn's road (a failure, another kind, a spent
// budget). `data` holds the floats the function was made with. (A bool and
// an out value rather than an optional double: the optional comes back
// through memory in two pieces, a stall on every call of a loop.)
using FloatKernel = bool (*)(const std::array<double, 4>& data, double x, double& out);

struct FuncObj {
    HeapHead head;
    Callable fn;
    FloatKernel float_fn = nullptr;
    std::array<double, 4> float_data{};
};

// ---------------------------------------------------------------------------
// Constructors
// ---------------------------------------------------------------------------

inline PyValue none_value() { return PyValue(); }
inline PyValue bool_value(bool b) { return PyValue::make_bool(b); }
inline PyValue int_value(int64_t i) { return PyValue::make_int(i); }
inline PyValue float_value(double f) { return PyValue::make_float(f); }
inline PyValue complex_value(double re, double im) { return PyValue::make_complex(re, im); }
PyValue str_value(std::string_view utf8);
PyValue str_value_owned(std::string&& utf8);
PyValue list_value(ValueVec items);
PyValue tuple_from_vec(ValueVec items);
PyValue set_from_vec_unchecked(ValueVec items);  // caller guarantees no two items equal
PyValue dict_value(PairVec pairs);
// An empty dict with room for `capacity` pairs, for a caller that fills its
// items at once. A dict released on this thread with room for at most
// kDictRecycleRoom pairs keeps its storage for the next such call.
PyValue dict_with_room(std::size_t capacity);
inline constexpr std::size_t kDictRecycleRoom = 32;
PyValue float_list_value(std::span<const double> xs);
PyValue function_value(Callable fn);
// A function value that also has a plain-float kernel (used by py_call for a
// float argument; it must give exactly what fn gives, work included).
PyValue function_value(Callable fn, FloatKernel float_fn, const std::array<double, 4>& float_data);
// A big int payload; the caller guarantees the value does not fit 64 bits.
// Use exact_to_value for the normal form.
PyValue bigint_value_unchecked(ExactInt v);
// A Fraction payload; the caller passes a canonical rational (never demoted).
PyValue fraction_value(ExactRational q);

inline PyValue value_clone(const PyValue& v) { return v; }

// Python's type(x).__name__.
const char* type_name(const PyValue& v);
// Python's truth value; never fails.
bool py_truth(const PyValue& v);

// Text view of a str value (tag checked by the caller).
inline const std::string& str_of(const PyValue& v);

// ---------------------------------------------------------------------------
// Container borrows: a read during a write, or a write during a read, of the
// same container is a program defect and stops the program.
// ---------------------------------------------------------------------------

[[noreturn]] void borrow_conflict();

class BorrowRead {
public:
    explicit BorrowRead(BorrowState& b) : b_(b) {
        if (b_.state < 0) borrow_conflict();
        ++b_.state;
    }
    ~BorrowRead() { --b_.state; }
    BorrowRead(const BorrowRead&) = delete;
    BorrowRead& operator=(const BorrowRead&) = delete;

private:
    BorrowState& b_;
};

class BorrowWrite {
public:
    explicit BorrowWrite(BorrowState& b) : b_(b) {
        if (b_.state != 0) borrow_conflict();
        b_.state = -1;
    }
    ~BorrowWrite() { b_.state = 0; }
    BorrowWrite(const BorrowWrite&) = delete;
    BorrowWrite& operator=(const BorrowWrite&) = delete;

private:
    BorrowState& b_;
};

// ---------------------------------------------------------------------------
// Work budget (per thread)
// ---------------------------------------------------------------------------

struct WorkCells {
    uint64_t work_count = 0;
    uint64_t work_limit = UINT64_MAX;
    bool work_limit_hit = false;
};

inline thread_local constinit WorkCells work_cells{};

PyError err_work_limit();

// Charges one unit. Ok, or Unsupported "work limit".
inline Result<Unit> work_tick() {
    WorkCells& w = work_cells;
    ++w.work_count;
    if (w.work_count <= w.work_limit) [[likely]] return Unit{};
    w.work_limit_hit = true;
    return err_work_limit();
}

// Charges one unit when the budget has room for it (as a work_tick that
// succeeds); false, charging nothing, otherwise (work_charge(1), cheaper).
inline bool work_try_tick() {
    WorkCells& w = work_cells;
    if (w.work_count >= w.work_limit) [[unlikely]] return false;
    ++w.work_count;
    return true;
}

// Charges n units at once when the budget has room for all of them (as n
// work_tick calls would, none failing); false, charging nothing, otherwise.
inline bool work_charge(uint64_t n) {
    WorkCells& w = work_cells;
    if (w.work_count > w.work_limit || w.work_limit - w.work_count < n) return false;
    w.work_count += n;
    return true;
}

// ---------------------------------------------------------------------------

inline const std::string& str_of(const PyValue& v) { return v.str()->s; }

}  // namespace qv
