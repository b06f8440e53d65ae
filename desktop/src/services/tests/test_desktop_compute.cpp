// Compute requests and results.
#include "compute.hpp"
#include "desktop_test_support.hpp"
#include "forms.hpp"

#include "builtin.hpp"
#include "engine.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv::desktop {
namespace {

using testing::buck_model_data;

// On failure it records a test failure and returns an empty form, so the calling test goes on
// instead of dereferencing an empty optional.
CapabilityForm buck_form(const ModelData& data) {
    std::optional<CapabilityForm> form = build_capability_form(builtin_model(), data, "pe_buck_ccm");
    EXPECT_TRUE(form.has_value());
    return form ? *form : CapabilityForm{};
}

TEST(DesktopCompute, BuckRequestAndRows) {
    const ModelData data = buck_model_data();
    const ComputeOutput out = compute_form(builtin_model(), &data, buck_form(data));
    // Inputs go in form order, each value joined to its unit by one space, and target is null when
    // the form sets none.
    EXPECT_EQ(out.request_text,
              R"({"key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"2.2e-05 H","fs":"200000 Hz","Io":"3 A"},"target":null})");
    const ComputeResult& r = out.result;
    EXPECT_EQ(r.outcome, "SOLVED");
    EXPECT_TRUE(r.solved);
    EXPECT_EQ(r.message, "");
    // Timing varies between runs, so only its sign is checked.
    EXPECT_GE(r.elapsed_ms, 0.0);
    struct Row {
        const char* symbol;
        const char* value;
        const char* unit;
        const char* meaning;
    };
    // value_text keeps six significant digits: D = Vout/Vin = 5/24 shows as 0.208333. IL_max and
    // IL_min sit dIL/2 = 0.44981 either side of Io = 3, and ripple_ratio = 0.899621/3 = 0.299874.
    const Row rows[] = {
        {"D", "0.208333", "", "duty cycle"},
        {"dIL", "0.899621", "A", "peak-to-peak inductor ripple"},
        {"IL_max", "3.44981", "A", "peak inductor current"},
        {"IL_min", "2.55019", "A", "valley inductor current"},
        {"ripple_ratio", "0.299874", "", "ripple ratio dIL/Io"},
        {"Iin", "0.625", "A", "average input current"},
    };
    ASSERT_EQ(r.value_rows.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(r.value_rows[i].symbol, rows[i].symbol);
        EXPECT_EQ(r.value_rows[i].value_text, rows[i].value) << rows[i].symbol;
        EXPECT_EQ(r.value_rows[i].unit, rows[i].unit) << rows[i].symbol;
        EXPECT_EQ(r.value_rows[i].meaning, rows[i].meaning) << rows[i].symbol;
    }
    EXPECT_EQ(r.value_rows[0].full_text, "0.208333333333");  // every digit the answer carries
    // The method line begins with the capability's name; rfind(..., 0) == 0 tests only that
    // prefix.
    EXPECT_EQ(r.method_line.rfind("Buck converter in continuous conduction", 0), 0u);
    // The assumptions are the index document's conditions, in their order.
    EXPECT_EQ(r.assumptions, (std::vector<std::string>{"0 < Vout < Vin", "continuous conduction (IL_min > 0)"}));
    // The test document's "explain" object is empty, so no explanation is built.
    EXPECT_FALSE(r.explanation.has_value());
}

