// Peak current-mode slope compensation through the dispatcher: stability
// around D = 0.5, the ramp slopes, refusals and the work of one run.
#include "builtin.hpp"
#include "procedure_test_support.hpp"
#include "py_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace qv {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Five {
    double Vin, Vout, L, fs, ma;
};

CoercedInputs inputs_of(const Five& f) {
    CoercedInputs m;
    m.emplace("Vin", coerced_number(f.Vin));
    m.emplace("Vout", coerced_number(f.Vout));
    m.emplace("L", coerced_number(f.L));
    m.emplace("fs", coerced_number(f.fs));
    m.emplace("ma", coerced_number(f.ma));
    return m;
}

NativeOutcome solve_slope(const Five& in) {
    NativeOutcome out;
    dispatch_procedure("pe_peak_current_mode_slope", inputs_of(in), out);
    return out;
}

TEST(PeakCurrentModeSlope, Stability) {
    struct Case {
        Five in;
        const char* outputs;
    };
    const Case cases[] = {
        // ma_min is 199999.99999999997 before rounding.
        {{12.0, 8.0, 1e-05, 300000.0, 300000.0},
         "D=0.666666666667, m1=400000.0, m2=800000.0, alpha=-0.714285714286, stable=\"stable\", "
         "ma_min=200000.0, ma_deadbeat=800000.0"},
        // Below one half no ramp is needed.
        {{24.0, 5.0, 2.2e-05, 200000.0, 100000.0},
         "D=0.208333333333, m1=863636.363636, m2=227272.727273, alpha=-0.132075471698, stable=\"stable\", "
         "ma_min=0.0, ma_deadbeat=227272.727273"},
        // D = 0.5 without a ramp: alpha = -1 is unstable, the test being strict.
        {{10.0, 5.0, 1e-05, 300000.0, 0.0},
         "D=0.5, m1=500000.0, m2=500000.0, alpha=-1.0, stable=\"unstable\", ma_min=0.0, ma_deadbeat=500000.0"},
        {{10.0, 7.0, 1e-05, 300000.0, 0.0},
         "D=0.7, m1=300000.0, m2=700000.0, alpha=-2.33333333333, stable=\"unstable\", ma_min=200000.0, "
         "ma_deadbeat=700000.0"},
        {{10.0, 3.0, 1e-05, 300000.0, 0.0},
         "D=0.3, m1=700000.0, m2=300000.0, alpha=-0.428571428571, stable=\"stable\", ma_min=0.0, "
         "ma_deadbeat=300000.0"},
        // The deadbeat ramp: alpha is -0.0 before the output rounding clears its sign.
        {{10.0, 5.0, 0.5, 300000.0, 10.0},
         "D=0.5, m1=10.0, m2=10.0, alpha=0.0, stable=\"stable\", ma_min=0.0, ma_deadbeat=10.0"},
        // -0.0 passes the zero-or-positive check.
        {{10.0, 3.0, 1e-05, 300000.0, -0.0},
         "D=0.3, m1=700000.0, m2=300000.0, alpha=-0.428571428571, stable=\"stable\", ma_min=0.0, "
         "ma_deadbeat=300000.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = solve_slope(c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

// fs is checked but enters no formula.
TEST(PeakCurrentModeSlope, SwitchingFrequencyChangesNothing) {
    NativeOutcome a = solve_slope({12.0, 8.0, 1e-05, 300000.0, 300000.0});
    NativeOutcome b = solve_slope({12.0, 8.0, 1e-05, 1.0, 300000.0});
    ASSERT_EQ(a.status, NativeStatus::Done);
    ASSERT_EQ(b.status, NativeStatus::Done);
    EXPECT_EQ(outputs_text(a), outputs_text(b));
}

TEST(PeakCurrentModeSlope, Refusals) {
    const char* positive = "Vin, Vout, L and fs must be a positive number";
    const char* ramp = "the compensation ramp slope ma must be zero or positive";
    const char* buck = "a buck converter needs Vout < Vin";
    struct Case {
        Five in;
        const char* message;
    };
    const Case cases[] = {
        {{12.0, 8.0, 0.0, 300000.0, 300000.0}, positive},
        {{12.0, 8.0, 1e-05, kNaN, 300000.0}, positive},
        {{-12.0, 8.0, 1e-05, 300000.0, 300000.0}, positive},
        // The positive group comes first, then the ramp, then the voltages.
        {{12.0, 12.0, 0.0, 300000.0, -1.0}, positive},
        {{12.0, 8.0, 1e-05, 300000.0, -1.0}, ramp},
        {{12.0, 8.0, 1e-05, 300000.0, -1e-300}, ramp},
        {{12.0, 8.0, 1e-05, 300000.0, kInf}, ramp},
        {{12.0, 12.0, 1e-05, 300000.0, -1.0}, ramp},
        {{12.0, 12.0, 1e-05, 300000.0, 300000.0}, buck},
        {{8.0, 12.0, 1e-05, 300000.0, 300000.0}, buck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        NativeOutcome out = solve_slope(c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// One run: 4 + 1 check comparisons, the ordering test, 11 formula steps, the
// max() comparison, the stability test, 2 for the snap and one finishing
// addition per non-zero float output.
TEST(PeakCurrentModeSlope, WorkUnits) {
    struct Case {
        Five in;
        uint64_t units;
    };
    const Case cases[] = {
        {{12.0, 8.0, 1e-05, 300000.0, 300000.0}, 25},
        {{24.0, 5.0, 2.2e-05, 200000.0, 100000.0}, 24},  // ma_min is 0.0
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(expect_body_units("pe_peak_current_mode_slope", inputs_of(c.in), c.units));
    }
}

}  // namespace
}  // namespace qv
