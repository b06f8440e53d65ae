// Question index: records, word fields, term weights, name words, symbols,
// signatures; the model fingerprint and the shared cache.
#include "ask.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <thread>
#include <vector>

using namespace qv;

namespace {

// Builds one input; type defaults to empty and required to true, so a caller passes false only to
// make an input optional.
InputSpec input(std::string symbol, std::string kind, std::string type = "", bool required = true) {
    InputSpec in;
    in.symbol = std::move(symbol);
    in.kind = std::move(kind);
    in.type = std::move(type);
    in.required = required;
    return in;
}

// Topic and method stay empty unless given; inputs, outputs, templates and questions start empty
// for the caller to fill.
Procedure procedure(std::string key, std::string name, std::string topic = "", std::string method = "") {
    Procedure p;
    p.key = std::move(key);
    p.name = std::move(name);
    p.topic = std::move(topic);
    p.method = std::move(method);
    return p;
}

// The model name and version are fixed, so within one test only the procedures differ.
Model model_of(std::vector<Procedure> procedures) {
    Model m;
    m.model = "test";
    m.version = "1";
    m.procedures = std::move(procedures);
    return m;
}

// Both lookups use at(), so a wrong record or field position throws and fails the test instead of
// reading past the end.
const WordSet& field(const QuestionIndex& index, size_t record, size_t position) {
    return index.records.at(record).fields.at(position).words;
}

TEST(QuestionIndexBuild, EmptyModel) {
    // A default model yields an index in which every collection is empty.
    const QuestionIndex index = build_question_index(Model{});
    EXPECT_TRUE(index.records.empty());
    EXPECT_TRUE(index.vocabulary.empty());
    EXPECT_TRUE(index.name_words.empty());
    EXPECT_TRUE(index.term_weights.empty());
    EXPECT_TRUE(index.symbols.empty());
    EXPECT_TRUE(index.signatures.empty());
    EXPECT_TRUE(index.documented.empty());
}

TEST(QuestionIndexBuild, ProcedureRecord) {
    // The underscore in the topic becomes a space in the record's topic, and the topic's words
    // feed field 3.
    Procedure p = procedure("pe_buck_ccm", "Buck converter losses", "DC-DC_converters", "D = Vout/Vin; buck");
    // The two symbols differ only in case, and the index keeps the single lowercased symbol "vin".
    p.inputs = {input("Vin", "voltage"), input("vin", "voltage")};
    p.inputs[0].meaning = "input voltage";
    p.outputs.push_back(OutputSpec{"D", "", "duty cycle", std::nullopt});
    p.templates = {"Buck converter: Vin = 24 V"};
    p.questions = {"What is the duty cycle?"};
    // This procedure has an empty name and no texts, so its key alone decides what it fills.
    Procedure empty = procedure("pe_x", "");
    const QuestionIndex index = build_question_index(model_of({p, empty}));

    ASSERT_EQ(index.records.size(), 2u);
    const CapabilityRecord& r = index.records[0];
    EXPECT_EQ(r.key, "pe_buck_ccm");
    EXPECT_EQ(r.topic, "DC-DC converters");
    EXPECT_EQ(r.kind, "procedure");
    EXPECT_EQ(r.method, "D = Vout/Vin; buck");
    // Texts run templates, then questions, with the method last.
    EXPECT_EQ(r.texts, (std::vector<std::string>{"Buck converter: Vin = 24 V", "What is the duty cycle?",
                                                 "D = Vout/Vin; buck"}));
    std::vector<float> weights;
    for (const WordField& f : r.fields) weights.push_back(f.weight);
    // A procedure record has seven fields in falling weight: field 1 holds key words, field 2
    // keywords, field 3 topic words and field 4 the meanings of inputs and outputs.
    EXPECT_EQ(weights, (std::vector<float>{4.0f, 3.5f, 3.0f, 2.0f, 1.5f, 1.0f, 0.7f}));
    // The key splits at its underscores.
    EXPECT_EQ(field(index, 0, 1), (WordSet{"pe", "buck", "ccm"}));
    EXPECT_TRUE(field(index, 0, 2).empty());  // no keywords
    // A hyphenated word stays whole and also yields its part "dc", and the plural "converters"
    // yields "converter".
    EXPECT_EQ(field(index, 0, 3), (WordSet{"dc-dc", "dc", "converter"}));
    // Only the first input has a meaning, and the output's description adds "duty" and "cycle".
    EXPECT_EQ(field(index, 0, 4), (WordSet{"input", "voltage", "duty", "cycle"}));

    // The record without texts: all fields, empty but for its key's; topic "other".
    EXPECT_EQ(index.records[1].topic, "other");
    ASSERT_EQ(index.records[1].fields.size(), 7u);
    // Only field 1 is filled, from the key "pe_x".
    for (size_t k = 0; k < 7; ++k) EXPECT_EQ(field(index, 1, k).empty(), k != 1) << k;
    EXPECT_TRUE(index.name_words[1].words.empty());
    // With no name words, the name weight stays 0.
    EXPECT_EQ(index.name_words[1].weight, 0.0f);

    // "buck" in the name, key, texts and method of one record: df 1 of N 2.
    EXPECT_EQ(index.term_weights.at("buck"), static_cast<float>(std::log(3.0)));
    EXPECT_EQ(index.symbols, (WordSet{"vin"}));
    // The vocabulary is sorted and has one entry per weighted term.
    EXPECT_TRUE(std::is_sorted(index.vocabulary.begin(), index.vocabulary.end()));
    EXPECT_EQ(index.vocabulary.size(), index.term_weights.size());
    // Name words sorted, repeats once: "losses" gives "losse".
    EXPECT_EQ(index.name_words[0].words, (std::vector<std::string>{"buck", "converter", "losse"}));
}

// Seventy-nine records whose names share words at chosen counts let each weight be checked against
// ln(1 + 79/df).
TEST(QuestionIndexBuild, TermWeightsOfSeventyNineCapabilities) {
    // "every" in all 79, "pair" in 2, "solo" in 1, "fifteen" in 15, "sixteen" in 16.
    std::vector<Procedure> ps;
    // Record k carries "every", plus "pair" for k < 2, "solo" for k 0, "fifteen" for k < 15 and
    // "sixteen" for k < 16.
    for (int k = 0; k < 79; ++k) {
        std::string name = "every";
        if (k < 2) name += " pair";
        if (k == 0) name += " solo";
        if (k < 15) name += " fifteen";
        if (k < 16) name += " sixteen";
        ps.push_back(procedure("k" + std::to_string(k), name));
    }
    const QuestionIndex index = build_question_index(model_of(ps));
    // ln(1 + 79/79) = ln 2 is the lowest weight, given to a word found in every record.
    EXPECT_EQ(index.term_weights.at("every"), static_cast<float>(std::log(2.0)));
    // ln(1 + 79/2) = ln 40.5; "solo" below gives ln(1 + 79/1) = ln 80.
    EXPECT_EQ(index.term_weights.at("pair"), static_cast<float>(std::log(40.5)));
    EXPECT_EQ(index.term_weights.at("solo"), static_cast<float>(std::log(80.0)));
    EXPECT_NEAR(index.term_weights.at("every"), 0.6931472, 1e-7);
    EXPECT_NEAR(index.term_weights.at("pair"), 3.701302, 1e-6);
    EXPECT_NEAR(index.term_weights.at("solo"), 4.382027, 1e-6);
    // The rarity threshold of the reader lies between df 15 and df 16.
    EXPECT_EQ(index.term_weights.at("fifteen"), 1.8352447f);
    EXPECT_LT(index.term_weights.at("sixteen"), 1.8352447f);
    // Name words and their total: k0 holds all five words.
    const NameWords& nw = index.name_words[0];
    // Name words come sorted, not in the order they appear in the name.
    EXPECT_EQ(nw.words, (std::vector<std::string>{"every", "fifteen", "pair", "sixteen", "solo"}));
    float total = 0.0f;
    for (const std::string& w : nw.words) total += index.term_weights.at(w);
    // The name weight equals, exactly, the sum of its words' term weights taken in the listed
    // order.
    EXPECT_EQ(nw.weight, total);
}

// Each procedure is filed under two keys: the sorted (type, kind) pairs of its required inputs,
// and the pairs of all its inputs followed by ("*", "all"). An empty type counts as "number".
TEST(QuestionIndexBuild, Signatures) {
    Procedure a = procedure("a", "a");
    a.inputs = {input("V", "voltage"), input("n", "count", "integer"), input("R", "resistance", "", false)};
    Procedure b = procedure("b", "b");
    b.inputs = {input("k", "count", "integer"), input("U", "voltage", "number")};
    Procedure none = procedure("c", "c");
    Procedure optional = procedure("d", "d");
    optional.inputs = {input("x", "length", "", false)};
    const QuestionIndex index = build_question_index(model_of({a, b, none, optional}));

    // The optional resistance of a drops out here, so a and b share this key, listed in record
    // order.
    const InputSignature required = {{"integer", "count"}, {"number", "voltage"}};
    EXPECT_EQ(index.signatures.at(required), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(index.signatures.at({{"integer", "count"}, {"number", "resistance"}, {"number", "voltage"}, {"*", "all"}}),
              (std::vector<std::string>{"a"}));
    // All inputs of b are required, yet b still gets an all-inputs key next to its required one.
    EXPECT_EQ(index.signatures.at({{"integer", "count"}, {"number", "voltage"}, {"*", "all"}}),
              (std::vector<std::string>{"b"}));
    // c has no inputs and d has only an optional one, so both land on the empty key.
    EXPECT_EQ(index.signatures.at({}), (std::vector<std::string>{"c", "d"}));
    // The all-inputs key of d holds its length input, so only c has the bare marker.
    EXPECT_EQ(index.signatures.at({{"*", "all"}}), (std::vector<std::string>{"c"}));
    // Six keys: the shared one, the empty one, the all-inputs keys of a, b and d, and the bare
    // marker of c.
    EXPECT_EQ(index.signatures.size(), 6u);
}

// A formula record has six fields, the topic "formulas" when the family is empty, and texts of
// examples then the equation; assumptions are not among the texts.
TEST(QuestionIndexBuild, FormulaRecord) {
    Model m;
    Formula f;
    f.key = "ohms_law";
    f.name = "Ohm's law";
    f.equation = "V = I R";
    f.family = "";
    f.symbols = {FormulaSymbol{"V", "electric_potential", "plain", "any", "voltage across", std::nullopt}};
    f.examples = {"current through a resistor"};
    f.assumptions = {"linear resistor"};
    m.formulas.push_back(f);
    m.procedures.push_back(procedure("pe_a", "A"));
    const QuestionIndex index = build_question_index(m);
    ASSERT_EQ(index.records.size(), 2u);
    const CapabilityRecord& r = index.records[0];
    EXPECT_EQ(r.kind, "formula");
    EXPECT_EQ(r.topic, "formulas");
    EXPECT_EQ(r.fields.size(), 6u);
    EXPECT_EQ(r.texts, (std::vector<std::string>{"current through a resistor", "V = I R"}));
    // "Ohm's" loses its possessive, giving "ohm".
    EXPECT_EQ(field(index, 0, 0), (WordSet{"ohm", "law"}));
    // Field 3 takes the symbol's description and its quantity split at the underscore.
    EXPECT_EQ(field(index, 0, 3), (WordSet{"voltage", "across", "electric", "potential"}));
    // Formula symbols join the symbol set, lowercased.
    EXPECT_EQ(index.symbols, (WordSet{"v"}));
    // The fallback topic "formulas" is not itself given a term weight.
    EXPECT_EQ(index.term_weights.count("formulas"), 0u);
}

// ---------------------------------------------------------------------------
// Fingerprint and cache
// ---------------------------------------------------------------------------

TEST(QuestionIndexCache, FingerprintIsSipHash13OfTheModelStream) {
    Model m;
    m.model = "ab";
    // The expected values are fixed, so any change to what the fingerprint covers or how it is
    // hashed shows up here.
    EXPECT_EQ(model_fingerprint(m), 12657123441536757831ULL);
    m.model = "pe";
    m.version = "1.2";
    // Forms, templates and inputs are resized or set to bare values, so mostly their counts differ
    // from the defaults.
    m.forms.resize(3);
    Procedure p = procedure("k1", "Name");
    p.templates = {"t1", "t2"};
    p.inputs.resize(5);
    m.procedures.push_back(p);
    EXPECT_EQ(model_fingerprint(m), 671807214119542797ULL);
}

TEST(QuestionIndexCache, OneBuildPerModelAndFingerprint) {
    question_index_cache_reset();
    Model m = model_of({procedure("pe_a", "Alpha thing"), procedure("pe_b", "Beta thing")});
    m.procedures[0].templates = {"t"};
    m.procedures[0].inputs = {input("x", "length")};
    // The cache keys each entry on the model object's identity together with its fingerprint, and
    // a hit returns the same shared index.
    const auto first = question_index(m);
    EXPECT_EQ(question_index(m), first);
    EXPECT_EQ(question_index_cache_size(), 1u);

    // Each change below gives a new fingerprint and a new build.
    std::vector<std::shared_ptr<const QuestionIndex>> seen = {first};
    // After each change, the index must differ from every earlier one and then come from the cache
    // on a second call.
    auto expect_new_build = [&](const char* what) {
        const auto index = question_index(m);
        for (const auto& s : seen) EXPECT_NE(index, s) << what;
        EXPECT_EQ(question_index(m), index) << what;
        seen.push_back(index);
    };
    m.version = "2";
    expect_new_build("version");
    m.procedures[1].name = "Gamma thing";
    expect_new_build("procedure name");
    m.procedures[0].templates.push_back("u");
    expect_new_build("template count");
    m.procedures[0].inputs.push_back(input("y", "length"));
    expect_new_build("input count");
    // A change outside the fingerprint keeps the cached index.
    m.procedures[0].method = "other";
    EXPECT_EQ(question_index(m), seen.back());

    // Another model object with the same content is another identity.
    Model copy = m;
    // The same content at another address misses, because identity is part of the key.
    EXPECT_NE(question_index(copy), seen.back());
}

TEST(QuestionIndexCache, SixtyFifthEntryDropsTheOldest) {
    question_index_cache_reset();
    // A deque keeps each model at a fixed address while more are added, which matters because the
    // cache keys on identity.
    std::deque<Model> models;
    for (int k = 0; k < 65; ++k) models.push_back(model_of({procedure("pe_" + std::to_string(k), "Word")}));
    const auto oldest = question_index(models[0]);
    for (int k = 1; k < 64; ++k) question_index(models[k]);
    EXPECT_EQ(question_index_cache_size(), 64u);
    // This hit does not make the entry newer: adding the 65th model still drops models[0], so
    // eviction follows insertion order.
    EXPECT_EQ(question_index(models[0]), oldest);
    question_index(models[64]);
    EXPECT_EQ(question_index_cache_size(), 64u);
    // The dropped index stays valid for its holder; the next call rebuilds.
    EXPECT_EQ(oldest->records.at(0).key, "pe_0");
    const auto rebuilt = question_index(models[0]);
    EXPECT_NE(rebuilt, oldest);
    EXPECT_EQ(rebuilt->records.at(0).key, "pe_0");
    // models[1] was the oldest then, and was dropped in turn.
    EXPECT_EQ(question_index_cache_size(), 64u);
}

TEST(QuestionIndexCache, BrokenLockBuildsWithoutSharing) {
    question_index_cache_reset();
    Model m = model_of({procedure("pe_a", "Alpha")});
    const auto before = question_index(m);
    // Once the lock is marked broken, each call builds a fresh index and stores nothing, so the
    // count stays at the one entry made before.
    question_index_cache_mark_broken();
    const auto a = question_index(m);
    const auto b = question_index(m);
    EXPECT_NE(a, before);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->records.at(0).key, "pe_a");
    EXPECT_EQ(question_index_cache_size(), 1u);
    // The reset leaves a working cache for the tests that follow.
    question_index_cache_reset();
}

// Four threads each look up the index and search five times, and all their result strings must
// match.
TEST(QuestionIndexCache, ThreadsMissingAtOnceBothBuildAndWork) {
    question_index_cache_reset();
    std::vector<Procedure> ps;
    for (int k = 0; k < 40; ++k) ps.push_back(procedure("pe_" + std::to_string(k), "buck converter ripple " + std::to_string(k)));
    const Model m = model_of(ps);
    constexpr int kThreads = 4;
    // Each thread writes only its own string, so the results need no lock.
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                const auto index = question_index(m);
                results[t] += search_capabilities(m, "buck ripp", 5);
                results[t] += std::to_string(index->records.size());
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(results[t], results[0]);
    EXPECT_NE(results[0].find("pe_"), std::string::npos);
    const size_t entries = question_index_cache_size();
    EXPECT_GE(entries, 1u);
    // Threads that miss at the same moment may each build and store, so there are between one and
    // four entries.
    EXPECT_LE(entries, static_cast<size_t>(kThreads));
    question_index_cache_reset();
}

}  // namespace
