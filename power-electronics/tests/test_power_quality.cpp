// Line-current harmonics, rectifier line current and power factor, power
// factor with distortion and THD from harmonic values: worked examples and
// boundary cases through the dispatcher, refusals with their messages, the
// values only a direct caller can pass, the engine's wording of a body's
// refusal, and the work each body charges.
#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "lib.hpp"
#include "procedure_test_support.hpp"
#include "power_quality.hpp"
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
const double pi = 3.141592653589793;
const double half_pi = 1.5707963267948966;  // pi / 2 as the bodies compute it
const double deg30 = 0.5235987755982988;

using Args = CoercedArgs;

constexpr const char* klh = "pe_rectifier_line_harmonics";
constexpr const char* klc = "pe_rectifier_line_current_pf";
constexpr const char* kpf = "pe_power_factor_distortion";
constexpr const char* kthd = "pe_thd_from_harmonics";

Args harmonics(const char* circuit, double Id, int64_t h) {
    return {{"circuit", coerced_text(circuit)}, {"Id", coerced_number(Id)}, {"h", coerced_integer(h)}};
}
Args line(const char* circuit, double Id, double Vs, double alpha) {
    return {{"circuit", coerced_text(circuit)},
            {"Id", coerced_number(Id)},
            {"Vs", coerced_number(Vs)},
            {"alpha", coerced_number(alpha)}};
}
Args distortion(double THD, double phi) { return {{"THD", coerced_number(THD)}, {"phi", coerced_number(phi)}}; }
Args thd(double V1, std::vector<double> Vh) {
    return {{"V1", coerced_number(V1)}, {"Vh", coerced_vector(std::move(Vh))}};
}

