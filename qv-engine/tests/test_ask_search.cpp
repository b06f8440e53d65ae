// Word variants, capability scoring and the search's own rules, on small
// hand-made vocabularies, indexes and models.
#include "ask.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace qv;

namespace {

// Formats variants as word=weight with two decimals, separated by spaces; an empty list gives an
// empty string, which is what the cases with no variants expect.
std::string describe(const VariantList& list) {
    std::string out;
    for (const WordVariant& v : list) {
        if (!out.empty()) out += ' ';
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v.weight));
        out += v.word + "=" + buf;
    }
    return out;
}

TEST(WordVariants, LengthsDecideTheRules) {
    // Short words, their extensions, one-letter typos and a word starting with a non-ASCII letter,
    // so that each length rule meets a case.
    const std::vector<std::string> vocabulary = {"b",     "ba",     "bu",      "buc",      "buck",     "bucks",
                                                 "duck",  "boost",  "boosts",  "converter", "convertor", "conversion",
                                                 "cunverter", "onverter", "ripple", "ripples", "tipple", "\u03c9x"};
    struct Case {
        const char* word;
        bool is_prefix;
        const char* expected;
    };
    // From the cases: one character finds only itself; prefix mode from two characters adds longer
    // words at 0.85; a non-prefix word adds longer words it begins at 0.70; from four characters,
    // distance 1 scores 0.65; from seven, distance 2 scores 0.50; lists sort by weight, then word.
    const Case cases[] = {
        {"b", true, "b=1.00"},
        {"b", false, "b=1.00"},
        {"bu", false, "bu=1.00"},
        {"bu", true, "bu=1.00 buc=0.85 buck=0.85 bucks=0.85"},
        {"buc", false, "buc=1.00 buck=0.70 bucks=0.70"},
        // Four characters: distance 1 only; a longer word it begins is a prefix match.
        {"buck", false, "buck=1.00 bucks=0.70 buc=0.65 duck=0.65"},
        {"bost", false, "boost=0.65"},
        // Seven characters and more: distance 2 at 0.5.
        {"converter", false, "converter=1.00 convertor=0.65 cunverter=0.65 onverter=0.65"},
        {"convrtr", false, "converter=0.50 convertor=0.50"},
        {"rippel", false, ""},
        {"rippels", false, "ripple=0.50 ripples=0.50"},
        {"zzzz", true, ""},
        {"\u03c9", true, ""},
        {"\u03c9x", false, "\u03c9x=1.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(word_variants(vocabulary, c.word, c.is_prefix)), c.expected) << c.word;
    }
    // An empty vocabulary gives nothing, even in prefix mode.
    EXPECT_TRUE(word_variants(std::vector<std::string>{}, "buck", true).empty());
}

TEST(WordVariants, FortyAtMostByWeightThenWord) {
    std::vector<std::string> vocabulary;
    // Sixty words begin with "abc"; "abd" could only be reached by distance, which a three-letter
    // query never gets.
    for (int k = 0; k < 60; ++k) vocabulary.push_back("abc" + std::to_string(100 + k));
    vocabulary.push_back("abd");
    sort_strings(vocabulary);
    const VariantList list = word_variants(vocabulary, "abc", false);
    // Sixty prefix matches are cut to kMaxVariants, and with equal weights the word order keeps
    // abc100 through abc139.
    ASSERT_EQ(list.size(), kMaxVariants);
    EXPECT_EQ(list.front().word, "abc100");
    EXPECT_EQ(list.back().word, "abc139");
    for (const WordVariant& v : list) EXPECT_EQ(v.weight, kVariantPrefix);
}

TEST(WordVariants, DistanceOverTheFirstFortyCharacters) {
    // The query has 41 characters and its first 40 agree, so the cut distance is 0; it still
    // scores 0.65, as at distance 1.
    const std::string base(40, 'a');
    const std::vector<std::string> vocabulary = {base + "x"};
    // Agrees in the first 40 characters, neither equal nor a prefix match.
    EXPECT_EQ(describe(word_variants(vocabulary, base + "y", false)), base + "x=0.65");
}

// ---------------------------------------------------------------------------
// Scoring
// ---------------------------------------------------------------------------

CapabilityRecord record(std::string key, std::vector<std::pair<float, WordSet>> fields) {
    // The name is set to the key and the kind to procedure; each pair becomes a field with that
    // weight and word set.
    CapabilityRecord r;
    r.key = std::move(key);
    r.name = r.key;
    r.kind = "procedure";
    for (auto& [weight, words] : fields) r.fields.push_back(WordField{weight, std::move(words)});
    return r;
}

QuestionIndex hand_index(std::vector<CapabilityRecord> records, std::vector<NameWords> names,
                         std::vector<std::pair<std::string, float>> weights) {
    // The index is filled by hand, and finish_question_index runs only after the records, names
    // and weights are in place.
    QuestionIndex index;
    index.records = std::move(records);
    index.name_words = std::move(names);
    for (auto& [w, tw] : weights) index.term_weights[w] = tw;
    finish_question_index(index);
    return index;
}

// A single variant at full weight 1.0, as for a word typed exactly.
VariantList exact(std::string word) { return {WordVariant{std::move(word), 1.0f}}; }

TEST(ScoreCapabilities, WorkedExample) {
    const QuestionIndex index =
        hand_index({record("pe_w", {{4.0f, {"w", "o"}}, {0.7f, {"w"}}})}, {{{"o", "w"}, 3.0f}}, {{"w", 2.0f}, {"o", 1.0f}});
    // For "w": best field 4.0 × variant 1.0 × term weight 2.0 = 8, plus the name share, 2.0 of the
    // name weight 3.0 times 4, about 2.667, which totals about 10.667.
    const std::vector<ScoredCapability> hits = score_capabilities(index, {exact("w")});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].score, 8.0f + (2.0f * 4.0f) / 3.0f);
    EXPECT_NEAR(hits[0].score, 10.666667, 1e-6);
    // Every name word given exactly: the bonus is exactly 4.
    EXPECT_EQ(score_capabilities(index, {exact("w"), exact("o")})[0].score, 8.0f + 4.0f + 4.0f);
}

