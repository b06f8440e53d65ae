// Flyback, forward, push-pull and bridge converters: worked examples through
// the dispatcher, refusals with their messages, runtime failures that the
// procedures leave unhandled, the stored test questions through the engine,
// and the index entries against their records.
#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "lib.hpp"
#include "pack_text.hpp"
#include "procedure_test_support.hpp"
#include "procedures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace qv {
PyResult pe_forward_ccm(PyValue Vin, PyValue Vout, PyValue n, PyValue Nr, PyValue L, PyValue fs, PyValue Io);

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One input: a number (SI magnitude) or a choice word.
using In = PlainArg;

std::vector<In> flyback(double Vin, double Vout, double n, double Lm, double fs, double Io) {
    return {{"Vin", Vin}, {"Vout", Vout}, {"n", n}, {"Lm", Lm}, {"fs", fs}, {"Io", Io}};
}
std::vector<In> dcm(double Vin, double Po, double eff, double fs, double D) {
    return {{"Vin", Vin}, {"Po", Po}, {"eff", eff}, {"fs", fs}, {"D", D}};
}
std::vector<In> forward(double Vin, double Vout, double n, double Nr, double L, double fs, double Io) {
    return {{"Vin", Vin}, {"Vout", Vout}, {"n", n}, {"Nr", Nr}, {"L", L}, {"fs", fs}, {"Io", Io}};
}
std::vector<In> bridge(const char* topology, double Vin, double Vout, double n, double L, double fs,
                       double Io) {
    return {{"topology", topology}, {"Vin", Vin}, {"Vout", Vout}, {"n", n}, {"L", L}, {"fs", fs}, {"Io", Io}};
}

