// Capacitor-input filter, half-wave RL rectifier and pulse train: worked
// examples through the dispatcher, refusals with their messages, where the
// bisections stop, the work they cost, and runtime failures that are not
// handled. Run under the sanitizers, every test also shows that the waveform
// function values the solving bodies build are released on every path.
#include "builtin.hpp"
#include "json.hpp"
#include "procedure_test_support.hpp"
#include "rectifier_waveforms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double two_pi = 6.283185307179586;
const double below_one = std::nextafter(1.0, 0.0);

using Args = PlainArgs;

// The float output named name of a body's result dict.
double output(const PyResult& r, std::string_view name) {
    for (const auto& [k, v] : r.value().dict()->items) {
        if (str_of(k) == name) return v.as_float();
    }
    ADD_FAILURE() << "no output " << name;
    return nan;
}

constexpr const char* kcap = "pe_capacitor_filter_exact";
constexpr const char* krl = "pe_half_wave_rl_rectifier";
constexpr const char* kpulse = "pe_pulse_waveform_rms";

Args cap(const char* circuit, double Vp, double f, double R, double C) {
    return {{"circuit", circuit}, {"Vp", Vp}, {"f", f}, {"R", R}, {"C", C}};
}
Args rl(double Vs, double f, double R, double L) { return {{"Vs", Vs}, {"f", f}, {"R", R}, {"L", L}}; }
Args pulse(double A, double D) { return {{"A", A}, {"D", D}}; }

// C for which (2 pi 60) R C with R = 1 is 0.01: the discharge so fast that
// the turn-on root lies below the 200th halving of the bracket.
const double c_fast = 0.01 / (two_pi * 60.0);

