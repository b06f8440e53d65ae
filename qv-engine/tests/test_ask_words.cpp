// Tokeniser, canonical words, stop words, word sets and the string sort.
#include "ask.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace qv;

namespace {

// A token written compactly: kind letter (W N G S), lower text, and for a
// number its value; a token whose text differs from its lower shows it
// after "|"; "~" before a token marks after_space 0.
std::string describe(const std::vector<QuestionToken>& tokens) {
    std::string out;
    for (const QuestionToken& t : tokens) {
        if (!out.empty()) out += ' ';
        if (!t.after_space) out += '~';
        // The letter is picked by the kind's integer value, so the order of "WNGS" must follow the
        // TokenKind enum.
        out += "WNGS"[static_cast<int>(t.kind)];
        out += ':';
        out += t.lower;
        if (t.text != t.lower) out += "|" + t.text;
        if (t.kind == TokenKind::Number) {
            char buf[64];
            // %g prints values such as 0.0025, 1000 and inf.
            std::snprintf(buf, sizeof buf, "=%g", t.value);
            out += buf;
        } else {
            // Every token that is not a number must carry NaN as its value.
            EXPECT_TRUE(std::isnan(t.value)) << t.text;
        }
    }
    return out;
}

TEST(Tokenizer, SplitsTexts) {
    // Signs are normalised: × becomes *, ≤ becomes < and =, and − becomes -. A minus joins a
    // number only at the start or after a space ("a -3"), not in "5-3". An exponent is read only
    // when no letters follow it ("1.5e3kg"). Two or more numbers in a closed bracket become one
    // group token with tidy spacing. A single number, a word, a nested bracket, a subtraction or
    // an unclosed bracket splits into separate tokens. Curly quotes become straight quotes.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"   ", ""},
        {"What is 5 × 3?", "W:what|What W:is N:5=5 S:* N:3=3 ~S:?"},
        {"≤5", "S:< ~S:= ~N:5=5"},
        {"V = −12 V", "W:v|V S:= N:-12=-12 W:v|V"},
        {"5-3", "N:5=5 ~S:- ~N:3=3"},
        {"a -3", "W:a N:-3=-3"},
        {"ratio 1:-2", "W:ratio N:1=1 ~S:: ~N:-2=-2"},
        {".5 -.5", "N:.5=0.5 N:-.5=-0.5"},
        {"3.", "N:3=3 ~S:."},
        {"1E3", "N:1e3|1E3=1000"},
        {"2.5e-3", "N:2.5e-3=0.0025"},
        {"5kg", "N:5=5 ~W:kg"},
        {"1.5e3kg", "N:1.5=1.5 ~W:e3kg"},
        {"2e", "N:2=2 ~W:e"},
        {"(1,2, 3)", "G:(1, 2, 3)"},
        {"(1E3, -2)", "G:(1E3, -2)"},
        {"(5)", "S:( ~N:5=5 ~S:)"},
        {"(1, x)", "S:( ~N:1=1 ~S:, W:x ~S:)"},
        {"(1, (2))", "S:( ~N:1=1 ~S:, S:( ~N:2=2 ~S:) ~S:)"},
        {"(1-2, 3)", "S:( ~N:1=1 ~S:- ~N:2=2 ~S:, N:3=3 ~S:)"},
        {"[1, 2; 3]", "G:[1, 2; 3]"},
        {"[[1, 2], [3, 4]]", "G:[[1, 2], [3, 4]]"},
        {"[1, 2", "S:[ ~N:1=1 ~S:, N:2=2"},
        {"don’t", "W:don't"},
        {"x--ray", "W:x ~S:- ~S:- ~W:ray"},
        {"x-ray v_in r2 m² kΩ", "W:x-ray W:v_in W:r2 W:m² W:kω|kΩ"},
        {"k-2", "W:k ~S:- ~N:2=2"},
        {"ΣP Σ", "W:σp|ΣP W:σ|Σ"},
        {"½x 50%", "S:½ ~W:x N:50=50 ~S:%"},
        {"“a”", "S:\" ~W:a ~S:\""},
        {"1e999", "N:1e999=inf"},
        {"x = -3 (-2", "W:x S:= N:-3=-3 S:( ~N:-2=-2"},
        {"[A]", "G:[a]|[A]"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(describe(tokenize_question(text)), expected) << text;
}

TEST(Tokenizer, Limits) {
    // 2000 characters read (one "é" is one character of two bytes).
    std::string long_word(1999, 'a');
    long_word += "\u00e9bc";
    std::vector<QuestionToken> t = tokenize_question(long_word);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, std::string(1999, 'a') + "\u00e9");

    std::string many;
    for (int k = 0; k < 401; ++k) many += "x ";
    EXPECT_EQ(tokenize_question(many).size(), kMaxQuestionTokens);

    // Widened signs may take the normalised text past 2000 characters.
    std::string signs;
    // Each "≤" widens to two sign tokens, giving 2000 tokens, of which only 400 are kept.
    for (int k = 0; k < 1000; ++k) signs += "\u2264 ";
    EXPECT_EQ(tokenize_question(signs).size(), 400u);

    const double inf = std::numeric_limits<double>::infinity();
    // A negative overflow gives minus infinity.
    EXPECT_EQ(tokenize_question("-1e999")[0].value, -inf);
}

TEST(Tokenizer, AnyBytesNeverBreakIt) {
    // The fixed seed makes the run repeatable. The pieces include invalid and cut-off UTF-8
    // sequences.
    std::mt19937 rng(7);
    const std::string pieces[] = {"[", "]", "(", ")", ",", "1", "e", "-", "+", ".", " ", "é", "Σ", "\xff",
                                  "\xc3", "\xe2\x88", "x", "_", "'", "²", "\u2264", "\u00a0"};
    for (int round = 0; round < 300; ++round) {
        std::string s;
        const int n = static_cast<int>(rng() % 3000);
        for (int k = 0; k < n; ++k) s += pieces[rng() % std::size(pieces)];
        std::vector<QuestionToken> tokens = tokenize_question(s);
        EXPECT_LE(tokens.size(), kMaxQuestionTokens);
        for (const QuestionToken& t : tokens) EXPECT_FALSE(t.text.empty());
    }
    // 2000 opening brackets never close into a group, and only 400 of them become tokens.
    EXPECT_EQ(tokenize_question(std::string(2000, '[')).size(), 400u);
}

TEST(CanonicalWords, Rules) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"s", "s"},           {"σ", "sigma"},        {"Δ", "delta"},        {"µ", "mu"},
        {"μ", "mu"},        {"σσ", "σσ"},         {"series", "sery"},    {"species", "specy"},  {"losses", "losse"},
        {"ties", "tie"},    {"times", "times"},   {"limes", "lime"},     {"volts", "volt"},     {"ohms", "ohm"},
        {"frequencies", "frequency"}, {"gas", "gas"}, {"loss", "loss"}, {"radius", "radius"}, {"axis", "axis"},
        {"this", "this"},   {"μs", "μs"},         {"μss", "μss"},
    };
    for (const auto& [word, canonical] : cases) EXPECT_EQ(canonical_word(word), canonical) << word;
}

