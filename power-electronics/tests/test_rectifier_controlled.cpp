// AC voltage controller, three-phase and single-phase controlled rectifiers
// and the three-phase half-wave rectifier through the dispatcher: worked
// examples, the snap of the average voltage, the firing-angle ends and
// refusals with their messages.
#include "builtin.hpp"
#include "json.hpp"
#include "procedure_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
namespace {

// NaN and the infinities go through the positivity and firing-angle tests, which refuse them as
// the table of refusals shows.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double pi = 3.141592653589793;
// The largest double under pi. Pi itself fails the firing-angle test, so this is the nearest angle
// that passes. At this angle the AC controller's radicand rounds below zero and it fails with the
// domain error, while the three-phase rectifier and the full bridge still compute.
const double below_pi = std::nextafter(pi, 0.0);
// Angles as the engine converts degrees.
const double deg30 = 0.5235987755982988;
const double deg45 = 0.7853981633974483;
const double deg60 = 1.0471975511965976;
const double deg90 = 1.5707963267948966;
const double deg120 = 2.0943951023931953;
// These two angles sit on either side of where the half-wave and semi-converter roots give out. At
// deg179_999 both still compute tiny voltages; at deg179_9999 both fail with the domain error,
// while the full bridge computes at either.
const double deg179_999 = 3.141575200297273;
const double deg179_9999 = 3.1415909082605413;

using Args = PlainArgs;

// Dispatcher keys: run looks up each body by these names.
constexpr const char* kac = "pe_ac_voltage_controller";
constexpr const char* k3c = "pe_three_phase_controlled_rectifier";
constexpr const char* k1c = "pe_single_phase_controlled_rectifier";
constexpr const char* khw = "pe_three_phase_half_wave_rectifier";

// Each builder fixes the input names one procedure takes, so a case gives only its values, in the
// order shown.
Args ac(double Vs, double alpha, double R) { return {{"Vs", Vs}, {"alpha", alpha}, {"R", R}}; }
Args three(double VLL, double alpha, double Id) { return {{"VLL", VLL}, {"alpha", alpha}, {"Id", Id}}; }
// The circuit word is matched exactly: "Half-wave", "full bridge" and "" are all refused with the
// circuit message.
Args single(const char* circuit, double Vs, double alpha) {
    return {{"circuit", circuit}, {"Vs", Vs}, {"alpha", alpha}};
}
// f feeds only the ripple frequency, three times f here: 50 gives 150.0 and 60 gives 180.0.
Args half_wave(double Vph, double f, double R) { return {{"Vph", Vph}, {"f", f}, {"R", R}}; }

// Several cases come in pairs: one gives the angle rounded (1.0472, 0.785398, 0.523599), the other
// as the engine converts the degree. Their outputs differ only in the late digits, e.g. Vo_rms
// 206.295733007 against 206.295882917.
TEST(RectifierControlled, WorkedExamples) {
    struct Case {
        const char* key;
        Args in;
        const char* outputs;
    };
    // The bodies compute in closed form, so every case expects a residual of exactly 0.
    const Case cases[] = {
        {kac, ac(230.0, 1.0472, 10.0),
         "Vo_rms=206.295733007, Io_rms=20.6295733007, P=4255.79294569, PF=0.896937969596, "
         "I_scr_avg=7.76521724823, I_scr_rms=14.5873111739"},
        {kac, ac(230.0, deg60, 10.0),
         "Vo_rms=206.295882917, Io_rms=20.6295882917, P=4255.79913086, PF=0.896938621379, "
         "I_scr_avg=7.76522822686, I_scr_rms=14.5873217742"},
        {kac, ac(120.0, deg90, 20.0),
         "Vo_rms=84.8528137424, Io_rms=4.24264068712, P=360.0, PF=0.707106781187, I_scr_avg=1.35047447424, "
         "I_scr_rms=3.0"},
        // At 0 (and negative zero) the radicand is exactly 1: Vo = Vs, PF = 1.
        {kac, ac(230.0, 0.0, 10.0),
         "Vo_rms=230.0, Io_rms=23.0, P=5290.0, PF=1.0, I_scr_avg=10.3536376358, I_scr_rms=16.2634559673"},
        {kac, ac(230.0, -0.0, 10.0),
         "Vo_rms=230.0, Io_rms=23.0, P=5290.0, PF=1.0, I_scr_avg=10.3536376358, I_scr_rms=16.2634559673"},
        {kac, ac(230.0, pi - 1e-15, 10.0),
         "Vo_rms=7.75520212005e-07, Io_rms=7.75520212005e-08, P=6.01431599228e-14, PF=3.37182700872e-09, "
         "I_scr_avg=0.0, I_scr_rms=5.48375600856e-08"},
        {k3c, three(415.0, 0.785398, 50.0),
         "Vdc=396.295873053, Vrms=415.000056078, P=19814.7936526, I_thy_avg=16.6666666667, "
         "I_thy_rms=28.8675134595, Is_rms=40.8248290464, mode=\"rectifying\""},
        {k3c, three(415.0, deg45, 50.0),
         "Vdc=396.295808299, Vrms=415.0, P=19814.7904149, I_thy_avg=16.6666666667, I_thy_rms=28.8675134595, "
         "Is_rms=40.8248290464, mode=\"rectifying\""},
        {k3c, three(400.0, deg120, 20.0),
         "Vdc=-270.094894847, Vrms=306.334021208, P=-5401.89789694, I_thy_avg=6.66666666667, "
         "I_thy_rms=11.5470053838, Is_rms=16.3299316186, mode=\"inverting\""},
        {k3c, three(415.0, 0.0, 50.0),
         "Vdc=560.446906808, Vrms=560.940218313, P=28022.3453404, I_thy_avg=16.6666666667, "
         "I_thy_rms=28.8675134595, Is_rms=40.8248290464, mode=\"rectifying\""},
        // 90 degrees: the rounding residue of the average snaps to exactly 0.
        {k3c, three(415.0, deg90, 50.0),
         "Vdc=0.0, Vrms=172.615385986, P=0.0, I_thy_avg=16.6666666667, I_thy_rms=28.8675134595, "
         "Is_rms=40.8248290464, mode=\"rectifying\""},
        // Outside the snap zone the sign decides the mode.
        {k3c, three(415.0, deg90 + 1e-11, 50.0),
         "Vdc=-5.60443521432e-09, Vrms=172.615385986, P=-2.80221760716e-07, I_thy_avg=16.6666666667, "
         "I_thy_rms=28.8675134595, Is_rms=40.8248290464, mode=\"inverting\""},
        {k3c, three(415.0, below_pi, 50.0),
         "Vdc=-560.446906808, Vrms=560.940218313, P=-28022.3453404, I_thy_avg=16.6666666667, "
         "I_thy_rms=28.8675134595, Is_rms=40.8248290464, mode=\"inverting\""},
        {k1c, single("full-bridge", 230.0, 0.523599),
         "Vdc=179.33024105, Vrms=230.0, Vac_rms=144.016195773, mode=\"rectifying\""},
        {k1c, single("full-bridge", 230.0, deg30),
         "Vdc=179.330264284, Vrms=230.0, Vac_rms=144.016166842, mode=\"rectifying\""},
        {k1c, single("half-wave", 120.0, deg60),
         "Vdc=40.5142342271, Vrms=76.1077657783, Vac_rms=64.4281680382, mode=\"rectifying\""},
        {k1c, single("semi-converter", 230.0, 2.0),
         "Vdc=60.4500408691, Vrms=113.36255753, Vac_rms=95.9002711604, mode=\"rectifying\""},
        // At 0 the full bridge and the semi-converter give the same average;
        // the half-wave RMS is Vm / 2 and the semi-converter's is Vs.
        {k1c, single("half-wave", 230.0, 0.0),
         "Vdc=103.536376358, Vrms=162.634559673, Vac_rms=125.420168915, mode=\"rectifying\""},
        {k1c, single("full-bridge", 230.0, 0.0),
         "Vdc=207.072752716, Vrms=230.0, Vac_rms=100.104320998, mode=\"rectifying\""},
        {k1c, single("semi-converter", 230.0, 0.0),
         "Vdc=207.072752716, Vrms=230.0, Vac_rms=100.104320998, mode=\"rectifying\""},
        {k1c, single("full-bridge", 230.0, deg90), "Vdc=0.0, Vrms=230.0, Vac_rms=230.0, mode=\"rectifying\""},
        {k1c, single("full-bridge", 230.0, 2.0),
         "Vdc=-86.1726709779, Vrms=230.0, Vac_rms=213.246971319, mode=\"inverting\""},
        // 179.999 degrees still computes for the two circuits with a root.
        {k1c, single("half-wave", 230.0, deg179_999),
         "Vdc=7.88474653991e-09, Vrms=5.36751085185e-06, Vac_rms=5.36750506059e-06, mode=\"rectifying\""},
        {k1c, single("semi-converter", 230.0, deg179_999),
         "Vdc=1.57694930798e-08, Vrms=7.59080664287e-06, Vac_rms=7.59079026271e-06, mode=\"rectifying\""},
        {khw, half_wave(230.0, 50.0, 20.0),
         "Vdc=268.995396426, Vrms=273.448302108, ripple_factor=0.182706599572, form_factor=1.01655383602, "
         "f_ripple=150.0, PIV=563.38264084, Idc=13.4497698213, I_diode_avg=4.48325660709, "
         "I_diode_rms=7.89377254158"},
        {khw, half_wave(120.0, 60.0, 10.0),
         "Vdc=140.345424222, Vrms=142.668679361, ripple_factor=0.182706599572, form_factor=1.01655383602, "
         "f_ripple=180.0, PIV=293.938769134, Idc=14.0345424222, I_diode_avg=4.6781808074, "
         "I_diode_rms=8.23698004339"},
    };
    // SCOPED_TRACE labels any failure with the expected outputs string, which is what tells the
    // cases apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        // An ASSERT inside the loop returns from the whole test, so the first case that does not
        // finish stops the rest and prints the body's message.
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        // outputs_text is compared as one string, so output names, their order and every printed
        // digit must all match.
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

// Each case must fail, and its message must match word for word. The order of the table entries
// shows which test a body applies first when several inputs are bad.
TEST(RectifierControlled, Refusals) {
    const char* angle = "the firing angle must lie from 0 to 180 degrees";
    const char* circuit = "circuit: half-wave, full-bridge or semi-converter";
    const char* pos_ac = "Vs and R must be a positive number";
    const char* pos_3c = "VLL and Id must be a positive number";
    const char* pos_1c = "Vs must be a positive number";
    const char* pos_hw = "Vph, f and R must be a positive number";
    // The wording for a square root of a negative value, reached here by the angle just under pi,
    // deg179_9999 and an overflowing product.
    const char* domain = "math domain error";
    struct Case {
        const char* key;
        Args in;
        const char* message;
    };
    // three(415.0, -1.0, 0.0) has both a zero Id and a negative angle; the positivity message
    // answers, so positivity is tested before the angle.
    const Case cases[] = {
        {kac, ac(0.0, deg60, 10.0), pos_ac},
        {kac, ac(230.0, deg60, -10.0), pos_ac},
        {kac, ac(nan, deg60, 10.0), pos_ac},
        {kac, ac(230.0, deg60, inf), pos_ac},
        {kac, ac(230.0, pi, 10.0), angle},
        {kac, ac(230.0, -1e-300, 10.0), angle},
        {kac, ac(230.0, nan, 10.0), angle},
        {kac, ac(230.0, inf, 10.0), angle},
        {kac, ac(230.0, -inf, 10.0), angle},
        // The radicand a hair below pi rounds below zero.
        {kac, ac(230.0, below_pi, 10.0), domain},
        {k3c, three(0.0, deg45, 50.0), pos_3c},
        {k3c, three(415.0, deg45, -50.0), pos_3c},
        {k3c, three(415.0, -1.0, 0.0), pos_3c},
        {k3c, three(415.0, pi, 50.0), angle},
        {k3c, three(415.0, -0.1, 50.0), angle},
        {k3c, three(415.0, nan, 50.0), angle},
        {k3c, three(415.0, inf, 50.0), angle},
        // Positivity first, then the circuit word, then the firing angle.
        {k1c, single("Half-wave", 0.0, pi), pos_1c},
        {k1c, single("Half-wave", 230.0, pi), circuit},
        {k1c, single("full bridge", 230.0, deg30), circuit},
        {k1c, single("", 230.0, deg30), circuit},
        {k1c, single("full-bridge", 230.0, pi), angle},
        {k1c, single("half-wave", 230.0, -1e-300), angle},
        {k1c, single("semi-converter", 230.0, nan), angle},
        {k1c, single("half-wave", 230.0, deg179_9999), domain},
        {k1c, single("semi-converter", 230.0, deg179_9999), domain},
        {khw, half_wave(0.0, 50.0, 20.0), pos_hw},
        {khw, half_wave(230.0, -50.0, 20.0), pos_hw},
        {khw, half_wave(230.0, 50.0, 0.0), pos_hw},
        {khw, half_wave(230.0, 50.0, nan), pos_hw},
        // (3 sqrt 3) Vm overflows while Vm does not: FF is 0.
        {khw, half_wave(1e308, 50.0, 1.0), domain},
    };
    // On an unexpected success, the streamed outputs show what the body computed instead of
    // refusing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// The full bridge reaches 179.9999 degrees: it has no root to fail.
TEST(RectifierControlled, FullBridgeHasNoAngleLimitBelowPi) {
    // Outputs are Vdc, Vrms, Vac_rms, mode, so index 1 is Vrms and index 3 is the mode. Near pi
    // the full-bridge Vrms stays exactly Vs, 230.0, and the mode is "inverting".
    for (double alpha : {deg179_9999, below_pi}) {
        NativeOutcome out = run(k1c, single("full-bridge", 230.0, alpha));
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(json_write(out.outputs[1].value), "230.0");
        EXPECT_EQ(json_write(out.outputs[3].value), "\"inverting\"");
    }
}

// A work limit inside a body is a runtime failure: not handled.
TEST(RectifierControlled, WorkLimitIsNotHandled) {
    // A body stopped by the work limit is a runtime failure, so run reports NotHandled rather than
    // Failed with a message.
    struct Case {
        const char* key;
        Args in;
    };
    const Case cases[] = {
        {kac, ac(230.0, deg60, 10.0)},
        {k3c, three(415.0, deg45, 50.0)},
        {k1c, single("half-wave", 120.0, deg60)},
        {khw, half_wave(230.0, 50.0, 20.0)},
    };
    // work_cells is shared global state; it is saved here and restored at the end so that later
    // tests run with the original limit.
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        // The cells are reset for each case so that work charged by the previous run does not
        // carry over into this one.
        work_cells = WorkCells{};
        // Each body here is expected to go past a limit of 6 units on these inputs, which the
        // NotHandled expectation checks.
        work_cells.work_limit = 6;
        NativeOutcome out = run(c.key, c.in);
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << c.key;
    }
    work_cells = saved;
}

}  // namespace
}  // namespace qv
