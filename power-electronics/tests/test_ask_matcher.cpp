// The value matcher on the built-in model: every capability reads its own
// template wordings (units such as K/W, V*s/rad and rad/s are no
// arithmetic), and random questions made of the model's own words,
// numbers, units and symbols are read without a fault.
#include "ask.hpp"
#include "builtin.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

// Finds a procedure by key; an unknown key throws logic_error, which fails the test with the key
// in its message.
const Procedure& procedure_of(const Model& model, std::string_view key) {
    for (const Procedure& p : model.procedures)
        if (p.key == key) return p;
    throw std::logic_error("no procedure " + std::string(key));
}

// All doubts of a reading joined by " | ", for a failure message.
std::string doubts(const ReadingCandidate& c) { return join_with(c.doubt, " | "); }

TEST(BuiltinMatcher, EveryTemplateReadsItsValues) {
    const Model& model = builtin_model();
    // The index is built once from the model and handed to every read below.
    const auto index = question_index(model);
    for (const Procedure& p : model.procedures) {
        for (const std::string& t : p.templates) {
            // A template read against its own procedure must need nothing, leave no token unread
            // and give one value per declared input.
            const ReadingCandidate c = read_candidate_values(model, *index, p, tokenize_question(t));
            EXPECT_TRUE(c.needs.empty()) << p.key << ": " << t << " needs " << join_with(c.needs, ",");
            EXPECT_EQ(c.unread, 0u) << p.key << ": " << t;
            EXPECT_EQ(c.inputs.size(), p.inputs.size()) << p.key << ": " << t;
            for (const std::string& d : c.doubt) {
                // "V/f" in a name is a sign between words, outside any unit.
                if (p.key == "pe_induction_motor_vf" && d == "the question asks about '/', which this capability does not mention")
                    continue;
                // No other doubt may point at a sign in the question or at a value that lacks its
                // unit.
                EXPECT_EQ(d.find("asks about '"), std::string::npos) << p.key << ": " << t << ": " << d;
                EXPECT_EQ(d.find("needs a unit"), std::string::npos) << p.key << ": " << t << ": " << d;
            }
        }
    }
}

TEST(BuiltinMatcher, UnitsAreNotArithmetic) {
    const Model& model = builtin_model();
    const auto index = question_index(model);
    struct Case {
        const char* key;
        const char* question;
    };
    const Case cases[] = {
        {"pe_thermal_shared_heatsink",
         "What is the hottest junction with P = [20, 20, 15], Rjc = 0.8 K/W, Rcs = 0.2 K/W, Rsa = 0.5 K/W, Ta = 40 degC?"},
        {"pe_dc_motor_chopper_drive", "What is the speed of a DC motor chopper drive: Vs = 220 V, D = 0.6, Ra = 0.5 ohm, "
                                      "K = 1.2 V*s/rad, TL = 24 N*m?"},
        {"pe_regenerative_braking_chopper",
         "What is the braking current with Vs = 220 V, D = 0.5, Ra = 0.5 ohm, K = 1 V*s/rad, omega = 150 rad/s?"},
    };
    for (const Case& c : cases) {
        const ReadingCandidate r =
            read_candidate_values(model, *index, procedure_of(model, c.key), tokenize_question(c.question));
        // With K/W, V*s/rad, rad/s and N*m in the question, no doubt may name a sign, no token may
        // stay unread and no input may be missing.
        for (const std::string& d : r.doubt) EXPECT_EQ(d.find("asks about '"), std::string::npos) << c.key << ": " << d;
        EXPECT_EQ(r.unread, 0u) << c.key;
        EXPECT_TRUE(r.needs.empty()) << c.key << ": " << join_with(r.needs, ",");
    }
    // A sign between plain numbers or words, outside any unit, still is one.
    const ReadingCandidate r = read_candidate_values(model, *index, procedure_of(model, "pe_buck_ccm"),
                                                     tokenize_question("What is the ripple of Vin / 2 for a buck?"));
    bool slash = false;
    // The doubt excused in the template test must appear here, because the "/" between Vin and 2
    // belongs to no unit.
    for (const std::string& d : r.doubt) slash = slash || d == "the question asks about '/', which this capability does not mention";
    EXPECT_TRUE(slash) << doubts(r);
}

// Questions drawn from the model's own words, symbols, numbers, units and
// signs, read by a few capabilities each: nothing may fail or trip the
// sanitizers, and every reading keeps its inputs in the procedure's order.
TEST(BuiltinMatcher, RandomQuestionsAreReadSafely) {
    const Model& model = builtin_model();
    const auto index = question_index(model);
    std::vector<std::string> pieces = {"V", "kHz", "uH", "ohm", "%", "A", "K/W", "rad/s", "V*s/rad", "degC", "deg",
                                       "mT", "cm^2", "=", ":", ",", ".", "?", "and", "of", "the", "what", "is",
                                       "find", "with", "[1, 2, 3]", "(0, 1)", "[[1, 2], [3, 4]]", "[1, x]", "/",
                                       "*", "+", "|", "-", "^", "no-load", "not", "(", ")", "'"};
    for (const Procedure& p : model.procedures) {
        pieces.push_back(p.name);
        for (const InputSpec& in : p.inputs) {
            pieces.push_back(in.symbol);
            pieces.push_back(in.meaning);
            for (const std::string& c : in.choices) pieces.push_back(c);
        }
        for (const OutputSpec& o : p.outputs) pieces.push_back(o.meaning);
    }
    // A fixed seed repeats the same questions on every run with the same standard library.
    std::mt19937 rng(20261212u);
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 30);
    std::uniform_int_distribution<int> number(-5, 2000);
    // Any procedure may read any question, so most readings are of questions that fit the chosen
    // capability poorly.
    std::uniform_int_distribution<size_t> capability(0, model.procedures.size() - 1);
    for (int q = 0; q < 3000; ++q) {
        std::string question;
        const int n = length(rng);
        for (int k = 0; k < n; ++k) {
            if (!question.empty() && rng() % 3 != 0) question += ' ';
            if (rng() % 4 == 0) {
                question += std::to_string(number(rng));
                if (rng() % 3 == 0) question += "." + std::to_string(rng() % 100);
            } else {
                question += pieces[piece(rng)];
            }
        }
        // Each question is tokenized once, and the same tokens are read by three procedures drawn
        // at random.
        const std::vector<QuestionToken> tokens = tokenize_question(question);
        for (int k = 0; k < 3; ++k) {
            const Procedure& p = model.procedures[capability(rng)];
            const ReadingCandidate c = read_candidate_values(model, *index, p, tokens);
            // The reading carries the key of the procedure asked to read it.
            ASSERT_EQ(c.key, p.key);
            // The reading's inputs must follow the declared inputs in order: at only moves
            // forward, so for declared Vin, Vout, L a reading of Vout then Vin moves at to 1 and
            // then past the end, and the assert fails; an undeclared name fails the same way.
            size_t at = 0;
            for (const InputEntry& e : c.inputs) {
                while (at < p.inputs.size() && p.inputs[at].symbol != e.name) ++at;
                ASSERT_LT(at, p.inputs.size()) << question;
            }
            // The bonus must stay finite for every question, however malformed.
            ASSERT_TRUE(std::isfinite(c.bonus)) << question;
        }
    }
}

}  // namespace
}  // namespace qv
