// The dispatch table and the native hook.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_json.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qv {

namespace {

// Every topic's rows, merged once into one table sorted by key. Two rows with
// one key are a defect of the build and stop the program.
std::vector<ProcedureRow> build_table() {
    std::vector<ProcedureRow> rows;
    for (std::span<const ProcedureRow> topic : {
        dcdc_ccm_rows(),
        dcdc_cuk_sepic_rows(),
        dcdc_ripple_rows(),
        dcdc_currents_rows(),
        dcdc_dcm_rows(),
        dcdc_small_signal_rows(),
        dcdc_slope_rows(),
        dcdc_losses_rows(),
        resonant_rows(),
        isolated_rows(),
        rectifier_waveform_rows(),
        rectifier_overlap_rows(),
        rectifier_controlled_rows(),
        power_quality_rows(),
        front_end_rows(),
        inverter_rows(),
        dc_drive_rows(),
        ac_drive_rows(),
        device_rows(),
        device_conduction_rows(),
        thermal_rows(),
        magnetics_rows(),
        winding_rows(),
    }) {
        rows.insert(rows.end(), topic.begin(), topic.end());
    }
    std::sort(rows.begin(), rows.end(),
              [](const ProcedureRow& a, const ProcedureRow& b) { return a.key < b.key; });
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i - 1].key == rows[i].key) {
            std::fprintf(stderr, "fatal: two dispatch rows for %.*s\n", static_cast<int>(rows[i].key.size()),
                         rows[i].key.data());
            std::abort();
        }
    }
    return rows;
}

}  // namespace

std::span<const ProcedureRow> procedure_table() {
    static const std::vector<ProcedureRow> table = build_table();
    return table;
}

const ProcedureRow* find_procedure_row(std::string_view key) {
    std::span<const ProcedureRow> table = procedure_table();
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const ProcedureRow& row, std::string_view k) { return row.key < k; });
    if (it == table.end() || it->key != key) return nullptr;
    return &*it;
}

void dispatch_row(const ProcedureRow& row, const CoercedInputs& inputs, NativeOutcome& out) {
    RowArgs args;
    for (std::size_t i = 0; i < row.input_count; ++i) {
        auto entry = inputs.find(std::string(row.inputs[i]));
        if (entry == inputs.end()) {
            // The values made so far are released with args; the body does not run.
            reset_outcome(out);
            return;
        }
        args.entries[i] = &entry->second;
        args.values[i] = argument_value(entry->second);
    }
    PyResult first = row.body(args.values);
    run_procedure(row, std::move(first), args, out);
}

void dispatch_by_position(const Procedure& procedure, std::span<const CoercedValue* const> inputs,
                          NativeOutcome& out) {
    // The row of the thread's last procedure is kept: callers solve one
    // capability many times in a row (figures, self-test, streams).
    thread_local const ProcedureRow* last_row = nullptr;
    const ProcedureRow* row = last_row;
    if (row == nullptr || row->key != procedure.key) {
        row = find_procedure_row(procedure.key);
        if (row != nullptr) last_row = row;
    }
    if (row == nullptr || inputs.size() != procedure.inputs.size()) {
        reset_outcome(out);
        return;
    }
    RowArgs args;
    for (std::size_t i = 0; i < row->input_count; ++i) {
        // The value under the row's i-th symbol: the procedure's input of
        // that symbol, at the same position when the row follows the record.
        const std::string_view symbol = row->inputs[i];
        const CoercedValue* entry = nullptr;
        if (i < procedure.inputs.size() && procedure.inputs[i].symbol == symbol) {
            entry = inputs[i];
        } else {
            for (std::size_t j = 0; j < procedure.inputs.size(); ++j) {
                if (procedure.inputs[j].symbol == symbol) {
                    entry = inputs[j];
                    break;
                }
            }
        }
        if (entry == nullptr) {
            reset_outcome(out);
            return;
        }
        args.entries[i] = entry;
        args.values[i] = argument_value(*entry);
    }
    PyResult first = row->body(args.values);
    run_procedure(*row, std::move(first), args, out);
}

void dispatch_procedure(std::string_view key, const CoercedInputs& inputs, NativeOutcome& out) {
    const ProcedureRow* row = find_procedure_row(key);
    if (row == nullptr) {
        reset_outcome(out);
        return;
    }
    dispatch_row(*row, inputs, out);
}

}  // namespace qv
