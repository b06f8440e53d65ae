// Waveform function values, the Bessel power series and the magnetics and
// thermal helpers.
#include "numeric_helpers.hpp"

#include "py.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

const double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// An error becomes a test failure and NaN, so later comparisons fail instead of reading a missing
// value.
double as_double(const PyResult& r) {
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : error_diagnostic(r.error()));
    if (!r.ok()) return kNaN;
    EXPECT_TRUE(r.value().is(Tag::Float)) << type_name(r.value());
    return r.value().as_float();
}

Complex as_complex(const PyValue& v) {
    EXPECT_TRUE(v.is(Tag::Complex)) << type_name(v);
    return v.as_complex();
}

// Work units charged by the calling thread so far.
uint64_t work_done() { return work_cells.work_count; }

// Sets a work limit for one scope and restores the old one.
struct WorkLimit {
    // These default member initialisers run before the constructor body, so they capture the old
    // limit and hit flag.
    uint64_t saved_limit = work_cells.work_limit;
    bool saved_hit = work_cells.work_limit_hit;
    // The limit is relative to the work already charged, so exactly `extra` more units fit before
    // the limit is reached.
    explicit WorkLimit(uint64_t extra) { work_cells.work_limit = work_cells.work_count + extra; }
    // Restoring both the limit and the hit flag keeps one block's budget, or its exhaustion, from
    // leaking into the next block.
    ~WorkLimit() {
        work_cells.work_limit = saved_limit;
        work_cells.work_limit_hit = saved_hit;
    }
};

// ---------------------------------------------------------------------------
// Waveform functions
// ---------------------------------------------------------------------------

// The capacitor-filter waveform of 60 Hz, 500 ohm, 100 uF, half-wave, with
// its captured values computed as the owning procedure computes them.
PyValue capacitor_waveform_60hz() {
    // w = 2π·60 ≈ 376.99 rad/s, and x = wRC = 376.99·500·1e-4 ≈ 18.85.
    const double w = (2.0 * kPi) * 60.0;
    const double x = (w * 500.0) * 0.0001;
    // atan(18.85) ≈ 1.5178, so theta ≈ π − 1.5178 ≈ 1.6238 and sin(theta) ≈ 0.9986.
    const double theta = kPi - std::atan(x);
    return capacitor_filter_waveform(float_value(std::sin(theta)), float_value(2.0 * kPi),
                                     float_value(theta), float_value(x));
}

// The half-wave RL waveform of 60 Hz, 100 ohm, 0.1 H.
PyValue rl_waveform_60hz() {
    // wL ≈ 37.70, so the angle atan2(37.70, 100) ≈ 0.3603 rad and the ratio wL/R ≈ 0.377.
    const double w = (2.0 * kPi) * 60.0;
    return half_wave_rl_waveform(float_value(std::atan2(w * 0.1, 100.0)),
                                 float_value((w * 0.1) / 100.0));
}

TEST(WaveformFunctions, ValuesAtTheBracketEnds) {
    struct Case {
        const char* what;
        PyValue f;
        PyValue argument;
        double expected;
    };
    // Within each pair of ends the expected values change sign: −0.78 to 0.28, and 0.353 to
    // −0.353.
    const Case cases[] = {
        {"capacitor filter at 0", capacitor_waveform_60hz(), float_value(0.0), -0.779896998906},
        {"capacitor filter at pi/2", capacitor_waveform_60hz(), float_value(kPi / 2.0), 0.282460122171},
        {"RL load at pi", rl_waveform_60hz(), float_value(kPi), 0.352841119279},
        {"RL load at 2 pi", rl_waveform_60hz(), float_value(2.0 * kPi), -0.352756307044},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(as_double(py_call(c.f, c.argument)), c.expected, 1e-12);
    }
}