TEST(ScoreCapabilities, Rules) {
    const QuestionIndex index = hand_index(
        {
            record("pe_b", {{4.0f, {"buck"}}, {1.0f, {"ripple", "buck"}}, {0.7f, {"orphan"}}}),
            record("pe_a", {{4.0f, {"buck"}}, {1.0f, {"ripple", "buck"}}}),
            record("pe_c", {{2.0f, {"boost"}}}),
            record("pe_d", {{1.0f, {"nothing"}}}),
        },
        {{{"buck"}, 1.0f}, {{"buck"}, 1.0f}, {{}, 0.0f}, {{"nothing"}, 0.0f}},
        {{"buck", 1.0f}, {"ripple", 0.5f}, {"boost", 2.0f}, {"nothing", 1.0f}});

    // No query words, no records, or a word with no variants each give no hits.
    EXPECT_TRUE(score_capabilities(index, {}).empty());
    EXPECT_TRUE(score_capabilities(QuestionIndex{}, {exact("buck")}).empty());
    EXPECT_TRUE(score_capabilities(index, {{}}).empty());
    // A word a field holds but without a term weight adds nothing.
    EXPECT_TRUE(score_capabilities(index, {exact("orphan")}).empty());

    // Equal scores in ascending key order; the best field counts once.
    std::vector<ScoredCapability> hits = score_capabilities(index, {exact("buck")});
    // pe_b also holds the orphan field but scores like pe_a: 4 from its best field and 4 from the
    // name share.
    ASSERT_EQ(hits.size(), 2u);
    // Equal scores fall back to key order, so pe_a leads although pe_b is record 0.
    EXPECT_EQ(index.records[hits[0].capability].key, "pe_a");
    EXPECT_EQ(index.records[hits[1].capability].key, "pe_b");
    // "buck" sits in fields of weight 4.0 and 1.0, and only the 4.0 field counts.
    EXPECT_EQ(hits[0].score, 4.0f + 4.0f);

    // Two variants of one word: the larger product; the same word twice: twice.
    const VariantList two = {{"buck", 0.7f}, {"ripple", 0.65f}};
    // "buck" at 0.7 gives 4.0 × 0.7 × 1.0 = 2.8, against 1.0 × 0.65 × 0.5 = 0.325 for "ripple";
    // the larger wins, and at 0.7 no name share is added.
    EXPECT_EQ(score_capabilities(index, {two})[0].score, 4.0f * 0.7f * 1.0f);
    // The field part is added for each repeat, 4 + 4, while the name share stays 4.
    EXPECT_EQ(score_capabilities(index, {exact("buck"), exact("buck")})[0].score, 8.0f + 4.0f);

    // Weights below 1.0 earn no name share; a name of weight 0 never does.
    EXPECT_EQ(score_capabilities(index, {{{"boost", 0.85f}}})[0].score, 2.0f * 0.85f * 2.0f);
    // The name word "nothing" matches exactly, but a name weight of 0 adds no share, leaving 1.0 ×
    // 1.0 × 1.0.
    EXPECT_EQ(score_capabilities(index, {exact("nothing")})[0].score, 1.0f);
}

