// MOSFET conduction loss, paralleled MOSFET current sharing, IGBT inverter
// conduction losses, gate-drive power and the bootstrap capacitor: worked
// examples and boundary cases through the dispatcher, refusals with their
// messages and in their order, values only a direct caller can pass, the
// engine's wording of a body's refusal, and the work each body charges.
#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "lib.hpp"
#include "procedure_test_support.hpp"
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
const double half_pi = 1.5707963267948966;  // pi / 2 as the bodies compute it

using Args = CoercedArgs;

constexpr const char* kmos = "pe_mosfet_conduction_loss";
constexpr const char* kshare = "pe_parallel_mosfet_sharing";
constexpr const char* kigbt = "pe_igbt_inverter_conduction_losses";
constexpr const char* kgate = "pe_gate_drive_power";
constexpr const char* kboot = "pe_bootstrap_capacitor";

Args mosfet(double Rds25, double alpha, double Tj, double Irms) {
    return {{"Rds25", coerced_number(Rds25)},
            {"alpha", coerced_number(alpha)},
            {"Tj", coerced_number(Tj)},
            {"Irms", coerced_number(Irms)}};
}
Args sharing(std::vector<double> R, double I) { return {{"R", coerced_vector(std::move(R))}, {"I", coerced_number(I)}}; }
Args igbt(double Ip, double M, double phi, double Vce0, double rce, double VF0, double rF) {
    return {{"Ip", coerced_number(Ip)},     {"M", coerced_number(M)},     {"phi", coerced_number(phi)},
            {"Vce0", coerced_number(Vce0)}, {"rce", coerced_number(rce)}, {"VF0", coerced_number(VF0)},
            {"rF", coerced_number(rF)}};
}
Args igbt_example(double M, double phi) { return igbt(100.0, M, phi, 0.9, 0.01, 0.8, 0.008); }
Args gate(double Qg, double Vdrv, double fs, double Rg) {
    return {{"Qg", coerced_number(Qg)}, {"Vdrv", coerced_number(Vdrv)}, {"fs", coerced_number(fs)}, {"Rg", coerced_number(Rg)}};
}
Args boot(double Qg, double Ileak, double fs, double Dmax, double dV) {
    return {{"Qg", coerced_number(Qg)},
            {"Ileak", coerced_number(Ileak)},
            {"fs", coerced_number(fs)},
            {"Dmax", coerced_number(Dmax)},
            {"dV", coerced_number(dV)}};
}

