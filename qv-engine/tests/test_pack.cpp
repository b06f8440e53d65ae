// Reading model pack documents: every member, its default, every failure.
#include "pack.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv {
namespace {

// Runs the loader and, when it fails, records a failed expectation carrying the loader's message.
// It returns a default Model in that case, so take() is only called on a successful result and the
// caller's later checks fail one by one.
Model load_ok(std::string_view text) {
    Result<Model> r = load_model(text);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return r.ok() ? r.take() : Model{};
}

// Builds an exact Rational whose denominator defaults to 1, so rat(-3) is the whole exponent -3
// and rat(1, 2) is one half in the dimension comparisons below.
Rational rat(int64_t n, int64_t d = 1) { return Rational{n, d}; }

// A pack using every member the loader reads.
constexpr const char* kFullPack = R"pack({
  "model": "power_electronics", "distribution": "power-electronics-quorvel", "version": "1.0.0",
  "skipped": [1, 2, 3],
  "kinds": {
    "voltage": {"dim": ["1", "2", "-3", "-1", "0", "0", "0", "0", "x"], "unit": "V"},
    "speed": {"dim": ["0", "1", "-1"], "unit": "m/s", "difference": "true"},
    "temperature_difference": {"dim": ["0", "0", "0", "0", "1"], "unit": "K", "difference": true},
    "half": {"dim": [" 1/2 ", 3, "-6/-4"], "unit": 7},
    "bare": 5
  },
  "relations": [{
    "key": "ohm", "name": "Ohm's law", "equation": "V = I*R", "lhs": "V",
    "symbols": {
      "R": {"kind": "resistance", "desc": "load", "role": "", "sign": "positive",
            "default": {"value": "2.5", "unit": "ohm", "assumption": "a nominal load", "unless": ["hot", 3]}},
      "V": {"kind": "voltage", "default": {"value": 1e999, "unit": "V", "assumption": 4}},
      "I": {"kind": "current", "role": "peak", "default": [1]},
      "unused": {"kind": "x"}
    },
    "order": ["V", "I", 12, "R"],
    "forms": {
      "V": [{"form": {"*": [{"s": "I"}, {"s": "R"}]}, "terms": [], "bounded_terms": [{"n": 1}],
             "alt": {"s": "V"}, "variants": [{"n": 2}, {"k": "pi"}]}],
      "I": [{"form": {"s": "V"}, "terms": [{"s": "V"}], "bounded_terms": [], "alt": [1], "variants": 7},
            {"form": {"n": 0}, "terms": [], "bounded_terms": []}]
    },
    "assumptions": ["linear", null], "requires": ["R"], "excludes": ["L"], "dimensions_consistent": true,
    "residual_terms": [{"s": "R"}], "residual_bounded": [], "family": "dc", "examples": ["V = 10 V"]
  }],
  "procedures": [
    {"key": "pe_b", "name": "B", "method": "Vo = D*Vin", "primary": "Vo", "native": true,
     "structured_example": "solve('pe_b', Vin='24 V')", "topic": "converters / dc-dc",
     "assumptions": ["ideal", 1], "keywords": ["buck"], "templates": ["what is {Vo}"], "questions": ["q?"],
     "inputs": [
       {"symbol": "Vin", "kind": "voltage", "meaning": "input voltage", "type": "number"},
       {"symbol": "n", "kind": "number", "type": "integer", "required": false, "min": 1, "max": 0.5},
       {"symbol": "m", "type": "integer", "required": 0, "min": "3", "max": 1e999},
       {"symbol": "k", "type": "integer", "min": -0, "max": 1e2},
       {"symbol": "v", "type": "vector", "min_length": 2, "max_length": 2.5},
       {"symbol": "w", "type": "vector", "min_length": -1, "max_length": 18446744073709551615},
       {"symbol": "mode", "type": "choice", "choices": ["CCM", false, "DCM"]},
       "not an object"
     ],
     "outputs": [
       {"symbol": "Vo", "kind": "voltage", "meaning": "output voltage", "expr": null},
       {"symbol": "D", "expr": {"s": "d"}},
       {"symbol": "P"}
     ]},
    {"key": "pe_a", "native": "yes",
     "conditions": [{"text": "D below 1", "diff": {"+": [{"s": "D"}, {"n": -1}]}, "op": "<"}],
     "equations": [{"lhs": {"s": "Vo"}, "rhs": {"*": [{"s": "D"}, {"s": "Vin"}]}}],
     "inputs": {"symbol": "x"}, "outputs": "none"},
    {"key": "pe_b", "name": "second pe_b"}
  ],
  "labels": {
    "amount of substance": ["amount", "plain"],
    "peak current": ["current", 5],
    "three": ["a", "b", "c"],
    "one": ["a"],
    "object": {"a": "b"}
  },
  "terms": {"context": [{"phrase": "at", "tag": "t"}], "sign": ["negative"]},
  "forms": [{"q": "What is Vo?", "outcome": "SOLVED"}, 3, "x"]
})pack";

