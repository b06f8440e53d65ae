/*
 * Tests the formula layer of the engine: symbol lookup by name, kind, role, label or description,
 * and solve_for_target's outcome for each kind of form. It also covers the residual admissibility
 * bound, the sentences that explain failed solves and lost precision, and whole solves written as
 * answer JSON. Each test builds a small model with pack, which wraps its relations in a fixed set
 * of kinds and loads the text with load_model. pick_relation gives a relation y over k, and inputs
 * and solve_json turn name and text pairs into InputEntry lists and answer JSON.
 */
#include "engine.hpp"
#include "formula.hpp"
#include "pack.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace qv;

namespace {

// A pack of small relations; `relations` is the JSON array's content, its
// form objects written without their (unread) term lists.
Model pack(std::string relations, const std::string& labels = "{}") {
    // Each {"form": object gains empty terms and bounded_terms lists before loading. The search
    // resumes past the rewritten spot, and the inserted text holds no {"form": of its own, so each
    // form object is rewritten once.
    const std::string bare = "{\"form\": ";
    for (std::size_t at = relations.find(bare); at != std::string::npos; at = relations.find(bare, at + 40)) {
        relations.replace(at, bare.size(), "{\"terms\": [], \"bounded_terms\": [], \"form\": ");
    }
    // Kinds carry a list of dimension exponents and a unit. temperature_difference is marked as a
    // difference, which the defaults test shows decides whether a degC value gets the 273.15
    // offset.
    const std::string text = R"({"kinds": {
        "voltage": {"dim": ["1", "2", "-3", "-1"], "unit": "V"},
        "output_voltage": {"dim": ["1", "2", "-3", "-1"], "unit": "V"},
        "current": {"dim": ["0", "0", "0", "1"], "unit": "A"},
        "ratio": {"dim": [], "unit": "1"},
        "temperature": {"dim": ["0", "0", "0", "0", "1"], "unit": "K"},
        "temperature_difference": {"dim": ["0", "0", "0", "0", "1"], "unit": "K", "difference": true}},
      "labels": )" + labels + R"(, "relations": [)" + relations + "]}";
    auto m = load_model(text);
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().message);
    return m.take();
}

// A relation y = <forms> with one more symbol k, no residual terms.
std::string pick_relation(const std::string& y_forms, const std::string& y_sign = "any") {
    // y has the given forms and sign, k is a plain ratio, and there are no residual terms to
    // check.
    return R"({"key": "pick", "name": "Pick", "lhs": "y", "order": ["y", "k"], "dimensions_consistent": true,
      "symbols": {"y": {"kind": "ratio", "sign": ")" + y_sign + R"("}, "k": {"kind": "ratio"}},
      "forms": {"y": [)" + y_forms + R"(]}, "residual_terms": [], "residual_bounded": []})";
}

std::vector<InputEntry> inputs(std::initializer_list<std::pair<const char*, const char*>> items) {
    std::vector<InputEntry> out;
    // Every value is passed as text, so units are parsed as they would be for entered inputs.
    for (const auto& [name, text] : items) out.push_back({name, input_text(text)});
    return out;
}

std::string solve_json(const Model& m, const char* key, std::initializer_list<std::pair<const char*, const char*>> in,
                       std::optional<std::string> target = std::nullopt) {
    std::string out;
    write_answer_json(solve(m, key, inputs(in), target), out);
    return out;
}

}  // namespace

TEST(ResolveSymbol, RulesInOrder) {
    const Model m = pack(R"({"key": "r", "order": ["Vp", "Vo", "Va", "Vb", "X"],
      "symbols": {"Vp": {"kind": "voltage", "role": "peak"}, "Vo": {"kind": "output_voltage", "desc": "Output Voltage"},
                  "Va": {"kind": "voltage"}, "Vb": {"kind": "voltage", "role": "rms"},
                  "X": {"kind": "current", "desc": "Vp"}},
      "forms": {}, "residual_terms": [], "residual_bounded": []})",
                         R"({"peak voltage": ["voltage", "peak"], "line voltage": ["voltage", "line"]})");
    const auto& s = m.formulas[0].symbols;
    // A kind/role text must match both parts. An empty role after the slash picks Va, the voltage
    // without a role.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Vp", "Vp"},                   // the name wins over X's description
        {"voltage/peak", "Vp"},
        {"voltage/", "Va"},
        {" voltage/peak", std::nullopt},  // read as written
        {" Output_Voltage ", "Vo"},     // kind words
        {"peak voltage", "Vp"},         // label: kind and role
        {"line voltage", std::nullopt}, // label: three of the kind, none of the role
        {"output voltage", "Vo"},
        {"vp", "X"},                    // description, lower-cased
        {"nothing", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(resolve_symbol(s, m, text), want) << text;
}

