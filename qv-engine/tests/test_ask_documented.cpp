// Values in questions (units after numbers, list literals, closeness), the
// documented questions (lead phrases, slots confirmed by checks, matching),
// the reader's word operations and target reader, and the answer object
// with the choice between readings, on small hand-made models.
#include "ask.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <limits>
#include <string>
#include <vector>

using namespace qv;

namespace {

// Reports a parse failure as a non-fatal test failure carrying the offending text, then returns an
// empty JsonValue so the calling test can go on to its later checks.
JsonValue parse(std::string_view text) {
    Result<JsonValue> r = json_parse(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : JsonValue{};
}

// The unit is read from the tokens after the number at index 0. The expected counts show that
// "m/s" and "km^2" are joined from three tokens, while a spaced "m / s" stops after "m". "°C"
// takes two tokens, a trailing period is left out, and a bracketed "(m)", a plain word or a second
// number give no unit.
TEST(QuestionValues, UnitAfterNumber) {
    struct Case {
        const char* question;
        const char* unit;  // nullptr: none
        size_t tokens;
    };
    const Case cases[] = {
        {"5 kg", "kg", 1},     {"5 m/s", "m/s", 3},    {"5 km^2", "km^2", 3}, {"5 m / s", "m", 1},
        {"5 (m)", nullptr, 0}, {"25 \u00b0C", "\u00b0C", 2}, {"5 kg.", "kg", 1}, {"5 apples", nullptr, 0},
        {"20 %", "%", 1},      {"5 6", nullptr, 0},    {"5", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::vector<QuestionToken> tokens = tokenize_question(c.question);
        std::optional<UnitReading> u = read_unit_after(tokens, 0);
        if (c.unit == nullptr) {
            EXPECT_FALSE(u.has_value()) << c.question;
            continue;
        }
        ASSERT_TRUE(u.has_value()) << c.question;
        EXPECT_EQ(u->text, c.unit) << c.question;
        EXPECT_EQ(u->token_count, c.tokens) << c.question;
    }
}

// Round brackets are accepted around a flat list. Three levels of nesting are accepted and four
// are not. The expected texts show that a trailing comma, a plus sign or a leading dot make the
// numbers write with a decimal part ("[1.0,2.0]"), while "[1e999, 1]" keeps its text. Missing
// commas, other separators, strings, a bare number and trailing text all give nothing.
TEST(QuestionValues, NumberLists) {
    const std::pair<const char*, const char*> cases[] = {
        {"(1, 2)", "[1,2]"},       {"[[1, 2], [3, 4]]", "[[1,2],[3,4]]"}, {"[]", "[]"},
        {"[1, 2,]", "[1.0,2.0]"},  {"[+1, .5]", "[1.0,0.5]"},              {"[[[1]]]", "[[[1]]]"},
        {"[1 2]", nullptr},        {"[1;2]", nullptr},                    {"[,1]", nullptr},
        {"[1,,2]", nullptr},       {"[[[[1]]]]", nullptr},                {"5", nullptr},
        {"[\"a\"]", nullptr},      {"[1, 2] x", nullptr},                 {"[1e999, 1]", "[1e999,1]"},
        {"[1e999, 1,]", nullptr},
    };
    for (const auto& [text, expected] : cases) {
        std::optional<JsonValue> l = read_number_list(text);
        if (expected == nullptr) {
            EXPECT_FALSE(l.has_value()) << text;
        } else {
            ASSERT_TRUE(l.has_value()) << text;
            EXPECT_EQ(json_write(*l), expected) << text;
        }
    }
    // 2001 elements in one list are refused, and so is a long run of 4000 opening brackets with no
    // closing one.
    std::string big = "[";
    for (int k = 0; k < 2001; ++k) big += (k ? ",1" : "1");
    EXPECT_FALSE(read_number_list(big + "]").has_value());
    EXPECT_FALSE(read_number_list(std::string(4000, '[')).has_value());

    // The comparisons show that 1 and 1.0000000001 count as close while 1 and 1.00001 do not.
    // Arrays of different length are never close, and two equal strings are not close either,
    // since only numbers are compared this way.
    EXPECT_TRUE(values_close(parse("0"), parse("0")));
    EXPECT_TRUE(values_close(parse("1"), parse("1.0000000001")));
    EXPECT_FALSE(values_close(parse("1"), parse("1.00001")));
    EXPECT_FALSE(values_close(parse("[1, 2]"), parse("[1, 2, 3]")));
    EXPECT_FALSE(values_close(parse("\"1\""), parse("\"1\"")));
}

// skip_lead_phrases returns a half-open token range [start, end). The cases show that courtesy
// openers and "what is the" are dropped along with closing punctuation such as "?!" or a final
// ".". A question made only of "the" keeps that word. The decimal point inside "5.5" survives
// while the sentence's final period does not.
TEST(DocumentedQuestions, LeadPhrasesAndSymbols) {
    const std::pair<const char*, const char*> cases[] = {
        {"please can you tell me what is the voltage?", "voltage"},
        {"the", "the"},
        {"what is the voltage?!", "voltage"},
        {"what is 5.5 V.", "5.5 V"},
    };
    for (const auto& [question, kept] : cases) {
        const std::vector<QuestionToken> tokens = tokenize_question(question);
        const auto [start, end] = skip_lead_phrases(tokens);
        std::vector<std::string> texts;
        for (size_t k = start; k < end; ++k) texts.push_back(tokens[k].text);
        EXPECT_EQ(join_with(texts, " "), kept) << question;
    }
    // Only the first token of each word is tested. Capitalised short names, camel case and all
    // capitals pass; a lowercase word, a capitalised ordinary word such as "Alpha" and a single
    // lowercase letter fail.
    auto symbol = [](const char* word) { return looks_like_symbol(tokenize_question(word)[0]); };
    EXPECT_TRUE(symbol("Vs"));
    EXPECT_TRUE(symbol("R"));
    EXPECT_TRUE(symbol("VdcLink"));
    EXPECT_TRUE(symbol("VOLTAGE"));
    EXPECT_FALSE(symbol("voltage"));
    EXPECT_FALSE(symbol("Alpha"));
    EXPECT_FALSE(symbol("a"));
    // The no-break space (U+00A0) is removed like an ordinary space.
    EXPECT_EQ(remove_white_space(" [1, 2]\u00a0"), "[1,2]");
    // An infinite number has no JSON form, so it is written as null; integers keep their sign and
    // are written without a decimal part.
    EXPECT_EQ(json_write(input_value_to_json(input_number(std::numeric_limits<double>::infinity()))), "null");
    EXPECT_EQ(json_write(input_value_to_json(input_integer(-7))), "-7");
}

// Per the cases, quantity strings compare by number only when their units agree ("230 V" against
// "230 kV" differs). A list written as text matches the same JSON array in either argument order,
// and object member order is ignored. With si set, the "si" members are compared numerically, so 2
// and 2.000001 agree and 2 and 2.1 do not. A number never matches a string holding it.
TEST(DocumentedQuestions, ValuesEquivalent) {
    struct Case {
        const char* a;
        const char* b;
        bool si;
        bool equivalent;
    };
    const Case cases[] = {
        {"\"230 V\"", "\"230.0000001 V\"", false, true}, {"1", "1.0000001", false, true},
        {"\"230 V\"", "\"230 kV\"", false, false},      {"\"[1, 2]\"", "\"1, 2, 3\"", false, false},
        {"\"1, 2\"", "[1, 2]", false, true},            {"[1, 2]", "\"1, 2\"", false, true},
        {"{\"si\": 2}", "{\"si\": 2.000001}", true, true}, {"{\"si\": 2}", "{\"si\": 2.1}", true, false},
        {"{\"a\": 1, \"b\": 2}", "{\"b\": 2, \"a\": 1}", false, true}, {"1", "\"1\"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(values_equivalent(parse(c.a), parse(c.b), c.si), c.equivalent) << c.a << " vs " << c.b;
    }
}

// A model with one procedure and one stored form with its checks.
Model controller_model(const std::string& checks) {
    // The stored form's question text and its "inputs" state the same three values, so each value
    // can be located in the question. The checks array is spliced in as raw JSON text, so the
    // caller controls whether any check exists.
    Model m;
    m.model = "test";
    Procedure p;
    p.key = "pe_ac_voltage_controller";
    p.name = "AC voltage controller";
    for (const char* s : {"Vs", "alpha", "R"}) {
        InputSpec in;
        in.symbol = s;
        in.kind = "number";
        p.inputs.push_back(in);
    }
    p.outputs.push_back(OutputSpec{"Vo_rms", "", "rms output voltage", std::nullopt});
    m.procedures.push_back(p);
    m.forms.push_back(parse(R"({"q": "AC voltage controller: Vs = 230 V, alpha = 60 deg, R = 10 ohm",
        "key": "pe_ac_voltage_controller", "outcome": "SOLVED",
        "inputs": {"R": "10 ohm", "Vs": "230 V", "alpha": "60 deg"}, "checks": )" + checks + "}"));
    return m;
}

// Each check changes exactly one input, consistently in both its question and its inputs: Vs, then
// alpha, then R. This gives the reader evidence that each of the three is a slot.
const char* kControllerChecks = R"([
    {"q": "AC voltage controller: Vs = 231 V, alpha = 60 deg, R = 10 ohm", "inputs": {"R": "10 ohm", "Vs": "231 V", "alpha": "60 deg"}},
    {"q": "AC voltage controller: Vs = 230 V, alpha = 61 deg, R = 10 ohm", "inputs": {"R": "10 ohm", "Vs": "230 V", "alpha": "61 deg"}},
    {"q": "AC voltage controller: Vs = 230 V, alpha = 60 deg, R = 11 ohm", "inputs": {"R": "11 ohm", "Vs": "230 V", "alpha": "60 deg"}}])";

// Encodes a slot as name@position:unit and a fixed input as name=value-as-JSON. Each entry ends
// with a space, so the expected strings end with one too.
std::string slots_of(const DocumentedQuestion& d) {
    std::string out;
    for (const ExpectedInput& e : d.inputs) {
        out += e.name + (e.is_slot ? "@" + std::to_string(e.position) + ":" + e.form.unit : "=" + json_write(e.value));
        out += ' ';
    }
    return out;
}

// Positions are token indices of the numbers in the stored question. For example, "AC voltage
// controller : Vs = 230" puts 230 at token 6, so alpha's 60 falls at 11 and R's 10 at 16. The unit
// tokens right after them, 7, 12 and 17, are the ones flagged.
TEST(DocumentedQuestions, SlotsConfirmedByChecks) {
    const Model m = controller_model(kControllerChecks);
    std::optional<DocumentedQuestion> d = read_documented_question(m, m.forms[0]);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(slots_of(*d), "R@16:ohm Vs@6:V alpha@11:deg ");
    std::vector<uint8_t> flagged;
    for (size_t k = 0; k < d->unit_flags.size(); ++k) {
        if (d->unit_flags[k]) flagged.push_back(static_cast<uint8_t>(k));
    }
    EXPECT_EQ(flagged, (std::vector<uint8_t>{7, 12, 17}));

    // No checks confirm nothing; a check whose inputs change another input refutes.
    EXPECT_EQ(slots_of(*read_documented_question(controller_model("[]"), controller_model("[]").forms[0])),
              "R=\"10 ohm\" Vs=\"230 V\" alpha=\"60 deg\" ");
    // The first check's question changes Vs while its inputs change R, and the third adds a
    // trailing word. The expected result keeps every input fixed, including Vs, which the second
    // check on its own changes consistently.
    const Model refuting = controller_model(R"([
        {"q": "AC voltage controller: Vs = 231 V, alpha = 60 deg, R = 10 ohm", "inputs": {"R": "11 ohm", "Vs": "230 V", "alpha": "60 deg"}},
        {"q": "AC voltage controller: Vs = 232 V, alpha = 60 deg, R = 10 ohm", "inputs": {"R": "10 ohm", "Vs": "232 V", "alpha": "60 deg"}},
        {"q": "AC voltage controller: Vs = 230 V, alpha = 60 deg, R = 10 ohm extra", "inputs": {"R": "10 ohm", "Vs": "230 V", "alpha": "60 deg"}}])");
    EXPECT_EQ(slots_of(*read_documented_question(refuting, refuting.forms[0])),
              "R=\"10 ohm\" Vs=\"230 V\" alpha=\"60 deg\" ");

    // Stored forms that are not SOLVED keep no key; broken ones give nothing.
    const JsonValue needs = parse(R"({"q": "Vs?", "outcome": "NEEDS_INPUT", "key": "pe_ac_voltage_controller"})");
    std::optional<DocumentedQuestion> n = read_documented_question(m, needs);
    ASSERT_TRUE(n.has_value());
    EXPECT_TRUE(n->key.empty());
    EXPECT_TRUE(n->inputs.empty());
    EXPECT_FALSE(read_documented_question(m, parse(R"({"outcome": "SOLVED", "key": "k", "inputs": {}})")).has_value());
    EXPECT_FALSE(read_documented_question(m, parse(R"({"q": "x", "outcome": "SOLVED", "inputs": {}})")).has_value());
}

// The form has no checks, yet the expected kinds make numeric inputs found once in the question
// into slots. 0.2 is read from "20 %", 2500 from "2.5 kW" and 5 as the second element of "(4, 5)".
// The value 10 is written twice and 2 appears only after "^", so both stay fixed.
TEST(DocumentedQuestions, SlotForms) {
    Model m;
    const JsonValue form = parse(R"J({"q": "Rate 20 %, count 3, twice 10 and 10, power 2.5 kW, list [1, 7], m^2 area, e (4, 5)",
        "key": "pe_x", "outcome": "SOLVED",
        "inputs": {"r": 0.2, "n": 3, "t": 10, "p": 2500, "l": "[1, 7]", "e": 5, "z": 2}})J");
    std::optional<DocumentedQuestion> d = read_documented_question(m, form);
    ASSERT_TRUE(d.has_value());
    std::string kinds;
    for (const ExpectedInput& e : d->inputs) {
        kinds += e.name + ":" + (e.is_slot ? std::to_string(static_cast<int>(e.form.kind)) : "fixed") + " ";
    }
    // Percent, whole PlainNumber, the twice-written 10 fixed, ScaledNumber, ListText,
    // ListElement, and the 2 after "^" fixed.
    EXPECT_EQ(kinds, "r:1 n:0 t:fixed p:3 l:6 e:4 z:fixed ");
}

