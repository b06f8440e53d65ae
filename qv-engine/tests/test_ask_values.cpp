// The value matcher on small hand-made models: explicit assignments, lists,
// numbers with units, choice inputs, completion, the asked quantity, words
// of other capabilities and siblings.
#include "ask.hpp"
#include "json.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qv;

namespace {

// Builds a Dimension from whole exponents of mass, length, time and current, leaving every other
// exponent at its default. For example, voltage is kg·m²·s⁻³·A⁻¹, which gives dim(1, 2, -3, -1).
Dimension dim(int m, int l, int t, int i) {
    Dimension d;
    d.e[DIM_MASS] = Rational{m, 1};
    d.e[DIM_LENGTH] = Rational{l, 1};
    d.e[DIM_TIME] = Rational{t, 1};
    d.e[DIM_CURRENT] = Rational{i, 1};
    return d;
}

// The type defaults to "number" and required defaults to true. Most tests therefore give only the
// symbol, kind and meaning, and change the rest later through m.procedures[...].inputs[...].
InputSpec input(std::string symbol, std::string kind, std::string meaning, std::string type = "number",
                bool required = true) {
    InputSpec in;
    in.symbol = std::move(symbol);
    in.kind = std::move(kind);
    in.meaning = std::move(meaning);
    in.type = std::move(type);
    in.required = required;
    return in;
}

OutputSpec output(std::string symbol, std::string meaning) {
    OutputSpec o;
    o.symbol = std::move(symbol);
    o.meaning = std::move(meaning);
    return o;
}

// When primary is left empty, the first output's symbol becomes the primary result. The
// AskedQuantity test relies on this default: Vout is primary until it is set to Ipk.
Procedure procedure(std::string key, std::string name, std::vector<InputSpec> inputs, std::vector<OutputSpec> outputs,
                    std::string primary = "") {
    Procedure p;
    p.key = std::move(key);
    p.name = std::move(name);
    p.inputs = std::move(inputs);
    p.outputs = std::move(outputs);
    p.primary = primary.empty() && !p.outputs.empty() ? p.outputs[0].symbol : primary;
    p.topic = "test";
    return p;
}

// Registers the five kinds every test model refers to. "ratio" has an empty unit and a default
// Dimension, which makes a ratio input a pure number; the "D = 0.4 V" case expects a doubt for
// exactly that reason.
Model model_of(std::vector<Procedure> procedures) {
    Model m;
    m.model = "test";
    m.version = "1";
    m.procedures = std::move(procedures);
    m.kinds["voltage"] = Kind{"voltage", "V", dim(1, 2, -3, -1), false};
    m.kinds["current"] = Kind{"current", "A", dim(0, 0, 0, 1), false};
    m.kinds["resistance"] = Kind{"resistance", "ohm", dim(1, 2, -3, -2), false};
    m.kinds["frequency"] = Kind{"frequency", "Hz", dim(0, 0, -1, 0), false};
    m.kinds["ratio"] = Kind{"ratio", "", Dimension{}, false};
    return m;
}

struct Reading {
    Model model;
    QuestionIndex index;
    ReadingCandidate candidate;
};

// The reading of the question by the model's first procedure.
ReadingCandidate read(const Model& m, const std::string& question, size_t which = 0) {
    // The index is built again on each call, so a test that edits the model between two reads sees
    // the edit. at() rejects a `which` past the last procedure.
    const QuestionIndex index = build_question_index(m);
    return read_candidate_values(m, index, m.procedures.at(which), tokenize_question(question));
}

bool has_doubt(const ReadingCandidate& c, const std::string& doubt) {
    // The doubt must match the whole text exactly, so an expected string that differs by one
    // character fails the check.
    return std::find(c.doubt.begin(), c.doubt.end(), doubt) != c.doubt.end();
}

// Used only to print the doubts in failure messages.
std::string doubts(const ReadingCandidate& c) { return join_with(c.doubt, " | "); }

// "name=value" for every input in order: Text as written, Number and
// Integer with a suffix, JSON as its text.
std::string inputs_of(const ReadingCandidate& c) {
    std::string out;
    for (const InputEntry& e : c.inputs) {
        if (!out.empty()) out += "; ";
        out += e.name + "=";
        switch (e.value.form) {
            case InputForm::Text: out += "'" + e.value.text + "'"; break;
            // Numbers print through float_repr, so a value read from "n = 3" shows as "3.0f" even
            // though n is declared as an integer.
            case InputForm::Number: out += float_repr(e.value.number) + "f"; break;
            case InputForm::Integer: out += std::to_string(e.value.integer) + "i"; break;
            // JSON keeps the numbers as the list held them: a written literal "[1, 2, 3]" prints
            // as [1,2,3], while a run of numbers in prose prints as [3.0,5.0,...].
            case InputForm::Json: out += json_write(e.value.json); break;
        }
    }
    return out;
}

// A procedure with one input of every shape, and a second procedure whose
// symbol Vout the first does not have.
Model assignment_model() {
    // Vout belongs only to the second procedure. Reading by the first procedure leaves "Vout = 12
    // V" unplaced and counted once in unread.
    return model_of({procedure("pe_form", "Form reader",
                               {input("R", "resistance", "load resistance"), input("D", "ratio", "duty cycle"),
                                input("n", "ratio", "phase count", "integer"), input("x", "ratio", "samples", "vector"),
                                input("mode", "", "converter mode", "choice")},
                               {output("P", "power")}),
                     procedure("pe_other", "Other thing", {input("Vout", "voltage", "output voltage")},
                               {output("y", "other result")})});
}

TEST(ValueMatcher, ExplicitAssignments) {
    Model m = assignment_model();
    // With these choices, "buck" is accepted by an explicit assignment. A value matched this way
    // keeps its written spelling, as in 'Buck'.
    m.procedures[0].inputs[4].choices = {"buck", "boost"};
    struct Case {
        const char* question;
        const char* inputs;
        const char* doubt;  // a doubt that must be there, or ""
        // The number of written values that no input took, compared exactly in every case.
        uint64_t unread;
    };
    // R keeps its unit as text, and the symbol matches regardless of case (r gives R). A
    // percentage becomes a Number: 40 % gives 0.4, and 0.7 % gives 0.007. A list assigned to the
    // scalar D goes to the vector input x instead. A repeated R keeps the last value and adds a
    // doubt. "R =" with nothing after it reads nothing and leaves nothing unread.
    const Case cases[] = {
        {"R = 47 ohm", "R='47 ohm'", "", 0},
        {"r = 47 ohm", "R='47 ohm'", "", 0},
        {"R = 47", "", "R needs a unit of its kind", 1},
        {"D: 40 %", "D=0.4f", "", 0},
        {"D: 0.7 %", "D=0.007f", "", 0},  // the written digits over 100, not 0.7 / 100
        {"D = 0.4 V", "", "D is a pure number, but a unit is written after it", 1},
        {"n = 3", "n=3.0f", "", 0},
        {"mode = buck.", "mode='buck'", "", 0},
        {"mode = Buck and R = 2 ohm", "R='2 ohm'; mode='Buck'", "", 0},
        {"mode = buck converter", "mode='buck'", "mode is written as an expression this reader does not read", 0},
        {"x = [1, 2, 3]", "x=[1,2,3]", "", 0},
        {"D = [1, 2, 3]", "x=[1,2,3]", "", 0},
        {"R = 1 ohm, R = 2 ohm", "R='2 ohm'", "R is given twice", 0},
        {"Vout = 12 V", "", "", 1},
        {"R =", "", "", 0},
    };
    for (const Case& c : cases) {
        const ReadingCandidate r = read(m, c.question);
        EXPECT_EQ(inputs_of(r), c.inputs) << c.question;
        // An empty doubt means none is required. Extra doubts never fail a case.
        if (*c.doubt) {
            EXPECT_TRUE(has_doubt(r, c.doubt)) << c.question << ": " << doubts(r);
        }
        EXPECT_EQ(r.unread, c.unread) << c.question;
    }
}

TEST(ValueMatcher, ListsAndRuns) {
    const Model vec = model_of({procedure("pe_stats", "Sample statistics",
                                          {input("x", "ratio", "samples", "vector")}, {output("m", "mean")})});
    struct Case {
        const char* question;
        const char* inputs;
        const char* doubt;
        uint64_t unread;
    };
    // A run joined by commas and one final "and" becomes a list. An "and" in the middle of "3, 5
    // and 7, 9" breaks the run, so all four numbers stay unread. In "1 and 2, 4, 6", the run
    // starts after "and", leaving 1 unread. A list containing a word is refused but not counted as
    // unread. Of the two pairs, only the first is read, and the second is unread. The triply
    // nested list is unread.
    const Case cases[] = {
        {"the samples are 3, 5, 8 and 13", "x=[3.0,5.0,8.0,13.0]", "", 0},
        {"the samples are 3, 5 and 7, 9", "", "", 4},
        {"1 and 2, 4, 6", "x=[2.0,4.0,6.0]", "", 1},
        {"[1, 2, x] please", "", "a list that is not a list of numbers", 0},
        {"points (0, 1) and (2, 3)", "x=[0,1]", "points written as pairs are read only by a documented form", 1},
        {"[[[1]]]", "", "", 1},
    };
    for (const Case& c : cases) {
        const ReadingCandidate r = read(vec, c.question);
        EXPECT_EQ(inputs_of(r), c.inputs) << c.question;
        if (*c.doubt) {
            EXPECT_TRUE(has_doubt(r, c.doubt)) << c.question << ": " << doubts(r);
        }
        EXPECT_EQ(r.unread, c.unread) << c.question;
    }
    // Each written pair adds its own doubt, so the same text appears once per pair: twice here.
    const ReadingCandidate pairs = read(vec, "points (0, 1) and (2, 3)");
    EXPECT_EQ(std::count(pairs.doubt.begin(), pairs.doubt.end(),
                         std::string("points written as pairs are read only by a documented form")),
              2);

    // A required matrix before the vector stops a flat list; an optional one is passed over.
    Model mat = model_of({procedure("pe_mat", "Matrix thing",
                                    {input("A", "ratio", "matrix", "matrix"), input("v", "ratio", "vector", "vector")},
                                    {output("y", "result")})});
    // A required matrix input ahead of the vector blocks the flat list. The list counts as one
    // unread value, and both A and v stay needed.
    ReadingCandidate r = read(mat, "use [1, 2, 3]");
    EXPECT_EQ(r.unread, 1u);
    EXPECT_EQ(join_with(r.needs, ","), "A,v");
    // Once A is optional, the matcher passes over it and gives the list to v.
    mat.procedures[0].inputs[0].required = false;
    r = read(mat, "use [1, 2, 3]");
    EXPECT_EQ(inputs_of(r), "v=[1,2,3]");
    EXPECT_EQ(r.unread, 0u);

    // Without list inputs a plain run is left to the number phase; a literal still counts.
    const Model plain = model_of({procedure("pe_plain", "Plain", {input("a", "ratio", "alpha")}, {output("y", "result")})});
    // A bracketed literal counts as one unread value. The bare run counts each of its four
    // numbers.
    EXPECT_EQ(read(plain, "[1, 2, 3]").unread, 1u);
    EXPECT_EQ(read(plain, "1, 2, 3 and 4").unread, 4u);
}

TEST(ValueMatcher, TwoListsByTheWordsBeforeThem) {
    const Model m = model_of({procedure("pe_two", "Two lists",
                                        {input("t", "ratio", "sample times", "vector"),
                                         input("y", "ratio", "sample levels", "vector")},
                                        {output("z", "result")})});
    // The words in front of each list pick the input: "levels" matches y's meaning and "times"
    // matches t's. The output still follows input order, not the question's order.
    ReadingCandidate r = read(m, "levels [4, 5] and times [1, 2]");
    EXPECT_EQ(inputs_of(r), "t=[1,2]; y=[4,5]");
    // No word tells them apart: in order, without a doubt.
    r = read(m, "use [4, 5] and [1, 2]");
    EXPECT_EQ(inputs_of(r), "t=[4,5]; y=[1,2]");
    EXPECT_FALSE(has_doubt(r, "which list is which is not clear from the words before them")) << doubts(r);
    // Both lists point at the same input: refused, noted, in order.
    r = read(m, "times [4, 5] and times [1, 2]");
    EXPECT_EQ(inputs_of(r), "t=[4,5]; y=[1,2]");
    EXPECT_TRUE(has_doubt(r, "which list is which is not clear from the words before them")) << doubts(r);
}

Model converter_model() {
    // fs is optional, so it never appears in needs, even when nothing reads it.
    return model_of({procedure("pe_conv", "Converter steps",
                               {input("Vin", "voltage", "input voltage"), input("Vout", "voltage", "output voltage"),
                                input("Io", "current", "output current"), input("fs", "frequency", "switching frequency",
                                                                                "number", false)},
                               {output("D", "duty cycle"), output("P", "output power")})});
}

TEST(ValueMatcher, NumbersWithUnitsByTheirWords) {
    const Model m = converter_model();
    // The words after each voltage ("input" and "output") tell Vin from Vout. The unit A names a
    // current, and Io is the only current input.
    ReadingCandidate r = read(m, "A converter steps 24 V input down to 5 V output at 2 A. What is the duty cycle?");
    EXPECT_EQ(inputs_of(r), "Vin='24 V'; Vout='5 V'; Io='2 A'");
    EXPECT_EQ(r.unread, 0u);
    EXPECT_TRUE(r.needs.empty());
    // The input order holds whatever the question's order.
    r = read(m, "Io = 2 A, Vout = 5 V, Vin = 24 V");
    EXPECT_EQ(inputs_of(r), "Vin='24 V'; Vout='5 V'; Io='2 A'");
    // Two voltages with nothing to tell them apart stay unplaced.
    r = read(m, "from 24 V and 5 V, output current 2 A");
    EXPECT_EQ(inputs_of(r), "Io='2 A'");
    EXPECT_EQ(r.unread, 2u);
    EXPECT_EQ(join_with(r.needs, ","), "Vin,Vout");
    // A number whose words name a result more than its input is kept, with a doubt.
    r = read(m, "input 24 V and output 5 V and 2 A output power");
    EXPECT_TRUE(has_doubt(r, "the words before 2 describe a result, not Io")) << doubts(r);
    // An optional input named in the question but not read.
    r = read(m, "Vin = 24 V, Vout = 5 V, Io = 2 A at a high switching frequency");
    EXPECT_TRUE(has_doubt(r, "the question mentions 'switching' of the optional input fs, which is not read"))
        << doubts(r);
}

TEST(ValueMatcher, PercentIntegerAndLoneNumbers) {
    Model m = model_of({procedure("pe_eff", "Efficiency thing",
                                  {input("eta", "ratio", "efficiency in percent"), input("k", "ratio", "turns count", "integer")},
                                  {output("y", "loss")})});
    // Because eta's meaning says "percent", 95 % is kept as 95 rather than divided by 100. The
    // integer input k takes 3 as an Integer.
    ReadingCandidate r = read(m, "efficiency of 95 % with turns 3");
    EXPECT_EQ(inputs_of(r), "eta=95.0f; k=3i");
    // Without "percent" in the meaning, the same 95 % is divided by 100 to give 0.95.
    m.procedures[0].inputs[0].meaning = "efficiency";
    r = read(m, "efficiency of 95 % with turns 3");
    EXPECT_EQ(inputs_of(r), "eta=0.95f; k=3i");
    r = read(m, "efficiency of 0.7 % with turns 3");
    EXPECT_EQ(inputs_of(r), "eta=0.007f; k=3i");
    // 3.5 is not a whole number, so the integer input k refuses it and it stays unread.
    r = read(m, "efficiency of 95 % with turns 3.5");
    EXPECT_EQ(inputs_of(r), "eta=0.95f");
    EXPECT_EQ(r.unread, 1u);

    // The lone number goes to an input whose meaning names nothing specific.
    Model lone = model_of({procedure("pe_lone", "Lone", {input("x", "ratio", "duty cycle")}, {output("y", "loss")})});
    r = read(lone, "take 0.45 now");
    EXPECT_EQ(inputs_of(r), "");
    EXPECT_EQ(r.unread, 1u);
    // A meaning as general as "value" accepts the lone number.
    lone.procedures[0].inputs[0].meaning = "value";
    r = read(lone, "take 0.45 now");
    EXPECT_EQ(inputs_of(r), "x=0.45f");
    EXPECT_EQ(r.unread, 0u);
    r = read(lone, "a loss of 0.45");  // an output's word stands around it
    EXPECT_EQ(inputs_of(r), "");

    // The exponent of m/s^2 is no number of its own.
    Model accel = model_of({procedure("pe_acc", "Acceleration", {input("a", "ratio", "value")}, {output("y", "loss")})});
    // The new kind is added after model_of, and the input is switched to it, so the unit m/s^2 is
    // one of the model's units.
    accel.kinds["acceleration"] = Kind{"acceleration", "m/s^2", dim(0, 1, -2, 0), false};
    accel.procedures[0].inputs[0].kind = "acceleration";
    accel.procedures[0].inputs[0].meaning = "acceleration";
    r = read(accel, "acceleration 9.8 m/s^2");
    EXPECT_EQ(inputs_of(r), "a='9.8 m/s^2'");
    // Nothing is unread, so the 2 in s^2 was not taken as a separate number.
    EXPECT_EQ(r.unread, 0u);
}

TEST(ValueMatcher, ChoicesAndCompletion) {
    Model m = model_of({procedure("pe_bridge", "Bridge inverter",
                                  {input("Vdc", "voltage", "dc link voltage"), input("kind", "", "bridge", "choice")},
                                  {output("V1", "fundamental voltage")})});
    // Without these choices, the choice input could not match either bridge word.
    m.procedures[0].inputs[1].choices = {"half-bridge", "full-bridge"};
    // "Full-Bridge" matches a choice regardless of case and is stored in the choice's own
    // spelling. "dc link" matches Vdc's meaning.
    ReadingCandidate r = read(m, "A Full-Bridge inverter with dc link 400 V");
    EXPECT_EQ(inputs_of(r), "Vdc='400 V'; kind='full-bridge'");
    // Both choices are written, so neither is picked. A doubt is added, and kind stays needed.
    r = read(m, "half-bridge or full-bridge with dc link 400 V");
    EXPECT_EQ(inputs_of(r), "Vdc='400 V'");
    EXPECT_TRUE(has_doubt(r, "several values of kind are written")) << doubts(r);
    EXPECT_EQ(join_with(r.needs, ","), "kind");

    // Nothing to read: every required input is needed.
    r = read(m, "");
    EXPECT_EQ(join_with(r.needs, ","), "Vdc,kind");
    EXPECT_TRUE(has_doubt(r, "the question does not say which quantity it asks for")) << doubts(r);
    EXPECT_TRUE(has_doubt(r, "the question does not name a result this capability gives")) << doubts(r);
}

TEST(ValueMatcher, AskedQuantity) {
    Model m = model_of({procedure("pe_buck", "Buck converter",
                                  {input("Vin", "voltage", "input voltage"), input("L", "ratio", "inductance")},
                                  {output("Vout", "output voltage"), output("Ipk", "peak inductor current")})});
    // Vout is the default primary, so naming it gives a bonus of 3.5.
    ReadingCandidate r = read(m, "What is the output voltage?");
    EXPECT_EQ(r.target.value_or(""), "Vout");
    EXPECT_FLOAT_EQ(r.bonus, 3.5f);
    // With Ipk as primary, the same question asking for Vout scores 2.0 instead.
    m.procedures[0].primary = "Ipk";
    r = read(m, "What is the output voltage?");
    EXPECT_FLOAT_EQ(r.bonus, 2.0f);

    // "inductor current" is enough to pick Ipk. The missing qualifier "peak" is noted as a doubt,
    // and writing it removes the doubt.
    r = read(m, "What is the inductor current?");
    EXPECT_EQ(r.target.value_or(""), "Ipk");
    EXPECT_TRUE(has_doubt(r, "the result is the 'peak' one, which the question does not say")) << doubts(r);
    r = read(m, "What is the peak inductor current?");
    EXPECT_FALSE(has_doubt(r, "the result is the 'peak' one, which the question does not say")) << doubts(r);

    // The question asks for a quantity that is an input, so it is flagged rather than taken as the
    // target.
    r = read(m, "What is the input voltage?");
    EXPECT_TRUE(has_doubt(r, "the asked quantity is the input Vin")) << doubts(r);
    // The symbol is reported in lower case, as the tokeniser lowers it.
    r = read(m, "Find L.");
    EXPECT_TRUE(has_doubt(r, "the asked quantity is written as the symbol 'l'")) << doubts(r);
    r = read(m, "What is the torque?");
    EXPECT_TRUE(has_doubt(r, "the asked 'torque' is not a word of this capability")) << doubts(r);
    // "of the motor" names something the capability does not mention, so a doubt is added even
    // though "output voltage" matches.
    r = read(m, "What is the output voltage of the motor?");
    EXPECT_TRUE(has_doubt(r, "the question asks about a result of 'motor', which this capability does not name"))
        << doubts(r);
    // The target is the output whose asked phrase ends in the key word.
    const Model ripple = model_of({procedure("pe_ripple", "Output stage",
                                             {input("Vin", "voltage", "input voltage")},
                                             {output("v_out", "output voltage"), output("delta_v", "output voltage ripple")})});
    // read_target is checked directly and again through the full read, so both paths must agree.
    EXPECT_EQ(read_target(ripple.procedures[0], tokenize_question("What is the output voltage ripple?")).value_or(""),
              "delta_v");
    EXPECT_EQ(read(ripple, "What is the output voltage ripple?").target.value_or(""), "delta_v");

    // A question naming no output leaves the target empty and the bonus at zero.
    r = read(m, "What is the value?");
    EXPECT_FALSE(r.target.has_value());
    EXPECT_EQ(r.bonus, 0.0f);
    EXPECT_TRUE(has_doubt(r, "the question does not name a result this capability gives")) << doubts(r);
}

TEST(ValueMatcher, WordsOfOtherCapabilities) {
    // Reads use the first procedure unless `which` is given. The other three procedures supply the
    // words used to flag questions meant for them.
    const Model m = model_of(
        {procedure("pe_buck_ripple", "buck converter ripple", {input("Vin", "voltage", "input voltage")},
                   {output("dI", "ripple current")}),
         procedure("pe_boost_ripple", "boost converter ripple", {input("Vin", "voltage", "input voltage")},
                   {output("dI", "ripple current")}),
         procedure("pe_thd", "Total harmonic distortion THD", {input("h", "ratio", "harmonics", "vector")},
                   {output("thd", "THD of the current")}),
         procedure("pe_thermal", "Junction temperature",
                   {input("Rjc", "ratio", "thermal resistance"), input("P", "ratio", "power loss")},
                   {output("Tj", "junction temperature")})});
    // "thd" is a word only of pe_thd, so reading by the buck ripple procedure flags it.
    ReadingCandidate r = read(m, "What is the THD of the current?");
    EXPECT_TRUE(has_doubt(r, "the question asks about 'thd', which this capability does not mention")) << doubts(r);
    // The two ripple procedures differ only by "buck" and "boost". A question saying neither is
    // flagged, with the other procedure's name given.
    r = read(m, "What is the ripple current for Vin = 12 V?");
    EXPECT_TRUE(has_doubt(r, "the question does not say 'buck', which tells this capability from boost converter ripple"))
        << doubts(r);
    r = read(m, "What is the buck ripple current for Vin = 12 V?");
    EXPECT_FALSE(has_doubt(r, "the question does not say 'buck', which tells this capability from boost converter ripple"))
        << doubts(r);
    // `which` = 1 reads by the boost procedure, so the "buck" in the question now counts against
    // it.
    r = read(m, "What is the buck ripple current for Vin = 12 V?", 1);
    EXPECT_TRUE(has_doubt(r, "the question does not say 'boost', which tells this capability from buck converter ripple"))
        << doubts(r);
    // An arithmetic word and a slash between words are flagged like any other unknown word.
    r = read(m, "What is the ripple current of input divided by 2?");
    EXPECT_TRUE(has_doubt(r, "the question asks about 'divided', which this capability does not mention")) << doubts(r);
    r = read(m, "What is the ripple current of a / b?");
    EXPECT_TRUE(has_doubt(r, "the question asks about '/', which this capability does not mention")) << doubts(r);
}

// A unit written after a list is the list's unit, as after a number: its
// sign is no arithmetic, whichever phase reads the list.
TEST(ValueMatcher, UnitsAfterListsAreNoArithmetic) {
    const Model m = model_of({procedure("pe_foster", "Foster network rise",
                                        {input("R", "ratio", "thermal resistances", "vector"),
                                         input("tau", "ratio", "time constants", "vector")},
                                        {output("dT", "temperature rise")})});
    struct Case {
        const char* question;
        const char* inputs;
        bool slash_doubt;
    };
    // A unit written right after a list ("K/W", "s") belongs to the list and raises no slash
    // doubt. This also holds for the unbracketed run in the third case. The last two cases expect
    // the doubt.
    const Case cases[] = {
        {"What is the temperature rise with R = [0.05, 0.1, 0.15] K/W and tau = [0.001, 0.01, 0.1] s?",
         "R=[0.05,0.1,0.15]; tau=[0.001,0.01,0.1]", false},
        {"What is the temperature rise of resistances [0.05, 0.1] K/W and time constants [1, 2] s?",
         "R=[0.05,0.1]; tau=[1,2]", false},
        {"What is the temperature rise of resistances 0.05, 0.1 and 0.15 K/W?", "R=[0.05,0.1,0.15]", false},
        {"What is the temperature rise with R = [1, 2] K / W?", "R=[1,2]", true},  // no unit: "/" after a space
        {"What is the temperature rise with R = [1, 2] and a / b?", "R=[1,2]", true},
    };
    const std::string slash = "the question asks about '/', which this capability does not mention";
    for (const Case& c : cases) {
        const ReadingCandidate r = read(m, c.question);
        EXPECT_EQ(inputs_of(r), c.inputs) << c.question;
        EXPECT_EQ(has_doubt(r, slash), c.slash_doubt) << c.question << ": " << doubts(r);
        // Units after lists are never counted as unread values.
        EXPECT_EQ(r.unread, 0u) << c.question;
    }
}

}  // namespace
