// Switching loss, snubbers and reverse recovery through the dispatcher: the
// worked examples, zero transition times, the refusals in their order, the
// relations between outputs, the runtime failures that are not the user's,
// and the work of one run.
#include "builtin.hpp"
#include "procedure_test_support.hpp"
#include "py_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The cases give their values in each row's declared order (run by key).

struct Case {
    const char* key;
    std::vector<double> in;
    const char* expected;  // the outputs text, or the failure message
};

TEST(Devices, WorkedExamples) {
    const Case cases[] = {
        {"pe_switching_loss", {400.0, 10.0, 3e-08, 5e-08, 100000.0, 1e-10},
         "E_on=6e-05, E_off=0.0001, P_sw=16.0, P_oss=0.8, P_total=16.8"},
        // Coss = 0 alone: no output-capacitance loss.
        {"pe_switching_loss", {600.0, 100.0, 1e-07, 2e-07, 10000.0, 0.0},
         "E_on=0.003, E_off=0.006, P_sw=90.0, P_oss=0.0, P_total=90.0"},
        // Instant transitions and no output capacitance: nothing is lost.
        {"pe_switching_loss", {400.0, 10.0, 0.0, 0.0, 100000.0, 0.0},
         "E_on=0.0, E_off=0.0, P_sw=0.0, P_oss=0.0, P_total=0.0"},
        {"pe_switching_loss", {400.0, 10.0, -0.0, 0.0, 100000.0, -0.0},
         "E_on=0.0, E_off=0.0, P_sw=0.0, P_oss=0.0, P_total=0.0"},
        {"pe_turnoff_snubber", {10.0, 300.0, 1e-07, 50000.0},
         "Cs=1.66666666667e-09, E_off_with=2.5e-05, E_off_without=0.00015, E_snubber=7.5e-05, "
         "P_switch=1.25, P_snubber=3.75, P_total=5.0"},
        {"pe_turnoff_snubber", {50.0, 600.0, 4e-07, 10000.0},
         "Cs=1.66666666667e-08, E_off_with=0.001, E_off_without=0.006, E_snubber=0.003, "
         "P_switch=10.0, P_snubber=30.0, P_total=40.0"},
        {"pe_rc_snubber_ringing", {5e+07, 2.5e+07, 3e-10, 4.0, 48.0, 500000.0},
         "Cp=1e-10, Lp=1.01321183642e-07, Rs=31.8309886184, Cs=4e-10, P_R=0.4608"},
        {"pe_rc_snubber_ringing", {3e+07, 2e+07, 1e-09, 3.0, 400.0, 100000.0},
         "Cp=8e-10, Lp=3.51809665425e-08, Rs=6.63145596216, Cs=2.4e-09, P_R=38.4"},
        {"pe_diode_reverse_recovery", {10.0, 1e-07, 1.0, 400.0, 100000.0},
         "Qrr=5e-07, ta=5e-08, tb=5e-08, E_diode=3.33333333333e-05, E_switch=0.000166666666667, "
         "P_diode=3.33333333333, P_switch=16.6666666667, P_total=20.0"},
        {"pe_diode_reverse_recovery", {40.0, 3e-07, 0.5, 600.0, 20000.0},
         "Qrr=6e-06, ta=2e-07, tb=1e-07, E_diode=0.0004, E_switch=0.0032, P_diode=8.0, P_switch=64.0, "
         "P_total=72.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.expected);
    }
}

TEST(Devices, Refusals) {
    const char* sw_positive = "V, I and fs must be a positive number";
    const char* sw_nonneg = "tr, tf and Coss must be zero or positive";
    const char* snubber = "I, V, tf and fs must be a positive number";
    const char* rc_positive = "f0, f1, Cadd, k, V and fs must be a positive number";
    const char* rc_order = "adding capacitance must lower the ringing frequency (f1 < f0)";
    const char* diode = "Irm, trr, S, Vr and fs must be a positive number";
    const Case cases[] = {
        {"pe_switching_loss", {0.0, 10.0, 3e-08, 5e-08, 100000.0, 1e-10}, sw_positive},
        {"pe_switching_loss", {400.0, 0.0, 3e-08, 5e-08, 100000.0, 1e-10}, sw_positive},
        {"pe_switching_loss", {400.0, 10.0, 3e-08, 5e-08, 0.0, 1e-10}, sw_positive},
        {"pe_switching_loss", {kNaN, 10.0, 3e-08, 5e-08, 100000.0, 1e-10}, sw_positive},
        {"pe_switching_loss", {400.0, kInf, 3e-08, 5e-08, 100000.0, 1e-10}, sw_positive},
        // The positive group is tested before the zero-or-positive one.
        {"pe_switching_loss", {-400.0, 10.0, -3e-08, 5e-08, 100000.0, 1e-10}, sw_positive},
        {"pe_switching_loss", {400.0, 10.0, -3e-08, 5e-08, 100000.0, 1e-10}, sw_nonneg},
        {"pe_switching_loss", {400.0, 10.0, 3e-08, -1e-300, 100000.0, 1e-10}, sw_nonneg},
        {"pe_switching_loss", {400.0, 10.0, 3e-08, 5e-08, 100000.0, kNaN}, sw_nonneg},
        {"pe_switching_loss", {400.0, 10.0, kInf, 5e-08, 100000.0, 1e-10}, sw_nonneg},
        {"pe_turnoff_snubber", {0.0, 300.0, 1e-07, 50000.0}, snubber},
        {"pe_turnoff_snubber", {10.0, 300.0, 0.0, 50000.0}, snubber},
        {"pe_turnoff_snubber", {10.0, 300.0, 1e-07, kNaN}, snubber},
        {"pe_turnoff_snubber", {10.0, -kInf, 1e-07, 50000.0}, snubber},
        {"pe_rc_snubber_ringing", {5e+07, 2.5e+07, 3e-10, 0.0, 48.0, 500000.0}, rc_positive},
        {"pe_rc_snubber_ringing", {5e+07, 2.5e+07, -3e-10, 4.0, 48.0, 500000.0}, rc_positive},
        {"pe_rc_snubber_ringing", {5e+07, kNaN, 3e-10, 4.0, 48.0, 500000.0}, rc_positive},
        // The positive check comes before the frequency order.
        {"pe_rc_snubber_ringing", {2.5e+07, 5e+07, 3e-10, 4.0, 0.0, 500000.0}, rc_positive},
        {"pe_rc_snubber_ringing", {5e+07, 5e+07, 3e-10, 4.0, 48.0, 500000.0}, rc_order},
        {"pe_rc_snubber_ringing", {2.5e+07, 5e+07, 3e-10, 4.0, 48.0, 500000.0}, rc_order},
        {"pe_diode_reverse_recovery", {10.0, 1e-07, 0.0, 400.0, 100000.0}, diode},
        {"pe_diode_reverse_recovery", {10.0, 1e-07, -1.0, 400.0, 100000.0}, diode},
        {"pe_diode_reverse_recovery", {10.0, 1e-07, 1.0, 400.0, kInf}, diode},
        {"pe_diode_reverse_recovery", {-10.0, 1e-07, 1.0, 400.0, 100000.0}, diode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.expected);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.expected);
    }
}