// Only the slot numbers may change between questions. A different unit ("kV"), a differently cased
// symbol ("vs"), an all-caps word, an extra trailing word or a list in a number's place all fail
// to match. A capitalised "Voltage" after the lead phrase still matches.
TEST(DocumentedQuestions, MatchReadsTheSlots) {
    const Model m = controller_model(kControllerChecks);
    const DocumentedQuestion d = *read_documented_question(m, m.forms[0]);
    auto read = [&](const char* question) -> std::string {
        const std::vector<QuestionToken> all = tokenize_question(question);
        const auto [start, end] = skip_lead_phrases(all);
        // Matching sees only the tokens left after the lead phrases, so "what is the" and the
        // final "?" never reach it.
        const std::vector<QuestionToken> span(all.begin() + start, all.begin() + end);
        std::optional<std::vector<InputEntry>> inputs = match_documented_question(d, span);
        if (!inputs) return "none";
        std::string out;
        for (const InputEntry& e : *inputs) out += e.name + "=" + json_write(input_value_to_json(e.value)) + " ";
        return out;
    };
    EXPECT_EQ(read("AC voltage controller: Vs = 120 V, alpha = 90 deg, R = 20 ohm"),
              "R=\"20 ohm\" Vs=\"120 V\" alpha=\"90 deg\" ");
    EXPECT_EQ(read("what is the AC Voltage controller: Vs = 120 V, alpha = 90 deg, R = 20 ohm?"),
              "R=\"20 ohm\" Vs=\"120 V\" alpha=\"90 deg\" ");
    EXPECT_EQ(read("AC voltage controller: Vs = 120 kV, alpha = 90 deg, R = 20 ohm"), "none");
    EXPECT_EQ(read("AC voltage controller: vs = 120 V, alpha = 90 deg, R = 20 ohm"), "none");
    EXPECT_EQ(read("AC VOLTAGE controller: Vs = 120 V, alpha = 90 deg, R = 20 ohm"), "none");
    EXPECT_EQ(read("AC voltage controller: Vs = 120 V, alpha = 90 deg, R = 20 ohm now"), "none");
    EXPECT_EQ(read("AC voltage controller: Vs = [1, 2] V, alpha = 90 deg, R = 20 ohm"), "none");
}

