// The generic procedure runner: the first run's outcome and the re-run check.
#include "builtin.hpp"
#include "num.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_json.hpp"
#include "py_repr.hpp"
#include "py_subscript.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace qv {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// QV_DEBUG is present (any value, the empty one too); looked up at each use.
bool debug_enabled() { return std::getenv("QV_DEBUG") != nullptr; }

// Writes one diagnostic line to standard error in a single write.
void debug_line(std::string_view head, std::string_view tail) {
    std::string line;
    line.reserve(head.size() + tail.size() + 1);
    line.append(head).append(tail).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// A NaN float, a complex with a NaN part, or a container holding one.
bool holds_nan(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Float: return std::isnan(v.as_float());
        case Tag::Complex: return std::isnan(v.as_complex().re) || std::isnan(v.as_complex().im);
        case Tag::List:
        case Tag::Tuple:
        case Tag::Set: {
            BorrowRead guard(v.seq()->borrow);
            for (const PyValue& item : v.seq()->items) {
                if (holds_nan(item)) return true;
            }
            return false;
        }
        case Tag::Dict: {
            BorrowRead guard(v.dict()->borrow);
            for (const auto& kv : v.dict()->items) {
                if (holds_nan(kv.second)) return true;
            }
            return false;
        }
        default: return false;
    }
}

// Whether two keys match as the check matches them (==).
bool same_key(const PyValue& a, const PyValue& b) {
    return a.is(Tag::Str) && b.is(Tag::Str) ? a.str() == b.str() || str_of(a) == str_of(b) : py_eq(a, b);
}

// Whether the keys of a dict are str values no two of which match, so that
// a key held by the dict is the only one matching it. The thread remembers a
// few key lists found so: the str payloads themselves, held, so that none of
// them can be freed and reused while remembered (a str never changes). A
// dict whose keys are those very payloads, in order, is answered without
// comparing texts.
bool distinct_str_keys(const DictObj& d) {
    constexpr std::size_t kLists = 8;
    constexpr std::size_t kMaxKeys = 32;
    thread_local std::array<std::vector<PyValue>, kLists> known;
    const PairVec& items = d.items;
    if (items.empty() || items.size() > kMaxKeys || !items[0].first.is(Tag::Str)) return false;
    std::vector<PyValue>& list = known[(reinterpret_cast<std::uintptr_t>(items[0].first.str()) >> 4) % kLists];
    if (list.size() == items.size()) {
        std::size_t i = 0;
        while (i < items.size() && items[i].first.is(Tag::Str) && items[i].first.str() == list[i].str()) ++i;
        if (i == items.size()) return true;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].first.is(Tag::Str)) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (same_key(items[j].first, items[i].first)) return false;
        }
    }
    list.clear();
    for (const auto& kv : items) list.push_back(kv.first);
    return true;
}

// The first run's value under the key k (keys matched with ==), or nullptr.
const PyValue* find_output(const DictObj& first, const PyValue& k) {
    for (const auto& kv : first.items) {
        if (same_key(kv.first, k)) return &kv.second;
    }
    return nullptr;
}

// The check: reads the inputs back by symbol from the inputs D rebuilt from
// the map (each entry's value_from_input under its symbol), runs the body a
// second time and folds compare_values over the second run's outputs. Its
// value is the residual as a runtime value; its failure is a failed check.
// D is read in place: the map's entry of a symbol (found once, in args)
// gives what looking the symbol up in D gives.
PyResult run_check(const ProcedureRow& row, const PyValue& first, RowArgs& args) {
    std::array<PyValue, kMaxProcedureInputs>& values = args.values;
    for (std::size_t i = 0; i < row.input_count; ++i) {
        const CoercedValue* entry = args.entries[i];
        if (entry == nullptr) return float_value(kInf);  // D[symbol] fails with a Key error
        values[i] = argument_value(*entry);
    }
    PyResult second = row.body(values);
    if (!second.ok()) {
        if (second.error().kind == ErrKind::Unsupported) return second.take_error();
        return float_value(kInf);
    }
    PyValue residual = float_value(0.0);
    const PyValue& outputs = second.value();
    if (outputs.is(Tag::Dict) && first.is(Tag::Dict)) {
        // The items of both dicts read in place: comparing values changes
        // neither dict.
        DictObj* d = outputs.dict();
        DictObj* f = first.dict();
        BorrowRead read_second(d->borrow);
        BorrowRead read_first(f->borrow);
        // With the first run's keys all different, a key at the same place
        // in both runs (the same str payload) is found there.
        const bool by_place = distinct_str_keys(*f);
        for (std::size_t i = 0; i < d->items.size(); ++i) {
            const auto& [k, v] = d->items[i];
            const PyValue* a = by_place && i < f->items.size() && k.is(Tag::Str) && f->items[i].first.str() == k.str()
                                   ? &f->items[i].second
                                   : find_output(*f, k);
            if (a == nullptr) return float_value(kInf);
            QV_TRY(PyValue difference, a->is(Tag::Float) && v.is(Tag::Float)
                                           ? compare_floats(a->as_float(), v.as_float())
                                           : compare_values(*a, v));
            // max(residual, difference)
            QV_TRY(bool larger, py_lt(residual, difference));
            if (larger) residual = std::move(difference);
        }
        return residual;
    }
    QV_TRY(PyValue items, py_call_method(outputs, "items"));
    QV_TRY(PyIter walk, py_iter(items));
    while (std::optional<PyValue> item = py_iter_next(walk)) {
        QV_TRY(ValueVec kv, py_to_vec(*item));
        if (kv.size() != 2) return err_value("unpack");
        QV_TRY(bool known, py_contains(first, kv[0]));
        if (!known) return float_value(kInf);
        QV_TRY(PyValue a, py_getitem(first, kv[0]));
        QV_TRY(PyValue difference, compare_values(std::move(a), std::move(kv[1])));
        const PyValue pair[2] = {std::move(residual), std::move(difference)};
        QV_TRY(residual, py_min_max(pair, true));
    }
    return residual;
}

}  // namespace

