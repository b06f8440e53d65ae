// The built-in model's mechanism: set-up, dispatcher, runner, comparison,
// checks, guards, output finishing and constants.
#include "builtin.hpp"
#include "procedure_test_support.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_repr.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qv {
namespace {

// Expected residuals of infinity and NaN in the runner and comparison tables.
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using HookFn = void (*)(std::string_view, const CoercedInputs&, NativeOutcome&);

// Reads a whole file as bytes; binary mode keeps the bytes as stored.
std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A pack of the model's kinds and the procedure records under data/procedures.
std::string assembled_pack() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(model_data_dir() / "procedures")) {
        files.push_back(e.path());
    }
    // Sorting the paths lists the procedures in one order, whatever order the directory yields.
    std::sort(files.begin(), files.end());
    std::string procs;
    for (const auto& f : files) {
        Result<JsonValue> doc = json_parse(read_text(f));
        // A record that does not parse or lacks "procedure" fails the test but is left out, so the
        // rest of the pack is still built.
        EXPECT_TRUE(doc.ok()) << f;
        if (!doc.ok()) continue;
        const JsonValue* rec = json_find(doc.value(), "procedure");
        EXPECT_NE(rec, nullptr) << f;
        if (rec == nullptr) continue;
        if (!procs.empty()) procs += ",";
        procs += json_write(*rec);
    }
    // The pack joins kinds.json as it stands, an empty relations list, the procedure records and
    // the model name.
    return "{\"kinds\":" + read_text(model_data_dir() / "kinds.json") + ",\"relations\":[],\"procedures\":[" + procs +
           "],\"model\":\"power_electronics\"}";
}

// Builds inputs that are all numbers, from name and value pairs.
CoercedInputs numbers(std::initializer_list<std::pair<const char*, double>> xs) {
    CoercedInputs m;
    for (const auto& [k, v] : xs) m.emplace(k, coerced_number(v));
    return m;
}

// Sets QV_DEBUG for the life of the guard and captures standard error.
struct DebugCapture {
    explicit DebugCapture(bool on) : on_(on) {
        // QV_DEBUG is set to an empty value, since only its presence turns the debug lines on.
        if (on_) setenv("QV_DEBUG", "", 1);
        // Standard error is captured whether or not debugging is on, so a case that must print
        // nothing can be checked too.
        testing::internal::CaptureStderr();
    }
    std::string take() {
        taken_ = true;
        return testing::internal::GetCapturedStderr();
    }
    ~DebugCapture() {
        // A capture that was not taken is ended here, so the next guard starts a fresh one;
        // QV_DEBUG is unset even when this guard did not set it.
        if (!taken_) testing::internal::GetCapturedStderr();
        unsetenv("QV_DEBUG");
    }
    bool on_;
    bool taken_ = false;
};

// ---------------------------------------------------------------------------
// One-time set-up
// ---------------------------------------------------------------------------

TEST(BuiltinSetup, LoadedPackGetsTheDispatcherAsHook) {
    std::string pack = assembled_pack();
    // A plain load of the assembled pack has no hook; only make_builtin_model adds one.
    Result<Model> plain = load_model(pack);
    ASSERT_TRUE(plain.ok()) << plain.error().message;
    EXPECT_FALSE(static_cast<bool>(plain.value().native_hook));

    Model m = make_builtin_model(pack);
    ASSERT_TRUE(static_cast<bool>(m.native_hook));
    // target<HookFn> is non-null only when the hook holds a plain function pointer of exactly this
    // type, so a wrapping lambda would fail here; the pointer must then be dispatch_procedure
    // itself.
    const HookFn* fn = m.native_hook.target<HookFn>();
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(*fn, &dispatch_procedure);
    // The pack holds one procedure per dispatch table row.
    EXPECT_EQ(m.procedures.size(), procedure_table().size());
}

TEST(BuiltinSetup, FailingLoadStopsWithQuotedMessage) {
    try {
        (void)make_builtin_model("{\"relations\": []}");
        FAIL() << "expected the set-up to stop";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "the bundled model data is valid: \"no kinds\"");
    }
    try {
        (void)make_builtin_model("{\"kinds\": {\"x\": {\"dim\": [\"q\"]}}, \"relations\": []}");
        FAIL() << "expected the set-up to stop";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "the bundled model data is valid: \"bad dimension of x\"");
    }
}

// Many threads asking at once all get the one model, loaded once.
TEST(BuiltinSetup, ConcurrentCallersLoadOnce) {
    constexpr int kThreads = 16;
    // The latch holds each thread until all 16 have arrived, so their first calls to builtin_model
    // overlap as far as the threads allow.
    std::latch start(kThreads);
    std::vector<const Model*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &builtin_model();
        });
    }
    for (auto& t : threads) t.join();
    for (const Model* m : seen) EXPECT_EQ(m, seen[0]);
    // One set-up in all, however many threads raced for it.
    EXPECT_EQ(builtin_model_setups(), 1u);
    const HookFn* fn = seen[0]->native_hook.target<HookFn>();
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(*fn, &dispatch_procedure);
    // force_model after the load neither reloads nor moves the model: the address and the set-up
    // count stay the same.
    force_model();
    EXPECT_EQ(&builtin_model(), seen[0]);
    EXPECT_EQ(builtin_model_setups(), 1u);
}

// ---------------------------------------------------------------------------
// Dispatch table and dispatcher
// ---------------------------------------------------------------------------