// ---------------------------------------------------------------------------
// Reader words and the target
// ---------------------------------------------------------------------------

TEST(ReaderWords, AskedPhraseAndTarget) {
    // The cases show that the last question sentence supplies the head ("duty cycle", not
    // "ripple"), "How much" is skipped and an imperative statement gives no head.
    auto head = [](const char* q) { return join_with(asked_head_words(tokenize_question(q)), " "); };
    EXPECT_EQ(head("How much power is lost in the diode?"), "power");
    EXPECT_EQ(head("Find the ripple. What is the duty cycle?"), "duty cycle");
    EXPECT_EQ(head("Verify that the output is 5 V."), "");
    EXPECT_EQ(head("Output voltage of a buck converter?"), "output voltage");
    const std::vector<QuestionToken> t = tokenize_question("the power loss in the switch");
    // The phrase is split at "in": the articles are dropped, the words before become the head and
    // the words after become the "of" part.
    const AskedPhrase p = read_asked_phrase(t, 0, t.size());
    EXPECT_EQ(join_with(p.head, " "), "power loss");
    EXPECT_EQ(join_with(p.of, " "), "switch");
    // Hyphens split words, numbers are dropped, and "x-ray's" yields "rays". Underscores also
    // split, and the result is lowercased.
    EXPECT_EQ(token_words(tokenize_question("x-ray's 5 low-pass")), (std::vector<std::string>{"x", "rays", "low", "pass"}));
    EXPECT_EQ(phrase_words("V_out"), (std::vector<std::string>{"v", "out"}));

    // The question's words are matched against the outputs' meanings. "output voltage ripple"
    // picks delta_v although v_out is the primary, a question naming no output gives none, and a
    // literal symbol picks that output.
    Procedure proc;
    proc.name = "Buck ripple";
    proc.primary = "v_out";
    proc.outputs = {OutputSpec{"delta_v", "", "output voltage ripple", std::nullopt},
                    OutputSpec{"v_out", "", "output voltage", std::nullopt}};
    auto target = [&](const char* q) { return read_target(proc, tokenize_question(q)).value_or("none"); };
    EXPECT_EQ(target("What is the output voltage ripple?"), "delta_v");
    EXPECT_EQ(target("What is the value?"), "none");
    EXPECT_EQ(target("what is v_out?"), "v_out");
}