// The float kernel py_call takes for a float argument gives what the
// function's runtime steps give: the same bits, the same failure, the same
// work, also when the budget runs out part way.
TEST(WaveformFunctions, FloatKernelAgreesWithTheRuntimeSteps) {
    struct Waveform {
        const char* what;
        PyValue f;
    };
    const Waveform waveforms[] = {
        {"capacitor filter", capacitor_waveform_60hz()},
        {"RL load", rl_waveform_60hz()},
        // x = 0: every call divides by zero.
        {"capacitor filter, x = 0",
         capacitor_filter_waveform(float_value(0.5), float_value(kPi), float_value(1.0), float_value(0.0))},
        {"RL load, x = 0", half_wave_rl_waveform(float_value(0.3), float_value(0.0))},
        // exp overflows for arguments far below zero.
        {"RL load, x tiny", half_wave_rl_waveform(float_value(0.3), float_value(-1e-300))},
        {"RL load, theta inf", half_wave_rl_waveform(float_value(kInf), float_value(2.0))},
    };
    // The arguments include both signed zeros, values near the double range, infinity and NaN,
    // alongside ordinary angles.
    const double arguments[] = {0.0, -0.0, 0.5, kPi / 2.0, kPi, 2.0 * kPi, -3.0, 1e300, -1e300, kInf, kNaN};
    for (const Waveform& w : waveforms) {
        // Every waveform here must carry a float kernel. ASSERT ends the test when one is missing.
        ASSERT_NE(w.f.func()->float_fn, nullptr) << w.what;
        for (double a : arguments) {
            SCOPED_TRACE(std::string(w.what) + " at " + std::to_string(a));
            // Budgets 0 to 4 end a run within its first few charged units, while 1000 lets it
            // finish. Each road gets a fresh WorkLimit with the same budget.
            for (uint64_t budget : {uint64_t{1000}, uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{4}}) {
                SCOPED_TRACE("budget " + std::to_string(budget));
                uint64_t work_kernel = 0;
                uint64_t work_steps = 0;
                PyResult kernel = PyResult(none_value());
                PyResult steps = PyResult(none_value());
                {
                    WorkLimit limit(budget);
                    const uint64_t before = work_done();
                    kernel = py_call(w.f, float_value(a));
                    work_kernel = work_done() - before;
                }
                {
                    WorkLimit limit(budget);
                    const uint64_t before = work_done();
                    const PyValue arg = float_value(a);
                    // Calls the function's general entry directly with a one-element argument
                    // span, bypassing py_call's choice of road.
                    steps = w.f.func()->fn(std::span<const PyValue>(&arg, 1));
                    work_steps = work_done() - before;
                }
                // Charged work must match even when both runs fail.
                EXPECT_EQ(work_kernel, work_steps);
                ASSERT_EQ(kernel.ok(), steps.ok());
                if (kernel.ok()) {
                    ASSERT_TRUE(kernel.value().is(Tag::Float));
                    ASSERT_TRUE(steps.value().is(Tag::Float));
                    const double x = kernel.value().as_float();
                    const double y = steps.value().as_float();
                    // Bitwise comparison tells −0.0 apart from 0.0. Two NaNs are accepted whatever
                    // their bits.
                    EXPECT_TRUE(std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y)))
                        << x << " vs " << y;
                } else {
                    // Failures must match in their full diagnostic text, not only their kind.
                    EXPECT_EQ(error_diagnostic(kernel.error()), error_diagnostic(steps.error()));
                }
            }
        }
    }
}

TEST(WaveformFunctions, LineHarmonicCurrents) {
    struct Case {
        const char* circuit;
        double Id;
        int64_t h;
        double expected;
    };
    // The expected values fall as 1/h within each circuit. For example, 0.900316/3 ≈ 0.300105 and
    // 0.779697/5 ≈ 0.155939.
    const Case cases[] = {
        {"single-phase", 1.0, 1, 0.900316316157}, {"single-phase", 1.0, 3, 0.300105438719},
        {"three-phase", 1.0, 1, 0.779696801234},  {"three-phase", 1.0, 5, 0.155939360247},
        {"three-phase", 1.0, 7, 0.111385257319},
        // Any word other than "single-phase" follows the three-phase rule.
        {"Single-phase", 1.0, 5, 0.155939360247},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.circuit) + " h=" + std::to_string(c.h));
        PyValue f = line_harmonic_current(str_value(c.circuit), float_value(c.Id));
        EXPECT_NEAR(as_double(py_call(f, int_value(c.h))), c.expected, 1e-12);
    }

    // The worked example: 100 A, three-phase, order 5.
    PyValue f = line_harmonic_current(str_value("three-phase"), float_value(100.0));
    // 100 A times the unit value 0.155939360247 gives 15.5939360247.
    PyResult i5 = py_call(f, int_value(5));
    ASSERT_TRUE(i5.ok());
    // The ".12g" format prints 12 significant digits.
    PyResult text = py_format(i5.value(), ".12g");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(str_of(text.value()), "15.5939360247");
}

