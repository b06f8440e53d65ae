// Round-wire skin effect and Dowell's winding factor: worked examples and
// range boundaries through the dispatcher, refusals with their messages and
// in their order, values only a direct caller can pass, runtime failures that
// stay not handled, and the work each body charges (which also pins where the
// Bessel series stops).
#include "builtin.hpp"
#include "json.hpp"
#include "procedure_test_support.hpp"
#include "py_int.hpp"
#include "py_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// At 100 kHz in copper (1.72e-08 ohm m) this is exactly 20 skin depths:
// (d / 2.0) / delta == 10.0 and h / delta == 20.0 in floats.
const double twenty_depths = 0.004174595020931139;

using Args = CoercedArgs;

constexpr const char* kskin = "pe_skin_effect_round_wire";
constexpr const char* kdowell = "pe_dowell_proximity_factor";

Args wire(double d, double f, double rho, double length) {
    return {{"d", coerced_number(d)}, {"f", coerced_number(f)}, {"rho", coerced_number(rho)}, {"length", coerced_number(length)}};
}
Args wire_at_100k(double d) { return wire(d, 100000.0, 1.72e-08, 1.0); }
Args layers(double h, double f, double rho, CoercedValue m) {
    return {{"h", coerced_number(h)}, {"f", coerced_number(f)}, {"rho", coerced_number(rho)}, {"m", std::move(m)}};
}
Args layers_at_100k(double h, int64_t m) { return layers(h, 100000.0, 1.72e-08, coerced_integer(m)); }

