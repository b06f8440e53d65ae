// Unicode properties, lower-casing, joining and the article before a word.
#include "utf8.hpp"

#include <gtest/gtest.h>

using namespace qv;

namespace {

TEST(Utf8Text, LowerTextFullMapping) {
    const std::pair<const char*, const char*> cases[] = {
        {"ABC def", "abc def"},
        {"ΣP", "σp"},
        {"Σ", "σ"},
        {"ΟΔΟΣ", "οδος"},  // a final capital sigma after a cased letter
        {"kΩ", "kω"},
        {"İ", "i\u0307"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(lower_text(in), out) << in;
    // The same word again, with its expected form spelled as escapes, so the final sigma U+03C2 is
    // checked by code point and cannot pass through a look-alike medial sigma in the table.
    EXPECT_EQ(lower_text("ΟΔΟΣ"), "\u03BF\u03B4\u03BF\u03C2");
}

TEST(Utf8Text, PropertiesAndFolding) {
    // Alphabetic reaches beyond the ASCII letters, as µ and é show, while digits and the
    // underscore stay outside it.
    EXPECT_TRUE(unicode_alphabetic(U'µ'));
    EXPECT_TRUE(unicode_alphabetic(U'é'));
    EXPECT_FALSE(unicode_alphabetic(U'7'));
    EXPECT_FALSE(unicode_alphabetic(U'_'));
    // Numeric covers superscripts and fractions as well as the ASCII digits.
    EXPECT_TRUE(unicode_numeric(U'²'));
    EXPECT_TRUE(unicode_numeric(U'½'));
    EXPECT_TRUE(unicode_numeric(U'7'));
    EXPECT_FALSE(unicode_numeric(U'x'));
    EXPECT_TRUE(ascii_equal_nocase("InFiNiTy", "infinity"));
    // A prefix is not a match: the lengths must agree as well as the letters.
    EXPECT_FALSE(ascii_equal_nocase("inf", "infinity"));
    EXPECT_EQ(join_with({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(join_with({}, ", "), "");
}

// The article follows the first sound, read conservatively from the
// spelling: the kind and type names of the models, and the words whose
// first letter misleads.
TEST(Utf8Text, IndefiniteArticle) {
    // Silent-h words take "an", while u- and o- words that begin with a consonant sound take "a".
    // Capitals read like lower case, and a word that does not begin with an ASCII letter falls
    // back to "a", even "8-bit".
    const std::pair<const char*, const char*> cases[] = {
        {"inductance", "an"},    {"efficiency", "an"},      {"energy", "an"},         {"angle", "an"},
        {"acceleration", "an"},  {"amount", "an"},          {"apparent power", "an"}, {"area product", "an"},
        {"integer", "an"},       {"edges", "an"},           {"Ohm", "an"},            {"umbrella", "an"},
        {"onerous", "an"},       {"uninterrupted supply", "an"},
        {"voltage", "a"},        {"current density", "a"},  {"vector", "a"},          {"matrix", "a"},
        {"number", "a"},         {"temperature difference", "a"},                     {"boolean", "a"},
        {"unit", "a"},           {"uniform field", "a"},    {"universal constant", "a"}, {"user", "a"},
        {"usual", "a"},          {"utility", "a"},          {"euro", "a"},            {"ewe", "a"},
        {"one", "a"},            {"once", "a"},             {"one-phase", "a"},       {"Unit", "a"},
        {"hour", "an"},          {"hourly rate", "an"},     {"honest", "an"},         {"honour", "an"},
        {"heir", "an"},          {"house", "a"},            {"heat sink", "a"},
        {"", "a"},               {"8-bit", "a"},            {"_x", "a"},              {"\u00e9t\u00e9", "a"},
    };
    for (const auto& [word, article] : cases) EXPECT_EQ(indefinite_article(word), article) << word;
}

}  // namespace