TEST(Isolated, WorkedExamples) {
    struct Case {
        const char* key;
        std::vector<In> in;
        const char* outputs;
    };
    const Case cases[] = {
        {"pe_flyback_ccm", flyback(48, 12, 2, 0.0002, 100000, 2),
         "D=0.333333333333, Im=1.5, dIm=0.8, Ipk_primary=1.9, Ipk_secondary=3.8, V_switch=72.0, V_diode=36.0"},
        {"pe_flyback_ccm", flyback(325, 5, 20, 0.006, 65000, 3),
         "D=0.235294117647, Im=0.196153846154, dIm=0.196078431373, Ipk_primary=0.29419306184, "
         "Ipk_secondary=5.8838612368, V_switch=425.0, V_diode=21.25"},
        {"pe_flyback_dcm_design", dcm(18, 10, 0.8, 200000, 0.4),
         "Pin=12.5, Lm=1.0368e-05, I_pk=3.47222222222, I_rms=1.26787629052, I_avg=0.694444444444, "
         "E_cycle=6.25e-05"},
        // No test that the current returns to zero within the period.
        {"pe_flyback_dcm_design", dcm(100, 30, 0.85, 100000, 0.999),
         "Pin=35.2941176471, Lm=0.00141383475, I_pk=0.706588941883, I_rms=0.407745290126, "
         "I_avg=0.352941176471, E_cycle=0.000352941176471"},
        {"pe_forward_ccm", forward(48, 5, 3, 1, 2.2e-05, 200000, 5),
         "D=0.3125, D_max=0.5, V_switch=96.0, dIL=0.78125, IL_max=5.390625, IL_min=4.609375"},
        {"pe_forward_ccm", forward(300, 12, 8, 1, 0.0001, 100000, 4),
         "D=0.32, D_max=0.5, V_switch=600.0, dIL=0.816, IL_max=4.408, IL_min=3.592"},
        {"pe_forward_ccm", forward(48, 5, 3, 2, 2.2e-05, 200000, 5),
         "D=0.3125, D_max=0.333333333333, V_switch=72.0, dIL=0.78125, IL_max=5.390625, IL_min=4.609375"},
        {"pe_forward_ccm", forward(48, 5, 3, 0.5, 2.2e-05, 200000, 5),
         "D=0.3125, D_max=0.666666666667, V_switch=144.0, dIL=0.78125, IL_max=5.390625, IL_min=4.609375"},
        // A valley just above the guard's bound is returned as computed.
        {"pe_forward_ccm", forward(4, 1, 1, 1, 1, 1, 0.3750001),
         "D=0.25, D_max=0.5, V_switch=8.0, dIL=0.75, IL_max=0.7500001, IL_min=1.00000000003e-07"},
        {"pe_bridge_converter", bridge("full-bridge", 400, 48, 5, 5e-05, 100000, 10),
         "D=0.3, V_switch=400.0, f_ripple=200000.0, dIL=1.92, IL_min=9.04"},
        {"pe_bridge_converter", bridge("push-pull", 400, 48, 5, 5e-05, 100000, 10),
         "D=0.3, V_switch=800.0, f_ripple=200000.0, dIL=1.92, IL_min=9.04"},
        {"pe_bridge_converter", bridge("half-bridge", 400, 20, 5, 5e-05, 100000, 10),
         "D=0.25, V_switch=400.0, f_ripple=200000.0, dIL=1.0, IL_min=9.5"},
        {"pe_bridge_converter", bridge("push-pull", 24, 12, 1, 2.2e-05, 100000, 3),
         "D=0.25, V_switch=48.0, f_ripple=200000.0, dIL=1.36363636364, IL_min=2.31818181818"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

TEST(Isolated, Refusals) {
    const char* guard =
        "the inductor current would reach zero: the converter is in discontinuous conduction "
        "(use the discontinuous-mode capability)";
    const char* fly_positive = "Vin, Vout, n, Lm, fs and Io must be a positive number";
    const char* dcm_positive = "Vin, Po and fs must be a positive number";
    const char* efficiency = "the efficiency must lie strictly between 0 and 1";
    const char* duty = "the duty cycle D must lie strictly between 0 and 1";
    const char* fw_positive = "Vin, Vout, n, Nr, L, fs and Io must be a positive number";
    const char* reset = "the duty cycle needed exceeds the maximum the reset winding allows (the core would not reset)";
    const char* br_positive = "Vin, Vout, n, L, fs and Io must be a positive number";
    const char* topology = "topology: push-pull, half-bridge or full-bridge";
    const char* half = "the output voltage needs a duty cycle of 50 % or more per switch, which is not possible";
    struct Case {
        const char* key;
        std::vector<In> in;
        const char* message;
    };
    const Case cases[] = {
        {"pe_flyback_ccm", flyback(48, 12, 2, 0.0002, 100000, 0.5), guard},
        // Valley exactly zero: D = 0.5, Ts = 2 s, Im = 6 A, dIm = 12 A.
        {"pe_flyback_ccm", flyback(12, 12, 1, 1, 0.5, 3), guard},
        {"pe_flyback_ccm", flyback(0, 12, 2, 0.0002, 100000, 0.5), fly_positive},
        {"pe_flyback_ccm", flyback(48, 12, -2, 0.0002, 100000, 2), fly_positive},
        {"pe_flyback_ccm", flyback(48, 12, 2, kNan, 100000, 2), fly_positive},
        {"pe_flyback_ccm", flyback(48, 12, 2, 0.0002, kInf, 2), fly_positive},
        // The fractions are tested only by their own checks, efficiency first.
        {"pe_flyback_dcm_design", dcm(100, 30, 1, 100000, 0.45), efficiency},
        {"pe_flyback_dcm_design", dcm(100, 30, 0, 100000, 0.45), efficiency},
        {"pe_flyback_dcm_design", dcm(100, 30, kNan, 100000, 0.45), efficiency},
        {"pe_flyback_dcm_design", dcm(100, 30, 1.5, 100000, 1), efficiency},
        {"pe_flyback_dcm_design", dcm(100, 30, 0.85, 100000, 1), duty},
        {"pe_flyback_dcm_design", dcm(100, 30, 0.85, 100000, 0), duty},
        {"pe_flyback_dcm_design", dcm(100, 30, 0.85, 100000, kInf), duty},
        {"pe_flyback_dcm_design", dcm(0, 30, 0, 100000, 0), dcm_positive},
        {"pe_flyback_dcm_design", dcm(100, 30, 0.85, -1, 0.45), dcm_positive},
        // D = 0.5 = D_max; Vout at and above Vin / n.
        {"pe_forward_ccm", forward(30, 5, 3, 1, 2.2e-05, 200000, 5), reset},
        {"pe_forward_ccm", forward(48, 16, 3, 1, 2.2e-05, 200000, 5), reset},
        {"pe_forward_ccm", forward(48, 20, 3, 1, 2.2e-05, 200000, 5), reset},
        {"pe_forward_ccm", forward(48, 5, 3, 1, 2.2e-05, 200000, 0.3), guard},
        {"pe_forward_ccm", forward(4, 1, 1, 1, 1, 1, 0.375), guard},  // valley exactly zero
        {"pe_forward_ccm", forward(30, 5, 3, 0, 2.2e-05, 200000, 5), fw_positive},
        {"pe_forward_ccm", forward(48, 5, 3, 1, 2.2e-05, 200000, kNan), fw_positive},
        {"pe_bridge_converter", bridge("half-bridge", 400, 48, 5, 5e-05, 100000, 10), half},
        {"pe_bridge_converter", bridge("full-bridge", 400, 80, 5, 5e-05, 100000, 10), half},
        {"pe_bridge_converter", bridge("half-bridge", 400, 40, 5, 5e-05, 100000, 10), half},
        {"pe_bridge_converter", bridge("push-pull", 400, 500, 5, 5e-05, 100000, 10), half},
        {"pe_bridge_converter", bridge("full-bridge", 400, 48, 5, 5e-05, 100000, 0.5), guard},
        {"pe_bridge_converter", bridge("full-bridge", 4, 1, 1, 1, 1, 0.1875), guard},  // valley exactly zero
        // The body's own word test is exact.
        {"pe_bridge_converter", bridge("Full-bridge", 400, 48, 5, 5e-05, 100000, 10), topology},
        {"pe_bridge_converter", bridge("forward", 400, 48, 5, 5e-05, 100000, 10), topology},
        {"pe_bridge_converter", bridge("", 400, 48, 5, 5e-05, 100000, 10), topology},
        // Positivity comes before the word test.
        {"pe_bridge_converter", bridge("forward", 400, 48, 5, 0, 100000, 10), br_positive},
        {"pe_bridge_converter", bridge("full-bridge", 400, 48, 5, 5e-05, 100000, -kInf), br_positive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// Zero divisors made by rounding and squares beyond the float range are
// runtime failures, not refusals: the procedures do not handle those inputs.
TEST(Isolated, RuntimeFailuresAreNotHandled) {
    struct Case {
        const char* key;
        std::vector<In> in;
    };
    const Case cases[] = {
        {"pe_flyback_ccm", flyback(1e-300, 12, 2, 0.0002, 100000, 2)},  // D rounds to 1.0
        {"pe_flyback_dcm_design", dcm(1e200, 30, 0.85, 100000, 0.45)},  // (Vin D) ** 2 overflows
        {"pe_bridge_converter", bridge("full-bridge", 400, 48, 5, 1e-200, 1e-200, 10)},  // L fs underflows
        {"pe_bridge_converter", bridge("half-bridge", 5e-324, 1, 5, 5e-05, 100000, 10)},  // Vsec underflows
    };
    for (const Case& c : cases) {
        NativeOutcome out = run(c.key, c.in);
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << c.key << ": " << out.message;
    }
}

// Work units of one run through the dispatcher: two runs of the body and 2
// units per compared output. A body's run is one unit per arithmetic step
// and ordering (the positivity check one per input, a unit-interval check
// two, the guard two, finishing one per output); the power operator, math
// functions, equality and membership cost nothing.
TEST(Isolated, WorkUnits) {
    struct Case {
        const char* key;
        std::vector<In> in;
        uint64_t body;
        uint64_t outputs;
    };
    const Case cases[] = {
        {"pe_flyback_ccm", flyback(48, 12, 2, 0.0002, 100000, 2), 37, 7},
        {"pe_flyback_dcm_design", dcm(100, 30, 0.85, 100000, 0.45), 25, 6},
        {"pe_forward_ccm", forward(48, 5, 3, 1, 2.2e-05, 200000, 5), 35, 6},
        {"pe_bridge_converter", bridge("full-bridge", 400, 48, 5, 5e-05, 100000, 10), 26, 5},
        {"pe_bridge_converter", bridge("half-bridge", 400, 20, 5, 5e-05, 100000, 10), 27, 5},
        {"pe_bridge_converter", bridge("push-pull", 400, 48, 5, 5e-05, 100000, 10), 27, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        work_cells.work_count = 0;
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done);
        EXPECT_EQ(work_cells.work_count, 2 * c.body + 2 * c.outputs);
    }
}

// A reset winding so light that Np/Nr overflows gives an infinite switch
// stress, returned as it is.
TEST(Isolated, ForwardInfiniteSwitchStress) {
    PyResult r = pe_forward_ccm(float_value(48), float_value(5), float_value(3), float_value(1e-320),
                                float_value(2.2e-05), float_value(200000), float_value(5));
    ASSERT_TRUE(r.ok());
    const DictObj* d = r.value().dict();
    ASSERT_EQ(d->items.size(), 6u);
    EXPECT_EQ(str_of(d->items[2].first), "V_switch");
    ASSERT_TRUE(d->items[2].second.is(Tag::Float));
    EXPECT_EQ(d->items[2].second.as_float(), kInf);
    EXPECT_EQ(d->items[1].second.as_float(), 1.0);  // D_max
}

const char* const kKeys[] = {"pe_bridge_converter", "pe_flyback_ccm", "pe_flyback_dcm_design", "pe_forward_ccm"};

bool is_own_key(const std::string& key) {
    for (const char* k : kKeys) {
        if (key == k) return true;
    }
    return false;
}

SolveAnswer solve_stored(const std::string& key, const JsonValue& inputs) {
    std::vector<InputEntry> entries = read_request_inputs(inputs);
    return solve(builtin_model(), key, entries, std::nullopt);
}

// Every stored SOLVED question solves from its inputs; each check changes
// exactly one input. One stored check asks for D = 0.5 (push-pull, 24 V to
// 12 V with n = 2), which the duty-cycle test refuses.
TEST(Isolated, StoredQuestions) {
    Result<JsonValue> doc = json_parse(builtin_pack_text());
    ASSERT_TRUE(doc.ok());
    const JsonValue* forms = json_find(doc.value(), "forms");
    ASSERT_NE(forms, nullptr);
    int solved_forms = 0;
    for (const JsonValue& form : forms->items) {
        const JsonValue* key = json_find(form, "key");
        if (!key || !is_own_key(key->text)) continue;
        const JsonValue* inputs = json_find(form, "inputs");
        ASSERT_NE(inputs, nullptr);
        SolveAnswer a = solve_stored(key->text, *inputs);
        EXPECT_EQ(a.outcome, k_outcome_solved) << json_find(form, "q")->text << ": " << a.message;
        ++solved_forms;
        const JsonValue* checks = json_find(form, "checks");
        ASSERT_TRUE(checks && checks->is_array());
        for (const JsonValue& check : checks->items) {
            const JsonValue* changed = json_find(check, "inputs");
            ASSERT_NE(changed, nullptr);
            ASSERT_EQ(changed->members.size(), inputs->members.size());
            int differing = 0;
            for (const JsonMember& m : inputs->members) {
                const JsonValue* other = json_find(*changed, m.key);
                ASSERT_NE(other, nullptr) << m.key;
                if (!json_equal(m.value, *other)) ++differing;
            }
            EXPECT_EQ(differing, 1) << json_find(check, "q")->text;
            const std::string& q = json_find(check, "q")->text;
            SolveAnswer c = solve_stored(key->text, *changed);
            if (q.find("push-pull, Vin = 24 V, Vout = 12 V, n = 2,") != std::string::npos) {
                EXPECT_EQ(c.outcome, k_outcome_invalid_input) << q;
            } else {
                EXPECT_EQ(c.outcome, k_outcome_solved) << q << ": " << c.message;
            }
        }
    }
    EXPECT_EQ(solved_forms, 9);
}

// The index entry of each procedure's data file against its record.
TEST(Isolated, IndexEntriesMatchRecords) {
    const std::filesystem::path data = model_data_dir();
    const JsonValue kinds = read_json_file(data / "kinds.json");
    for (const char* key : kKeys) {
        SCOPED_TRACE(key);
        const JsonValue file = read_json_file(data / "procedures" / (std::string(key) + ".json"));
        const JsonValue* record = json_find(file, "procedure");
        const JsonValue* index = json_find(file, "index");
        ASSERT_TRUE(record && index);
        ASSERT_NO_FATAL_FAILURE(expect_index_entry_matches_record(*record, *index, kinds));
        ASSERT_NO_FATAL_FAILURE(expect_index_formula_runs(*index));
        if (const JsonValue* cond_math = json_find(*index, "cond_math")) {
            EXPECT_EQ(cond_math->items.size(), json_find(*record, "assumptions")->items.size());
        }
    }
}

}  // namespace
}  // namespace qv
