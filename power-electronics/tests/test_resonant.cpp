// Resonant-converter procedures through the dispatcher: worked examples,
// refusals with their messages, the boundaries of the phase-shift range and
// of zero-voltage switching, and inputs the bodies do not handle.
#include "builtin.hpp"
#include "procedure_test_support.hpp"
#include "procedures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;

using Inputs = PlainArgs;

// The tanks and converters of the worked examples, in SI units.
Inputs llc(double f) {
    return {{"Lr", 6e-05}, {"Cr", 2.7e-08}, {"Lm", 0.0003}, {"n", 8.0}, {"R", 2.0}, {"f", f}};
}
Inputs series(double f) { return {{"Lr", 0.0001}, {"Cr", 2.5e-08}, {"R", 30.0}, {"f", f}}; }
Inputs dab(double phi) {
    return {{"V1", 400.0}, {"V2", 48.0}, {"n", 8.0}, {"L", 5e-05}, {"fs", 100000.0}, {"phi", phi}};
}

TEST(Resonant, WorkedExamples) {
    struct Case {
        const char* key;
        Inputs in;
        const char* outputs;
    };
    const Case cases[] = {
        {"pe_llc_resonant_gain", llc(100000.0),
         "fr1=125043.9328, fr2=51048.9717983, Rac=103.75289205, Q=0.454353137997, k=5.0, M=1.09816950021"},
        {"pe_llc_resonant_gain", {{"Lr", 2e-05}, {"Cr", 1e-07}, {"Lm", 0.00012}, {"n", 1.0}, {"R", 20.0}, {"f", 80000.0}},
         "fr1=112539.53952, fr2=42535.9477472, Rac=16.2113893828, Q=0.872358024955, k=6.0, M=0.967265249813"},
        {"pe_series_resonant_gain", series(120000.0),
         "fr=100658.424209, Z0=63.2455532034, Q=2.10818510678, fn=1.1921505919, M=0.801964343169"},
        {"pe_series_resonant_gain", {{"Lr", 5e-05}, {"Cr", 1e-07}, {"R", 10.0}, {"f", 60000.0}},
         "fr=71176.2543417, Z0=22.360679775, Q=2.2360679775, fn=0.842977767725, M=0.79323846955"},
        // 30 degrees as the engine converts it, and the rounded angle of the stored example.
        {"pe_dual_active_bridge_power", dab(30.0 * kPi / 180.0),
         "P=2133.33333333, P_max=3840.0, i0=-7.2, i_phi=5.86666666667, I_rms=6.17569909073"},
        {"pe_dual_active_bridge_power", dab(0.523599),
         "P=2133.33406477, P_max=3840.0, i0=-7.20000274288, i_phi=5.86666952384, I_rms=6.17570155818"},
        // V1 = n V2: switching currents of equal size and opposite sign.
        {"pe_dual_active_bridge_power",
         {{"V1", 200.0}, {"V2", 200.0}, {"n", 1.0}, {"L", 2e-05}, {"fs", 50000.0}, {"phi", 60.0 * kPi / 180.0}},
         "P=4444.44444444, P_max=5000.0, i0=-33.3333333333, i_phi=33.3333333333, I_rms=29.3972367896"},
        {"pe_zvs_transition", {{"Vin", 400.0}, {"Ceq", 4e-10}, {"L", 2e-05}, {"I0", 3.0}},
         "Z=223.60679775, f_res=1779406.35854, I_min=1.788854382, E_L=9e-05, E_C=3.2e-05, zvs=\"achieved\", "
         "t_transition=5.71418356386e-08, v_reached=400.0"},
        // The peak I0 Z (about 15.8 V) stays below Vin: the quarter period and the peak.
        {"pe_zvs_transition", {{"Vin", 48.0}, {"Ceq", 2e-09}, {"L", 5e-07}, {"I0", 1.0}},
         "Z=15.8113883008, f_res=5032921.21045, I_min=3.03578655376, E_L=2.5e-07, E_C=2.304e-06, "
         "zvs=\"not achieved\", t_transition=4.9672941329e-08, v_reached=15.8113883008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

TEST(Resonant, Refusals) {
    const char* llc_positive = "Lr, Cr, Lm, n, R and f must be a positive number";
    const char* series_positive = "Lr, Cr, R and f must be a positive number";
    const char* dab_positive = "V1, V2, n, L and fs must be a positive number";
    const char* zvs_positive = "Vin, Ceq, L and I0 must be a positive number";
    const char* phase = "the phase shift must lie in (0, 90] degrees";
    struct Case {
        const char* key;
        Inputs in;
        const char* message;
    };
    const Case cases[] = {
        {"pe_llc_resonant_gain", {{"Lr", 0.0}, {"Cr", 2.7e-08}, {"Lm", 0.0003}, {"n", 8.0}, {"R", 2.0}, {"f", 1e5}},
         llc_positive},
        {"pe_llc_resonant_gain", {{"Lr", 6e-05}, {"Cr", 2.7e-08}, {"Lm", 0.0003}, {"n", kNaN}, {"R", 2.0}, {"f", 1e5}},
         llc_positive},
        {"pe_llc_resonant_gain", {{"Lr", 6e-05}, {"Cr", 2.7e-08}, {"Lm", 0.0003}, {"n", 8.0}, {"R", -2.0}, {"f", kInf}},
         llc_positive},
        {"pe_series_resonant_gain", {{"Lr", 0.0001}, {"Cr", -2.5e-08}, {"R", 30.0}, {"f", 1.2e5}}, series_positive},
        {"pe_series_resonant_gain", series(kInf), series_positive},
        {"pe_series_resonant_gain", series(kNaN), series_positive},
        {"pe_dual_active_bridge_power", dab(0.0), phase},
        {"pe_dual_active_bridge_power", dab(-0.5), phase},
        {"pe_dual_active_bridge_power", dab(kNaN), phase},
        {"pe_dual_active_bridge_power", dab(std::nextafter(kPi / 2.0, 4.0)), phase},
        {"pe_dual_active_bridge_power", dab(kPi), phase},
        // The five magnitudes are checked before the phase shift.
        {"pe_dual_active_bridge_power",
         {{"V1", 0.0}, {"V2", 48.0}, {"n", 8.0}, {"L", 5e-05}, {"fs", 1e5}, {"phi", 0.0}}, dab_positive},
        {"pe_dual_active_bridge_power",
         {{"V1", 400.0}, {"V2", 48.0}, {"n", 8.0}, {"L", 5e-05}, {"fs", kInf}, {"phi", 0.5}}, dab_positive},
        {"pe_zvs_transition", {{"Vin", 400.0}, {"Ceq", 4e-10}, {"L", 2e-05}, {"I0", 0.0}}, zvs_positive},
        {"pe_zvs_transition", {{"Vin", -400.0}, {"Ceq", 4e-10}, {"L", 2e-05}, {"I0", 3.0}}, zvs_positive},
        {"pe_zvs_transition", {{"Vin", 400.0}, {"Ceq", kNaN}, {"L", 2e-05}, {"I0", 3.0}}, zvs_positive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// Values at the edges the formulas are built around.
TEST(Resonant, Boundaries) {
    // f at the resonant frequencies as the bodies compute them.
    const double fr = (1.0 / std::sqrt(0.0001 * 2.5e-08)) / kTwoPi;
    const double fr1 = 1.0 / (kTwoPi * std::sqrt(6e-05 * 2.7e-08));
    struct Case {
        const char* key;
        Inputs in;
        const char* outputs;
    };
    const Case cases[] = {
        // 90 degrees as a float is accepted and P reaches P_max.
        {"pe_dual_active_bridge_power", dab(kPi / 2.0),
         "P=3840.0, P_max=3840.0, i0=-20.0, i_phi=19.2, I_rms=16.0066652784"},
        // fn exactly 1, 2 and 0.5: the gain is 1 at resonance and the same either side.
        {"pe_series_resonant_gain", series(fr),
         "fr=100658.424209, Z0=63.2455532034, Q=2.10818510678, fn=1.0, M=1.0"},
        {"pe_series_resonant_gain", series(2.0 * fr),
         "fr=100658.424209, Z0=63.2455532034, Q=2.10818510678, fn=2.0, M=0.301511344578"},
        {"pe_series_resonant_gain", series(fr / 2.0),
         "fr=100658.424209, Z0=63.2455532034, Q=2.10818510678, fn=0.5, M=0.301511344578"},
        {"pe_llc_resonant_gain", llc(fr1),
         "fr1=125043.9328, fr2=51048.9717983, Rac=103.75289205, Q=0.454353137997, k=5.0, M=1.0"},
        // Z = 50 exactly: a peak I0 Z equal to Vin is achieved (asin(1)/w); a Vin one float above
        // the peak is not (the quarter period, the same time).
        {"pe_zvs_transition", {{"Vin", 100.0}, {"Ceq", 4e-09}, {"L", 1e-05}, {"I0", 2.0}},
         "Z=50.0, f_res=795774.715459, I_min=2.0, E_L=2e-05, E_C=2e-05, zvs=\"achieved\", "
         "t_transition=3.14159265359e-07, v_reached=100.0"},
        {"pe_zvs_transition", {{"Vin", std::nextafter(100.0, 200.0)}, {"Ceq", 4e-09}, {"L", 1e-05}, {"I0", 2.0}},
         "Z=50.0, f_res=795774.715459, I_min=2.0, E_L=2e-05, E_C=2e-05, zvs=\"not achieved\", "
         "t_transition=3.14159265359e-07, v_reached=100.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

// A divisor that only rounding makes zero, or a square that overflows, is a
// runtime failure the bodies pass on: the procedure does not handle those inputs.
TEST(Resonant, ExtremeInputsAreNotHandled) {
    struct Case {
        const char* key;
        Inputs in;
    };
    const Case cases[] = {
        {"pe_llc_resonant_gain", {{"Lr", 1e-200}, {"Cr", 1e-200}, {"Lm", 0.0003}, {"n", 8.0}, {"R", 2.0}, {"f", 1e5}}},
        {"pe_series_resonant_gain", {{"Lr", 1e-200}, {"Cr", 1e-200}, {"R", 30.0}, {"f", 1.2e5}}},
        {"pe_series_resonant_gain", series(1e300)},
        {"pe_dual_active_bridge_power",
         {{"V1", 400.0}, {"V2", 48.0}, {"n", 8.0}, {"L", 1e-200}, {"fs", 1e-200}, {"phi", 0.5}}},
        {"pe_zvs_transition", {{"Vin", 400.0}, {"Ceq", 1e-200}, {"L", 1e-200}, {"I0", 3.0}}},
    };
    for (const Case& c : cases) {
        NativeOutcome out = run(c.key, c.in);
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << c.key << " " << outputs_text(out);
    }
}

}  // namespace
}  // namespace qv
