// Output ripple of the buck and boost converters and the buck LC filter
// design through the dispatcher: worked examples, refusals in their order,
// and the work each run costs.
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

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const char* const kBuck = "a buck converter needs Vout < Vin";
const char* const kBoost = "a boost converter needs Vout > Vin";
const char* const kRatio = "the ripple ratio r must lie between 0 and 2 (continuous conduction)";

// The cases give their values in each row's declared order (inputs_of by
// key): buck ripple Vin, Vout, L, C, fs; boost ripple Vin, Vout, Io, C, fs;
// LC design Vin, Vout, Io, fs, r, dV.

TEST(DcdcRipple, WorkedExamples) {
    struct Case {
        const char* key;
        std::vector<double> in;
        const char* outputs;
    };
    const Case cases[] = {
        {"pe_buck_output_ripple", {24.0, 5.0, 2.2e-05, 0.0001, 200000.0},
         "D=0.208333333333, dIL=0.899621212121, dVo=0.00562263257576, dVo_pct=0.112452651515"},
        {"pe_buck_output_ripple", {12.0, 3.3, 4.7e-06, 4.7e-05, 500000.0},
         "D=0.275, dIL=1.01808510638, dVo=0.00541534631055, dVo_pct=0.16410140335"},
        // The percentage comes from the unrounded ripple: from the rounded
        // 0.00294477402704 it would end in ...863.
        {"pe_buck_output_ripple", {36.0, 7.0, 2.2e-05, 6.8e-05, 400000.0},
         "D=0.194444444444, dIL=0.640782828283, dVo=0.00294477402704, dVo_pct=0.0420682003862"},
        {"pe_boost_output_ripple", {12.0, 48.0, 1.0, 4.7e-05, 100000.0},
         "D=0.75, dVo=0.159574468085, dVo_pct=0.332446808511"},
        {"pe_boost_output_ripple", {5.0, 12.0, 0.5, 2.2e-05, 500000.0},
         "D=0.583333333333, dVo=0.0265151515152, dVo_pct=0.22095959596"},
        {"pe_buck_lc_design", {12.0, 3.3, 5.0, 500000.0, 0.3, 0.01},
         "D=0.275, L=3.19e-06, C=3.75e-05, IL_max=5.75, dIL=1.5"},
        {"pe_buck_lc_design", {48.0, 12.0, 10.0, 100000.0, 0.4, 0.05},
         "D=0.25, L=2.25e-05, C=0.0001, IL_max=12.0, dIL=4.0"},
        // Just inside the ripple-ratio range.
        {"pe_buck_lc_design", {12.0, 3.3, 5.0, 500000.0, 1.99, 0.01},
         "D=0.275, L=4.80904522613e-07, C=0.00024875, IL_max=9.975, dIL=9.95"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        NativeOutcome out;
        dispatch_procedure(c.key, inputs_of(c.key, c.in), out);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

// The positive check, then the converter condition, then (LC design) the
// ripple ratio; the work spent shows where each run stopped.
TEST(DcdcRipple, Refusals) {
    const char* buck_names = "Vin, Vout, L, C and fs must be a positive number";
    const char* boost_names = "Vin, Vout, Io, C and fs must be a positive number";
    const char* lc_names = "Vin, Vout, Io, fs and dV must be a positive number";
    struct Case {
        const char* key;
        std::vector<double> in;
        const char* message;
        uint64_t units;  // work spent up to the failing step
    };
    const Case cases[] = {
        {"pe_buck_output_ripple", {24.0, 24.0, 2.2e-05, 0.0001, 200000.0}, kBuck, 6},
        {"pe_buck_output_ripple", {5.0, 24.0, 2.2e-05, 0.0001, 200000.0}, kBuck, 6},
        // Vin = 0 fails the positive check whatever Vout is.
        {"pe_buck_output_ripple", {0.0, 5.0, 2.2e-05, 0.0001, 200000.0}, buck_names, 1},
        {"pe_buck_output_ripple", {24.0, 5.0, -2.2e-05, 0.0001, 200000.0}, buck_names, 3},
        {"pe_buck_output_ripple", {24.0, 5.0, 2.2e-05, kNaN, 200000.0}, buck_names, 3},
        {"pe_buck_output_ripple", {24.0, 5.0, 2.2e-05, 0.0001, kInf}, buck_names, 4},
        {"pe_boost_output_ripple", {12.0, 12.0, 1.0, 4.7e-05, 100000.0}, kBoost, 6},
        {"pe_boost_output_ripple", {48.0, 12.0, 1.0, 4.7e-05, 100000.0}, kBoost, 6},
        {"pe_boost_output_ripple", {0.0, 48.0, 1.0, 4.7e-05, 100000.0}, boost_names, 1},
        {"pe_boost_output_ripple", {12.0, 48.0, -1.0, 4.7e-05, 100000.0}, boost_names, 3},
        {"pe_buck_lc_design", {12.0, 12.0, 5.0, 500000.0, 0.3, 0.01}, kBuck, 6},
        {"pe_buck_lc_design", {12.0, 3.3, 5.0, 500000.0, 0.3, 0.0}, lc_names, 5},
        // r is outside the positive group: Vin = 0 is reported first.
        {"pe_buck_lc_design", {0.0, 3.3, 5.0, 500000.0, 0.0, 0.01}, lc_names, 1},
        // The buck condition comes before the ripple ratio.
        {"pe_buck_lc_design", {3.3, 12.0, 5.0, 500000.0, 3.0, 0.01}, kBuck, 6},
        // 0 < r fails: one comparison; r < 2 fails: two.
        {"pe_buck_lc_design", {12.0, 3.3, 5.0, 500000.0, 0.0, 0.01}, kRatio, 7},
        {"pe_buck_lc_design", {12.0, 3.3, 5.0, 500000.0, -0.0, 0.01}, kRatio, 7},
        {"pe_buck_lc_design", {12.0, 3.3, 5.0, 500000.0, -0.25, 0.01}, kRatio, 7},
        {"pe_buck_lc_design", {12.0, 3.3, 5.0, 500000.0, kNaN, 0.01}, kRatio, 7},
        {"pe_buck_lc_design", {12.0, 3.3, 5.0, 500000.0, 2.0, 0.01}, kRatio, 8},
        {"pe_buck_lc_design", {12.0, 3.3, 5.0, 500000.0, kInf, 0.01}, kRatio, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        const uint64_t before = work_cells.work_count;
        NativeOutcome out;
        dispatch_procedure(c.key, inputs_of(c.key, c.in), out);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(work_cells.work_count - before, c.units);
    }
}

// A divisor that underflows to zero once the checks have passed is the
// runtime's ZeroDivision: not a refusal, so the procedure does not handle it.
TEST(DcdcRipple, UnderflowedDivisorIsNotHandled) {
    struct Case {
        const char* key;
        std::vector<double> in;
    };
    const Case cases[] = {
        {"pe_buck_output_ripple", {24.0, 5.0, 1e-200, 0.0001, 1e-200}},
        {"pe_boost_output_ripple", {12.0, 48.0, 1.0, 1e-200, 1e-200}},
        {"pe_buck_lc_design", {12.0, 3.3, 5.0, 1e-200, 0.3, 1e-200}},
    };
    for (const Case& c : cases) {
        NativeOutcome out;
        dispatch_procedure(c.key, inputs_of(c.key, c.in), out);
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << c.key;
    }
}

// Work units of one run (checks, condition, formulas, one finishing addition
// per output); through the dispatcher a second run and 2 units per compared
// output follow. A limit one unit short of the first run stops it (not
// handled); a limit it just meets leaves the check without budget.
TEST(DcdcRipple, WorkUnits) {
    struct Case {
        const char* key;
        std::vector<double> in;
        uint64_t body_units;
        uint64_t outputs;
    };
    const Case cases[] = {
        {"pe_buck_output_ripple", {24.0, 5.0, 2.2e-05, 0.0001, 200000.0}, 20, 4},
        {"pe_boost_output_ripple", {12.0, 48.0, 1.0, 4.7e-05, 100000.0}, 16, 3},
        {"pe_buck_lc_design", {12.0, 3.3, 5.0, 500000.0, 0.3, 0.01}, 24, 5},
    };
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NO_FATAL_FAILURE(expect_dispatch_work(c.key, inputs_of(c.key, c.in), c.body_units, c.outputs));
    }
    work_cells = saved;
}

}  // namespace
}  // namespace qv