TEST(DesktopCompute, WhatIsSent) {
    const ModelData data = buck_model_data();
    const Model& model = builtin_model();

    // Nothing given: an empty inputs object, NEEDS_INPUT and no rows.
    CapabilityForm empty = buck_form(data);
    // Values that are only white space trim to empty and are left out of the request altogether.
    for (FormInput& in : empty.inputs) in.value = " \t";
    ComputeOutput none = compute_form(model, &data, empty);
    EXPECT_EQ(none.request_text, R"({"key":"pe_buck_ccm","inputs":{},"target":null})");
    // With no inputs the engine answers NEEDS_INPUT with a message, and an unsolved result carries
    // no value rows or method line.
    EXPECT_EQ(none.result.outcome, "NEEDS_INPUT");
    EXPECT_FALSE(none.result.message.empty());
    EXPECT_TRUE(none.result.value_rows.empty());
    EXPECT_TRUE(none.result.method_line.empty());

    // Trimmed texts; a unit-less kind ("1") or an empty unit sends the value
    // alone; the target's input is never sent.
    CapabilityForm form = buck_form(data);
    // Both value and unit are trimmed, so " 12 " with " V " is sent as "12 V".
    form.inputs[0].value = " 12 ";
    form.inputs[0].unit = " V ";
    // A blank unit sends Vout as "5" alone.
    form.inputs[1].unit = "  ";
    // Io keeps its form unit "A", yet the kind unit "1" makes it go as "3" with no unit.
    form.inputs[4].kind_unit = "1";
    // fs becomes the target, so its 200000 Hz is dropped from the inputs and "target" is "fs".
    form.target = "fs";
    ComputeOutput sent = compute_form(model, &data, form);
    EXPECT_EQ(sent.request_text,
              R"({"key":"pe_buck_ccm","inputs":{"Vin":"12 V","Vout":"5","L":"2.2e-05 H","Io":"3"},"target":"fs"})");

    // A second input with the same symbol replaces the first one's text in place.
    CapabilityForm twice = buck_form(data);
    // The copy of Vin with value 30 appended last: the inputs object keeps Vin in first place and
    // carries "30 V".
    twice.inputs.push_back(twice.inputs[0]);
    twice.inputs.back().value = "30";
    EXPECT_EQ(compute_form(model, &data, twice).request_text,
              R"({"key":"pe_buck_ccm","inputs":{"Vin":"30 V","Vout":"5 V","L":"2.2e-05 H","fs":"200000 Hz","Io":"3 A"},"target":null})");
}

TEST(DesktopCompute, AnswerCacheFollowsTheLastOutcome) {
    const ModelData data = buck_model_data();
    const CapabilityForm good = buck_form(data);
    const ComputeOutput solved = compute_form(builtin_model(), &data, good);
    ASSERT_TRUE(solved.result.solved);
    Result<JsonValue> request = json_parse(solved.request_text);
    ASSERT_TRUE(request.ok());
    // recall_answer looks the answer up by the parsed request object; a computed answer is kept
    // with a cost above zero.
    std::optional<RecalledAnswer> kept = recall_answer(request.value());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->answer.outcome, "SOLVED");
    EXPECT_GT(kept->cost, 0u);

    CapabilityForm bad = good;
    // 48 V against Vin = 24 V breaks the condition 0 < Vout < Vin, so the engine refuses it.
    bad.inputs[1].value = "48";  // Vout above Vin
    const ComputeOutput refused = compute_form(builtin_model(), &data, bad);
    EXPECT_EQ(refused.result.outcome, "INVALID_INPUT");
    EXPECT_TRUE(refused.result.value_rows.empty());
    // After the refusal neither request is recalled: the refusal removed the solved answer and
    // stored nothing of its own.
    EXPECT_FALSE(recall_answer(request.value()).has_value());
    Result<JsonValue> bad_request = json_parse(refused.request_text);
    ASSERT_TRUE(bad_request.ok());
    EXPECT_FALSE(recall_answer(bad_request.value()).has_value());
}

