// The formula reader on a small model pack of formulas: the question facts
// (notes, situation tags, stated values, the asked label), the placement of
// stated and implied values on input symbols, the choice of the target and
// the candidates with their doubt notes.
#include "ask.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qv;

namespace {

// Two formulas of motion with situation tags, defaults (one with "unless"),
// labels of several lengths and terms with every member the reader reads.
// The formulas carry no forms: nothing here is solved.
constexpr std::string_view kPack = R"({
 "model": "reader_fixture", "version": "1",
 "kinds": {
  "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"},
  "speed": {"dim": ["0", "1", "-1", "0", "0", "0", "0", "0"], "unit": "m/s"},
  "acceleration": {"dim": ["0", "1", "-2", "0", "0", "0", "0", "0"], "unit": "m/s^2"},
  "time": {"dim": ["0", "0", "1", "0", "0", "0", "0", "0"], "unit": "s"},
  "mass": {"dim": ["1", "0", "0", "0", "0", "0", "0", "0"], "unit": "kg"},
  "number": {"dim": ["0", "0", "0", "0", "0", "0", "0", "0"], "unit": "1"}
 },
 "relations": [
  {"key": "fall", "name": "Free fall", "order": ["s", "u", "a", "t"],
   "symbols": {
    "s": {"kind": "length", "role": "distance", "desc": "distance fallen"},
    "u": {"kind": "speed", "role": "initial", "desc": "initial speed",
          "default": {"value": 0, "unit": "m/s", "unless": ["thrown"]}},
    "a": {"kind": "acceleration", "role": "gravity", "desc": "gravitational acceleration",
          "default": {"value": 9.80665, "unit": "m/s^2"}},
    "t": {"kind": "time", "desc": "fall time"}},
   "forms": {}, "residual_terms": [], "residual_bounded": [], "requires": ["free_fall"], "excludes": ["inclined"]},
  {"key": "motion", "name": "Motion", "order": ["v", "u", "a", "t", "s"],
   "symbols": {
    "v": {"kind": "speed", "role": "final", "desc": "final speed"},
    "u": {"kind": "speed", "role": "initial", "desc": "initial speed"},
    "a": {"kind": "acceleration", "desc": "acceleration"},
    "t": {"kind": "time", "desc": "elapsed time"},
    "s": {"kind": "length", "role": "distance", "desc": "distance travelled"}},
   "forms": {}, "residual_terms": [], "residual_bounded": [], "requires": ["thrown_up"]}
 ],
 "labels": {
  "how far": ["length", "distance"], "how fast": ["speed", "plain"], "how long": ["time", "plain"],
  "initial speed": ["speed", "initial"], "top speed": ["speed", "final"], "speed limit": ["speed", "plain"],
  "bad label": ["speed"]
 },
 "terms": {
  "context": [
   {"phrase": "from rest", "tag": "from_rest"}, {"phrase": "dropped", "tag": "free_fall"},
   {"phrase": "falls", "tag": "free_fall"}, {"phrase": "fall", "tag": "free_fall"},
   {"phrase": "falls", "tag": "accelerated"}, {"phrase": "incline", "tag": "inclined"},
   {"phrase": "thrown", "tag": "thrown"}, {"phrase": 5, "tag": "never"}, {"phrase": "mystery"}, "stray"
  ],
  "implied": [
   {"phrase": "from rest", "kind": "speed", "role": "initial", "unit": "m/s", "value": 0},
   {"phrase": "dropped", "kind": "acceleration", "role": "gravity", "unit": "m/s^2", "value": 9.80665},
   {"phrase": "launched", "kind": "speed", "role": "initial", "unit": "m/s"}
  ],
  "kind_tags": {"acceleration": "accelerated", "number": "counted", "nokind": "never"},
  "role_default_tags": ["accelerated", 7],
  "sign": ["decelerat", "brake"],
  "refine": ["maximum height"],
  "unsupported": ["air resistance"]
 }
})";

const Model& fixture() {
    static const Model model = [] {
        Result<Model> m = load_model(kPack);
        if (!m.ok()) throw std::logic_error("the fixture pack loads: " + m.error().message);
        return std::move(m.value());
    }();
    return model;
}

const Formula& formula(const Model& m, std::string_view key) {
    const Formula* f = find_capability(m.formulas, key);
    if (f == nullptr) throw std::logic_error("fixture formula");
    return *f;
}

