// Formula layout against fixed metrics: every text is 0.5 em wide per
// character and hangs its baseline 0.8 em below its top, so the ratios of the
// layout show through exactly. A text ending in "f" has ink reaching 0.15 em
// past its width, and one starting with "f" 0.06 em before its origin, as the
// slanted italic f does.
#include "math.hpp"

#include "utf8.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

float fake_width(const void*, MathFace, float size, std::string_view text) {
    return 0.5f * size * static_cast<float>(char_count(text));
}
float fake_baseline(const void*, MathFace, float size, std::string_view) { return 0.8f * size; }
MathOverhang fake_overhang(const void*, MathFace, float size, std::string_view text) {
    if (text.empty()) return {};
    return {text.front() == 'f' ? 0.06f * size : 0.0f, text.back() == 'f' ? 0.15f * size : 0.0f};
}

const MathEnv kEnv{MathFonts{nullptr, fake_width, fake_baseline, nullptr, fake_overhang}, IM_COL32(1, 2, 3, 255),
                   IM_COL32(4, 5, 6, 255)};
constexpr float kS = 20.0f;
const MathStyle kDisplay{kS, kS, true};
const MathStyle kText{kS, kS, false};

JsonValue parse(std::string_view text) {
    auto r = json_parse(text);
    if (!r.ok()) throw std::runtime_error("bad JSON in test: " + std::string(text));
    return r.take();
}

MathBox lay(std::string_view tree, MathStyle style = kDisplay) {
    const JsonValue v = parse(tree);
    return layout_node(kEnv, &v, style);
}

template <class T>
std::vector<const T*> all(const MathBox& box) {
    std::vector<const T*> out;
    for (const MathItem& item : box.items) {
        if (const T* t = std::get_if<T>(&item)) out.push_back(t);
    }
    return out;
}

const MathText& text_item(const MathBox& box, std::string_view text) {
    for (const MathText* t : all<MathText>(box)) {
        if (t->text == text) return *t;
    }
    throw std::runtime_error("no text item " + std::string(text));
}

// Script size of the test size: max(0.71 x 20, 0.5 x 20).
constexpr float kSS = 0.71f * kS;

