// The dispatch table and the native hook.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_json.hpp"

#include <algorithm>
#include <string>

namespace qv {

namespace {

// One row per procedure of the model pack, sorted by key. The input symbols
// are exactly those of the procedure's record, in the record's order.
constexpr ProcedureRow kProcedures[] = {
    procedure_row<pe_boost_ccm>("pe_boost_ccm", "Vin", "Vout", "L", "fs", "Io"),
    procedure_row<pe_buck_boost_ccm>("pe_buck_boost_ccm", "Vin", "Vout", "L", "fs", "Io"),
    procedure_row<pe_buck_ccm>("pe_buck_ccm", "Vin", "Vout", "L", "fs", "Io"),
};

constexpr bool table_sorted() {
    for (std::size_t i = 1; i < std::size(kProcedures); ++i) {
        if (!(kProcedures[i - 1].key < kProcedures[i].key)) return false;
    }
    return true;
}
static_assert(table_sorted(), "dispatch rows are sorted by key, keys unique");

}  // namespace

std::span<const ProcedureRow> procedure_table() { return kProcedures; }

const ProcedureRow* find_procedure_row(std::string_view key) {
    const ProcedureRow* first = std::begin(kProcedures);
    const ProcedureRow* last = std::end(kProcedures);
    const ProcedureRow* it = std::lower_bound(
        first, last, key, [](const ProcedureRow& row, std::string_view k) { return row.key < k; });
    if (it == last || it->key != key) return nullptr;
    return it;
}

void dispatch_row(const ProcedureRow& row, const CoercedInputs& inputs, NativeOutcome& out) {
    ValueVec args;
    args.reserve(row.input_count);
    for (std::string_view symbol : row.symbols()) {
        auto entry = inputs.find(std::string(symbol));
        if (entry == inputs.end()) {
            // The values made so far are released with args; the body does not run.
            out = NativeOutcome{};
            return;
        }
        args.push_back(value_from_input(entry->second));
    }
    PyResult first = row.body(std::move(args));
    run_procedure(row, std::move(first), inputs, out);
}

void dispatch_procedure(std::string_view key, const CoercedInputs& inputs, NativeOutcome& out) {
    const ProcedureRow* row = find_procedure_row(key);
    if (row == nullptr) {
        out = NativeOutcome{};
        return;
    }
    dispatch_row(*row, inputs, out);
}

}  // namespace qv
