// Answers, solve's procedure road, the JSON form of answers and the answer cache.
#include "engine.hpp"

#include "coerce.hpp"
#include "figures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace qv;

namespace {

// Non-finite values used for residual rows and for answer members that must be written as null.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A small pack: a copy of the buck record (native), a procedure computed from
// its own expressions, and a few procedures for single behaviours.
constexpr const char* kPack = R"j({
 "kinds": {
  "voltage": {"dim": ["1", "2", "-3", "-1"], "unit": "V"},
  "current": {"dim": ["0", "0", "0", "1"], "unit": "A"},
  "inductance": {"dim": ["1", "2", "-2", "-2"], "unit": "H"},
  "frequency": {"dim": ["0", "0", "-1"], "unit": "Hz"},
  "resistance": {"dim": ["1", "2", "-3", "-2"], "unit": "ohm"},
  "temperature": {"dim": ["0", "0", "0", "0", "1"], "unit": "K"},
  "temperature_difference": {"dim": ["0", "0", "0", "0", "1"], "unit": "K", "difference": true},
  "current_density": {"dim": ["0", "-2", "0", "1"], "unit": "A/m^2"},
  "efficiency": {"dim": [], "unit": "1"}
 },
 "relations": [],
 "procedures": [
  {"key": "pe_buck_ccm", "name": "Buck converter in continuous conduction",
   "method": "D = Vout/Vin; dIL = (Vin - Vout) D/(L fs); IL = Io; IL_max,min = Io +- dIL/2; Iin = D Io",
   "primary": "dIL", "native": true,
   "assumptions": ["0 < Vout < Vin", "continuous conduction (IL_min > 0)"],
   "structured_example": "solve('pe_buck_ccm', Vin='24 V', Vout='5 V', L='2.2e-05 H', fs='200000 Hz', Io='3 A')",
   "inputs": [
    {"symbol": "Vin", "kind": "voltage", "meaning": "input voltage", "type": "number"},
    {"symbol": "Vout", "kind": "voltage", "meaning": "output voltage", "type": "number"},
    {"symbol": "L", "kind": "inductance", "meaning": "inductance", "type": "number"},
    {"symbol": "fs", "kind": "frequency", "meaning": "switching frequency", "type": "number"},
    {"symbol": "Io", "kind": "current", "meaning": "load (output) current", "type": "number"}],
   "outputs": [
    {"symbol": "D", "kind": "number", "meaning": "duty cycle"},
    {"symbol": "dIL", "kind": "current", "meaning": "peak-to-peak inductor ripple"},
    {"symbol": "IL_max", "kind": "current", "meaning": "peak inductor current"},
    {"symbol": "IL_min", "kind": "current", "meaning": "valley inductor current"},
    {"symbol": "ripple_ratio", "kind": "number", "meaning": "ripple ratio dIL/Io"},
    {"symbol": "Iin", "kind": "current", "meaning": "average input current"}]},
  {"key": "t_ohm", "name": "Ohm test", "method": "I = V/R", "primary": "I",
   "structured_example": "solve('t_ohm', V='12 V', R='4 ohm')",
   "inputs": [
    {"symbol": "V", "kind": "voltage", "meaning": "voltage", "type": "number"},
    {"symbol": "R", "kind": "resistance", "meaning": "resistance"},
    {"symbol": "N", "kind": "integer", "meaning": "count", "type": "number", "required": false},
    {"symbol": "D", "kind": "number", "meaning": "ratio", "required": false},
    {"symbol": "T", "kind": "temperature", "meaning": "temperature", "required": false},
    {"symbol": "dT", "kind": "temperature_difference", "meaning": "rise", "required": false},
    {"symbol": "J", "kind": "current_density", "meaning": "density", "required": false},
    {"symbol": "mode", "kind": "number", "meaning": "mode", "type": "choice", "choices": ["a", "b"],
     "required": false},
    {"symbol": "v", "kind": "number", "meaning": "values", "type": "vector", "required": false},
    {"symbol": "eta", "kind": "efficiency", "meaning": "efficiency", "required": false},
    {"symbol": "cnt", "kind": "number", "meaning": "count", "type": "integer", "required": false}],
   "outputs": [
    {"symbol": "I", "kind": "current", "meaning": "current",
     "expr": {"*": [{"s": "V"}, {"^": [{"s": "R"}, {"n": -1}]}]}}],
   "conditions": [{"text": "R > 0", "diff": {"s": "R"}, "op": ">"}],
   "equations": [{"lhs": {"*": [{"s": "I"}, {"s": "R"}]}, "rhs": {"s": "V"}}]},
  {"key": "t_roots", "name": "Roots", "method": "y = exp(x); z = x^0.5", "primary": "y",
   "inputs": [{"symbol": "x", "kind": "number", "meaning": "x"}],
   "outputs": [
    {"symbol": "y", "kind": "number", "meaning": "y", "expr": {"f": "exp", "a": [{"s": "x"}]}},
    {"symbol": "z", "kind": "number", "meaning": "z", "expr": {"^": [{"s": "x"}, {"n": 0.5}]}}],
   "equations": [{"lhs": {"s": "y"}, "rhs": {"n": 1}}]},
  {"key": "t_list", "name": "List test", "method": "m", "primary": "Q", "native": true,
   "inputs": [{"symbol": "v", "kind": "number", "meaning": "values", "type": "vector"},
              {"symbol": "k", "kind": "number", "meaning": "count", "type": "integer"},
              {"symbol": "g", "kind": "number", "meaning": "graph", "type": "edges", "required": false}],
   "outputs": [{"symbol": "S", "kind": "current", "meaning": "sum"}]}
 ]
})j";