TEST(CanonicalWords, TextWords) {
    using Words = std::vector<std::string>;
    // Numbers and stop words are dropped, and words are lowered and made canonical. A hyphenated
    // word yields the whole and its kept parts ("a-b" loses "a"). Duplicates stay, as the two
    // "losse" show.
    const std::pair<const char*, Words> cases[] = {
        {"", {}},
        {"5 kg", {"kg"}},
        {"don't", {"dont"}},
        {"X-rays", {"x-ray", "x", "ray"}},
        {"a-b", {"a-b", "b"}},
        {"the values", {}},
        {"Buck converter losses and the Losses", {"buck", "converter", "losse", "losse"}},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(text_words(text), words) << text;
    // The stop-word list has exactly 110 entries, so adding or removing one fails this check.
    EXPECT_EQ(kStopWords.size(), 110u);
    EXPECT_TRUE(is_stop_word("what's"));
    // The check is case-sensitive: only the lower-case "what's" form counts as a stop word.
    EXPECT_FALSE(is_stop_word("What"));
}

TEST(WordLists, SetsSortAndDedup) {
    WordSet set;
    // The return is true only when the word was already present. Case matters, so "Volt" is a new
    // entry.
    EXPECT_FALSE(string_set_insert(set, "volt"));
    EXPECT_TRUE(string_set_insert(set, "volt"));
    EXPECT_FALSE(string_set_insert(set, "Volt"));
    EXPECT_EQ(set.size(), 2u);

    // Byte order: a prefix first, upper case before lower, UTF-8 after ASCII.
    const std::vector<std::string> sorted = {"", "B", "a", "ab", "ab", "abc", "b", "z", "é", "σ"};
    std::mt19937 rng(3);
    // The sizes straddle 21, the bound below which sort_strings_small is also checked. Sizes above
    // 10 repeat entries, giving dedup something to remove.
    for (size_t n : {0u, 1u, 2u, 10u, 20u, 21u, 45u}) {
        std::vector<std::string> expected;
        for (size_t k = 0; k < n; ++k) expected.push_back(sorted[k % sorted.size()]);
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> shuffled = expected;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        std::vector<std::string> small = shuffled;
        sort_strings(shuffled);
        EXPECT_EQ(shuffled, expected) << n;
        if (n < 21) {
            sort_strings_small(small);
            EXPECT_EQ(small, expected) << n;
        }
        std::vector<std::string> unique = expected;
        dedup_sorted_strings(unique);
        // After dedup, no two neighbours are equal, and the count equals the number of distinct
        // strings.
        EXPECT_EQ(std::adjacent_find(unique.begin(), unique.end()), unique.end());
        std::set<std::string> distinct(expected.begin(), expected.end());
        EXPECT_EQ(unique.size(), distinct.size());
    }
}

}  // namespace
