// DC-DC converter procedures through the dispatcher: worked examples,
// refusals with their messages, and the work they cost.
#include "builtin.hpp"
#include "procedure_test_support.hpp"
#include "procedures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qv {
namespace {

// The five inputs that all three continuous-conduction procedures take, in the order the test rows
// list them.
struct Five {
    double Vin, Vout, L, fs, Io;
};

// Builds the named map the dispatcher reads. Every key always gets a number, so these cases vary
// only values, never types or missing names.
CoercedInputs inputs_of(const Five& f) {
    CoercedInputs m;
    m.emplace("Vin", coerced_number(f.Vin));
    m.emplace("Vout", coerced_number(f.Vout));
    m.emplace("L", coerced_number(f.L));
    m.emplace("fs", coerced_number(f.fs));
    m.emplace("Io", coerced_number(f.Io));
    return m;
}

TEST(DcdcCcm, WorkedExamples) {
    struct Case {
        const char* key;
        Five in;
        const char* outputs;
    };
    // Traced through the first row: D = 5/24 = 0.2083, dIL = 5(1 - D)/(2.2e-05 · 200000) =
    // 3.958/4.4 = 0.8996, IL_max/IL_min = 3 ± 0.4498, ripple_ratio = 0.8996/3, and Iin = D · Io =
    // 0.625. For the boost, D = 1 - 12/48 = 0.75 and IL = 1/(1 - D) = 4.
    const Case cases[] = {
        {"pe_buck_ccm", {24.0, 5.0, 2.2e-05, 200000.0, 3.0},
         "D=0.208333333333, dIL=0.899621212121, IL_max=3.44981060606, IL_min=2.55018939394, "
         "ripple_ratio=0.299873737374, Iin=0.625"},
        {"pe_boost_ccm", {12.0, 48.0, 0.0001, 100000.0, 1.0},
         "D=0.75, IL=4.0, dIL=0.9, IL_max=4.45, IL_min=3.55, V_switch=48.0"},
        {"pe_buck_boost_ccm", {12.0, 15.0, 4.7e-05, 100000.0, 1.0},
         "D=0.555555555556, IL=2.25, dIL=1.41843971631, IL_max=2.95921985816, IL_min=1.54078014184, "
         "V_switch=27.0"},
        // Just above the guard: valley current about 0.0002 A.
        {"pe_buck_ccm", {24.0, 5.0, 2.2e-05, 200000.0, 0.45},
         "D=0.208333333333, dIL=0.899621212121, IL_max=0.899810606061, IL_min=0.000189393939394, "
         "ripple_ratio=1.99915824916, Iin=0.09375"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        NativeOutcome out;
        dispatch_procedure(c.key, inputs_of(c.in), out);
        // ASSERT ends this case on a wrong status, so outputs from a failed run are never
        // compared.
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        // A residual of exactly zero means the dispatcher's second run reproduced every output bit
        // for bit.
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

TEST(DcdcCcm, Refusals) {
    const char* positive = "Vin, Vout, L, fs and Io must be a positive number";
    const char* positive_bb = "Vin, Vout (magnitude), L, fs and Io must be a positive number";
    const char* guard =
        "the inductor current would reach zero: the converter is in discontinuous conduction "
        "(use the discontinuous-mode capability)";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* key;
        Five in;
        const char* message;
    };
    // The guard rows fall just below zero valley current. For the buck, 0.4 - 0.4498 < 0. For the
    // boost, IL = 0.4 against a half ripple of 0.45. For the buck-boost, IL = 0.675 against a half
    // ripple of 0.709.
    const Case cases[] = {
        {"pe_buck_ccm", {24.0, 24.0, 2.2e-05, 200000.0, 3.0}, "a buck converter needs Vout < Vin"},
        {"pe_buck_ccm", {24.0, 30.0, 2.2e-05, 200000.0, 3.0}, "a buck converter needs Vout < Vin"},
        {"pe_buck_ccm", {24.0, 5.0, 2.2e-05, 200000.0, 0.4}, guard},
        // Zero anywhere fails before the voltage ordering is looked at.
        {"pe_buck_ccm", {0.0, 5.0, 2.2e-05, 200000.0, 3.0}, positive},
        {"pe_buck_ccm", {24.0, 50.0, 2.2e-05, 200000.0, 0.0}, positive},
        {"pe_buck_ccm", {24.0, 5.0, nan, 200000.0, 3.0}, positive},
        {"pe_buck_ccm", {24.0, 5.0, 2.2e-05, inf, 3.0}, positive},
        {"pe_boost_ccm", {12.0, 12.0, 0.0001, 100000.0, 1.0}, "a boost converter needs Vout > Vin"},
        {"pe_boost_ccm", {48.0, 12.0, 0.0001, 100000.0, 1.0}, "a boost converter needs Vout > Vin"},
        {"pe_boost_ccm", {12.0, 48.0, 0.0001, 100000.0, 0.1}, guard},
        {"pe_boost_ccm", {12.0, 48.0, 0.0, 100000.0, 1.0}, positive},
        {"pe_buck_boost_ccm", {12.0, -15.0, 4.7e-05, 100000.0, 1.0}, positive_bb},
        {"pe_buck_boost_ccm", {12.0, 15.0, 4.7e-05, 100000.0, -1.0}, positive_bb},
        {"pe_buck_boost_ccm", {12.0, 15.0, 4.7e-05, 100000.0, 0.3}, guard},
    };
    for (const Case& c : cases) {
        // Keys repeat across rows, so the message is added to the trace to tell failing rows
        // apart.
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out;
        dispatch_procedure(c.key, inputs_of(c.in), out);
        // On a wrong status, the outputs that were produced instead are printed.
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// A zero divisor that only rounding makes is a runtime failure, not a
// refusal: the procedure does not handle those inputs.
TEST(DcdcCcm, RoundingToZeroDivisorIsNotHandled) {
    struct Case {
        const char* key;
        Five in;
    };
    // Here 1e-200 · 1e-200 underflows to 0, so L · fs is zero even though each input passed the
    // positive check. In the last row, 1e-17 + 1.0 rounds to 1.0, so a duty cycle of Vout/(Vin +
    // Vout), as in the worked 15/27, reaches 1.
    const Case cases[] = {
        {"pe_buck_ccm", {24.0, 5.0, 1e-200, 1e-200, 3.0}},
        {"pe_boost_ccm", {12.0, 48.0, 1e-200, 1e-200, 1.0}},
        {"pe_buck_boost_ccm", {12.0, 15.0, 1e-200, 1e-200, 1.0}},
        {"pe_buck_boost_ccm", {1e-17, 1.0, 4.7e-05, 100000.0, 1.0}},
    };
    for (const Case& c : cases) {
        NativeOutcome out;
        dispatch_procedure(c.key, inputs_of(c.in), out);
        // EXPECT rather than ASSERT, so every row is still tried after one fails.
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << c.key;
    }
}

// The guard's valley current and the IL_min output are the same expression.
TEST(DcdcCcm, ValleyEqualsMinimumOutput) {
    // Calls the body directly, with no dispatcher and no second run.
    PyResult r = pe_buck_ccm(float_value(24.0), float_value(5.0), float_value(2.2e-05), float_value(200000.0),
                             float_value(3.0));
    ASSERT_TRUE(r.ok());
    const DictObj* d = r.value().dict();
    // The outputs come in the order D, dIL, IL_max, IL_min, so index 3 is the valley value the
    // guard tests.
    ASSERT_EQ(d->items.size(), 6u);
    EXPECT_EQ(str_of(d->items[3].first), "IL_min");
}

// Work units: each body's first run costs 27 (5 positive checks, the
// ordering test, the formulas, the guard's 2 and 6 finishing additions);
// through the dispatcher the second run and 2 units per compared output
// follow: 27 + 27 + 6 * 2.
TEST(DcdcCcm, WorkUnits) {
    struct Case {
        const char* key;
        Five in;
        PyResult (*body)(PyValue, PyValue, PyValue, PyValue, PyValue);
    };
    const Case cases[] = {
        {"pe_buck_ccm", {24.0, 5.0, 2.2e-05, 200000.0, 3.0}, pe_buck_ccm},
        {"pe_boost_ccm", {12.0, 48.0, 0.0001, 100000.0, 1.0}, pe_boost_ccm},
        {"pe_buck_boost_ccm", {12.0, 15.0, 4.7e-05, 100000.0, 1.0}, pe_buck_boost_ccm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // work_cells is shared global state, so the count is zeroed before each measured call;
        // otherwise one case's units would carry into the next.
        work_cells.work_count = 0;
        PyResult r = c.body(float_value(c.in.Vin), float_value(c.in.Vout), float_value(c.in.L),
                            float_value(c.in.fs), float_value(c.in.Io));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(work_cells.work_count, 27u);

        work_cells.work_count = 0;
        NativeOutcome out;
        dispatch_procedure(c.key, inputs_of(c.in), out);
        ASSERT_EQ(out.status, NativeStatus::Done);
        // 27 for the first run, 27 for the second, and 2 units for each of the 6 compared outputs.
        EXPECT_EQ(work_cells.work_count, 66u);
    }
}

// Under a work limit the body or its check stops: a limit inside the first
// run is not handled; one inside the check leaves a NaN residual.
TEST(DcdcCcm, WorkLimit) {
    struct Case {
        uint64_t limit;
        NativeStatus status;
        bool nan_residual;
    };
    // 26 is one unit short of the first run, so the body stops and the run is not handled. 27 lets
    // the body finish but leaves the check no budget, giving a NaN residual. So does 65, one short
    // of the full 66.
    const Case cases[] = {
        {26, NativeStatus::NotHandled, false},
        {27, NativeStatus::Done, true},
        {65, NativeStatus::Done, true},
        {66, NativeStatus::Done, false},
    };
    // The limit is global, so the caller's cells are saved here and put back after the loop, or a
    // leftover limit would starve later tests.
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        // Fresh cells clear both the count and any limit left by the previous row.
        work_cells = WorkCells{};
        work_cells.work_limit = c.limit;
        NativeOutcome out;
        dispatch_procedure("pe_buck_ccm", inputs_of({24.0, 5.0, 2.2e-05, 200000.0, 3.0}), out);
        EXPECT_EQ(out.status, c.status) << c.limit;
        if (out.status == NativeStatus::Done) {
            EXPECT_EQ(std::isnan(out.residual), c.nan_residual) << c.limit;
        }
    }
    work_cells = saved;
}

}  // namespace
}  // namespace qv