// Loads kFullPack and checks the top-level texts, the kinds, the labels and the members kept as
// raw JSON. A pack read from text leaves native_hook empty.
TEST(LoadModel, ReadsEveryMember) {
    Model m = load_ok(kFullPack);
    EXPECT_EQ(m.model, "power_electronics");
    EXPECT_EQ(m.distribution, "power-electronics-quorvel");
    EXPECT_EQ(m.version, "1.0.0");
    EXPECT_FALSE(static_cast<bool>(m.native_hook));

    // Kinds: texts beyond the eighth ignored, missing places 0, numbers skipped.
    ASSERT_EQ(m.kinds.size(), 5u);
    // "voltage" lists nine texts. The ninth, "x", lies past the eighth place, so it is ignored
    // rather than reported as a bad dimension, and the first eight parse to the exponents in volt.
    const Kind& v = m.kinds.at("voltage");
    EXPECT_EQ(v.name, "voltage");
    EXPECT_EQ(v.unit, "V");
    EXPECT_FALSE(v.difference);
    // Expected exponents of voltage, place by place. Places 4 through 7 are given as "0" in the
    // pack, and they must read as an exact zero.
    const Rational volt[8] = {rat(1), rat(2), rat(-3), rat(-1), rat(0), rat(0), rat(0), rat(0)};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v.dim.e[i], volt[i]) << i;
    // "speed" gives only three texts, so places 3 through 7 must default to zero. Its "difference"
    // is the string "true", which does not set the flag.
    const Kind& speed = m.kinds.at("speed");
    EXPECT_FALSE(speed.difference);  // only JSON true sets a flag
    EXPECT_EQ(speed.dim.e[1], rat(1));
    EXPECT_EQ(speed.dim.e[2], rat(-1));
    for (int i = 3; i < 8; ++i) EXPECT_EQ(speed.dim.e[i], rat(0));
    EXPECT_TRUE(m.kinds.at("temperature_difference").difference);
    // For "half", the text " 1/2 " is trimmed and read as 1/2. The number 3 is skipped, so "-6/-4"
    // moves up into place 1 and reduces to 3/2. The unit 7 is not a string, so it reads as empty.
    const Kind& half = m.kinds.at("half");
    EXPECT_EQ(half.unit, "");
    EXPECT_EQ(half.dim.e[0], rat(1, 2));
    EXPECT_EQ(half.dim.e[1], rat(3, 2));  // the number 3 is skipped, the next text moves up
    EXPECT_EQ(half.dim.e[2], rat(0));
    // A kind that is not an object, like "bare": 5, is still kept, with every place of its
    // dimension zero.
    EXPECT_TRUE(dimension_is_zero(m.kinds.at("bare").dim));

    // Labels: only two-element arrays; non-string elements read as empty text.
    ASSERT_EQ(m.labels.size(), 2u);
    // The entries "three", "one" and "object" are dropped because they are not two-element arrays.
    // In "peak current" the second element is 5, and it reads as an empty string.
    EXPECT_EQ(m.labels.at("amount of substance"), std::make_pair(std::string("amount"), std::string("plain")));
    EXPECT_EQ(m.labels.at("peak current"), std::make_pair(std::string("current"), std::string()));

    // Unread members.
    EXPECT_EQ(json_write(m.terms), R"({"context":[{"phrase":"at","tag":"t"}],"sign":["negative"]})");
    ASSERT_EQ(m.forms.size(), 3u);
    EXPECT_EQ(json_write(m.forms[0]), R"({"q":"What is Vo?","outcome":"SOLVED"})");
    EXPECT_EQ(json_write(m.forms[2]), R"("x")");
}

