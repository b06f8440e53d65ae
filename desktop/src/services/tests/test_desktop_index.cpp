// The model index document: the lenient reader and the embedded document.
#include "compute.hpp"
#include "desktop_test_support.hpp"
#include "forms.hpp"
#include "index_document.hpp"
#include "model_table.hpp"

#include "builtin.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qv::desktop {
namespace {

using testing::buck_model_data;

// A document around one capability object (or other "caps" members).
std::string doc_with_caps(std::string_view caps, std::string_view top = "") {
    // Builds a document with id "m" and display "M". top is inserted before "caps" and must begin
    // with its own comma, as every caller's text does.
    return std::string(R"({"id":"m","display":"M")") + std::string(top) + R"(,"caps":{)" + std::string(caps) + "}}";
}

TEST(DesktopIndexDocument, ReadsTheBuckEntry) {
    // buck_model_data comes from the shared test support and reads the power electronics index
    // entry.
    const ModelData data = buck_model_data();
    EXPECT_EQ(data.id, "power_electronics");
    EXPECT_EQ(data.dist, "power-electronics-quorvel");
    EXPECT_EQ(data.display, "Power Electronics");
    EXPECT_EQ(data.version, "1.0.0");
    EXPECT_TRUE(data.explain.empty());
    ASSERT_TRUE(data.caps.contains("pe_buck_ccm"));
    const CapData& cap = data.caps.at("pe_buck_ccm");
    EXPECT_EQ(cap.name, "Buck converter in continuous conduction");
    EXPECT_EQ(cap.kind, "procedure");
    // Each eq entry is a text with a style number. cond_math holds one optional per condition and
    // is empty where a condition has no math form.
    ASSERT_EQ(cap.eq.size(), 4u);
    EXPECT_EQ(cap.eq[1].text, "o");
    EXPECT_EQ(cap.eq[1].style, 2);
    ASSERT_EQ(cap.conditions.size(), 2u);
    EXPECT_EQ(cap.conditions[0].text, "0 < Vout < Vin");
    ASSERT_EQ(cap.cond_math.size(), 2u);
    EXPECT_TRUE(cap.cond_math[0].has_value());
    EXPECT_FALSE(cap.cond_math[1].has_value());
    ASSERT_TRUE(cap.math.has_value());
    // The math tree is written back with json_write, so the whole nested structure is compared at
    // once.
    EXPECT_EQ(json_write(*cap.math), R"(["g",[["i","D"],["o","="],["f",["g",[["i","Vo"]]],["g",[["i","Vin"]]]]]])");
    ASSERT_EQ(cap.outputs.size(), 6u);
    EXPECT_EQ(cap.outputs[1].symbol, "dIL");
    EXPECT_EQ(cap.outputs[1].unit, "A");
    EXPECT_FALSE(cap.target.has_value());
    ASSERT_EQ(cap.example.size(), 5u);
    // Example values are (value, unit) pairs. The unit here is empty.
    EXPECT_EQ(cap.example.at("L"), std::make_pair(std::string("2.2e-05"), std::string()));
}

TEST(DesktopIndexDocument, LenientReaderCases) {
    struct Case {
        std::string name;
        std::string text;
        bool reads;
    };
    const std::string cap = R"("k":{"name":"N"})";
    // These cases set the reader's rules. id, display and caps are required and must not be null.
    // A top-level key repeated, or a key repeated inside a capability, output or explain entry, is
    // refused, but a repeated capability key or example symbol is accepted. eq styles are integers
    // from 0 to 255 in runs of exactly two. Example values are arrays of exactly two strings. Only
    // white space may follow the document.
    const Case cases[] = {
        {"minimal", doc_with_caps(cap), true},
        {"no id", R"({"display":"M","caps":{}})", false},
        {"no display", R"({"id":"m","caps":{}})", false},
        {"no caps", R"({"id":"m","display":"M"})", false},
        {"id null", R"({"id":null,"display":"M","caps":{}})", false},
        {"dist null", doc_with_caps(cap, R"(,"dist":null)"), false},
        {"explain not an object", doc_with_caps(cap, R"(,"explain":[])"), false},
        {"other top-level keys skipped", doc_with_caps(cap, R"(,"topics":[1,{"a":null}],"Id":5)"), true},
        {"top-level key twice", doc_with_caps(cap, R"(,"display":"M2")"), false},
        {"capability without name", doc_with_caps(R"("k":{"kind":"procedure"})"), false},
        {"name twice", doc_with_caps(R"("k":{"name":"N","name":"N"})"), false},
        {"same capability twice", doc_with_caps(R"("k":{"name":"A"},"k":{"name":"B"})"), true},
        {"math null", doc_with_caps(R"("k":{"name":"N","math":null,"target":null})"), true},
        {"eq style 3", doc_with_caps(R"("k":{"name":"N","eq":[["a",3]]})"), true},
        {"eq style 255", doc_with_caps(R"("k":{"name":"N","eq":[["a",255]]})"), true},
        {"eq style 256", doc_with_caps(R"("k":{"name":"N","eq":[["a",256]]})"), false},
        {"eq style -1", doc_with_caps(R"("k":{"name":"N","eq":[["a",-1]]})"), false},
        {"eq style 1.0", doc_with_caps(R"("k":{"name":"N","eq":[["a",1.0]]})"), false},
        {"eq style text", doc_with_caps(R"("k":{"name":"N","eq":[["a","0"]]})"), false},
        {"eq run of three", doc_with_caps(R"("k":{"name":"N","eq":[["a",0,0]]})"), false},
        {"example of one text", doc_with_caps(R"("k":{"name":"N","example":{"x":["1"]}})"), false},
        {"example of three texts", doc_with_caps(R"("k":{"name":"N","example":{"x":["1","","V"]}})"), false},
        {"example with a number", doc_with_caps(R"("k":{"name":"N","example":{"x":[1,""]}})"), false},
        {"example symbol twice", doc_with_caps(R"("k":{"name":"N","example":{"x":["1",""],"x":["2",""]}})"), true},
        {"output as array", doc_with_caps(R"("k":{"name":"N","outputs":[["D","duty"],{"unit":"A"}]})"), true},
        {"output key twice", doc_with_caps(R"("k":{"name":"N","outputs":[{"unit":"A","unit":"V"}]})"), false},
        {"output of four values", doc_with_caps(R"("k":{"name":"N","outputs":[["a","b","c","d"]]})"), false},
        {"capability as array", doc_with_caps(R"("k":["N","procedure"])"), true},
        {"capability array without name", doc_with_caps(R"("k":[])"), false},
        {"conditions not an array", doc_with_caps(R"("k":{"name":"N","conditions":"x"})"), false},
        {"target number", doc_with_caps(R"("k":{"name":"N","target":1})"), false},
        {"explain entries", doc_with_caps(cap, R"(,"explain":{"k":{"standard":null,"short":"s"},"j":["a"]})"), true},
        {"explain key twice in one entry", doc_with_caps(cap, R"(,"explain":{"k":{"short":"a","short":"b"}})"), false},
        {"white space after", doc_with_caps(cap) + " \t\r\n", true},
        {"text after", doc_with_caps(cap) + " x", false},
        {"not JSON", "{", false},
    };
    for (const Case& c : cases) {
        // Each case prints its name and text on failure, so a broken rule is found from the log
        // alone.
        EXPECT_EQ(parse_model_data(c.text).ok(), c.reads) << c.name << ": " << c.text;
    }

    // The later of two members of "caps" (and of one "example") stays.
    Result<ModelData> twice = parse_model_data(
        doc_with_caps(R"("k":{"name":"A"},"k":{"name":"B","example":{"x":["1",""],"x":["2","V"]}})"));
    ASSERT_TRUE(twice.ok());
    EXPECT_EQ(twice.value().caps.at("k").name, "B");
    // Both repeats keep the later member: capability "B", and for x the pair ("2", "V") rather
    // than ("1", "").
    EXPECT_EQ(twice.value().caps.at("k").example.at("x"), std::make_pair(std::string("2"), std::string("V")));

    // The array form takes the defaults for missing trailing values.
    Result<ModelData> array_form = parse_model_data(doc_with_caps(R"("k":["N","procedure","P",[["a",1]],null])"));
    ASSERT_TRUE(array_form.ok());
    const CapData& k = array_form.value().caps.at("k");
    // The array positions read here are name, kind, purpose, eq and math. A null math reads as
    // absent, and the example, not given, is empty.
    EXPECT_EQ(k.purpose, "P");
    EXPECT_EQ(k.eq.size(), 1u);
    EXPECT_FALSE(k.math.has_value());
    EXPECT_TRUE(k.example.empty());

    // Missing optional texts read as empty.
    Result<ModelData> bare = parse_model_data(doc_with_caps(cap));
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(bare.value().dist, "");
    EXPECT_EQ(bare.value().version, "");
}

TEST(DesktopIndexDocument, EmbeddedDocumentAgreesWithTheModel) {
    const ModelData& data = model_data(0);
    // model_data returns a reference. The equal addresses show the document is parsed once and
    // then served from the same object.
    EXPECT_EQ(&data, &model_data(0));  // read once, the same data every call
    EXPECT_EQ(data.id, "power_electronics");
    EXPECT_EQ(data.display, "Power Electronics");
    EXPECT_EQ(data.version, "1.0.0");
    EXPECT_TRUE(data.explain.empty());
    ASSERT_FALSE(data.caps.empty());
#ifdef QV_INDEX_REQUIRE_ALL
    // The exact capability count is only checked when QV_INDEX_REQUIRE_ALL is defined.
    EXPECT_EQ(data.caps.size(), 79u);
#endif
    const Model& model = builtin_model();
    std::set<std::string> topics;
    // Every entry must be a procedure with no stored target, and must match a procedure of
    // builtin_model by key and by name.
    for (const auto& [key, cap] : data.caps) {
        EXPECT_EQ(cap.kind, "procedure") << key;
        EXPECT_FALSE(cap.target.has_value()) << key;
        const Procedure* p = find_capability(model.procedures, key);
        ASSERT_NE(p, nullptr) << key;
        EXPECT_EQ(cap.name, p->name);
        // The text before " / " is the topic's first level. With no " / ", find gives npos and
        // substr keeps the whole topic.
        topics.insert(p->topic.substr(0, p->topic.find(" / ")));
    }
    EXPECT_LE(topics.size(), 13u);
}

// Every capability with an entry opens as a form prefilled with its worked
// example (every value given, every unit the kind's) and computes SOLVED.
TEST(DesktopIndexDocument, EveryWorkedExampleComputes) {
    const ModelData& data = model_data(0);
    for (const auto& [key, cap] : data.caps) {
        // A form opened by key alone should be prefilled from that capability's worked example.
        // Procedures offer no target choice.
        std::optional<CapabilityForm> form = open_capability_form(key);
        ASSERT_TRUE(form.has_value()) << key;
        EXPECT_FALSE(form->has_target_choice);
        for (const FormInput& in : form->inputs) {
            if (in.required) {
                EXPECT_FALSE(in.value.empty()) << key << " " << in.symbol;
            }
            EXPECT_EQ(in.unit, in.kind_unit) << key << " " << in.symbol;
        }
        // A SOLVED result must have one value row per output listed in the index entry.
        ComputeOutput out = compute_capability(builtin_models()[0], *form);
        EXPECT_EQ(out.result.outcome, "SOLVED") << key << ": " << out.result.message << " " << out.request_text;
        EXPECT_EQ(out.result.value_rows.size(), cap.outputs.size()) << key;
    }
}

}  // namespace
}  // namespace qv::desktop
