// Unicode properties, lower-casing and joining.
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
    EXPECT_EQ(lower_text("ΟΔΟΣ"), "\u03BF\u03B4\u03BF\u03C2");
}

TEST(Utf8Text, PropertiesAndFolding) {
    EXPECT_TRUE(unicode_alphabetic(U'µ'));
    EXPECT_TRUE(unicode_alphabetic(U'é'));
    EXPECT_FALSE(unicode_alphabetic(U'7'));
    EXPECT_FALSE(unicode_alphabetic(U'_'));
    EXPECT_TRUE(unicode_numeric(U'²'));
    EXPECT_TRUE(unicode_numeric(U'½'));
    EXPECT_TRUE(unicode_numeric(U'7'));
    EXPECT_FALSE(unicode_numeric(U'x'));
    EXPECT_TRUE(ascii_equal_nocase("InFiNiTy", "infinity"));
    EXPECT_FALSE(ascii_equal_nocase("inf", "infinity"));
    EXPECT_EQ(join_with({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(join_with({}, ", "), "");
}

}  // namespace
