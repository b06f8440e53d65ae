// Forms and computations of formula capabilities, on the test pack of
// formulas (loaded by load_model as the built-in pack is): the target
// choice, what is sent for the chosen target, and the answer's one row.
#include "compute.hpp"
#include "forms.hpp"

#include "pack.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace qv::desktop {
namespace {

// Reads the pack named by QV_FORMULA_PACK in binary mode, so the loader gets its bytes unchanged.
// A file that does not open records a test failure but still returns whatever was read, which may
// be empty.
std::string pack_text() {
    std::ifstream in(QV_FORMULA_PACK, std::ios::binary);
    EXPECT_TRUE(in.good()) << QV_FORMULA_PACK;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Loads a pack text. On failure it reports the loader's message and returns a default Model so the
// test can go on. error() is only read on the failing branch.
Model load_pack(const std::string& text) {
    Result<Model> model = load_model(text);
    EXPECT_TRUE(model.ok()) << (model.ok() ? "" : model.error().message);
    return model.ok() ? model.take() : Model{};
}

// The function-local static loads the pack once, on first use, and every later test shares that
// Model by reference. A test that needs an edited pack calls load_pack on its own copy of the text
// instead.
const Model& formula_model() {
    static const Model model = load_pack(pack_text());
    return model;
}

// Parses an index document into ModelData. A document that does not parse records a failure and
// yields an empty ModelData, the same as giving no worked example at all.
ModelData model_data_of(std::string_view document) {
    Result<ModelData> data = parse_model_data(document);
    EXPECT_TRUE(data.ok()) << (data.ok() ? "" : data.error().message);
    return data.ok() ? data.take() : ModelData{};
}

// Ohm's law with a worked example that finds I from V and R in kohm.
constexpr std::string_view kOhmDocument =
    R"({"id":"formula_tests","display":"Formulas","caps":{"ohms_law":{"name":"Ohm's law","kind":"formula",)"
    R"("target":"I","example":{"V":["12",""],"R":["4","kohm"]},)"
    R"("outputs":[{"symbol":"I","meaning":"the output's own meaning","unit":"A"}]}},)"
    R"("explain":{"ohms_law":{"standard":"{in:V} across {in:R} drives {out:I}."}}})";

// Builds the form for one capability key. An unknown key records a failure that names it and
// returns a default form, so the size assertions that follow fail instead of indexing an empty
// input list.
CapabilityForm form_of(const Model& model, const ModelData& data, std::string_view key) {
    std::optional<CapabilityForm> form = build_capability_form(model, data, key);
    EXPECT_TRUE(form.has_value()) << key;
    return form ? *form : CapabilityForm{};
}

// Sets both the value text and its unit on the first input whose symbol matches exactly. A symbol
// the form does not have is reported as a failure rather than ignored.
void set_value(CapabilityForm& form, std::string_view symbol, std::string value, std::string unit) {
    for (FormInput& in : form.inputs) {
        if (in.symbol == symbol) {
            in.value = std::move(value);
            in.unit = std::move(unit);
            return;
        }
    }
    ADD_FAILURE() << "no input " << symbol;
}

TEST(DesktopFormula, FormsHaveATargetChoiceAndOneInputPerSymbol) {
    struct Input {
        const char* symbol;
        const char* meaning;
        const char* kind_unit;
        bool required;
    };
    struct Case {
        const char* key;
        const char* target;
        std::vector<Input> inputs;
    };
    const Case cases[] = {
        // No meanings in the pack: the kind's name stands for it.
        {"ohms_law", "V", {{"V", "voltage", "V", true}, {"I", "current", "A", true}, {"R", "resistance", "ohm", true}}},
        // Symbols with defaults are optional.
        {"uniform_acceleration_distance",
         "s",
         {{"s", "distance travelled", "m", true},
          {"u", "initial speed", "m/s", false},
          {"a", "acceleration", "m/s^2", false},
          {"t", "elapsed time", "s", true}}},
        {"temperature_rise",
         "dT",
         {{"dT", "temperature rise", "K", false}, {"P", "dissipated power", "W", true},
          {"Rth", "thermal resistance", "K/W", true}}},
    };
    // Every case reads from the same shared model with an empty ModelData, so nothing from a
    // document can change the expected order, meanings or units.
    for (const Case& c : cases) {
        // Without a worked example: empty values, the kinds' units, the formula's own target.
        const CapabilityForm form = form_of(formula_model(), ModelData{}, c.key);
        EXPECT_EQ(form.key, c.key);
        EXPECT_TRUE(form.has_target_choice) << c.key;
        EXPECT_EQ(form.target, c.target) << c.key;
        EXPECT_EQ(form.example_target, c.target) << c.key;
        // ASSERT stops the inner loop from reading past a shorter inputs vector.
        ASSERT_EQ(form.inputs.size(), c.inputs.size()) << c.key;
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            const FormInput& in = form.inputs[i];
            EXPECT_EQ(in.symbol, c.inputs[i].symbol) << c.key;
            EXPECT_EQ(in.meaning, c.inputs[i].meaning) << c.key;
            EXPECT_EQ(in.kind_unit, c.inputs[i].kind_unit) << c.key;
            // unit starts equal to kind_unit. Only a worked example or a later edit changes it, as
            // the next test shows with kohm.
            EXPECT_EQ(in.unit, c.inputs[i].kind_unit) << c.key;
            EXPECT_EQ(in.required, c.inputs[i].required) << c.key << " " << in.symbol;
            EXPECT_EQ(in.type, "number");
            EXPECT_TRUE(in.choices.empty());
            EXPECT_EQ(in.value, "");
        }
    }
    // A kind name stands for an empty meaning with its underscores as spaces.
    std::string text = pack_text();
    // The edit replaces one exact desc text in the pack. If the pack spells it differently, find
    // returns npos and the ASSERT stops the test before replace runs.
    const std::string desc = R"("desc": "junction-to-ambient thermal resistance")";
    const std::size_t at = text.find(desc);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, desc.size(), R"("desc": "")");
    // The edited text loads into a separate Model, so the shared formula_model stays as the pack
    // has it.
    const Model edited = load_pack(text);
    const CapabilityForm junction = form_of(edited, ModelData{}, "junction_temperature");
    ASSERT_EQ(junction.inputs.size(), 4u);
    EXPECT_EQ(junction.inputs[3].symbol, "Rth");
    // The expected meaning drops the junction-to-ambient wording. This shows the old desc is not
    // kept once it is emptied.
    EXPECT_EQ(junction.inputs[3].meaning, "thermal resistance");
}

