// What the procedure tests share: inputs given by symbol, a procedure run
// through the dispatcher or its body called directly, what a run gave, the
// checks of the work a body charges, requests solved through the engine, and
// the model's source data files. Each test file is its own program, so the
// helpers are inline.
//
// Contents:
//   CoercedArgs, PlainArg, PlainArgs            - inputs given by symbol
//   inputs_of                                   - the dispatcher's input map
//   run                                         - one request through the dispatcher
//   row_args, run_body                          - a body called directly
//   outputs_text, number_of, output_number,
//   message_of                                  - what a run gave
//   expect_body_units, expect_work_and_cut_short,
//   expect_body_work_and_cut_short,
//   expect_dispatch_work                        - the work a body charges
//   request_of, solve_request                   - requests through the engine
//   model_data_dir, read_json_file,
//   expect_index_entry_matches_record,
//   expect_index_formula_runs                   - the data files
#pragma once

#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "lib.hpp"
#include "py_json.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Inputs given by symbol
// ---------------------------------------------------------------------------

// Inputs as coerced values (any kind: number, integer, bool, text, vector).
using CoercedArgs = std::vector<std::pair<const char*, CoercedValue>>;

// One input as a plain number (an SI magnitude) or, when word is set, a
// choice word.
struct PlainArg {
    PlainArg(const char* s, double x) : symbol(s), number(x) {}
    PlainArg(const char* s, const char* w) : symbol(s), word(w) {}
    const char* symbol;
    double number = 0.0;
    const char* word = nullptr;
};
using PlainArgs = std::vector<PlainArg>;

// The dispatcher's input map of the given inputs.
inline CoercedInputs inputs_of(const CoercedArgs& args) {
    CoercedInputs m;
    for (const auto& [symbol, value] : args) m.emplace(symbol, value);
    return m;
}

inline CoercedInputs inputs_of(const PlainArgs& args) {
    CoercedInputs m;
    for (const PlainArg& a : args) m.emplace(a.symbol, a.word ? coerced_text(a.word) : coerced_number(a.number));
    return m;
}

// Numbers under the row's own input symbols, in its declared order. A key
// without a row, or a count other than the row's, is a test failure.
inline CoercedInputs inputs_of(std::string_view key, const std::vector<double>& values) {
    const ProcedureRow* row = find_procedure_row(key);
    EXPECT_NE(row, nullptr) << key;
    CoercedInputs m;
    if (row == nullptr) return m;
    EXPECT_EQ(row->input_count, values.size()) << key;
    for (std::size_t i = 0; i < values.size() && i < row->input_count; ++i) {
        m.emplace(std::string(row->inputs[i]), coerced_number(values[i]));
    }
    return m;
}

// ---------------------------------------------------------------------------
// Running a procedure
// ---------------------------------------------------------------------------

// One request of key through the dispatcher.
inline NativeOutcome run(std::string_view key, const CoercedArgs& args) {
    NativeOutcome out;
    dispatch_procedure(key, inputs_of(args), out);
    return out;
}

inline NativeOutcome run(std::string_view key, const PlainArgs& args) {
    NativeOutcome out;
    dispatch_procedure(key, inputs_of(args), out);
    return out;
}

// Numbers in the row's declared order (see inputs_of above).
inline NativeOutcome run(std::string_view key, const std::vector<double>& values) {
    NativeOutcome out;
    dispatch_procedure(key, inputs_of(key, values), out);
    return out;
}

// A body's arguments read from an input map: one runtime value per row
// symbol, in declared order, as the dispatcher converts them.
inline ValueVec row_args(const ProcedureRow& row, const CoercedInputs& in) {
    ValueVec args;
    for (std::string_view symbol : row.symbols()) args.push_back(value_from_input(in.at(std::string(symbol))));
    return args;
}

// The body of key called directly with any values. A key without a row is a
// test failure (and an Other error).
inline PyResult run_body(std::string_view key, ValueVec args) {
    const ProcedureRow* row = find_procedure_row(key);
    EXPECT_NE(row, nullptr) << key;
    if (row == nullptr) return err_other("no row");
    return row->body(args);
}