TEST(WaveformFunctions, OrdersWithoutCurrentGiveExactZeroWithoutArithmetic) {
    struct Case {
        const char* circuit;
        int64_t h;
    };
    // The orders listed are even orders and, for three-phase, multiples of 3. Each one gives zero
    // current.
    const Case cases[] = {
        {"single-phase", 2}, {"single-phase", 4}, {"three-phase", 2},
        {"three-phase", 3},  {"three-phase", 9},  {"three-phase", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.circuit) + " h=" + std::to_string(c.h));
        PyValue f = line_harmonic_current(str_value(c.circuit), float_value(1.0));
        const uint64_t before = work_done();
        PyResult r = py_call(f, int_value(c.h));
        // No work is charged, so the zero is returned before any runtime arithmetic.
        EXPECT_EQ(work_done(), before);
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(r.value().is(Tag::Float));
        EXPECT_EQ(r.value().as_float(), 0.0);
        // The zero must be positive, not −0.0.
        EXPECT_FALSE(std::signbit(r.value().as_float()));
    }
}

// An int order with a float current takes the plain-number road; an order
// given as a bool or a float current given as an int (the same numbers)
// takes the runtime steps. Both give the same bits and the same work, also
// when the budget runs out part way, and for negative orders (Python's
// modulo keeps the divisor's sign).
TEST(WaveformFunctions, HarmonicValuesOnPlainNumbersMatchTheRuntimeSteps) {
    struct Case {
        const char* circuit;
        int64_t h;
        PyValue runtime_h;  // the same order on the runtime road
        double Id;
        PyValue runtime_Id;
    };
    // Each case gives the same numbers on both roads. For example, bool true stands for order 1,
    // and int 2 for current 2.0.
    const Case cases[] = {
        {"single-phase", 1, bool_value(true), 10.0, float_value(10.0)},
        {"three-phase", 1, bool_value(true), 10.0, float_value(10.0)},
        {"single-phase", 3, int_value(3), 2.0, int_value(2)},
        {"three-phase", 5, int_value(5), 100.0, int_value(100)},
        {"three-phase", -1, int_value(-1), 7.0, int_value(7)},
        {"three-phase", -7, int_value(-7), 7.0, int_value(7)},
        {"single-phase", -3, int_value(-3), 7.0, int_value(7)},
        {"three-phase", 0, int_value(0), 1.0, int_value(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.circuit) + " h=" + std::to_string(c.h));
        const PyValue circuit = str_value(c.circuit);
        for (uint64_t budget : {uint64_t{1000}, uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{4}}) {
            SCOPED_TRACE("budget " + std::to_string(budget));
            uint64_t work_plain = 0;
            uint64_t work_steps = 0;
            PyResult plain = PyResult(none_value());
            PyResult steps = PyResult(none_value());
            {
                WorkLimit limit(budget);
                const uint64_t before = work_done();
                // Plain road: float current, int order.
                plain = line_harmonic_of(circuit, float_value(c.Id), int_value(c.h));
                work_plain = work_done() - before;
            }
            {
                WorkLimit limit(budget);
                const uint64_t before = work_done();
                // Runtime road: the same values carried in other runtime types.
                steps = line_harmonic_of(circuit, c.runtime_Id, c.runtime_h);
                work_steps = work_done() - before;
            }
            EXPECT_EQ(work_plain, work_steps);
            ASSERT_EQ(plain.ok(), steps.ok());
            if (plain.ok()) {
                const double x = as_double(plain);
                const double y = as_double(steps);
                EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << x << " vs " << y;
            } else {
                // Only the error kind is compared here, not the message.
                EXPECT_EQ(plain.error().kind, steps.error().kind);
            }
        }
    }
}

