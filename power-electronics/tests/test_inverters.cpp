// Square-wave, quasi-square and six-step inverters, sinusoidal and
// space-vector PWM, the RL load current and the dead-time error through the
// dispatcher: worked examples, the ends of every accepted range, the snaps to
// zero, and each refusal with its message.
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

// NaN and infinity serve as refusal inputs: the refusals below expect each to get the same message
// as zero or a negative number, so the positivity checks treat them as not positive.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
// Angles reach the bodies in radians, the SI form, so the boundary angles are written out as
// doubles; deg30 is pi / 6, the angle at which the quasi-square wave loses its third harmonic.
const double pi = 3.141592653589793;
const double two_pi = 6.283185307179586;
const double half_pi = 1.5707963267948966;
const double deg25 = 0.4363323129985824;
const double deg30 = 0.5235987755982988;

// One input: a number (SI float), an integer, a bool or a choice word.
struct Arg {
    // Form records which one of number, integer, flag or word carries the value; the other fields
    // keep their defaults and inputs_of never reads them.
    enum class Form { Number, Integer, Bool, Word };
    // The constructor is picked by the type of the literal: {"n", 3} gives Integer, {"n", 3.0}
    // gives Number and {"n", true} gives Bool. The refusals depend on this, since a whole float
    // for n or mf must be refused while a bool counts as an integer.
    Arg(const char* s, double x) : symbol(s), number(x) {}
    Arg(const char* s, int i) : symbol(s), form(Form::Integer), integer(i) {}
    Arg(const char* s, bool b) : symbol(s), form(Form::Bool), flag(b) {}
    Arg(const char* s, const char* w) : symbol(s), form(Form::Word), word(w) {}
    const char* symbol;
    Form form = Form::Number;
    double number = 0.0;
    int integer = 0;
    bool flag = false;
    const char* word = "";
};
using Args = std::vector<Arg>;

// Each Arg becomes a coerced value of its own form, keyed by its symbol, so the bodies see the
// same kinds as after request coercion.
CoercedInputs inputs_of(const Args& args) {
    CoercedInputs m;
    for (const Arg& a : args) {
        switch (a.form) {
            case Arg::Form::Number: m.emplace(a.symbol, coerced_number(a.number)); break;
            case Arg::Form::Integer: m.emplace(a.symbol, coerced_integer(a.integer)); break;
            case Arg::Form::Bool: m.emplace(a.symbol, coerced_bool(a.flag)); break;
            case Arg::Form::Word: m.emplace(a.symbol, coerced_text(a.word)); break;
        }
    }
    return m;
}

// Goes through dispatch_procedure, so the status, message, outputs and residual are all as the
// dispatcher reports them, not as a body returns them.
NativeOutcome run(std::string_view key, const Args& args) {
    NativeOutcome out;
    dispatch_procedure(key, inputs_of(args), out);
    return out;
}

// Procedure keys of the built-in model, one per inverter body tested here.
constexpr const char* ksq = "pe_square_wave_inverter";
constexpr const char* kqs = "pe_quasi_square_inverter";
constexpr const char* k6s = "pe_six_step_inverter";
constexpr const char* kpwm = "pe_spwm_fundamental";
constexpr const char* ksv = "pe_space_vector_times";
constexpr const char* krl = "pe_inverter_rl_load_current";
constexpr const char* kdt = "pe_dead_time_error";

// Each builder lists the inputs in the body's own order. n and mf are taken as an Arg, so a case
// can pass them as an int, a float or a bool.
Args square(double Vdc, const char* bridge, Arg n) { return {{"Vdc", Vdc}, {"bridge", bridge}, n}; }
Args quasi(double Vdc, double alpha, Arg n) { return {{"Vdc", Vdc}, {"alpha", alpha}, n}; }
Args six(double Vdc, double f) { return {{"Vdc", Vdc}, {"f", f}}; }
Args spwm(double Vdc, double ma, Arg mf, double f1) { return {{"Vdc", Vdc}, {"ma", ma}, mf, {"f1", f1}}; }
Args svm(double Vref, double theta, double Vdc, double fs) {
    return {{"Vref", Vref}, {"theta", theta}, {"Vdc", Vdc}, {"fs", fs}};
}
Args rl(double Vdc, double f, double R, double L) { return {{"Vdc", Vdc}, {"f", f}, {"R", R}, {"L", L}}; }
Args dead(double Vdc, double td, double fs, double V1) { return {{"Vdc", Vdc}, {"td", td}, {"fs", fs}, {"V1", V1}}; }