// What the fake native hook answers; set by each test.
struct FakeNative {
    // Each field is copied into the NativeOutcome on every call, so a test sets only what it
    // needs.
    NativeStatus status = NativeStatus::Done;
    std::string message;
    std::vector<NativeOutput> outputs;
    double residual = 0.0;
    bool nan_output = false;
    // Overwritten on each hook call; after a solve it holds the coerced inputs of the last native
    // run.
    CoercedInputs seen;
};
// One global shared by all tests; EngineTest::SetUp resets it so one test's settings do not reach
// the next.
FakeNative g_fake;

// Ignores the procedure key; out is reset first so no field from an earlier outcome survives.
void fake_hook(std::string_view, const CoercedInputs& inputs, NativeOutcome& out) {
    g_fake.seen = inputs;
    out = NativeOutcome{};
    out.status = g_fake.status;
    out.message = g_fake.message;
    out.outputs = g_fake.outputs;
    out.residual = g_fake.residual;
    out.nan_output = g_fake.nan_output;
}

const Model& test_model() {
    // Built once, on first use: kPack is loaded and fake_hook installed. A load error throws the
    // loader's message, so each test using the model fails with it. Tests that need a different
    // hook work on a copy.
    static const Model model = [] {
        Result<Model> m = load_model(kPack);
        if (!m.ok()) throw std::runtime_error(m.error().message);
        Model out = m.take();
        out.native_hook = &fake_hook;
        return out;
    }();
    return model;
}

// Keeps the number as its JSON text, so the answer prints "0.208333333333" exactly as given.
NativeOutput out_num(const char* name, const char* text) { return NativeOutput{name, json_number_text(text)}; }

std::vector<NativeOutput> buck_outputs() {
    // The values for kBuckRequest, in the declared output order: D = 5/24 = 0.208333, dIL = (24 -
    // 5) × 0.208333 / (22e-6 × 200e3) = 3.9583/4.4 = 0.89962, IL_max,min = 3 ± 0.44981,
    // ripple_ratio = 0.89962/3, and Iin = 0.208333 × 3 = 0.625.
    return {out_num("D", "0.208333333333"),  out_num("dIL", "0.899621212121"),
            out_num("IL_max", "3.44981060606"), out_num("IL_min", "2.55018939394"),
            out_num("ripple_ratio", "0.299873737374"), out_num("Iin", "0.625")};
}

// Solves a request written as JSON text.
SolveAnswer solve_text(const Model& model, std::string_view request) {
    // Test requests are literal text, so a parse failure means the test itself is wrong and throws
    // instead of producing an answer.
    Result<JsonValue> j = json_parse(request);
    if (!j.ok()) throw std::runtime_error("bad test request");
    // Key, inputs and target come from the request, and solve receives them separately.
    SolveRequest r = read_solve_request(j.value());
    return solve(model, r.key, r.inputs, r.target);
}

std::string answer_text(const SolveAnswer& a) {
    std::string out;
    // write_answer_json appends to out, which starts empty here.
    write_answer_json(a, out);
    return out;
}

// Dereferences without a check, so the key must name a procedure in kPack.
const Procedure& procedure(const char* key) { return *find_capability(test_model().procedures, key); }

class EngineTest : public ::testing::Test {
protected:
    // Runs before every test, so each test starts with a Done status, no outputs and a zero
    // residual.
    void SetUp() override { g_fake = FakeNative{}; }
};

// ---------------------------------------------------------------------------
// Builders
// ---------------------------------------------------------------------------