TEST(WaveformFunctions, RuntimeFailuresPassThroughUnchanged) {
    struct Case {
        const char* what;
        PyValue f;
        PyValue argument;
        ErrKind kind;
        std::string message;
    };
    // Each case must fail with the given kind. An empty message means only the kind is checked.
    const Case cases[] = {
        {"zero time constant", capacitor_filter_waveform(float_value(0.5), float_value(kPi), float_value(2.0), float_value(0.0)),
         float_value(1.0), ErrKind::ZeroDivision, ""},
        {"infinite angle", capacitor_waveform_60hz(), float_value(kInf), ErrKind::Value, "math domain error"},
        {"exponent overflows", half_wave_rl_waveform(float_value(0.3), float_value(1e-300)), float_value(-1.0),
         ErrKind::Overflow, ""},
        {"no order", line_harmonic_current(str_value("three-phase"), float_value(1.0)), none_value(),
         ErrKind::Type, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PyResult r = py_call(c.f, c.argument);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind) << error_diagnostic(r.error());
        if (!c.message.empty()) {
            EXPECT_EQ(r.error().message, c.message);
        }
    }
}

TEST(WaveformFunctions, RepeatedCallsSeeTheSameCapturesAndTheLastCopyReleasesThem) {
    PyValue circuit = str_value("single-phase");
    // The circuit string starts with a single reference, held by this test.
    ASSERT_EQ(circuit.refcount(), 1u);
    {
        PyValue f = line_harmonic_current(circuit, float_value(2.0));
        EXPECT_EQ(f.refcount(), 1u);
        // Building f adds one reference to the circuit.
        EXPECT_EQ(circuit.refcount(), 2u);
        PyValue g = f;  // shares the callable, not the captures
        EXPECT_EQ(circuit.refcount(), 2u);
        const double first = as_double(py_call(f, int_value(3)));
        EXPECT_EQ(as_double(py_call(g, int_value(3))), first);
        // g still holds the callable, so the captures survive and the count stays 2.
        f = PyValue();
        EXPECT_EQ(circuit.refcount(), 2u);
    }
    // When g goes out of scope the captures are released and the count returns to 1.
    EXPECT_EQ(circuit.refcount(), 1u);
}

// ---------------------------------------------------------------------------
// Skin-effect series
// ---------------------------------------------------------------------------

// Re(((z / 2.0) * J0) / J1) with runtime operations, as the round-wire
// procedure forms its resistance ratio.
double resistance_ratio(const PyValue& z, const PyValue& j0, const PyValue& j1) {
    // Each runtime operation's failure is recorded but not returned, so a failed step shows as a
    // test failure.
    PyResult half = py_truediv(z, float_value(2.0));
    EXPECT_TRUE(half.ok());
    PyResult top = py_mul(half.value(), j0);
    EXPECT_TRUE(top.ok());
    PyResult q = py_truediv(top.value(), j1);
    EXPECT_TRUE(q.ok());
    return as_double(py_real(q.value()));
}

// (1 - j) * x with runtime operations.
PyValue one_minus_j_times(double x) {
    // (1 − j)·x gives x − jx.
    PyResult z = py_mul(complex_value(1.0, -1.0), float_value(x));
    EXPECT_TRUE(z.ok());
    return z.take();
}

// r / delta of the round-wire worked example: d = 1 mm, 100 kHz, 1.72e-8 ohm m.
double worked_example_radius_in_skin_depths() {
    // delta = sqrt(1.72e-8 / (π·1e5·1.25663706127e-6)) ≈ 2.087e-4 m. So r/delta ≈ 5e-4 / 2.087e-4
    // ≈ 2.40.
    const double delta = std::sqrt(1.72e-8 / ((kPi * 100000.0) * 1.25663706127e-06));
    return (0.001 / 2.0) / delta;
}

