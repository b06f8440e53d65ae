// Whole-model checks over the embedded pack: every worked example and every
// stored test question of every procedure computes.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "lib.hpp"
#include "procedure_test_support.hpp"

using namespace qv;

namespace {

// Reads a structured example such as
//   solve('pe_thd_from_harmonics', V1=230, Vh=[0.0, 11.5], Vs='230 V')
// into a request object {"key": ..., "inputs": {...}}: quoted values become
// JSON strings, numbers and lists of numbers keep their text.
std::optional<JsonValue> example_request(const std::string& text) {
    const std::string head = "solve('";
    // Only text that starts with solve(' and ends with ')' is read. Anything else gives no
    // request, so a malformed stored example stops the sweep test at that procedure.
    if (text.rfind(head, 0) != 0 || text.empty() || text.back() != ')') return std::nullopt;
    std::size_t i = head.size();
    std::size_t key_end = text.find('\'', i);
    if (key_end == std::string::npos) return std::nullopt;
    // The key is copied verbatim from between the first pair of single quotes. For example,
    // "solve('pe_x', N=2)" gives key pe_x, and i then moves to the character after the closing
    // quote.
    std::string json = "{\"key\":\"" + text.substr(i, key_end - i) + "\",\"inputs\":{";
    i = key_end + 1;
    bool first = true;
    // Each argument starts with a comma. The loop ends at the first character that is not a comma,
    // which in a well-formed example is the final ')'.
    while (i < text.size() && text[i] == ',') {
        i += 1;
        while (text[i] == ' ') ++i;
        std::size_t eq = text.find('=', i);
        if (eq == std::string::npos) return std::nullopt;
        std::string name = text.substr(i, eq - i);
        i = eq + 1;
        std::string value;
        // A quoted value becomes a JSON string by swapping its single quotes for double quotes.
        // For example, '12 V' becomes "12 V".
        if (text[i] == '\'') {
            std::size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) return std::nullopt;
            value = "\"" + text.substr(i + 1, close - i - 1) + "\"";
            i = close + 1;
        } else if (text[i] == '[') {
            // A list value is copied through the first ']' unchanged, so its numbers keep their
            // written text and the JSON parser reads it as an array.
            std::size_t close = text.find(']', i);
            if (close == std::string::npos) return std::nullopt;
            value = text.substr(i, close - i + 1);
            i = close + 1;
        } else {
            // A bare value runs up to the next comma or ')' and is copied as JSON text. i is left
            // on that delimiter so the loop condition can see the next comma.
            std::size_t end = text.find_first_of(",)", i);
            value = text.substr(i, end - i);
            i = end;
        }
        // Only the first member lacks a leading comma. This gives
        // {"key":"pe_x","inputs":{"N":2,"Vin":"12 V",...
        json += (first ? "\"" : ",\"") + name + "\":" + value;
        first = false;
    }
    // After the last argument, i must sit on the final ')'. Text left between the last value and
    // the closing parenthesis makes the example unreadable.
    if (i != text.size() - 1) return std::nullopt;
    json += "}}";
    // Parsing is the last check: a bare value that is not valid JSON, such as an unquoted word,
    // rejects the whole example.
    auto parsed = json_parse(json);
    if (!parsed.ok()) return std::nullopt;
    return parsed.take();
}

// Serialises a solver answer so a failed expectation can print the full answer next to the
// procedure key.
std::string answer_text(const SolveAnswer& a) {
    std::string out;
    write_answer_json(a, out);
    return out;
}

// Gives the member's text only when the member exists and is a string. An absent or non-string
// member gives nullptr, which callers treat as missing.
const std::string* text_member(const JsonValue& obj, const char* name) {
    const JsonValue* v = json_find(obj, name);
    return v && v->is_string() ? &v->text : nullptr;
}

}  // namespace

TEST(ModelPack, StructuredExampleReader) {
    // One example covers all three value kinds: a number, a quoted string and a list.
    auto r = example_request("solve('pe_x', N=2, Vin='12 V', R=[0.5, 1.0])");
    ASSERT_TRUE(r.has_value());
    // json_write prints the list without spaces, so [0.5, 1.0] in the example comes back as
    // [0.5,1.0].
    EXPECT_EQ(json_write(*r), "{\"key\":\"pe_x\",\"inputs\":{\"N\":2,\"Vin\":\"12 V\",\"R\":[0.5,1.0]}}");
    // Without the closing parenthesis the end check rejects the text.
    EXPECT_FALSE(example_request("solve('pe_x', N=2").has_value());
}

TEST(ModelPack, EveryStructuredExampleIsSolved) {
    const Model& model = builtin_model();
    ASSERT_FALSE(model.procedures.empty());
    for (const Procedure& p : model.procedures) {
        auto request = example_request(p.structured_example);
        // ASSERT stops the sweep at the first unreadable example. A procedure that reads but does
        // not solve is reported, and the sweep goes on.
        ASSERT_TRUE(request.has_value()) << p.key << ": " << p.structured_example;
        SolveAnswer a = solve_request(model, *request);
        EXPECT_EQ(a.outcome, "SOLVED") << p.key << ": " << answer_text(a);
    }
}