// ---------------------------------------------------------------------------
// The answer and the choice of a reading
// ---------------------------------------------------------------------------

Model two_procedure_model() {
    // Three procedures, pe_a, pe_b and pe_c, each named "Name <key>", with no inputs or outputs.
    Model m;
    m.model = "test";
    for (const char* key : {"pe_a", "pe_b", "pe_c"}) {
        Procedure p;
        p.key = key;
        p.name = std::string("Name ") + key;
        m.procedures.push_back(p);
    }
    return m;
}

// Builds a reading with a key, a score, the inputs it still needs and an optional target;
// everything else keeps its defaults.
ReadingCandidate candidate(const char* key, float score, std::vector<std::string> needs = {},
                           std::optional<std::string> target = std::nullopt) {
    ReadingCandidate c;
    c.key = key;
    c.score = score;
    c.needs = std::move(needs);
    c.target = std::move(target);
    return c;
}

// The expected text shows that replacing "outcome" keeps its first place, and that after
// capability is removed "reading" sits right after "outcome".
TEST(AskAnswer, ObjectRules) {
    JsonValue a = make_answer("OUT_OF_SCOPE", "m");
    EXPECT_EQ(json_write(a), R"({"outcome":"OUT_OF_SCOPE","capability":null,"inputs":{},"target":null,"message":"m"})");
    answer_set(a, "reading", json_string("form"));
    answer_set(a, "outcome", json_string("X"));
    answer_remove(a, "capability");
    EXPECT_EQ(json_write(a), R"({"outcome":"X","reading":"form","inputs":{},"target":null,"message":"m"})");

    const Model m = two_procedure_model();
    // With needs and one unread value, the answer becomes NEEDS_INPUT and its message lists both.
    // In the next case, a doubt note instead appears in the message's parentheses with an empty
    // needs list.
    ReadingCandidate c = candidate("pe_a", 1.0f, {"a", "b"});
    c.unread = 1;
    const JsonValue needs = write_ask_answer(m, c, "reader", json_array());
    EXPECT_EQ(json_write(needs),
              R"({"capability":"pe_a","name":"Name pe_a","kind":"procedure","inputs":{},"target":null,)"
              R"("request":{"key":"pe_a","inputs":{},"target":null},"reading":"reader","outcome":"NEEDS_INPUT",)"
              R"("needs":["a","b"],"message":"This looks like Name pe_a, but the question could not be read completely )"
              R"((it needs: a, b; 1 stated value(s) could not be placed). Check the inputs and solve it from the form."})");
    ReadingCandidate doubtful = candidate("pe_a", 1.0f);
    doubtful.doubt.push_back("a note");
    EXPECT_NE(json_write(write_ask_answer(m, doubtful, "reader", json_array())).find("\"needs\":[],\"message\":\"This looks like Name pe_a, but the question could not be read completely (a note)."),
              std::string::npos);
}

