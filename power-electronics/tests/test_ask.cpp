// The question reader on the built-in model: every stored form and check
// asked verbatim, the reader's limits and sentences, documented questions
// with other values, and questions from several threads at once.
#include "ask.hpp"
#include "builtin.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

// Both a missing member and one that holds a non-string (such as a null capability) read as
// "<absent>", so a test comparing against real text fails in either case instead of dereferencing
// null.
std::string text_of(const JsonValue& answer, std::string_view member) {
    const JsonValue* v = json_find(answer, member);
    return v && v->is_string() ? v->text : std::string("<absent>");
}

// The answer's inputs hold exactly the stored inputs, in their order.
void expect_inputs(const JsonValue& answer, const JsonValue& stored, const std::string& q) {
    const JsonValue* inputs = json_find(answer, "inputs");
    ASSERT_NE(inputs, nullptr) << q;
    // The count is asserted before the loop because the loop indexes the answer's members by the
    // stored positions; an ASSERT inside this void helper returns from the helper only, and the
    // test goes on with its next question.
    ASSERT_EQ(inputs->members.size(), stored.members.size()) << q << "\n" << json_write(answer);
    for (size_t k = 0; k < stored.members.size(); ++k) {
        EXPECT_EQ(inputs->members[k].key, stored.members[k].key) << q;
        EXPECT_TRUE(values_equivalent(inputs->members[k].value, stored.members[k].value, false))
            << q << ": " << stored.members[k].key << " read " << json_write(inputs->members[k].value) << ", stored "
            << json_write(stored.members[k].value);
        // A stored number is read as the very same double ("0.7%" as 0.007), not one a rounding away.
        if (stored.members[k].value.is_number() && inputs->members[k].value.is_number()) {
            // This exact double comparison runs only when both sides are numbers; inputs stored as
            // strings, such as values written with a unit, are checked by values_equivalent alone.
            EXPECT_EQ(decimal_to_f64(inputs->members[k].value.text), decimal_to_f64(stored.members[k].value.text))
                << q << ": " << stored.members[k].key << " read " << json_write(inputs->members[k].value)
                << ", stored " << json_write(stored.members[k].value);
        }
    }
}

TEST(BuiltinAsk, EveryStoredFormAndCheckAskedVerbatim) {
    const Model& model = builtin_model();
    // The counts here and at the end pin the built-in model: adding, removing or changing the
    // outcome of any stored form changes 324, 166 or 798.
    ASSERT_EQ(model.forms.size(), 324u);
    size_t solved = 0;
    size_t checks = 0;
    for (const JsonValue& form : model.forms) {
        const std::string q = json_find(form, "q")->text;
        const std::string outcome = json_find(form, "outcome")->text;
        const JsonValue answer = ask_question(model, q);
        EXPECT_EQ(text_of(answer, "outcome"), outcome) << q << "\n" << json_write(answer);
        EXPECT_EQ(text_of(answer, "reading"), "form") << q;
        // A form whose stored outcome is not SOLVED must still be read as that form and give the
        // fixed message; its capability, inputs and checks are not examined.
        if (outcome != "SOLVED") {
            EXPECT_EQ(text_of(answer, "message"),
                      "This documented question is not answered by the package: see the capability's guide for what "
                      "it computes.")
                << q;
            continue;
        }
        ++solved;
        EXPECT_EQ(text_of(answer, "capability"), json_find(form, "key")->text) << q;
        expect_inputs(answer, *json_find(form, "inputs"), q);
        const JsonValue* form_checks = json_find(form, "checks");
        // Forms without a checks member are allowed and add nothing to the check count.
        if (form_checks == nullptr) continue;
        // Each check is asked as its own question and must solve through the same capability as
        // its parent form, with exactly the check's own stored inputs.
        for (const JsonValue& check : form_checks->items) {
            ++checks;
            const std::string cq = json_find(check, "q")->text;
            const JsonValue check_answer = ask_question(model, cq);
            EXPECT_EQ(text_of(check_answer, "reading"), "form") << cq << "\n" << json_write(check_answer);
            EXPECT_EQ(text_of(check_answer, "outcome"), "SOLVED") << cq << "\n" << json_write(check_answer);
            EXPECT_EQ(text_of(check_answer, "capability"), json_find(form, "key")->text) << cq;
            expect_inputs(check_answer, *json_find(check, "inputs"), cq);
        }
    }
    // Checks are counted only under solved forms, since the loop continues past the others before
    // reaching them.
    EXPECT_EQ(solved, 166u);
    EXPECT_EQ(checks, 798u);
}