TEST(PowerQuality, WorkedExamplesAndBoundaries) {
    struct Case {
        const char* key;
        Args in;
        const char* outputs;
    };
    const Case cases[] = {
        // Templates: Ih is one fifth of I1 for the three-phase fifth harmonic.
        {klh, harmonics("three-phase", 100.0, 5),
         "Ih=15.5939360247, Ih_over_I1=0.2, THD_to_h=0.2, I1=77.9696801234"},
        {klh, harmonics("single-phase", 20.0, 7),
         "Ih=2.57233233188, Ih_over_I1=0.142857142857, THD_to_h=0.414148855336, I1=18.0063263231"},
        // Order 1: no summing, a ratio of exactly 1.
        {klh, harmonics("three-phase", 100.0, 1), "Ih=77.9696801234, Ih_over_I1=1.0, THD_to_h=0.0, I1=77.9696801234"},
        {klh, harmonics("single-phase", 1.0, 1), "Ih=0.900316316157, Ih_over_I1=1.0, THD_to_h=0.0, I1=0.900316316157"},
        // Even and triplen orders carry nothing; the THD keeps the orders below.
        {klh, harmonics("three-phase", 100.0, 6), "Ih=0.0, Ih_over_I1=0.0, THD_to_h=0.2, I1=77.9696801234"},
        {klh, harmonics("three-phase", 100.0, 3), "Ih=0.0, Ih_over_I1=0.0, THD_to_h=0.0, I1=77.9696801234"},
        {klh, harmonics("single-phase", 20.0, 8), "Ih=0.0, Ih_over_I1=0.0, THD_to_h=0.414148855336, I1=18.0063263231"},
        // The top order.
        {klh, harmonics("three-phase", 100.0, 49),
         "Ih=1.5912179617, Ih_over_I1=0.0204081632653, THD_to_h=0.30015290994, I1=77.9696801234"},
        {klh, harmonics("single-phase", 1.0, 49),
         "Ih=0.0183738023706, Ih_over_I1=0.0204081632653, THD_to_h=0.472971333934, I1=0.900316316157"},
        // A diode bridge: Is_rms = Id and S = Vs Id exactly, PF = 2 sqrt2 / pi.
        {klc, line("single-phase", 10.0, 230.0, 0.0),
         "Is_rms=10.0, Is1_rms=9.00316316157, THD=0.483425847609, DPF=1.0, PF=0.900316316157, P=2070.72752716, "
         "S=2300.0"},
        {klc, line("three-phase", 100.0, 400.0, deg30),
         "Is_rms=81.6496580928, Is1_rms=77.9696801234, THD=0.310841939307, DPF=0.866025403784, "
         "PF=0.826993343133, P=46781.808074, S=56568.5424949"},
        // Three-phase diodes: PF = 3 / pi.
        {klc, line("three-phase", 100.0, 400.0, 0.0),
         "Is_rms=81.6496580928, Is1_rms=77.9696801234, THD=0.310841939307, DPF=1.0, PF=0.954929658551, "
         "P=54018.9789694, S=56568.5424949"},
        // 90 degrees: the cosine residue snaps to zero.
        {klc, line("single-phase", 10.0, 230.0, half_pi),
         "Is_rms=10.0, Is1_rms=9.00316316157, THD=0.483425847609, DPF=0.0, PF=0.0, P=0.0, S=2300.0"},
        // Beyond 90 degrees: inverting, negative power.
        {klc, line("three-phase", 100.0, 400.0, 2.0),
         "Is_rms=81.6496580928, Is1_rms=77.9696801234, THD=0.310841939307, DPF=-0.416146836547, "
         "PF=-0.397390956531, P=-22479.8272116, S=56568.5424949"},
        // Worked example, a second template, THD = 0 and -0.0, the angle ends.
        {kpf, distortion(0.483, 0.0), "DPF=1.0, distortion_factor=0.900466521987, PF=0.900466521987"},
        {kpf, distortion(0.3, deg30), "DPF=0.866025403784, distortion_factor=0.957826285221, PF=0.829501895414"},
        {kpf, distortion(0.3, -deg30), "DPF=0.866025403784, distortion_factor=0.957826285221, PF=0.829501895414"},
        {kpf, distortion(0.0, deg30), "DPF=0.866025403784, distortion_factor=1.0, PF=0.866025403784"},
        {kpf, distortion(-0.0, deg30), "DPF=0.866025403784, distortion_factor=1.0, PF=0.866025403784"},
        {kpf, distortion(0.483, half_pi), "DPF=0.0, distortion_factor=0.900466521987, PF=0.0"},
        {kpf, distortion(0.483, -half_pi), "DPF=0.0, distortion_factor=0.900466521987, PF=0.0"},
        // A THD whose square overflows: the distortion factor and PF are 0.
        {kpf, distortion(1e200, 0.0), "DPF=1.0, distortion_factor=0.0, PF=0.0"},
        {kthd, thd(230.0, {0.0, 11.5, 0.0, 6.9, 0.0, 4.6}),
         "THD=0.0616441400297, THD_pct=6.16441400297, Vrms=230.436585637, distortion_factor=0.998105397909"},
        {kthd, thd(10.0, {0.0, 3.33, 0.0, 2.0}),
         "THD=0.388444333206, THD_pct=38.8444333206, Vrms=10.7279494779, distortion_factor=0.932144583699"},
        {kthd, thd(4.0, {3.0}), "THD=0.75, THD_pct=75.0, Vrms=5.0, distortion_factor=0.8"},
        {kthd, thd(4.0, {0.0, 0.0}), "THD=0.0, THD_pct=0.0, Vrms=4.0, distortion_factor=1.0"},
        {kthd, thd(1.0, std::vector<double>(12, 1.0)),
         "THD=3.46410161514, THD_pct=346.410161514, Vrms=3.60555127546, distortion_factor=0.277350098113"},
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
// they are, so the body's own tests answer.
TEST(PowerQuality, Refusals) {
    const char* circuit = "circuit: single-phase or three-phase";
    const char* order = "the harmonic order h must be a whole number from 1 to 49";
    const char* pos_lh = "Id must be a positive number";
    const char* pos_lc = "Id and Vs must be a positive number";
    const char* angle = "the firing angle must lie from 0 to 180 degrees (0 for diodes)";
    const char* thd_sign = "the THD must be zero or positive";
    const char* phi_range = "the displacement angle must lie between -90 and 90 degrees";
    const char* pos_v1 = "the fundamental V1 must be a positive number";
    const char* count = "give 1 to 12 harmonic values";
    const char* entry = "every harmonic value must be zero or positive";
    struct Case {
        const char* key;
        Args in;
        const char* message;
    };
    const Case cases[] = {
        // Positivity comes before the circuit word and the order.
        {klh, harmonics("three-phase", 0.0, 5), pos_lh},
        {klh, harmonics("bogus", -1.0, 0), pos_lh},
        {klh, harmonics("three-phase", nan, 5), pos_lh},
        {klh, harmonics("three-phase", inf, 5), pos_lh},
        {klh, harmonics("Three-phase", 100.0, 0), circuit},
        {klh, harmonics("three-phase", 100.0, 0), order},
        {klh, harmonics("single-phase", 100.0, 50), order},
        {klh, harmonics("single-phase", 100.0, -7), order},
        {klh, {{"circuit", coerced_text("three-phase")}, {"Id", coerced_number(100.0)}, {"h", coerced_number(5.0)}},
         order},
        {klc, line("single-phase", 0.0, 230.0, 0.0), pos_lc},
        {klc, line("single-phase", 10.0, -230.0, 0.0), pos_lc},
        {klc, line("bogus", 10.0, inf, pi), pos_lc},
        {klc, line("", 10.0, 230.0, pi), circuit},
        {klc, line("three-phase", 10.0, 230.0, pi), angle},
        {klc, line("three-phase", 10.0, 230.0, -1e-300), angle},
        {klc, line("single-phase", 10.0, 230.0, nan), angle},
        {klc, line("single-phase", 10.0, 230.0, inf), angle},
        {klc, line("single-phase", 10.0, 230.0, -inf), angle},
        {kpf, distortion(-1e-300, 0.0), thd_sign},
        {kpf, distortion(nan, 5.0), thd_sign},
        {kpf, distortion(inf, 0.0), thd_sign},
        {kpf, distortion(0.3, std::nextafter(half_pi, 2.0)), phi_range},
        {kpf, distortion(0.3, std::nextafter(-half_pi, -2.0)), phi_range},
        {kpf, distortion(0.3, nan), phi_range},
        {kpf, distortion(0.3, inf), phi_range},
        {kpf, distortion(0.3, -inf), phi_range},
        // V1 first, even with a bad list; then the count; then the entries.
        {kthd, thd(0.0, {}), pos_v1},
        {kthd, thd(-4.0, {3.0}), pos_v1},
        {kthd, thd(nan, {3.0}), pos_v1},
        {kthd, {{"V1", coerced_bool(true)}, {"Vh", coerced_vector({3.0})}}, pos_v1},
        {kthd, thd(4.0, {}), count},
        {kthd, thd(4.0, std::vector<double>(13, 1.0)), count},
        {kthd, thd(4.0, {-0.5}), entry},
        {kthd, thd(4.0, {1.0, nan}), entry},
        {kthd, thd(4.0, {1.0, 2.0, inf}), entry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// Values no coerced input can carry reach a body only from a direct caller.
TEST(PowerQuality, DirectCallerValues) {
    const PyValue three = str_value("three-phase");
    const PyValue fine = list_value({float_value(1.0)});
    // An order that is a float or too large an int is refused; a bool is an int.
    EXPECT_EQ(message_of(pe_rectifier_line_harmonics(three, float_value(100.0), float_value(1.0))),
              "the harmonic order h must be a whole number from 1 to 49");
    EXPECT_EQ(message_of(pe_rectifier_line_harmonics(three, float_value(100.0), str_value("5"))),
              "the harmonic order h must be a whole number from 1 to 49");
    EXPECT_TRUE(pe_rectifier_line_harmonics(three, float_value(100.0), bool_value(true)).ok());
    // A non-number circuit word is not a listed word.
    EXPECT_EQ(message_of(pe_rectifier_line_current_pf(int_value(1), float_value(10.0), float_value(230.0),
                                                      float_value(0.0))),
              "circuit: single-phase or three-phase");
    // A tuple of valid numbers is not a list.
    EXPECT_EQ(message_of(pe_thd_from_harmonics(float_value(4.0), tuple_from_vec({float_value(3.0)}))),
              "give 1 to 12 harmonic values");
    EXPECT_EQ(message_of(pe_thd_from_harmonics(float_value(4.0), float_value(3.0))), "give 1 to 12 harmonic values");
    // The first failing entry answers; later entries are not looked at.
    EXPECT_EQ(message_of(pe_thd_from_harmonics(
                  float_value(4.0), list_value({float_value(-1.0), str_value("x"), none_value()}))),
              "every harmonic value must be zero or positive");
    EXPECT_EQ(message_of(pe_thd_from_harmonics(float_value(4.0), list_value({float_value(1.0), bool_value(true)}))),
              "every harmonic value must be zero or positive");
    // Whole-number entries and an int V1 are accepted (the sum starts as a float).
    PyResult ints = pe_thd_from_harmonics(int_value(4), list_value({int_value(3)}));
    ASSERT_TRUE(ints.ok()) << message_of(ints);
    EXPECT_EQ(json_write(value_to_json(ints.value())),
              "{\"THD\":0.75,\"THD_pct\":75.0,\"Vrms\":5.0,\"distortion_factor\":0.8}");
    // The caller's list is left as it was.
    ASSERT_TRUE(pe_thd_from_harmonics(float_value(4.0), fine).ok());
    EXPECT_EQ(fine.refcount(), 1u);
}

// A record without the length and order bounds lets the body's refusal reach
// the user, worded by the engine with the procedure's name.
TEST(PowerQuality, EngineWordsTheBodyRefusal) {
    Model model = builtin_model();
    for (Procedure& p : model.procedures) {
        for (InputSpec& in : p.inputs) {
            in.min.reset();
            in.max.reset();
            in.min_length.reset();
            in.max_length.reset();
        }
    }
    struct Case {
        const char* key;
        const char* inputs;
        const char* message;
    };
    const Case cases[] = {
        {kthd, R"({"V1": 10, "Vh": []})",
         "Total harmonic distortion from harmonic values: give 1 to 12 harmonic values."},
        {kthd, R"({"V1": 10, "Vh": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]})",
         "Total harmonic distortion from harmonic values: give 1 to 12 harmonic values."},
        {klh, R"({"circuit": "three-phase", "Id": "100 A", "h": 0})",
         "Rectifier line-current harmonic spectrum: the harmonic order h must be a whole number from 1 to 49."},
        {klh, R"({"circuit": "three-phase", "Id": "100 A", "h": 50})",
         "Rectifier line-current harmonic spectrum: the harmonic order h must be a whole number from 1 to 49."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs);
        Result<JsonValue> inputs = json_parse(c.inputs);
        ASSERT_TRUE(inputs.ok());
        SolveAnswer a = solve_request(model, request_of(c.key, inputs.take()));
        EXPECT_EQ(a.outcome, "INVALID_INPUT");
        EXPECT_EQ(a.message, c.message);
    }
}

// Each body charges exactly its arithmetic and comparisons; a run cut short
// at any point fails with the work limit (and releases what it built, the
// harmonic function value included, as the leak checker sees).
TEST(PowerQuality, WorkChargedAndCutShort) {
    struct Case {
        const char* name;
        PyResult (*body)();
        uint64_t units;
    };
    const Case cases[] = {
        {"harmonics", [] { return pe_rectifier_line_harmonics(str_value("three-phase"), float_value(100.0), int_value(5)); },
         26},
        {"line current",
         [] {
             return pe_rectifier_line_current_pf(str_value("single-phase"), float_value(10.0), float_value(230.0),
                                                 float_value(0.0));
         },
         27},
        {"distortion", [] { return pe_power_factor_distortion(float_value(0.483), float_value(0.0)); }, 14},
        {"thd", [] { return pe_thd_from_harmonics(float_value(4.0), list_value({float_value(3.0)})); }, 15},
    };
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(expect_work_and_cut_short(c.body, c.units));
    }
    work_cells = saved;
}

// Failures other than Value errors are not handled: the squares of the
// harmonic sum overflow, and the work limit.
TEST(PowerQuality, RuntimeFailuresAreNotHandled) {
    EXPECT_EQ(run(klh, harmonics("three-phase", 1e300, 5)).status, NativeStatus::NotHandled);
    // Without the summing loop the huge current passes.
    EXPECT_EQ(run(klh, harmonics("three-phase", 1e300, 1)).status, NativeStatus::Done);
    const WorkCells saved = work_cells;
    work_cells = WorkCells{};
    work_cells.work_limit = 20;
    EXPECT_EQ(run(klh, harmonics("single-phase", 20.0, 7)).status, NativeStatus::NotHandled);
    work_cells = saved;
}

}  // namespace
}  // namespace qv