// ---------------------------------------------------------------------------
// The search on a small model
// ---------------------------------------------------------------------------

Procedure procedure(std::string key, std::string name, std::vector<std::string> templates = {},
                    std::string method = "") {
    Procedure p;
    p.key = std::move(key);
    p.name = std::move(name);
    p.templates = std::move(templates);
    p.method = std::move(method);
    // Every procedure here shares one topic, so topic words never set them apart.
    p.topic = "tests_topic";
    return p;
}

Model small_model() {
    Model m;
    m.model = "small";
    m.version = "1";
    // 6 + 155 = 161 characters, one more than the snippet limit.
    const std::string long_text = "gamma " + std::string(155, 'x');  // 161 characters
    // pe_gamma's first template shares no word with "gamma", so its snippet comes from the second;
    // pe_delta's template is 6 + 154 = 160 characters, exactly the limit.
    m.procedures = {
        procedure("pe_alpha", "Pe alpha unit", {}, "first method"),
        procedure("pe_twin_b", "Twin thing"),
        procedure("pe_twin_a", "Twin thing"),
        procedure("pe_gamma", "Gamma", {"nothing shared", long_text, "gamma again"}, "method"),
        procedure("pe_delta", "Delta", {"delta " + std::string(154, 'y')}, "delta method"),
        procedure("pe_omega", "Omega"),
    };
    return m;
}

// Parses the search's JSON array and returns the score of the hit with the given key, or -1 when
// no hit has that key.
double score_of(const std::string& json, std::string_view key) {
    Result<JsonValue> parsed = json_parse(json);
    EXPECT_TRUE(parsed.ok());
    for (const JsonValue& hit : parsed.value().items) {
        if (json_find(hit, "key")->text == key) return *decimal_to_f64(json_find(hit, "score")->text);
    }
    return -1.0;
}

TEST(SearchCapabilities, EmptyAnswers) {
    const Model m = small_model();
    EXPECT_EQ(search_capabilities(m, "", 10), "[]");
    EXPECT_EQ(search_capabilities(m, "   ", 10), "[]");
    EXPECT_EQ(search_capabilities(m, "alpha", 0), "[]");
    // Words that match no capability give an empty array, just as a blank query does.
    EXPECT_EQ(search_capabilities(m, "what is the ", 10), "[]");
    EXPECT_EQ(search_capabilities(m, "zzzz qqqq", 10), "[]");
    // Limit 0 gives "[]" even though "alpha" matches, as limit 1 shows.
    EXPECT_NE(search_capabilities(m, "alpha", 1), "[]");
}

TEST(SearchCapabilities, KeyAndNameBonuses) {
    const Model m = small_model();
    // The key with spaces: +10 and no name bonus, though the name holds the query.
    const double keyed = score_of(search_capabilities(m, "pe alpha ", 5), "pe_alpha");
    // Swapped, the words are neither the key nor a run in the name, so the difference is exactly
    // the key bonus of 10.
    const double swapped = score_of(search_capabilities(m, "alpha pe ", 5), "pe_alpha");
    EXPECT_NEAR(keyed - swapped, 10.0, 1e-3);
    // Typed with its underscores, the key finds the same capability and bonus.
    EXPECT_EQ(search_capabilities(m, "pe_alpha ", 5), search_capabilities(m, "pe alpha ", 5));
    EXPECT_EQ(search_capabilities(m, "PE_ALPHA ", 5), search_capabilities(m, "pe alpha ", 5));
    // The name holds the whole query: +3.
    const double named = score_of(search_capabilities(m, "pe alpha unit ", 5), "pe_alpha");
    const double unnamed = score_of(search_capabilities(m, "unit pe alpha ", 5), "pe_alpha");
    EXPECT_NEAR(named - unnamed, 3.0, 1e-3);
}