// Checks the fields of each procedure, the per-input parsing rules in the In table, and lookup by
// key with find_capability.
TEST(LoadModel, ReadsProcedures) {
    Model m = load_ok(kFullPack);
    ASSERT_EQ(m.procedures.size(), 3u);  // document order, repeated keys kept
    const Procedure& b = m.procedures[0];
    EXPECT_EQ(b.key, "pe_b");
    EXPECT_EQ(b.name, "B");
    EXPECT_EQ(b.method, "Vo = D*Vin");
    EXPECT_EQ(b.primary, "Vo");
    EXPECT_EQ(b.structured_example, "solve('pe_b', Vin='24 V')");
    EXPECT_EQ(b.topic, "converters / dc-dc");
    // ["ideal", 1] keeps only the string. The keyword, template and question lists follow the same
    // rule.
    EXPECT_EQ(b.assumptions, std::vector<std::string>{"ideal"});
    EXPECT_EQ(b.keywords, std::vector<std::string>{"buck"});
    EXPECT_EQ(b.templates, std::vector<std::string>{"what is {Vo}"});
    EXPECT_EQ(b.questions, std::vector<std::string>{"q?"});
    EXPECT_TRUE(b.native);
    EXPECT_TRUE(b.conditions.empty());
    EXPECT_TRUE(b.equations.empty());

    // The expected shape of one parsed InputSpec. A present bound keeps both its text and its
    // numeric value, so both are compared.
    struct In {
        const char* symbol;
        const char* type;
        bool required;
        const char* min;  // bound text, nullptr for none
        double min_value;
        const char* max;
        double max_value;
        std::optional<uint64_t> min_length, max_length;
    };
    // Traced from the pack: for "n", "required": false clears the flag, and max 0.5 is kept even
    // though it is below min 1. For "m", the 0 is not JSON false, so required stays true. Its
    // string min "3" and non-finite max 1e999 are both dropped. For "k", -0 gives text "0" and 1e2
    // gives "100.0". Length 2.5 and -1 are dropped, and 18446744073709551615 is kept as
    // UINT64_MAX. The string input becomes an entry with empty symbol and type.
    const In inputs[] = {
        {"Vin", "number", true, nullptr, 0, nullptr, 0, {}, {}},
        {"n", "integer", false, "1", 1.0, "0.5", 0.5, {}, {}},
        {"m", "integer", true, nullptr, 0, nullptr, 0, {}, {}},
        {"k", "integer", true, "0", 0.0, "100.0", 100.0, {}, {}},
        {"v", "vector", true, nullptr, 0, nullptr, 0, 2u, {}},
        {"w", "vector", true, nullptr, 0, nullptr, 0, {}, UINT64_MAX},
        {"mode", "choice", true, nullptr, 0, nullptr, 0, {}, {}},
        {"", "", true, nullptr, 0, nullptr, 0, {}, {}},
    };
    // The sizes are compared first so the loop can index both arrays.
    ASSERT_EQ(b.inputs.size(), std::size(inputs));
    for (std::size_t i = 0; i < b.inputs.size(); ++i) {
        const InputSpec& s = b.inputs[i];
        const In& e = inputs[i];
        EXPECT_EQ(s.symbol, e.symbol);
        EXPECT_EQ(s.type, e.type) << e.symbol;
        EXPECT_EQ(s.required, e.required) << e.symbol;
        // ASSERT is used here so that s.min is only dereferenced below when the expected bound is
        // present.
        ASSERT_EQ(s.min.has_value(), e.min != nullptr) << e.symbol;
        if (e.min) {
            EXPECT_EQ(s.min->text, e.min);
            EXPECT_EQ(s.min->value, e.min_value);
        }
        ASSERT_EQ(s.max.has_value(), e.max != nullptr) << e.symbol;
        if (e.max) {
            EXPECT_EQ(s.max->text, e.max);
            EXPECT_EQ(s.max->value, e.max_value);
        }
        EXPECT_EQ(s.min_length, e.min_length) << e.symbol;
        EXPECT_EQ(s.max_length, e.max_length) << e.symbol;
    }
    EXPECT_EQ(b.inputs[0].kind, "voltage");
    EXPECT_EQ(b.inputs[0].meaning, "input voltage");
    // The non-string false is dropped from the choices, and the order of the rest is kept.
    EXPECT_EQ(b.inputs[6].choices, (std::vector<std::string>{"CCM", "DCM"}));

    // An "expr" of null and a missing "expr" both leave expr empty. {"s": "d"} parses to a Symbol
    // node named d.
    ASSERT_EQ(b.outputs.size(), 3u);
    EXPECT_EQ(b.outputs[0].symbol, "Vo");
    EXPECT_EQ(b.outputs[0].kind, "voltage");
    EXPECT_EQ(b.outputs[0].meaning, "output voltage");
    EXPECT_FALSE(b.outputs[0].expr.has_value());
    ASSERT_TRUE(b.outputs[1].expr.has_value());
    EXPECT_EQ(b.outputs[1].expr->form, ExprForm::Symbol);
    EXPECT_EQ(b.outputs[1].expr->name, "d");
    EXPECT_FALSE(b.outputs[2].expr.has_value());

    // For the second procedure, "native": "yes" is not JSON true. An "inputs" object and an
    // "outputs" string both read as empty lists. The condition's diff and the equation's sides
    // parse as expression nodes.
    const Procedure& a = m.procedures[1];
    EXPECT_FALSE(a.native);  // only JSON true
    EXPECT_TRUE(a.inputs.empty());
    EXPECT_TRUE(a.outputs.empty());
    ASSERT_EQ(a.conditions.size(), 1u);
    EXPECT_EQ(a.conditions[0].text, "D below 1");
    EXPECT_EQ(a.conditions[0].op, "<");
    EXPECT_EQ(a.conditions[0].diff.form, ExprForm::Sum);
    ASSERT_EQ(a.equations.size(), 1u);
    EXPECT_EQ(a.equations[0].lhs.name, "Vo");
    EXPECT_EQ(a.equations[0].rhs.form, ExprForm::Product);

    // The first of several records with one key is found; keys compare exactly.
    EXPECT_EQ(find_capability(m.procedures, "pe_b"), &m.procedures[0]);
    EXPECT_EQ(find_capability(m.procedures, "pe_a"), &m.procedures[1]);
    EXPECT_EQ(find_capability(m.procedures, "PE_B"), nullptr);
    EXPECT_EQ(find_capability(m.procedures, "pe_b "), nullptr);
    EXPECT_EQ(find_capability(m.formulas, "ohm"), &m.formulas[0]);
}

