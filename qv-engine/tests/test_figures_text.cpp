// Figure text helpers and the number-and-unit reader of input texts.
#include "figures_text.hpp"

#include "json.hpp"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Parses a JSON text and takes the value out of the result, so each text given here must be valid
// JSON.
JsonValue js(std::string_view text) { return json_parse(text).take(); }

// Lengths count characters, not bytes: six Greek letters (twelve bytes in UTF-8) fit a limit of 6,
// and seven are cut to three letters and the dots. The dots count toward the limit, so a limit of
// 3 leaves only the dots. shorten_left puts two dots in front and keeps the tail: 2 + 6 = 8 in the
// first case.
TEST(FigureText, ShortenCountsCharactersAndTrimsBeforeTheDots) {
    EXPECT_EQ(shorten_label("abcdefghij", 10), "abcdefghij");
    EXPECT_EQ(shorten_label("abcd efghij", 8), "abcd...");  // the blank before the dots goes
    EXPECT_EQ(shorten_label("αβγδεζ", 6), "αβγδεζ");
    EXPECT_EQ(shorten_label("αβγδεζη", 6), "αβγ...");
    EXPECT_EQ(shorten_label("abcdef", 3), "...");
    EXPECT_EQ(shorten_left("abcdefghijkl", 8), "..ghijkl");
    EXPECT_EQ(shorten_left("abc", 2), "..");
    EXPECT_EQ(shorten_left("ab", 2), "ab");
}

TEST(FigureText, CaseOfTheFirstLetter) {
    EXPECT_EQ(capitalize_first(""), "");
    // The sharp s maps to the two letters SS, so the result can be longer than the input.
    EXPECT_EQ(capitalize_first("ßtraße"), "SStraße");
    EXPECT_EQ(capitalize_first("output voltage"), "Output voltage");
    struct Row {
        const char* in;
        const char* out;
    };
    // Words that read as symbols or acronyms (DC, V, L_m) keep their case, and a text that starts
    // with a blank is left as it is. The accented capital É is lowered like an ASCII letter.
    for (const Row& r : {Row{"Output voltage", "output voltage"}, Row{"DC gain", "DC gain"}, Row{"V", "V"},
                         Row{"L_m", "L_m"}, Row{"  Output", "  Output"}, Row{"Élan vital", "élan vital"},
                         Row{"", ""}}) {
        EXPECT_EQ(lower_first_word(r.in), r.out) << r.in;
    }
    // Only a parenthesised group at the very end, after a blank, is removed together with that
    // blank. f(x) has no blank, a (b) c does not end in the group, and with two groups only the
    // last goes. A text that is nothing but the group comes out empty.
    EXPECT_EQ(strip_paren_suffix("Duty cycle (D)"), "Duty cycle");
    EXPECT_EQ(strip_paren_suffix("f(x)"), "f(x)");
    EXPECT_EQ(strip_paren_suffix("a (b) c"), "a (b) c");
    EXPECT_EQ(strip_paren_suffix(" (x)"), "");
    EXPECT_EQ(strip_paren_suffix("Load (output) current (A)"), "Load (output) current");
}

TEST(FigureText, InputAndJsonTexts) {
    EXPECT_EQ(figure_input_text(input_text("230 V")), "230 V");
    EXPECT_EQ(figure_input_text(input_integer(-7)), "-7");
    // A number keeps its decimal point (2.0, not 2). JSON strings come out unquoted, while arrays
    // and null have no input text.
    EXPECT_EQ(figure_input_text(input_number(2.0)), "2.0");
    EXPECT_EQ(figure_input_text(input_json(json_bool(true))), "true");
    EXPECT_EQ(figure_input_text(input_json(json_string("w"))), "w");
    EXPECT_FALSE(figure_input_text(input_json(js("[1, 2]"))));
    EXPECT_FALSE(figure_input_text(input_json(json_null())));

    // false reads as "no". Strings of up to 48 characters pass whole, while longer or empty
    // strings and numbers give nothing.
    EXPECT_EQ(json_short_text(json_bool(false)), "no");
    EXPECT_EQ(json_short_text(json_string(std::string(48, 'x'))), std::string(48, 'x'));
    EXPECT_FALSE(json_short_text(json_string(std::string(49, 'x'))));
    EXPECT_FALSE(json_short_text(json_string("")));
    EXPECT_FALSE(json_short_text(js("3")));

    // A non-number or a number that overflows to infinity (1e999) rejects the whole list. An empty
    // list is a valid empty result, not a failure.
    EXPECT_EQ(json_finite_numbers(js("[1, 2.5]").items), (std::vector<double>{1, 2.5}));
    EXPECT_FALSE(json_finite_numbers(js("[1, \"2\"]").items));
    EXPECT_FALSE(json_finite_numbers(js("[1e999]").items));
    EXPECT_EQ(json_finite_numbers(js("[]").items), std::vector<double>{});

    // A bare number is read as a real value with imaginary part 0. An object needs both re and im
    // as numbers, in any order, and other keys are ignored.
    EXPECT_EQ(json_complex(js("2")), (std::pair<double, double>{2, 0}));
    EXPECT_EQ(json_complex(js(R"({"im": 2, "re": -1, "x": 0})")), (std::pair<double, double>{-1, 2}));
    EXPECT_FALSE(json_complex(js(R"({"re": 1})")));
    EXPECT_FALSE(json_complex(js(R"({"re": 1, "im": "2"})")));
    EXPECT_EQ(complex_text(1.5, -0.25), "1.5 - 0.25i");
    EXPECT_EQ(complex_text(1.5, 0.25), "1.5 + 0.25i");
    // A zero imaginary part, even negative zero, is left out of the text.
    EXPECT_EQ(complex_text(2.0, -0.0), "2");
}