const FormulaSymbol& symbol(const Formula& f, std::string_view name) {
    for (const FormulaSymbol& s : f.symbols)
        if (s.name == name) return s;
    throw std::logic_error("fixture symbol");
}

FormulaFacts facts_of(std::string_view question, const Model& m = fixture()) {
    return read_formula_facts(m, tokenize_question(question));
}

std::vector<std::string> sorted(const WordSet& set) {
    std::vector<std::string> out(set.begin(), set.end());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> texts_of(const std::vector<StatedValue>& values) {
    std::vector<std::string> out;
    for (const StatedValue& v : values) out.push_back(v.text);
    return out;
}

std::string label_of(const FormulaFacts& f) { return f.asked_label ? f.asked_label->kind + "/" + f.asked_label->role : "-"; }

// "name=value" per input, in order.
std::vector<std::string> inputs_of(const std::vector<InputEntry>& inputs) {
    std::vector<std::string> out;
    for (const InputEntry& e : inputs) out.push_back(e.name + "=" + e.value.text);
    return out;
}

using Texts = std::vector<std::string>;

const std::string kNoteRole = "the wording sets which state a stated quantity belongs to";

TEST(FormulaFacts, NotesTagsValuesAndAskedLabel) {
    struct Case {
        const char* question;
        Texts notes;
        Texts tags;
        Texts stated;
        Texts asked_parts;
        const char* label;
        Texts leftover;
    };
    const Case cases[] = {
        // A long one-word "sign" phrase is found as the beginning of a word.
        {"A car decelerates from 20 m/s. How far does it go?",
         {"the wording 'decelerat' is not read by this reader"}, {}, {"20 m/s"}, {"how", "far"}, "length/distance", {}},
        // A short one must be found whole; a "refine" phrase of two words is found as a run.
        {"The driver braked. What is the maximum height?",
         {"the wording 'maximum height' is not read by this reader"}, {}, {}, {"maximum", "height"}, "-",
         {"height", "maximum"}},
        // One phrase in several context entries adds each tag; only "accelerated" is a role tag.
        {"A ball dropped from rest falls for 3 s. How far does it fall?", {kNoteRole},
         {"accelerated", "free_fall", "from_rest"}, {"3 s"}, {"how", "far"}, "length/distance", {}},
        // "^" cannot begin a unit and the number after it is an exponent ("give" is a stop word).
        {"What force gives 10^3 N on 3 kg?", {}, {}, {"10", "3 kg"}, {"force", "gives"}, "-", {"force"}},
        // A list is noted and is no stated value; equally long labels of different meaning tie.
        {"Find the top speed limit for [1, 2, 3].", {"a list of values"}, {}, {}, {"top", "speed", "limit"}, "-", {"top"}},
        // A stated acceleration sets its kind's tag; a dimensionless kind never does.
        {"It reaches 2 m/s^2 over 5 laps.", {kNoteRole}, {"accelerated"}, {"2 m/s^2", "5"}, {}, "-", {}},
        // A context entry without a tag sets the empty tag, which a non-string role tag finds.
        {"Air resistance matters. How fast does the mystery ball go?",
         {"the wording 'air resistance' is not read by this reader", kNoteRole}, {""}, {}, {"how", "fast"},
         "speed/plain", {}},
        // The longest label found wins over a shorter one inside it.
        {"What is the initial speed?", {}, {}, {}, {"initial", "speed"}, "speed/initial", {}},
        {"", {}, {}, {}, {}, "-", {}},
    };
    for (const Case& c : cases) {
        const FormulaFacts f = facts_of(c.question);
        EXPECT_EQ(f.question_notes, c.notes) << c.question;
        EXPECT_EQ(sorted(f.situation_tags), c.tags) << c.question;
        EXPECT_EQ(texts_of(f.stated_values), c.stated) << c.question;
        EXPECT_EQ(f.asked_parts, c.asked_parts) << c.question;
        EXPECT_EQ(label_of(f), c.label) << c.question;
        EXPECT_EQ(f.leftover_asked_words, c.leftover) << c.question;
    }
}

TEST(FormulaFacts, StatedValueDimensionsAndContext) {
    const FormulaFacts f = facts_of("A 3 kg load moves 12 m/s fast.");
    ASSERT_EQ(f.stated_values.size(), 2u);
    EXPECT_EQ(f.stated_values[0].dims, fixture().kinds.at("mass").dim);
    EXPECT_EQ(f.stated_values[1].dims, fixture().kinds.at("speed").dim);
    // The context of a value starts after its unit's tokens.
    ASSERT_FALSE(f.stated_values[1].context.empty());
    EXPECT_EQ(f.stated_values[1].context[0].word, "move");
    EXPECT_EQ(f.stated_values[1].context.back().word, "fast");
    const FormulaFacts bare = facts_of("Give 12 now.");
    ASSERT_EQ(bare.stated_values.size(), 1u);
    EXPECT_EQ(bare.stated_values[0].dims, Dimension{});
}

TEST(FormulaFacts, EquallyLongLabelsOfOneMeaningGiveTheFirstInOrder) {
    Model m = fixture();
    m.labels["speed limit"] = {"speed", "final"};
    const FormulaFacts f = facts_of("Find the top speed limit.", m);
    EXPECT_EQ(label_of(f), "speed/final");
    // "speed limit" sorts before "top speed": its words set the label words.
    EXPECT_EQ(f.label_words, (Texts{"speed", "limit"}));
    EXPECT_EQ(f.leftover_asked_words, (Texts{"top"}));
}

TEST(FormulaFacts, NoTermsNoLabels) {
    Model m = fixture();
    m.terms = json_null();
    m.labels.clear();
    const FormulaFacts f = facts_of("A ball dropped from rest falls for 3 s. How far does it fall?", m);
    EXPECT_TRUE(f.question_notes.empty());
    EXPECT_TRUE(f.situation_tags.empty());
    EXPECT_EQ(texts_of(f.stated_values), (Texts{"3 s"}));
    EXPECT_FALSE(f.asked_label);
    EXPECT_EQ(f.leftover_asked_words, (Texts{"far"}));
}

TEST(FormulaTarget, LabelKindRoleAndDescriptionWords) {
    Formula f;
    f.symbols = {FormulaSymbol{"V1", "voltage", "peak", "any", "peak output voltage", std::nullopt},
                 FormulaSymbol{"V2", "voltage", "plain", "any", "average output voltage", std::nullopt},
                 FormulaSymbol{"V3", "voltage", "initial", "any", "input voltage", std::nullopt},
                 FormulaSymbol{"I", "current", "plain", "any", "current", std::nullopt}};
    struct Case {
        const char* kind;
        const char* role;
        WordSet asked;
        const char* expected;  // nullptr: none
    };
    const Case cases[] = {
        // "plain" accepts every role: shares of 2, 1 and 1 words give the first.
        {"voltage", "plain", {"peak", "output", "input"}, "V1"},
        {"voltage", "plain", {"output"}, nullptr},  // a tie at the top
        {"voltage", "plain", {"ripple"}, nullptr},  // no word shared
        {"voltage", "initial", {}, "V3"},           // one symbol of that role
        {"voltage", "final", {"output"}, nullptr},
        {"current", "plain", {}, "I"},
        {"length", "plain", {}, nullptr},
    };
    for (const Case& c : cases) {
        FormulaFacts facts;
        facts.asked_label = AskedLabel{c.kind, c.role};
        facts.asked_words = c.asked;
        const FormulaSymbol* s = choose_formula_target(f, facts);
        EXPECT_EQ(s ? s->name.c_str() : "-", std::string(c.expected ? c.expected : "-")) << c.kind << "/" << c.role;
    }
    EXPECT_EQ(choose_formula_target(f, FormulaFacts{}), nullptr);
}

TEST(FormulaValues, PlacedByDimensionWordsAndImplication) {
    struct Case {
        const char* question;
        const char* formula;
        const char* target;
        bool placed;
        Texts inputs;
        Texts needs;
    };
    const Case cases[] = {
        // Two speed symbols: the words around the value pick the initial one.
        {"A cart has an initial speed of 3 m/s.", "motion", "s", true, {"u=3 m/s"}, {"v", "a", "t"}},
        // ... and without such words neither wins: the formula is refused.
        {"A cart moves at 3 m/s.", "motion", "s", false, {}, {}},
        // The only time symbol takes a time without a word in common.
        {"It took 4 s.", "motion", "v", true, {"t=4 s"}, {"u", "a", "s"}},
        // Two times for one time symbol: neither is placed.
        {"Two runs: 4 s and 5 s.", "motion", "v", false, {}, {}},
        // A value that no input symbol takes refuses the formula.
        {"A 3 kg stone falls for 2 s.", "fall", "s", false, {}, {}},
        {"A stone falls 3 times in 2 s.", "fall", "s", false, {}, {}},
        // Implied values; the inputs come in symbol order.
        {"A stone is dropped from rest for 2 s.", "fall", "s", true,
         {"u=0.0 m/s", "a=9.80665 m/s^2", "t=2 s"}, {}},
        // An implied value never replaces a stated one.
        {"A stone with initial speed 4 m/s is dropped from rest for 2 s.", "fall", "s", true,
         {"u=4 m/s", "a=9.80665 m/s^2", "t=2 s"}, {}},
        // A default applies silently, unless a tag of its "unless" is set.
        {"A stone flies for 2 s.", "fall", "s", true, {"t=2 s"}, {}},
        {"A stone is thrown for 2 s.", "fall", "s", true, {"t=2 s"}, {"u"}},
        // An implied entry without a value writes nan.
        {"A ball is launched for 2 s.", "fall", "s", true, {"u=nan m/s", "t=2 s"}, {}},
        // No stated value: only implied values, the rest needed or defaulted.
        {"A stone is dropped from rest.", "fall", "s", true, {"u=0.0 m/s", "a=9.80665 m/s^2"}, {"t"}},
    };
    const Model& m = fixture();
    for (const Case& c : cases) {
        const Formula& f = formula(m, c.formula);
        const std::optional<FormulaPlacement> p =
            place_formula_values(m, f, symbol(f, c.target), facts_of(c.question), TermWeights{});
        ASSERT_EQ(p.has_value(), c.placed) << c.question;
        if (!p) continue;
        EXPECT_EQ(inputs_of(p->inputs), c.inputs) << c.question;
        EXPECT_EQ(p->needs, c.needs) << c.question;
    }
}

// The formula candidates of a question, every formula scored alike.
FormulaReading read_all(std::string_view question) {
    const Model& m = fixture();
    const QuestionIndex index = build_question_index(m);
    std::vector<ScoredCapability> scored;
    for (size_t k = 0; k < index.records.size(); ++k) scored.push_back({k, 2.5f});
    return read_formula_candidates(m, index, tokenize_question(question), scored);
}

const ReadingCandidate* candidate(const FormulaReading& r, std::string_view key) {
    for (const ReadingCandidate& c : r.candidates)
        if (c.key == key) return &c;
    return nullptr;
}

TEST(FormulaReader, CompleteReadingOfAFallQuestion) {
    const FormulaReading r = read_all("How far does a ball dropped from rest fall in 2 s?");
    ASSERT_EQ(r.candidates.size(), 2u);
    const ReadingCandidate& fall = r.candidates[0];
    EXPECT_EQ(fall.key, "fall");
    EXPECT_EQ(fall.target, "s");
    EXPECT_EQ(inputs_of(fall.inputs), (Texts{"u=0.0 m/s", "a=9.80665 m/s^2", "t=2 s"}));
    EXPECT_TRUE(candidate_complete(fall));
    EXPECT_EQ(fall.score, 2.5f);
    EXPECT_EQ(fall.bonus, 0.0f);
    EXPECT_EQ(fall.unread, 0u);
    // The other formula's required situation is not stated: still a candidate, with doubt.
    const ReadingCandidate& motion = r.candidates[1];
    EXPECT_EQ(motion.key, "motion");
    EXPECT_EQ(motion.doubt, (Texts{"the situation 'thrown up' is not stated"}));
    EXPECT_EQ(motion.needs, (Texts{"v", "a"}));
    EXPECT_TRUE(r.question_notes.empty());
}

TEST(FormulaReader, DoubtNotesInOrder) {
    struct Case {
        const char* question;
        const char* key;
        Texts doubt;  // empty with key "-": no candidate for the key in `key`
    };
    const Case cases[] = {
        // Situation notes, then question notes, then one asked-word note (of the
        // leftover words "quickly" and "straight", the first in order).
        {"How far straight quickly does a ball go in [1, 2] s?", "fall",
         {"the situation 'free fall' is not stated", "a list of values",
          "the asked 'quickly' is not part of distance fallen"}},
        {"How far straight quickly does a ball go in [1, 2] s?", "motion",
         {"the situation 'thrown up' is not stated", "a list of values",
          "the asked 'quickly' is not part of distance travelled"}},
        // A list noun, or a word of the target's kind and role, is no asked-word note.
        {"How far set does a ball fall in 2 s?", "fall", {}},
        {"How far series does a ball fall in 2 s?", "fall", {}},  // asked as "sery"
        {"How far distance length does a ball fall in 2 s?", "fall", {}},
        // An excluded situation drops the formula.
        {"How far does a ball fall down an incline in 2 s?", "-", {}},
    };
    for (const Case& c : cases) {
        const FormulaReading r = read_all(c.question);
        if (std::string_view(c.key) == "-") {
            EXPECT_EQ(candidate(r, "fall"), nullptr) << c.question;
            continue;
        }
        const ReadingCandidate* cand = candidate(r, c.key);
        ASSERT_NE(cand, nullptr) << c.question;
        EXPECT_EQ(cand->doubt, c.doubt) << c.question;
    }
}

TEST(FormulaReader, NoAskedQuantityNoCandidate) {
    for (const char* q : {"A ball is dropped from rest for 2 s.", "Find the top speed limit."}) {
        const FormulaReading r = read_all(q);
        EXPECT_TRUE(r.candidates.empty()) << q;
        ASSERT_FALSE(r.question_notes.empty()) << q;
        EXPECT_EQ(r.question_notes.back(), "the asked quantity is not named") << q;
    }
}

TEST(FormulaReader, OnlyTheFirst40ScoredEntriesAreRead) {
    Model m = fixture();
    for (int k = 0; k < 40; ++k) {
        Procedure p;
        p.key = "p" + std::to_string(k);
        p.name = "procedure " + std::to_string(k);
        m.procedures.push_back(std::move(p));
    }
    const QuestionIndex index = build_question_index(m);
    ASSERT_EQ(index.records[0].key, "fall");
    const std::vector<QuestionToken> tokens = tokenize_question("How far does a ball dropped from rest fall in 2 s?");
    std::vector<ScoredCapability> scored;
    for (size_t k = 2; k < 41; ++k) scored.push_back({k, 3.0f});  // 39 procedures
    scored.push_back({0, 1.0f});                                  // the formula, 40th
    EXPECT_EQ(read_formula_candidates(m, index, tokens, scored).candidates.size(), 1u);
    scored.insert(scored.begin(), ScoredCapability{41, 3.0f});    // now 41st
    EXPECT_TRUE(read_formula_candidates(m, index, tokens, scored).candidates.empty());
}

// The fixture with one procedure that reads the same fall questions.
const Model& mixed_fixture() {
    static const Model model = [] {
        Model m = fixture();
        Procedure p;
        p.key = "ball_drop";
        p.name = "Ball drop from rest";
        p.topic = "test";
        InputSpec t;
        t.symbol = "t";
        t.kind = "time";
        t.meaning = "fall time of the ball";
        t.type = "number";
        p.inputs = {t};
        OutputSpec h;
        h.symbol = "h";
        h.meaning = "drop height";
        p.outputs = {h};
        p.primary = "h";
        m.procedures.push_back(std::move(p));
        return m;
    }();
    return model;
}

std::string member_text(const JsonValue& answer, std::string_view key) {
    const JsonValue* v = json_find(answer, key);
    return v && v->is_string() ? v->text : std::string("-");
}

TEST(FormulaReader, AskQuestionWithFormulasAndProcedures) {
    const Model& m = mixed_fixture();
    // A complete formula reading removes every procedure reading.
    const JsonValue solved = ask_question(m, "How far does a ball dropped from rest fall in 2 s?");
    EXPECT_EQ(member_text(solved, "capability"), "fall");
    EXPECT_EQ(member_text(solved, "reading"), "reader");
    EXPECT_EQ(json_find(solved, "alternatives"), nullptr);
    // Without an asked quantity no formula is read; the procedure reading
    // takes over the notes on wording, and only those.
    const JsonValue noted = ask_question(m, "A ball is dropped from rest for 2 s with air resistance.");
    EXPECT_EQ(member_text(noted, "capability"), "ball_drop");
    const std::string message = member_text(noted, "message");
    EXPECT_NE(message.find("the wording 'air resistance' is not read by this reader"), std::string::npos) << message;
    EXPECT_EQ(message.find("the asked quantity is not named"), std::string::npos) << message;
}

TEST(FormulaReader, OutOfScopeMessageHoldsTheQuestionNotes) {
    const JsonValue a = ask_question(fixture(), "A ball falls for [1, 2] s.");
    EXPECT_EQ(member_text(a, "outcome"), "OUT_OF_SCOPE");
    EXPECT_EQ(member_text(a, "message"),
              "No capability of this model reads this question (a list of values; " + kNoteRole +
                  "; the asked quantity is not named). Search the capabilities, or use a documented example.");
}

}  // namespace