// Checks the one relation of kFullPack: its plain fields, its symbols in the order given by
// "order", and its forms per symbol.
TEST(LoadModel, ReadsRelations) {
    Model m = load_ok(kFullPack);
    ASSERT_EQ(m.formulas.size(), 1u);
    const Formula& f = m.formulas[0];
    EXPECT_EQ(f.key, "ohm");
    EXPECT_EQ(f.name, "Ohm's law");
    EXPECT_EQ(f.equation, "V = I*R");
    EXPECT_EQ(f.lhs, "V");
    // ["linear", null] keeps only the string. The "requires", "excludes" and "examples" lists read
    // the same way.
    EXPECT_EQ(f.assumptions, std::vector<std::string>{"linear"});
    EXPECT_EQ(f.requires_, std::vector<std::string>{"R"});
    EXPECT_EQ(f.excludes, std::vector<std::string>{"L"});
    EXPECT_TRUE(f.dimensions_consistent);
    ASSERT_EQ(f.residual_terms.size(), 1u);
    EXPECT_TRUE(f.residual_bounded.empty());
    EXPECT_EQ(f.family, "dc");
    EXPECT_EQ(f.examples, std::vector<std::string>{"V = 10 V"});

    // Symbols in "order" order (non-string names skipped); unlisted symbols left out.
    ASSERT_EQ(f.symbols.size(), 3u);
    // "order" is ["V", "I", 12, "R"], so the number 12 is skipped and "unused" is left out. V gets
    // the defaults role "plain" and sign "any". Its JSON number 1e999 reads as 0.0, and its
    // non-string assumption 4 reads as absent.
    const FormulaSymbol& V = f.symbols[0];
    EXPECT_EQ(V.name, "V");
    EXPECT_EQ(V.role, "plain");
    EXPECT_EQ(V.sign, "any");
    ASSERT_TRUE(V.default_value.has_value());
    EXPECT_EQ(V.default_value->value, 0.0);  // a number without a finite double value
    EXPECT_FALSE(V.default_value->assumption.has_value());
    // I's "default" is an array, not an object, so it gives no default value and no error.
    const FormulaSymbol& I = f.symbols[1];
    EXPECT_EQ(I.role, "peak");
    EXPECT_FALSE(I.default_value.has_value());  // "default" that is not an object
    // R's role "" falls back to "plain". In its "unless" list the number 3 is dropped.
    const FormulaSymbol& R = f.symbols[2];
    EXPECT_EQ(R.kind, "resistance");
    EXPECT_EQ(R.desc, "load");
    EXPECT_EQ(R.role, "plain");
    EXPECT_EQ(R.sign, "positive");
    ASSERT_TRUE(R.default_value.has_value());
    EXPECT_EQ(R.default_value->value, 2.5);
    EXPECT_EQ(R.default_value->unit, "ohm");
    EXPECT_EQ(R.default_value->assumption, "a nominal load");
    EXPECT_EQ(R.default_value->unless, std::vector<std::string>{"hot"});

    // Forms are grouped by symbol. V's single form has a Product node, an "alt" object parsed to a
    // Symbol, and two variants, one of them the constant {"k": "pi"}.
    ASSERT_EQ(f.forms.size(), 2u);
    const std::vector<FormulaForm>& fv = f.forms.at("V");
    ASSERT_EQ(fv.size(), 1u);
    EXPECT_EQ(fv[0].form.form, ExprForm::Product);
    EXPECT_TRUE(fv[0].terms.empty());
    EXPECT_EQ(fv[0].bounded_terms.size(), 1u);
    ASSERT_TRUE(fv[0].alt.has_value());
    EXPECT_EQ(fv[0].alt->name, "V");
    EXPECT_EQ(fv[0].variants.size(), 2u);
    // I's "alt" [1] and "variants" 7 are silently ignored. Its second form, {"n": 0}, is a valid
    // form node.
    const std::vector<FormulaForm>& fi = f.forms.at("I");
    ASSERT_EQ(fi.size(), 2u);
    EXPECT_FALSE(fi[0].alt.has_value());  // "alt" that is not an object
    EXPECT_TRUE(fi[0].variants.empty());
    EXPECT_EQ(fi[0].terms.size(), 1u);
}