// Each row's symbols are its record's inputs in order, and each record has a row.
TEST(DispatchTable, RowsMatchRecords) {
    std::size_t records = 0;
    // Every record file is counted, so a record without a row, or a row without a record, shows as
    // a count mismatch at the end.
    for (const auto& e : std::filesystem::directory_iterator(model_data_dir() / "procedures")) {
        ++records;
        Result<JsonValue> doc = json_parse(read_text(e.path()));
        ASSERT_TRUE(doc.ok()) << e.path();
        const JsonValue* rec = json_find(doc.value(), "procedure");
        ASSERT_NE(rec, nullptr);
        std::string key = json_text(*rec, "key");
        // The file name without its extension must be the record's key.
        EXPECT_EQ(e.path().stem().string(), key);
        const ProcedureRow* row = find_procedure_row(key);
        ASSERT_NE(row, nullptr) << key;
        const JsonValue* inputs = json_find(*rec, "inputs");
        ASSERT_NE(inputs, nullptr);
        std::vector<std::string> declared;
        for (const JsonValue& in : inputs->items) declared.push_back(json_text(in, "symbol"));
        std::vector<std::string> table(row->symbols().begin(), row->symbols().end());
        // The row's symbols must equal the record's input symbols in their declared order, since
        // the body receives its arguments in the row's order.
        EXPECT_EQ(table, declared) << key;
    }
    EXPECT_EQ(records, procedure_table().size());
    // Looking up each row's own key must give back that very row, so two rows with one key fail
    // here.
    for (const ProcedureRow& row : procedure_table()) EXPECT_EQ(find_procedure_row(row.key), &row);
}

TEST(Dispatcher, UnknownKeysAreNotHandled) {
    CoercedInputs in = numbers({{"Vin", 24.0}, {"Vout", 5.0}, {"L", 2.2e-05}, {"fs", 200000.0}, {"Io", 3.0}});
    // Keys match exactly: a change of case, a prefix, a trailing space, an extra letter or the
    // empty key each give NotHandled.
    for (std::string_view key : {"PE_BUCK_CCM", "pe_buck", "", "pe_buck_ccm ", "pe_buck_ccmx", "pe_a"}) {
        NativeOutcome out;
        // Starting from Done shows that the dispatcher writes NotHandled rather than leaving the
        // status as it found it.
        out.status = NativeStatus::Done;
        dispatch_procedure(key, in, out);
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << key;
    }
}

// The map's iteration order does not matter; extra entries are ignored by
// the body; a Text where a number is declared reaches the body as a str.
TEST(Dispatcher, InputsGoInDeclarationOrder) {
    std::vector<std::pair<const char*, double>> given = {
        {"Vin", 24.0}, {"Vout", 5.0}, {"L", 2.2e-05}, {"fs", 200000.0}, {"Io", 3.0}};
    std::vector<std::string> first_outputs;
    for (int rotation = 0; rotation < 5; ++rotation) {
        CoercedInputs in(1);  // few buckets: a different order per rotation
        for (int i = 0; i < 5; ++i) {
            // Each rotation inserts the same five inputs, starting one place further along.
            auto& [k, v] = given[(i + rotation) % 5];
            in.emplace(k, coerced_number(v));
        }
        // The last rotation also adds "zz", which the body never asks for.
        if (rotation == 4) in.emplace("zz", coerced_number(1.0));
        NativeOutcome out;
        dispatch_procedure("pe_buck_ccm", in, out);
        ASSERT_EQ(out.status, NativeStatus::Done);
        // A residual of 0 means the body's two runs gave the same outputs.
        EXPECT_EQ(out.residual, 0.0);
        std::vector<std::string> texts;
        for (const auto& o : out.outputs) texts.push_back(o.name + "=" + json_write(o.value));
        if (rotation == 0) first_outputs = texts;
        EXPECT_EQ(texts, first_outputs);
    }
    // D is 5/24 = 0.20833333333333334, rounded to 12 significant digits: "0.208333333333".
    EXPECT_EQ(first_outputs.front(), "D=0.208333333333");

    CoercedInputs text = numbers({{"Vout", 5.0}, {"L", 2.2e-05}, {"fs", 200000.0}, {"Io", 3.0}});
    // Vin as the text "24" reaches the body unconverted and fails its group check, so the run is
    // Failed with that check's message rather than NotHandled.
    text.emplace("Vin", coerced_text("24"));
    NativeOutcome out;
    dispatch_procedure("pe_buck_ccm", text, out);
    EXPECT_EQ(out.status, NativeStatus::Failed);
    EXPECT_EQ(out.message, "Vin, Vout, L, fs and Io must be a positive number");
}

// Counts body runs on this thread; each test sets it to 0 before dispatching.
thread_local int g_calls = 0;

PyResult counting_body(PyValue a, PyValue b) {
    ++g_calls;
    QV_TRY(PyValue s, py_add(a, b));
    return output_dict({{"s", s}});
}

TEST(Dispatcher, AbsentInputSkipsTheBody) {
    // A two-input row over counting_body, used to see whether the body runs at all.
    constexpr ProcedureRow row = procedure_row<counting_body>("t_pair", "a", "b");
    struct Case {
        CoercedInputs in;
        NativeStatus status;
        int calls;
    };
    Case cases[] = {
        {numbers({{"a", 1.0}, {"b", 2.0}}), NativeStatus::Done, 2},
        {numbers({{"a", 1.0}}), NativeStatus::NotHandled, 0},
        {numbers({{"b", 2.0}}), NativeStatus::NotHandled, 0},
        {numbers({{"b", 2.0}, {"c", 3.0}}), NativeStatus::NotHandled, 0},
        {numbers({{"a", 1.0}, {"b", 2.0}, {"c", 3.0}}), NativeStatus::Done, 2},
    };
    // A missing declared input gives NotHandled before any run; with both inputs present the body
    // runs twice, and an extra input "c" changes nothing.
    for (Case& c : cases) {
        g_calls = 0;
        NativeOutcome out;
        dispatch_row(row, c.in, out);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(g_calls, c.calls);
    }
}

// ---------------------------------------------------------------------------
// Runner
// ---------------------------------------------------------------------------