TEST_F(EngineTest, FailureBuilders) {
    // A bare failure carries only outcome and message, and value and unit are written as null.
    SolveAnswer f = failure_answer("NEEDS_INPUT", "m");
    EXPECT_EQ(answer_text(f), R"({"outcome":"NEEDS_INPUT","message":"m","value":null,"unit":null})");

    // The builder adds its own full stop whatever the message ends with.
    std::vector<SiPair> si{{"Vin", 24.0}};
    // answer_invalid prefixes the procedure name, appends a full stop, sets solved_for from the
    // primary and records the SI pairs.
    SolveAnswer inv = answer_invalid(procedure("pe_buck_ccm"), si, "already ends.");
    EXPECT_EQ(inv.message, "Buck converter in continuous conduction: already ends..");
    EXPECT_EQ(answer_text(inv), R"({"outcome":"INVALID_INPUT","message":"Buck converter in continuous conduction: )"
                                R"(already ends..","value":null,"unit":null,"solved_for":"dIL","si":[["Vin",24.0]]})");

    // The fixed defect answer, with the same outcome and message whatever the request.
    SolveAnswer ie = answer_internal_error();
    EXPECT_EQ(ie.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(ie.message, "Internal error: this is a defect in the engine, not a property of your question. "
                          "Please report it with the question.");

    // The kind name is shown with spaces for underscores, and the example is "3 " followed by the
    // kind's unit.
    InputEntry entry{"Vs", input_text("abc")};
    EXPECT_EQ(answer_unreadable_number(entry, test_model().kinds.at("voltage")).message,
              "cannot read Vs='abc': give a number and a unit of voltage (e.g. '3 V').");
    // A JSON null input prints as None, without quotes.
    InputEntry j{"J", input_json(json_null())};
    EXPECT_EQ(answer_unreadable_number(j, test_model().kinds.at("current_density")).message,
              "cannot read J=None: give a number and a unit of current density (e.g. '3 A/m^2').");
}

TEST_F(EngineTest, KindUnitText) {
    // A unit is given only for a kind that is declared and has one other than "number"; unknown
    // and empty kinds give "".
    const Model& m = test_model();
    EXPECT_EQ(kind_unit_text(m, "number"), "");
    EXPECT_EQ(kind_unit_text(m, "current_density"), "A/m^2");
    EXPECT_EQ(kind_unit_text(m, "unknown_kind"), "");
    EXPECT_EQ(kind_unit_text(m, ""), "");
}

TEST_F(EngineTest, OutputsToItemsUnits) {
    // Every output is kept in the order given, undeclared ones included. The unit comes from the
    // declared output's kind, which is "" for the number kind D and for the undeclared "extra",
    // and "extra" keeps its number text.
    std::vector<NativeOutput> outs{out_num("D", "0.5"), out_num("dIL", "1.0"), out_num("extra", "3")};
    std::vector<AnswerValue> items = outputs_to_items(outs, procedure("pe_buck_ccm"), test_model());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].unit, "");
    EXPECT_EQ(items[1].unit, "A");
    EXPECT_EQ(items[2].name, "extra");
    EXPECT_EQ(items[2].unit, "");  // not declared
    EXPECT_EQ(items[2].value.text, "3");
}

TEST_F(EngineTest, CheckThreshold) {
    struct Row {
        double residual;
        bool solved;
    };
    // A residual of exactly 1e-9 passes and the next value above it fails, as do NaN and infinity.
    const Row rows[] = {{0.0, true}, {1e-9, true}, {1.0000001e-9, false}, {kNaN, false}, {kInf, false}};
    for (const Row& r : rows) {
        std::vector<NativeOutput> outs = buck_outputs();
        SolveAnswer a = answer_solved(procedure("pe_buck_ccm"), outputs_to_items(outs, procedure("pe_buck_ccm"), test_model()),
                                      r.residual, {{"Vin", 24.0}}, test_model());
        SCOPED_TRACE(r.residual);
        // A failed check drops value and values and sets the check message; the descriptive
        // members below stay in place.
        EXPECT_EQ(a.outcome, r.solved ? "SOLVED" : "INTERNAL_ERROR");
        EXPECT_EQ(a.message, r.solved ? "" : "I computed a value but it did not pass the checks, so I am not showing it.");
        EXPECT_EQ(a.value.has_value(), r.solved);
        EXPECT_EQ(a.values.size(), r.solved ? 6u : 0u);
        // Kept whatever the outcome.
        EXPECT_EQ(a.unit, std::optional<std::string>("A"));
        EXPECT_EQ(a.solved_for, std::optional<std::string>("dIL"));
        EXPECT_EQ(a.target, std::optional<std::string>("dIL"));
        EXPECT_EQ(a.si.size(), 1u);
        EXPECT_EQ(a.phrase, "peak-to-peak inductor ripple");
        EXPECT_EQ(a.name, "Buck converter in continuous conduction");
        EXPECT_EQ(a.assumptions.size(), 2u);
        EXPECT_FALSE(a.equation.empty());
    }
}