// The smallest accepted pack holds only a "kinds" object and a "relations" array. Every other
// member takes its default, and "terms" stays JSON null.
TEST(LoadModel, SmallestPackAndDefaults) {
    Model m = load_ok(R"({"kinds": {}, "relations": []})");
    EXPECT_TRUE(m.kinds.empty());
    EXPECT_TRUE(m.formulas.empty());
    EXPECT_TRUE(m.procedures.empty());
    EXPECT_TRUE(m.labels.empty());
    EXPECT_TRUE(m.forms.empty());
    EXPECT_TRUE(m.terms.is_null());
    EXPECT_EQ(m.model, "");

    // Members of other types read as their defaults.
    Model other = load_ok(R"({"kinds": {}, "relations": [], "procedures": {"key": "x"}, "labels": [1],
                              "model": 1, "version": null, "terms": 7, "forms": {"q": 1}})");
    // Each mistyped member falls back to its default: "procedures" as an object, "labels" as an
    // array, "version" as null, "forms" as an object. "terms" is kept as whatever JSON it is, here
    // 7.
    EXPECT_TRUE(other.procedures.empty());
    EXPECT_TRUE(other.labels.empty());
    EXPECT_EQ(other.version, "");
    EXPECT_EQ(json_write(other.terms), "7");
    EXPECT_TRUE(other.forms.empty());
}

// A relation with the given members replaced; the others valid.
std::string relation_pack(const std::string& relation) {
    // Wraps one relation in a pack with empty kinds, so only that relation's parsing decides
    // success or the error message.
    return R"({"kinds": {}, "relations": [)" + relation + "]}";
}

