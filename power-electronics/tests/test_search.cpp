// The capability search and its index on the built-in model: the index's
// shape, rankings users rely on, the key typed with underscores, sameness
// across runs and threads, and any query answered by a JSON array.
#include "ask.hpp"
#include "builtin.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

// Parses a search answer and returns each hit's "key" text in answer order. A parse failure is
// recorded as a test failure and gives an empty list, so callers asserting non-empty results fail
// there too.
std::vector<std::string> keys_of(const std::string& answer) {
    Result<JsonValue> parsed = json_parse(answer);
    EXPECT_TRUE(parsed.ok()) << answer;
    std::vector<std::string> keys;
    if (!parsed.ok()) return keys;
    EXPECT_TRUE(parsed.value().is_array()) << answer;
    for (const JsonValue& hit : parsed.value().items) keys.push_back(json_find(hit, "key")->text);
    return keys;
}

// The built-in model yields 79 records, each a procedure with seven fields. Field 1 holds the key
// split at underscores; field 2 stays empty.
TEST(BuiltinSearch, IndexOfTheModel) {
    const Model& model = builtin_model();
    const auto index = question_index(model);
    ASSERT_EQ(index->records.size(), 79u);
    for (const CapabilityRecord& r : index->records) {
        ASSERT_EQ(r.fields.size(), 7u);
        EXPECT_EQ(r.kind, "procedure");
        EXPECT_TRUE(r.fields[2].words.empty()) << r.key;  // no keywords in the built-in model
    }
    const CapabilityRecord* buck = nullptr;
    for (const CapabilityRecord& r : index->records) {
        if (r.key == "pe_buck_ccm") buck = &r;
    }
    ASSERT_NE(buck, nullptr);
    EXPECT_EQ(buck->fields[1].words, (WordSet{"pe", "buck", "ccm"}));
    // "pe" is in every key: the weight of a word of every capability.
    EXPECT_EQ(index->term_weights.at("pe"), static_cast<float>(std::log(2.0)));
    // A second call must return the very same index object, so the index is built once per model
    // and shared.
    EXPECT_EQ(question_index(model), index);
}

// The index's fast lookup must agree with a plain walk over the vocabulary, in both typing modes.
// The lists must match in length and in order, with words and weights exactly equal. Inputs are
// each vocabulary word and several misspellings of it.
TEST(BuiltinSearch, IndexVariantsEqualTheVocabularyWalk) {
    const auto index = question_index(builtin_model());
    std::vector<std::string> words;
    for (const std::string& w : index->vocabulary) {
        words.push_back(w);
        words.push_back(w.substr(0, w.size() / 2));        // half typed
        words.push_back(w.substr(1));                      // first letter lost
        words.push_back(w + "x");                          // one too many
        // Drops the third letter and appends "q", so "buck" becomes "bukq".
        if (w.size() > 3) words.push_back(w.substr(0, 2) + w.substr(3) + "q");  // two edits
    }
    for (const std::string& w : words) {
        for (bool typing : {false, true}) {
            const VariantList walk = word_variants(index->vocabulary, w, typing);
            const VariantList fast = word_variants(*index, w, typing);
            ASSERT_EQ(fast.size(), walk.size()) << w;
            for (size_t k = 0; k < walk.size(); ++k) {
                EXPECT_EQ(fast[k].word, walk[k].word) << w;
                EXPECT_EQ(fast[k].weight, walk[k].weight) << w;
            }
        }
    }
}

