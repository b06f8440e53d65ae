// The built-in power-electronics model: its one-time set-up, the dispatcher
// from procedure key to compiled procedure, the generic procedure runner with
// its re-run self-check, and what every procedure body shares (input checks,
// conduction-mode guards, output finishing, literal and per-thread constants,
// choice words).
//
// A procedure body takes one runtime value per declared input, in the
// declaration's order, and returns a PyResult holding its finished outputs
// dict. It computes only with runtime operations, one per arithmetic step, in
// the order its formulas are written, left operand first, so that results
// agree bit for bit and its work count is exact.
//
// Adding a procedure: write its body (procedures_<topic>.cpp, declared in
// procedures.hpp), add one procedure_row to the table in dispatch.cpp, and add
// its record file under data/procedures/.
//
// Contents:
//   force_model, builtin_model, init_model        - the one-time set-up
//   make_builtin_model, builtin_model_setups      - set-up pieces (also for tests)
//   ProcedureRow, procedure_row, procedure_table  - the dispatch table
//   dispatch_procedure, dispatch_row              - the native hook
//   dispatch_by_position                          - the same with inputs by position
//   RowArgs, argument_value                       - a row's arguments from the map
//   run_procedure, reset_outcome, fmt_error_kind  - the generic runner
//   compare_values, compare_floats                - one output of two runs compared
//   check_positive_inputs .. require, ValueRef    - input checks
//   check_ccm, dcm_common                         - conduction-mode guards
//   finish_outputs, round_output, snap_to_zero,
//   push_value, OutputPair, output_dict           - output finishing
//   k_i1 .. k_f1e8                                - literal numbers
//   tls_two_pi .. tls_waveform_words              - per-thread constants and choice words
//   is_word                                       - a value compared with a choice word
//   all_floats                                    - the entry test of the plain-number roads
#pragma once

#include "coerce.hpp"
#include "pack.hpp"
#include "py_json.hpp"
#include "py_value.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

// ---------------------------------------------------------------------------
// The built-in model and its one-time set-up
// ---------------------------------------------------------------------------

// Makes sure the built-in model is set: returns at once when it is (one
// acquire read of the flag); otherwise runs init_model under the one-time
// initialisation. Callers arriving during the set-up wait for it. A set-up
// that fails (see make_builtin_model) leaves the model not set, and the next
// call tries again.
void force_model();

// force_model, then the built-in Model, valid for the rest of the run.
const Model& builtin_model();

// The set-up: loads the embedded model pack and stores the Model, with
// dispatch_procedure as its native hook, in static storage that is never
// freed. Run only by force_model, under its one-time initialisation.
void init_model();

// Loads a pack text with load_model and installs dispatch_procedure as the
// native hook. A pack that does not load is a program defect: throws
// std::logic_error with "the bundled model data is valid: " followed by the
// loader's message as a quoted string.
Model make_builtin_model(std::string_view pack_text);

// How many times the set-up has loaded the model in this process (0 or 1
// once set; a test reads it to see that concurrent callers load once).
uint64_t builtin_model_setups();

// ---------------------------------------------------------------------------
// The dispatch table
// ---------------------------------------------------------------------------

// A body called with its input values, in declaration order, taken over
// (args holds at least as many values as the body has inputs).
using BodyThunk = PyResult (*)(std::span<PyValue> args);

inline constexpr std::size_t kMaxProcedureInputs = 8;

// One row: the key, the procedure's input symbols in the order its record
// declares them, and its body. The row binds the generic runner to the body
// and the symbols (the runner instance of the key).
struct ProcedureRow {
    std::string_view key;
    std::array<std::string_view, kMaxProcedureInputs> inputs{};
    std::size_t input_count = 0;
    BodyThunk body = nullptr;

    std::span<const std::string_view> symbols() const { return {inputs.data(), input_count}; }
};

template <class F>
struct body_arity;
template <class... Args>
struct body_arity<PyResult (*)(Args...)> {
    static constexpr std::size_t value = sizeof...(Args);
};

// Calls Body with the values of args as its arguments, in order.
template <auto Body>
PyResult call_body(std::span<PyValue> args) {
    constexpr std::size_t n = body_arity<decltype(Body)>::value;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return Body(std::move(args[I])...);
    }(std::make_index_sequence<n>{});
}