// Bodies of one input whose second run (g_calls == 2) may differ from the first.
PyResult body_stable(PyValue x) {
    // Gives y = 2x, a word and an int, finished; both runs agree, so the residual is 0.
    ++g_calls;
    QV_TRY(PyValue y, py_mul(x, k_f2));
    return finish_outputs(output_dict({{"y", y}, {"word", str_value("buck")}, {"n", int_value(3)}}));
}
// A ValueError becomes a Failed outcome that carries its message.
PyResult body_value_error(PyValue) { return err_value("x must be \"small\""); }
// Division by zero is no user error: NotHandled, with "internal error: ZeroDivision" printed under
// QV_DEBUG.
PyResult body_zero_division(PyValue x) { return py_truediv(x, k_f0); }
// A result that is not a dict, such as this list or the None below, is NotHandled and prints no
// debug line.
PyResult body_list(PyValue x) { return list_value({x}); }
PyResult body_none(PyValue) { return none_value(); }
PyResult body_extra_name(PyValue x) {
    // The re-run adds "b" and "c", which the first run lacks, and the check scores that as
    // residual inf.
    ++g_calls;
    if (g_calls == 1) return output_dict({{"a", x}});
    return output_dict({{"a", x}, {"b", x}, {"c", str_value("z")}});
}
PyResult body_lacks_name(PyValue x) {
    // The re-run drops "b"; only the re-run's names are matched, so the residual stays 0.
    ++g_calls;
    if (g_calls == 1) return output_dict({{"a", x}, {"b", float_value(1.0)}});
    return output_dict({{"a", x}});
}
PyResult body_second_fails(PyValue x) {
    // A failing re-run keeps Done and the first run's outputs, with residual inf.
    ++g_calls;
    if (g_calls == 2) return err_value("second");
    return output_dict({{"a", x}});
}
PyResult body_second_key_error(PyValue x) {
    ++g_calls;
    if (g_calls == 2) return err_key("'k'");
    return output_dict({{"a", x}});
}
PyResult body_work_limit(PyValue x) {
    // On the re-run the work limit is set to the count so far, so the next charged step, py_add,
    // fails with Unsupported("work limit") and the residual is NaN.
    ++g_calls;
    if (g_calls == 2) work_cells.work_limit = work_cells.work_count;
    QV_TRY(PyValue y, py_add(x, k_f1));
    return output_dict({{"a", y}});
}
// Residual d / max(|a|, |b|): 1 / 1e9 is exactly the double 1e-9, 3 / 2e9 the double 1.5e-9.
PyResult body_residual_1e9(PyValue) {
    ++g_calls;
    return output_dict({{"a", float_value(g_calls == 1 ? 1e9 : 1e9 - 1.0)}});
}
PyResult body_residual_15e10(PyValue) {
    ++g_calls;
    // The reporting bar lies between these two: a residual of exactly 1e-9 prints nothing, while
    // 1.5e-9 prints "check failed".
    return output_dict({{"a", float_value(g_calls == 1 ? 2e9 : 2e9 - 3.0)}});
}
// NaN in both runs compares as residual 0 but sets nan_output.
PyResult body_nan(PyValue) { return output_dict({{"a", float_value(std::nan(""))}, {"b", float_value(1.0)}}); }
// An empty dict is Done, with no outputs and residual 0.
PyResult body_empty(PyValue) { return dict_value({}); }
// One key twice: the re-run's second "a" is matched with the first run's
// first "a" (1.0 against 2.0: residual 0.5), never with the one at its place.
PyResult body_repeated_key(PyValue) { return output_dict({{"a", k_f1}, {"a", k_f2}}); }
PyResult body_second_not_dict(PyValue x) {
    // The re-run's list makes the check fail inside the runtime: residual NaN, and a "check error"
    // line whose wording the runtime sets.
    ++g_calls;
    if (g_calls == 2) return list_value({x});
    return output_dict({{"a", x}});
}

struct RunnerCase {
    const char* name;
    ProcedureRow row;
    NativeStatus status;
    double residual;  // Done only; NaN for NaN
    const char* message;
    const char* debug_lines;  // standard error with QV_DEBUG present
};

TEST(Runner, OutcomesAndDiagnostics) {
    const RunnerCase cases[] = {
        {"stable", procedure_row<body_stable>("t", "x"), NativeStatus::Done, 0.0, "", ""},
        {"value error", procedure_row<body_value_error>("t", "x"), NativeStatus::Failed, 0.0,
         "x must be \"small\"", ""},
        {"zero division", procedure_row<body_zero_division>("t", "x"), NativeStatus::NotHandled, 0.0, "",
         "internal error: ZeroDivision\n"},
        {"list", procedure_row<body_list>("t", "x"), NativeStatus::NotHandled, 0.0, "", ""},
        {"none", procedure_row<body_none>("t", "x"), NativeStatus::NotHandled, 0.0, "", ""},
        {"extra name", procedure_row<body_extra_name>("t", "x"), NativeStatus::Done, kInf, "",
         "check failed: residual inf\n"},
        {"lacks name", procedure_row<body_lacks_name>("t", "x"), NativeStatus::Done, 0.0, "", ""},
        {"second fails", procedure_row<body_second_fails>("t", "x"), NativeStatus::Done, kInf, "",
         "check failed: residual inf\n"},
        {"second key error", procedure_row<body_second_key_error>("t", "x"), NativeStatus::Done, kInf, "",
         "check failed: residual inf\n"},
        {"work limit", procedure_row<body_work_limit>("t", "x"), NativeStatus::Done, kNaN, "",
         "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n"},
        {"second not a dict", procedure_row<body_second_not_dict>("t", "x"), NativeStatus::Done, kNaN, "", ""},
        {"exactly 1e-9", procedure_row<body_residual_1e9>("t", "x"), NativeStatus::Done, 1e-9, "", ""},
        {"1.5e-9", procedure_row<body_residual_15e10>("t", "x"), NativeStatus::Done, 1.5e-9, "",
         "check failed: residual 0.0000000015\n"},
        {"nan both runs", procedure_row<body_nan>("t", "x"), NativeStatus::Done, 0.0, "", ""},
        {"empty", procedure_row<body_empty>("t", "x"), NativeStatus::Done, 0.0, "", ""},
        {"repeated key", procedure_row<body_repeated_key>("t", "x"), NativeStatus::Done, 0.5, "",
         "check failed: residual 0.5\n"},
    };
    const CoercedInputs in = numbers({{"x", 2.5}});
    for (bool debug : {false, true}) {
        for (const RunnerCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (debug ? " (QV_DEBUG)" : ""));
            g_calls = 0;
            // work_cells is saved and restored around each run, so the work-limit case does not
            // cap the cases after it.
            const WorkCells saved = work_cells;
            NativeOutcome out;
            std::string err;
            {
                // The guard's scope ends before the checks, so gtest's own output is not captured
                // and QV_DEBUG is already unset.
                DebugCapture capture(debug);
                dispatch_row(c.row, in, out);
                err = capture.take();
            }
            work_cells = saved;
            EXPECT_EQ(out.status, c.status);
            if (c.status == NativeStatus::Failed) {
                EXPECT_EQ(out.message, c.message);
            }
            if (c.status == NativeStatus::Done) {
                if (std::isnan(c.residual)) {
                    EXPECT_TRUE(std::isnan(out.residual)) << out.residual;
                } else {
                    EXPECT_EQ(out.residual, c.residual);
                }
                // Only the body with a NaN output flags one.
                EXPECT_EQ(out.nan_output, std::string_view(c.name) == "nan both runs");
            }
            // This case is checked by line shape only, since the runtime words the unsupported
            // method.
            if (std::string_view(c.name) == "second not a dict") {
                // The runtime words the missing method; only the line shapes are fixed.
                if (debug) {
                    EXPECT_EQ(err.rfind("check error: Unsupported(", 0), 0u) << err;
                    EXPECT_NE(err.find("\ncheck failed: residual NaN\n"), std::string::npos) << err;
                } else {
                    EXPECT_EQ(err, "");
                }
                continue;
            }
            EXPECT_EQ(err, debug ? c.debug_lines : "");
        }
    }
}