// Checks how a default's "value" becomes a double. Strings are trimmed of spaces, tab and no-break
// space. Forms like "5.", ".5" and the spellings of infinity are accepted. A string "1e999"
// overflows to infinity, unlike the JSON number 1e999, which read as 0.0 in ReadsRelations. The
// JSON number 1e-999 underflows to 0.0.
TEST(LoadModel, SymbolDefaultValues) {
    struct Case {
        const char* value;  // JSON text of the default's "value"
        double expected;
    };
    const Case cases[] = {
        {R"("2.5")", 2.5},       {R"(" -1e3 ")", -1000.0}, {R"("\u00a04\t")", 4.0}, {R"("5.")", 5.0},
        {R"(".5")", 0.5},        {R"("+inf")", INFINITY},  {R"("-Infinity")", -INFINITY},
        {R"("1e999")", INFINITY}, {"-7", -7.0},             {"1e-999", 0.0},
    };
    for (const Case& c : cases) {
        // Splices each case's JSON text directly after "value":, so c.value must be valid JSON as
        // written.
        std::string pack = relation_pack(std::string(R"({"key": "r", "symbols": {"x": {"default": {"value": )") +
                                         c.value + R"(}}}, "order": ["x"], "forms": {},
            "residual_terms": [], "residual_bounded": []})");
        Model m = load_ok(pack);
        ASSERT_EQ(m.formulas.size(), 1u) << c.value;
        EXPECT_EQ(m.formulas[0].symbols[0].default_value->value, c.expected) << c.value;
    }
    // A "NaN" string gives a NaN. It is checked with isnan because a NaN never compares equal to
    // itself.
    Model nan = load_ok(relation_pack(R"({"symbols": {"x": {"default": {"value": "NaN"}}}, "order": ["x"],
        "forms": {}, "residual_terms": [], "residual_bounded": []})"));
    EXPECT_TRUE(std::isnan(nan.formulas[0].symbols[0].default_value->value));
}