// Each stored SOLVED question's inputs solve; each of its checks (variants
// the question reader uses to confirm which stated values are inputs)
// differs from the question in exactly one input.
TEST(ModelPack, EveryStoredSolvedFormIsSolved) {
    const Model& model = builtin_model();
    std::size_t solved_forms = 0;
    for (const JsonValue& form : model.forms) {
        const std::string* outcome = text_member(form, "outcome");
        ASSERT_NE(outcome, nullptr) << json_write(form);
        // Only SOLVED forms are checked here. The other outcomes are counted by the tests below.
        if (*outcome != "SOLVED") continue;
        ++solved_forms;
        const std::string* key = text_member(form, "key");
        const JsonValue* inputs = json_find(form, "inputs");
        ASSERT_TRUE(key && inputs && inputs->is_object()) << json_write(form);
        // The stored key and inputs are turned into a request with request_of and solved against
        // the same built-in model.
        SolveAnswer a = solve_request(model, request_of(*key, *inputs));
        EXPECT_EQ(a.outcome, "SOLVED") << json_write(form) << " -> " << answer_text(a);

        const JsonValue* checks = json_find(form, "checks");
        ASSERT_TRUE(checks && checks->is_array()) << *key;
        for (const JsonValue& check : checks->items) {
            const JsonValue* changed = json_find(check, "inputs");
            ASSERT_TRUE(changed && changed->is_object()) << *key;
            // A check must have as many inputs as the question, and each of its names must exist
            // among the question's inputs.
            ASSERT_EQ(changed->members.size(), inputs->members.size()) << json_write(check);
            int differing = 0;
            for (const JsonMember& m : changed->members) {
                const JsonValue* before = json_find(*inputs, m.key);
                ASSERT_NE(before, nullptr) << json_write(check);
                // Values are compared by their serialised JSON text, not numerically.
                if (json_write(*before) != json_write(m.value)) ++differing;
            }
            EXPECT_EQ(differing, 1) << json_write(check);
        }
    }
    // Guards against a pass with nothing checked, such as a pack with no SOLVED forms.
    EXPECT_GT(solved_forms, 0u);
}

// Each procedure has exactly one NEEDS_INPUT and one UNRECOGNIZED_FORMAT
// stored question, and at least one SOLVED one.
TEST(ModelPack, EveryProcedureHasItsStoredQuestions) {
    const Model& model = builtin_model();
    for (const Procedure& p : model.procedures) {
        int solved = 0, needs = 0, unrecognized = 0;
        for (const JsonValue& form : model.forms) {
            const std::string* key = text_member(form, "key");
            const std::string* q = text_member(form, "q");
            const std::string* outcome = text_member(form, "outcome");
            // Forms without an outcome or question text are skipped here.
            if (!outcome || !q) continue;
            // A form with a key belongs to the procedure whose key matches. A form without a key
            // is matched instead by its question text against the procedure's stored questions.
            bool mine = key ? *key == p.key : false;
            if (!key) {
                for (const std::string& question : p.questions) mine = mine || question == *q;
            }
            if (!mine) continue;
            // Each comparison adds 1 when true and 0 otherwise.
            solved += *outcome == "SOLVED";
            needs += *outcome == "NEEDS_INPUT";
            unrecognized += *outcome == "UNRECOGNIZED_FORMAT";
        }
        EXPECT_GE(solved, 1) << p.key;
        EXPECT_EQ(needs, 1) << p.key;
        EXPECT_EQ(unrecognized, 1) << p.key;
    }
}

// The whole model: 79 procedures, each with a dispatch row, and 324 stored
// questions (166 SOLVED, one NEEDS_INPUT and one UNRECOGNIZED_FORMAT each).
TEST(ModelPack, HoldsTheWholeModel) {
    const Model& model = builtin_model();
    EXPECT_EQ(model.procedures.size(), 79u);
    // The dispatch table must have exactly one row per procedure, so both counts are 79.
    EXPECT_EQ(procedure_table().size(), 79u);
    std::size_t solved = 0, needs = 0, unrecognized = 0;
    for (const JsonValue& form : model.forms) {
        const std::string* outcome = text_member(form, "outcome");
        if (!outcome) continue;
        solved += *outcome == "SOLVED";
        needs += *outcome == "NEEDS_INPUT";
        unrecognized += *outcome == "UNRECOGNIZED_FORMAT";
    }
    EXPECT_EQ(model.forms.size(), 324u);
    EXPECT_EQ(solved, 166u);
    // With one NEEDS_INPUT and one UNRECOGNIZED_FORMAT per procedure, 166 + 79 + 79 = 324. So
    // every form carries one of these three outcomes.
    EXPECT_EQ(needs, 79u);
    EXPECT_EQ(unrecognized, 79u);
}
