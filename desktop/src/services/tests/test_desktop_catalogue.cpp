// The catalogue of models: the strict reader and the embedded catalogue.
#include "catalogue.hpp"
#include "launch.hpp"
#include "model_table.hpp"

#include "builtin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace qv::desktop {
namespace {

// The one model id parse_catalogue keeps; a record with any other id, like the "mechanics" one
// below, is dropped.
constexpr std::array<std::string_view, 1> kKept = {"power_electronics"};

// One topic in object form whose caps are three-string arrays of key, title and kind, in that
// order; every model_object below shares it.
const std::string kTopic = R"({"name":"Control","caps":[["pe_a","Alpha","procedure"],["pe_b","beta","formula"]]})";

// Builds one model record in object form; `extra` is spliced in just before the closing brace, so
// it must start with a comma, e.g. model_object("m", ",\"x\":1") ends in `],"x":1}`.
std::string model_object(std::string_view id, std::string_view extra = "") {
    return std::string(R"({"id":")") + std::string(id) +
           R"(","display":"Power Electronics","field":"Engineering","summary":"S","version":"1.0.0","topics":[)" +
           kTopic + "]" + std::string(extra) + "}";
}

TEST(DesktopCatalogue, ReadsRecordsAndKeepsTableRows) {
    const std::string other = model_object("mechanics");
    // The middle record adds a "dist" of arbitrary shape and an upper-case "ID"; it still reads,
    // so unknown fields are skipped and "ID" is not taken for "id". The trailing white space after
    // the array is accepted too.
    const std::string text = "[" + other + "," + model_object("power_electronics", R"(,"dist":{"any":[1,null]},"ID":3)") +
                             "," + model_object("power_electronics") + "]  \n";
    Result<std::vector<IndexModel>> rows = parse_catalogue(text, kKept);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    // Both rows with the kept id stay, in document order; a lookup takes the first.
    ASSERT_EQ(rows.value().size(), 2u);
    // The first kept row is the record with the extra fields, which shows those fields changed
    // nothing else it holds.
    const IndexModel& m = rows.value()[0];
    EXPECT_EQ(m.display, "Power Electronics");
    EXPECT_EQ(m.field, "Engineering");
    EXPECT_EQ(m.version, "1.0.0");
    ASSERT_EQ(m.topics.size(), 1u);
    EXPECT_EQ(m.topics[0].name, "Control");
    ASSERT_EQ(m.topics[0].caps.size(), 2u);
    // The second triple maps by position to key, title and kind, and the title "beta" keeps its
    // lower case.
    EXPECT_EQ(m.topics[0].caps[1].key, "pe_b");
    EXPECT_EQ(m.topics[0].caps[1].title, "beta");
    EXPECT_EQ(m.topics[0].caps[1].kind, "formula");
    const IndexTopic* topic = nullptr;
    // Besides the triple, the out pointer receives the topic that lists the key.
    const CapTriple* found = find_catalogue_cap(m, "pe_b", &topic);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(topic->name, "Control");
    // The topic pointer can be left out; an unlisted key gives null.
    EXPECT_EQ(find_catalogue_cap(m, "pe_c"), nullptr);

    // The six-value array form reads like the object.
    const std::string array_form =
        R"([["power_electronics","Power Electronics","Engineering","S","1.0.0",[["Control",[["pe_a","Alpha","procedure"]]]]]])";
    // The array form gives id, display, field, summary, version and topics by position, and each
    // topic is a [name, caps] pair.
    Result<std::vector<IndexModel>> from_array = parse_catalogue(array_form, kKept);
    ASSERT_TRUE(from_array.ok()) << from_array.error().message;
    EXPECT_EQ(from_array.value()[0].topics[0].caps[0].title, "Alpha");

    // Without a row of the table: nothing kept, and the title falls back.
    Result<std::vector<IndexModel>> none = parse_catalogue("[" + other + "]", kKept);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().empty());
    // With no kept row the title is the bare product name; with one, that row's display name is
    // appended.
    EXPECT_EQ(product_title_of(none.value()), "Quorvel");
    EXPECT_EQ(product_title_of(rows.value()), "Quorvel Power Electronics");
}