TEST(RectifierWaveforms, WorkedExamples) {
    struct Case {
        const char* key;
        Args in;
        const char* outputs;
    };
    const Case cases[] = {
        {kcap, cap("half-wave", 169.7, 60.0, 500.0, 0.0001),
         "theta_off_deg=93.0367886534, alpha_deg=48.2308238926, dV=43.1318901238, V_avg=148.102862563, "
         "I_D_peak=4.51473752936, conduction_deg=44.8059647608"},
        {kcap, cap("full-wave", 15.0, 50.0, 100.0, 0.00047),
         "theta_off_deg=93.8744692513, alpha_deg=57.3593659828, dV=2.36894864482, V_avg=13.8708494422, "
         "I_D_peak=1.32091532236, conduction_deg=36.5151032685"},
        // The full-wave circuit with the half-wave example's inputs: the same
        // turn-off, a later turn-on, less ripple, a higher average.
        {kcap, cap("full-wave", 169.7, 60.0, 500.0, 0.0001),
         "theta_off_deg=93.0367886534, alpha_deg=60.5842049226, dV=21.8779874455, V_avg=159.229980961, "
         "I_D_peak=3.43775646722, conduction_deg=32.4525837309"},
        // wRC = 0.01: alpha is the midpoint of the 200th bracket, (pi / 2) / 2^201
        // radians, tiny but not zero; the ripple is the whole peak and the
        // conduction angle the whole turn-off angle.
        {kcap, cap("half-wave", 169.7, 60.0, 1.0, c_fast),
         "theta_off_deg=179.427061302, alpha_deg=2.80035687504e-59, dV=169.7, V_avg=54.0185380813, "
         "I_D_peak=1.697, conduction_deg=179.427061302"},
        {krl, rl(120.0, 60.0, 100.0, 0.1),
         "beta_deg=200.6578643, theta_deg=20.6559973823, Z=106.870122269, V_avg=52.2823694227, "
         "I_avg=0.522823694227"},
        {krl, rl(230.0, 50.0, 10.0, 0.05),
         "beta_deg=240.847093223, theta_deg=57.5183634095, Z=18.6209588912, V_avg=76.9866475269, "
         "I_avg=7.69866475269"},
        // Nearly resistive: theta near 0, beta near 180, Z near R, V_avg near Vm / pi.
        {krl, rl(120.0, 60.0, 100.0, 1e-06),
         "beta_deg=180.000216, theta_deg=0.000215999999999, Z=100.000000001, V_avg=54.0189789692, "
         "I_avg=0.540189789692"},
        // Nearly inductive: theta near 90, beta near 360, V_avg near zero.
        {krl, rl(120.0, 60.0, 0.01, 10.0),
         "beta_deg=359.66920358, theta_deg=89.9998480182, Z=3769.91118432, V_avg=0.000450154411372, "
         "I_avg=0.0450154411372"},
        {kpulse, pulse(12.0, 0.25),
         "avg=3.0, rms=6.0, ac_rms=5.19615242271, form_factor=2.0, ripple_factor=1.73205080757"},
        {kpulse, pulse(100.0, 0.6),
         "avg=60.0, rms=77.4596669241, ac_rms=48.9897948557, form_factor=1.29099444874, "
         "ripple_factor=0.816496580928"},
        {kpulse, pulse(7.0, 0.5),
         "avg=3.5, rms=4.94974746831, ac_rms=3.5, form_factor=1.41421356237, ripple_factor=1.0"},
        // The largest float below 1: a small ripple factor, never exactly 0.
        {kpulse, pulse(3.0, below_one),
         "avg=3.0, rms=3.0, ac_rms=3.16101363832e-08, form_factor=1.0, ripple_factor=1.49011611938e-08"},
        // Just above 0: 1.0 / D overflows and the ripple factor stays infinite.
        {kpulse, pulse(1.0, 4.9e-324),
         "avg=5e-324, rms=2.22275874949e-162, ac_rms=2.22275874949e-162, "
         "form_factor=4.49891379454e+161, ripple_factor=null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

TEST(RectifierWaveforms, Refusals) {
    const char* cap_positive = "Vp, f, R and C must be a positive number";
    const char* cap_circuit = "circuit: half-wave or full-wave";
    const char* rl_positive = "Vs, f, R and L must be a positive number";
    const char* amplitude = "the amplitude A must be a positive number";
    const char* duty = "the duty cycle D must lie strictly between 0 and 1";
    struct Case {
        const char* key;
        Args in;
        const char* message;
    };
    const Case cases[] = {
        {kcap, cap("half-wave", 0.0, 60.0, 500.0, 0.0001), cap_positive},
        {kcap, cap("full-wave", 169.7, -60.0, 500.0, 0.0001), cap_positive},
        {kcap, cap("half-wave", 169.7, 60.0, nan, 0.0001), cap_positive},
        {kcap, cap("half-wave", 169.7, 60.0, 500.0, inf), cap_positive},
        // The word is tested only after the numbers, and only by the body
        // when it is called without the engine's coercion.
        {kcap, cap("three-phase", -169.7, 60.0, 500.0, 0.0001), cap_positive},
        {kcap, cap("three-phase", 169.7, 60.0, 500.0, 0.0001), cap_circuit},
        {kcap, cap("Half-wave", 169.7, 60.0, 500.0, 0.0001), cap_circuit},
        {kcap, cap("", 169.7, 60.0, 500.0, 0.0001), cap_circuit},
        {krl, rl(0.0, 60.0, 100.0, 0.1), rl_positive},
        {krl, rl(120.0, -inf, 100.0, 0.1), rl_positive},
        {krl, rl(120.0, 60.0, -100.0, 0.1), rl_positive},
        {krl, rl(120.0, 60.0, 100.0, nan), rl_positive},
        {kpulse, pulse(0.0, 0.25), amplitude},
        {kpulse, pulse(-12.0, 2.0), amplitude},  // the amplitude before the duty cycle
        {kpulse, pulse(inf, 0.25), amplitude},
        {kpulse, pulse(12.0, 0.0), duty},
        {kpulse, pulse(12.0, 1.0), duty},
        {kpulse, pulse(12.0, -0.25), duty},
        {kpulse, pulse(12.0, nan), duty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// The bisections stop once the bracket cannot be halved any further, well
// before the cap of 200 halvings, except when the root lies below the 200th
// halving. A halving costs its midpoint (2 units), the residual (5 for the
// capacitor filter, 4 for the RL load) and the sign test (1); the rest of
// each body is fixed:
//   capacitor filter: 36 + 8 n, plus 2 for a midpoint that stops the loop;
//   RL rectifier: 23 + 7 n, the stopping midpoint included;
//   pulse train: 16.
TEST(RectifierWaveforms, HalvingsAndWork) {
    struct CapCase {
        const char* circuit;
        double Vp, f, R, C;
        int64_t halvings;
        uint64_t work;
    };
    const CapCase cap_cases[] = {
        {"half-wave", 169.7, 60.0, 500.0, 0.0001, 54, 36 + 8 * 54 + 2},
        {"full-wave", 15.0, 50.0, 100.0, 0.00047, 53, 36 + 8 * 53 + 2},
        {"half-wave", 169.7, 60.0, 1.0, c_fast, 200, 36 + 8 * 200},
    };
    for (const CapCase& c : cap_cases) {
        SCOPED_TRACE(c.C);
        int64_t halvings = -1;
        work_cells.work_count = 0;
        PyResult r = pe_capacitor_filter_exact_counted(str_value(c.circuit), float_value(c.Vp), float_value(c.f),
                                                       float_value(c.R), float_value(c.C), halvings);
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(halvings, c.halvings);
        EXPECT_EQ(work_cells.work_count, c.work);
    }

    struct RlCase {
        double Vs, f, R, L;
        int64_t halvings;
    };
    const RlCase rl_cases[] = {
        {120.0, 60.0, 100.0, 0.1, 52},
        {230.0, 50.0, 10.0, 0.05, 51},
    };
    for (const RlCase& c : rl_cases) {
        SCOPED_TRACE(c.L);
        int64_t halvings = -1;
        work_cells.work_count = 0;
        PyResult r = pe_half_wave_rl_rectifier_counted(float_value(c.Vs), float_value(c.f), float_value(c.R),
                                                       float_value(c.L), halvings);
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(halvings, c.halvings);
        EXPECT_EQ(work_cells.work_count, static_cast<uint64_t>(23 + 7 * c.halvings));
    }

    work_cells.work_count = 0;
    ASSERT_TRUE(pe_pulse_waveform_rms(float_value(12.0), float_value(0.25)).ok());
    EXPECT_EQ(work_cells.work_count, 16u);
}

// A budget that runs out anywhere in the steps after the bisection stops
// the capacitor filter there, the failing unit counted as a runtime step
// counts it; the full budget solves it.
TEST(RectifierWaveforms, WorkLimitAfterTheBisection) {
    const uint64_t total = 36 + 8 * 54 + 2;
    const WorkCells saved = work_cells;
    for (uint64_t limit = total - 25; limit <= total; ++limit) {
        SCOPED_TRACE(limit);
        work_cells = WorkCells{};
        work_cells.work_limit = limit;
        int64_t halvings = -1;
        PyResult r = pe_capacitor_filter_exact_counted(str_value("half-wave"), float_value(169.7), float_value(60.0),
                                                       float_value(500.0), float_value(0.0001), halvings);
        if (limit == total) {
            ASSERT_TRUE(r.ok()) << r.error().message;
            EXPECT_EQ(work_cells.work_count, total);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message, "work limit");
            EXPECT_EQ(work_cells.work_count, limit + 1);
        }
    }
    work_cells = saved;
}

// Runtime failures are not refusals: the procedure does not handle the
// inputs. A time constant that underflows to zero makes the residual divide
// by zero; the work limit can strike inside the bisection.
TEST(RectifierWaveforms, RuntimeFailuresAreNotHandled) {
    struct Case {
        const char* key;
        Args in;
    };
    const Case cases[] = {
        {kcap, cap("half-wave", 169.7, 1e-200, 1e-200, 1e-200)},
        {kcap, cap("full-wave", 169.7, 1e-300, 1e-100, 1.0)},
        {krl, rl(120.0, 60.0, 1e300, 1e-300)},
    };
    for (const Case& c : cases) {
        NativeOutcome out = run(c.key, c.in);
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << c.key;
    }

    const WorkCells saved = work_cells;
    for (uint64_t limit : {uint64_t{10}, uint64_t{100}, uint64_t{300}}) {
        for (const Case& c : {Case{kcap, cap("half-wave", 169.7, 60.0, 500.0, 0.0001)},
                              Case{krl, rl(120.0, 60.0, 100.0, 0.1)}}) {
            work_cells = WorkCells{};
            work_cells.work_limit = limit;
            NativeOutcome out = run(c.key, c.in);
            EXPECT_EQ(out.status, NativeStatus::NotHandled) << c.key << " " << limit;
            EXPECT_TRUE(work_cells.work_limit_hit);
        }
    }
    work_cells = saved;
}

// A time constant that overflows is not tested: theta is 90 degrees, the
// residual sin(a) - 1 is negative until sin rounds to 1 just below 90
// degrees, and V_avg is NaN (inf times 0).
TEST(RectifierWaveforms, OverflowingTimeConstantPassesThrough) {
    PyResult r = pe_capacitor_filter_exact(str_value("half-wave"), float_value(169.7), float_value(1e200),
                                           float_value(1e200), float_value(1.0));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(output(r, "theta_off_deg"), 90.0);
    EXPECT_TRUE(std::isnan(output(r, "V_avg")));
    const double alpha_deg = output(r, "alpha_deg");
    EXPECT_GT(alpha_deg, 89.99);
    EXPECT_LE(alpha_deg, 90.0);

    // The RL load's wtau overflows: the residual 1 - cos(a) stays positive
    // until it rounds to zero just below 2 pi, so beta ends next to 360
    // degrees and V_avg near zero.
    PyResult q = pe_half_wave_rl_rectifier(float_value(120.0), float_value(60.0), float_value(1e-300),
                                           float_value(1e10));
    ASSERT_TRUE(q.ok());
    const double beta_deg = output(q, "beta_deg");
    EXPECT_GT(beta_deg, 359.99);
    EXPECT_LE(beta_deg, 360.0);
    EXPECT_EQ(output(q, "theta_deg"), 90.0);
    EXPECT_LT(std::fabs(output(q, "V_avg")), 1e-9);
}

}  // namespace
}  // namespace qv