TEST(SolveForTarget, FormsAndOutcomes) {
    struct Case {
        std::string forms;
        double k;
        OutcomeVariant variant;
        std::vector<double> values;
    };
    // The forms y = 2 and y = k agree when k is within a small tolerance of 2 (2.0000001), and
    // give two answers at 2.01. A complex constant counts as real when its imaginary part is 1e-10
    // but not when it is 1e-8. An unknown symbol gives no value, 1e-320 and 10^400 are out of
    // range, and k − 1 with k = 1 + 1e-15 is still a value.
    const Case cases[] = {
        {R"({"form": {"n": 2}}, {"form": {"s": "k"}})", 2.0000001, OutcomeVariant::Value, {}},
        {R"({"form": {"n": 2}}, {"form": {"s": "k"}})", 2.01, OutcomeVariant::Ambiguous, {2.0, 2.01}},
        {R"({"form": {"c": [1, 1e-8]}})", 0.0, OutcomeVariant::NoValue, {}},
        {R"({"form": {"c": [1, 1e-10]}})", 0.0, OutcomeVariant::Value, {}},
        {R"({"form": {"s": "nope"}})", 0.0, OutcomeVariant::NoValue, {}},
        {R"({"form": {"n": 1e-320}})", 0.0, OutcomeVariant::OutOfRange, {}},
        {R"({"form": {"^": [{"n": 10}, {"n": 400}]}})", 0.0, OutcomeVariant::OutOfRange, {}},
        {R"({"form": {"+": [{"s": "k"}, {"n": -1}]}})", 1.0 + 1e-15, OutcomeVariant::Value, {}},
    };
    for (const Case& c : cases) {
        const Model m = pack(pick_relation(c.forms));
        const SolveOutcome out = solve_for_target(m.formulas[0], "y", {{"k", c.k}});
        EXPECT_EQ(out.variant, c.variant) << c.forms << " k=" << c.k;
        if (c.variant == OutcomeVariant::Ambiguous) EXPECT_EQ(out.values, c.values);
    }
    // 1 + 1e-10 i: the imaginary part is dropped.
    const Model m = pack(pick_relation(R"({"form": {"c": [1, 1e-10]}})"));
    EXPECT_EQ(solve_for_target(m.formulas[0], "y", {{"k", 0.0}}).value, 1.0);
    // (1 + 2^-52) - 1 is within its own error bound of zero: answered 0
    // with that error.
    const double next_to_one = std::nextafter(1.0, 2.0);
    const Model cancel = pack(pick_relation(R"({"form": {"+": [{"s": "k"}, {"n": -1}]}})"));
    const SolveOutcome lost = solve_for_target(cancel.formulas[0], "y", {{"k", next_to_one}});
    EXPECT_EQ(lost.value, 0.0);
    EXPECT_GT(lost.error, 0.0);
    // ... which a positive target refuses.
    const Model positive = pack(pick_relation(R"({"form": {"+": [{"s": "k"}, {"n": -1}]}})", "positive"));
    const SolveOutcome refused = solve_for_target(positive.formulas[0], "y", {{"k", next_to_one}});
    EXPECT_EQ(refused.variant, OutcomeVariant::Rejected);
    // The refused 0 is reported in values, which explain_solve_failure quotes for a Rejected
    // outcome.
    EXPECT_EQ(refused.values, std::vector<double>{0.0});
}

TEST(SolveForTarget, SignOfKnownValues) {
    const Model m = pack(R"({"key": "s", "order": ["y", "k"],
      "symbols": {"y": {"kind": "ratio"}, "k": {"kind": "ratio", "sign": "positive"}},
      "forms": {"y": [{"form": {"s": "k"}}]}, "residual_terms": [], "residual_bounded": []})");
    // Zero, negative zero and -1 all violate positive, and the outcome names the input k. A NaN is
    // not reported as a sign violation, and solving for k fails because the relation has forms for
    // y only.
    for (double k : {0.0, -0.0, -1.0}) {
        const SolveOutcome out = solve_for_target(m.formulas[0], "y", {{"k", k}});
        EXPECT_EQ(out.variant, OutcomeVariant::SignViolation) << k;
        EXPECT_EQ(out.name, "k");
    }
    EXPECT_NE(solve_for_target(m.formulas[0], "y", {{"k", std::nan("")}}).variant, OutcomeVariant::SignViolation);
    EXPECT_EQ(solve_for_target(m.formulas[0], "k", {{"y", 1.0}}).variant, OutcomeVariant::NoValue);
}

