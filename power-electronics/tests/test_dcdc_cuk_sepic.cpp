// Cuk and SEPIC converters through the dispatcher: worked examples, refusals
// with their messages, and the work each run costs.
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

const char* const kGuard =
    "the inductor current would reach zero: the converter is in discontinuous conduction "
    "(use the discontinuous-mode capability)";

// The cases give Vin, Vout, L1, L2, C1, fs, Io in the row's declared order
// (inputs_of by key).

TEST(DcdcCukSepic, WorkedExamples) {
    struct Case {
        const char* key;
        std::vector<double> in;
        const char* outputs;
    };
    const Case cases[] = {
        {"pe_cuk_ccm", {12.0, 15.0, 0.0001, 0.0001, 1e-05, 100000.0, 1.0},
         "D=0.555555555556, IL1=1.25, IL2=1.0, VC1=27.0, dIL1=0.666666666667, dIL2=0.666666666667, "
         "dVC1=0.555555555556"},
        {"pe_cuk_ccm", {24.0, 12.0, 0.00022, 0.00015, 2.2e-05, 50000.0, 2.0},
         "D=0.333333333333, IL1=1.0, IL2=2.0, VC1=36.0, dIL1=0.727272727273, dIL2=1.06666666667, "
         "dVC1=0.606060606061"},
        {"pe_sepic_ccm", {9.0, 12.0, 4.7e-05, 4.7e-05, 1e-05, 200000.0, 1.0},
         "D=0.571428571429, IL1=1.33333333333, IL2=1.0, VC1=9.0, dIL1=0.547112462006, dIL2=0.547112462006, "
         "dVC1=0.285714285714, V_switch=21.0"},
        {"pe_sepic_ccm", {24.0, 12.0, 0.0001, 0.0001, 4.7e-06, 100000.0, 1.5},
         "D=0.333333333333, IL1=0.75, IL2=1.5, VC1=24.0, dIL1=0.8, dIL2=0.8, dVC1=1.06382978723, "
         "V_switch=36.0"},
        // Equal input and output voltages: D = 0.5 for both.
        {"pe_cuk_ccm", {12.0, 12.0, 0.0001, 0.0001, 1e-05, 100000.0, 1.0},
         "D=0.5, IL1=1.0, IL2=1.0, VC1=24.0, dIL1=0.6, dIL2=0.6, dVC1=0.5"},
        {"pe_sepic_ccm", {12.0, 12.0, 4.7e-05, 4.7e-05, 1e-05, 200000.0, 1.0},
         "D=0.5, IL1=1.0, IL2=1.0, VC1=12.0, dIL1=0.63829787234, dIL2=0.63829787234, dVC1=0.25, "
         "V_switch=24.0"},
        // Different inductances: the SEPIC's second ripple follows L2.
        {"pe_sepic_ccm", {9.0, 12.0, 4.7e-05, 0.0001, 1e-05, 200000.0, 1.0},
         "D=0.571428571429, IL1=1.33333333333, IL2=1.0, VC1=9.0, dIL1=0.547112462006, dIL2=0.257142857143, "
         "dVC1=0.285714285714, V_switch=21.0"},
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

TEST(DcdcCukSepic, Refusals) {
    const char* cuk = "Vin, Vout (magnitude), L1, L2, C1, fs and Io must be a positive number";
    const char* sepic = "Vin, Vout, L1, L2, C1, fs and Io must be a positive number";
    struct Case {
        const char* key;
        std::vector<double> in;
        const char* message;
        uint64_t units;  // work spent up to the failing step
    };
    const Case cases[] = {
        // The Cuk's Vout is a magnitude: a negative one is refused, not taken as inverted.
        {"pe_cuk_ccm", {12.0, -15.0, 0.0001, 0.0001, 1e-05, 100000.0, 1.0}, cuk, 2},
        {"pe_cuk_ccm", {0.0, 15.0, 0.0001, 0.0001, 1e-05, 100000.0, 1.0}, cuk, 1},
        {"pe_cuk_ccm", {12.0, 15.0, 0.0001, 0.0001, 1e-05, 0.0, 1.0}, cuk, 6},
        {"pe_cuk_ccm", {12.0, 15.0, 0.0001, kNaN, 1e-05, 100000.0, 1.0}, cuk, 3},
        {"pe_cuk_ccm", {12.0, 15.0, 0.0001, 0.0001, 1e-05, 100000.0, kInf}, cuk, 6},
        {"pe_sepic_ccm", {9.0, 12.0, 4.7e-05, 4.7e-05, 0.0, 200000.0, 1.0}, sepic, 5},
        {"pe_sepic_ccm", {9.0, 12.0, -kInf, 4.7e-05, 1e-05, 200000.0, 1.0}, sepic, 2},
        {"pe_sepic_ccm", {9.0, -12.0, 4.7e-05, 4.7e-05, 1e-05, 200000.0, 1.0}, sepic, 2},
        // Input inductor: IL1 = 0.25 A against a ripple of 0.667 A.
        {"pe_cuk_ccm", {12.0, 15.0, 0.0001, 0.0001, 1e-05, 100000.0, 0.2}, kGuard, 23},
        {"pe_sepic_ccm", {9.0, 12.0, 4.7e-05, 4.7e-05, 1e-05, 200000.0, 0.1}, kGuard, 22},
        // Only the output inductor's guard fails (four units later): Vout far
        // above Vin keeps IL1 large while the second ripple exceeds twice Io.
        {"pe_cuk_ccm", {1.0, 100.0, 0.0001, 1e-05, 1e-05, 100000.0, 0.1}, kGuard, 27},
        {"pe_sepic_ccm", {1.0, 100.0, 0.0001, 1e-06, 1e-05, 100000.0, 1.0}, kGuard, 26},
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

// Work units of one run: 7 positive checks, the formulas, 2 guards of 2
// units and their valley currents, and one finishing addition per output.
// Through the dispatcher a second run and 2 units per compared output follow.
// A limit one unit short of the first run stops it (not handled); a limit
// that the first run just meets leaves the check without budget (NaN residual).
TEST(DcdcCukSepic, WorkUnits) {
    struct Case {
        const char* key;
        std::vector<double> in;
        uint64_t body_units;
        uint64_t outputs;
    };
    const Case cases[] = {
        {"pe_cuk_ccm", {12.0, 15.0, 0.0001, 0.0001, 1e-05, 100000.0, 1.0}, 38, 7},
        {"pe_sepic_ccm", {9.0, 12.0, 4.7e-05, 4.7e-05, 1e-05, 200000.0, 1.0}, 38, 8},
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