// A table row for Body; the number of symbols must equal Body's arity.
template <auto Body, class... Symbols>
constexpr ProcedureRow procedure_row(std::string_view key, Symbols... symbols) {
    static_assert(sizeof...(Symbols) == body_arity<decltype(Body)>::value,
                  "one input symbol per body argument");
    static_assert(sizeof...(Symbols) <= kMaxProcedureInputs, "at most 8 inputs");
    return ProcedureRow{key, {std::string_view(symbols)...}, sizeof...(Symbols), &call_body<Body>};
}

// Every row, sorted by key (unique keys).
std::span<const ProcedureRow> procedure_table();

// The row whose key equals key byte for byte, or nullptr.
const ProcedureRow* find_procedure_row(std::string_view key);

// ---------------------------------------------------------------------------
// The native hook
// ---------------------------------------------------------------------------

// The built-in model's NativeHook: finds the key's row (else NotHandled),
// converts each of the row's inputs from the map with value_from_input in
// declaration order (an absent one gives NotHandled and the body does not
// run), runs the body once and hands its result to run_procedure.
void dispatch_procedure(std::string_view key, const CoercedInputs& inputs, NativeOutcome& out);

// dispatch_procedure's work once the row is found.
void dispatch_row(const ProcedureRow& row, const CoercedInputs& inputs, NativeOutcome& out);

// The built-in model's NativeIndexHook: dispatch_procedure with the inputs
// by the procedure's input positions instead of a map (the engine uses it in
// place of dispatch_procedure; the outcome is the same).
void dispatch_by_position(const Procedure& procedure, std::span<const CoercedValue* const> inputs,
                          NativeOutcome& out);

// A row's arguments as read from the map: the entry of each input symbol in
// declaration order (nullptr when absent) and the argument values, held in
// place (the body takes them over; the re-run fills them again).
struct RowArgs {
    std::array<const CoercedValue*, kMaxProcedureInputs> entries{};
    std::array<PyValue, kMaxProcedureInputs> values;
};

// The runtime value of an input entry: value_from_input, with a number
// made in line.
inline PyValue argument_value(const CoercedValue& entry) {
    return entry.tag == CoercedTag::Number ? float_value(entry.number) : value_from_input(entry);
}

// ---------------------------------------------------------------------------
// The generic runner
// ---------------------------------------------------------------------------

// Turns the body's first result into the outcome: a Value error is Failed
// with its message; another error (a line "internal error: ..." on standard
// error when QV_DEBUG is set) or a result that is not a dict is NotHandled;
// a dict is Done with its items and the residual of a second run on the
// inputs rebuilt from the map and read back by name.
void run_procedure(const ProcedureRow& row, PyResult first, const CoercedInputs& inputs,
                   NativeOutcome& out);
// The same with the row's entries already found in the map (as dispatch_row
// finds them): the re-run reads its inputs from those entries.
void run_procedure(const ProcedureRow& row, PyResult first, RowArgs& args, NativeOutcome& out);

// Empties an outcome to NotHandled, keeping its lists' storage for reuse.
void reset_outcome(NativeOutcome& out);

// Debug text of a failure: Kind, or Kind("message") with the message quoted
// and escaped (\" \\ \n \r \t \0, other unprintable characters as \u{hex}).
std::string fmt_error_kind(const PyError& e);

// The residual as the diagnostic line writes it: the shortest decimal that
// reads back, never in exponent form, "inf", "-inf" or "NaN".
std::string residual_text(double x);

// ---------------------------------------------------------------------------
// Value comparison for the re-run check
// ---------------------------------------------------------------------------

// How far b (second run) lies from a (first run): a float value, 0.0 when
// equal; the relative difference of numbers; +inf for values that cannot be
// compared or words that differ; the largest element difference of lists and
// tuples. Runtime failures pass on (except a float conversion's Value, Type
// or Other "TypeError", which give +inf).
PyResult compare_values(PyValue a, PyValue b);

// compare_values of two floats (the same operations, work and value).
PyResult compare_floats_general(double x, double y);

// The same, with the usual case of a re-run (equal floats: x - y is 0.0, one
// work unit, 0.0) settled in line.
inline PyResult compare_floats(double x, double y) {
    if (x - y == 0.0 && work_try_tick()) return float_value(0.0);
    return compare_floats_general(x, y);
}

// ---------------------------------------------------------------------------
// Input checks: None when the check passes, else a Value error whose
// message is the names text followed by the check's suffix.
// ---------------------------------------------------------------------------

