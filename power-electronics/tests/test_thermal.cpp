// Shared heat sink and Foster thermal networks: worked examples and boundary
// cases through the dispatcher, refusals with their messages, the values only
// a direct caller can pass, the engine's wording of a body's refusal, the
// failures that are not handled, and the work each body charges.
#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "lib.hpp"
#include "procedures.hpp"
#include "py_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

constexpr const char* khs = "pe_thermal_shared_heatsink";
constexpr const char* kft = "pe_foster_transient_thermal";
constexpr const char* kfp = "pe_foster_periodic_pulses";

using Args = std::vector<std::pair<const char*, CoercedValue>>;
using Vec = std::vector<double>;

CoercedInputs inputs_of(const Args& args) {
    CoercedInputs m;
    for (const auto& [symbol, value] : args) m.emplace(symbol, value);
    return m;
}

// "name=json, ..." of the outputs, in order.
std::string outputs_text(const NativeOutcome& out) {
    std::string s;
    for (const NativeOutput& o : out.outputs) {
        if (!s.empty()) s += ", ";
        s += o.name + "=" + json_write(o.value);
    }
    return s;
}

NativeOutcome run(std::string_view key, const Args& args) {
    NativeOutcome out;
    dispatch_procedure(key, inputs_of(args), out);
    return out;
}

Args sink(Vec P, double Rjc, double Rcs, double Rsa, double Ta) {
    return {{"P", coerced_vector(std::move(P))},
            {"Rjc", coerced_number(Rjc)},
            {"Rcs", coerced_number(Rcs)},
            {"Rsa", coerced_number(Rsa)},
            {"Ta", coerced_number(Ta)}};
}
Args pulse(Vec R, Vec tau, double P, double tp) {
    return {{"R", coerced_vector(std::move(R))},
            {"tau", coerced_vector(std::move(tau))},
            {"P", coerced_number(P)},
            {"tp", coerced_number(tp)}};
}
Args train(Vec R, Vec tau, double P, double tp, double T) {
    Args a = pulse(std::move(R), std::move(tau), P, tp);
    a.emplace_back("T", coerced_number(T));
    return a;
}

const Vec R3 = {0.05, 0.1, 0.15};
const Vec T3 = {0.0001, 0.003, 0.05};