// The examples a capability's guide shows (its stored questions) are read as
// documented questions too, also where a stored form states other values.
TEST(BuiltinAsk, EveryProcedureQuestionReadsAsDocumented) {
    const Model& model = builtin_model();
    for (const Procedure& p : model.procedures) {
        for (const std::string& q : p.questions) {
            const JsonValue answer = ask_question(model, q);
            EXPECT_EQ(text_of(answer, "reading"), "form") << q << "\n" << json_write(answer);
            // Every stored question must be read as a form, but the capability is compared only
            // when it solves, because an unsolved answer is not required to name one.
            if (text_of(answer, "outcome") == "SOLVED") {
                EXPECT_EQ(text_of(answer, "capability"), p.key) << q;
            }
        }
    }
}

TEST(BuiltinAsk, LimitsAndSentences) {
    const Model& model = builtin_model();
    struct Case {
        std::string question;
        const char* outcome;
        const char* message;
    };
    // 2000 copies of a two-byte character make 4000 bytes, yet this question is expected to reach
    // the matcher, while 2001 ASCII letters are refused: the length limit counts characters, not
    // bytes.
    std::string accented;
    for (int k = 0; k < 2000; ++k) accented += "\u00e9";
    // 401 words of two characters each stay far below 2000 characters and are still refused, so a
    // separate limit applies to how many words are read.
    std::string words401;
    for (int k = 0; k < 401; ++k) words401 += "x ";
    const Case cases[] = {
        {std::string(2001, 'a'), "INVALID_INPUT", "The question is longer than 2000 characters."},
        {"   \t ", "UNRECOGNIZED_FORMAT", "Type a question, e.g. one of the documented examples."},
        {"", "UNRECOGNIZED_FORMAT", "Type a question, e.g. one of the documented examples."},
        {words401, "INVALID_INPUT", "The question is too long to read."},
        {"what is the 5 + 3 = ?", "UNRECOGNIZED_FORMAT",
         "No capability of this model matches these words. Search the capabilities or use one of the documented "
         "examples."},
        {accented, "UNRECOGNIZED_FORMAT",
         "No capability of this model matches these words. Search the capabilities or use one of the documented "
         "examples."},
    };
    for (const Case& c : cases) {
        const JsonValue answer = ask_question(model, c.question);
        EXPECT_EQ(text_of(answer, "outcome"), c.outcome) << c.question.substr(0, 40);
        EXPECT_EQ(text_of(answer, "message"), c.message) << c.question.substr(0, 40);
    }
    // The whole serialization of the empty question is pinned: member order, null capability and
    // target, and an empty inputs object.
    EXPECT_EQ(json_write(ask_question(model, "")),
              "{\"outcome\":\"UNRECOGNIZED_FORMAT\",\"capability\":null,\"inputs\":{},\"target\":null,\"message\":\"Type a "
              "question, e.g. one of the documented examples.\"}");
}

TEST(BuiltinAsk, DocumentedQuestionWithOtherValues) {
    const Model& model = builtin_model();
    const JsonValue answer = ask_question(model, "AC voltage controller: Vs = 120 V, alpha = 90 deg, R = 20 ohm");
    EXPECT_EQ(text_of(answer, "capability"), "pe_ac_voltage_controller");
    EXPECT_EQ(text_of(answer, "reading"), "form");
    EXPECT_EQ(text_of(answer, "outcome"), "SOLVED");
    // The inputs come back as strings that keep their units, in the order R, Vs, alpha rather than
    // the order the question gave them.
    EXPECT_EQ(json_write(*json_find(answer, "inputs")), "{\"R\":\"20 ohm\",\"Vs\":\"120 V\",\"alpha\":\"90 deg\"}");
    // Members in their order; the engine's own answer last.
    std::vector<std::string> keys;
    for (const JsonMember& m : answer.members) keys.push_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"capability", "name", "kind", "inputs", "target", "request", "reading",
                                              "outcome", "message", "answer"}));
    EXPECT_EQ(text_of(*json_find(answer, "answer"), "outcome"), "SOLVED");

    // Another unit, or a symbol written in another case, is another question.
    for (const char* other : {"AC voltage controller: Vs = 120 kV, alpha = 90 deg, R = 20 ohm",
                              "AC voltage controller: vs = 120 V, alpha = 90 deg, R = 20 ohm"}) {
        EXPECT_NE(text_of(ask_question(model, other), "reading"), "form") << other;
    }
}

TEST(BuiltinAsk, WordRoadNeedsInputWithItsSentence) {
    const Model& model = builtin_model();
    const JsonValue answer = ask_question(model, "What is the inductor ripple of a buck converter?");
    EXPECT_EQ(text_of(answer, "outcome"), "NEEDS_INPUT");
    // A question in words goes through the reader, which names the capability it guessed and the
    // inputs it lacks instead of solving.
    EXPECT_EQ(text_of(answer, "reading"), "reader");
    const std::string message = text_of(answer, "message");
    EXPECT_TRUE(message.starts_with("This looks like ")) << message;
    EXPECT_NE(message.find("it needs: "), std::string::npos) << message;
    // A negation word adds its note to the reading.
    const JsonValue negated = ask_question(model, "buck converter ripple without the inductor");
    EXPECT_NE(text_of(negated, "message").find("the word 'without' changes the meaning in a way this reader does not read"),
              std::string::npos)
        << json_write(negated);
}