TEST(Runner, OutputsAreTheFirstRunsInOrder) {
    constexpr ProcedureRow row = procedure_row<body_stable>("t", "x");
    g_calls = 0;
    NativeOutcome out;
    // "unused" is not declared and is ignored; the outputs come from the first run in the order
    // the body wrote them, and the body ran twice.
    dispatch_row(row, numbers({{"x", 2.5}, {"unused", 1.0}}), out);
    ASSERT_EQ(out.status, NativeStatus::Done);
    ASSERT_EQ(out.outputs.size(), 3u);
    EXPECT_EQ(out.outputs[0].name, "y");
    EXPECT_EQ(json_write(out.outputs[0].value), "5.0");
    EXPECT_EQ(out.outputs[1].name, "word");
    EXPECT_EQ(json_write(out.outputs[1].value), "\"buck\"");
    EXPECT_EQ(out.outputs[2].name, "n");
    EXPECT_EQ(json_write(out.outputs[2].value), "3");
    EXPECT_EQ(g_calls, 2);
}

// The runner writes over the outputs a reused outcome holds: each run leaves
// exactly its own outputs, whatever the run before left.
TEST(Runner, ReusedOutcomeHoldsOnlyTheLastRun) {
    constexpr ProcedureRow stable = procedure_row<body_stable>("t", "x");
    constexpr ProcedureRow single = procedure_row<body_second_fails>("t", "x");
    constexpr ProcedureRow failing = procedure_row<body_value_error>("t", "x");
    const CoercedInputs in = numbers({{"x", 2.5}});
    NativeOutcome out;
    // Each run resets g_calls and writes over the shared outcome; an "f" suffix marks an output
    // with float_text set.
    const auto run = [&](const ProcedureRow& row) {
        g_calls = 0;
        dispatch_row(row, in, out);
        std::string text;
        for (const NativeOutput& o : out.outputs) {
            text += o.name + "=" + json_write(o.value) + (o.float_text ? "f " : " ");
        }
        return text;
    };
    EXPECT_EQ(run(stable), "y=5.0f word=\"buck\" n=3 ");
    // With g_calls reset, body_second_fails fails only on its re-run, so the outcome is Done with
    // the first run's single output.
    EXPECT_EQ(run(single), "a=2.5f ");
    EXPECT_EQ(out.status, NativeStatus::Done);
    // A Failed run leaves no outputs from the run before it.
    EXPECT_EQ(run(failing), "");
    EXPECT_EQ(out.status, NativeStatus::Failed);
    EXPECT_EQ(run(stable), "y=5.0f word=\"buck\" n=3 ");
    // A later Done run clears the message the Failed run left.
    EXPECT_EQ(out.message, "");
}

