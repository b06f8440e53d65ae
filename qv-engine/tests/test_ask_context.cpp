// Context words around a value, their overlap with an input's words, and
// the one-to-one assignment that refuses close calls.
#include "ask.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace qv;

namespace {

std::string describe(const std::vector<ContextWord>& ctx) {
    std::string out;
    for (const ContextWord& c : ctx) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s=%.1f ", c.word.c_str(), static_cast<double>(c.weight));
        out += buf;
    }
    return out;
}

std::string describe(const Assignment& a) {
    std::string out = "pairs";
    for (const auto& [r, c] : a.pairs) out += " " + std::to_string(r) + ":" + std::to_string(c);
    out += " rows";
    for (size_t r : a.open_rows) out += " " + std::to_string(r);
    out += " cols";
    for (size_t c : a.open_columns) out += " " + std::to_string(c);
    return out;
}

TEST(ContextWords, WordsAroundAValueAndTheirWeights) {
    struct Case {
        const char* text;
        size_t start;
        size_t extra;
        const char* expected;
    };
    const Case cases[] = {
        // The "=" is passed over; the whole word and its one piece both count.
        {"R = 47 ohm resistor", 2, 1, "r=1.0 r=1.0 resistor=1.5 resistor=1.5 "},
        // Punctuation and "and" end each side; a hyphenated word adds its pieces.
        {"gain, low-pass 5 Hz cutoff. next", 3, 1, "low-pass=1.0 low=1.0 pass=1.0 cutoff=1.5 cutoff=1.5 "},
        {"input and 5 V output", 2, 1, "output=1.5 output=1.5 "},
        // Six words before (1.0, 1.0, then 0.8), three after (1.5, then 0.5); stop words add nothing.
        {"red green blue cyan pink gold teal 9 alpha beta gamma delta", 7, 0,
         "teal=1.0 teal=1.0 gold=1.0 gold=1.0 pink=0.8 pink=0.8 cyan=0.8 cyan=0.8 blue=0.8 blue=0.8 green=0.8 green=0.8 "
         "alpha=1.5 alpha=1.5 beta=0.5 beta=0.5 gamma=0.5 gamma=0.5 "},
        {"the 3 of", 1, 0, ""},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        const std::vector<QuestionToken> tokens = tokenize_question(c.text);
        EXPECT_EQ(describe(context_words(tokens, c.start, c.extra)), c.expected) << c.text;
    }
}

TEST(ContextOverlap, FirstEntryOfEachWordCountsWithItsTermWeight) {
    const std::vector<ContextWord> ctx = {{"ripple", 1.0f}, {"ripple", 1.5f}, {"rare", 1.0f}, {"common", 0.8f},
                                          {"plain", 0.5f}};
    const WordSet words = {"ripple", "rare", "common", "plain"};
    const TermWeights tw = {{"ripple", 2.0f}, {"rare", 3.0f}, {"common", 0.2f}};
    // ripple 2.0 x 1.0 (once), rare 3.0 x 1.0, common max(0.2, 0.5) x 0.8, plain (no weight) 1.0 x 0.5.
    EXPECT_FLOAT_EQ(context_overlap(ctx, words, tw), 2.0f + 3.0f + 0.4f + 0.5f);
    // Without term weights every word counts 1.0 x its context weight.
    EXPECT_FLOAT_EQ(context_overlap(ctx, words, TermWeights{}), 1.0f + 1.0f + 0.8f + 0.5f);
    EXPECT_EQ(context_overlap({}, words, tw), 0.0f);
    EXPECT_EQ(context_overlap(ctx, WordSet{}, tw), 0.0f);
}

TEST(AssignByScores, PairsOnlyClearWinners) {
    struct Case {
        std::vector<std::vector<float>> table;
        float ratio;
        const char* expected;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {{{1.0f, 0.9f}, {0.8f, 0.1f}}, 1.25f, "pairs rows 0 1 cols 0 1"},
        {{{1.0f, 0.9f}, {0.8f, 0.1f}}, 0.5f, "pairs 0:0 rows 1 cols 1"},
        {{{0.0f, 0.0f}, {0.0f, 0.0f}}, 1.5f, "pairs rows 0 1 cols 0 1"},
        {{{2.0f, 0.0f}, {0.0f, 3.0f}}, 1.5f, "pairs 1:1 0:0 rows cols"},
        // Equal best cells: the first in row order is tried first.
        {{{1.0f, 0.0f}, {1.0f, 0.0f}}, 0.5f, "pairs 0:0 rows 1 cols 1"},
        // A NaN is never picked and never a rival.
        {{{nan, 1.0f}, {0.5f, nan}}, 1.5f, "pairs 0:1 1:0 rows cols"},
        {{}, 1.5f, "pairs rows cols"},
        {{{}, {}}, 1.5f, "pairs rows 0 1 cols"},
        // More rows than columns: the loser stays open.
        {{{3.0f}, {1.0f}, {0.5f}}, 1.5f, "pairs 0:0 rows 1 2 cols"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(assign_by_scores(c.table, c.ratio)), c.expected);
}

}  // namespace