// ---------------------------------------------------------------------------
// What a run gave
// ---------------------------------------------------------------------------

// "name=json, ..." of the outputs, in order.
inline std::string outputs_text(const NativeOutcome& out) {
    std::string s;
    for (const NativeOutput& o : out.outputs) {
        if (!s.empty()) s += ", ";
        s += o.name + "=" + json_write(o.value);
    }
    return s;
}

// The number a JSON value's text spells, NaN when it spells none.
inline double number_of(const JsonValue& v) {
    double x = std::numeric_limits<double>::quiet_NaN();
    std::from_chars(v.text.data(), v.text.data() + v.text.size(), x);
    return x;
}

// The output called name as a number: NaN when it is not a number (null for
// an infinity); an absent output is a test failure.
inline double output_number(const NativeOutcome& out, std::string_view name) {
    for (const NativeOutput& o : out.outputs) {
        if (o.name != name) continue;
        return o.value.is_number() ? number_of(o.value) : std::numeric_limits<double>::quiet_NaN();
    }
    ADD_FAILURE() << "no output " << name;
    return std::numeric_limits<double>::quiet_NaN();
}

// The failure message of a result, "(no failure)" when it succeeded.
inline std::string message_of(const PyResult& r) {
    return r.ok() ? std::string("(no failure)") : r.error().message;
}

// ---------------------------------------------------------------------------
// The work a body charges
// ---------------------------------------------------------------------------

// One direct run of key's body on the inputs, from a work count of zero: it
// succeeds and charges exactly units.
inline void expect_body_units(std::string_view key, const CoercedInputs& in, uint64_t units) {
    const ProcedureRow* row = find_procedure_row(key);
    ASSERT_NE(row, nullptr);
    ValueVec args = row_args(*row, in);
    work_cells.work_count = 0;
    PyResult r = row->body(args);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(work_cells.work_count, units);
}

// body() (a run returning a PyResult) from fresh work cells succeeds and
// charges exactly units; under every smaller work limit it fails with the
// work limit.
template <class Body>
void expect_work_and_cut_short(const Body& body, uint64_t units) {
    work_cells = WorkCells{};
    ASSERT_TRUE(body().ok());
    EXPECT_EQ(work_cells.work_count, units);
    for (uint64_t limit = 0; limit < units; ++limit) {
        work_cells = WorkCells{};
        work_cells.work_limit = limit;
        PyResult r = body();
        ASSERT_FALSE(r.ok()) << limit;
        EXPECT_EQ(r.error().kind, ErrKind::Unsupported) << limit;
        EXPECT_EQ(r.error().message, "work limit") << limit;
    }
}

// The same for key's body called with the inputs as the dispatcher reads
// them.
inline void expect_body_work_and_cut_short(std::string_view key, const CoercedInputs& in, uint64_t units) {
    const ProcedureRow* row = find_procedure_row(key);
    ASSERT_NE(row, nullptr);
    expect_work_and_cut_short(
        [&] {
            ValueVec args = row_args(*row, in);
            return row->body(args);
        },
        units);
}

// One request of key through the dispatcher, from fresh work cells, charges
// two runs of the body and 2 units per compared output. A limit one unit
// short of the first run stops it (not handled); a limit the first run just
// meets leaves the re-run check without budget (a NaN residual).
inline void expect_dispatch_work(std::string_view key, const CoercedInputs& in, uint64_t body_units,
                                 uint64_t outputs) {
    work_cells = WorkCells{};
    NativeOutcome full;
    dispatch_procedure(key, in, full);
    ASSERT_EQ(full.status, NativeStatus::Done);
    EXPECT_EQ(work_cells.work_count, 2 * body_units + 2 * outputs);

    work_cells = WorkCells{};
    work_cells.work_limit = body_units - 1;
    NativeOutcome short_of_body;
    dispatch_procedure(key, in, short_of_body);
    EXPECT_EQ(short_of_body.status, NativeStatus::NotHandled);

    work_cells = WorkCells{};
    work_cells.work_limit = body_units;
    NativeOutcome short_of_check;
    dispatch_procedure(key, in, short_of_check);
    ASSERT_EQ(short_of_check.status, NativeStatus::Done);
    EXPECT_TRUE(std::isnan(short_of_check.residual));
}