// Every item of values (a tuple, walked as py_iter walks it) is a finite
// number, not a bool, and 0 < x. Suffix " must be a positive number".
PyResult check_positive_inputs(const PyValue& names, const PyValue& values);

// As above with 0 <= x. Suffix " must be zero or positive".
PyResult check_nonnegative(const PyValue& names, const PyValue& values);

// value is a finite number, not a bool, and 0 < value < 1.
// Suffix " must lie strictly between 0 and 1".
PyResult check_unit_interval(const PyValue& names, const PyValue& value);

// A value read in place where a list of values is passed.
struct ValueRef {
    ValueRef(const PyValue& value) : value(&value) {}  // NOLINT(implicit)
    const PyValue* value;
};

// The same three checks as the bodies call them: the names as a literal text
// and the values in place, so that no str and no tuple is made unless the
// check fails (the outcome and the work counted are those of the forms above
// with str(names) and the tuple of the values).
// Finite floats that pass are settled in line, each with its comparison's
// work unit; from the first other item on, the values go to the general
// form (check_positive_items, check_nonnegative_items).
PyResult check_positive_items(std::string_view names, std::span<const ValueRef> values);
PyResult check_nonnegative_items(std::string_view names, std::span<const ValueRef> values);

inline PyResult check_positive_inputs(std::string_view names, std::initializer_list<ValueRef> values) {
    for (const ValueRef* it = values.begin(); it != values.end(); ++it) {
        const PyValue& v = *it->value;
        if (v.is(Tag::Float) && std::isfinite(v.as_float()) && 0.0 < v.as_float() && work_try_tick()) continue;
        return check_positive_items(names, std::span<const ValueRef>(it, values.end()));
    }
    return none_value();
}

inline PyResult check_nonnegative(std::string_view names, std::initializer_list<ValueRef> values) {
    for (const ValueRef* it = values.begin(); it != values.end(); ++it) {
        const PyValue& v = *it->value;
        if (v.is(Tag::Float) && std::isfinite(v.as_float()) && 0.0 <= v.as_float() && work_try_tick()) continue;
        return check_nonnegative_items(names, std::span<const ValueRef>(it, values.end()));
    }
    return none_value();
}

PyResult check_unit_interval(std::string_view names, const PyValue& value);

// Each item of `values`, in iteration order, checked as a one-item group
// under `names` (check_positive_inputs(names, {item}) or check_nonnegative);
// the first failing item ends the check. A list's items are read in place,
// by position as its iterator reads them (no check changes the list);
// any other value is walked with py_iter.
PyResult check_each_positive(std::string_view names, const PyValue& values);
PyResult check_each_nonnegative(std::string_view names, const PyValue& values);

// None when the condition is true (py_truth), else a Value error carrying
// str(message).
PyResult require(const PyValue& condition, const PyValue& message);

// The same for a plain condition and a message text (the failure made out
// of line by require_failure).
PyResult require_failure(std::string_view message);
inline PyResult require(bool condition, std::string_view message) {
    if (condition) return none_value();
    return require_failure(message);
}

// ---------------------------------------------------------------------------
// Conduction-mode guards
// ---------------------------------------------------------------------------

// "the inductor current would reach zero: ..." (the guard message).
extern const std::string_view k_ccm_guard_message;

// The continuous-conduction guard: require(1e-12 * scale < valley, guard message).
PyResult check_ccm(const PyValue& valley, const PyValue& scale);

// The opening of the discontinuous-mode bodies: checks "Vin, L, fs and R"
// positive and "the duty cycle D" in (0, 1), then gives K = ((2.0 L) fs) / R.
PyResult dcm_common(const PyValue& Vin, const PyValue& L, const PyValue& fs, const PyValue& R,
                    const PyValue& D);

// ---------------------------------------------------------------------------
// Output finishing
// ---------------------------------------------------------------------------

// A new dict with the same keys in the same order, each value through
// round_output. Fails like the runtime when outputs is not a dict.
PyResult finish_outputs(PyValue outputs);

// Finite non-zero floats rounded to 12 significant digits (decimal), any
// numeric zero to 0.0, lists and tuples item by item into a new list; ints,
// bools, strs, None and non-finite floats unchanged.
PyResult round_output(PyValue v);

// 0.0 when |x| <= 1e-12 * |scale|, else x unchanged.
PyResult snap_to_zero(const PyValue& x, const PyValue& scale);

