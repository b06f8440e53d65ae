// DC motor drives (chopper drive, armature current ripple, regenerative
// braking, controlled-rectifier drive) through the dispatcher: worked
// examples, the boundaries of each body, refusals with their messages and
// their order, the failures that come from the runtime, and the work one
// request costs.
#include "builtin.hpp"
#include "json.hpp"
#include "procedure_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double pi = 3.141592653589793;
// Angles as the engine converts degrees.
const double deg30 = 0.5235987755982988;
const double deg45 = 0.7853981633974483;
const double deg90 = 1.5707963267948966;

using Inputs = CoercedArgs;

CoercedValue num(double x) { return coerced_number(x); }

constexpr const char* kch = "pe_dc_motor_chopper_drive";
constexpr const char* krp = "pe_dc_motor_armature_ripple";
constexpr const char* krb = "pe_regenerative_braking_chopper";
constexpr const char* kcr = "pe_dc_drive_controlled_rectifier";

Inputs chop(CoercedValue Vs, CoercedValue D, double Ra, double K, CoercedValue TL) {
    return {{"Vs", Vs}, {"D", D}, {"Ra", num(Ra)}, {"K", num(K)}, {"TL", TL}};
}
Inputs chop(double Vs, double D, double Ra, double K, double TL) { return chop(num(Vs), num(D), Ra, K, num(TL)); }
Inputs ripple(double Vs, double D, double fs, double Ra, double La, double Ea) {
    return {{"Vs", num(Vs)}, {"D", num(D)}, {"fs", num(fs)}, {"Ra", num(Ra)}, {"La", num(La)}, {"Ea", num(Ea)}};
}
Inputs regen(double Vs, double D, double Ra, double K, double omega) {
    return {{"Vs", num(Vs)}, {"D", num(D)}, {"Ra", num(Ra)}, {"K", num(K)}, {"omega", num(omega)}};
}
Inputs rect(const char* converter, double Vs, double alpha, double Ra, double K, double Ia) {
    return {{"converter", coerced_text(converter)}, {"Vs", num(Vs)}, {"alpha", num(alpha)},
            {"Ra", num(Ra)},                         {"K", num(K)},   {"Ia", num(Ia)}};
}

// The single-phase average at alpha = 0 for Vs = 230 V: with Ia = 1 A and
// this Ra the back EMF is exactly zero.
const double va_single_230 = 207.0727527161344;
// The minimum current of the ripple example with Ea = 0; as Ea it makes
// I_min exactly zero.
const double i_min_at_zero_emf = 107.25057277347379;