TEST(Runner, DebugTexts) {
    struct Case {
        PyError e;
        const char* text;
    };
    const Case cases[] = {
        {err_value("math domain error"), "Value(\"math domain error\")"},
        {err_zero_division(), "ZeroDivision"},
        {err_overflow(), "Overflow"},
        {err_type("a \"q\" \\ b"), "Type(\"a \\\"q\\\" \\\\ b\")"},
        {err_key("'k'"), "Key(\"'k'\")"},
        {err_index(), "Index"},
        {err_unsupported("work limit"), "Unsupported(\"work limit\")"},
        {err_other(std::string("a\n\r\t\0b\x7f", 7)), "Other(\"a\\n\\r\\t\\0b\\u{7f}\")"},
        {err_value("\xc2\xb5s \xc2\xa0\xe2\x80\x8b"), "Value(\"\xc2\xb5s \\u{a0}\\u{200b}\")"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt_error_kind(c.e), c.text);

    struct Num {
        double x;
        const char* text;
    };
    const Num nums[] = {{1.5e-9, "0.0000000015"}, {kInf, "inf"}, {kNaN, "NaN"}, {2.0, "2"},
                        {0.1, "0.1"},         {1e21, "1000000000000000000000"}};
    // Residuals print as plain decimals, with no exponent and no trailing ".0": 1.5e-9 as
    // "0.0000000015", 2.0 as "2", and 1e21 with all its zeros.
    for (const Num& n : nums) EXPECT_EQ(residual_text(n.x), n.text);
}

// ---------------------------------------------------------------------------
// compare_values
// ---------------------------------------------------------------------------

PyValue flist(std::initializer_list<double> xs) {
    ValueVec v;
    for (double x : xs) v.push_back(float_value(x));
    return list_value(std::move(v));
}
PyValue ftuple(std::initializer_list<double> xs) {
    ValueVec v;
    for (double x : xs) v.push_back(float_value(x));
    return tuple_from_vec(std::move(v));
}
// 10 to the 400th, past the largest float, so a comparison that converts it fails with Overflow.
PyValue big_int() { return bigint_value_unchecked(ExactInt("1" + std::string(400, '0'))); }

TEST(CompareValues, Table) {
    struct Case {
        const char* name;
        std::function<PyValue()> a, b;
        double expected;  // NaN for NaN
        std::optional<ErrKind> error;
    };
    // Each maker returns a lambda, so every case builds fresh values.
    auto F = [](double x) { return [x] { return float_value(x); }; };
    auto I = [](int64_t x) { return [x] { return int_value(x); }; };
    auto S = [](const char* s) { return [s] { return str_value(s); }; };
    // The residual is |a-b| / max(|a|,|b|): 100 against 100.0000002 gives about 2e-9, and 2
    // against 3 gives 1/3. Two values below a floor near 1e-15 count as equal, so 0 against 1e-16
    // gives 0 while 0 against 2e-15 gives 1. Lists and tuples compare item by item with equal
    // lengths, words must match exactly, and None, complex and dicts give inf.
    const Case cases[] = {
        {"equal floats", F(1.0), F(1.0), 0.0, {}},
        {"5e-10 apart", F(100.0), F(100.00000005), 4.999999700659119e-10, {}},
        {"2e-9 apart", F(100.0), F(100.0000002), 2.000000019372195e-09, {}},
        {"below floor", F(0.0), F(1e-16), 0.0, {}},
        {"both below floor", F(1e-16), F(-1e-16), 0.0, {}},
        {"above floor", F(0.0), F(2e-15), 1.0, {}},
        {"int and float", I(3), F(3.0), 0.0, {}},
        {"bool and int", [] { return bool_value(true); }, I(1), 0.0, {}},
        {"same words", S("buck"), S("buck"), 0.0, {}},
        {"other words", S("buck"), S("boost"), kInf, {}},
        {"str and number", S("1"), F(1.0), kInf, {}},
        {"list and tuple", [] { return flist({1.0, 2.0}); }, [] { return ftuple({1.0, 2.0}); }, 0.0, {}},
        {"list element", [] { return flist({1.0, 2.0}); }, [] { return flist({1.0, 3.0}); }, 1.0 / 3.0, {}},
        {"lengths differ", [] { return flist({1.0}); }, [] { return flist({1.0, 2.0}); }, kInf, {}},
        {"list and number", [] { return flist({1.0}); }, F(1.0), kInf, {}},
        {"number and list", F(1.0), [] { return flist({1.0}); }, kInf, {}},
        {"empty lists", [] { return flist({}); }, [] { return flist({}); }, 0.0, {}},
        {"nan first", [] { return flist({kNaN, 1.0}); }, [] { return flist({kNaN, 3.0}); }, kNaN, {}},
        {"nan later", [] { return flist({1.0, kNaN}); }, [] { return flist({3.0, kNaN}); }, 2.0 / 3.0, {}},
        {"nested", [] { return list_value({flist({1.0}), str_value("a")}); },
         [] { return tuple_from_vec({ftuple({1.0}), str_value("a")}); }, 0.0, {}},
        {"nan and zero", F(kNaN), F(0.0), kNaN, {}},
        {"zero and nan", F(0.0), F(kNaN), 0.0, ErrKind::ZeroDivision},
        {"huge and inf", F(1e300), F(kInf), kNaN, {}},
        {"none", [] { return none_value(); }, [] { return none_value(); }, kInf, {}},
        {"complex", [] { return complex_value(1.0, 0.0); }, [] { return complex_value(1.0, 0.0); }, kInf, {}},
        {"dict", [] { return dict_value({}); }, F(1.0), kInf, {}},
        {"big int first", big_int, F(1.0), 0.0, ErrKind::Overflow},
        {"big int second", F(1.0), big_int, 0.0, ErrKind::Overflow},
    };
    // The order of a NaN pair matters: NaN against 0 gives NaN, while 0 against NaN raises
    // ZeroDivision. In a list, a NaN in the first item makes the result NaN, but a NaN after 1
    // against 3 leaves 2/3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PyResult r = compare_values(c.a(), c.b());
        if (c.error) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind, *c.error);
            continue;
        }
        ASSERT_TRUE(r.ok()) << fmt_error_kind(r.error());
        ASSERT_TRUE(r.value().is(Tag::Float));
        double d = r.value().as_float();
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(d)) << d;
        } else {
            EXPECT_EQ(d, c.expected);
        }
    }
}

TEST(CompareValues, WorkCharges) {
    struct Case {
        std::function<PyValue()> a, b;
        uint64_t units;
    };
    const Case cases[] = {
        {[] { return float_value(1.0); }, [] { return float_value(1.0); }, 1},            // sub
        {[] { return float_value(0.0); }, [] { return float_value(1e-16); }, 3},          // sub, lt, lt
        {[] { return float_value(1.0); }, [] { return float_value(2.0); }, 4},            // sub, lt, max, div
        {[] { return flist({1.0, 1.0}); }, [] { return flist({1.0, 1.0}); }, 5},          // 2 + add + 2 lt
        {[] { return str_value("a"); }, [] { return str_value("a"); }, 0},
    };
    for (const Case& c : cases) {
        // The count starts at zero, so only this comparison's charges are seen.
        work_cells.work_count = 0;
        ASSERT_TRUE(compare_values(c.a(), c.b()).ok());
        EXPECT_EQ(work_cells.work_count, c.units);
    }
}