TEST(Thermal, WorkedExamplesAndBoundaries) {
    struct Case {
        const char* key;
        Args in;
        const char* outputs;
    };
    const Case cases[] = {
        // Worked example and second template (25 degC ambient).
        {khs, sink({20.0, 20.0, 15.0}, 0.8, 0.2, 0.5, 313.15),
         "P_total=55.0, Ts=340.65, Tj=[360.65,360.65,355.65], Tj_max=360.65, Tj_max_C=87.5"},
        {khs, sink({50.0, 30.0}, 0.4, 0.1, 0.3, 298.15),
         "P_total=80.0, Ts=322.15, Tj=[347.15,337.15], Tj_max=347.15, Tj_max_C=74.0"},
        // Every element of the list output is rounded on its own.
        // (unrounded Tj [298.29999999999995, 298.39, 298.47999999999996]).
        {khs, sink({0.1, 0.2, 0.3}, 0.3, 0.6, 0.1, 298.15),
         "P_total=0.6, Ts=298.21, Tj=[298.3,298.39,298.48], Tj_max=298.48, Tj_max_C=25.33"},
        // Zero losses: every junction at Ta.
        {khs, sink({0.0, 0.0, 0.0}, 0.8, 0.2, 0.5, 313.15),
         "P_total=0.0, Ts=313.15, Tj=[313.15,313.15,313.15], Tj_max=313.15, Tj_max_C=40.0"},
        // Two devices share the hottest junction; one device; twelve devices.
        {khs, sink({30.0, 50.0, 50.0}, 0.4, 0.1, 0.3, 298.15),
         "P_total=130.0, Ts=337.15, Tj=[352.15,362.15,362.15], Tj_max=362.15, Tj_max_C=89.0"},
        {khs, sink({10.0}, 1.0, 0.5, 2.0, 300.0), "P_total=10.0, Ts=320.0, Tj=[335.0], Tj_max=335.0, Tj_max_C=61.85"},
        {khs, sink(Vec(12, 1.0), 0.5, 0.1, 0.05, 300.0),
         "P_total=12.0, Ts=300.6, Tj=[301.2,301.2,301.2,301.2,301.2,301.2,301.2,301.2,301.2,301.2,301.2,301.2], "
         "Tj_max=301.2, Tj_max_C=28.05"},
        // Foster network under one pulse: worked example and second template.
        {kft, pulse(R3, T3, 500.0, 0.01),
         "Zth=0.173622987704, dTj=86.8114938518, Rth_total=0.3, dTj_steady=150.0"},
        {kft, pulse({0.2, 0.3}, {0.001, 0.1}, 100.0, 0.02),
         "Zth=0.254380773664, dTj=25.4380773664, Rth_total=0.5, dTj_steady=50.0"},
        // A pulse of 38 time constants and more: every term has fully charged.
        {kft, pulse(R3, T3, 500.0, 1.9), "Zth=0.3, dTj=150.0, Rth_total=0.3, dTj_steady=150.0"},
        {kft, pulse({0.7}, {0.01}, 3.0, 0.38), "Zth=0.7, dTj=2.1, Rth_total=0.7, dTj_steady=2.1"},
        // Six terms.
        {kft, pulse({0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, {1e-05, 0.0001, 0.001, 0.01, 0.1, 1.0}, 100.0, 0.005),
         "Zth=0.0782744152249, dTj=7.82744152249, Rth_total=0.21, dTj_steady=21.0"},
        // Pulse train: worked example and second template.
        {kfp, train(R3, T3, 500.0, 0.002, 0.01),
         "dT_peak=66.4525061197, dT_min=15.5776255331, dT_avg=30.0, ripple=50.8748805866"},
        {kfp, train({0.2, 0.3}, {0.001, 0.1}, 100.0, 0.01, 0.04),
         "dT_peak=28.6586341561, dT_min=6.41514661098, dT_avg=12.5, ripple=22.2434875451"},
        // A pulse just shorter than the period: the ripple nearly vanishes.
        {kfp, train(R3, T3, 500.0, std::nextafter(0.01, 0.0), 0.01),
         "dT_peak=150.0, dT_min=150.0, dT_avg=150.0, ripple=4.54747350886e-13"},
        // The average does not depend on the time constants.
        {kfp, train(R3, {0.5, 0.003, 2.0}, 500.0, 0.002, 0.01),
         "dT_peak=45.2992640408, dT_min=21.6831049745, dT_avg=30.0, ripple=23.6161590662"},
        // A pulse far shorter than every time constant keeps its accuracy.
        {kfp, train({1.0}, {1.0}, 1.0, 1e-12, 2e-12), "dT_peak=0.5, dT_min=0.5, dT_avg=0.5, ripple=5.00044450291e-13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

// The dispatcher hands lists outside the records' bounds to the body as they
// are, so the body's own tests answer, in their order.
TEST(Thermal, Refusals) {
    const char* count = "give 1 to 12 device losses";
    const char* loss = "every device loss must be zero or positive";
    const char* sink_pos = "the thermal resistances and Ta must be a positive number";
    const char* network = "give 1 to 6 thermal resistances and as many time constants";
    const char* resistance = "every thermal resistance must be a positive number";
    const char* constant = "every time constant must be a positive number";
    const char* pulse_pos = "P and tp must be a positive number";
    const char* train_pos = "P, tp and T must be a positive number";
    const char* shorter = "the pulse must be shorter than the period";
    struct Case {
        const char* key;
        Args in;
        const char* message;
    };
    const Case cases[] = {
        // The list first, before any element or resistance is looked at.
        {khs, sink({}, 0.0, 0.2, 0.5, 313.15), count},
        {khs, sink(Vec(13, 1.0), 0.0, 0.2, 0.5, 313.15), count},
        // The elements, in order, before the resistances.
        {khs, sink({20.0, -1.0, 15.0}, 0.0, 0.2, 0.5, 313.15), loss},
        {khs, sink({20.0, nan}, 0.8, 0.2, 0.5, 313.15), loss},
        {khs, sink({inf}, 0.8, 0.2, 0.5, 313.15), loss},
        {khs, sink({-1e-300}, 0.8, 0.2, 0.5, 313.15), loss},
        {khs, sink({20.0}, 0.0, 0.2, 0.5, 313.15), sink_pos},
        {khs, sink({20.0}, 0.8, -0.2, 0.5, 313.15), sink_pos},
        {khs, sink({20.0}, 0.8, 0.2, inf, 313.15), sink_pos},
        {khs, sink({20.0}, 0.8, 0.2, 0.5, 0.0), sink_pos},
        {khs, sink({20.0}, 0.8, 0.2, 0.5, nan), sink_pos},
        // The network: shape, then every resistance, then every time constant.
        {kft, pulse({}, {}, 500.0, 0.01), network},
        {kft, pulse(Vec(7, 0.1), Vec(7, 0.01), 500.0, 0.01), network},
        {kft, pulse({0.1, 0.2}, {0.001}, 500.0, 0.01), network},
        {kft, pulse({0.5, 0.0}, {0.001, -1.0}, 0.0, 0.01), resistance},
        {kft, pulse({0.5, nan}, {0.001, 0.01}, 500.0, 0.01), resistance},
        {kft, pulse({0.5, 0.2}, {0.001, 0.0}, 0.0, 0.01), constant},
        {kft, pulse({0.5}, {inf}, 500.0, 0.01), constant},
        {kft, pulse(R3, T3, 0.0, 0.01), pulse_pos},
        {kft, pulse(R3, T3, 500.0, -0.01), pulse_pos},
        {kft, pulse(R3, T3, 500.0, nan), pulse_pos},
        {kfp, train(Vec(7, 0.1), Vec(7, 0.01), 500.0, 0.002, 0.01), network},
        {kfp, train({0.1}, {0.001, 0.01}, -1.0, 0.002, 0.01), network},
        {kfp, train({0.0}, {0.0}, 500.0, 0.002, 0.01), resistance},
        {kfp, train({0.1}, {-0.001}, 500.0, 0.002, 0.01), constant},
        {kfp, train(R3, T3, 500.0, 0.002, 0.0), train_pos},
        {kfp, train(R3, T3, 500.0, 0.002, inf), train_pos},
        {kfp, train(R3, T3, nan, 0.02, 0.01), train_pos},
        // tp < T is strict.
        {kfp, train(R3, T3, 500.0, 0.01, 0.01), shorter},
        {kfp, train(R3, T3, 500.0, 0.02, 0.01), shorter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// A body called directly with the runtime values of its inputs.
PyResult run_body(const char* key, ValueVec args) {
    const ProcedureRow* row = find_procedure_row(key);
    EXPECT_NE(row, nullptr) << key;
    if (row == nullptr) return err_value("no row");
    return row->body(args);
}

std::string message_of(const PyResult& r) { return r.ok() ? std::string("(no failure)") : r.error().message; }

ValueVec floats(const Vec& xs) {
    ValueVec v;
    for (double x : xs) v.push_back(float_value(x));
    return v;
}

// Values no coerced input can carry reach a body only from a direct caller.
TEST(Thermal, DirectCallerValues) {
    const PyValue f1 = float_value(1.0);
    const PyValue losses = list_value(floats({20.0, 20.0, 15.0}));
    // Only a list is a list of losses: a tuple or a single number is not.
    EXPECT_EQ(message_of(run_body(khs, {tuple_from_vec(floats({20.0})), f1, f1, f1, float_value(300.0)})),
              "give 1 to 12 device losses");
    EXPECT_EQ(message_of(run_body(khs, {float_value(20.0), f1, f1, f1, float_value(300.0)})),
              "give 1 to 12 device losses");
    // A bool or a word among the losses, a bool resistance.
    EXPECT_EQ(message_of(run_body(khs, {list_value({float_value(1.0), bool_value(true)}), f1, f1, f1,
                                        float_value(300.0)})),
              "every device loss must be zero or positive");
    EXPECT_EQ(message_of(run_body(khs, {list_value({str_value("x")}), f1, f1, f1, float_value(300.0)})),
              "every device loss must be zero or positive");
    EXPECT_EQ(message_of(run_body(khs, {losses, bool_value(true), f1, f1, float_value(300.0)})),
              "the thermal resistances and Ta must be a positive number");
    // Whole-number losses and resistances: every sum starts as a float.
    PyResult ints = run_body(khs, {list_value({int_value(20), int_value(15)}), int_value(1), int_value(1),
                                   int_value(1), int_value(300)});
    ASSERT_TRUE(ints.ok()) << message_of(ints);
    EXPECT_EQ(json_write(value_to_json(ints.value())),
              "{\"P_total\":35.0,\"Ts\":335.0,\"Tj\":[375.0,365.0],\"Tj_max\":375.0,\"Tj_max_C\":101.85}");
    // Tuples in place of the network lists.
    const PyValue R = list_value(floats(R3));
    const PyValue tau = list_value(floats(T3));
    EXPECT_EQ(message_of(run_body(kft, {tuple_from_vec(floats(R3)), tau, float_value(500.0), float_value(0.01)})),
              "give 1 to 6 thermal resistances and as many time constants");
    EXPECT_EQ(message_of(run_body(kfp, {R, tuple_from_vec(floats(T3)), float_value(500.0), float_value(0.002),
                                        float_value(0.01)})),
              "give 1 to 6 thermal resistances and as many time constants");
    // The caller's lists are left as they were.
    ASSERT_TRUE(run_body(khs, {losses, f1, f1, f1, float_value(300.0)}).ok());
    ASSERT_TRUE(run_body(kft, {R, tau, float_value(500.0), float_value(0.01)}).ok());
    ASSERT_TRUE(run_body(kfp, {R, tau, float_value(500.0), float_value(0.002), float_value(0.01)}).ok());
    EXPECT_EQ(losses.refcount(), 1u);
    EXPECT_EQ(R.refcount(), 1u);
    EXPECT_EQ(tau.refcount(), 1u);
}

// Lists outside the records' length bounds reach the bodies when the bounds
// are taken off; the engine words the body's refusal with the name.
TEST(Thermal, EngineWordsTheBodyRefusal) {
    Model model = builtin_model();
    for (Procedure& p : model.procedures) {
        for (InputSpec& in : p.inputs) {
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
        {khs, R"({"P": [], "Rjc": "0.8 K/W", "Rcs": "0.2 K/W", "Rsa": "0.5 K/W", "Ta": "40 degC"})",
         "Several power devices on one heat sink: give 1 to 12 device losses."},
        {khs, R"({"P": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "Rjc": "0.8 K/W", "Rcs": "0.2 K/W",
                  "Rsa": "0.5 K/W", "Ta": "40 degC"})",
         "Several power devices on one heat sink: give 1 to 12 device losses."},
        {kft, R"({"R": [1, 1, 1, 1, 1, 1, 1], "tau": [1, 1, 1, 1, 1, 1, 1], "P": "500 W", "tp": "10 ms"})",
         "Transient thermal impedance of a Foster network: give 1 to 6 thermal resistances and as many time "
         "constants."},
        {kfp, R"({"R": [], "tau": [], "P": "500 W", "tp": "2 ms", "T": "10 ms"})",
         "Junction temperature under periodic power pulses: give 1 to 6 thermal resistances and as many time "
         "constants."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs);
        Result<JsonValue> inputs = json_parse(c.inputs);
        ASSERT_TRUE(inputs.ok());
        JsonValue request = json_object();
        json_set(request, "key", json_string(c.key));
        json_set(request, "inputs", inputs.take());
        SolveRequest r = read_solve_request(request);
        SolveAnswer a = solve(model, r.key, r.inputs, r.target);
        EXPECT_EQ(a.outcome, "INVALID_INPUT");
        EXPECT_EQ(a.message, c.message);
    }
}

// When T / tau underflows to zero the divisor 1 - e^(-T/tau) is zero: the
// division fails with ZeroDivision, which is not handled.
TEST(Thermal, UnderflowingPeriodIsNotHandled) {
    NativeOutcome out = run(kfp, train({0.1}, {1e300}, 1.0, 5e-301, 1e-300));
    EXPECT_EQ(out.status, NativeStatus::NotHandled);
    PyResult r = run_body(kfp, {list_value(floats({0.1})), list_value(floats({1e300})), float_value(1.0),
                                float_value(5e-301), float_value(1e-300)});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ErrKind::ZeroDivision);
}

// Each body charges exactly its arithmetic, comparisons and output rounding;
// a run cut short at any point fails with the work limit (and releases what
// it built, as the leak checker sees).
TEST(Thermal, WorkChargedAndCutShort) {
    struct Case {
        const char* name;
        PyResult (*body)();
        uint64_t units;
    };
    const Case cases[] = {
        {"heat sink",
         [] {
             return run_body(khs, {list_value(floats({20.0, 20.0, 15.0})), float_value(0.8), float_value(0.2),
                                   float_value(0.5), float_value(313.15)});
         },
         35},
        {"one pulse",
         [] {
             return run_body(kft, {list_value(floats(R3)), list_value(floats(T3)), float_value(500.0),
                                   float_value(0.01)});
         },
         31},
        {"pulse train",
         [] {
             return run_body(kfp, {list_value(floats(R3)), list_value(floats(T3)), float_value(500.0),
                                   float_value(0.002), float_value(0.01)});
         },
         62},
    };
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        work_cells = WorkCells{};
        ASSERT_TRUE(c.body().ok());
        EXPECT_EQ(work_cells.work_count, c.units);
        for (uint64_t limit = 0; limit < c.units; ++limit) {
            work_cells = WorkCells{};
            work_cells.work_limit = limit;
            PyResult r = c.body();
            ASSERT_FALSE(r.ok()) << limit;
            EXPECT_EQ(r.error().kind, ErrKind::Unsupported) << limit;
            EXPECT_EQ(r.error().message, "work limit") << limit;
        }
    }
    work_cells = saved;
}

}  // namespace
}  // namespace qv