TEST(SearchCapabilities, TiesSnippetsAndWordLimit) {
    const Model m = small_model();
    // Twins with equal scores appear in key order, a before b.
    const std::string twins = search_capabilities(m, "twin ", 5);
    EXPECT_LT(twins.find("pe_twin_a"), twins.find("pe_twin_b"));

    // The first text sharing a word with the variants; 161 characters cut to 160 and "…".
    const std::string gamma = search_capabilities(m, "gamma ", 1);
    // The cut keeps 160 characters, "gamma", a space and 154 x's, then adds the ellipsis.
    EXPECT_NE(gamma.find("\"snippet\":\"gamma " + std::string(154, 'x') + "\u2026\"}"), std::string::npos) << gamma;
    const std::string delta = search_capabilities(m, "delta ", 1);
    // At exactly 160 characters there is no cut and no ellipsis.
    EXPECT_NE(delta.find("\"snippet\":\"delta " + std::string(154, 'y') + "\"}"), std::string::npos) << delta;
    // No text shares a word: the method.
    const std::string alpha = search_capabilities(m, "pe_alpha", 1);
    EXPECT_NE(alpha.find("\"snippet\":\"first method\""), std::string::npos) << alpha;

    // Only the first 12 words count: "omega" as the 13th finds nothing.
    std::string query;
    for (int k = 0; k < 12; ++k) query += "zzzz ";
    EXPECT_EQ(search_capabilities(m, query + "omega ", 5), "[]");
    // Twelve words that match nothing fill the word limit, so a 13th is ignored; with one "zzzz"
    // dropped, "omega" is 12th and is found.
    EXPECT_NE(search_capabilities(m, query.substr(5) + "omega ", 5), "[]");
}

TEST(SearchCapabilities, ScoreText) {
    // Scores print with at most three decimals, dropping trailing zeros but keeping one.
    EXPECT_EQ(search_score_text(10.0f), "10.0");
    EXPECT_EQ(search_score_text(2.7f), "2.7");
    EXPECT_EQ(search_score_text(10.666667f), "10.667");
    // 0.0005 rounds up to 0.001.
    EXPECT_EQ(search_score_text(0.0005f), "0.001");
    EXPECT_EQ(search_score_text(1234.5f), "1234.5");
}

}  // namespace

namespace {

// The row-by-row distance of the rules, over the first 40 characters.
size_t reference_distance(const std::u32string& a, const std::u32string& b) {
    // Two-row edit distance over code points, where insertion, deletion and substitution each cost
    // 1; callers cut both words to 40 characters first.
    std::vector<size_t> prev(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            row[j] = std::min({row[j - 1] + 1, prev[j] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        }
        prev = row;
    }
    return prev[b.size()];
}

TEST(WordVariants, AgreeWithTheRowByRowDistance) {
    // Words over a small alphabet (one letter outside ASCII) meet at every distance.
    std::mt19937 rng(5);
    // "é" takes two bytes in UTF-8, so a word's length in bytes and in characters differ.
    const std::u32string alphabet = U"abcé";
    auto random_word = [&](size_t max_len) {
        std::u32string w;
        // Lengths run from 1 to max_len.
        const size_t n = 1 + rng() % max_len;
        for (size_t k = 0; k < n; ++k) w.push_back(alphabet[rng() % alphabet.size()]);
        return w;
    };
    auto utf8 = [](const std::u32string& w) {
        std::string s;
        for (char32_t c : w) utf8_append(s, c);
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> vocabulary;
        std::vector<std::u32string> chars;
        for (int k = 0; k < 30; ++k) {
            // About half the words may run past 40 characters, so the cut is exercised.
            chars.push_back(random_word(rng() % 2 ? 9 : 45));
            vocabulary.push_back(utf8(chars.back()));
        }
        sort_strings(vocabulary);
        // Random words can repeat, and deduplication keeps each vocabulary word once.
        dedup_sorted_strings(vocabulary);
        const std::u32string query = random_word(rng() % 2 ? 9 : 45);
        const std::string word = utf8(query);
        // Bounds of the reference: distance 1 below seven characters, 2 from seven on.
        const size_t d_max = query.size() < 7 ? 1 : 2;
        std::vector<std::string> expected;
        for (const std::string& v : vocabulary) {
            std::u32string vc;
            // utf8_decode_at moves i past each decoded character.
            for (size_t i = 0; i < v.size();) vc.push_back(utf8_decode_at(v, i));
            // The word itself is skipped, as is any query under four characters, which gets no
            // distance matches.
            if (v == word || query.size() < 4) continue;
            // Longer words that the query begins are prefix matches weighted kVariantPrefix, not
            // distance matches.
            if (v.size() > word.size() && v.starts_with(word)) continue;
            const std::u32string a = query.substr(0, 40), b = vc.substr(0, 40);
            if (reference_distance(a, b) <= d_max) expected.push_back(v);
        }
        std::vector<std::string> got;
        for (const WordVariant& v : word_variants(vocabulary, word, false)) {
            // Only weights below kVariantPrefix come from the distance rules.
            if (v.weight < kVariantPrefix) got.push_back(v.word);
        }
        std::sort(got.begin(), got.end());
        // When more than kMaxVariants are expected, the cap trims the list, so the two sets cannot
        // be compared.
        if (expected.size() > kMaxVariants) continue;
        EXPECT_EQ(got, expected) << word;
    }
}

}  // namespace