// ---------------------------------------------------------------------------
// Input checks
// ---------------------------------------------------------------------------

PyValue tup(std::initializer_list<PyValue> xs) { return tuple_from_vec(ValueVec(xs)); }

TEST(Checks, GroupChecks) {
    const char* pos = "Vin, Vout, L, fs and Io must be a positive number";
    const char* nonneg = "Vin, Vout, L, fs and Io must be zero or positive";
    struct Case {
        const char* name;
        bool strict;
        PyValue values;
        const char* message;  // nullptr: passes
    };
    const PyValue f = float_value(1.0);
    // check_positive_inputs wants every item to be a finite int or float above zero (a bool is
    // refused), and stops at the first failure with one message naming the whole group; an empty
    // group passes, and a list serves as well as a tuple. check_nonnegative lets 0.0, int 0 and
    // -0.0 through, but not -1e-300 or NaN.
    const Case cases[] = {
        {"worked example", true,
         tup({float_value(24.0), float_value(5.0), float_value(2.2e-05), float_value(200000.0), float_value(3.0)}),
         nullptr},
        {"zero first", true, tup({float_value(0.0), f}), pos},
        {"zero last", true, tup({f, f, f, f, float_value(0.0)}), pos},
        {"nan", true, tup({f, float_value(kNaN)}), pos},
        {"inf", true, tup({float_value(kInf)}), pos},
        {"-inf", true, tup({float_value(-kInf)}), pos},
        {"int", true, tup({int_value(3)}), nullptr},
        {"bool", true, tup({bool_value(true)}), pos},
        {"str", true, tup({str_value("24")}), pos},
        {"none", true, tup({none_value()}), pos},
        {"list item", true, tup({flist({1.0})}), pos},
        {"complex", true, tup({complex_value(1.0, 0.0)}), pos},
        {"first fails, later not a number", true, tup({float_value(-1.0), none_value()}), pos},
        {"empty", true, tup({}), nullptr},
        {"list of values", true, flist({1.0, 2.0}), nullptr},
        {"zero", false, tup({float_value(0.0), int_value(0), float_value(-0.0)}), nullptr},
        {"tiny negative", false, tup({float_value(-1e-300)}), nonneg},
        {"nan", false, tup({float_value(kNaN)}), nonneg},
        {"empty", false, tup({}), nullptr},
    };
    const PyValue names = str_value("Vin, Vout, L, fs and Io");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.strict ? " (positive)" : " (non-negative)"));
        PyResult r = c.strict ? check_positive_inputs(names, c.values) : check_nonnegative(names, c.values);
        if (c.message == nullptr) {
            ASSERT_TRUE(r.ok()) << r.error().message;
            EXPECT_TRUE(r.value().is(Tag::None));
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind, ErrKind::Value);
            EXPECT_EQ(r.error().message, c.message);
        }
    }
    // A group that is not iterable is a TypeError, and an int too big for a float is an
    // OverflowError, not the group message.
    PyResult not_iterable = check_positive_inputs(names, float_value(1.0));
    ASSERT_FALSE(not_iterable.ok());
    EXPECT_EQ(not_iterable.error().kind, ErrKind::Type);
    PyResult too_big = check_positive_inputs(names, tup({big_int()}));
    ASSERT_FALSE(too_big.ok());
    EXPECT_EQ(too_big.error().kind, ErrKind::Overflow);
}

TEST(Checks, UnitInterval) {
    struct Case {
        PyValue v;
        bool passes;
    };
    // Both ends are excluded and only floats pass: 5e-324 and 0.9999999999999999 pass, while int
    // 1, True, NaN and the text "0.5" fail.
    const Case cases[] = {
        {float_value(0.5), true},    {float_value(5e-324), true}, {float_value(0.0), false},
        {float_value(1.0), false},   {int_value(1), false},       {float_value(-0.25), false},
        {float_value(kNaN), false},  {bool_value(true), false},   {str_value("0.5"), false},
        {float_value(0.9999999999999999), true},
    };
    const PyValue names = str_value("the duty cycle D");
    for (const Case& c : cases) {
        SCOPED_TRACE(py_repr(c.v));
        PyResult r = check_unit_interval(names, c.v);
        if (c.passes) {
            EXPECT_TRUE(r.ok());
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind, ErrKind::Value);
            EXPECT_EQ(r.error().message, "the duty cycle D must lie strictly between 0 and 1");
        }
    }
}

TEST(Checks, Require) {
    struct Case {
        PyValue condition;
        bool passes;
    };
    // Truth goes by Python's rules: zero, the empty text, the empty list and None fail, while NaN
    // and -2.0 pass.
    const Case cases[] = {
        {int_value(0), false},      {float_value(0.0), false}, {str_value(""), false},
        {list_value({}), false},    {none_value(), false},     {str_value("x"), true},
        {float_value(-2.0), true},  {float_value(kNaN), true}, {bool_value(true), true},
    };
    for (const Case& c : cases) {
        PyResult r = require(c.condition, str_value("a buck converter needs Vout < Vin"));
        EXPECT_EQ(r.ok(), c.passes) << py_repr(c.condition);
        if (!r.ok()) {
            EXPECT_EQ(r.error().message, "a buck converter needs Vout < Vin");
        }
    }
    // The message is the second argument turned to text: 2.5 gives "2.5".
    PyResult r = require(int_value(0), float_value(2.5));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ErrKind::Value);
    EXPECT_EQ(r.error().message, "2.5");
}