TEST(SkinEffectSeries, StopsAtTheExpectedTermAndGivesTheBesselValues) {
    struct Case {
        const char* what;
        PyValue z;
        int64_t stop_k;
        Complex j0;
        Complex j1;
        std::optional<double> ratio;
    };
    // Sums and ratios are compared exactly, so any change in the order of summation shows up here.
    const Case cases[] = {
        {"0.5", complex_value(0.5, 0.0), 8, {0.938469807240813, 0.0}, {0.2422684576748739, 0.0}, std::nullopt},
        {"1 - j", one_minus_j_times(1.0), 11, {0.9376084768060292, 0.4965299476091221},
         {0.6141603349229036, -0.36502802882708785}, 1.0204923888556225},
        {"10 (1 - j)", one_minus_j_times(10.0), 31, {-2314.9753144452106, -411.56285702537843},
         {-460.68091353835416, 2246.626790704055}, 5.259301857510807},
        {"worked example", one_minus_j_times(worked_example_radius_in_skin_depths()), 15,
         {-0.9413286016837448, 2.2264819298207574}, {1.928547508655795, 1.1203017112212528}, 1.451263321826719},
        // The stopping test runs only after a term has been added.
        {"0", complex_value(0.0, 0.0), 1, {1.0, 0.0}, {0.0, 0.0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // stop_k starts at −1 so an untouched counter can be told apart from a real stopping term.
        int64_t stop_k = -1;
        PyResult r = skin_effect_series_counted(c.z, stop_k);
        ASSERT_TRUE(r.ok()) << error_diagnostic(r.error());
        EXPECT_EQ(stop_k, c.stop_k);
        ASSERT_TRUE(r.value().is(Tag::Tuple));
        const ValueVec& items = r.value().seq()->items;
        ASSERT_EQ(items.size(), 2u);
        const Complex j0 = as_complex(items[0]);
        const Complex j1 = as_complex(items[1]);
        EXPECT_EQ(j0.re, c.j0.re);
        EXPECT_EQ(j0.im, c.j0.im);
        EXPECT_EQ(j1.re, c.j1.re);
        EXPECT_EQ(j1.im, c.j1.im);
        if (c.ratio) {
            // The ratio uses runtime operations, so the sums are checked in the form the
            // round-wire procedure uses them.
            EXPECT_EQ(resistance_ratio(c.z, items[0], items[1]), *c.ratio);
        }

        // The public form gives the same sums.
        PyResult plain = skin_effect_series(c.z);
        ASSERT_TRUE(plain.ok());
        // py_eq requires the public form to give the same tuple as the counted form.
        EXPECT_TRUE(py_eq(plain.value(), r.value()));
    }
}

TEST(SkinEffectSeries, NaNRunsToTheCapAndGivesNaNSums) {
    int64_t stop_k = -1;
    PyResult r = skin_effect_series_counted(complex_value(kNaN, 0.0), stop_k);
    ASSERT_TRUE(r.ok());
    // NaN never meets the stopping test, so the series runs to its cap of 200 terms.
    EXPECT_EQ(stop_k, 200);
    const ValueVec& items = r.value().seq()->items;
    EXPECT_TRUE(std::isnan(as_complex(items[0]).re));
    EXPECT_TRUE(std::isnan(as_complex(items[1]).re));
}

TEST(SkinEffectSeries, WorkLimitEndsTheSeries) {
    // 20 units is far short of the full run for 10(1 − j), which is 3 + 19·31 = 592 units.
    WorkLimit limit(20);
    int64_t stop_k = -1;
    PyResult r = skin_effect_series_counted(one_minus_j_times(10.0), stop_k);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ErrKind::Unsupported);
    EXPECT_EQ(r.error().message, "work limit");
    // On failure the counter is left at −1.
    EXPECT_EQ(stop_k, -1);
}

// The series charges its work one unit per operation, as the runtime steps
// do: a budget short of the whole run fails at exactly the unit after it,
// from the first step to the last, and the whole budget gives the sums.
TEST(SkinEffectSeries, AnyShortBudgetFailsAtItsLastUnit) {
    const PyValue z = one_minus_j_times(worked_example_radius_in_skin_depths());
    int64_t stop_k = -1;
    const uint64_t start = work_done();
    PyResult full = skin_effect_series_counted(z, stop_k);
    ASSERT_TRUE(full.ok());
    const uint64_t total = work_done() - start;
    // For the worked example stop_k is 15, so total = 3 + 19·15 = 288 units.
    EXPECT_EQ(total, 3u + 19u * static_cast<uint64_t>(stop_k));  // 3 before the steps
    // Every budget from 0 up to the full total is tried, so each unit of the run is a possible
    // failure point.
    for (uint64_t budget = 0; budget <= total; ++budget) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        WorkLimit limit(budget);
        const uint64_t before = work_done();
        int64_t k = -1;
        PyResult r = skin_effect_series_counted(z, k);
        if (budget == total) {
            ASSERT_TRUE(r.ok());
            EXPECT_TRUE(py_eq(r.value(), full.value()));
            EXPECT_EQ(work_done() - before, total);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message, "work limit");
            // The unit that crosses the limit is charged before the failure. So a run with budget
            // b charges b + 1 units.
            EXPECT_EQ(work_done() - before, budget + 1);
        }
    }
}