// Joins outcome, message, the alternatives as JSON (or "-" when absent) and whether an "answer"
// member exists, separated by " | ". It assumes outcome and message are always present.
std::string outcome_and_message(const JsonValue& a) {
    return json_find(a, "outcome")->text + " | " + json_find(a, "message")->text + " | " +
           (json_find(a, "alternatives") ? json_write(*json_find(a, "alternatives")) : "-") + " | " +
           (json_find(a, "answer") ? "answer" : "no answer");
}

// The cases show that two complete readings at 10 and 8.5 are ambiguous. An incomplete 15 against
// a complete 9 is also ambiguous. Complete readings at 10 and 6 are ambiguous only when they share
// a target. The alternatives list the other readings, without the best one.
TEST(AskAnswer, ChoiceRules) {
    const Model m = two_procedure_model();
    const QuestionIndex index = build_question_index(m);
    const std::vector<QuestionToken> tokens = tokenize_question("some words");
    auto choose = [&](std::vector<ReadingCandidate> cs, const char* question = "some words") {
        return outcome_and_message(choose_reading(m, index, std::move(cs), tokenize_question(question), {}, {}));
    };
    EXPECT_EQ(choose({candidate("pe_a", 10.0f), candidate("pe_b", 8.5f)}),
              "AMBIGUOUS | This question can be read by several capabilities (pe_a, pe_b): choose one. | "
              R"([{"capability":"pe_b","name":"Name pe_b"}] | no answer)");
    EXPECT_EQ(choose({candidate("pe_a", 15.0f, {"x"}), candidate("pe_b", 9.0f)}),
              "AMBIGUOUS | This could be Name pe_a or Name pe_b: choose one. | "
              R"([{"capability":"pe_b","name":"Name pe_b"}] | no answer)");
    // 11 x 1.5 > 15: the complete reading alone, asked of the engine.
    const std::string alone = choose({candidate("pe_a", 15.0f, {"x"}), candidate("pe_b", 11.0f)});
    EXPECT_FALSE(alone.starts_with("AMBIGUOUS")) << alone;
    EXPECT_NE(alone.find(" | - | answer"), std::string::npos) << alone;
    EXPECT_TRUE(choose({candidate("pe_a", 10.0f, {}, "t"), candidate("pe_b", 6.0f, {}, "t")}).starts_with("AMBIGUOUS"));
    EXPECT_EQ(choose({candidate("pe_a", 10.0f, {}, "t"), candidate("pe_b", 6.0f, {}, "u")}).find("AMBIGUOUS"),
              std::string::npos);
    // With no candidates the outcome is OUT_OF_SCOPE and the alternatives are present but empty.
    EXPECT_EQ(choose({}),
              "OUT_OF_SCOPE | No capability of this model reads this question. Search the capabilities, or use a "
              "documented example. | [] | no answer");
    // A negation word: the first one only, noted in every reading.
    EXPECT_EQ(choose({candidate("pe_a", 10.0f)}, "do it without never"),
              "NEEDS_INPUT | This looks like Name pe_a, but the question could not be read completely (the word "
              "'without' changes the meaning in a way this reader does not read). Check the inputs and solve it from "
              "the form. | - | no answer");
    // "counter-clockwise" is noted through its part 'clockwise'.
    EXPECT_NE(choose({candidate("pe_a", 10.0f)}, "counter-clockwise").find("'clockwise'"), std::string::npos);
}

