// Discontinuous-conduction converters and the critical inductance through
// the dispatcher: worked examples, the strict conduction bounds, refusals
// with their messages, and the work the bodies cost.
#include "builtin.hpp"
#include "procedure_test_support.hpp"
#include "procedures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

using Named = CoercedArgs;

// The discontinuous-mode inputs: Vin, L, fs, R, D.
Named dcm(double Vin, double L, double fs, double R, double D) {
    return {{"Vin", coerced_number(Vin)},
            {"L", coerced_number(L)},
            {"fs", coerced_number(fs)},
            {"R", coerced_number(R)},
            {"D", coerced_number(D)}};
}

// The critical-inductance inputs: topology, Vin, Vout, fs, R.
Named critical(const char* topology, double Vin, double Vout, double fs, double R) {
    return {{"topology", coerced_text(topology)},
            {"Vin", coerced_number(Vin)},
            {"Vout", coerced_number(Vout)},
            {"fs", coerced_number(fs)},
            {"R", coerced_number(R)}};
}

const char* const kBuck = "pe_buck_dcm";
const char* const kBoost = "pe_boost_dcm";
const char* const kBuckBoost = "pe_buck_boost_dcm";
const char* const kCritical = "pe_critical_inductance";

TEST(DcdcDcm, WorkedExamples) {
    struct Case {
        const char* key;
        Named in;
        const char* outputs;
    };
    const Case cases[] = {
        {kBuck, dcm(24.0, 1e-05, 100000.0, 20.0, 0.3), "K=0.1, M=0.6, Vout=14.4, D2=0.2, I_pk=2.88, Io=0.72"},
        {kBoost, dcm(12.0, 1e-05, 100000.0, 100.0, 0.4),
         "K=0.02, M=3.37228132327, Vout=40.4673758792, D2=0.168614066163, I_pk=4.8, Io=0.404673758792"},
        {kBuckBoost, dcm(12.0, 1e-05, 100000.0, 50.0, 0.4), "K=0.04, M=2.0, Vout=24.0, D2=0.2, I_pk=4.8, Io=0.48"},
        {kBuck, dcm(24.0, 1e-05, 100000.0, 10.0, 0.5),
         "K=0.2, M=0.655868845745, Vout=15.7408522979, D2=0.262347538298, I_pk=4.12957385106, Io=1.57408522979"},
        // Just inside each bound M nears the continuous-conduction ratio:
        // D, 1/(1 - D) and D/(1 - D).
        {kBuck, dcm(24.0, 2.49e-05, 100000.0, 10.0, 0.5),
         "K=0.498, M=0.500668151978, Vout=12.0160356475, D2=0.49866547937, I_pk=2.40641854469, Io=1.20160356475"},
        {kBoost, dcm(24.0, 6.2e-06, 100000.0, 10.0, 0.5),
         "K=0.124, M=2.00536674344, Vout=48.1288018426, D2=0.497330952373, I_pk=19.3548387097, Io=4.81288018426"},
        {kBuckBoost, dcm(24.0, 1.24e-05, 100000.0, 10.0, 0.5),
         "K=0.248, M=1.00402416113, Vout=24.0965798671, D2=0.49799598392, I_pk=9.67741935484, Io=2.40965798671"},
        {kCritical, critical("buck", 24.0, 12.0, 100000.0, 10.0), "D=0.5, L_crit=2.5e-05, Io=1.2"},
        {kCritical, critical("boost", 12.0, 36.0, 50000.0, 50.0),
         "D=0.666666666667, L_crit=3.7037037037e-05, Io=0.72"},
        // A buck-boost takes any positive pair.
        {kCritical, critical("buck-boost", 24.0, 24.0, 100000.0, 10.0), "D=0.5, L_crit=1.25e-05, Io=2.4"},
        {kCritical, critical("buck-boost", 12.0, 36.0, 50000.0, 50.0), "D=0.75, L_crit=3.125e-05, Io=0.72"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out;
        dispatch_procedure(c.key, inputs_of(c.in), out);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

TEST(DcdcDcm, Refusals) {
    const char* positive = "Vin, L, fs and R must be a positive number";
    const char* unit = "the duty cycle D must lie strictly between 0 and 1";
    const char* positive_crit = "Vin, Vout, fs and R must be a positive number";
    const char* topology = "topology: buck, boost or buck-boost";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* key;
        Named in;
        const char* message;
    };
    const Case cases[] = {
        // K exactly at each bound is continuous conduction.
        {kBuck, dcm(24.0, 2.5e-05, 100000.0, 10.0, 0.5),
         "K = 2L/(R Ts) >= 1 - D: the converter is in continuous conduction (use the CCM capability)"},
        {kBoost, dcm(24.0, 6.25e-06, 100000.0, 10.0, 0.5),
         "K = 2L/(R Ts) >= D (1 - D)^2: the converter is in continuous conduction (use the CCM capability)"},
        {kBuckBoost, dcm(24.0, 1.25e-05, 100000.0, 10.0, 0.5),
         "K = 2L/(R Ts) >= (1 - D)^2: the converter is in continuous conduction (use the CCM capability)"},
        {kBuck, dcm(24.0, 1e-05, 100000.0, 20.0, 0.0), unit},
        {kBoost, dcm(24.0, 1e-05, 100000.0, 20.0, 1.0), unit},
        {kBuckBoost, dcm(24.0, 1e-05, 100000.0, 20.0, nan), unit},
        // The positive group is checked before the duty cycle.
        {kBuck, dcm(24.0, 1e-05, 100000.0, -20.0, 1.0), positive},
        {kBoost, dcm(0.0, 1e-05, 100000.0, 20.0, 0.4), positive},
        {kBuckBoost, dcm(12.0, 1e-05, nan, 50.0, 0.4), positive},
        {kCritical, critical("buck", 24.0, 24.0, 100000.0, 10.0), "a buck converter needs Vout < Vin"},
        {kCritical, critical("boost", 24.0, 24.0, 100000.0, 10.0), "a boost converter needs Vout > Vin"},
        {kCritical, critical("boost", 36.0, 12.0, 100000.0, 10.0), "a boost converter needs Vout > Vin"},
        // Words compare exactly; the wider topology list is not accepted.
        {kCritical, critical("Cuk", 24.0, 12.0, 100000.0, 10.0), topology},
        {kCritical, critical("Buck", 24.0, 12.0, 100000.0, 10.0), topology},
        {kCritical, critical(" buck", 24.0, 12.0, 100000.0, 10.0), topology},
        // The positive check comes before the topology word.
        {kCritical, critical("Cuk", 24.0, 12.0, 0.0, 10.0), positive_crit},
        {kCritical, critical("buck-boost", 24.0, -12.0, 100000.0, 10.0), positive_crit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out;
        dispatch_procedure(c.key, inputs_of(c.in), out);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// A zero divisor that only underflow makes (L fs, and so K, rounding to 0)
// is a runtime failure, not a refusal: the procedure does not handle it.
TEST(DcdcDcm, UnderflowToZeroDivisorIsNotHandled) {
    for (const char* key : {kBuck, kBoost, kBuckBoost}) {
        NativeOutcome out;
        dispatch_procedure(key, inputs_of(dcm(24.0, 1e-200, 1e-200, 10.0, 0.3)), out);
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << key;
    }
}

// Work units of one body run: checks, formulas and one addition per finished
// non-zero float; ** and sqrt charge nothing.
TEST(DcdcDcm, WorkUnits) {
    struct Case {
        const char* key;
        ValueVec args;
        uint64_t units;
    };
    auto five = [](double a, double b, double c, double d, double e) {
        return ValueVec{float_value(a), float_value(b), float_value(c), float_value(d), float_value(e)};
    };
    auto crit = [](const char* word, double a, double b, double c, double d) {
        return ValueVec{str_value(word), float_value(a), float_value(b), float_value(c), float_value(d)};
    };
    Case cases[] = {
        {kBuck, five(24.0, 1e-05, 100000.0, 20.0, 0.3), 32},
        {kBoost, five(12.0, 1e-05, 100000.0, 100.0, 0.4), 31},
        {kBuckBoost, five(12.0, 1e-05, 100000.0, 50.0, 0.4), 23},
        {kCritical, crit("buck", 24.0, 12.0, 100000.0, 10.0), 14},
        {kCritical, crit("boost", 12.0, 36.0, 50000.0, 50.0), 16},
        {kCritical, crit("buck-boost", 12.0, 36.0, 50000.0, 50.0), 14},
    };
    const WorkCells saved = work_cells;
    for (Case& c : cases) {
        SCOPED_TRACE(c.key);
        work_cells = WorkCells{};
        PyResult r = run_body(c.key, std::move(c.args));
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(work_cells.work_count, c.units);
    }
    work_cells = saved;
}

}  // namespace
}  // namespace qv