TEST(FormulaResidual, AdmissibleBoundary) {
    // The bound is met exactly at 4e-9 against 1e-9 and missed a hundred-millionth above it. A
    // zero second value still admits 1e-9, and a NaN residual is not admissible.
    EXPECT_TRUE(admissible({4e-9, 1e-9}));
    EXPECT_FALSE(admissible({4.0000001e-9, 1e-9}));
    EXPECT_TRUE(admissible({1e-9, 0.0}));
    EXPECT_FALSE(admissible({std::nan(""), 1.0}));
}

TEST(ExplainSolveFailure, Sentences) {
    const Model m = pack(R"({"key": "f", "order": ["Vo", "D", "Vx"],
      "symbols": {"Vo": {"kind": "voltage", "desc": "output voltage", "sign": "nonnegative"},
                  "D": {"kind": "ratio", "sign": "positive"}, "Vx": {"kind": "output_voltage"}},
      "forms": {}, "residual_terms": [], "residual_bounded": []})");
    const auto& s = m.formulas[0].symbols;
    // display holds the texts that inputs were entered as, so Vo's -5 V is quoted in the sign
    // message.
    const std::unordered_map<std::string, std::string> display{{"Vo", "-5 V"}};
    // Builds an outcome of one variant. sign is -1 in every case, which shows in the
    // ImpossibleMagnitude text as -1e400.
    auto text = [&](OutcomeVariant v, std::string name, double value = 0, double exponent = 0,
                    std::vector<double> values = {}) {
        SolveOutcome o;
        o.variant = v;
        o.name = std::move(name);
        o.value = value;
        o.exponent = exponent;
        o.sign = -1.0;
        o.values = std::move(values);
        return explain_solve_failure(s, m, o, display);
    };
    // Symbols without desc are named by their kind, with the underscore of output_voltage read as
    // a blank. Values are cut to four significant digits (-3.14159 to -3.142). Exponents are shown
    // as whole powers: -319.7 as 1e-320, 350.2 as 1e350, 400.5 as 1e400.
    EXPECT_EQ(text(OutcomeVariant::Rejected, "Vo", 0, 0, {-3.14159}),
              "with these inputs, output voltage (Vo) would come out as -3.142 V, which is impossible: it must be zero "
              "or more. These inputs cannot all hold at once: check each value and its unit.");
    EXPECT_EQ(text(OutcomeVariant::SignViolation, "Vo", -5),
              "output voltage (Vo) must be zero or more, but it was given as -5 V. Check this input.");
    EXPECT_EQ(text(OutcomeVariant::SignViolation, "D", 0),
              "ratio (D) must be greater than zero, but it was given as 0. Check this input.");
    EXPECT_EQ(text(OutcomeVariant::OutOfRange, "Vx", 0, -319.7),
              "with these inputs, output voltage (Vx) comes out at about 1e-320 V, smaller than the smallest number "
              "this program can represent (about 1e-308): it is effectively zero.");
    EXPECT_EQ(text(OutcomeVariant::OutOfRange, "D", 0, 350.2),
              "with these inputs, ratio (D) comes out at about 1e350, larger than the largest number this program can "
              "represent (about 1e308).");
    EXPECT_EQ(text(OutcomeVariant::Ambiguous, "D", 0, 0, {2.0, 2.01}),
              "these inputs allow 2 values of ratio (D): 2, 2.01. The formula alone cannot choose between them; use a "
              "capability or a condition that tells them apart.");
    EXPECT_EQ(text(OutcomeVariant::ImpossibleMagnitude, "D", 0, 400.5),
              "with these inputs, ratio (D) would come out at about -1e400, which is impossible: it must be greater "
              "than zero. These inputs cannot all hold at once: check each value and its unit.");
}

TEST(CancellationMessage, Thresholds) {
    // An error of 1e-5 on 1.0 gives no message, and a NaN error gives none either. An error of
    // 0.005 on 1.23456 leaves about 2 certain digits, so the value is shown as 1.2 with its unit.
    // At 0.02, or with an infinite error, the short text without a value is given whatever the
    // unit.
    EXPECT_FALSE(cancellation_message("F", "d", "x", "V", 1.0, 1e-5).has_value());
    EXPECT_FALSE(cancellation_message("F", "d", "x", "V", 1.0, std::nan("")).has_value());
    EXPECT_EQ(cancellation_message("F", "gap", "x", "V", 1.23456, 0.005),
              "F: with these inputs only about 2 significant digits of gap (x) are certain (nearly equal quantities "
              "cancel in the formula): gap \u2248 1.2 V. Give the inputs with more significant digits, or check that "
              "they are not almost equal by mistake.");
    const std::string short_message =
        "F: with these inputs gap (x) cannot be computed reliably: nearly equal quantities cancel in the formula. "
        "Give the inputs with more significant digits, or check that they are not almost equal by mistake.";
    EXPECT_EQ(cancellation_message("F", "gap", "x", "1", 1.0, 0.02), short_message);
    EXPECT_EQ(cancellation_message("F", "gap", "x", "", 1.0, std::numeric_limits<double>::infinity()), short_message);
}