TEST(DevicesConduction, WorkedExamplesAndBoundaries) {
    const std::string twelve_equal =
        "currents=[0.583333333333,0.583333333333,0.583333333333,0.583333333333,0.583333333333,0.583333333333,"
        "0.583333333333,0.583333333333,0.583333333333,0.583333333333,0.583333333333,0.583333333333], "
        "losses=[0.00102083333333,0.00102083333333,0.00102083333333,0.00102083333333,0.00102083333333,"
        "0.00102083333333,0.00102083333333,0.00102083333333,0.00102083333333,0.00102083333333,0.00102083333333,"
        "0.00102083333333], P_total=0.01225, imbalance=1.0";
    struct Case {
        const char* key;
        Args in;
        std::string outputs;
    };
    const Case cases[] = {
        // 6.800000000000001 and 1.7000000000000002 before the 12-digit rounding.
        {kmos, mosfet(0.01, 0.007, 398.15, 20.0), "Rds_T=0.017, P=6.8, P_25=4.0, ratio=1.7"},
        {kmos, mosfet(0.08, 0.006, 373.15, 5.0), "Rds_T=0.116, P=2.9, P_25=2.0, ratio=1.45"},
        // No coefficient, or room temperature: the hot values equal the cold ones.
        {kmos, mosfet(0.01, 0.0, 398.15, 20.0), "Rds_T=0.01, P=4.0, P_25=4.0, ratio=1.0"},
        {kmos, mosfet(0.01, 0.007, 298.15, 20.0), "Rds_T=0.01, P=4.0, P_25=4.0, ratio=1.0"},
        // Just above the temperature where the on-resistance would reach zero.
        {kmos, mosfet(1.0, 0.01, 198.15, 1.0),
         "Rds_T=2.22044604925e-16, P=2.22044604925e-16, P_25=1.0, ratio=2.22044604925e-16"},
        // Sharing: each list rounded element by element.
        {kshare, sharing({10.0, 12.0}, 40.0),
         "currents=[21.8181818182,18.1818181818], losses=[4.76033057851,3.96694214876], P_total=8.72727272727, "
         "imbalance=1.09090909091"},
        {kshare, sharing({4.5, 5.0, 5.5}, 90.0),
         "currents=[33.110367893,29.7993311037,27.0903010033], losses=[4.93333407904,4.44000067113,4.03636424648], "
         "P_total=13.4096989967, imbalance=1.10367892977"},
        // Equal devices share equally once rounded, imbalance 1.0; two and twelve devices pass.
        {kshare, sharing({7.0, 7.0, 7.0}, 10.0),
         "currents=[3.33333333333,3.33333333333,3.33333333333], "
         "losses=[0.0777777777778,0.0777777777778,0.0777777777778], P_total=0.233333333333, imbalance=1.0"},
        {kshare, sharing({5.0, 5.0}, 1.0), "currents=[0.5,0.5], losses=[0.00125,0.00125], P_total=0.0025, imbalance=1.0"},
        {kshare, sharing(std::vector<double>(12, 3.0), 7.0), twelve_equal},
        // IGBT: the structured example and the second template.
        {kigbt, igbt_example(0.9, 0.523599),
         "P_igbt=43.8623833154, P_diode=8.32222193519, P_switch_pair=52.1846052506, P_leg=104.369210501"},
        {kigbt, igbt(300.0, 0.7, 0.0, 1.0, 0.004, 0.9, 0.003),
         "P_igbt=145.734513367, P_diode=33.0433118052, P_switch_pair=178.777825172, P_leg=357.555650344"},
        // A leading angle gives the losses of the lagging one.
        {kigbt, igbt_example(0.9, -0.523599),
         "P_igbt=43.8623833154, P_diode=8.32222193519, P_switch_pair=52.1846052506, P_leg=104.369210501"},
        // M = 1 at both ends of the angle range: the modulation terms vanish.
        {kigbt, igbt_example(1.0, half_pi),
         "P_igbt=26.8239448783, P_diode=22.7323954474, P_switch_pair=49.5563403256, P_leg=99.1126806512"},
        {kigbt, igbt_example(1.0, -half_pi),
         "P_igbt=26.8239448783, P_diode=22.7323954474, P_switch_pair=49.5563403256, P_leg=99.1126806512"},
        // Ideal devices lose nothing.
        {kigbt, igbt(100.0, 0.9, 0.5, 0.0, 0.0, 0.0, 0.0), "P_igbt=0.0, P_diode=0.0, P_switch_pair=0.0, P_leg=0.0"},
        {kgate, gate(5e-08, 12.0, 200000.0, 5.0), "P_drive=0.12, Ig_avg=0.01, Ig_peak=2.4, E_cycle=6e-07"},
        {kgate, gate(1.2e-06, 15.0, 10000.0, 2.0), "P_drive=0.18, Ig_avg=0.012, Ig_peak=7.5, E_cycle=1.8e-05"},
        {kboot, boot(6e-08, 0.0002, 100000.0, 0.9, 0.5), "Q_total=6.18e-08, C_min=1.236e-07, C_recommended=1.236e-06"},
        {kboot, boot(2e-07, 0.001, 10000.0, 0.95, 1.0), "Q_total=2.95e-07, C_min=2.95e-07, C_recommended=2.95e-06"},
        // No leakage: the charge is the gate charge.
        {kboot, boot(6e-08, 0.0, 100000.0, 0.9, 0.5), "Q_total=6e-08, C_min=1.2e-07, C_recommended=1.2e-06"},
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
TEST(DevicesConduction, Refusals) {
    const char* mos_pos = "Rds25, Tj and Irms must be a positive number";
    const char* mos_alpha = "the temperature coefficient alpha must be zero or positive";
    const char* mos_hot = "the on-resistance would not be positive at this temperature";
    const char* count = "give 2 to 12 on-resistances";
    const char* element = "every on-resistance must be a positive number";
    const char* current = "the total current I must be a positive number";
    const char* ip = "Ip must be a positive number";
    const char* index = "the modulation index M must lie in (0, 1]";
    const char* angle = "the power-factor angle must lie between -90 and 90 degrees";
    const char* device = "Vce0, rce, VF0 and rF must be zero or positive";
    const char* gate_pos = "Qg, Vdrv, fs and Rg must be a positive number";
    const char* boot_pos = "Qg, fs and dV must be a positive number";
    const char* leak = "the leakage and quiescent current must be zero or positive";
    const char* duty = "the maximum duty cycle must lie strictly between 0 and 1";
    struct Case {
        const char* key;
        Args in;
        const char* message;
    };
    const Case cases[] = {
        {kmos, mosfet(0.0, 0.007, 398.15, 20.0), mos_pos},
        // Below absolute zero, before the bad coefficient.
        {kmos, mosfet(0.01, -1.0, -1.0, 20.0), mos_pos},
        {kmos, mosfet(0.01, 0.007, 398.15, nan), mos_pos},
        {kmos, mosfet(0.01, -0.001, 398.15, 20.0), mos_alpha},
        {kmos, mosfet(0.01, nan, 398.15, 20.0), mos_alpha},
        {kmos, mosfet(0.01, inf, 398.15, 20.0), mos_alpha},
        // Exactly zero (the test is strict), and below zero.
        {kmos, mosfet(0.01, 1.0, 297.15, 20.0), mos_hot},
        {kmos, mosfet(0.01, 0.007, 100.0, 20.0), mos_hot},
        // The list first, then its elements in order, then the current.
        {kshare, sharing({10.0}, 40.0), count},
        {kshare, sharing(std::vector<double>(13, 10.0), -1.0), count},
        {kshare, sharing({10.0, 0.0}, 40.0), element},
        {kshare, sharing({-10.0, 12.0}, nan), element},
        {kshare, sharing({10.0, nan}, 40.0), element},
        {kshare, sharing({inf, 12.0}, 40.0), element},
        {kshare, sharing({10.0, 12.0}, 0.0), current},
        {kshare, sharing({10.0, 12.0}, inf), current},
        {kigbt, igbt(0.0, 2.0, 9.0, -1.0, 0.0, 0.0, 0.0), ip},
        {kigbt, igbt_example(0.0, 0.5), index},
        {kigbt, igbt_example(std::nextafter(1.0, 2.0), 0.5), index},
        {kigbt, igbt_example(nan, 0.5), index},
        {kigbt, igbt_example(0.9, std::nextafter(half_pi, 2.0)), angle},
        {kigbt, igbt_example(0.9, std::nextafter(-half_pi, -2.0)), angle},
        {kigbt, igbt_example(0.9, nan), angle},
        {kigbt, igbt(100.0, 0.9, 0.5, 0.9, 0.01, 0.8, -0.001), device},
        {kigbt, igbt(100.0, 0.9, 0.5, inf, 0.01, 0.8, 0.008), device},
        {kgate, gate(5e-08, 12.0, 200000.0, 0.0), gate_pos},
        {kgate, gate(nan, 12.0, 200000.0, 5.0), gate_pos},
        {kgate, gate(5e-08, 12.0, -1.0, 5.0), gate_pos},
        // Qg, fs and dV before the leakage, the leakage before the duty cycle.
        {kboot, boot(0.0, -1.0, 100000.0, 1.0, 0.5), boot_pos},
        {kboot, boot(6e-08, 0.0002, 100000.0, 0.9, inf), boot_pos},
        {kboot, boot(6e-08, -1e-06, 100000.0, 1.0, 0.5), leak},
        {kboot, boot(6e-08, nan, 100000.0, 0.9, 0.5), leak},
        {kboot, boot(6e-08, 0.0002, 100000.0, 0.0, 0.5), duty},
        {kboot, boot(6e-08, 0.0002, 100000.0, 1.0, 0.5), duty},
        {kboot, boot(6e-08, 0.0002, 100000.0, nan, 0.5), duty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// Values no coerced input can carry reach a body only from a direct caller.
TEST(DevicesConduction, DirectCallerValues) {
    const char* count = "give 2 to 12 on-resistances";
    const char* element = "every on-resistance must be a positive number";
    // Only a list passes the kind test.
    EXPECT_EQ(message_of(run_body(kshare, {tuple_from_vec({float_value(10.0), float_value(12.0)}), float_value(40.0)})),
              count);
    EXPECT_EQ(message_of(run_body(kshare, {float_value(10.0), float_value(40.0)})), count);
    // A bool or a text element is refused; the first bad element answers.
    EXPECT_EQ(message_of(run_body(kshare, {list_value({float_value(10.0), bool_value(true)}), float_value(40.0)})),
              element);
    EXPECT_EQ(message_of(run_body(kshare, {list_value({str_value("10"), float_value(-1.0)}), float_value(40.0)})),
              element);
    // Whole-number elements and current work; the caller's list is left as it was.
    const PyValue R = list_value({int_value(10), int_value(12)});
    PyResult ints = run_body(kshare, {R, int_value(40)});
    ASSERT_TRUE(ints.ok()) << message_of(ints);
    EXPECT_EQ(json_write(value_to_json(ints.value())),
              "{\"currents\":[21.8181818182,18.1818181818],\"losses\":[4.76033057851,3.96694214876],"
              "\"P_total\":8.72727272727,\"imbalance\":1.09090909091}");
    EXPECT_EQ(R.refcount(), 1u);
    // A bool current or duty cycle is not a number for the checks.
    EXPECT_EQ(message_of(run_body(kshare, {list_value({float_value(10.0), float_value(12.0)}), bool_value(true)})),
              "the total current I must be a positive number");
    EXPECT_EQ(message_of(run_body(kboot, {float_value(6e-08), float_value(0.0002), float_value(1e5), bool_value(true),
                                          float_value(0.5)})),
              "the maximum duty cycle must lie strictly between 0 and 1");
}

// A record without the length bounds lets the body's refusal reach the user,
// worded by the engine with the procedure's name.
TEST(DevicesConduction, EngineWordsTheBodyRefusal) {
    Model model = builtin_model();
    for (Procedure& p : model.procedures) {
        for (InputSpec& in : p.inputs) {
            in.min_length.reset();
            in.max_length.reset();
        }
    }
    const char* cases[] = {R"({"R": [10], "I": "40 A"})", R"({"R": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "I": "40 A"})"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Result<JsonValue> inputs = json_parse(text);
        ASSERT_TRUE(inputs.ok());
        SolveAnswer a = solve_request(model, request_of(kshare, inputs.take()));
        EXPECT_EQ(a.outcome, "INVALID_INPUT");
        EXPECT_EQ(a.message, "Current sharing between paralleled MOSFETs: give 2 to 12 on-resistances.");
    }
}

// Each body charges exactly its arithmetic, comparisons and output rounding;
// a run cut short at any point fails with the work limit (and releases what
// it built, as the leak checker sees).
TEST(DevicesConduction, WorkChargedAndCutShort) {
    struct Case {
        const char* key;
        Args in;
        uint64_t units;
    };
    const Case cases[] = {
        {kmos, mosfet(0.01, 0.007, 398.15, 20.0), 18},
        {kshare, sharing({10.0, 12.0}, 40.0), 32},
        {kigbt, igbt_example(0.9, 0.523599), 45},
        {kgate, gate(5e-08, 12.0, 200000.0, 5.0), 13},
        {kboot, boot(6e-08, 0.0002, 100000.0, 0.9, 0.5), 15},
    };
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NO_FATAL_FAILURE(expect_body_work_and_cut_short(c.key, inputs_of(c.in), c.units));
    }
    work_cells = saved;
}

// Failures other than Value errors are not handled: a subnormal total current
// whose equal share underflows to zero, and the work limit.
TEST(DevicesConduction, RuntimeFailuresAreNotHandled) {
    EXPECT_EQ(run(kshare, sharing({1.0, 1.0}, 5e-324)).status, NativeStatus::NotHandled);
    EXPECT_EQ(run(kshare, sharing({1.0, 1.0}, 1e-300)).status, NativeStatus::Done);
    const WorkCells saved = work_cells;
    work_cells = WorkCells{};
    work_cells.work_limit = 10;
    EXPECT_EQ(run(kigbt, igbt_example(0.9, 0.5)).status, NativeStatus::NotHandled);
    work_cells = saved;
}

}  // namespace
}  // namespace qv