// The snubber's energies keep their ratios to the unsnubbed turn-off energy
// (one sixth and one half), and the recovery losses add up to Vr Qrr fs.
TEST(Devices, EnergyRelations) {
    const std::vector<std::vector<double>> snubbers = {
        {10.0, 300.0, 1e-07, 50000.0}, {50.0, 600.0, 4e-07, 10000.0}, {3.3, 47.0, 2.7e-08, 730000.0}};
    for (const auto& in : snubbers) {
        NativeOutcome out = run("pe_turnoff_snubber", in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        double without = output_number(out, "E_off_without");
        EXPECT_NEAR(output_number(out, "E_off_with"), without / 6.0, 1e-11 * without);
        EXPECT_NEAR(output_number(out, "E_snubber"), without / 2.0, 1e-11 * without);
        double third = in[1] * in[0] * in[2] * in[3] / 3.0;
        EXPECT_NEAR(output_number(out, "P_total"), third, 1e-11 * third);
    }
    const std::vector<std::vector<double>> diodes = {
        {10.0, 1e-07, 1.0, 400.0, 100000.0}, {40.0, 3e-07, 0.5, 600.0, 20000.0}, {7.0, 4.1e-08, 3.7, 55.0, 310000.0}};
    for (const auto& in : diodes) {
        NativeOutcome out = run("pe_diode_reverse_recovery", in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        double trr = in[1];
        EXPECT_NEAR(output_number(out, "ta") + output_number(out, "tb"), trr, 1e-11 * trr);
        double vq_fs = in[3] * output_number(out, "Qrr") * in[4];
        EXPECT_NEAR(output_number(out, "P_total"), vq_fs, 1e-11 * vq_fs);
    }
}

// k scales the snubber capacitor only; the parasitics come from f0, f1 and
// Cadd alone.
TEST(Devices, SnubberMultipleChangesOnlyTheSnubber) {
    NativeOutcome a = run("pe_rc_snubber_ringing", {5e+07, 2.5e+07, 3e-10, 4.0, 48.0, 500000.0});
    NativeOutcome b = run("pe_rc_snubber_ringing", {5e+07, 2.5e+07, 3e-10, 2.5, 48.0, 500000.0});
    ASSERT_EQ(a.status, NativeStatus::Done);
    ASSERT_EQ(b.status, NativeStatus::Done);
    EXPECT_EQ(outputs_text(b), "Cp=1e-10, Lp=1.01321183642e-07, Rs=31.8309886184, Cs=2.5e-10, P_R=0.288");
    for (const char* same : {"Cp", "Lp", "Rs"}) EXPECT_EQ(output_number(a, same), output_number(b, same)) << same;
}

// A divisor that underflows to zero or a square beyond the float range is
// not the user's input error: the call is not handled.
TEST(Devices, RuntimeFailuresAreNotHandled) {
    const Case cases[] = {
        // (2 pi f0)^2 underflows to zero.
        {"pe_rc_snubber_ringing", {2e-300, 1e-300, 1e-300, 4.0, 48.0, 500000.0}, "ZeroDivision"},
        {"pe_rc_snubber_ringing", {1e+200, 2.5e+07, 3e-10, 4.0, 48.0, 500000.0}, "Overflow"},
        // Cs underflows to zero.
        {"pe_turnoff_snubber", {1e-300, 1.0, 1e-300, 50000.0}, "ZeroDivision"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        NativeOutcome out = run(c.key, c.in);
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << outputs_text(out) << out.message;
    }
}

// One run: a unit per check comparison, per formula step through +, -, *
// and / (squares and square roots are free), the frequency-order test, and
// one finishing addition per non-zero float output.
TEST(Devices, WorkUnits) {
    struct WorkCase {
        const char* key;
        std::vector<double> in;
        uint64_t units;
    };
    const WorkCase cases[] = {
        {"pe_switching_loss", {400.0, 10.0, 3e-08, 5e-08, 100000.0, 1e-10}, 24},
        {"pe_switching_loss", {600.0, 100.0, 1e-07, 2e-07, 10000.0, 0.0}, 23},  // P_oss is 0.0
        {"pe_turnoff_snubber", {10.0, 300.0, 1e-07, 50000.0}, 29},
        {"pe_rc_snubber_ringing", {5e+07, 2.5e+07, 3e-10, 4.0, 48.0, 500000.0}, 23},
        {"pe_diode_reverse_recovery", {10.0, 1e-07, 1.0, 400.0, 100000.0}, 32},
    };
    for (const WorkCase& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NO_FATAL_FAILURE(expect_body_units(c.key, inputs_of(c.key, c.in), c.units));
    }
}

}  // namespace
}  // namespace qv