TEST(DcDrives, WorkedExamples) {
    struct Case {
        const char* key;
        Inputs in;
        const char* outputs;
    };
    const Case cases[] = {
        {kch, chop(220.0, 0.6, 0.5, 1.2, 24.0),
         "Ia=20.0, Va=132.0, Ea=122.0, omega=101.666666667, rpm=970.845152861, P_out=2440.0, "
         "efficiency=0.924242424242"},
        {kch, chop(48.0, 0.8, 0.2, 0.15, 1.5),
         "Ia=10.0, Va=38.4, Ea=36.4, omega=242.666666667, rpm=2317.29597142, P_out=364.0, "
         "efficiency=0.947916666667"},
        // No load: no current, Ea = Va and an efficiency of exactly 1; a
        // negative zero torque gives plain zeros.
        {kch, chop(220.0, 0.6, 0.5, 1.2, 0.0),
         "Ia=0.0, Va=132.0, Ea=132.0, omega=110.0, rpm=1050.42262441, P_out=0.0, efficiency=1.0"},
        {kch, chop(220.0, 0.6, 0.5, 1.2, -0.0),
         "Ia=0.0, Va=132.0, Ea=132.0, omega=110.0, rpm=1050.42262441, P_out=0.0, efficiency=1.0"},
        // dI is taken before rounding: it differs in its last digit from
        // the difference of the two rounded currents.
        {krp, ripple(220.0, 0.5, 1000.0, 1.0, 0.01, 100.0),
         "I_max=12.7494272265, I_min=7.25057277347, dI=5.49885445305, I_avg=10.0"},
        {krp, ripple(100.0, 0.7, 500.0, 0.5, 0.005, 60.0),
         "I_max=24.1411235712, I_min=15.7469980103, dI=8.39412556086, I_avg=20.0"},
        {krp, ripple(220.0, 0.5, 1000.0, 1.0, 0.01, 0.0),
         "I_max=112.749427227, I_min=107.250572773, dI=5.49885445305, I_avg=110.0"},
        {krb, regen(220.0, 0.5, 0.5, 1.0, 150.0),
         "Ea=150.0, Va=110.0, Ia=80.0, T_brake=80.0, P_mech=12000.0, P_regen=8800.0, efficiency=0.733333333333"},
        {krb, regen(600.0, 0.3, 0.1, 2.5, 200.0),
         "Ea=500.0, Va=420.0, Ia=800.0, T_brake=2000.0, P_mech=400000.0, P_regen=336000.0, efficiency=0.84"},
        {kcr, rect("single-phase", 230.0, 0.785398, 1.0, 1.0, 10.0),
         "Va=146.42257157, Ea=136.42257157, omega=136.42257157, rpm=1302.73959688, T=10.0, P=1364.2257157, "
         "mode=\"motoring\""},
        {kcr, rect("three-phase", 415.0, deg30, 0.2, 2.0, 50.0),
         "Va=485.361258768, Ea=475.361258768, omega=237.680629384, rpm=2269.68282262, T=100.0, "
         "P=23768.0629384, mode=\"motoring\""},
        // alpha = 0 gives the largest average.
        {kcr, rect("single-phase", 230.0, 0.0, 1.0, 1.0, 10.0),
         "Va=207.072752716, Ea=197.072752716, omega=197.072752716, rpm=1881.90616461, T=10.0, "
         "P=1970.72752716, mode=\"motoring\""},
        // 90 degrees: the cosine residue snaps, Va is exactly 0 and the
        // armature drop alone drives the motor backwards.
        {kcr, rect("single-phase", 230.0, deg90, 1.0, 1.0, 10.0),
         "Va=0.0, Ea=-10.0, omega=-10.0, rpm=-95.4929658551, T=10.0, P=-100.0, "
         "mode=\"reverse (regenerating against an active load)\""},
        {kcr, rect("three-phase", 415.0, deg90, 0.2, 2.0, 50.0),
         "Va=0.0, Ea=-10.0, omega=-5.0, rpm=-47.7464829276, T=100.0, P=-500.0, "
         "mode=\"reverse (regenerating against an active load)\""},
        // Outside the snap zone the residue stays: a small enough drop
        // leaves a positive speed.
        {kcr, rect("single-phase", 230.0, deg90 - 1e-9, 1.0, 1.0, 1e-8),
         "Va=2.07072782529e-07, Ea=1.97072782529e-07, omega=1.97072782529e-07, rpm=1.8819064493e-06, T=1e-08, "
         "P=1.97072782529e-15, mode=\"motoring\""},
        // A speed of exactly 0 is motoring.
        {kcr, rect("single-phase", 230.0, 0.0, va_single_230, 1.0, 1.0),
         "Va=207.072752716, Ea=0.0, omega=0.0, rpm=0.0, T=1.0, P=0.0, mode=\"motoring\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

TEST(DcDrives, Refusals) {
    const char* duty = "the duty cycle D must lie strictly between 0 and 1";
    const char* pos_ch = "Vs, Ra and K must be a positive number";
    const char* torque = "the load torque TL must be zero or positive";
    const char* stall = "the armature drop exceeds the applied voltage: the motor stalls at this load";
    const char* pos_rp = "Vs, fs, Ra and La must be a positive number";
    const char* emf = "the back EMF Ea must be zero or positive";
    const char* dcm = "the armature current falls to zero: discontinuous conduction";
    const char* pos_rb = "Vs, Ra, K and omega must be a positive number";
    const char* no_regen =
        "the back EMF is below the average armature voltage: no regenerative braking at this duty cycle";
    const char* pos_cr = "Vs, Ra, K and Ia must be a positive number";
    const char* converter = "converter: single-phase or three-phase";
    const char* angle = "the firing angle must lie from 0 to 180 degrees";
    struct Case {
        const char* key;
        Inputs in;
        const char* message;
    };
    const Case cases[] = {
        {kch, chop(0.0, 0.6, 0.5, 1.2, 24.0), pos_ch},
        {kch, chop(220.0, 0.6, -0.5, 1.2, 24.0), pos_ch},
        {kch, chop(220.0, 0.6, 0.5, inf, 24.0), pos_ch},
        {kch, chop(coerced_bool(true), num(0.6), 0.5, 1.2, num(24.0)), pos_ch},
        {kch, chop(220.0, 0.0, 0.5, 1.2, 24.0), duty},
        {kch, chop(220.0, 1.0, 0.5, 1.2, 24.0), duty},
        {kch, chop(220.0, nan, 0.5, 1.2, 24.0), duty},
        {kch, chop(num(220.0), coerced_bool(true), 0.5, 1.2, num(24.0)), duty},
        {kch, chop(220.0, 0.6, 0.5, 1.2, -1.0), torque},
        {kch, chop(220.0, 0.6, 0.5, 1.2, nan), torque},
        {kch, chop(220.0, 0.6, 0.5, 1.2, inf), torque},
        // Ia Ra equal to D Vs: Ea = 0 stalls; a larger load too.
        {kch, chop(100.0, 0.5, 1.0, 1.0, 50.0), stall},
        {kch, chop(100.0, 0.5, 1.0, 1.0, 60.0), stall},
        // Several bad inputs: the earliest test speaks.
        {kch, chop(0.0, 0.0, 0.5, 1.2, -1.0), pos_ch},
        {kch, chop(220.0, 1.5, 0.5, 1.2, -1.0), duty},
        {krp, ripple(220.0, 0.5, 0.0, 1.0, 0.01, 100.0), pos_rp},
        {krp, ripple(220.0, 0.5, 1000.0, 1.0, -0.01, 100.0), pos_rp},
        {krp, ripple(220.0, 0.5, 1000.0, nan, 0.01, 100.0), pos_rp},
        {krp, ripple(220.0, 0.0, 1000.0, 1.0, 0.01, 100.0), duty},
        {krp, ripple(220.0, 1.0, 1000.0, 1.0, 0.01, 100.0), duty},
        {krp, ripple(220.0, -inf, 1000.0, 1.0, 0.01, 100.0), duty},
        {krp, ripple(220.0, 0.5, 1000.0, 1.0, 0.01, -1.0), emf},
        {krp, ripple(220.0, 0.5, 1000.0, 1.0, 0.01, nan), emf},
        // I_min exactly 0, then below 0.
        {krp, ripple(220.0, 0.5, 1000.0, 1.0, 0.01, i_min_at_zero_emf), dcm},
        {krp, ripple(220.0, 0.5, 1000.0, 1.0, 0.01, 150.0), dcm},
        {krb, regen(220.0, 0.5, 0.5, 1.0, 0.0), pos_rb},
        {krb, regen(220.0, 0.5, 0.5, -1.0, 150.0), pos_rb},
        {krb, regen(220.0, 0.0, 0.5, 1.0, 150.0), duty},
        {krb, regen(220.0, 1.0, 0.5, 1.0, 150.0), duty},
        // Ea = (1 - D) Vs: no current; a lower EMF, a reverse current.
        {krb, regen(220.0, 0.5, 0.5, 1.0, 110.0), no_regen},
        {krb, regen(220.0, 0.2, 0.5, 1.0, 150.0), no_regen},
        {kcr, rect("single-phase", 0.0, deg45, 1.0, 1.0, 10.0), pos_cr},
        {kcr, rect("three-phase", 415.0, deg30, 0.2, 2.0, -50.0), pos_cr},
        {kcr, rect("single-phase", 230.0, deg45, 1.0, nan, 10.0), pos_cr},
        // The converter word is tested after the positive values, exactly.
        {kcr, rect("Single-phase", 0.0, deg45, 1.0, 1.0, 10.0), pos_cr},
        {kcr, rect("Single-phase", 230.0, deg45, 1.0, 1.0, 10.0), converter},
        {kcr, rect("three phase", 230.0, deg45, 1.0, 1.0, 10.0), converter},
        {kcr, rect("", 230.0, -1.0, 1.0, 1.0, 10.0), converter},
        {kcr, rect("single-phase", 230.0, pi, 1.0, 1.0, 10.0), angle},
        {kcr, rect("single-phase", 230.0, -1e-300, 1.0, 1.0, 10.0), angle},
        {kcr, rect("three-phase", 415.0, nan, 0.2, 2.0, 50.0), angle},
        {kcr, rect("three-phase", 415.0, inf, 0.2, 2.0, 50.0), angle},
        {kcr, rect("three-phase", 415.0, -inf, 0.2, 2.0, 50.0), angle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// The ripple's exponentials overflow when T / tau is huge and round to 1.0
// (a zero divisor) when it is tiny; a work limit inside any body is a
// runtime failure too. None of these reaches the user as a message.
TEST(DcDrives, RuntimeFailuresAreNotHandled) {
    EXPECT_EQ(run(krp, ripple(220.0, 0.5, 1.0, 1000.0, 1e-6, 0.0)).status, NativeStatus::NotHandled);
    EXPECT_EQ(run(krp, ripple(220.0, 0.5, 1e10, 1e-6, 1000.0, 0.0)).status, NativeStatus::NotHandled);

    const std::pair<const char*, Inputs> limited[] = {
        {kch, chop(220.0, 0.6, 0.5, 1.2, 24.0)},
        {krp, ripple(220.0, 0.5, 1000.0, 1.0, 0.01, 100.0)},
        {krb, regen(220.0, 0.5, 0.5, 1.0, 150.0)},
        {kcr, rect("single-phase", 230.0, deg45, 1.0, 1.0, 10.0)},
    };
    const WorkCells saved = work_cells;
    for (const auto& [key, in] : limited) {
        work_cells = WorkCells{};
        work_cells.work_limit = 8;
        EXPECT_EQ(run(key, in).status, NativeStatus::NotHandled) << key;
    }
    work_cells = saved;
}

// One request runs the body twice and compares each output (two units per
// number, one per word): 2 * body + comparisons. A body counts one unit per
// arithmetic step and comparison (a shared check one per value, two for the
// duty cycle and the firing angle; the snap two) and one finishing addition
// per float output.
TEST(DcDrives, WorkUnits) {
    struct Case {
        const char* key;
        Inputs in;
        uint64_t units;
    };
    const Case cases[] = {
        {kch, chop(220.0, 0.6, 0.5, 1.2, 24.0), 2 * (17 + 7) + 2 * 7},
        {krp, ripple(220.0, 0.5, 1000.0, 1.0, 0.01, 100.0), 2 * (34 + 4) + 2 * 4},
        {krb, regen(220.0, 0.5, 0.5, 1.0, 150.0), 2 * (16 + 7) + 2 * 7},
        {kcr, rect("single-phase", 230.0, deg45, 1.0, 1.0, 10.0), 2 * (19 + 6) + 2 * 6 + 1},
    };
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        work_cells = WorkCells{};
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(work_cells.work_count, c.units);
    }
    work_cells = saved;
}

}  // namespace
}  // namespace qv