TEST(Checks, WorkCharges) {
    work_cells.work_count = 0;
    // One unit per item checked; a None first item fails before anything is charged.
    ASSERT_TRUE(check_positive_inputs(str_value("n"), flist({1.0, 2.0, 3.0})).ok());
    EXPECT_EQ(work_cells.work_count, 3u);
    work_cells.work_count = 0;
    ASSERT_FALSE(check_positive_inputs(str_value("n"), tup({none_value(), float_value(1.0)})).ok());
    EXPECT_EQ(work_cells.work_count, 0u);
    work_cells.work_count = 0;
    // A passing value costs two units, one per bound; -0.5 stops after the first.
    ASSERT_TRUE(check_unit_interval(str_value("n"), float_value(0.5)).ok());
    EXPECT_EQ(work_cells.work_count, 2u);
    work_cells.work_count = 0;
    ASSERT_FALSE(check_unit_interval(str_value("n"), float_value(-0.5)).ok());
    EXPECT_EQ(work_cells.work_count, 1u);
}

// ---------------------------------------------------------------------------
// Conduction-mode guards
// ---------------------------------------------------------------------------

TEST(Guards, CheckCcm) {
    struct Case {
        double valley, scale;
        bool passes;
    };
    // A valley of 3e-12 against a scale of 3 fails while 3.1e-12 passes; a zero valley fails with
    // scale 3 or 0, a NaN valley fails, and 1e-300 passes at scale 0.
    const Case cases[] = {
        {1.0, 3.0, true},      {0.0, 3.0, false},     {3e-12, 3.0, false}, {3.1e-12, 3.0, true},
        {-0.05, 0.4, false},   {kNaN, 3.0, false},    {1e-300, 0.0, true}, {0.0, 0.0, false},
        {-1.0, -3.0, false},
    };
    for (const Case& c : cases) {
        work_cells.work_count = 0;
        PyResult r = check_ccm(float_value(c.valley), float_value(c.scale));
        // Two units whether the check passes or not.
        EXPECT_EQ(work_cells.work_count, 2u);
        EXPECT_EQ(r.ok(), c.passes) << c.valley << " " << c.scale;
        if (!r.ok()) {
            EXPECT_EQ(r.error().kind, ErrKind::Value);
            EXPECT_EQ(r.error().message,
                      "the inductor current would reach zero: the converter is in discontinuous conduction "
                      "(use the discontinuous-mode capability)");
            // Both the text and its length of 123 bytes are pinned.
            EXPECT_EQ(r.error().message.size(), 123u);
        }
    }
}

TEST(Guards, DcmCommon) {
    auto F = [](double x) { return float_value(x); };
    PyResult k = dcm_common(F(24.0), F(2.2e-05), F(200000.0), F(10.0), F(0.3));
    ASSERT_TRUE(k.ok());
    // For these inputs the result equals 2*L*fs/R = 2*2.2e-05*200000/10 = 0.88, which floating
    // point gives as 0.8799999999999999.
    EXPECT_EQ(k.value().as_float(), 0.8799999999999999);

    // A zero R fails the group check that names Vin, L, fs and R, and D = 1 fails the duty cycle
    // check.
    PyResult r0 = dcm_common(F(24.0), F(2.2e-05), F(200000.0), F(0.0), F(7.0));
    ASSERT_FALSE(r0.ok());
    EXPECT_EQ(r0.error().message, "Vin, L, fs and R must be a positive number");
    PyResult d1 = dcm_common(F(24.0), F(2.2e-05), F(200000.0), F(10.0), F(1.0));
    ASSERT_FALSE(d1.ok());
    EXPECT_EQ(d1.error().message, "the duty cycle D must lie strictly between 0 and 1");
}

// ---------------------------------------------------------------------------
// Output finishing
// ---------------------------------------------------------------------------

TEST(Finishing, RoundOutput) {
    struct Case {
        PyValue in;
        std::string repr;
    };
    // Floats keep 12 significant digits in Python's repr: 2/3 gives 0.666666666667,
    // 0.30000000000000004 gives 0.3, and 1.0000000000000002e16 gives 1e+16. -0.0 becomes 0.0,
    // tuples become lists at every depth, and ints, bools, words and None stay as they are.
    const Case cases[] = {
        {float_value(0.30000000000000004), "0.3"},
        {float_value(2.0 / 3.0), "0.666666666667"},
        {float_value(-1.0 / 3.0), "-0.333333333333"},
        {float_value(1.23456789012345e14), "123456789012000.0"},
        {float_value(1.0000000000000002e16), "1e+16"},
        {float_value(5e-324), "5e-324"},
        {float_value(1.7976931348623157e308), "1.79769313486e+308"},
        {float_value(-0.0), "0.0"},
        {float_value(0.0), "0.0"},
        {float_value(kNaN), "nan"},
        {float_value(kInf), "inf"},
        {float_value(-kInf), "-inf"},
        {int_value(7), "7"},
        {int_value(0), "0"},
        {bool_value(true), "True"},
        {str_value("stable"), "'stable'"},
        {none_value(), "None"},
        {complex_value(0.0, 0.0), "0.0"},
        {list_value({float_value(0.30000000000000004), int_value(1), str_value("same")}), "[0.3, 1, 'same']"},
        {tuple_from_vec({float_value(1.0 / 3.0), int_value(2)}), "[0.333333333333, 2]"},
        {list_value({tuple_from_vec({float_value(-0.0), list_value({float_value(2.0 / 3.0)})})}),
         "[[0.0, [0.666666666667]]]"},
    };
    for (const Case& c : cases) {
        PyResult r = round_output(c.in);
        ASSERT_TRUE(r.ok()) << c.repr;
        EXPECT_EQ(py_repr(r.value()), c.repr);
    }
    // ints stay ints; the zero float is a float
    EXPECT_TRUE(round_output(int_value(7)).value().is(Tag::Int));
    EXPECT_TRUE(round_output(int_value(0)).value().is(Tag::Int));
    EXPECT_TRUE(round_output(bool_value(false)).value().is(Tag::Bool));
    // A complex with a non-zero imaginary part cannot be rounded, and neither can a dict, though
    // the zero complex above rounds to 0.0.
    EXPECT_FALSE(round_output(complex_value(1.0, 2.0)).ok());
    EXPECT_FALSE(round_output(dict_value({{str_value("a"), float_value(1.0)}})).ok());
}

