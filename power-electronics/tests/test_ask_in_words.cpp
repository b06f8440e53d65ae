// Questions in words on the built-in model through ask_question: a model's
// hyphenated term is no negation, compound units are no arithmetic, every
// template reads as its own capability with its numbers changed (and,
// reworded as a question, on the word road: the share is printed per topic
// and held as a floor), and random questions built from the model's own words are
// answered without a fault.
#include "ask.hpp"
#include "builtin.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

// Returns the member's text, or an empty string when the key is absent or holds no string, so a
// check against "SOLVED" fails and prints the answer instead of touching a null pointer.
std::string member_text(const JsonValue& answer, std::string_view key) {
    const JsonValue* v = json_find(answer, key);
    return v != nullptr && v->is_string() ? v->text : std::string();
}

// The template with its n-th number changed: the first non-zero digit
// raised by one, a 9 turned into 1 (0.5 becomes 0.6, 24 becomes 34); the
// text unchanged when it has no n-th number.
std::string number_changed(const std::string& text, size_t n) {
    std::string out = text;
    size_t seen = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const bool digit = out[i] >= '0' && out[i] <= '9';
        // A digit opens a number only after a character that is not a letter, digit, '_', '^' or
        // '.', so the 2 in "mm^2", a digit inside a symbol and the digits after a decimal point
        // never count as numbers of their own.
        const bool starts = digit && (i == 0 || !(std::isalnum(static_cast<unsigned char>(out[i - 1])) ||
                                                  out[i - 1] == '_' || out[i - 1] == '^' || out[i - 1] == '.'));
        if (!starts) continue;
        size_t end = i;
        // The number runs over digits, points, 'e' and a '-' right after 'e', so "2.2e-05" is one
        // number and raising its first non-zero digit gives "3.2e-05".
        while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == '.' || out[end] == 'e' ||
                                    (out[end] == '-' && out[end - 1] == 'e')))
            ++end;
        // Numbers are counted from zero in text order; only the n-th is changed, and the text is
        // returned at once.
        if (seen++ == n) {
            size_t j = i;
            while (j < end && (out[j] == '0' || out[j] == '.')) ++j;
            if (j < end) out[j] = out[j] == '9' ? '1' : static_cast<char>(out[j] + 1);
            return out;
        }
        // Jumping to the number's end keeps its inner digits from being counted as further
        // numbers; the loop's ++i then steps past the character that ended it.
        i = end;
    }
    return out;
}

// The topic's part before the first " / ", or the whole topic when it has none: "A / B" is grouped
// under "A".
std::string topic_of(const Procedure& p) {
    const size_t slash = p.topic.find(" / ");
    return slash == std::string::npos ? p.topic : p.topic.substr(0, slash);
}

// The output whose symbol is the procedure's primary one; null when none matches, and the
// rewording below is then skipped for every template of that procedure.
const OutputSpec* primary_output(const Procedure& p) {
    for (const OutputSpec& o : p.outputs)
        if (o.symbol == p.primary) return &o;
    return nullptr;
}

TEST(BuiltinAskInWords, HyphenatedTermOfTheModelIsNoNegation) {
    const Model& model = builtin_model();
    const JsonValue no_load = ask_question(
        model, "What is the no-load speed of a BLDC six-step drive with Vdc = 48 V, D = 0.8, Rph = 0.1 ohm, "
               "Keph = 0.05 V*s/rad, I = 10 A and p = 4?");
    // "no-load" is a term of the model, so its hyphen must not read as a negation: the question
    // solves for omega_no_load.
    EXPECT_EQ(member_text(no_load, "outcome"), "SOLVED") << json_write(no_load);
    EXPECT_EQ(member_text(no_load, "capability"), "pe_bldc_six_step");
    EXPECT_EQ(member_text(no_load, "target"), "omega_no_load");
    // "counter-clockwise" is no word of the model: it still splits, and "clockwise" marks the reading.
    const JsonValue turning = ask_question(
        model, "What is the no-load speed of a BLDC six-step drive turning counter-clockwise with Vdc = 48 V, D = 0.8, "
               "Rph = 0.1 ohm, Keph = 0.05 V*s/rad, I = 10 A and p = 4?");
    // The question is not solved; the answer asks for input and its message names the word that
    // may change the meaning.
    EXPECT_EQ(member_text(turning, "outcome"), "NEEDS_INPUT") << json_write(turning);
    EXPECT_NE(member_text(turning, "message").find("the word 'clockwise' changes the meaning"), std::string::npos)
        << json_write(turning);
}