std::string fmt_error_kind(const PyError& e) { return error_diagnostic(e); }

std::string residual_text(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    (void)ec;
    return std::string(buf, end);
}

void run_procedure(const ProcedureRow& row, PyResult first, const CoercedInputs& inputs,
                   NativeOutcome& out) {
    RowArgs args;
    for (std::size_t i = 0; i < row.input_count; ++i) {
        auto entry = inputs.find(std::string(row.inputs[i]));
        if (entry != inputs.end()) args.entries[i] = &entry->second;
    }
    run_procedure(row, std::move(first), args, out);
}

void reset_outcome(NativeOutcome& out) {
    out.status = NativeStatus::NotHandled;
    out.message.clear();
    out.outputs.clear();
    out.residual = 0.0;
    out.nan_output = false;
}

namespace {

// Writes one output into an element of the outcome's list, over whatever it
// held before (its texts keep their storage).
void write_output(NativeOutput& output, const PyValue& k, const PyValue& v, bool& nan_output) {
    if (k.is(Tag::Str)) {
        output.name.assign(str_of(k));
    } else {
        output.name = py_str(k);
    }
    if (v.is(Tag::Float) && std::isfinite(v.as_float())) {
        // value_to_json of a finite float, written in place: the repr of
        // x + 0.0 (so -0.0 reads 0.0).
        JsonValue& value = output.value;
        value.kind = JsonKind::Number;
        value.flag = false;
        value.text.clear();
        value.items.clear();
        value.members.clear();
        float_repr_append(value.text, v.as_float() + 0.0);
        output.float_text = true;
        return;
    }
    output.value = value_to_json(v);
    output.float_text = false;
    if (holds_nan(v)) nan_output = true;
}

}  // namespace

void run_procedure(const ProcedureRow& row, PyResult first, RowArgs& args, NativeOutcome& out) {
    out.status = NativeStatus::NotHandled;
    out.residual = 0.0;
    out.nan_output = false;
    // 1. A failed first run.
    if (!first.ok()) {
        out.outputs.clear();
        const PyError& e = first.error();
        if (e.kind == ErrKind::Value) {
            out.status = NativeStatus::Failed;
            out.message = e.message;
            return;
        }
        out.message.clear();
        if (debug_enabled()) debug_line("internal error: ", fmt_error_kind(e));
        return;
    }
    out.message.clear();
    // 2. A result that is not a dict.
    PyValue result = first.take();
    if (!result.is(Tag::Dict)) {
        out.outputs.clear();
        return;
    }

    // 3. The outputs, in the dict's order, written over the outcome's list
    // (which the caller reuses from run to run, so that its elements keep
    // their storage), the elements left over then dropped.
    std::vector<NativeOutput>& outputs = out.outputs;
    {
        DictObj* d = result.dict();
        BorrowRead guard(d->borrow);
        const std::size_t count = d->items.size();
        if (outputs.size() > count) outputs.resize(count);
        outputs.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            NativeOutput& output = i < outputs.size() ? outputs[i] : outputs.emplace_back();
            write_output(output, d->items[i].first, d->items[i].second, out.nan_output);
        }
    }

    // 4-6. The check on the inputs rebuilt from the map, and the residual.
    double residual = std::numeric_limits<double>::quiet_NaN();
    PyResult check = run_check(row, result, args);
    if (check.ok()) {
        const PyValue& value = check.value();
        Result<double> r = value.is(Tag::Float) ? Result<double>(value.as_float()) : py_to_f64(value);
        if (r.ok()) {
            residual = r.value();
        } else if (debug_enabled()) {
            debug_line("check error: ", fmt_error_kind(r.error()));
        }
    } else if (debug_enabled()) {
        debug_line("check error: ", fmt_error_kind(check.error()));
    }

    // 7. A residual that is not at most 1e-9.
    if (!(residual <= 1e-9) && debug_enabled()) debug_line("check failed: residual ", residual_text(residual));

    // 8. Done with the first run's outputs.
    out.status = NativeStatus::Done;
    out.residual = residual;
}

}  // namespace qv