TEST(Windings, WorkedExamplesAndBoundaries) {
    const std::string example_wire = "delta=0.000208729751047, d_over_delta=4.79088388208, Rdc=0.0218997201694, "
                                     "Rac=0.0317822606402, ratio=1.45126332183";
    struct Case {
        const char* key;
        Args in;
        std::string outputs;
    };
    const Case cases[] = {
        {kskin, wire_at_100k(0.001), example_wire},
        {kskin, wire(0.0005, 50000.0, 1.72e-08, 2.0),
         "delta=0.000295188444801, d_over_delta=1.69383324045, Rdc=0.175197761356, Rac=0.177059613754, "
         "ratio=1.0106271472"},
        // Rdc follows the length and not the frequency; delta depends on neither d nor length.
        {kskin, wire(0.001, 100000.0, 1.72e-08, 3.0),
         "delta=0.000208729751047, d_over_delta=4.79088388208, Rdc=0.0656991605083, Rac=0.0953467819206, "
         "ratio=1.45126332183"},
        {kskin, wire(0.001, 1000.0, 1.72e-08, 1.0),
         "delta=0.00208729751047, d_over_delta=0.479088388208, Rdc=0.0218997201694, Rac=0.0219012223291, "
         "ratio=1.00006859264"},
        // A radius of exactly 10 skin depths is accepted: the limit is on r, so d_over_delta reaches 20.
        {kskin, wire_at_100k(twenty_depths),
         "delta=0.000208729751047, d_over_delta=20.0, Rdc=0.00125663706127, Rac=0.00660903363055, "
         "ratio=5.25930185751"},
        // Much thinner than the skin depth: no rise.
        {kskin, wire_at_100k(1e-06),
         "delta=0.000208729751047, d_over_delta=0.00479088388208, Rdc=21899.7201694, Rac=21899.7201695, ratio=1.0"},
        // Dowell: the same copper and frequency give the same delta as the wire.
        {kdowell, layers_at_100k(0.0002, 4), "delta=0.000208729751047, Delta=0.958176776416, FR=2.43112682554"},
        {kdowell, layers(0.0001, 200000.0, 1.72e-08, coerced_integer(6)),
         "delta=0.0001475942224, Delta=0.67753329618, FR=1.83115076644"},
        // One layer leaves only Delta A; the bounds 1 and 30 pass.
        {kdowell, layers_at_100k(0.0002, 1), "delta=0.000208729751047, Delta=0.958176776416, FR=1.07259982026"},
        {kdowell, layers_at_100k(0.0002, 30), "delta=0.000208729751047, Delta=0.958176776416, FR=82.4936516703"},
        // Exactly 20 skin depths passes.
        {kdowell, layers_at_100k(twenty_depths, 4), "delta=0.000208729751047, Delta=20.0, FR=219.999998911"},
        {kdowell, layers_at_100k(twenty_depths, 1), "delta=0.000208729751047, Delta=20.0, FR=20.0"},
        // A thin layer approaches the DC resistance.
        {kdowell, layers_at_100k(1e-07, 4), "delta=0.000208729751047, Delta=0.000479088388208, FR=1.00000000015"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

// The dispatcher hands values outside the record's bounds to the body as
// they are, so the body's own tests answer, the earliest failing one first.
TEST(Windings, Refusals) {
    const char* wire_pos = "d, f, rho and length must be a positive number";
    const char* radius = "the wire radius exceeds 10 skin depths (outside the range of this series evaluation)";
    const char* layer_pos = "h, f and rho must be a positive number";
    const char* count = "the number of layers m must be a whole number from 1 to 30";
    const char* thick = "the layer is thicker than 20 skin depths (outside the range of this evaluation)";
    const double just_over = std::nextafter(twenty_depths, 1.0);
    struct Case {
        const char* key;
        Args in;
        const char* message;
    };
    const Case cases[] = {
        {kskin, wire(0.0, 100000.0, 1.72e-08, 1.0), wire_pos},
        {kskin, wire(0.001, -100000.0, 1.72e-08, 1.0), wire_pos},
        {kskin, wire(0.001, 100000.0, nan, 1.0), wire_pos},
        {kskin, wire(0.001, 100000.0, 1.72e-08, inf), wire_pos},
        // Positivity before the radius.
        {kskin, wire(1.0, 100000.0, 1.72e-08, 0.0), wire_pos},
        {kskin, wire_at_100k(just_over), radius},
        {kskin, wire_at_100k(0.005), radius},
        {kdowell, layers_at_100k(0.0, 4), layer_pos},
        {kdowell, layers(0.0002, inf, 1.72e-08, coerced_integer(4)), layer_pos},
        {kdowell, layers(0.0002, 100000.0, nan, coerced_integer(4)), layer_pos},
        // Positivity before m, m before the thickness.
        {kdowell, layers_at_100k(-1.0, 0), layer_pos},
        {kdowell, layers_at_100k(0.0002, 0), count},
        {kdowell, layers_at_100k(0.0002, 31), count},
        {kdowell, layers_at_100k(1.0, 31), count},
        // A whole-valued float is not an integer.
        {kdowell, layers(0.0002, 100000.0, 1.72e-08, coerced_number(4.0)), count},
        {kdowell, layers(0.0002, 100000.0, 1.72e-08, coerced_number(nan)), count},
        {kdowell, layers_at_100k(just_over, 4), thick},
        {kdowell, layers_at_100k(0.005, 1), thick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// Values no coerced input can carry reach a body only from a direct caller.
TEST(Windings, DirectCallerValues) {
    const char* count = "the number of layers m must be a whole number from 1 to 30";
    auto dowell = [](PyValue m) {
        return run_body(kdowell, {float_value(0.0002), float_value(100000.0), float_value(1.72e-08), std::move(m)});
    };
    // A bool counts as an integer: True is one layer.
    PyResult one = dowell(bool_value(true));
    ASSERT_TRUE(one.ok()) << message_of(one);
    EXPECT_EQ(json_write(value_to_json(one.value())),
              "{\"delta\":0.000208729751047,\"Delta\":0.958176776416,\"FR\":1.07259982026}");
    EXPECT_EQ(message_of(dowell(bool_value(false))), count);
    EXPECT_EQ(message_of(dowell(str_value("4"))), count);
    // A big integer passes the kind test and fails the bound.
    const PyValue big = exact_to_value(ExactInt("100000000000000000000"));
    ASSERT_TRUE(big.is(Tag::BigInt));
    EXPECT_EQ(message_of(dowell(big)), count);
    // A bool is not a number for the positivity check.
    EXPECT_EQ(message_of(
                  run_body(kskin, {bool_value(true), float_value(1e5), float_value(1.72e-08), float_value(1.0)})),
              "d, f, rho and length must be a positive number");
    // Whole-number inputs compute like their floats.
    PyResult ints = run_body(kskin, {float_value(0.001), int_value(100000), float_value(1.72e-08), int_value(1)});
    ASSERT_TRUE(ints.ok()) << message_of(ints);
    EXPECT_EQ(json_write(value_to_json(ints.value())),
              "{\"delta\":0.000208729751047,\"d_over_delta\":4.79088388208,\"Rdc\":0.0218997201694,"
              "\"Rac\":0.0317822606402,\"ratio\":1.45126332183}");
}

// Each body charges exactly its arithmetic, comparisons and output rounding;
// for the wire that is 29 units plus 19 per pass of the series, so the counts
// below pin its stop at k = 15, 31 and 3. A run cut short at any point fails
// with the work limit (and releases what it built, as the leak checker sees).
TEST(Windings, WorkChargedAndCutShort) {
    struct Case {
        const char* key;
        Args in;
        uint64_t units;
    };
    const Case cases[] = {
        {kskin, wire_at_100k(0.001), 29 + 19 * 15},
        {kskin, wire_at_100k(twenty_depths), 29 + 19 * 31},
        {kskin, wire_at_100k(1e-06), 29 + 19 * 3},
        {kdowell, layers_at_100k(0.0002, 4), 30},
    };
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        ASSERT_NO_FATAL_FAILURE(expect_body_work_and_cut_short(c.key, inputs_of(c.in), c.units));
    }
    work_cells = saved;
}

// Failures other than Value errors are not handled: a layer so thin that
// cosh(2 Delta) - cos(2 Delta) is 0.0, and a diameter whose half rounds to
// zero (both divide by zero).
TEST(Windings, RuntimeFailuresAreNotHandled) {
    EXPECT_EQ(run(kdowell, layers_at_100k(1e-12, 4)).status, NativeStatus::NotHandled);
    EXPECT_EQ(run(kskin, wire_at_100k(5e-324)).status, NativeStatus::NotHandled);
}

}  // namespace
}  // namespace qv