TEST(DesktopFormula, TheWorkedExampleGivesValuesAndAStoredTargetThatIsASymbol) {
    const ModelData data = model_data_of(kOhmDocument);
    const CapabilityForm form = form_of(formula_model(), data, "ohms_law");
    EXPECT_EQ(form.target, "I");
    EXPECT_EQ(form.example_target, "I");
    ASSERT_EQ(form.inputs.size(), 3u);
    // V's example unit is empty, so the input keeps the kind's unit V. R's "kohm" replaces the
    // kind's ohm and is also kept as example_unit.
    EXPECT_EQ(form.inputs[0].value, "12");
    EXPECT_EQ(form.inputs[0].unit, "V");
    EXPECT_EQ(form.inputs[1].value, "");  // the target has no example value
    EXPECT_EQ(form.inputs[2].value, "4");
    EXPECT_EQ(form.inputs[2].unit, "kohm");
    EXPECT_EQ(form.inputs[2].example_unit, "kohm");

    // A stored target that names no symbol (exactly) falls back to the formula's own.
    for (const char* stored : {"X", "i", "current", ""}) {
        const std::string document = R"({"id":"f","display":"F","caps":{"ohms_law":{"name":"O","target":")" +
                                     std::string(stored) + R"("}}})";
        const CapabilityForm other = form_of(formula_model(), model_data_of(document), "ohms_law");
        EXPECT_EQ(other.target, "V") << stored;
        EXPECT_EQ(other.example_target, "V") << stored;
    }
}