TEST(Finishing, FinishOutputs) {
    PyValue outputs = output_dict({{"D", float_value(0.20833333333333334)}, {"dIL", float_value(0.8996212121212123)}});
    work_cells.work_count = 0;
    PyResult r = finish_outputs(outputs);
    ASSERT_TRUE(r.ok());
    // One unit per output value.
    EXPECT_EQ(work_cells.work_count, 2u);
    EXPECT_EQ(py_repr(r.value()), "{'D': 0.208333333333, 'dIL': 0.899621212121}");
    // The given dict is left as it was.
    EXPECT_EQ(py_repr(outputs), "{'D': 0.20833333333333334, 'dIL': 0.8996212121212123}");
    EXPECT_EQ(py_repr(finish_outputs(dict_value({})).value()), "{}");
    PyResult not_dict = finish_outputs(list_value({}));
    ASSERT_FALSE(not_dict.ok());
    // A value that is not a dict is an Unsupported error.
    EXPECT_EQ(not_dict.error().kind, ErrKind::Unsupported);
}

TEST(Finishing, SnapToZero) {
    struct Case {
        PyValue x, scale;
        std::string repr;
    };
    // 1e-12 at scale 1 snaps to 0.0 while 1.1e-12 stays; -3e-17 snaps at scale -50, so the scale's
    // sign does not keep it; at scale 0, 1e-300 stays while 0 snaps. A kept int stays an int,
    // while int 0 becomes the float 0.0.
    const Case cases[] = {
        {float_value(1e-12), float_value(1.0), "0.0"},
        {float_value(1.1e-12), float_value(1.0), "1.1e-12"},
        {float_value(-3e-17), float_value(-50.0), "0.0"},
        {float_value(1e-300), float_value(0.0), "1e-300"},
        {float_value(0.0), float_value(0.0), "0.0"},
        {float_value(kNaN), float_value(1.0), "nan"},
        {int_value(5), float_value(1.0), "5"},
        {int_value(0), int_value(7), "0.0"},
    };
    for (const Case& c : cases) {
        work_cells.work_count = 0;
        PyResult r = snap_to_zero(c.x, c.scale);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(py_repr(r.value()), c.repr);
        // Two units for every case, snapped or not.
        EXPECT_EQ(work_cells.work_count, 2u);
    }
    ValueVec v;
    // push_value appends to the ValueVec in order.
    push_value(v, float_value(1.0));
    push_value(v, str_value("a"));
    EXPECT_EQ(py_repr(list_value(std::move(v))), "[1.0, 'a']");
}

// ---------------------------------------------------------------------------
// Constants and choice words
// ---------------------------------------------------------------------------

TEST(Constants, PerThreadValues) {
    struct Num {
        PyResult (*get)();
        double value;
    };
    // The float constants must be these exact doubles, such as 6.283185307179586 for tls_two_pi
    // and 273.15 for the kelvin offset.
    const Num nums[] = {{tls_two_pi, 6.283185307179586},   {tls_sqrt2, 1.4142135623730951},
                        {tls_sqrt3, 1.7320508075688772},   {tls_rad_to_rpm, 9.549296585513721},
                        {tls_mu0, 1.25663706127e-06},      {tls_kelvin_offset, 273.15}};
    for (const Num& n : nums) {
        PyResult r = n.get();
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.value().is(Tag::Float));
        EXPECT_EQ(r.value().as_float(), n.value);
    }
    struct Words {
        PyResult (*get)();
        const char* repr;
    };
    const Words words[] = {
        {tls_dcdc_topologies, "('buck', 'boost', 'buck-boost')"},
        {ratio_topologies, "('buck', 'boost', 'buck-boost', 'Cuk', 'SEPIC')"},
        {bridge_topologies, "('push-pull', 'half-bridge', 'full-bridge')"},
        {bridge_words, "('half-bridge', 'full-bridge')"},
        {filter_circuits, "('half-wave', 'full-wave')"},
        {controlled_circuits, "('half-wave', 'full-bridge', 'semi-converter')"},
        {tls_phase_words, "('single-phase', 'three-phase')"},
        {tls_waveform_words, "('sine', 'square')"},
    };
    for (const Words& w : words) {
        PyResult a = w.get();
        PyResult b = w.get();
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_EQ(py_repr(a.value()), w.repr);
        // Two calls on one thread return one shared payload.
        EXPECT_EQ(a.value().heap(), b.value().heap());  // one payload per thread
    }
    const void* here = tls_dcdc_topologies().value().heap();
    const void* there = nullptr;
    bool equal = false;
    // Another thread gets its own payload, at another address but equal in value.
    std::thread t([&] {
        PyValue other = tls_dcdc_topologies().take();
        there = other.heap();
        equal = py_eq(other, tls_dcdc_topologies().value());
    });
    t.join();
    EXPECT_NE(here, there);
    EXPECT_TRUE(equal);

    PyValue ratio = ratio_topologies().take();
    // Membership is exact: "Cuk" is in, while "cuk" and " buck" are not.
    EXPECT_TRUE(py_contains(ratio, str_value("Cuk")).value());
    EXPECT_FALSE(py_contains(ratio, str_value("cuk")).value());
    EXPECT_FALSE(py_contains(tls_dcdc_topologies().value(), str_value(" buck")).value());
    EXPECT_TRUE(py_contains(tls_dcdc_topologies().value(), str_value("buck-boost")).value());
}

TEST(Constants, LiteralKinds) {
    // Literal constants keep their kind: k_i2 is an int, k_f2 a float.
    EXPECT_TRUE(k_i2.is(Tag::Int));
    EXPECT_TRUE(k_f2.is(Tag::Float));
    EXPECT_EQ(k_pi.as_float(), 3.141592653589793);
    EXPECT_EQ(k_f1e_12.as_float(), 1e-12);
    EXPECT_EQ(k_f298_15.as_float(), 298.15);
}

}  // namespace
}  // namespace qv