TEST(FigureText, OutputNumbersAndLabels) {
    std::vector<OutputRow> rows = {
        {"Vo", "V", "output voltage", js("12.5")},
        {"I_h", "A", "", js("[1, 2, 3]")},
        {"s", "", "", js("\"123\"")},
        {"D", "1", "duty cycle (D)", js("0.5")},
    };
    EXPECT_EQ(output_number(rows, {"Vo", std::nullopt}), 12.5);
    // The index picks an entry of an array output. Index 3 is past the three entries, and the
    // string "123" is not read as a number.
    EXPECT_EQ(output_number(rows, {"I_h", 1}), 2.0);
    EXPECT_FALSE(output_number(rows, {"I_h", 3}));
    EXPECT_FALSE(output_number(rows, {"s", std::nullopt}));
    EXPECT_FALSE(output_number(rows, {"nope", std::nullopt}));
    // Labels capitalise the meaning and append the unit. An empty meaning falls back to the symbol
    // with the 1-based entry (index 1 shows as entry 2), and a unit of 1 is dropped. A meaning
    // that ends in a group keeps it, and an unknown name is capitalised itself.
    EXPECT_EQ(output_label(rows, {"Vo", std::nullopt}), "Output voltage (V)");
    EXPECT_EQ(output_label(rows, {"I_h", 1}), "I_h, entry 2 (A)");
    EXPECT_EQ(output_label(rows, {"D", std::nullopt}), "Duty cycle (D)");
    EXPECT_EQ(output_label(rows, {"zz", std::nullopt}), "Zz");
}

TEST(FigureText, CoarseToFineOrderAndHeadline) {
    // Endpoints come first, then midpoints by repeated halving: for 9 that is 0 and 8, then 4,
    // then 2 and 6, then the odd rest. The sort checks that 41 gives each index exactly once.
    EXPECT_EQ(coarse_to_fine_order(0), std::vector<uint64_t>{});
    EXPECT_EQ(coarse_to_fine_order(1), std::vector<uint64_t>{0});
    EXPECT_EQ(coarse_to_fine_order(2), (std::vector<uint64_t>{0, 1}));
    EXPECT_EQ(coarse_to_fine_order(5), (std::vector<uint64_t>{0, 4, 2, 1, 3}));
    EXPECT_EQ(coarse_to_fine_order(9), (std::vector<uint64_t>{0, 8, 4, 2, 6, 1, 3, 5, 7}));
    std::vector<uint64_t> order = coarse_to_fine_order(41);
    std::sort(order.begin(), order.end());
    for (uint64_t i = 0; i < 41; ++i) EXPECT_EQ(order[i], i);

    std::string body = "x";
    // An empty headline adds nothing. Otherwise a text element is appended with < escaped as &lt;.
    push_headline(body, "");
    EXPECT_EQ(body, "x");
    push_headline(body, "P < 3");
    EXPECT_EQ(body, "x<text class=\"qvp-mt\" x=\"96\" y=\"20\">P &lt; 3</text>");
}

TEST(FigureText, SplitLeadingNumber) {
    struct Row {
        const char* text;
        std::optional<double> value;
        const char* rest;
    };
    // Rows without a value only check that the split fails, so their rest field is a placeholder.
    // The Unicode minus sign reads like '-', and an exponent marker without digits stays in the
    // rest ("2e" gives rest "e"). These fail: an operator or a group after the number, a second
    // number, a value that overflows, and a second decimal point.
    const Row rows[] = {
        {"230 V", 230, "V"},       {" 4.7uF ", 4.7, "uF"},   {"12", 12, ""},
        {"\u22125 mA", -5, "mA"},  {"+3 kHz", 3, "kHz"},     {"1.5e3 Hz", 1500, "Hz"},
        {"2E-3 s", 0.002, "s"},    {"2e", 2, "e"},           {"2e+ V", 2, "e+ V"},
        {".5 m", 0.5, "m"},        {"5. m", 5, "m"},         {"3 x", 3, "x"},
        {".", std::nullopt, ""},   {"V", std::nullopt, ""},  {"-", std::nullopt, ""},
        {"", std::nullopt, ""},    {"3 * 4", std::nullopt, ""}, {"2 (x)", std::nullopt, ""},
        {"1e999 V", std::nullopt, ""}, {"1.2.3 V", std::nullopt, ""}, {"5 -2", std::nullopt, ""},
    };
    for (const Row& r : rows) {
        auto got = split_leading_number(r.text);
        if (!r.value) {
            EXPECT_FALSE(got) << r.text;
            continue;
        }
        // ASSERT ends the test at once, so an empty result is never dereferenced.
        ASSERT_TRUE(got) << r.text;
        EXPECT_EQ(got->first, *r.value) << r.text;
        EXPECT_EQ(got->second, r.rest) << r.text;
    }
}

}  // namespace