TEST_F(EngineTest, PrimaryValue) {
    struct Row {
        JsonValue v;
        std::optional<double> expected;
    };
    // The primary's value is set only from a finite JSON number; null, a string, an array and
    // 1e999 give no value, but the outcome stays SOLVED and the item stays in values.
    const Row rows[] = {{json_number_text("2.5"), 2.5},
                        {json_number_text("3"), 3.0},
                        {json_null(), std::nullopt},
                        {json_string("2.5"), std::nullopt},
                        {json_array({json_number_text("1")}), std::nullopt},
                        {json_number_text("1e999"), std::nullopt}};
    for (const Row& r : rows) {
        std::vector<AnswerValue> items{{"dIL", r.v, "A"}};
        SolveAnswer a = answer_solved(procedure("pe_buck_ccm"), items, 0.0, {}, test_model());
        EXPECT_EQ(a.outcome, "SOLVED");
        EXPECT_EQ(a.value, r.expected) << json_write(r.v);
        EXPECT_EQ(a.values.size(), 1u);
    }
    // A primary that names no declared output: phrase and unit empty, unit present.
    SolveAnswer a = answer_solved(procedure("t_list"), {}, 0.0, {}, test_model());
    EXPECT_EQ(a.unit, std::optional<std::string>(""));
    EXPECT_EQ(a.phrase, "");
    EXPECT_EQ(answer_text(a), R"({"outcome":"SOLVED","message":"","value":null,"unit":"","solved_for":"Q",)"
                              R"("target":"Q","name":"List test","equation":"m"})");
}

// ---------------------------------------------------------------------------
// solve: messages of the procedure road
// ---------------------------------------------------------------------------

