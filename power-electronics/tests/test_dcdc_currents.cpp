// Buck component currents and interleaved ripple through the dispatcher:
// worked examples, the zero-ripple phase counts, refusals with their
// messages, and the work the bodies cost.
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

using Named = CoercedArgs;

// Component currents: Vin, Vout, Io, L, fs.
Named currents(double Vin, double Vout, double Io, double L, double fs) {
    return {{"Vin", coerced_number(Vin)},
            {"Vout", coerced_number(Vout)},
            {"Io", coerced_number(Io)},
            {"L", coerced_number(L)},
            {"fs", coerced_number(fs)}};
}

// Interleaved ripple: N (as coerced), Vin, Vout, L, fs.
Named interleaved(CoercedValue N, double Vin, double Vout, double L, double fs) {
    return {{"N", std::move(N)},
            {"Vin", coerced_number(Vin)},
            {"Vout", coerced_number(Vout)},
            {"L", coerced_number(L)},
            {"fs", coerced_number(fs)}};
}

const char* const kBuckCurrents = "pe_buck_component_currents";
const char* const kInterleaved = "pe_interleaved_buck_ripple";

TEST(DcdcCurrents, WorkedExamples) {
    struct Case {
        const char* key;
        Named in;
        const char* outputs;
    };
    const Case cases[] = {
        {kBuckCurrents, currents(24.0, 5.0, 3.0, 2.2e-05, 200000.0),
         "D=0.208333333333, I_sw_avg=0.625, I_sw_rms=1.37442739545, I_d_avg=2.375, I_d_rms=2.67925223307, "
         "I_L_rms=3.01121955257, I_pk=3.44981060606, I_cin_rms=1.22410198324"},
        {kBuckCurrents, currents(48.0, 12.0, 10.0, 2.2e-05, 100000.0),
         "D=0.25, I_sw_avg=2.5, I_sw_rms=5.03474498111, I_d_avg=7.5, I_d_rms=8.72043411043, "
         "I_L_rms=10.0694899622, I_pk=12.0454545455, I_cin_rms=4.37020102796"},
        // Just above the conduction guard (valley current about 0.0002 A).
        {kBuckCurrents, currents(24.0, 5.0, 0.45, 2.2e-05, 200000.0),
         "D=0.208333333333, I_sw_avg=0.09375, I_sw_rms=0.237145873609, I_d_avg=0.35625, "
         "I_d_rms=0.462282411957, I_L_rms=0.51956057758, I_pk=0.899810606061, I_cin_rms=0.217828149856"},
        {kInterleaved, interleaved(coerced_integer(2), 12.0, 1.2, 4.7e-07, 500000.0),
         "D=0.1, dI_phase=4.59574468085, dI_total=4.08510638298, cancellation=0.888888888889, "
         "f_ripple=1000000.0"},
        {kInterleaved, interleaved(coerced_integer(4), 12.0, 1.8, 3.3e-07, 600000.0),
         "D=0.15, dI_phase=7.72727272727, dI_total=3.63636363636, cancellation=0.470588235294, "
         "f_ripple=2400000.0"},
        // N D a whole number: the ripple cancels completely, f_ripple stays N fs.
        {kInterleaved, interleaved(coerced_integer(2), 12.0, 6.0, 4.7e-07, 500000.0),
         "D=0.5, dI_phase=12.7659574468, dI_total=0.0, cancellation=0.0, f_ripple=1000000.0"},
        {kInterleaved, interleaved(coerced_integer(4), 12.0, 3.0, 4.7e-07, 500000.0),
         "D=0.25, dI_phase=9.57446808511, dI_total=0.0, cancellation=0.0, f_ripple=2000000.0"},
        // Rounding leaves a ratio of a few 1e-16 (N D exactly 1.0, and just
        // above 1): snapped to zero.
        {kInterleaved, interleaved(coerced_integer(3), 0.3, 0.1, 4.7e-07, 500000.0),
         "D=0.333333333333, dI_phase=0.283687943262, dI_total=0.0, cancellation=0.0, f_ripple=1500000.0"},
        {kInterleaved, interleaved(coerced_integer(7), 0.7, 0.1, 4.7e-07, 500000.0),
         "D=0.142857142857, dI_phase=0.364741641337, dI_total=0.0, cancellation=0.0, f_ripple=3500000.0"},
        {kInterleaved, interleaved(coerced_integer(12), 12.0, 1.2, 4.7e-07, 500000.0),
         "D=0.1, dI_phase=4.59574468085, dI_total=0.68085106383, cancellation=0.148148148148, "
         "f_ripple=6000000.0"},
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

TEST(DcdcCurrents, Refusals) {
    const char* positive = "Vin, Vout, Io, L and fs must be a positive number";
    const char* positive4 = "Vin, Vout, L and fs must be a positive number";
    const char* ordering = "a buck converter needs Vout < Vin";
    const char* phases = "N must be a whole number of phases from 2 to 12";
    const char* guard =
        "the inductor current would reach zero: the converter is in discontinuous conduction "
        "(use the discontinuous-mode capability)";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* key;
        Named in;
        const char* message;
    };
    const Case cases[] = {
        {kBuckCurrents, currents(24.0, 5.0, 0.4, 2.2e-05, 200000.0), guard},
        {kBuckCurrents, currents(24.0, 24.0, 3.0, 2.2e-05, 200000.0), ordering},
        {kBuckCurrents, currents(24.0, 30.0, 3.0, 2.2e-05, 200000.0), ordering},
        // A zero fails the positive check before any ordering or division.
        {kBuckCurrents, currents(0.0, 5.0, 3.0, 2.2e-05, 200000.0), positive},
        {kBuckCurrents, currents(24.0, 50.0, 3.0, 2.2e-05, 0.0), positive},
        {kBuckCurrents, currents(24.0, 5.0, nan, 2.2e-05, 200000.0), positive},
        {kBuckCurrents, currents(24.0, 5.0, 3.0, -inf, 200000.0), positive},
        {kInterleaved, interleaved(coerced_integer(2), 12.0, 12.0, 4.7e-07, 500000.0), ordering},
        {kInterleaved, interleaved(coerced_integer(2), 12.0, 1.2, 0.0, 500000.0), positive4},
        {kInterleaved, interleaved(coerced_integer(2), 12.0, 1.2, 4.7e-07, inf), positive4},
        // The phase count is tested first, whatever the other inputs.
        {kInterleaved, interleaved(coerced_integer(1), -12.0, 1.2, 4.7e-07, 500000.0), phases},
        {kInterleaved, interleaved(coerced_integer(13), 12.0, 1.2, 4.7e-07, 500000.0), phases},
        {kInterleaved, interleaved(coerced_number(2.0), -12.0, 1.2, 4.7e-07, 500000.0), phases},
        {kInterleaved, interleaved(coerced_bool(true), 12.0, 1.2, 4.7e-07, 500000.0), phases},
        {kInterleaved, interleaved(coerced_text("2"), 12.0, 1.2, 4.7e-07, 500000.0), phases},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out;
        dispatch_procedure(c.key, inputs_of(c.in), out);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// The snapped outputs are the float 0.0 with a clear sign bit, and the
// phase count stays an int-times-float product.
TEST(DcdcCurrents, SnappedZerosArePositiveFloats) {
    PyResult r = run_body(kInterleaved, {int_value(3), float_value(0.3), float_value(0.1), float_value(4.7e-07),
                                         float_value(500000.0)});
    ASSERT_TRUE(r.ok()) << r.error().message;
    const DictObj* d = r.value().dict();
    ASSERT_EQ(d->items.size(), 5u);
    for (std::size_t i : {2u, 3u}) {
        const PyValue& v = d->items[i].second;
        ASSERT_TRUE(v.is(Tag::Float)) << i;
        EXPECT_EQ(v.as_float(), 0.0) << i;
        EXPECT_FALSE(std::signbit(v.as_float())) << i;
    }
    EXPECT_TRUE(d->items[4].second.is(Tag::Float));
    EXPECT_EQ(d->items[4].second.as_float(), 1500000.0);
}

// Work units of one body run: checks, formulas, the guard and one addition
// per finished non-zero float; floor, ** and sqrt charge nothing.
TEST(DcdcCurrents, WorkUnits) {
    struct Case {
        const char* key;
        ValueVec args;
        uint64_t units;
    };
    Case cases[] = {
        {kBuckCurrents,
         {float_value(24.0), float_value(5.0), float_value(3.0), float_value(2.2e-05), float_value(200000.0)},
         38},
        {kInterleaved,
         {int_value(2), float_value(12.0), float_value(1.2), float_value(4.7e-07), float_value(500000.0)},
         32},
        // Two zero outputs skip their finishing additions.
        {kInterleaved,
         {int_value(2), float_value(12.0), float_value(6.0), float_value(4.7e-07), float_value(500000.0)},
         30},
        // A refused phase count costs nothing.
        {kInterleaved,
         {float_value(2.0), float_value(12.0), float_value(6.0), float_value(4.7e-07), float_value(500000.0)},
         0},
    };
    const WorkCells saved = work_cells;
    for (Case& c : cases) {
        SCOPED_TRACE(c.key);
        work_cells = WorkCells{};
        PyResult r = run_body(c.key, std::move(c.args));
        EXPECT_EQ(work_cells.work_count, c.units);
    }
    work_cells = saved;
}

}  // namespace
}  // namespace qv