// Appends a value to the element vector of a list being built.
void push_value(ValueVec& vector, PyValue value);

// An output symbol written in the program text: made only at compile time
// (consteval), so its bytes live in static storage and never change, and
// its address and length identify it.
struct OutputName {
    consteval OutputName(const char* text) : text(text) {}  // NOLINT(implicit)
    std::string_view text;
};

// One pair of output_dict: the symbol and the value, read in place.
struct OutputPair {
    OutputPair(OutputName symbol, const PyValue& value) : symbol(symbol.text), value(&value) {}
    std::string_view symbol;
    const PyValue* value;
};

// The outputs dict of a body: (symbol, value) pairs in the given order.
PyValue output_dict(std::initializer_list<OutputPair> pairs);

// ---------------------------------------------------------------------------
// Literal numbers (read-only, shared by the whole program; scalars hold no
// shared payload, so any thread may read them). Their kind is part of their
// meaning: an int stays an int in the arithmetic.
// ---------------------------------------------------------------------------

inline const PyValue k_i1 = int_value(1);
inline const PyValue k_i2 = int_value(2);
inline const PyValue k_i6 = int_value(6);
inline const PyValue k_i200 = int_value(200);

inline const PyValue k_f0 = float_value(0.0);
inline const PyValue k_f1e_18 = float_value(1e-18);
inline const PyValue k_f1e_12 = float_value(1e-12);  // the snap and guard factor
inline const PyValue k_f0_001 = float_value(0.001);
inline const PyValue k_f0_5 = float_value(0.5);
inline const PyValue k_f1 = float_value(1.0);
inline const PyValue k_f1_5 = float_value(1.5);
inline const PyValue k_f2 = float_value(2.0);
inline const PyValue k_f3 = float_value(3.0);
inline const PyValue k_pi = float_value(3.141592653589793);
inline const PyValue k_f4 = float_value(4.0);
inline const PyValue k_f5 = float_value(5.0);
inline const PyValue k_f6 = float_value(6.0);
inline const PyValue k_f7 = float_value(7.0);
inline const PyValue k_f8 = float_value(8.0);
inline const PyValue k_f10 = float_value(10.0);
inline const PyValue k_f12 = float_value(12.0);
inline const PyValue k_f24 = float_value(24.0);
inline const PyValue k_f90 = float_value(90.0);
inline const PyValue k_f100 = float_value(100.0);
inline const PyValue k_f120 = float_value(120.0);
inline const PyValue k_f298_15 = float_value(298.15);
inline const PyValue k_f1e8 = float_value(1e8);

// ---------------------------------------------------------------------------
// Per-thread constants and choice words: each made on its first use on a
// thread and kept by that thread; every call hands out a copy (a tuple is a
// new reference to the thread's tuple).
// ---------------------------------------------------------------------------

PyResult tls_two_pi();          // 6.283185307179586
PyResult tls_sqrt2();           // 1.4142135623730951
PyResult tls_sqrt3();           // 1.7320508075688772
PyResult tls_rad_to_rpm();      // 9.549296585513721 (60 / 2 pi)
PyResult tls_mu0();             // 1.25663706127e-06 H/m
PyResult tls_kelvin_offset();   // 273.15

PyResult tls_dcdc_topologies();  // ("buck", "boost", "buck-boost")
PyResult ratio_topologies();     // ("buck", "boost", "buck-boost", "Cuk", "SEPIC")
PyResult bridge_topologies();    // ("push-pull", "half-bridge", "full-bridge")
PyResult bridge_words();         // ("half-bridge", "full-bridge")
PyResult filter_circuits();      // ("half-wave", "full-wave")
PyResult controlled_circuits();  // ("half-wave", "full-bridge", "semi-converter")
PyResult tls_phase_words();      // ("single-phase", "three-phase")
PyResult tls_waveform_words();   // ("sine", "square")

// v == text as py_eq decides it (a value of another kind never equals a
// str), without making a str value for the text.
inline bool is_word(const PyValue& v, std::string_view text) { return v.is(Tag::Str) && str_of(v) == text; }

// Whether every value is a float: the plain-number roads of the bodies take
// only floats and leave every other kind to the runtime steps.
inline bool all_floats(std::initializer_list<const PyValue*> values) {
    for (const PyValue* v : values) {
        if (!v->is(Tag::Float)) return false;
    }
    return true;
}

}  // namespace qv