TEST_F(EngineTest, RequestFailures) {
    struct Row {
        const char* request;
        const char* outcome;
        const char* message;
    };
    // The key is matched with case, as are input names. Missing inputs are listed with their
    // meanings in declared order, followed by the procedure's example. Units are checked against
    // each kind. For the plain "number" kind, a unit, division by zero, inf, null, "" and π are
    // all refused. On t_ohm, vector and integer typed inputs are refused. The integer kind N
    // refuses "2.5" as not whole, and refuses "nan" and "0/0" outright, while "nan/1" reaches the
    // whole-number check. R = 0 breaks the condition R > 0. For t_roots, x = -4 has no real square
    // root, and exp(-1000) ≈ 5e-435 falls below the double range.
    const Row rows[] = {
        {R"({"key":"pe_nope","inputs":{}})", "INVALID_INPUT", "unknown capability 'pe_nope'"},
        {R"({"inputs":{}})", "INVALID_INPUT", "unknown capability ''"},
        {R"({"key":"PE_BUCK_CCM"})", "INVALID_INPUT", "unknown capability 'PE_BUCK_CCM'"},
        {R"({"key":"pe_buck_ccm","inputs":{"Vx":"1 V"}})", "INVALID_INPUT",
         "'Vx' is not an input of pe_buck_ccm. It takes: Vin (input voltage), Vout (output voltage), L (inductance), "
         "fs (switching frequency), Io (load (output) current)."},
        {R"({"key":"pe_buck_ccm","inputs":{"vin":"1 V"}})", "INVALID_INPUT",
         "'vin' is not an input of pe_buck_ccm. It takes: Vin (input voltage), Vout (output voltage), L (inductance), "
         "fs (switching frequency), Io (load (output) current)."},
        {R"({"key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 uH","fs":"200 kHz"}})", "NEEDS_INPUT",
         "pe_buck_ccm needs Io (load (output) current). Example: solve('pe_buck_ccm', Vin='24 V', Vout='5 V', "
         "L='2.2e-05 H', fs='200000 Hz', Io='3 A')."},
        {R"({"key":"pe_buck_ccm","inputs":{"Vout":"5 V","fs":"1 Hz","Io":"1 A"}})", "NEEDS_INPUT",
         "pe_buck_ccm needs Vin, L (input voltage; inductance). Example: solve('pe_buck_ccm', Vin='24 V', "
         "Vout='5 V', L='2.2e-05 H', fs='200000 Hz', Io='3 A')."},
        // A name that is no input is reported before missing inputs; the first
        // failing entry decides.
        {R"({"key":"pe_buck_ccm","inputs":{"Vin":"24 V","zz":"1"}})", "INVALID_INPUT",
         "'zz' is not an input of pe_buck_ccm. It takes: Vin (input voltage), Vout (output voltage), L (inductance), "
         "fs (switching frequency), Io (load (output) current)."},
        {R"({"key":"pe_buck_ccm","inputs":{"Vin":"24 A","zz":"1"}})", "INVALID_INPUT",
         "Vin is a voltage: its unit must be like V, not 'A'."},
        {R"({"key":"t_ohm","inputs":{"V":"abc"}})", "INVALID_INPUT",
         "cannot read V='abc': give a number and a unit of voltage (e.g. '3 V')."},
        {R"({"key":"t_ohm","inputs":{"V":"3 furlongs"}})", "INVALID_INPUT",
         "cannot read V='3 furlongs': give a number and a unit of voltage (e.g. '3 V')."},
        {R"({"key":"t_ohm","inputs":{"V":[1,2]}})", "INVALID_INPUT",
         "cannot read V=[1, 2]: give a number and a unit of voltage (e.g. '3 V')."},
        {R"({"key":"t_ohm","inputs":{"J":"2 A/m"}})", "INVALID_INPUT",
         "J is a current density: its unit must be like A/m^2, not 'A/m'."},
        {R"({"key":"t_ohm","inputs":{"D":"x"}})", "INVALID_INPUT", "D='x' is not a number."},
        {R"({"key":"t_ohm","inputs":{"D":"1/0"}})", "INVALID_INPUT", "D='1/0' is not a number."},
        {R"({"key":"t_ohm","inputs":{"D":"1/-0"}})", "INVALID_INPUT", "D='1/-0' is not a number."},
        {R"({"key":"t_ohm","inputs":{"D":"0.5 V"}})", "INVALID_INPUT", "D='0.5 V' is not a number."},
        {R"({"key":"t_ohm","inputs":{"D":null}})", "INVALID_INPUT", "D=None is not a number."},
        {R"({"key":"t_ohm","inputs":{"D":""}})", "INVALID_INPUT", "D='' is not a number."},
        {R"({"key":"t_ohm","inputs":{"D":"inf"}})", "INVALID_INPUT", "D='inf' is not a number."},
        {R"({"key":"t_ohm","inputs":{"D":"1/x"}})", "INVALID_INPUT", "D='1/x' is not a number."},
        {R"({"key":"t_ohm","inputs":{"D":"2π"}})", "INVALID_INPUT", "D='2π' is not a number."},
        {R"({"key":"t_ohm","inputs":{"v":[1,2]}})", "INVALID_INPUT",
         "v: a vector input is not supported by this build."},
        {R"({"key":"t_ohm","inputs":{"V":"1 V","R":"1 ohm","N":"2.5"}})", "INVALID_INPUT",
         "Ohm test: N must be a whole number."},
        {R"({"key":"t_ohm","inputs":{"V":"1 V","R":"1 ohm","N":"nan"}})", "INVALID_INPUT",
         "N='nan' is not a number."},
        {R"({"key":"t_ohm","inputs":{"V":"1 V","R":"1 ohm","N":"0/0"}})", "INVALID_INPUT",
         "N='0/0' is not a number."},
        {R"({"key":"t_ohm","inputs":{"V":"1 V","R":"1 ohm","N":"nan/1"}})", "INVALID_INPUT",
         "Ohm test: N must be a whole number."},
        {R"({"key":"t_ohm","inputs":{"V":"1 V","R":"0 ohm"}})", "INVALID_INPUT",
         "Ohm test: the condition R > 0 does not hold for these inputs."},
        {R"({"key":"t_ohm","inputs":{"V":"1 V","R":"nan ohm"}})", "INVALID_INPUT",
         "cannot read R='nan ohm': give a number and a unit of resistance (e.g. '3 ohm')."},
        {R"({"key":"t_roots","inputs":{"x":-4}})", "INVALID_INPUT", "Roots: z has no real value for these inputs."},
        // The builder adds its own full stop after the sentence's.
        {R"({"key":"t_roots","inputs":{"x":-1000}})", "INVALID_INPUT",
         "Roots: with these inputs, y comes out at about 1e-435, smaller than the smallest number this program can "
         "represent (about 1e-308): it is effectively zero.."},
        {R"({"key":"t_list","inputs":{"v":5,"k":1}})", "INVALID_INPUT", "v: expected a vector, got 5."},
        // The article follows the word's first sound.
        {R"({"key":"pe_buck_ccm","inputs":{"L":"22 uF"}})", "INVALID_INPUT",
         "L is an inductance: its unit must be like H, not 'uF'."},
        {R"({"key":"t_ohm","inputs":{"eta":"5 V"}})", "INVALID_INPUT",
         "eta is an efficiency: its unit must be like 1, not 'V'."},
        {R"({"key":"t_ohm","inputs":{"cnt":2}})", "INVALID_INPUT",
         "cnt: an integer input is not supported by this build."},
        {R"({"key":"t_list","inputs":{"v":[1],"k":1,"g":5}})", "INVALID_INPUT", "g: expected an edges, got 5."},
    };
    // Each row is checked on its own, with the request printed on a mismatch.
    for (const Row& r : rows) {
        SolveAnswer a = solve_text(test_model(), r.request);
        EXPECT_EQ(a.outcome, r.outcome) << r.request;
        EXPECT_EQ(a.message, r.message) << r.request;
    }
}

TEST_F(EngineTest, CoercionMessageGetsFullStop) {
    // A choice coercion message passes through solve unchanged except for one appended full stop.
    SolveAnswer a = solve_text(test_model(), R"({"key":"t_ohm","inputs":{"mode":"zzz"}})");
    EXPECT_EQ(a.outcome, "INVALID_INPUT");
    // rfind with position 0 checks that the message begins with "mode: ".
    EXPECT_EQ(a.message.rfind("mode: ", 0), 0u) << a.message;
    ASSERT_GE(a.message.size(), 2u);
    EXPECT_EQ(a.message.back(), '.');
    EXPECT_NE(a.message[a.message.size() - 2], '.');
}