// Only the first of at most five hits is checked. The cases cover a prefix ("flyb"), the key
// itself, and the key in upper case with a trailing space, so case and outer whitespace must not
// change the winner.
TEST(BuiltinSearch, Rankings) {
    const Model& model = builtin_model();
    struct Case {
        const char* query;
        const char* top;
    };
    const Case cases[] = {
        {"buck ripple", "pe_buck_output_ripple"},
        {"llc gain", "pe_llc_resonant_gain"},
        {"thermal resistance heatsink", "pe_thermal_shared_heatsink"},
        {"flyb", "pe_flyback_ccm"},
        {"pe buck ccm", "pe_buck_ccm"},
        {"pe_buck_ccm", "pe_buck_ccm"},
        {"PE_BUCK_CCM ", "pe_buck_ccm"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> keys = keys_of(search_capabilities(model, c.query, 5));
        ASSERT_FALSE(keys.empty()) << c.query;
        EXPECT_EQ(keys[0], c.top) << c.query;
    }
}

TEST(BuiltinSearch, KeyWithUnderscoresSearchesLikeItsWords) {
    const Model& model = builtin_model();
    for (const char* key : {"pe_buck_ccm", "pe_llc_resonant_gain", "pe_thermal_shared_heatsink"}) {
        std::string spaced = key;
        // Turns "pe_buck_ccm" into "pe buck ccm". The whole JSON answer must be byte-for-byte
        // identical, not just the top hit.
        std::replace(spaced.begin(), spaced.end(), '_', ' ');
        EXPECT_EQ(search_capabilities(model, key, 20), search_capabilities(model, spaced, 20)) << key;
    }
}

TEST(BuiltinSearch, LimitsAndEmptyQueries) {
    const Model& model = builtin_model();
    // An empty query, a zero limit and a query of only these common words all give the literal
    // text "[]".
    EXPECT_EQ(search_capabilities(model, "", 20), "[]");
    EXPECT_EQ(search_capabilities(model, "buck", 0), "[]");
    EXPECT_EQ(search_capabilities(model, "what is the ", 20), "[]");
    EXPECT_EQ(keys_of(search_capabilities(model, "converter", 3)).size(), 3u);
    // A limit of 1000 is bounded by the 79 records rather than by the limit.
    const std::vector<std::string> all = keys_of(search_capabilities(model, "converter", 1000));
    EXPECT_GT(all.size(), 3u);
    EXPECT_LE(all.size(), 79u);
}

// Answers must be identical across repeated calls and across six threads querying the shared model
// at once. Each thread appends only to its own slot of got, so the threads share nothing writable.
TEST(BuiltinSearch, SameAnswerAcrossRunsAndThreads) {
    const Model& model = builtin_model();
    const std::vector<std::string> queries = {"buck converter ripple", "b", "thermal", "llc gain",
                                              "inverter pwm dead time", "pe_boost_ccm"};
    std::vector<std::string> expected;
    for (const std::string& q : queries) expected.push_back(search_capabilities(model, q, 20));
    for (size_t k = 0; k < queries.size(); ++k) EXPECT_EQ(search_capabilities(model, queries[k], 20), expected[k]);

    constexpr int kThreads = 6;
    std::vector<std::vector<std::string>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (const std::string& q : queries) got[t].push_back(search_capabilities(model, q, 20));
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        // Each round appends the queries in the same order, so entry k of a thread matches query k
        // modulo the query count.
        for (size_t k = 0; k < got[t].size(); ++k) EXPECT_EQ(got[t][k], expected[k % queries.size()]);
    }
}

TEST(BuiltinSearch, AnyQueryGivesAnArray) {
    const Model& model = builtin_model();
    // A fixed seed keeps the random queries, and the limits drawn after them, the same on every
    // run.
    std::mt19937 rng(11);
    // The pieces mix stray and truncated UTF-8 bytes, multi-byte characters, quotes, a backslash
    // and a newline. These are meant to break tokenizing or JSON escaping.
    const std::string pieces[] = {"buck", " ", "-", "_", "'", "[", "(", "1", "é", "Σ", "\xff", "\xc3", "\xe2\x80",
                                  "\u00a0", "the", "ω", "x", "\u2264", "\"", "\\", "\n", "zz"};
    std::vector<std::string> queries = {std::string(2000, '['), std::string(10000, 'a'), std::string(10000, ' '),
                                        std::string(5000, '-'), "\xff\xfe\xfd"};
    for (int round = 0; round < 150; ++round) {
        std::string q;
        const int n = static_cast<int>(rng() % 600);
        for (int k = 0; k < n; ++k) q += pieces[rng() % std::size(pieces)];
        queries.push_back(std::move(q));
    }
    for (const std::string& q : queries) {
        // The limit runs from 0 to 29. keys_of also checks that each answer parses as a JSON
        // array.
        const uint64_t limit = rng() % 30;
        const std::vector<std::string> keys = keys_of(search_capabilities(model, q, limit));
        EXPECT_LE(keys.size(), limit);
    }
}

}  // namespace
}  // namespace qv