// Runs choose_reading with QV_ASK_DEBUG set to a value (or unset) and returns
// the answer text and what went to standard error.
std::pair<std::string, std::string> choose_with_debug(const char* value, const std::vector<ReadingCandidate>& cs) {
    // The variable is set with overwrite, or removed, before the call, and removed again
    // afterwards so the environment does not carry over to later tests. Standard error is captured
    // only around choose_reading.
    const Model m = two_procedure_model();
    const QuestionIndex index = build_question_index(m);
    if (value) {
        setenv("QV_ASK_DEBUG", value, 1);
    } else {
        unsetenv("QV_ASK_DEBUG");
    }
    testing::internal::CaptureStderr();
    const std::string answer = json_write(choose_reading(m, index, cs, tokenize_question("some words"), {}, {}));
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("QV_ASK_DEBUG");
    return {answer, std::move(err)};
}

// Ten candidates alternate between pe_a and pe_b, with scores falling from 10 by one each step and
// each needing "x". The first carries a target and a doubt note with a quote and a backslash, so
// the debug line has to escape them.
TEST(AskAnswer, DebugLinesChangeNothing) {
    std::vector<ReadingCandidate> cs;
    for (int k = 0; k < 10; ++k) cs.push_back(candidate(k % 2 ? "pe_b" : "pe_a", 10.0f - static_cast<float>(k), {"x"}));
    cs[0].target = "t\"q";
    cs[0].doubt.push_back("a\\b");
    const auto [plain, quiet] = choose_with_debug(nullptr, cs);
    EXPECT_EQ(quiet, "");
    const auto [debugged, lines] = choose_with_debug("1", cs);
    EXPECT_EQ(debugged, plain);
    // Eight whole lines for ten candidates, best first, texts quoted.
    ASSERT_TRUE(lines.ends_with("\n")) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 8) << lines;
    // The key is padded to 40 characters (4 letters plus 36 spaces) and the score is printed with
    // three decimals in a field of seven. Texts are JSON-quoted, and the target is shown as
    // Some("...").
    EXPECT_EQ(lines.substr(0, lines.find('\n')),
              "pe_a" + std::string(36, ' ') +
                  R"( score  10.000 complete false needs ["x"] unread 0 doubt ["a\\b"] target Some("t\"q"))");
    // Only the exact value "1" turns the lines on; "true", "1 " with a space, "0" and an empty
    // value print nothing and leave the answer unchanged.
    for (const char* other : {"true", "1 ", "0", ""}) {
        const auto [answer, err] = choose_with_debug(other, cs);
        EXPECT_EQ(err, "") << "QV_ASK_DEBUG=" << other;
        EXPECT_EQ(answer, plain);
    }
}