TEST_F(EngineTest, NumberInputsToSi) {
    struct Row {
        const char* input;  // one JSON member
        const char* name;
        double si;
    };
    // Each row adds one member to a valid t_ohm request and checks its SI value exactly. kV scales
    // by 1000, degC adds 273.15 for a temperature but not for a temperature difference, and bare
    // numbers are taken for a voltage. Booleans give 1 and 0, "-inf/2" stays infinite, and spaces
    // between digits are dropped ("1 2" gives 12).
    const Row rows[] = {
        {R"("V":"230 V")", "V", 230.0},      {R"("V":"0.23 kV")", "V", 230.0},
        {R"("V":230)", "V", 230.0},          {R"("V":"230")", "V", 230.0},
        {R"("V":2.5e2)", "V", 250.0},        {R"("T":"25 degC")", "T", 298.15},
        {R"("dT":"5 degC")", "dT", 5.0},     {R"("T":"300 K")", "T", 300.0},
        {R"("D":"0.5")", "D", 0.5},          {R"("D":"1/2")", "D", 0.5},
        {R"("D":"1 / 4")", "D", 0.25},       {R"("D":"2e-3")", "D", 0.002},
        {R"("D":true)", "D", 1.0},           {R"("D":false)", "D", 0.0},
        {R"("D":7)", "D", 7.0},              {R"("D":"-inf/2")", "D", -kInf},
        {R"("D":"1E3")", "D", 1000.0},       {R"("D":"\u00a01\u20002")", "D", 12.0},
        // A percentage is its written digits over 100, rounded once.
        {R"("eta":"0.7 %")", "eta", 0.007},  {R"("eta":"95%")", "eta", 0.95},
        {R"("eta":"1.5e1 %")", "eta", 0.15}, {R"("eta":"0.5")", "eta", 0.5},
    };
    for (const Row& r : rows) {
        // V and R stay valid, so the added member is the only thing that can fail the solve.
        std::string request = std::string(R"({"key":"t_ohm","inputs":{"V":"1 V","R":"2 ohm",)") + r.input + "}}";
        SolveAnswer a = solve_text(test_model(), request);
        EXPECT_EQ(a.outcome, "SOLVED") << request << " " << a.message;
        const SiPair* found = nullptr;
        // Scans the whole list, so the last pair with that name is the one checked.
        for (const SiPair& p : a.si) {
            if (p.name == r.name) found = &p;
        }
        ASSERT_NE(found, nullptr) << request;
        EXPECT_EQ(found->value, r.si) << request;
    }
    // Infinities are whole numbers.
    SolveAnswer inf = solve_text(test_model(), R"({"key":"t_ohm","inputs":{"V":"1 V","R":"1 ohm","N":"inf/1"}})");
    EXPECT_EQ(inf.outcome, "SOLVED") << inf.message;
}

TEST_F(EngineTest, RepeatedInputKeepsFirstPosition) {
    // Inputs given as a list of pairs can repeat a name: the later value 4 ohm wins but keeps R's
    // first position, so si is R then V and I = 1/4 = 0.25.
    SolveAnswer a = solve_text(test_model(), R"({"key":"t_ohm","inputs":[["R","2 ohm"],["V","1 V"],["R","4 ohm"]]})");
    ASSERT_EQ(a.outcome, "SOLVED") << a.message;
    ASSERT_EQ(a.si.size(), 2u);
    EXPECT_EQ(a.si[0].name, "R");
    EXPECT_EQ(a.si[0].value, 4.0);
    EXPECT_EQ(a.si[1].name, "V");
    EXPECT_EQ(a.value, std::optional<double>(0.25));
}

