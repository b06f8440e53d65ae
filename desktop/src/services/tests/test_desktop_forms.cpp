// Capability forms prefilled with the worked example.
#include "desktop_test_support.hpp"
#include "forms.hpp"

#include "builtin.hpp"

#include <gtest/gtest.h>

namespace qv::desktop {
namespace {

using testing::buck_model_data;

TEST(DesktopForms, BuckFormFromItsWorkedExample) {
    const ModelData data = buck_model_data();
    // The test document's example units are all empty, so each input's unit comes from its kind.
    std::optional<CapabilityForm> form = build_capability_form(builtin_model(), data, "pe_buck_ccm");
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(form->key, "pe_buck_ccm");
    EXPECT_EQ(form->model_id, "power_electronics");
    EXPECT_FALSE(form->target.has_value());
    // The buck form has no target set, no example target and no target to choose.
    EXPECT_FALSE(form->example_target.has_value());
    EXPECT_FALSE(form->has_target_choice);
    struct Row {
        const char* symbol;
        const char* value;
        const char* unit;
    };
    const Row rows[] = {{"Vin", "24", "V"}, {"Vout", "5", "V"}, {"L", "2.2e-05", "H"}, {"fs", "200000", "Hz"}, {"Io", "3", "A"}};
    ASSERT_EQ(form->inputs.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const FormInput& in = form->inputs[i];
        EXPECT_EQ(in.symbol, rows[i].symbol);
        EXPECT_EQ(in.value, rows[i].value);
        EXPECT_EQ(in.unit, rows[i].unit);
        // kind_unit equals unit here only because the example gave no units of its own.
        EXPECT_EQ(in.kind_unit, rows[i].unit);
        // The example fields hold the same text the form was prefilled with.
        EXPECT_EQ(in.example_value, in.value);
        EXPECT_EQ(in.example_unit, in.unit);
        EXPECT_EQ(in.type, "number");
        EXPECT_TRUE(in.required);
        EXPECT_TRUE(in.choices.empty());
    }
    // The test document lists no input meanings, so "switching frequency" comes from the built-in
    // model's input.
    EXPECT_EQ(form->inputs[3].meaning, "switching frequency");
}

TEST(DesktopForms, MissingKeysExamplesAndKinds) {
    const Model& model = builtin_model();
    const ModelData data = buck_model_data();
    // No capability with the key: no form, whether or not the document has an entry.
    EXPECT_FALSE(build_capability_form(model, data, "pe_nope").has_value());
    // An entry in the index document alone makes no form: pe_not_a_capability has one but no
    // procedure in the model.
    EXPECT_FALSE(build_capability_form(model, data, "pe_not_a_capability").has_value());
    EXPECT_FALSE(open_capability_form("").has_value());

    // A capability the document does not describe: empty values, the kinds' units.
    std::optional<CapabilityForm> bare = build_capability_form(model, ModelData{}, "pe_buck_ccm");
    ASSERT_TRUE(bare.has_value());
    for (const FormInput& in : bare->inputs) {
        EXPECT_EQ(in.value, "");
        EXPECT_EQ(in.unit, in.kind_unit);
        EXPECT_FALSE(in.unit.empty());
    }

    // Choice, integer and vector inputs have the kind "number": unit "1".
    std::size_t seen = 0;
    // Each procedure of the built-in model must build a form with one form input per procedure
    // input, in the same order.
    for (const Procedure& p : model.procedures) {
        std::optional<CapabilityForm> form = build_capability_form(model, ModelData{}, p.key);
        ASSERT_TRUE(form.has_value()) << p.key;
        ASSERT_EQ(form->inputs.size(), p.inputs.size());
        for (std::size_t i = 0; i < p.inputs.size(); ++i) {
            if (p.inputs[i].kind != "number") continue;
            EXPECT_EQ(form->inputs[i].kind_unit, "1") << p.key << " " << p.inputs[i].symbol;
            if (form->inputs[i].type == "choice") {
                EXPECT_EQ(form->inputs[i].choices, p.inputs[i].choices);
            }
            ++seen;
        }
    }
    // Guards against the loop passing while checking no input at all.
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(kind_unit_text(model, "number"), "1");
    EXPECT_EQ(kind_unit_text(model, "voltage"), "V");
    // An unknown kind yields an empty unit text, not an error.
    EXPECT_EQ(kind_unit_text(model, "no such kind"), "");
}

TEST(DesktopForms, ExampleUnitsAndPartialExamples) {
    const Model& model = builtin_model();
    // A partial example: Vout in mV, Io with an empty unit, L absent, and "zz", which is not an
    // input of the buck capability.
    Result<ModelData> data = parse_model_data(
        R"({"id":"power_electronics","display":"P","caps":{"pe_buck_ccm":{"name":"B",)"
        R"("example":{"Vin":["48","V"],"Vout":["5000","mV"],"Io":["3",""],"zz":["1",""]}}}})");
    ASSERT_TRUE(data.ok());
    std::optional<CapabilityForm> form = build_capability_form(model, data.value(), "pe_buck_ccm");
    ASSERT_TRUE(form.has_value());
    // Vout keeps the example's "5000" as written, with no conversion to volts.
    EXPECT_EQ(form->inputs[1].value, "5000");
    EXPECT_EQ(form->inputs[1].unit, "mV");  // the example's own unit
    EXPECT_EQ(form->inputs[1].example_unit, "mV");
    EXPECT_EQ(form->inputs[2].value, "");   // L is not in the example
    EXPECT_EQ(form->inputs[2].unit, "H");
    EXPECT_EQ(form->inputs[4].unit, "A");   // empty example unit: the kind's
}

}  // namespace
}  // namespace qv::desktop