TEST(DesktopCatalogue, StrictReaderRefuses) {
    const std::string good = model_object("power_electronics");
    struct Case {
        std::string text;
        std::string message;
    };
    // Each case pins the exact message: shape errors carry a path such as $[0].topics[0].caps[0],
    // syntax errors a line and column. For "[" + good + "] x" the x sits at column good.size() +
    // 4; the incomplete text ends one column past its last character, good.size() + 2.
    const Case cases[] = {
        {R"([{"id":"power_electronics","display":"D","field":"F","version":"1","topics":[]}])",
         "missing field `summary` at $[0]"},
        {R"([{"id":"power_electronics","display":"D","field":"F","summary":"a","summary":"b","version":"1","topics":[]}])",
         R"(duplicate key "summary" at line 1 column 76)"},
        {R"([{"id":"power_electronics","display":"D","field":"F","summary":null,"version":"1","topics":[]}])",
         "invalid type: null, expected a string at $[0].summary"},
        {R"([{"id":"p","display":"D","field":"F","summary":"s","version":"1","topics":[{"name":"T","caps":[["k","t"]]}]}])",
         "invalid length 2, expected a tuple of size 3 at $[0].topics[0].caps[0]"},
        {R"([{"id":"p","display":"D","field":"F","summary":"s","version":"1","topics":[{"name":"T","caps":[["k","t","procedure","x"]]}]}])",
         "invalid length 4, expected a tuple of size 3 at $[0].topics[0].caps[0]"},
        {R"([{"id":"p","display":"D","field":"F","summary":"s","version":"1","topics":[{"name":"T","caps":[["k",1,"procedure"]]}]}])",
         "invalid type: number `1`, expected a string at $[0].topics[0].caps[0][1]"},
        {R"([["power_electronics","D","F","S","1"]])",
         "invalid length 5, expected struct IndexModel with 6 elements at $[0]"},
        {R"([{"id":"p","display":"D","field":"F","summary":"s","version":"1","topics":[["T"]]}])",
         "invalid length 1, expected struct IndexTopic with 2 elements at $[0].topics[0]"},
        {R"([{"id":"p","display":"D","field":"F","summary":"s","version":"1","topics":{}}])",
         "invalid type: map, expected a sequence at $[0].topics"},
        {R"({"id":"p"})", "invalid type: map, expected a sequence at $"},
        {R"([7])", "invalid type: number `7`, expected struct IndexModel at $[0]"},
        {"[" + good + "] x", "extra data at line 1 column " + std::to_string(good.size() + 4)},
        {"[" + good, "incomplete JSON at line 1 column " + std::to_string(good.size() + 2)},
    };
    for (const Case& c : cases) {
        Result<std::vector<IndexModel>> r = parse_catalogue(c.text, kKept);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().message, c.message) << c.text;
    }
}

TEST(DesktopCatalogue, EmbeddedRowFollowsTheModel) {
    const std::vector<IndexModel>& rows = index_models();
    ASSERT_EQ(rows.size(), 1u);
    const IndexModel& m = rows[0];
    EXPECT_EQ(m.id, "power_electronics");
    EXPECT_EQ(m.display, "Power Electronics");
    EXPECT_EQ(m.field, "Engineering");
    EXPECT_EQ(m.version, "1.0.0");
    // rfind with position 0 is a prefix test: it is 0 only when the summary starts with the text.
    EXPECT_EQ(m.summary.rfind("DC-DC converters in continuous and discontinuous conduction (buck, boost,", 0), 0u);

    // Topic names in catalogue order with their cap counts; the counts sum to the 79 checked at
    // the end.
    const std::pair<std::string, std::size_t> expected[] = {
        {"Control", 2},   {"DC-DC converters", 15}, {"Devices", 9},        {"Front ends", 2},
        {"Inverters", 7}, {"Isolated converters", 4}, {"Losses", 3},        {"Magnetics", 8},
        {"Motor drives", 9}, {"Power quality", 3}, {"Rectifiers", 11}, {"Resonant converters", 3},
        {"Thermal", 3},
    };
    ASSERT_EQ(m.topics.size(), std::size(expected));
    const Model& model = builtin_model();
    std::size_t total = 0;
    for (std::size_t i = 0; i < m.topics.size(); ++i) {
        const IndexTopic& t = m.topics[i];
        EXPECT_EQ(t.name, expected[i].first);
        EXPECT_EQ(t.caps.size(), expected[i].second) << t.name;
        total += t.caps.size();
        // The cast to unsigned char keeps std::tolower defined for bytes above 127.
        auto lower = [](std::string s) {
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        for (std::size_t k = 0; k < t.caps.size(); ++k) {
            const CapTriple& c = t.caps[k];
            // Each listed key must name a procedure of the built-in model, and its title must
            // equal that procedure's name.
            const Procedure* p = find_capability(model.procedures, c.key);
            ASSERT_NE(p, nullptr) << c.key;
            EXPECT_EQ(c.title, p->name);
            EXPECT_EQ(c.kind, "procedure");
            // Within a topic the caps are ordered by title, ignoring case; EXPECT_LE lets equal
            // titles stand side by side.
            if (k > 0) {
                EXPECT_LE(lower(t.caps[k - 1].title), lower(c.title)) << t.name;
            }
        }
    }
    // 2+15+9+2+7+4+3+8+9+3+11+3+3 = 79, so no topic holds a cap beyond the counts above.
    EXPECT_EQ(total, 79u);
}

}  // namespace
}  // namespace qv::desktop