// Wraps the int so that the Integer form, the form the bodies accept, is chosen.
Arg n_(int n) { return {"n", n}; }
Arg mf_(int mf) { return {"mf", mf}; }

// Full bridge at Vdc = 100: Vrms = Vdc = 100, V1_peak = 4 Vdc / pi = 127.32, V1_rms = 127.32 /
// sqrt(2) = 90.03, Vn_rms = V1_rms / n = 90.03 / 3 = 30.01, and THD = sqrt(100^2 - 90.03^2) /
// 90.03 = 0.4834.
const char* const kSquareFull100 =
    "Vrms=100.0, V1_rms=90.0316316157, V1_peak=127.323954474, Vn_rms=30.0105438719, THD=0.483425847609";

// Each case must end Done with a residual of exactly 0.0, and its outputs text must match
// character for character, so a change in rounding or output order fails here.
TEST(Inverters, WorkedExamples) {
    struct Case {
        const char* key;
        Args in;
        const char* outputs;
    };
    const Case cases[] = {
        {ksq, square(100.0, "full-bridge", n_(3)), kSquareFull100},
        // The half bridge halves every voltage; THD depends on nothing.
        {ksq, square(100.0, "half-bridge", n_(3)),
         "Vrms=50.0, V1_rms=45.0158158079, V1_peak=63.6619772368, Vn_rms=15.005271936, THD=0.483425847609"},
        {ksq, square(48.0, "half-bridge", n_(5)),
         "Vrms=24.0, V1_rms=21.6075915878, V1_peak=30.5577490736, Vn_rms=4.32151831755, THD=0.483425847609"},
        {ksq, square(100.0, "full-bridge", n_(99)),
         "Vrms=100.0, V1_rms=90.0316316157, V1_peak=127.323954474, Vn_rms=0.909410420361, THD=0.483425847609"},
        // pi / 6 removes the third harmonic exactly (snapped to 0.0).
        {kqs, quasi(100.0, deg30, n_(3)),
         "V1_rms=77.9696801234, Vn_rms=0.0, Vrms=81.6496580928, THD=0.310841939307, alpha_eliminate_n_deg=30.0"},
        // 0.523599 rad lies just off pi / 6: a small third harmonic remains.
        {kqs, quasi(100.0, 0.523599, n_(3)),
         "V1_rms=77.9696700217, Vn_rms=2.02032512964e-05, Vrms=81.6496493445, THD=0.310842018383, "
         "alpha_eliminate_n_deg=30.0"},
        // No zero interval: the full-bridge square wave.
        {kqs, quasi(100.0, 0.0, n_(3)),
         "V1_rms=90.0316316157, Vn_rms=30.0105438719, Vrms=100.0, THD=0.483425847609, alpha_eliminate_n_deg=30.0"},
        {k6s, six(600.0, 50.0),
         "VLL_rms=489.897948557, VLL1_rms=467.81808074, Vph_rms=282.842712475, Vph1_rms=270.094894847, "
         "THD=0.310841939307, VLL5_rms=93.563616148, VLL7_rms=66.8311543915, f5=250.0, f7=350.0"},
        {kpwm, spwm(600.0, 0.8, mf_(21), 50.0),
         "V1_leg_peak=240.0, V1_leg_rms=169.705627485, V1_LL_rms=293.938769134, V1_fullbridge_rms=339.41125497, "
         "f_carrier=1050.0"},
        {kpwm, spwm(400.0, 1.0, mf_(15), 60.0),
         "V1_leg_peak=200.0, V1_leg_rms=141.421356237, V1_LL_rms=244.948974278, V1_fullbridge_rms=282.842712475, "
         "f_carrier=900.0"},
        {kpwm, spwm(400.0, 0.5, mf_(201), 60.0),
         "V1_leg_peak=100.0, V1_leg_rms=70.7106781187, V1_LL_rms=122.474487139, V1_fullbridge_rms=141.421356237, "
         "f_carrier=12060.0"},
        {ksv, svm(200.0, 0.436332, 600.0, 10000.0),
         "sector=1, T1=3.31154657957e-05, T2=2.43998603402e-05, T0=4.24846738641e-05, m=0.57735026919"},
        {ksv, svm(200.0, deg25, 600.0, 10000.0),
         "sector=1, T1=3.31154509928e-05, T2=2.4399876718e-05, T0=4.24846722891e-05, m=0.57735026919"},
        {ksv, svm(200.0, 0.0, 600.0, 10000.0), "sector=1, T1=5e-05, T2=0.0, T0=5e-05, m=0.57735026919"},
        // Just below a full turn the quotient floors to 6 and stays in sector 6;
        // T1 is a tiny time, never snapped.
        {ksv, svm(200.0, std::nextafter(two_pi, 0.0), 600.0, 10000.0),
         "sector=6, T1=6.40987562128e-20, T2=5e-05, T0=5e-05, m=0.57735026919"},
        {ksv, svm(200.0, std::nextafter(pi / 3.0, 0.0), 600.0, 10000.0),
         "sector=1, T1=1.28197512426e-20, T2=5e-05, T0=5e-05, m=0.57735026919"},
        // On the hexagon's edge m passes 1 and T0 is 0.0.
        {ksv, svm(400.0, 0.0, 600.0, 10000.0), "sector=1, T1=0.0001, T2=0.0, T0=0.0, m=1.15470053838"},
        // T0 a little below zero, within 1e-12 Ts: accepted and reported as 0.0.
        {ksv, svm(400.0000000002, 0.0, 600.0, 10000.0), "sector=1, T1=0.0001, T2=0.0, T0=0.0, m=1.15470053838"},
        {krl, rl(100.0, 60.0, 10.0, 0.025),
         "I_max=9.31109608668, I_rms=6.64329914124, P=441.334234799, Is_avg=4.41334234799"},
        {kdt, dead(600.0, 2e-06, 10000.0, 250.0), "dV_avg=12.0, dV1_peak=15.2788745368, dV1_pct=6.11154981473"},
        // td fs just below 0.5 is accepted; dV1_pct has no upper limit.
        {kdt, dead(100.0, 4.9999e-05, 10000.0, 10.0),
         "dV_avg=49.999, dV1_peak=63.6607039972, dV1_pct=636.607039972"},
    };
    // The trace names the expected text, so a failing row identifies itself among rows that share
    // a key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

// A boundary angle k pi / 3 starts sector k + 1 with T2 exactly 0.0, however
// the angle was formed.
TEST(Inverters, SectorBoundariesStartTheNextSector) {
    // k runs from 1 to 5 only: angle 0 is a worked example in sector 1, and 2 pi is refused. The
    // three ways of forming k pi / 3 can differ in the last bit, yet each must give the same
    // sector and T2 = 0.0. With Ts = 1 / fs = 1e-4 and m = 0.577, T1 comes out as Ts / 2 = 5e-05.
    for (int k = 1; k <= 5; ++k) {
        for (double theta : {k * pi / 3.0, k * (pi / 3.0), k * 60.0 * (pi / 180.0)}) {
            SCOPED_TRACE(theta);
            NativeOutcome out = run(ksv, svm(200.0, theta, 600.0, 10000.0));
            ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
            // The expected sector is k + 1; for k = 5 the angle 5 pi / 3 starts sector 6.
            EXPECT_EQ(outputs_text(out), "sector=" + std::to_string(k + 1) +
                                             ", T1=5e-05, T2=0.0, T0=5e-05, m=0.57735026919");
        }
    }
}

// Each message is shared by several rows, and a row must fail with exactly its message. Where a
// row has two bad inputs, this shows which check runs first.
TEST(Inverters, Refusals) {
    const char* order = "the harmonic order n must be an odd whole number from 3 to 99";
    const char* bridge = "bridge: half-bridge or full-bridge";
    const char* alpha = "alpha must lie from 0 to 90 degrees";
    const char* ma = "the modulation index ma must lie in (0, 1] (linear modulation)";
    const char* mf = "the frequency ratio mf must be an odd whole number from 15 to 201";
    const char* theta = "theta must lie from 0 to 360 degrees";
    const char* hexagon = "the reference lies outside the hexagon: overmodulation (T1 + T2 > Ts)";
    const char* dead_time = "the dead time must be shorter than half the switching period";
    const char* pos_vdc = "Vdc must be a positive number";
    const char* pos_six = "Vdc and f must be a positive number";
    const char* pos_pwm = "Vdc and f1 must be a positive number";
    const char* pos_svm = "Vref, Vdc and fs must be a positive number";
    const char* pos_rl = "Vdc, f, R and L must be a positive number";
    const char* pos_dt = "Vdc, td, fs and V1 must be a positive number";
    struct Case {
        const char* key;
        Args in;
        const char* message;
    };
    const Case cases[] = {
        {ksq, square(0.0, "full-bridge", n_(3)), pos_vdc},
        {ksq, square(nan, "full-bridge", n_(3)), pos_vdc},
        {ksq, square(inf, "full-bridge", n_(3)), pos_vdc},
        // The word is tested before the order: with both wrong the word's message.
        {ksq, square(100.0, "Full-bridge", n_(4)), bridge},
        {ksq, square(100.0, "", n_(3)), bridge},
        {ksq, square(100.0, "full-bridge", n_(1)), order},
        {ksq, square(100.0, "full-bridge", n_(2)), order},
        {ksq, square(100.0, "full-bridge", n_(4)), order},
        {ksq, square(100.0, "full-bridge", n_(98)), order},
        {ksq, square(100.0, "full-bridge", n_(100)), order},
        {ksq, square(100.0, "full-bridge", n_(101)), order},
        {ksq, square(100.0, "half-bridge", n_(-3)), order},
        // A whole float is not an integer; a bool is one, but below 3.
        {ksq, square(100.0, "full-bridge", {"n", 3.0}), order},
        {ksq, square(100.0, "full-bridge", {"n", true}), order},
        {kqs, quasi(-1.0, 5.0, n_(4)), pos_vdc},
        {kqs, quasi(100.0, half_pi, n_(3)), alpha},
        {kqs, quasi(100.0, -1e-300, n_(3)), alpha},
        {kqs, quasi(100.0, nan, n_(3)), alpha},
        {kqs, quasi(100.0, inf, n_(3)), alpha},
        {kqs, quasi(100.0, deg30, n_(4)), order},
        {kqs, quasi(100.0, deg30, {"n", 5.0}), order},
        {k6s, six(0.0, 50.0), pos_six},
        {k6s, six(600.0, 0.0), pos_six},
        {k6s, six(600.0, -50.0), pos_six},
        // Positivity first: ma and mf are not looked at.
        {kpwm, spwm(0.0, 0.0, mf_(20), 50.0), pos_pwm},
        {kpwm, spwm(600.0, 0.8, mf_(21), 0.0), pos_pwm},
        {kpwm, spwm(600.0, 0.0, mf_(21), 50.0), ma},
        {kpwm, spwm(600.0, std::nextafter(1.0, 2.0), mf_(21), 50.0), ma},
        {kpwm, spwm(600.0, nan, mf_(21), 50.0), ma},
        {kpwm, spwm(600.0, -0.5, mf_(21), 50.0), ma},
        {kpwm, spwm(600.0, 0.8, mf_(13), 50.0), mf},
        {kpwm, spwm(600.0, 0.8, mf_(203), 50.0), mf},
        {kpwm, spwm(600.0, 0.8, mf_(20), 50.0), mf},
        {kpwm, spwm(600.0, 0.8, {"mf", 21.0}, 50.0), mf},
        {ksv, svm(0.0, 0.0, 600.0, 10000.0), pos_svm},
        {ksv, svm(200.0, 0.0, 600.0, -1.0), pos_svm},
        {ksv, svm(200.0, two_pi, 600.0, 10000.0), theta},
        {ksv, svm(200.0, -1e-9, 600.0, 10000.0), theta},
        {ksv, svm(200.0, nan, 600.0, 10000.0), theta},
        {ksv, svm(500.0, 0.0, 600.0, 10000.0), hexagon},
        // T0 below zero by more than 1e-12 Ts.
        {ksv, svm(400.0000000008, 0.0, 600.0, 10000.0), hexagon},
        {krl, rl(100.0, 60.0, 0.0, 0.025), pos_rl},
        {krl, rl(100.0, 60.0, 10.0, 0.0), pos_rl},
        {krl, rl(100.0, nan, 10.0, 0.025), pos_rl},
        // A half period far shorter than the time constant: M rounds below zero.
        {krl, rl(100.0, 100.0, 1.0, 1000.0), "math domain error"},
        {kdt, dead(600.0, 5e-05, 10000.0, 250.0), dead_time},
        {kdt, dead(600.0, 1e-04, 10000.0, 250.0), dead_time},
        {kdt, dead(600.0, 1e-04, 10000.0, 0.0), pos_dt},
    };
    // If a row succeeds when it should fail, its outputs are printed in place of a message.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// The source delivers the load power: Is_avg Vdc equals P to rounding.
TEST(Inverters, SourcePowerMatchesLoadPower) {
    // Four loads from a time constant much shorter than the half period to one much longer. in[0]
    // is Vdc because rl puts Vdc first.
    const Args cases[] = {rl(100.0, 60.0, 10.0, 0.025), rl(48.0, 400.0, 4.0, 0.002), rl(600.0, 1000.0, 0.5, 1e-6),
                          rl(1.0, 1.0, 100.0, 10.0)};
    for (const Args& in : cases) {
        NativeOutcome out = run(krl, in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        ASSERT_EQ(out.outputs.size(), 4u);
        // The outputs come in the order I_max, I_rms, P, Is_avg, so P is at index 2 and Is_avg at
        // index 3.
        const double P = number_of(out.outputs[2].value);
        const double Is_avg = number_of(out.outputs[3].value);
        // The tolerance is relative to P. For the first load, Is_avg = 4.41334 times Vdc = 100
        // gives 441.334, which is P.
        EXPECT_NEAR(Is_avg * in[0].number, P, 1e-10 * P);
    }
}

// A work limit inside a body is a runtime failure: not handled.
TEST(Inverters, WorkLimitIsNotHandled) {
    // The cases cover every inverter body, each with inputs that complete in WorkedExamples. A
    // failure here is therefore caused by the work limit alone.
    struct Case {
        const char* key;
        Args in;
    };
    const Case cases[] = {
        {ksq, square(100.0, "full-bridge", n_(3))}, {kqs, quasi(100.0, deg30, n_(3))},
        {k6s, six(600.0, 50.0)},                    {kpwm, spwm(600.0, 0.8, mf_(21), 50.0)},
        {ksv, svm(200.0, deg25, 600.0, 10000.0)},   {krl, rl(100.0, 60.0, 10.0, 0.025)},
        {kdt, dead(600.0, 2e-06, 10000.0, 250.0)},
    };
    // work_cells is shared by all tests, so it is saved here and restored after the loop. Only
    // EXPECT is used inside the loop, so the restore is always reached.
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        // Each row starts from fresh cells, so the count left over from one row cannot make the
        // next row reach the limit early.
        work_cells = WorkCells{};
        // A limit of 6 units is reached inside each of these bodies before it finishes. The
        // dispatcher must then report NotHandled rather than Failed or a partial Done.
        work_cells.work_limit = 6;
        NativeOutcome out = run(c.key, c.in);
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << c.key;
    }
    work_cells = saved;
}

}  // namespace
}  // namespace qv