TEST(BuiltinAskInWords, CompoundUnitsAreNoArithmetic) {
    const Model& model = builtin_model();
    const char* questions[] = {
        "Shared heat sink: P = [20, 20, 15], Rjc = 0.8 K/W, Rcs = 0.2 K/W, Rsa = 0.5 K/W, Ta = 40 degC. What is the "
        "heat-sink temperature?",
        "What is the back EMF of a chopper-fed DC motor with Vs = 220 V, D = 0.6, Ra = 0.5 ohm, K = 1.2 V*s/rad and "
        "TL = 24 N*m?",
        "Regenerative braking chopper: Vs = 220 V, D = 0.5, Ra = 0.5 ohm, K = 1 V*s/rad, omega = 150 rad/s. What is "
        "the braking current?",
        "What is the inductor area product with L = 100 uH, Ipk = 12 A, Irms = 10 A, Bmax = 300 mT, J = 4 A/mm^2 and "
        "Ku = 0.4?",
        // The unit after a list.
        "What is the junction temperature rise of a Foster network with R = [0.05, 0.1, 0.15] K/W, tau = [0.001, "
        "0.01, 0.1] s, P = 500 W and tp = 10 ms?",
    };
    // Each question carries units built with '/', '*' or '^', and must solve with every such unit
    // taken as a unit.
    for (const char* q : questions) {
        const JsonValue a = ask_question(model, q);
        EXPECT_EQ(member_text(a, "outcome"), "SOLVED") << q << "\n" << json_write(a);
        // These questions are worded away from the templates, so the expected reading is "reader",
        // not the "form" reading counted in the template test.
        EXPECT_EQ(member_text(a, "reading"), "reader") << q;
    }
}