TEST(MathLayout, TextRunsMeasureByTheirCharacters) {
    struct Case {
        const char* tree;
        float ascent, descent;  // in ems
        bool italic_single;
    };
    const Case cases[] = {
        {R"J(["n", "2"])J", 0.74f, 0.02f, false},   {R"J(["i", "x"])J", 0.54f, 0.02f, true},
        {R"J(["i", "y"])J", 0.54f, 0.22f, true},    {R"J(["i", "Δ"])J", 0.74f, 0.02f, true},
        {R"J(["i", "É"])J", 0.74f, 0.02f, true},    {R"J(["i", "xy"])J", 0.54f, 0.22f, false},
        {R"J(["i", "ac"])J", 0.54f, 0.02f, false},  {R"J(["g", [["i", "x"]]])J", 0.54f, 0.02f, false},
        {R"J(["r", "("])J", 0.74f, 0.22f, false},   {R"J(["i", ""])J", 0.54f, 0.02f, false},
        {R"J(["o", "∫"])J", 0.74f, 0.22f, false},   {R"J(["r", "ℓ"])J", 0.74f, 0.02f, false},
        {R"J(["i", "β"])J", 0.54f, 0.22f, true},    {R"J(["k", "t"])J", 0.74f, 0.02f, false},
    };
    for (const Case& c : cases) {
        const MathBox b = lay(c.tree);
        EXPECT_FLOAT_EQ(b.ascent, c.ascent * kS) << c.tree;
        EXPECT_FLOAT_EQ(b.descent, c.descent * kS) << c.tree;
        EXPECT_EQ(b.italic_single, c.italic_single) << c.tree;
    }
    const MathBox x = lay(R"J(["i", "x"])J");
    ASSERT_EQ(x.items.size(), 1u);
    const auto& t = std::get<MathText>(x.items[0]);
    EXPECT_FLOAT_EQ(t.pos.x, 0.0f);
    EXPECT_FLOAT_EQ(t.pos.y, -0.8f * kS);
    EXPECT_EQ(t.colour, kEnv.colour);
    EXPECT_FLOAT_EQ(x.width, 0.5f * kS);
    // No glyph: the baseline is taken at 0.93 em.
    const MathBox empty = lay(R"J(["i", ""])J");
    EXPECT_FLOAT_EQ(std::get<MathText>(empty.items[0]).pos.y, -0.93f * kS);
    EXPECT_FLOAT_EQ(empty.width, 0.0f);
    // Prose is set at 94 % in its own colour.
    const MathBox prose = lay(R"J(["t", "ab"])J");
    EXPECT_FLOAT_EQ(std::get<MathText>(prose.items[0]).size, 0.94f * kS);
    EXPECT_EQ(std::get<MathText>(prose.items[0]).colour, kEnv.prose_colour);
}

TEST(MathLayout, RowSpacing) {
    const float a = 0.5f * kS;  // one character
    struct Case {
        const char* tree;
        MathStyle style;
        float width;
    };
    const Case cases[] = {
        // Binary minus between atoms: 0.22 em each side; unary: none.
        {R"J(["g", [["i", "a"], ["o", "−"], ["i", "b"]]])J", kDisplay, 3 * a + 2 * 0.22f * kS},
        {R"J(["g", [["o", "−"], ["i", "b"]]])J", kDisplay, 2 * a},
        {R"J(["g", [["r", "("], ["o", "−"], ["i", "b"]]])J", kDisplay, 3 * a},
        {R"J(["g", [["p", ","], ["o", "+"], ["i", "b"]]])J", kDisplay, 3 * a + 0.3f * kS},
        {R"J(["g", [["o", "="], ["o", "−"], ["i", "b"]]])J", kDisplay, 3 * a + 2 * 0.28f * kS},
        // Relations and longer texts: always 0.28 em.
        {R"J(["g", [["i", "a"], ["o", "="], ["i", "b"]]])J", kDisplay, 3 * a + 2 * 0.28f * kS},
        {R"J(["g", [["o", "="], ["i", "b"]]])J", kDisplay, 2 * a + 2 * 0.28f * kS},
        {R"J(["g", [["i", "a"], ["o", "≤"], ["i", "b"]]])J", kDisplay, 3 * a + 2 * 0.28f * kS},
        {R"J(["g", [["i", "a"], ["o", "+-"], ["i", "b"]]])J", kDisplay, 4 * a + 2 * 0.28f * kS},
        // Full size without display style keeps the full spaces.
        {R"J(["g", [["i", "a"], ["o", "−"], ["i", "b"]]])J", kText, 3 * a + 2 * 0.22f * kS},
        // Words: a thin space after an atom and before an atom tag.
        {R"J(["g", [["i", "x"], ["r", "cos"], ["i", "y"]]])J", kDisplay, 5 * a + 2 * 0.2f * kS},
        {R"J(["g", [["r", "cos"], ["r", "("], ["i", "y"]]])J", kDisplay, 5 * a},
        {R"J(["g", [["r", ")"], ["r", "sin"]]])J", kDisplay, 4 * a + 0.2f * kS},
        {R"J(["g", [["i", "x"], ["r", "half-bridge"]]])J", kDisplay, 12 * a},
        {R"J(["g", [["i", "x"], ["r", "Ωm"], ["n", "2"]]])J", kDisplay, 4 * a + 2 * 0.2f * kS},
        // Before a letter in upright text, and once between two words.
        {R"J(["g", [["r", "sinh"], ["r", "Δ"]]])J", kDisplay, 5 * a + 0.2f * kS},
        {R"J(["g", [["r", "sin"], ["r", "cos"]]])J", kDisplay, 6 * a + 0.2f * kS},
        {R"J(["g", [["^", ["r", "sin"], ["n", "2"]], ["r", "cos"]]])J", kDisplay,
         6 * a + 0.02f * kS + 0.5f * kSS + 0.04f * kS + 0.2f * kS},
        // Punctuation is followed by 0.3 em inside a full-size group, 0.17 em
        // in a smaller one, and is bare alone.
        {R"J(["g", [["i", "a"], ["p", ","], ["i", "b"]]])J", kDisplay, 3 * a + 0.3f * kS},
        {R"J(["g", [["i", "a"], ["p", ","], ["i", "b"]]])J", kText, 3 * a + 0.3f * kS},
        {R"J(["g", [["i", "a"], ["p", ","], ["i", "b"]]])J", MathStyle{kSS, kS, false}, 3 * 0.5f * kSS + 0.17f * kSS},
        {R"J(["p", ","])J", kDisplay, a},
        // The ink of an italic f is cleared before the next item, also at the row's end.
        {R"J(["g", [["i", "f"], ["i", "J"]]])J", kDisplay, 2 * a + 0.15f * kS},
        {R"J(["g", [["i", "J"], ["i", "f"]]])J", kDisplay, 2 * a},
        // Spaces, also negative ones; items that are not nodes are skipped.
        {R"J(["g", [["i", "a"], ["s", -0.5], ["i", "b"]]])J", kDisplay, 2 * a - 0.5f * kS},
        {R"J(["g", [["i", "a"], ["s", 0.25], 7, ["i", "b"]]])J", kDisplay, 2 * a + 0.25f * kS},
        {R"J(["s", 1e999])J", kDisplay, 0.0f},
        {R"J(["g", []])J", kDisplay, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(lay(c.tree, c.style).width, c.width) << c.tree;

    // Below 0.99 of the base size and not in display style: 60 % spaces.
    const JsonValue minus = parse(R"J(["g", [["i", "a"], ["o", "−"], ["i", "b"]]])J");
    const MathBox small = layout_node(kEnv, &minus, MathStyle{14.0f, kS, false});
    EXPECT_FLOAT_EQ(small.width, 3 * 7.0f + 2 * (0.22f * 14.0f * 0.6f));
    // The operator's own text sits after its space; a negative space moves what follows.
    const MathBox row = lay(R"J(["g", [["i", "a"], ["o", "−"], ["i", "b"]]])J");
    EXPECT_FLOAT_EQ(text_item(row, "−").pos.x, a + 0.22f * kS);
    const MathBox back = lay(R"J(["g", [["i", "a"], ["s", -0.5], ["i", "b"]]])J");
    EXPECT_FLOAT_EQ(text_item(back, "b").pos.x, a - 0.5f * kS);
    EXPECT_FALSE(row.italic_single);
}

TEST(MathLayout, ScriptsAndPrimes) {
    // Subscript: shift max(0.18 em, base descent + 0.06 em, sub ascent - 0.55 em).
    const MathBox sub = lay(R"J(["_", ["i", "V"], ["i", "o"]])J");
    EXPECT_FLOAT_EQ(text_item(sub, "o").size, kSS);
    EXPECT_FLOAT_EQ(text_item(sub, "o").pos.x, 0.5f * kS + 0.02f * kS);
    EXPECT_FLOAT_EQ(text_item(sub, "o").pos.y, 0.18f * kS - 0.8f * kSS);
    EXPECT_FLOAT_EQ(sub.width, 0.5f * kS + (0.02f * kS + 0.5f * kSS) + 0.04f * kS);
    EXPECT_FALSE(sub.italic_single);

    // Superscript over a single italic letter: kern 0.06 em, shift 0.42 em.
    const MathBox sup = lay(R"J(["^", ["i", "x"], ["n", "2"]])J");
    EXPECT_FLOAT_EQ(text_item(sup, "2").pos.x, 0.5f * kS + 0.06f * kS);
    EXPECT_FLOAT_EQ(text_item(sup, "2").pos.y, -0.42f * kS - 0.8f * kSS);
    EXPECT_FLOAT_EQ(sup.width, 0.5f * kS + 0.06f * kS + 0.5f * kSS + 0.04f * kS);
    // Over a group the kern is 0.02 em; a tall base raises the superscript.
    const MathBox tall = lay(R"J(["^", ["g", [["i", "D"]]], ["n", "2"]])J");
    EXPECT_FLOAT_EQ(text_item(tall, "2").pos.x, 0.5f * kS + 0.02f * kS);
    EXPECT_FLOAT_EQ(text_item(tall, "2").pos.y, -(0.74f * kS - 0.3f * kS) - 0.8f * kSS);

    // Both: the subscript goes down to at least 0.25 em.
    const MathBox both = lay(R"J(["^_", ["i", "x"], ["i", "i"], ["n", "2"]])J");
    EXPECT_FLOAT_EQ(text_item(both, "i").pos.y, 0.25f * kS - 0.8f * kSS);
    EXPECT_FLOAT_EQ(text_item(both, "2").pos.y, -0.42f * kS - 0.8f * kSS);
    // Deep superscript and tall subscript keep 0.12 em between them.
    const MathBox apart = lay(R"J(["^_", ["i", "x"], ["f", ["n", "1"], ["n", "2"]], ["f", ["n", "1"], ["i", "y"]]])J");
    EXPECT_FALSE(apart.items.empty());

    // D′²: the prime at 0.92 size 0.04 em after the letter's ink, then the 2
    // with the plain kern (the italic kern is used up by the prime).
    const MathBox prime = lay(R"J(["^", ["i", "D"], ["g", [["r", "′"], ["g", [["n", "2"]]]]]])J");
    const MathText& p = text_item(prime, "′");
    EXPECT_FLOAT_EQ(p.size, 0.92f * kS);
    EXPECT_FLOAT_EQ(p.pos.x, 0.5f * kS + 0.04f * kS);
    EXPECT_FLOAT_EQ(p.pos.y, -0.06f * kS - 0.8f * (0.92f * kS));
    const float after_prime = 0.5f * kS + 0.04f * kS + 0.5f * (0.92f * kS);
    EXPECT_FLOAT_EQ(text_item(prime, "2").pos.x, after_prime + 0.02f * kS);
    EXPECT_FLOAT_EQ(prime.width, after_prime + 0.02f * kS + 0.5f * kSS + 0.04f * kS);
    // A prime alone ends the box right after it; an f's ink pushes it right.
    const MathBox f2 = lay(R"J(["^", ["i", "f"], ["r", "″"]])J");
    EXPECT_FLOAT_EQ(f2.width, 0.5f * kS + 0.15f * kS + 0.04f * kS + 0.5f * (0.92f * kS));
    // A subscript on a big operator is its lower limit.
    const MathBox sum_sub = lay(R"J(["_", ["L", "∑", null, null], ["i", "k"]])J");
    const MathBox sum_lim = lay(R"J(["L", "∑", ["i", "k"], null])J");
    EXPECT_FLOAT_EQ(sum_sub.width, sum_lim.width);
    EXPECT_FLOAT_EQ(sum_sub.descent, sum_lim.descent);
}

// The nth (from 0) text item with this text, in the order of placing.
const MathText& nth_text(const MathBox& box, std::string_view text, int n) {
    for (const MathText* t : all<MathText>(box)) {
        if (t->text == text && n-- == 0) return *t;
    }
    throw std::runtime_error("no text item " + std::string(text));
}

// Where a text's ink starts and ends.
float ink_left(const MathText& t) { return t.pos.x - fake_overhang(nullptr, MathFace::Math, t.size, t.text).left; }
float ink_right(const MathText& t) {
    return t.pos.x + fake_width(nullptr, MathFace::Math, t.size, t.text) +
           fake_overhang(nullptr, MathFace::Math, t.size, t.text).right;
}

// Neighbours in formulas of the procedure data: the space from the ink of
// one text to the ink of the next.
TEST(MathLayout, NeighboursKeepTheirInkApart) {
    struct Case {
        const char* tree;
        const char* left;
        int left_n;
        const char* right;
        int right_n;
        float min_gap, max_gap;  // in ems of the formula
    };
    const char* const area = R"J(["g", [["_", ["i", "K"], ["g", [["i", "f"]]]], ["_", ["i", "K"], ["g", [["i", "u"]]]], ["_", ["i", "B"], ["g", [["i", "m"]]]], ["i", "f"], ["i", "J"]]])J";
    const char* const d_prime = R"J(["^", ["i", "D"], ["g", [["r", "′"], ["n", "2"]]]])J";
    const Case cases[] = {
        // K_f K_u B_m f J: a subscript's ink, then the space after scripts,
        // then the ink of the next letter; an f's ink ends where the next
        // letter starts.
        {area, "f", 0, "K", 1, 0.04f, 0.04f},
        {area, "u", 0, "B", 0, 0.04f, 0.04f},
        {area, "m", 0, "f", 1, 0.04f, 0.04f},
        {area, "f", 1, "J", 0, 0.0f, 0.0f},
        {R"J(["g", [["_", ["i", "t"], ["i", "d"]], ["_", ["i", "f"], ["i", "s"]]]])J", "d", 0, "f", 0, 0.04f, 0.04f},
        // Without a subscript before it, an f's foot may reach under the letter before.
        {R"J(["g", [["i", "L"], ["i", "f"]]])J", "L", 0, "f", 0, -0.06f, -0.06f},
        {R"J(["d", "(", ")", ["g", [["i", "L"], ["i", "f"]]]])J", "f", 0, ")", 0, 0.04f, 0.04f},
        // A prime against its letter, also after an f's ink.
        {d_prime, "D", 0, "′", 0, 0.04f, 0.04f},
        {d_prime, "′", 0, "2", 0, 0.02f, 0.02f},
        {R"J(["^", ["i", "f"], ["r", "″"]])J", "f", 0, "″", 0, 0.04f, 0.04f},
        // A comma between two formulas is followed by a space; in a subscript by less.
        {R"J(["g", [["_", ["i", "V"], ["g", [["r", "in"]]]], ["p", ","], ["_", ["i", "ω"], ["g", [["n", "0"]]]], ["o", "="], ["i", "R"]]])J",
         ",", 0, "ω", 0, 0.3f, 0.3f},
        {R"J(["_", ["i", "I"], ["g", [["i", "L"], ["p", ","], ["r", "max/min"]]]])J", ",", 0, "max/min", 0,
         0.17f * 0.71f, 0.17f * 0.71f},
        // Words and big operators keep a thin space from their neighbours.
        {R"J(["g", [["r", "sinh"], ["r", "Δ"]]])J", "sinh", 0, "Δ", 0, 0.2f, 0.2f},
        {R"J(["g", [["_", ["i", "R"], ["g", [["r", "sa"]]]], ["L", "∑", ["g", [["i", "k"]]], null], ["_", ["i", "P"], ["g", [["i", "k"]]]]]])J",
         "sa", 0, "∑", 0, 0.24f, 0.24f},
        {R"J(["g", [["_", ["i", "R"], ["g", [["r", "sa"]]]], ["L", "∑", ["g", [["i", "k"]]], null], ["_", ["i", "P"], ["g", [["i", "k"]]]]]])J",
         "∑", 0, "P", 0, 0.3f, 0.3f},
        {R"J(["g", [["f", ["g", [["n", "1"]]], ["g", [["i", "ω"]]]], ["^", ["r", "sin"], ["g", [["o", "−"], ["n", "1"]]]], ["d", "(", ")", ["g", [["i", "x"]]]]]])J",
         "ω", 0, "sin", 0, 0.32f, 0.32f},
    };
    constexpr float kTolerance = 1e-3f;
    for (const Case& c : cases) {
        const MathBox b = lay(c.tree);
        const float gap = ink_left(nth_text(b, c.right, c.right_n)) - ink_right(nth_text(b, c.left, c.left_n));
        EXPECT_GE(gap, c.min_gap * kS - kTolerance) << c.tree << ": " << c.left << " to " << c.right;
        EXPECT_LE(gap, c.max_gap * kS + kTolerance) << c.tree << ": " << c.left << " to " << c.right;
    }
}

TEST(MathLayout, Fractions) {
    const float t = 0.055f * kS;
    const float w = 2 * 0.12f * kS + 0.5f * kS;
    const MathBox f = lay(R"J(["f", ["i", "a"], ["i", "b"]])J");
    EXPECT_FLOAT_EQ(f.width, w);
    EXPECT_FLOAT_EQ(text_item(f, "a").size, kS);  // display: parts keep their size
    EXPECT_FLOAT_EQ(text_item(f, "a").pos.x, 0.12f * kS);
    EXPECT_FLOAT_EQ(text_item(f, "a").pos.y, -(0.3f * kS + t / 2 + 0.16f * kS + 0.02f * kS) - 0.8f * kS);
    EXPECT_FLOAT_EQ(text_item(f, "b").pos.y, 0.16f * kS + t / 2 - 0.3f * kS + 0.74f * kS - 0.8f * kS);
    const auto rules = all<MathRule>(f);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_FLOAT_EQ(rules[0]->min.x, 0.06f * kS);
    EXPECT_FLOAT_EQ(rules[0]->min.y, -0.3f * kS - t / 2);
    EXPECT_FLOAT_EQ(rules[0]->max.x, w - 0.06f * kS);
    EXPECT_FLOAT_EQ(rules[0]->max.y, t / 2 - 0.3f * kS);
    EXPECT_FLOAT_EQ(f.ascent, 0.3f * kS + t / 2 + 0.16f * kS + 0.02f * kS + 0.54f * kS);

    // Outside display style: parts at the script size, gap 0.1 em.
    const MathBox small = lay(R"J(["f", ["i", "a"], ["i", "b"]])J", kText);
    EXPECT_FLOAT_EQ(text_item(small, "a").size, kSS);
    EXPECT_FLOAT_EQ(small.width, 2 * 0.12f * kS + 0.5f * kSS);
    EXPECT_FLOAT_EQ(text_item(small, "a").pos.y, -(0.3f * kS + t / 2 + 0.1f * kS + 0.02f * kSS) - 0.8f * kSS);

    // The bar goes only for a third argument whose number reads as 0.
    EXPECT_TRUE(all<MathRule>(lay(R"J(["f", ["i", "a"], ["i", "b"], 0])J")).empty());
    EXPECT_TRUE(all<MathRule>(lay(R"J(["f", ["i", "a"], ["i", "b"], -0])J")).empty());
    EXPECT_EQ(all<MathRule>(lay(R"J(["f", ["i", "a"], ["i", "b"], 1])J")).size(), 1u);
    EXPECT_EQ(all<MathRule>(lay(R"J(["f", ["i", "a"], ["i", "b"], "x"])J")).size(), 1u);
    EXPECT_EQ(all<MathRule>(lay(R"J(["f", ["i", "a"], ["i", "b"], 0.0])J")).size(), 1u);
    // A stroke thickness of at least 1 px.
    const JsonValue tiny = parse(R"J(["f", ["i", "a"], ["i", "b"]])J");
    const MathBox tb = layout_node(kEnv, &tiny, MathStyle{10.0f, 10.0f, true});
    EXPECT_FLOAT_EQ(all<MathRule>(tb)[0]->max.y - all<MathRule>(tb)[0]->min.y, 1.0f);
}

TEST(MathLayout, Roots) {
    const MathBox r = lay(R"J(["q", ["i", "x"]])J");
    const float u = 0.62f * kS;
    const float d = 0.54f * kS + 0.16f * kS;
    const float v = 0.02f * kS + 0.04f * kS;
    const float lead = 0.08f * kS;
    const auto lines = all<MathPolyline>(r);
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<ImVec2>& p = lines[0]->points;
    ASSERT_EQ(p.size(), 5u);
    EXPECT_FLOAT_EQ(lines[0]->width, 0.06f * kS);
    // The sign's stroke stays clear of the box's left edge (of the R in "R√x").
    EXPECT_FLOAT_EQ(p[0].x, lead);
    EXPECT_GT(p[0].x - lines[0]->width / 2, 0.0f);
    EXPECT_FLOAT_EQ(p[0].y, -0.3f * d);
    EXPECT_FLOAT_EQ(p[1].x, lead + 0.18f * u);
    EXPECT_FLOAT_EQ(p[2].x, lead + 0.48f * u);
    EXPECT_FLOAT_EQ(p[2].y, v);
    EXPECT_FLOAT_EQ(p[3].x, lead + u);
    EXPECT_FLOAT_EQ(p[3].y, -d);
    EXPECT_FLOAT_EQ(p[4].x, lead + u + 0.5f * kS + 0.1f * kS);
    EXPECT_FLOAT_EQ(text_item(r, "x").pos.x, lead + u + 0.05f * kS);
    EXPECT_FLOAT_EQ(r.width, lead + u + 0.5f * kS + 0.16f * kS);
    EXPECT_FLOAT_EQ(r.ascent, d + 0.06f * kS);
    EXPECT_FLOAT_EQ(r.descent, v);

    // The index at the script size taken twice; a wide index pushes the sign right.
    const MathBox idx = lay(R"J(["q", ["i", "x"], ["n", "123"]])J");
    const float is = std::fmax(0.71f * kSS, 0.5f * kS);
    const MathText& three = text_item(idx, "123");
    EXPECT_FLOAT_EQ(three.size, is);
    EXPECT_FLOAT_EQ(three.pos.x, lead);
    EXPECT_FLOAT_EQ(three.pos.y, -(0.1f * kS + 0.15f * d + 0.02f * is) - 0.8f * is);
    const float g = lead + 1.5f * is - 0.35f * u;
    EXPECT_FLOAT_EQ(all<MathPolyline>(idx)[0]->points[0].x, g);
    EXPECT_FLOAT_EQ(idx.width, g + u + 0.5f * kS + 0.16f * kS);
}

TEST(MathLayout, Delimiters) {
    // A body up to 1.15 em tall: the font's parentheses, gaps of 0.04 em.
    const MathBox small = lay(R"J(["d", "(", ")", ["i", "x"]])J");
    EXPECT_TRUE(all<MathPolyline>(small).empty());
    EXPECT_FLOAT_EQ(text_item(small, "(").size, kS);
    EXPECT_FLOAT_EQ(text_item(small, "x").pos.x, 0.5f * kS + 0.04f * kS);
    EXPECT_FLOAT_EQ(small.width, 3 * 0.5f * kS + 2 * 0.04f * kS);

    // A fraction is taller: drawn curves 0.45 em wide, 0.08 em beyond the body.
    const MathBox frac = lay(R"J(["f", ["i", "a"], ["i", "b"]])J");
    const MathBox tall = lay(R"J(["d", "(", ")", ["f", ["i", "a"], ["i", "b"]]])J");
    const float w = 0.45f * kS;
    const float top = 0.08f * kS + frac.ascent;
    const float bottom = 0.08f * kS + frac.descent;
    EXPECT_FLOAT_EQ(tall.width, w + 0.1f * kS + frac.width + 0.1f * kS + w);
    EXPECT_FLOAT_EQ(tall.ascent, top);
    EXPECT_FLOAT_EQ(tall.descent, bottom);
    const auto curves = all<MathPolyline>(tall);
    ASSERT_EQ(curves.size(), 2u);
    ASSERT_EQ(curves[0]->points.size(), 17u);
    EXPECT_FLOAT_EQ(curves[0]->width, 0.075f * kS);
    EXPECT_FLOAT_EQ(curves[0]->points[0].x, 0.7f * w);
    EXPECT_FLOAT_EQ(curves[0]->points[0].y, -top);
    EXPECT_NEAR(curves[0]->points[8].x, 0.25f * w, 1e-5);
    EXPECT_FLOAT_EQ(curves[0]->points[16].y, bottom);
    // The closing curve starts after the body and the gap.
    const float closing_x = w + 0.1f * kS + frac.width + 0.1f * kS;
    EXPECT_FLOAT_EQ(curves[1]->points[0].x, closing_x + 0.3f * w);

    // Small bodies still reach max(ascent, 0.74 em) and max(descent, 0.22 em).
    const MathBox box = draw_delimiter(kEnv.fonts, 0, "|", 5.0f, 1.0f, kS);
    EXPECT_FLOAT_EQ(box.width, w);
    EXPECT_FLOAT_EQ(all<MathPolyline>(box)[0]->points[0].x, 0.5f * w);
    EXPECT_FLOAT_EQ(all<MathPolyline>(box)[0]->points[1].y, 1.0f);
    EXPECT_FLOAT_EQ(all<MathPolyline>(box)[0]->width, 1.5f);
    EXPECT_FLOAT_EQ(all<MathPolyline>(draw_delimiter(kEnv.fonts, 0, "|", 5.0f, 1.0f, 10.0f))[0]->width, 1.3f);
    const MathBox open_bar = lay(R"J(["d", "", "|", ["f", ["i", "a"], ["i", "b"]]])J");
    EXPECT_FLOAT_EQ(open_bar.width, 0.05f * kS + 0.1f * kS + frac.width + 0.1f * kS + w);
    EXPECT_EQ(all<MathPolyline>(open_bar).size(), 1u);
    // A text that does not stretch stays its glyph at text size.
    const MathBox dot = lay(R"J(["d", ".", ")", ["f", ["i", "a"], ["i", "b"]]])J");
    EXPECT_FLOAT_EQ(text_item(dot, ".").size, kS);
    EXPECT_EQ(all<MathPolyline>(dot).size(), 1u);

    // Stroke shapes of the other delimiters.
    struct Shape {
        const char* text;
        size_t lines;
        size_t points;
        float first_x;  // in W
    };
    const Shape shapes[] = {{"[", 1, 4, 0.8f}, {"]", 1, 4, 0.2f}, {"⌈", 1, 3, 0.8f}, {"⌊", 1, 3, 0.35f},
                            {"⌉", 1, 3, 0.2f}, {"⌋", 1, 3, 0.65f}, {"‖", 2, 2, 0.35f}, {"⟨", 1, 3, 0.8f},
                            {"⟩", 1, 3, 0.2f}, {"{", 1, 49, 0.82f}, {"}", 1, 49, 0.18f}};
    for (const Shape& s : shapes) {
        const MathBox b = draw_delimiter(kEnv.fonts, 0, s.text, 30.0f, 10.0f, kS);
        const auto ls = all<MathPolyline>(b);
        ASSERT_EQ(ls.size(), s.lines) << s.text;
        EXPECT_EQ(ls[0]->points.size(), s.points) << s.text;
        EXPECT_NEAR(ls[0]->points[0].x, s.first_x * w, 1e-5) << s.text;
        EXPECT_FLOAT_EQ(ls[0]->points[0].y, -30.0f) << s.text;
    }
    // The angle's point and the brace's point lie at the vertical middle.
    const MathBox angle = draw_delimiter(kEnv.fonts, 0, "⟨", 30.0f, 10.0f, kS);
    EXPECT_FLOAT_EQ(all<MathPolyline>(angle)[0]->points[1].y, -10.0f);
    const MathBox brace = draw_delimiter(kEnv.fonts, 0, "{", 30.0f, 10.0f, kS);
    EXPECT_FLOAT_EQ(all<MathPolyline>(brace)[0]->points[24].y, -10.0f);
    EXPECT_NEAR(all<MathPolyline>(brace)[0]->points[24].x, 0.08f * w, 1e-5);
    EXPECT_NEAR(all<MathPolyline>(brace)[0]->points[12].x, 0.45f * w, 1e-5);
    const MathBox close_brace = draw_delimiter(kEnv.fonts, 0, "}", 30.0f, 10.0f, kS);
    EXPECT_NEAR(all<MathPolyline>(close_brace)[0]->points[24].x, 0.92f * w, 1e-5);

    const auto paren = paren_points(30.0f, 10.0f, 9.0f, DelimiterSide::Closing);
    EXPECT_FLOAT_EQ(paren[0].x, 0.3f * 9.0f);
    EXPECT_NEAR(paren[8].x, 0.75f * 9.0f, 1e-5);
    EXPECT_FLOAT_EQ(paren[8].y, -10.0f);
}

TEST(MathLayout, BigOperators) {
    // ∑ in display style: 1.45 x size, limits stacked 0.12 em from the symbol.
    const MathBox sum = lay(R"J(["L", "∑", ["i", "k"], ["n", "n"]])J");
    const float k = 1.45f;
    const float d = 0.77f * kS * k;
    const float c = 0.25f * kS * k;
    const float y = -0.3f * kS + (d - c) / 2;
    const float wn = 0.5f * kS * k;
    const MathText& sigma = text_item(sum, "∑");
    EXPECT_FLOAT_EQ(sigma.size, kS * k);
    EXPECT_FLOAT_EQ(sigma.pos.y, -0.8f * kS * k + y);
    const float m = std::fmax(wn, 0.5f * kSS);
    EXPECT_FLOAT_EQ(text_item(sum, "n").pos.x, (m - 0.5f * kSS) / 2);
    EXPECT_FLOAT_EQ(text_item(sum, "n").pos.y, -((d - y) + 0.12f * kS + 0.02f * kSS) - 0.8f * kSS);
    EXPECT_FLOAT_EQ(text_item(sum, "k").pos.y, 0.12f * kS + (c + y) + 0.74f * kSS - 0.8f * kSS);
    EXPECT_FLOAT_EQ(sum.width, m + 0.1f * kS);

    // Outside display style the limits go to the right.
    const MathBox side = lay(R"J(["L", "∑", ["i", "k"], ["n", "n"]])J", kText);
    const float k2 = 1.1f;
    const float d2 = 0.77f * kS * k2;
    const float c2 = 0.25f * kS * k2;
    const float y2 = -0.3f * kS + (d2 - c2) / 2;
    const float wn2 = 0.5f * kS * k2;
    EXPECT_FLOAT_EQ(text_item(side, "n").pos.x, wn2 + 0.04f * kS);
    EXPECT_FLOAT_EQ(text_item(side, "n").pos.y, -((d2 - y2) - 0.35f * kS + 0.02f * kSS) - 0.8f * kSS);
    EXPECT_FLOAT_EQ(text_item(side, "k").pos.x, wn2);
    EXPECT_FLOAT_EQ(text_item(side, "k").pos.y, (c2 + y2) - 0.1f * kS + 0.5f * (0.74f * kSS) - 0.8f * kSS);
    EXPECT_FLOAT_EQ(side.width, wn2 + 0.5f * kSS + 0.12f * kS);

    // ∫ keeps its limits at the side even in display style, the lower one pulled left.
    const MathBox integral = lay(R"J(["L", "∫", ["n", "0"], ["i", "T"]])J");
    const float wi = 0.5f * kS * 1.75f;
    EXPECT_FLOAT_EQ(text_item(integral, "∫").size, kS * 1.75f);
    EXPECT_FLOAT_EQ(text_item(integral, "T").pos.x, wi);
    EXPECT_FLOAT_EQ(text_item(integral, "0").pos.x, wi - 0.18f * kS);
    const float di = 0.93f * kS * 1.75f;
    const float yi = -0.3f * kS + (di - 0.26f * kS * 1.75f) / 2;
    EXPECT_FLOAT_EQ(text_item(integral, "T").pos.y, -((di - yi) - 0.35f * kS + 0.02f * kSS) - 0.8f * kSS);
    EXPECT_FLOAT_EQ(text_item(lay(R"J(["L", "∫", null, null])J", kText), "∫").size, kS * 1.25f);

    // A named operator takes its limits underneath in any style.
    for (MathStyle style : {kDisplay, kText}) {
        const MathBox mx = lay(R"J(["L", "max", ["g", [["i", "x"]]], null])J", style);
        EXPECT_FLOAT_EQ(text_item(mx, "max").size, kS);
        EXPECT_FLOAT_EQ(text_item(mx, "x").pos.x, (1.5f * kS - 0.5f * kSS) / 2);
        EXPECT_FLOAT_EQ(text_item(mx, "x").pos.y, 0.12f * kS + 0.02f * kS + 0.54f * kSS - 0.8f * kSS);
        EXPECT_FLOAT_EQ(mx.width, 1.5f * kS + 0.1f * kS);
    }
}

TEST(MathLayout, Accents) {
    // Over a single italic letter the accent moves 0.08 em right of the middle.
    const MathBox hat = lay(R"J(["a", "hat", ["i", "x"]])J");
    const float o = 0.1f * kS + 0.54f * kS;
    const float hw = 0.45f * 0.5f * kS;
    const auto strokes = all<MathPolyline>(hat);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_FLOAT_EQ(strokes[0]->points[1].x, 0.25f * kS + 0.08f * kS);
    EXPECT_FLOAT_EQ(strokes[0]->points[1].y, -0.16f * kS - o);
    EXPECT_FLOAT_EQ(strokes[0]->points[0].x, 0.25f * kS + 0.08f * kS - hw);
    EXPECT_FLOAT_EQ(strokes[0]->width, 1.0f);
    EXPECT_FLOAT_EQ(hat.width, 0.5f * kS);
    EXPECT_FLOAT_EQ(hat.ascent, 0.22f * kS + o);
    EXPECT_FALSE(hat.italic_single);
    const MathBox hat_group = lay(R"J(["a", "hat", ["g", [["i", "x"]]]])J");
    EXPECT_FLOAT_EQ(all<MathPolyline>(hat_group)[0]->points[1].x, 0.25f * kS);
    // The half width stays between 0.18 em and 2 em.
    const MathBox wide = lay(R"J(["a", "bar", ["i", "abcdefghijklmnopqrstuvwxyz"]])J");
    const auto bar = all<MathRule>(wide);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_FLOAT_EQ(bar[0]->max.x - bar[0]->min.x, 4.0f * kS);

    EXPECT_EQ(all<MathDot>(lay(R"J(["a", "dot", ["i", "q"]])J")).size(), 1u);
    EXPECT_EQ(all<MathDot>(lay(R"J(["a", "ddot", ["i", "q"]])J")).size(), 2u);
    const MathBox ring_box = lay(R"J(["a", "ring", ["i", "A"]])J");
    const auto ring = all<MathRing>(ring_box);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_FLOAT_EQ(ring[0]->radius, 0.08f * kS);
    EXPECT_EQ(all<MathPolyline>(lay(R"J(["a", "vec", ["i", "E"]])J")).size(), 2u);
    // Any other name draws a wave: one period, its first half above the line.
    const MathBox wave_box = lay(R"J(["a", "tilde", ["i", "n"]])J");
    const auto wave = all<MathPolyline>(wave_box);
    ASSERT_EQ(wave.size(), 1u);
    ASSERT_EQ(wave[0]->points.size(), 13u);
    EXPECT_LT(wave[0]->points[3].y, wave[0]->points[0].y);
    EXPECT_GT(wave[0]->points[9].y, wave[0]->points[0].y);
}

TEST(MathLayout, Matrices) {
    const float a = 0.5f * kS;
    // A short row leaves its last columns empty; cells are centred, columns 0.8 em apart.
    const MathBox m = lay(R"J(["m", [[["i", "a"], ["i", "u"]], [["i", "c"]]], "(", ")"])J");
    const float h = 2 * (0.7f * kS + 0.2f * kS) + 0.28f * kS;
    const float t = 0.3f * kS + h / 2;
    const float w = 0.45f * kS;
    const float body_x = w + 0.18f * kS;
    EXPECT_FLOAT_EQ(text_item(m, "a").pos.x, body_x);
    EXPECT_FLOAT_EQ(text_item(m, "u").pos.x, body_x + a + 0.8f * kS);
    EXPECT_FLOAT_EQ(text_item(m, "c").pos.x, body_x);
    EXPECT_FLOAT_EQ(text_item(m, "a").pos.y, -t + 0.7f * kS - 0.8f * kS);
    EXPECT_FLOAT_EQ(text_item(m, "c").pos.y, 0.9f * kS + 0.28f * kS - t + 0.7f * kS - 0.8f * kS);
    EXPECT_FLOAT_EQ(m.width, 2 * w + 2 * 0.18f * kS + 2 * a + 0.8f * kS);
    EXPECT_FLOAT_EQ(m.ascent, t + 0.06f * kS);
    EXPECT_EQ(all<MathPolyline>(m).size(), 2u);

    // One row of one small cell: 0.9 em tall; no delimiters, no space around it.
    const MathBox one = lay(R"J(["m", [[["i", "x"]]], "", ""])J");
    EXPECT_FLOAT_EQ(one.ascent + one.descent, 0.9f * kS);
    EXPECT_FLOAT_EQ(one.width, a);
    // An empty row still takes 0.7 em above and 0.2 em below its baseline.
    const MathBox empty_row = lay(R"J(["m", [[]], "", ""])J");
    EXPECT_FLOAT_EQ(empty_row.ascent + empty_row.descent, 0.9f * kS);
    EXPECT_FLOAT_EQ(empty_row.width, 0.0f);
    // A bracket on one side: 0.18 em on both sides of the body.
    const MathBox left = lay(R"J(["m", [[["i", "x"]]], "[", ""])J");
    EXPECT_FLOAT_EQ(left.width, w + 0.18f * kS + a + 0.18f * kS);
    EXPECT_EQ(all<MathPolyline>(left).size(), 1u);
    // No rows at all: an empty body between its delimiters, nothing undefined.
    const MathBox none = lay(R"J(["m", [], "(", ")"])J");
    EXPECT_TRUE(std::isfinite(none.width) && std::isfinite(none.ascent) && std::isfinite(none.descent));

    // "l": left in every column, 1 em apart. "rl": right, left, ... with 1 em after the right ones.
    const MathBox l = lay(R"J(["m", [[["i", "a"], ["i", "bb"]], [["i", "cc"], ["i", "d"]]], "", "", "l"])J");
    EXPECT_FLOAT_EQ(text_item(l, "a").pos.x, 0.0f);
    EXPECT_FLOAT_EQ(text_item(l, "d").pos.x, 2 * a + kS);
    EXPECT_FLOAT_EQ(l.width, 4 * a + kS);
    const MathBox rl = lay(R"J(["m", [[["i", "a"], ["i", "bb"], ["i", "e"]], [["i", "cc"], ["i", "d"]]], "", "", "rl"])J");
    EXPECT_FLOAT_EQ(text_item(rl, "a").pos.x, a);
    EXPECT_FLOAT_EQ(text_item(rl, "d").pos.x, 2 * a + kS);
    EXPECT_FLOAT_EQ(text_item(rl, "e").pos.x, 4 * a + kS + a - a);
    EXPECT_FLOAT_EQ(rl.width, 5 * a + kS);
    // "r" and anything else centre.
    const MathBox r = lay(R"J(["m", [[["i", "a"]], [["i", "cc"]]], "", "", "r"])J");
    EXPECT_FLOAT_EQ(text_item(r, "a").pos.x, a / 2);
}

TEST(MathLayout, BoxModel) {
    EXPECT_FLOAT_EQ(script_style({20.0f, 20.0f, true}).size, 14.2f);
    EXPECT_FLOAT_EQ(script_style({12.0f, 20.0f, true}).size, 10.0f);
    EXPECT_FLOAT_EQ(script_style({20.0f, NAN, true}).size, 14.2f);
    EXPECT_FALSE(script_style({20.0f, 20.0f, true}).display);

    MathBox target;
    target.ascent = 3.0f;
    MathBox source;
    source.ascent = NAN;
    source.descent = 2.0f;
    source.items.emplace_back(MathDot{ImVec2(1, 1), 1.0f});
    place_box(target, std::move(source), 5.0f, 1.0f);
    EXPECT_FLOAT_EQ(target.ascent, 3.0f);
    EXPECT_FLOAT_EQ(target.descent, 3.0f);
    EXPECT_FLOAT_EQ(std::get<MathDot>(target.items[0]).centre.x, 6.0f);
    EXPECT_FLOAT_EQ(target.width, 0.0f);

    // Values that are not nodes lay out as empty boxes.
    EXPECT_TRUE(lay("[]").items.empty());
    EXPECT_TRUE(lay(R"J(["zz", 1])J").items.empty());
    EXPECT_EQ(layout_node(kEnv, nullptr, kDisplay).width, 0.0f);
}

}  // namespace
}  // namespace qv