TEST(DesktopFormula, TheChosenTargetIsNeverSentAndNamesTheAnswerRow) {
    const ModelData data = model_data_of(kOhmDocument);
    CapabilityForm form = form_of(formula_model(), data, "ohms_law");
    // The worked example: I from 12 V across 4 kohm.
    ComputeOutput out = compute_form(formula_model(), &data, form);
    EXPECT_EQ(out.request_text, R"({"key":"ohms_law","inputs":{"V":"12 V","R":"4 kohm"},"target":"I"})");
    ComputeResult r = out.result;
    ASSERT_TRUE(r.solved) << r.outcome << " " << r.message;
    ASSERT_EQ(r.value_rows.size(), 1u);
    EXPECT_EQ(r.value_rows[0].symbol, "I");
    EXPECT_EQ(r.value_rows[0].meaning, "current");  // the form input's meaning comes first
    EXPECT_EQ(r.value_rows[0].value_text, "0.003");
    EXPECT_EQ(r.value_rows[0].full_text, "0.003");
    EXPECT_EQ(r.value_rows[0].unit, "A");
    // The method line and the assumptions come from the pack's ohms_law, not from the index
    // document.
    EXPECT_EQ(r.method_line, "Ohm's law: V = I*R");
    EXPECT_EQ(r.assumptions, (std::vector<std::string>{"the resistor is linear"}));
    // The document's template is filled from the request and the answer: {in:V} becomes "12 V",
    // {in:R} becomes "4 kohm", and {out:I} becomes the answer with its unit.
    EXPECT_EQ(r.explanation, "12 V across 4 kohm drives 0.003 A.");

    // Find R instead: the old target's value is sent, R's own value is not.
    form.target = "R";
    set_value(form, "I", "3", "mA");
    set_value(form, "R", "999", "ohm");
    out = compute_form(formula_model(), &data, form);
    // Solving for R: 12 V / 3 mA = 12 / 0.003 = 4000 ohm. This matches the worked example from the
    // other direction.
    EXPECT_EQ(out.request_text, R"({"key":"ohms_law","inputs":{"V":"12 V","I":"3 mA"},"target":"R"})");
    r = out.result;
    ASSERT_TRUE(r.solved) << r.message;
    ASSERT_EQ(r.value_rows.size(), 1u);
    EXPECT_EQ(r.value_rows[0].symbol, "R");
    EXPECT_EQ(r.value_rows[0].meaning, "resistance");
    EXPECT_EQ(r.value_rows[0].value_text, "4000");
    // value_text drops the trailing ".0" for reading, while full_text keeps the result's decimal
    // point.
    EXPECT_EQ(r.value_rows[0].full_text, "4000.0");
    EXPECT_EQ(r.value_rows[0].unit, "ohm");
    EXPECT_FALSE(r.explanation.has_value());  // the template names an input that was not sent

    // Defaults fill the optional symbols; the answer names them among the assumptions.
    CapabilityForm fall = form_of(formula_model(), ModelData{}, "uniform_acceleration_distance");
    set_value(fall, "t", "2", "s");
    // nullptr means no index document, so the answer can carry no explanation from a template.
    r = compute_form(formula_model(), nullptr, fall).result;
    ASSERT_TRUE(r.solved) << r.message;
    ASSERT_EQ(r.value_rows.size(), 1u);
    EXPECT_EQ(r.value_rows[0].symbol, "s");
    EXPECT_EQ(r.value_rows[0].meaning, "distance travelled");
    // Only t = 2 s is given. Starting from rest gives u = 0, and with s = u*t + a*t^2/2 the answer
    // 19.6133 = a*4/2 means the default acceleration is 9.80665 m/s^2.
    EXPECT_EQ(r.value_rows[0].value_text, "19.6133");
    EXPECT_EQ(r.value_rows[0].unit, "m");
    EXPECT_EQ(r.assumptions, (std::vector<std::string>{"the acceleration is constant", "it starts from rest",
                                                       "free fall near the surface of the Earth",
                                                       "the situation is: uniformly accelerated"}));
    // A negative answer keeps its sign; six digits for reading, every digit to copy.
    fall.target = "u";
    // Target u with s = 10 m and t still 2 s: u = (s - a*t^2/2)/t = (10 - 19.6133)/2 = -4.80665
    // m/s.
    set_value(fall, "s", "10", "m");
    r = compute_form(formula_model(), nullptr, fall).result;
    ASSERT_TRUE(r.solved) << r.message;
    EXPECT_EQ(r.value_rows[0].symbol, "u");
    EXPECT_EQ(r.value_rows[0].value_text, "-4.80665");
    // full_text shows every digit of the floating-point result, so its last places can differ from
    // the six-digit value_text.
    EXPECT_EQ(r.value_rows[0].full_text, "-4.806649999999999");
    EXPECT_EQ(r.value_rows[0].unit, "m/s");
}

TEST(DesktopFormula, RefusalsCarryTheEngineMessageAndNoRows) {
    struct Case {
        const char* key;
        const char* target;
        std::vector<std::pair<const char*, const char*>> values;  // symbol, value text (unit: the kind's)
        const char* outcome;
        const char* message;
    };
    const Case cases[] = {
        {"ohms_law", "V", {{"I", "2"}}, "NEEDS_INPUT",
         "ohms_law needs R (resistance, ohm). Example: solve('ohms_law', I='... A', R='... ohm')."},
        {"ohms_law", "V", {{"I", "abc"}, {"R", "5"}}, "INVALID_INPUT",
         "cannot read I='abc A': give a number and a unit of current (e.g. '3 A')."},
        {"junction_temperature", "P", {{"Tj", "293.15"}, {"Rth", "2"}}, "INVALID_INPUT",
         "Junction temperature: with these inputs, dissipated power (P) would come out as -2.5 W, which is "
         "impossible: it must be zero or more. These inputs cannot all hold at once: check each value and its "
         "unit."},
    };
    for (const Case& c : cases) {
        CapabilityForm form = form_of(formula_model(), ModelData{}, c.key);
        form.target = c.target;
        // Values are set without units, so each is read in its kind's unit. That is why the
        // message quotes I='abc A'.
        for (const auto& [symbol, value] : c.values) {
            for (FormInput& in : form.inputs) {
                if (in.symbol == symbol) in.value = value;
            }
        }
        // Every refusal carries the engine's outcome and message unchanged and leaves rows, method
        // line and assumptions empty, so the interface shows no partial answer.
        const ComputeResult r = compute_form(formula_model(), nullptr, form).result;
        EXPECT_EQ(r.outcome, c.outcome) << c.key;
        EXPECT_EQ(r.message, c.message) << c.key;
        EXPECT_FALSE(r.solved);
        EXPECT_TRUE(r.value_rows.empty());
        EXPECT_TRUE(r.method_line.empty());
        EXPECT_TRUE(r.assumptions.empty());
    }
}

}  // namespace
}  // namespace qv::desktop