// QV_ASK_DEBUG=1 writes at most 8 whole lines per question and changes no
// answer; the documented road writes none.
TEST(BuiltinAsk, DebugLinesLeaveTheAnswerAlone) {
    const Model& model = builtin_model();
    for (const char* q : {"What is the inductor ripple of a buck converter?", "converter ripple voltage current power",
                          "AC voltage controller: Vs = 120 V, alpha = 90 deg, R = 20 ohm"}) {
        // The variable is cleared first so that the baseline answer is the plain one even if the
        // test environment had it set, and cleared again afterwards so later tests are not
        // affected.
        unsetenv("QV_ASK_DEBUG");
        const JsonValue answer = ask_question(model, q);
        const std::string plain = json_write(answer);
        setenv("QV_ASK_DEBUG", "1", 1);
        testing::internal::CaptureStderr();
        const std::string debugged = json_write(ask_question(model, q));
        const std::string lines = testing::internal::GetCapturedStderr();
        unsetenv("QV_ASK_DEBUG");
        EXPECT_EQ(debugged, plain) << q;
        const auto count = std::count(lines.begin(), lines.end(), '\n');
        EXPECT_LE(count, 8) << q << "\n" << lines;
        // Debug output must consist of whole lines: either nothing, or text ending in a newline.
        EXPECT_TRUE(lines.empty() || lines.ends_with("\n")) << q << "\n" << lines;
        // Questions read as a form write no debug lines; every other reading writes at least one.
        if (text_of(answer, "reading") == "form") {
            EXPECT_EQ(lines, "") << q;
        } else {
            EXPECT_GE(count, 1) << q;
        }
    }
}

TEST(BuiltinAsk, AnyQuestionAnswersAnObject) {
    const Model& model = builtin_model();
    // A fixed seed makes the 120 random questions the same on every run, so a failure can be
    // repeated.
    std::mt19937 rng(17);
    const std::string pieces[] = {"buck", " ", "=", "5", "V", "[", "]", "(", ")", ",", "é", "\xff", "1e999", "-",
                                  "Vs", "ohm", "?", "%", "^", "2", "the", "\u2264"};
    // The hand-made questions probe deep bracket nesting, a 2000-element list and 399 repeated
    // words; the random ones mix in an invalid UTF-8 byte, an overflowing exponent and stray
    // operators.
    std::vector<std::string> questions = {std::string(4000, '['), std::string(2000, '['), "[" + std::string(1999, '1') + "]"};
    std::string long_list = "(";
    for (int k = 0; k < 2000; ++k) long_list += (k ? "," : "") + std::to_string(k);
    questions.push_back(long_list + ")");
    std::string tokens400;
    for (int k = 0; k < 399; ++k) tokens400 += "buck ";
    questions.push_back(tokens400);
    for (int round = 0; round < 120; ++round) {
        std::string q;
        // Each random question joins between 0 and 299 pieces, so the empty question is possible
        // too.
        const int n = static_cast<int>(rng() % 300);
        for (int k = 0; k < n; ++k) q += pieces[rng() % std::size(pieces)];
        questions.push_back(std::move(q));
    }
    for (const std::string& q : questions) {
        const JsonValue answer = ask_question(model, q);
        ASSERT_TRUE(answer.is_object());
        EXPECT_NE(text_of(answer, "outcome"), "<absent>") << q.substr(0, 60);
        // The answer must re-parse as JSON, which also requires that invalid bytes from the
        // question are not copied into the output in a form the parser refuses.
        EXPECT_TRUE(json_parse(json_write(answer)).ok());
    }
}

TEST(BuiltinAsk, SameAnswerFromSeveralThreads) {
    const Model& model = builtin_model();
    const std::vector<std::string> questions = {
        "AC voltage controller: Vs = 120 V, alpha = 90 deg, R = 20 ohm",
        "What is the inductor ripple of a buck converter?",
        "buck converter ripple without the inductor",
    };
    std::vector<std::string> expected;
    // The expected answers are computed on one thread first, so the comparison shows that
    // concurrent questions get the same text as sequential ones.
    for (const std::string& q : questions) expected.push_back(json_write(ask_question(model, q)));
    constexpr int kThreads = 4;
    std::vector<std::vector<std::string>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only to its own vector got[t] and shares the model by const
        // reference, so the only shared state is whatever ask_question itself touches.
        threads.emplace_back([&, t] {
            for (const std::string& q : questions) got[t].push_back(json_write(ask_question(model, q)));
        });
    }
    // All threads are joined before any comparison, so every vector is complete when it is read.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], expected);
}

}  // namespace
}  // namespace qv