TEST_F(EngineTest, ExpressionRoad) {
    // The target "V" names an input, not an output, so the answer is solved for the primary I =
    // 12/4 = 3 and reports "I" as its target.
    SolveAnswer a = solve_text(test_model(), R"({"key":"t_ohm","inputs":{"V":"12 V","R":"4 ohm"},"target":"V"})");
    EXPECT_EQ(answer_text(a), R"({"outcome":"SOLVED","message":"","value":3.0,"unit":"A","solved_for":"I",)"
                              R"("si":[["V",12.0],["R",4.0]],"values":[["I",3.0,"A"]],"target":"I","phrase":"current",)"
                              R"("name":"Ohm test","equation":"I = V/R"})");
    // The equation check: y = exp(x) is checked against y = 1, so only x = 0 passes.
    EXPECT_EQ(solve_text(test_model(), R"({"key":"t_roots","inputs":{"x":0}})").outcome, "SOLVED");
    // With x = 1, y = e does not satisfy y = 1, so the residual check fails and values are
    // emptied.
    SolveAnswer off = solve_text(test_model(), R"({"key":"t_roots","inputs":{"x":1}})");
    EXPECT_EQ(off.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(off.message, "I computed a value but it did not pass the checks, so I am not showing it.");
    EXPECT_TRUE(off.values.empty());
    // Non-finite outputs are defects of the procedure.
    EXPECT_EQ(solve_text(test_model(), R"({"key":"t_roots","inputs":{"x":1000}})").outcome, "INTERNAL_ERROR");
}

// ---------------------------------------------------------------------------
// solve: the native hook
// ---------------------------------------------------------------------------

constexpr const char* kBuckRequest =
    R"({"key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"}})";

TEST_F(EngineTest, NativeSolvedAnswerJson) {
    // The full JSON of a native solve: the primary dIL is the value, values follow the hook's
    // order with units from the declared kinds, and si follows the declared inputs, converted to
    // SI (22 uH gives 2.2e-05, 200 kHz gives 200000).
    g_fake.outputs = buck_outputs();
    SolveAnswer a = solve_text(test_model(), kBuckRequest);
    EXPECT_EQ(answer_text(a),
              R"({"outcome":"SOLVED","message":"","value":0.899621212121,"unit":"A","solved_for":"dIL",)"
              R"("si":[["Vin",24.0],["Vout",5.0],["L",2.2e-05],["fs",200000.0],["Io",3.0]],)"
              R"("values":[["D",0.208333333333,""],["dIL",0.899621212121,"A"],["IL_max",3.44981060606,"A"],)"
              R"(["IL_min",2.55018939394,"A"],["ripple_ratio",0.299873737374,""],["Iin",0.625,"A"]],)"
              R"("target":"dIL","phrase":"peak-to-peak inductor ripple",)"
              R"j("assumptions":["0 < Vout < Vin","continuous conduction (IL_min > 0)"],)j"
              R"("name":"Buck converter in continuous conduction",)"
              R"("equation":"D = Vout/Vin; dIL = (Vin - Vout) D/(L fs); IL = Io; IL_max,min = Io +- dIL/2; Iin = D Io"})");
    // The hook receives SI numbers.
    ASSERT_EQ(g_fake.seen.size(), 5u);
    // Number inputs reach the hook tagged Number and already in SI.
    EXPECT_EQ(g_fake.seen.at("L").tag, CoercedTag::Number);
    EXPECT_EQ(g_fake.seen.at("L").number, 2.2e-05);
    EXPECT_EQ(g_fake.seen.at("fs").number, 200000.0);
}

TEST_F(EngineTest, NativeOutcomes) {
    // A Failed status becomes INVALID_INPUT, with the hook's message prefixed by the procedure
    // name and ended with a full stop; the SI pairs are kept.
    g_fake.status = NativeStatus::Failed;
    g_fake.message = "a buck converter needs Vout < Vin";
    SolveAnswer failed = solve_text(test_model(), kBuckRequest);
    EXPECT_EQ(failed.outcome, "INVALID_INPUT");
    EXPECT_EQ(failed.message, "Buck converter in continuous conduction: a buck converter needs Vout < Vin.");
    EXPECT_EQ(failed.si.size(), 5u);

    // NotHandled is treated as a defect: the fixed message, no SI pairs and only the four base
    // members in the JSON.
    g_fake.status = NativeStatus::NotHandled;
    SolveAnswer not_handled = solve_text(test_model(), kBuckRequest);
    EXPECT_EQ(not_handled.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(not_handled.message, std::string(k_defect_message));
    EXPECT_TRUE(not_handled.si.empty());
    EXPECT_EQ(answer_text(not_handled), R"({"outcome":"INTERNAL_ERROR","message":"Internal error: this is a defect )"
                                        R"(in the engine, not a property of your question. Please report it with )"
                                        R"(the question.","value":null,"unit":null})");

    // A model without a hook cannot run native procedures.
    Model no_hook = test_model();
    no_hook.native_hook = nullptr;
    EXPECT_EQ(solve_text(no_hook, kBuckRequest).outcome, "INTERNAL_ERROR");

    // The coercion road hands the hook coerced values.
    g_fake = FakeNative{};
    // t_list is native with vector and integer inputs; none of them is a plain number, so si is
    // empty, while the hook still receives the values tagged Vector and Integer.
    SolveAnswer list = solve_text(test_model(), R"({"key":"t_list","inputs":{"v":"[1, 2]","k":3}})");
    EXPECT_EQ(list.outcome, "SOLVED");
    EXPECT_TRUE(list.si.empty());
    EXPECT_EQ(g_fake.seen.at("v").tag, CoercedTag::Vector);
    EXPECT_EQ(g_fake.seen.at("k").tag, CoercedTag::Integer);
}