// Stored forms worded alike for two capabilities (and one the package does not
// answer): a question worded like them is ambiguous on the documented road.
TEST(AskAnswer, DocumentedQuestionsOfTwoCapabilities) {
    // pe_c and pe_a get the same wording, each with a check that turns x into a slot. A
    // NEEDS_INPUT form repeats that wording, "Other: y = 1" is stored twice with two unanswered
    // outcomes, and pe_b gets two identical SOLVED forms.
    Model m = two_procedure_model();
    for (const char* key : {"pe_c", "pe_a"}) {
        m.forms.push_back(parse(std::string(R"({"q": "Thing: x = 5 V", "outcome": "SOLVED", "key": ")") + key +
                                R"(", "inputs": {"x": "5 V"}, "checks": [{"q": "Thing: x = 6 V", "inputs": {"x": "6 V"}}]})"));
    }
    m.forms.push_back(parse(R"({"q": "Thing: x = 5 V", "outcome": "NEEDS_INPUT"})"));
    m.forms.push_back(parse(R"({"q": "Other: y = 1", "outcome": "NEEDS_INPUT"})"));
    m.forms.push_back(parse(R"({"q": "Other: y = 1", "outcome": "UNRECOGNIZED_FORMAT"})"));
    m.forms.push_back(parse(R"({"q": "Twice: x = 5 V", "outcome": "SOLVED", "key": "pe_b", "inputs": {"x": "5 V"}})"));
    m.forms.push_back(parse(R"({"q": "Twice: x = 5 V", "outcome": "SOLVED", "key": "pe_b", "inputs": {"x": "5 V"}})"));

    // With the stored values the form the package does not answer matches too;
    // its label is left out of the alternatives.
    for (const char* question : {"Thing: x = 7 V", "Thing: x = 5 V"}) {
        // Both a new value (7 V) and the stored value (5 V) give the same answer. The alternatives
        // come out as pe_a before pe_c although pe_c was added first, and capability is null.
        EXPECT_EQ(json_write(ask_question(m, question)),
                  R"({"outcome":"AMBIGUOUS","capability":null,"inputs":{},"target":null,"message":"This question )"
                  R"(matches documented questions of different capabilities, or reads its values differently: choose )"
                  R"(one.","alternatives":[{"capability":"pe_a","name":"Name pe_a"},{"capability":"pe_c","name":)"
                  R"("Name pe_c"}],"reading":"form"})")
            << question;
    }
    // Only stored questions the package does not answer, with two outcomes.
    const JsonValue none = ask_question(m, "Other: y = 1");
    // When only unanswered stored forms match, the answer is still AMBIGUOUS, but with an empty
    // alternatives list.
    EXPECT_EQ(json_find(none, "outcome")->text, "AMBIGUOUS");
    EXPECT_EQ(json_write(*json_find(none, "alternatives")), "[]");
    // Two stored forms of one capability reading the same values: one reading.
    const JsonValue one = ask_question(m, "Twice: x = 5 V");
    // Two identical forms of one capability reading the same values count once, so there are no
    // alternatives.
    EXPECT_EQ(json_find(one, "capability")->text, "pe_b");
    EXPECT_EQ(json_find(one, "reading")->text, "form");
    EXPECT_EQ(json_find(one, "alternatives"), nullptr);
}

}  // namespace