TEST(DesktopCompute, ExplanationValueOfNumberTexts) {
    struct Case {
        const char* type;
        const char* text;
        const char* json;  // the value written as compact JSON
    };
    // For "number": leading zeros and the plus sign go; plain integers stay exact even past 64
    // bits; an exponent or point gives a float written with ".0" when whole; underflow reads 0.0;
    // overflow and malformed texts stay strings. "boolean" reads true and false in any case and
    // otherwise reads like a number ("1" gives 1). Choice and vector texts stay strings.
    const Case cases[] = {
        {"number", "000", "0"},
        {"number", "-007", "-7"},
        {"number", "+007", "7"},
        {"number", "12", "12"},
        {"number", "123456789012345678901234567890", "123456789012345678901234567890"},
        {"number", "1e3", "1000.0"},
        {"number", "1.5e-3", "0.0015"},
        {"number", ".5", "0.5"},
        {"number", "-.5", "-0.5"},
        {"number", "5.", "5.0"},
        {"number", "1e-400", "0.0"},
        {"number", "1e999", "\"1e999\""},
        {"number", "1e", "\"1e\""},
        {"number", "e5", "\"e5\""},
        {"number", "-", "\"-\""},
        {"number", "1.2.3", "\"1.2.3\""},
        {"number", "1,5", "\"1,5\""},
        {"number", "0x10", "\"0x10\""},
        {"number", "inf", "\"inf\""},
        {"number", "TRUE", "\"TRUE\""},
        {"boolean", "TRUE", "true"},
        {"boolean", "fAlSe", "false"},
        {"boolean", "yes", "\"yes\""},
        {"boolean", "1", "1"},
        {"choice", "boost", "\"boost\""},
        {"vector", "0.05, 0.1", "\"0.05, 0.1\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_write(explanation_value(c.type, c.text)), c.json) << c.type << " " << c.text;
    }
}

TEST(DesktopCompute, ResultFromAnswerTexts) {
    ModelData data = buck_model_data();
    // The second template's placeholders are filled from the answer ({out:D}) and from the request
    // inputs ({in:Vin}).
    data.explain["pe_buck_ccm"] = Explain{std::string(""), std::string("D is {out:D} at {in:Vin}.")};
    CapabilityForm form = buck_form(data);
    // A request-style inputs object: Vin with the number text 24 and unit V, which fills {in:Vin}
    // as "24 V".
    const JsonValue inputs = json_object(
        {JsonMember{"Vin", json_object({JsonMember{"value", json_number_text("24")}, JsonMember{"unit", json_string("V")}})}});
    // Each call reads an answer text against the same form, data and inputs, so changes to
    // form.target below carry into later reads.
    auto read = [&](std::string_view text) { return read_compute_answer(text, form, &data, inputs); };

    // One row from "value" when "values" is empty: named by the answer's
    // target, else the form's target, else "value"; the number as written.
    ComputeResult one = read(R"({"outcome":"SOLVED","message":"","value":5.0,"unit":"m","target":"x","values":[]})");
    ASSERT_EQ(one.value_rows.size(), 1u);
    EXPECT_EQ(one.value_rows[0].symbol, "x");
    // full_text keeps the number as written, "5.0", while value_text drops the trailing ".0".
    EXPECT_EQ(one.value_rows[0].full_text, "5.0");
    EXPECT_EQ(one.value_rows[0].value_text, "5");
    EXPECT_EQ(one.value_rows[0].unit, "m");
    // With no target in the answer or the form, the single row is named "value"; a null unit is
    // accepted.
    EXPECT_EQ(read(R"({"outcome":"SOLVED","message":"","value":5.0,"unit":null})").value_rows[0].symbol, "value");
    form.target = "Vout";
    ComputeResult targeted = read(R"({"outcome":"SOLVED","message":"","value":5.0,"unit":"1"})");
    EXPECT_EQ(targeted.value_rows[0].symbol, "Vout");
    EXPECT_EQ(targeted.value_rows[0].meaning, "output voltage");  // the form input's meaning first
    EXPECT_EQ(targeted.value_rows[0].unit, "");
    form.target.reset();
    // A null value with no values list gives no rows at all.
    EXPECT_TRUE(read(R"({"outcome":"SOLVED","message":"","value":null,"unit":null})").value_rows.empty());

    // Values of every kind, the unit "1" shown empty, the method line and the explanation.
    ComputeResult many = read(
        R"({"outcome":"SOLVED","message":"","value":0.3,"unit":null,"values":[["D",0.30000000000000004,"1"],)"
        R"(["mode","boost",""],["flag",true,""],["none",null,""],["list",[1,2.5],"A"],["z",{"re":3,"im":-4},""],)"
        R"(["nested",[1,null],""],[7]],"name":"Buck","equation":"D = Vo/Vin","assumptions":["a",3,"b"]})");
    // The malformed entry [7] still yields a row, with an empty symbol and "none".
    ASSERT_EQ(many.value_rows.size(), 8u);
    // 0.30000000000000004 displays as 0.3, while full_text keeps every digit.
    EXPECT_EQ(many.value_rows[0].value_text, "0.3");
    EXPECT_EQ(many.value_rows[0].full_text, "0.30000000000000004");
    EXPECT_EQ(many.value_rows[0].unit, "");
    EXPECT_EQ(many.value_rows[0].meaning, "duty cycle");  // from the capability's outputs
    EXPECT_EQ(many.value_rows[1].value_text, "boost");
    EXPECT_EQ(many.value_rows[1].full_text, "boost");
    EXPECT_EQ(many.value_rows[2].value_text, "true");
    EXPECT_EQ(many.value_rows[2].full_text, "true");
    EXPECT_EQ(many.value_rows[3].value_text, "none");
    // null displays as "none" but its full text is the JSON null.
    EXPECT_EQ(many.value_rows[3].full_text, "null");
    EXPECT_EQ(many.value_rows[4].value_text, "[1, 2.5]");
    EXPECT_EQ(many.value_rows[4].full_text, "[1,2.5]");
    // A {"re","im"} object displays as a complex number, with the sign of the imaginary part moved
    // to the operator.
    EXPECT_EQ(many.value_rows[5].value_text, "3 - 4i");
    EXPECT_EQ(many.value_rows[6].value_text, "[1,null]");  // no display text: its JSON
    EXPECT_EQ(many.value_rows[7].symbol, "");
    EXPECT_EQ(many.value_rows[7].value_text, "none");
    EXPECT_EQ(many.method_line, "Buck: D = Vo/Vin");
    // The non-string assumption 3 is dropped; the strings keep their order.
    EXPECT_EQ(many.assumptions, (std::vector<std::string>{"a", "b"}));
    // The empty standard template is skipped; the short one fills.
    EXPECT_EQ(many.explanation, std::optional<std::string>("D is 0.3 at 24 V."));

    // When the equation is the same text as the name, the line is the name alone; otherwise it is
    // "name: equation".
    EXPECT_EQ(read(R"({"outcome":"SOLVED","message":"","value":1,"unit":null,"name":"N","equation":"N"})").method_line, "N");
    // No name and no equation leave the method line empty.
    EXPECT_EQ(read(R"({"outcome":"SOLVED","message":"","value":1,"unit":null})").method_line, "");

    // Not solved: the outcome and message only; no outcome text: INTERNAL_ERROR.
    ComputeResult refused = read(R"({"outcome":"INVALID_INPUT","message":"m.","values":[["D",1,""]],"name":"N"})");
    EXPECT_FALSE(refused.solved);
    EXPECT_EQ(refused.message, "m.");
    EXPECT_TRUE(refused.value_rows.empty());
    EXPECT_TRUE(refused.method_line.empty());
    // A non-string outcome reads as INTERNAL_ERROR but keeps the message; text that is not JSON
    // reads the same way.
    ComputeResult odd = read(R"({"outcome":7,"message":"why"})");
    EXPECT_EQ(odd.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(odd.message, "why");
    EXPECT_EQ(read("not json").outcome, "INTERNAL_ERROR");
}

}  // namespace
}  // namespace qv::desktop