TEST(BuiltinAskInWords, TemplatesReadAsTheirOwnCapability) {
    const Model& model = builtin_model();
    // Per-topic counts: questions with one number changed, how many of those name their own
    // capability, and how many of those came through the "form" reading; then reworded questions,
    // how many name their own capability, and how many of those solved.
    struct Share {
        size_t changed = 0, changed_own = 0, changed_form = 0, reworded = 0, reworded_own = 0, reworded_solved = 0;
    };
    std::map<std::string, Share> shares;
    for (const Procedure& p : model.procedures) {
        Share& s = shares[topic_of(p)];
        for (const std::string& t : p.templates) {
            // Each pass changes one more number; the walk ends at the first n whose text comes
            // back unchanged, either past the last number or at a number made only of zeros.
            for (size_t n = 0;; ++n) {
                const std::string changed = number_changed(t, n);
                if (changed == t) break;
                const JsonValue answer = ask_question(model, changed);
                ++s.changed;
                // Every changed template must still name its own procedure's key; the counts only
                // feed the printed share.
                const bool own = member_text(answer, "capability") == p.key;
                EXPECT_TRUE(own) << p.key << ": " << changed << " -> " << json_write(answer);
                s.changed_own += own ? 1 : 0;
                s.changed_form += own && member_text(answer, "reading") == "form" ? 1 : 0;
            }

            // Only templates with ": " are reworded, and the text after it is taken as the given
            // values: "X: Vin = 24 V, D = 0.5" becomes "What is the <primary meaning> of a <name>
            // with Vin = 24 V, D = 0.5?".
            const size_t colon = t.find(": ");
            const OutputSpec* primary = primary_output(p);
            if (colon == std::string::npos || primary == nullptr) continue;
            const std::string question =
                "What is the " + primary->meaning + " of a " + p.name + " with " + t.substr(colon + 2) + "?";
            const JsonValue reworded = ask_question(model, question);
            ++s.reworded;
            // A reworded question counts as solved only when it also names its own capability.
            if (member_text(reworded, "capability") == p.key) {
                ++s.reworded_own;
                if (member_text(reworded, "outcome") == "SOLVED") ++s.reworded_solved;
            } else if (std::getenv("QV_REWORDING_DETAIL") != nullptr) {
                std::printf("  not own: %s: %s -> %s\n", p.key.c_str(), question.c_str(), json_write(reworded).substr(0, 600).c_str());
            }
        }
    }
    // Only the reworded counts are summed over the topics; the changed counts are printed per
    // topic only.
    size_t all = 0, own = 0, solved = 0;
    for (const auto& [topic, s] : shares) {
        std::printf("%-22s one number changed: own %zu/%zu (documented form %zu)  reworded: own %zu/%zu (SOLVED %zu)\n",
                    topic.c_str(), s.changed_own, s.changed, s.changed_form, s.reworded_own, s.reworded, s.reworded_solved);
        all += s.reworded;
        own += s.reworded_own;
        solved += s.reworded_solved;
    }
    std::printf("all topics: reworded own %zu/%zu (SOLVED %zu)\n", own, all, solved);
    // The reworded share is a floor: a reader change that reads fewer of
    // these questions as their own capability, or solves fewer, fails here.
    constexpr size_t kReworded = 158;
    constexpr size_t kRewordedSolvedFloor = 106;
    // This count floor keeps the shares below from passing on fewer reworded questions, as when
    // templates lose their ": " or a procedure loses its primary output.
    EXPECT_GE(all, kReworded);
    // Every reworded question must name its own capability, while the solved count is only held to
    // a floor.
    EXPECT_EQ(own, all);
    EXPECT_GE(solved, kRewordedSolvedFloor);
}

// Questions drawn from the model's own words, symbols, numbers, units and
// signs: every one is answered with an outcome word, and nothing trips the
// sanitizers.
TEST(BuiltinAskInWords, RandomQuestionsAreAnswered) {
    const Model& model = builtin_model();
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
    const std::vector<std::string> outcomes = {"SOLVED", "NEEDS_INPUT", "INVALID_INPUT", "OUT_OF_SCOPE",
                                               "AMBIGUOUS", "UNRECOGNIZED_FORMAT", "INTERNAL_ERROR"};
    // A fixed seed draws the same questions on every run with the same standard library, so a
    // failure, printed with its question, can be repeated.
    std::mt19937 rng(16u);
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    // A length of 0 gives the empty question, which must still get an outcome word.
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> number(-5, 2000);
    for (int q = 0; q < 2000; ++q) {
        std::string question;
        const int n = length(rng);
        for (int k = 0; k < n; ++k) {
            // One piece in three is glued to the piece before it, giving tokens such as "12kHz" or
            // "V=" that the reader has to split.
            if (!question.empty() && rng() % 3 != 0) question += ' ';
            // One piece in four is a number from -5 to 2000, and a third of those get a decimal
            // part drawn from 0 to 99.
            if (rng() % 4 == 0) {
                question += std::to_string(number(rng));
                if (rng() % 3 == 0) question += "." + std::to_string(rng() % 100);
            } else {
                question += pieces[piece(rng)];
            }
        }
        const JsonValue a = ask_question(model, question);
        const std::string outcome = member_text(a, "outcome");
        // ASSERT stops at the first bad question: the outcome must be one of the seven words, and
        // INTERNAL_ERROR, though it is one of them, still counts as a fault.
        ASSERT_NE(std::find(outcomes.begin(), outcomes.end(), outcome), outcomes.end()) << question << "\n" << json_write(a);
        ASSERT_NE(outcome, "INTERNAL_ERROR") << question << "\n" << json_write(a);
    }
}

}  // namespace
}  // namespace qv