TEST(FormulaRoad, OhmsLaw) {
    const Model m = pack(R"({"key": "ohms_law", "name": "Ohm's law", "equation": "V = I*R", "lhs": "V",
      "order": ["V", "I", "R"], "dimensions_consistent": true,
      "symbols": {"V": {"kind": "voltage"}, "I": {"kind": "current"}, "R": {"kind": "ratio"}},
      "forms": {"V": [{"form": {"*": [{"s": "I"}, {"s": "R"}]}}]},
      "residual_terms": [{"s": "V"}, {"*": [{"n": -1}, {"s": "I"}, {"s": "R"}]}], "residual_bounded": []})");
    EXPECT_EQ(solve_json(m, "ohms_law", {{"I", "2 A"}, {"R", "5"}, {"I", "3 A"}}),
              R"({"outcome":"SOLVED","message":"","value":15.0,"unit":"V","solved_for":"V","si":[["I",3.0],["R",5.0]],)"
              R"("target":"V","phrase":"voltage","name":"Ohm's law","equation":"V = I*R"})");
    // The relation has a form for V only, so asking for R yields the no-real-value sentence,
    // prefixed with the relation's name. The answer is INVALID_INPUT with null value and unit.
    EXPECT_EQ(solve_json(m, "ohms_law", {{"V", "12"}, {"I", "2 A"}}, "R"),
              R"({"outcome":"INVALID_INPUT","message":"Ohm's law: with these inputs, no real value of ratio (R) )"
              R"(satisfies the formula (it would need, for example, the square root or logarithm of a negative )"
              R"(number, or a division by zero). These inputs cannot all hold at once: check each value and its )"
              R"(unit.","value":null,"unit":null,"solved_for":"R","si":[["V",12.0],["I",2.0]]})");
}

TEST(FormulaRoad, DefaultsAndTheirOffsets) {
    // A default in degC is an absolute temperature for a temperature and a
    // difference (no 273.15) for a temperature difference, as inputs are.
    const Model m = pack(R"({"key": "rise", "name": "Rise", "lhs": "T", "order": ["T", "Ta", "dT"],
      "dimensions_consistent": true,
      "symbols": {"T": {"kind": "temperature"},
                  "Ta": {"kind": "temperature", "default": {"value": 25, "unit": "degC", "assumption": "room"}},
                  "dT": {"kind": "temperature_difference", "default": {"value": "5", "unit": "degC"}}},
      "forms": {"T": [{"form": {"+": [{"s": "Ta"}, {"s": "dT"}]}}],
                "dT": [{"form": {"+": [{"s": "T"}, {"*": [{"n": -1}, {"s": "Ta"}]}]}}]},
      "residual_terms": [], "residual_bounded": []})");
    // With no inputs both defaults apply. Ta = 25 degC = 298.15 K as an absolute temperature, and
    // dT = 5 K as a difference, the string "5" read as a number, so T = 303.15. A default without
    // an assumption text is recorded as default dT.
    const SolveAnswer a = solve(m, "rise", {}, std::nullopt);
    ASSERT_EQ(a.outcome, "SOLVED") << a.message;
    EXPECT_NEAR(*a.value, 303.15, 1e-9);
    ASSERT_EQ(a.si.size(), 2u);
    EXPECT_NEAR(a.si[0].value, 298.15, 1e-9);
    EXPECT_EQ(a.si[1].value, 5.0);
    EXPECT_EQ(a.assumptions, (std::vector<std::string>{"room", "default dT"}));
    // A default of the target or of a given symbol is not applied.
    const SolveAnswer b = solve(m, "rise", inputs({{"T", "310 K"}}), std::string("dT"));
    ASSERT_EQ(b.outcome, "SOLVED");
    EXPECT_NEAR(*b.value, 11.85, 1e-9);
    EXPECT_EQ(b.assumptions, std::vector<std::string>{"room"});
    // With both inputs given, no default is assumed. si follows the order of the inputs, so si[0]
    // is dT, and 5 degC as a difference stays 5.
    const SolveAnswer c = solve(m, "rise", inputs({{"dT", "5 degC"}, {"Ta", "300 K"}}), std::nullopt);
    EXPECT_EQ(c.si[0].value, 5.0);
    EXPECT_TRUE(c.assumptions.empty());
}