// Every failure must be ErrKind::Value with exactly the message shown. The cases also pin which
// check runs first when a pack has several faults.
TEST(LoadModel, Failures) {
    const std::string ok_tail = R"("forms": {}, "residual_terms": [], "residual_bounded": []})";
    struct Case {
        std::string pack;
        std::string message;
    };
    const Case cases[] = {
        {"{\n\"kinds\": {},\n  \"relations\": [}", "syntax error at line 3 column 17"},
        {R"({"kinds": {}, "relations": []} x)", "extra data at line 1 column 32"},
        {"[]", "no kinds"},
        {R"({"relations": []})", "no kinds"},
        {R"({"kinds": [], "relations": []})", "no kinds"},
        {R"({"kinds": {}})", "no relations"},
        {R"({"kinds": {}, "relations": {}})", "no relations"},
        {R"({"kinds": {"volt": {"dim": ["1", "x"]}}, "relations": []})", "bad dimension of volt"},
        {R"({"kinds": {"k": {"dim": ["1e3"]}}})", "bad dimension of k"},  // kinds are read first
        {relation_pack(R"({"key": "r1", )" + ok_tail), "no symbols"},
        {relation_pack(R"({"key": "r1", "symbols": [], )" + ok_tail), "no symbols"},
        {relation_pack(R"({"symbols": {}, "order": ["V"], )" + ok_tail), "no entry found for key"},
        {relation_pack(R"({"key": "r1", "symbols": {"x": {"default": {"value": true}}}, "order": ["x"], )" +
                       ok_tail),
         "r1: bad default"},
        {relation_pack(R"({"key": "r1", "symbols": {"x": {"default": {}}}, "order": ["x"], )" + ok_tail),
         "r1: bad default"},
        {relation_pack(R"({"symbols": {"x": {"default": {"value": " "}}}, "order": ["x"], )" + ok_tail),
         "cannot parse float from empty string"},
        {relation_pack(R"({"symbols": {"x": {"default": {"value": "1 V"}}}, "order": ["x"], )" + ok_tail),
         "invalid float literal"},
        {relation_pack(R"({"symbols": {"x": {"default": {"value": "+-1"}}}, "order": ["x"], )" + ok_tail),
         "invalid float literal"},
        {relation_pack(R"({"symbols": {}, "residual_terms": [], "residual_bounded": []})"), "no forms"},
        {relation_pack(R"({"symbols": {}, "forms": {"x": {}}, "residual_terms": [], "residual_bounded": []})"),
         "bad forms"},
        {relation_pack(R"({"symbols": {}, "forms": {"x": [{"terms": [], "bounded_terms": []}]},
            "residual_terms": [], "residual_bounded": []})"),
         "an expression node must be an object"},
        {relation_pack(R"({"symbols": {}, "forms": {"x": [{"form": {"n": 1}, "bounded_terms": []}]},
            "residual_terms": [], "residual_bounded": []})"),
         "expected a list"},
        {relation_pack(R"({"symbols": {}, "forms": {"x": [{"form": {"n": 1}, "terms": []}]},
            "residual_terms": [], "residual_bounded": []})"),
         "expected a list"},
        {relation_pack(R"({"symbols": {}, "forms": {"x": [{"form": {"n": 1}, "terms": [], "bounded_terms": [],
            "variants": [{"k": "tau"}]}]}, "residual_terms": [], "residual_bounded": []})"),
         "unknown constant tau"},
        {relation_pack(R"({"symbols": {}, "forms": {}, "residual_bounded": []})"), "expected a list"},
        {relation_pack(R"({"symbols": {}, "forms": {}, "residual_terms": [{"c": 1}]})"), "bad complex"},
        {relation_pack(R"({"symbols": {}, "forms": {}, "residual_terms": []})"), "expected a list"},
        {R"({"kinds": {}, "relations": [], "procedures": [{"outputs": [{"expr": {"f": "sqrt", "a": []}}]}]})",
         "unsupported function sqrt"},
        {R"({"kinds": {}, "relations": [], "procedures": [{"conditions": [{"text": "t"}]}]})",
         "an expression node must be an object"},
        {R"({"kinds": {}, "relations": [], "procedures": [{"equations": [{"lhs": {"s": "y"}}]}]})",
         "an expression node must be an object"},
        {R"({"kinds": {}, "relations": [], "procedures": [{"outputs": [{"expr": 3}]}]})",
         "an expression node must be an object"},
    };
    // Each case is loaded on its own. The pack text is printed when a case unexpectedly succeeds
    // or gives the wrong message.
    for (const Case& c : cases) {
        Result<Model> r = load_model(c.pack);
        ASSERT_FALSE(r.ok()) << c.pack;
        EXPECT_EQ(r.error().kind, ErrKind::Value);
        EXPECT_EQ(r.error().message, c.message) << c.pack;
    }
}

// json_text returns "" for a missing member, a member that is not a string, or a container that is
// not an object. json_text_list keeps only the top-level strings, so 1, null and the nested ["c"]
// are dropped. It is empty for any value that is not an array.
TEST(JsonReaders, TextsAndLists) {
    Result<JsonValue> v = json_parse(R"({"s": "x", "n": 1, "l": ["a", 1, null, "b", ["c"]], "e": []})");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(json_text(v.value(), "s"), "x");
    EXPECT_EQ(json_text(v.value(), "n"), "");
    EXPECT_EQ(json_text(v.value(), "missing"), "");
    EXPECT_EQ(json_text(json_string("s"), "s"), "");
    EXPECT_EQ(json_text_list(v.value(), "l"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(json_text_list(v.value(), "s").empty());
    EXPECT_TRUE(json_text_list(v.value(), "e").empty());
    EXPECT_TRUE(json_text_list(v.value(), "missing").empty());

    // read_expr_list needs an array whose every element is an object node. Null and an object both
    // give "expected a list", and a null element gives the node error.
    Result<std::vector<ExprNode>> list = read_expr_list(json_array({json_object({{"n", json_number_text("1")}})}));
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list.value().size(), 1u);
    EXPECT_EQ(read_expr_list(json_null()).error().message, "expected a list");
    EXPECT_EQ(read_expr_list(json_object()).error().message, "expected a list");
    EXPECT_EQ(read_expr_list(json_array({json_null()})).error().message, "an expression node must be an object");
}

}  // namespace
}  // namespace qv