// ---------------------------------------------------------------------------
// Requests through the engine
// ---------------------------------------------------------------------------

// The request object {"key": key, "inputs": inputs}.
inline JsonValue request_of(std::string_view key, JsonValue inputs) {
    JsonValue request = json_object();
    json_set(request, "key", json_string(std::string(key)));
    json_set(request, "inputs", std::move(inputs));
    return request;
}

// A request object read as the engine reads one, solved on model.
inline SolveAnswer solve_request(const Model& model, const JsonValue& request) {
    SolveRequest r = read_solve_request(request);
    return solve(model, r.key, r.inputs, r.target);
}

// ---------------------------------------------------------------------------
// The model's source data files
// ---------------------------------------------------------------------------

// power-electronics/data: kinds.json and one file per procedure under
// procedures/.
inline std::filesystem::path model_data_dir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
}

// A JSON file read and parsed; one that does not parse is a test failure and
// gives an empty value.
inline JsonValue read_json_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Result<JsonValue> v = json_parse(text);
    EXPECT_TRUE(v.ok()) << p;
    return v.ok() ? v.take() : JsonValue{};
}

// A procedure file's index entry against its record: name, kind, conditions,
// question, the outputs with their meanings and units (kinds gives a kind's
// unit), and one example pair with an empty second item per input.
inline void expect_index_entry_matches_record(const JsonValue& record, const JsonValue& index,
                                              const JsonValue& kinds) {
    EXPECT_TRUE(json_equal(*json_find(index, "name"), *json_find(record, "name")));
    EXPECT_EQ(json_find(index, "kind")->text, "procedure");
    EXPECT_TRUE(json_equal(*json_find(index, "conditions"), *json_find(record, "assumptions")));
    EXPECT_EQ(json_find(index, "question")->text, json_find(record, "templates")->items.at(0).text);

    const JsonValue& outputs = *json_find(record, "outputs");
    const JsonValue& index_outputs = *json_find(index, "outputs");
    ASSERT_EQ(index_outputs.items.size(), outputs.items.size());
    for (std::size_t i = 0; i < outputs.items.size(); ++i) {
        const JsonValue& o = outputs.items[i];
        const JsonValue& io = index_outputs.items[i];
        EXPECT_EQ(json_find(io, "symbol")->text, json_find(o, "symbol")->text);
        EXPECT_EQ(json_find(io, "meaning")->text, json_find(o, "meaning")->text);
        const std::string& kind = json_find(o, "kind")->text;
        const std::string unit = kind == "number" ? "" : json_find(*json_find(kinds, kind), "unit")->text;
        EXPECT_EQ(json_find(io, "unit")->text, unit) << json_find(o, "symbol")->text;
    }

    const JsonValue& inputs = *json_find(record, "inputs");
    const JsonValue& example = *json_find(index, "example");
    ASSERT_EQ(example.members.size(), inputs.items.size());
    for (const JsonValue& in : inputs.items) {
        const JsonValue* pair = json_find(example, json_find(in, "symbol")->text);
        ASSERT_TRUE(pair && pair->items.size() == 2) << json_find(in, "symbol")->text;
        EXPECT_EQ(pair->items[1].text, "");
    }
}

// An index entry's formula: each run of "eq" a text and a style "0", "1" or
// "2", and a "math" tree whose head is "g".
inline void expect_index_formula_runs(const JsonValue& index) {
    for (const JsonValue& run : json_find(index, "eq")->items) {
        ASSERT_EQ(run.items.size(), 2u);
        EXPECT_TRUE(run.items[0].is_string());
        EXPECT_TRUE(run.items[1].text == "0" || run.items[1].text == "1" || run.items[1].text == "2");
    }
    const JsonValue& math = *json_find(index, "math");
    ASSERT_TRUE(math.is_array() && !math.items.empty());
    EXPECT_EQ(math.items[0].text, "g");
}

}  // namespace qv