// An output that is NaN in both runs compares as NaN, which never raises the
// residual: it must not come out as a SOLVED answer with a null value.
TEST_F(EngineTest, NanOutputIsNotSolved) {
    g_fake.outputs = buck_outputs();
    // Index 2 is IL_max in buck_outputs; it becomes null while the hook reports a NaN output.
    g_fake.outputs[2].value = json_null();
    g_fake.nan_output = true;
    SolveAnswer a = solve_text(test_model(), kBuckRequest);
    EXPECT_EQ(a.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(a.message, "I computed a value but it did not pass the checks, so I am not showing it.");
    EXPECT_TRUE(a.values.empty());
    // A None output (no NaN) stays SOLVED.
    g_fake.nan_output = false;
    EXPECT_EQ(solve_text(test_model(), kBuckRequest).outcome, "SOLVED");
}

// ---------------------------------------------------------------------------
// JSON form
// ---------------------------------------------------------------------------

TEST_F(EngineTest, AnswerJsonMembers) {
    // Starts from a bare answer and fills in members by hand. Non-finite numbers in value and si
    // are written as null, text is escaped, and a values entry may hold any JSON value, written as
    // it is.
    SolveAnswer a = failure_answer("SOLVED", "");
    a.value = kNaN;
    a.unit = "say \"hi\"\n";
    a.si = {{"x", kNaN}, {"y", -kInf}, {"z", 1e-5}};
    a.values = {{"w", json_object({{"re", json_number_text("1")}}), ""}};
    EXPECT_EQ(answer_text(a), R"({"outcome":"SOLVED","message":"","value":null,"unit":"say \"hi\"\n",)"
                              R"("si":[["x",null],["y",null],["z",1e-05]],"values":[["w",{"re":1},""]]})");
}

// ---------------------------------------------------------------------------
// Figure cache key and the answer cache
// ---------------------------------------------------------------------------

std::string key_of(const char* request) { return figure_cache_key(json_parse(request).take()); }

TEST_F(EngineTest, FigureCacheKey) {
    // The key is the compact JSON array [key, inputs, target], with inputs written as given. A
    // missing target and a null target give the same key, 24 and 24.0 give different keys, and
    // member order matters. A request that is not an object gives three nulls.
    EXPECT_EQ(key_of(R"({"key": "pe_buck_ccm", "inputs": {"Vin": "24 V", "Io": "3 A"}})"),
              R"(["pe_buck_ccm",{"Vin":"24 V","Io":"3 A"},null])");
    EXPECT_EQ(key_of(R"({"key":"k","inputs":{},"target":null})"), key_of(R"({"key":"k","inputs":{}})"));
    EXPECT_NE(key_of(R"({"key":"k","inputs":{"a":24}})"), key_of(R"({"key":"k","inputs":{"a":24.0}})"));
    EXPECT_NE(key_of(R"({"key":"k","inputs":{"a":1,"b":2}})"), key_of(R"({"key":"k","inputs":{"b":2,"a":1}})"));
    EXPECT_EQ(key_of("[1]"), "[null,null,null]");
}

TEST_F(EngineTest, AnswerCache) {
    // other differs from request only in its inputs, so any match it finds would be a wrong hit.
    JsonValue request = json_parse(kBuckRequest).take();
    JsonValue other = json_parse(R"({"key":"pe_buck_ccm","inputs":{"Vin":"24.0 V"}})").take();
    g_fake.outputs = buck_outputs();
    SolveAnswer solved = solve_text(test_model(), kBuckRequest);
    ASSERT_EQ(solved.outcome, "SOLVED");

    // Stores the SOLVED answer together with its request and a cost of 1234, which recall returns
    // unchanged.
    remember_answer(solved, request, 1234);
    std::optional<RecalledAnswer> hit = recall_answer(request);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->cost, 1234u);
    EXPECT_EQ(answer_text(hit->answer), answer_text(solved));
    EXPECT_TRUE(recall_answer(request).has_value());  // recall leaves the entry
    EXPECT_FALSE(recall_answer(other).has_value());

    // The slot is per thread.
    bool seen_elsewhere = true;
    // A new thread starts with an empty slot, whatever the calling thread stored.
    std::thread([&] { seen_elsewhere = recall_answer(request).has_value(); }).join();
    EXPECT_FALSE(seen_elsewhere);

    // Any other outcome empties the slot.
    remember_answer(answer_internal_error(), other, 5);
    EXPECT_FALSE(recall_answer(request).has_value());
    EXPECT_FALSE(recall_answer(other).has_value());

    // The slot holds a copy, not the caller's answer.
    SolveAnswer changing = clone_answer(solved);
    // The slot keeps its own copy, so later changes to changing do not reach what recall returns.
    remember_answer(changing, request, 1);
    changing.values.clear();
    changing.name = "changed";
    EXPECT_EQ(answer_text(recall_answer(request)->answer), answer_text(solved));
}

}  // namespace