// ---------------------------------------------------------------------------
// Magnetics and thermal helpers
// ---------------------------------------------------------------------------

PyValue floats(std::vector<double> xs) { return float_list_value(xs); }

TEST(FosterNetworkCheck, ShapeThenResistancesThenTimeConstants) {
    const std::string shape = "give 1 to 6 thermal resistances and as many time constants";
    const std::string resistance = "every thermal resistance must be a positive number";
    const std::string time_constant = "every time constant must be a positive number";
    struct Case {
        const char* what;
        PyValue R;
        PyValue tau;
        std::string message;  // empty: passes
    };
    // Only lists are accepted for either argument. Int elements pass, while bools, text and NaN
    // fail the element checks.
    const Case cases[] = {
        {"one each", floats({0.5}), floats({0.001}), ""},
        {"six each", floats({1, 2, 3, 4, 5, 6}), floats({1, 2, 3, 4, 5, 6}), ""},
        {"int elements", list_value({int_value(1), int_value(2)}), floats({0.1, 0.2}), ""},
        {"seven each", floats({1, 2, 3, 4, 5, 6, 7}), floats({1, 2, 3, 4, 5, 6, 7}), shape},
        {"empty", floats({}), floats({}), shape},
        {"unequal lengths", floats({1, 2}), floats({1}), shape},
        {"tuple for R", tuple_from_vec({float_value(1.0)}), floats({1}), shape},
        {"tuple for tau", floats({1}), tuple_from_vec({float_value(1.0)}), shape},
        {"not a list", float_value(1.0), floats({1}), shape},
        {"shape before elements", floats({-1, 2, 3}), floats({-1, 2}), shape},
        {"resistances first", floats({0.5, 0.0}), floats({0.001, -1.0}), resistance},
        {"bool resistance", list_value({bool_value(true)}), floats({1}), resistance},
        {"NaN resistance", floats({1, kNaN}), floats({1, 1}), resistance},
        {"text resistance", list_value({str_value("1")}), floats({1}), resistance},
        {"zero time constant", floats({0.5, 0.2}), floats({0.001, 0.0}), time_constant},
        {"infinite time constant", floats({0.5}), floats({kInf}), time_constant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PyResult r = check_foster_network(c.R, c.tau);
        if (c.message.empty()) {
            ASSERT_TRUE(r.ok()) << error_diagnostic(r.error());
            // A passing network returns None.
            EXPECT_TRUE(r.value().is(Tag::None));
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind, ErrKind::Value);
            EXPECT_EQ(r.error().message, c.message);
        }
    }
}

TEST(IgseCoefficient, IntegralOfCosinePowers) {
    // Matches the integral of |cos θ| to the given power over one period: 4 for power 1 and π for
    // power 2.
    EXPECT_DOUBLE_EQ(as_double(igse_coefficient(float_value(1.0))), 4.0);
    EXPECT_DOUBLE_EQ(as_double(igse_coefficient(float_value(2.0))), kPi);

    // A gamma pole passes through unchanged.
    PyResult r = igse_coefficient(float_value(-1.0));
    // At −1.0 the failure is the same kind and message as Python's math.gamma at a pole.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ErrKind::Value);
    EXPECT_EQ(r.error().message, "math domain error");
}

TEST(WaveformFactor, SineAndOtherWords) {
    EXPECT_EQ(as_double(waveform_factor(str_value("sine"))), 4.442882938158366);
    // Only the exact lowercase word "sine" gets the other factor. "Sine" and "square" both give
    // 4.0.
    EXPECT_EQ(as_double(waveform_factor(str_value("square"))), 4.0);
    EXPECT_EQ(as_double(waveform_factor(str_value("Sine"))), 4.0);
}

}  // namespace
}  // namespace qv
