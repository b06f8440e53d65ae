/*
 * Tests coerce_input, which turns a raw input (text, integer, number or parsed JSON) into a typed
 * value according to an InputSpec's type string, length bounds, value bounds and choices. Each
 * test builds specs with spec(), pairs them with inputs and expected texts in Case rows, and hands
 * them to run(), which compares each row against outcome()'s rendering. Each expectation is
 * therefore one string: the coerced tag with its contents, "SHAPE" for a type failure that carries
 * no message, or the error message itself. json() and numbers() build JSON inputs and print number
 * lists through float_repr. The last test calls the lower-level helpers vector_items,
 * input_plain_text, input_list_text and list_form directly.
 */
#include "coerce.hpp"
#include "json.hpp"
#include "num.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace qv;

namespace {

// Parses text as JSON and wraps the document as a JSON input; a parse failure is recorded as a
// non-fatal failure that names the text, and the test goes on.
InputValue json(const char* text) {
    auto doc = json_parse(text);
    if (!doc.ok()) ADD_FAILURE() << text << ": " << doc.error().message;
    return input_json(doc.take());
}

// Sets only symbol and type and leaves bounds, lengths and choices at their defaults, so each test
// adds just the constraint it exercises.
InputSpec spec(const char* type, const char* symbol) {
    InputSpec s;
    s.symbol = symbol;
    s.type = type;
    return s;
}

// The separator goes before every entry but the first, so {1.0, 2.5} prints as "[1.0, 2.5]";
// float_repr gives whole values a ".0", as the Vector rows expect.
std::string numbers(const std::vector<double>& xs) {
    std::string out = "[";
    for (size_t k = 0; k < xs.size(); ++k) out += (k ? ", " : "") + float_repr(xs[k]);
    return out + "]";
}

// The outcome as one text: the value with its form, "SHAPE" for a failure
// without a message, or the message.
std::string outcome(const InputSpec& s, const InputValue& v) {
    // Failures with an empty message are accepted only as type failures, rendered "SHAPE"; an
    // empty message of any other kind becomes "EMPTY MESSAGE", which no row expects, so the
    // comparison fails.
    auto r = coerce_input(s, v);
    if (!r.ok()) {
        if (r.error().message.empty()) return r.error().kind == ErrKind::Type ? "SHAPE" : "EMPTY MESSAGE";
        // Any failure that has a message must be of kind Value; a wrong kind is recorded, but the
        // message is still returned for the row's own comparison.
        EXPECT_EQ(r.error().kind, ErrKind::Value);
        return r.error().message;
    }
    const CoercedValue& c = r.value();
    // The leading word keeps forms apart that print alike, for example "Number 1.0" and "Integer
    // 1".
    switch (c.tag) {
        case CoercedTag::Number: return "Number " + float_repr(c.number);
        case CoercedTag::Integer: return "Integer " + std::to_string(c.integer);
        case CoercedTag::Text: return "Text " + c.text;
        case CoercedTag::Bool: return c.flag ? "Bool true" : "Bool false";
        case CoercedTag::Vector: return "Vector " + numbers(c.vector);
        case CoercedTag::Matrix: {
            std::string out = "Matrix [";
            for (size_t k = 0; k < c.matrix.size(); ++k) out += (k ? ", " : "") + numbers(c.matrix[k]);
            return out + "]";
        }
        // Each edge adds " from|to", plus "|weight" only when has_weight is set, so "A-B 4, B-C 2"
        // gives "Edges A|B|4.0 B|C|2.0" and an empty list leaves just "Edges".
        case CoercedTag::Edges: {
            std::string out = "Edges";
            for (const Edge& e : c.edges) {
                out += " " + e.from_node + "|" + e.to_node;
                if (e.has_weight) out += "|" + float_repr(e.weight);
            }
            return out;
        }
    }
    // Reached only when tag holds a value outside the listed enumerators.
    return "?";
}

// One row of a table: the spec, the raw input and the exact text outcome() must produce.
struct Case {
    InputSpec spec;
    InputValue value;
    std::string want;
};

// Checks every row and keeps going after a mismatch; the spec type and input_value_text of the
// value tell failing rows apart.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(c.spec, c.value), c.want) << c.spec.type << " " << input_value_text(c.value);
    }
}

}  // namespace

// Type names are matched exactly: "Text" differs from the accepted "text" only in case and is
// still refused, and neither "list" nor "number" is a type coerce_input accepts.
TEST(CoerceInput, TypeDispatch) {
    run({
        {spec("list", "x"), input_text("1"), "x: unknown input type 'list'"},
        {spec("number", "x"), input_text("1"), "x: unknown input type 'number'"},
        {spec("Text", "x"), input_text("1"), "x: unknown input type 'Text'"},
    });
}

TEST(CoerceInput, Text) {
    // s sets only a minimum length and t only a maximum, so each bound is tested on its own.
    InputSpec s = spec("text", "s");
    s.min_length = 2;
    InputSpec t = spec("text", "s");
    t.max_length = 2;
    // Length counts characters, not bytes: the single é is two bytes in UTF-8 but counts as 1.
    // Surrounding spaces are kept in the text, and integers or JSON arrays are refused with the
    // value shown in the message.
    run({
        {s, input_text("\u00E9"), "s: needs at least 2 entries, got 1"},
        {s, input_text(" ab "), "Text  ab "},
        {t, input_text("abc"), "s: allows at most 2 entries, got 3"},
        {s, input_json(json_string("x")), "Text x"},  // a JSON string skips the bounds
        {s, input_integer(5), "s: expected text, got 5"},
        {s, json("[1]"), "s: expected text, got [1]"},
    });
}

TEST(CoerceInput, Choice) {
    // Matching trims whitespace, including an em space and a newline, compares case-insensitively,
    // and returns the choice spelled as it is in choices.
    InputSpec s = spec("choice", "mode");
    s.choices = {"CCM", "DCM"};
    InputSpec g = spec("choice", "g");
    g.choices = {"Stra\u00DFe", "\u0130x", "1"};
    // The Kelvin sign lower-cases to an ASCII "k".
    InputSpec k = spec("choice", "k");
    // "k" and the Kelvin sign fold to the same text, so both inputs match two choices; the rows
    // expect the Kelvin sign, which comes before "k" in the list.
    k.choices = {"kW", "\u212A", "k"};
    // JSON null appears in messages as None, and the rejected value is quoted when it is text but
    // not when it is an integer.
    run({
        {s, input_text(" dcm "), "Text DCM"},
        {s, input_text("\u2003Ccm\n"), "Text CCM"},
        {s, input_text("x"), "mode: one of CCM, DCM; got 'x'"},
        {s, input_integer(1), "mode: one of CCM, DCM; got 1"},
        {s, json("null"), "mode: one of CCM, DCM; got None"},
        // Full lower-casing on both sides; the choice is returned as written.
        {g, input_text("STRA\u00DFE"), "Text Stra\u00DFe"},
        {g, input_text("i\u0307X"), "Text \u0130x"},
        {g, input_integer(1), "Text 1"},
        {g, input_number(1.0), "g: one of Stra\u00DFe, \u0130x, 1; got 1.0"},
        {k, input_text(" KW"), "Text kW"},
        {k, input_text("k"), "Text \u212A"},
        {k, input_text("\u212A"), "Text \u212A"},
    });
}

TEST(CoerceInput, Boolean) {
    // Text is trimmed and case-folded: "Yes", "0" and "FALSE" are read, while "on" is refused.
    // Integer 1 is true, but number 1.0 is refused, so the form of the input matters as well as
    // its value.
    InputSpec b = spec("boolean", "b");
    run({
        {b, input_text("Yes"), "Bool true"},
        {b, input_text(" 0 "), "Bool false"},
        {b, input_text("FALSE"), "Bool false"},
        {b, input_integer(1), "Bool true"},
        {b, json("true"), "Bool true"},
        {b, json("false"), "Bool false"},
        {b, input_text("on"), "b: expected true or false, got 'on'"},
        {b, input_number(1.0), "b: expected true or false, got 1.0"},
    });
}

TEST(CoerceInput, Integer) {
    InputSpec n = spec("integer", "n");
    InputSpec lo = spec("integer", "n");
    // Bound pairs the numeric limit with the text shown in messages, so "1" rather than "1.0"
    // appears in "must be at least 1".
    lo.min = Bound{1.0, "1"};
    InputSpec hi = spec("integer", "n");
    hi.max = Bound{10.0, "10"};
    InputSpec nan_bound = spec("integer", "n");
    // A NaN minimum: the row with -5 shows that such a bound rejects nothing.
    nan_bound.min = Bound{std::nan(""), "nan"};
    // Commas and underscores are dropped as digit separators ("1,2" gives 12), the Unicode minus
    // reads as minus, and "2.0" and "1e3" pass because their values are whole. The lowest 64-bit
    // integer parses exactly, while twenty nines are refused. Number inputs up to 2^53
    // (9007199254740992) are accepted, but 2^53 + 2 and 1e300 are refused. The upper-bound message
    // prints the value in short float form (1.23457e+07).
    run({
        {n, input_text("1,234"), "Integer 1234"},
        {n, input_text("1,2"), "Integer 12"},
        {n, input_text("1_000"), "Integer 1000"},
        {n, input_text("\u22127"), "Integer -7"},
        {n, input_text(" +42 "), "Integer 42"},
        {n, input_text("2.0"), "Integer 2"},
        {n, input_text("1e3"), "Integer 1000"},
        {n, input_text("-9223372036854775808"), "Integer -9223372036854775808"},
        {n, input_integer(-3), "Integer -3"},
        {n, json("7"), "Integer 7"},
        {n, json("7.0"), "Integer 7"},
        {n, input_number(9007199254740992.0), "Integer 9007199254740992"},
        {n, input_text("2.5"), "n: expected a whole number written exactly, got '2.5'"},
        {n, input_text("99999999999999999999"),
         "n: expected a whole number written exactly, got '99999999999999999999'"},
        {n, input_number(9007199254740994.0), "n: expected a whole number written exactly, got 9007199254740994.0"},
        {n, input_number(1e300), "n: expected a whole number written exactly, got 1e+300"},
        {n, input_text("abc"), "n: 'abc' is not a number"},
        {n, input_text("inf"), "n: 'inf' is not a finite number"},
        {n, input_number(std::nan("")), "n: nan is not a finite number"},
        {n, json("true"), "n: expected a whole number, got True"},
        {n, json("[1]"), "n: [1] is not a number"},
        {lo, input_integer(0), "n: must be at least 1, got 0"},
        {lo, input_integer(1), "Integer 1"},
        {hi, input_integer(12345678), "n: must be at most 10, got 1.23457e+07"},
        {nan_bound, input_integer(-5), "Integer -5"},
    });
}

TEST(CoerceInput, Vector) {
    // two allows between 2 and 3 entries, inclusive.
    InputSpec v = spec("vector", "v");
    InputSpec two = spec("vector", "v");
    two.min_length = 2;
    two.max_length = 3;
    // Text splits on commas, semicolons and spaces once the brackets are stripped, and empty items
    // are dropped ("1,,2" gives two entries). A JSON array may mix numbers with numeric strings,
    // and a JSON object yields its keys read as numbers. A JSON 1e999 arrives as NaN and is
    // refused as not finite. Scalars and a JSON string are type failures with no message.
    run({
        {v, input_text("[1, 2.5; 3]"), "Vector [1.0, 2.5, 3.0]"},
        {v, input_text("1 2 3"), "Vector [1.0, 2.0, 3.0]"},
        {v, input_text("1,,2"), "Vector [1.0, 2.0]"},
        {v, input_text(""), "Vector []"},
        {v, input_text("\u22121.5e-3"), "Vector [-0.0015]"},
        {v, json("[1, \"2\", \"1,000\"]"), "Vector [1.0, 2.0, 1000.0]"},
        {v, json("[]"), "Vector []"},
        {v, json("{\"3\": 0, \"4\": 0}"), "Vector [3.0, 4.0]"},
        {two, input_text(""), "v: needs at least 2 entries, got 0"},
        {two, input_text("1 2 3 4"), "v: allows at most 3 entries, got 4"},
        {v, json("[true]"), "v: expected a number, got True"},
        {v, json("[1, null]"), "v: None is not a number"},
        {v, json("[1e999]"), "v: nan is not a finite number"},
        {v, input_text("1 x"), "v: 'x' is not a number"},
        {v, input_text("1 nan"), "v: 'nan' is not a finite number"},
        {v, input_integer(5), "SHAPE"},
        {v, json("true"), "SHAPE"},
        {v, json("\"1 2\""), "SHAPE"},
    });
}

TEST(CoerceInput, Matrix) {
    InputSpec m = spec("matrix", "M");
    // Ragged rows and empty input give the same message, so an empty matrix, or rows that are all
    // empty, count as not rectangular.
    const std::string rect = "M: expected a rectangular matrix (rows of equal length)";
    // Rows are split by semicolons or by bracketed groups, and repeated or trailing semicolons
    // leave no empty rows. A newline only separates entries, so "1 2\n3 4" is one row of four. In
    // a JSON list, each string is taken as its characters, so "12" becomes the row [1, 2].
    run({
        {m, input_text("[[1, 2], [3, 4]]"), "Matrix [[1.0, 2.0], [3.0, 4.0]]"},
        {m, input_text("[[1 2] [3 4]]"), "Matrix [[1.0, 2.0], [3.0, 4.0]]"},
        {m, input_text("[[1,2],[3,4]]"), "Matrix [[1.0, 2.0], [3.0, 4.0]]"},
        {m, input_text("1 2; 3 4"), "Matrix [[1.0, 2.0], [3.0, 4.0]]"},
        {m, input_text("1 2;; 3 4;"), "Matrix [[1.0, 2.0], [3.0, 4.0]]"},
        {m, input_text("[[5]]"), "Matrix [[5.0]]"},
        {m, input_text("1 2\n3 4"), "Matrix [[1.0, 2.0, 3.0, 4.0]]"},
        {m, json("[[1, 2], [3, 4]]"), "Matrix [[1.0, 2.0], [3.0, 4.0]]"},
        {m, json("[\"12\", \"34\"]"), "Matrix [[1.0, 2.0], [3.0, 4.0]]"},
        {m, input_text("1 2; 3"), rect},
        {m, input_text(""), rect},
        {m, json("[]"), rect},
        {m, json("[[], []]"), rect},
        {m, input_text("1 2; x 4"), "M: 'x' is not a number"},
        {m, json("[1, 2]"), "SHAPE"},
        {m, input_number(1.0), "SHAPE"},
    });
}

TEST(CoerceInput, EdgesAsText) {
    InputSpec g = spec("edges", "g");
    InputSpec one = spec("edges", "g");
    // one allows at most one edge.
    one.max_length = 1;
    // Edges are separated by commas or semicolons; each is "A-B w", with a hyphen or en dash, or
    // "A B w". The weight is optional but must be given for all edges or for none, and "1.5e2" and
    // the Unicode minus are read as numbers. An empty text gives no edges. Three names, one name
    // or four parts cannot be read as an edge.
    run({
        {g, input_text("A-B 4, B-C 2"), "Edges A|B|4.0 B|C|2.0"},
        {g, input_text("A \u2013 B"), "Edges A|B"},
        {g, input_text("A B"), "Edges A|B"},
        {g, input_text("A-B \u22122"), "Edges A|B|-2.0"},
        {g, input_text("  A-B 1.5e2 ;  ; C D 1  "), "Edges A|B|150.0 C|D|1.0"},
        {g, input_text(""), "Edges"},
        {g, input_text("A-B 4; B-C"), "g: give a weight for every edge or for none"},
        {g, input_text("A-B-C"), "g: cannot read the edge 'A-B-C'; write 'A-B 4' or 'A B 4'"},
        {g, input_text("A"), "g: cannot read the edge 'A'; write 'A-B 4' or 'A B 4'"},
        {g, input_text("A B C D"), "g: cannot read the edge 'A B C D'; write 'A-B 4' or 'A B 4'"},
        {g, input_text("A-B 4x"), "Edges A-B|4x"},  // the space form reads it
        {g, input_text("A-B ..."), "g: '...' is not a number"},
        {one, input_text("A-B, B-C"), "g: allows at most 1 entries, got 2"},
    });
}

TEST(CoerceInput, EdgesAsJson) {
    InputSpec g = spec("edges", "g");
    // Node names are trimmed, a two-item list reads its second item as a node name (3 gives "A|3",
    // null gives "None"), and a string counts as its characters, so "AB" is an edge and the third
    // character of "ABC" is taken as a weight. Empty or blank names are refused.
    run({
        {g, json("[[\"A\", \"B\", 1.5]]"), "Edges A|B|1.5"},
        {g, json("[[\" A \", 3]]"), "Edges A|3"},
        {g, json("[[\"A\", null]]"), "Edges A|None"},
        {g, json("[\"AB\"]"), "Edges A|B"},
        {g, json("[\"ABC\"]"), "g: 'C' is not a number"},
        {g, json("[[\"A\"]]"), "g: each edge is (u, v) or (u, v, weight); got ['A']"},
        {g, json("[[\"\", \"B\"]]"), "g: an edge needs two node names; got ['', 'B']"},
        {g, json("[[\"A\", \" \"]]"), "g: an edge needs two node names; got ['A', ' ']"},
        {g, json("[[\"A\", \"B\", \"x\"]]"), "g: 'x' is not a number"},
        {g, json("[[\"A\", \"B\", 1], [\"B\", \"C\"]]"), "g: give a weight for every edge or for none"},
        {g, json("[]"), "Edges"},
        {g, json("[5]"), "SHAPE"},
        {g, input_integer(3), "SHAPE"},
    });
}

TEST(CoerceInput, EdgesOnSeveralThreads) {
    // Each thread compiles the edge patterns into its own cache.
    InputSpec g = spec("edges", "g");
    // got is sized before any thread starts, so each thread writes only its own slot and the
    // vector never grows while they run.
    std::vector<std::string> got(4);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < got.size(); ++k)
        threads.emplace_back([&, k] { got[k] = outcome(g, input_text("A-B 4, B-C 2")); });
    // All threads are joined before got is read.
    for (auto& t : threads) t.join();
    for (const std::string& s : got) EXPECT_EQ(s, "Edges A|B|4.0 B|C|2.0");
}

TEST(CoerceHelpers, TextsAndLists) {
    // vector_items strips the outer brackets and splits on separators, including the no-break and
    // ideographic spaces, while a nested bracket group stays one item.
    EXPECT_EQ(vector_items(" [1, 2 ;3] "), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(vector_items("[[1]]"), (std::vector<std::string>{"[1]"}));
    EXPECT_EQ(vector_items("[]"), (std::vector<std::string>{}));
    EXPECT_EQ(vector_items("1\u00A02\u30003"), (std::vector<std::string>{"1", "2", "3"}));
    // input_plain_text returns text unchanged and prints numbers with float_repr; input_list_text
    // writes a Python-style list with quoted text and None.
    EXPECT_EQ(input_plain_text(input_text("a b")), "a b");
    EXPECT_EQ(input_plain_text(input_number(2.0)), "2.0");
    EXPECT_EQ(input_list_text({input_text("A"), input_integer(3), json("null")}), "['A', 3, None]");
    // list_form gives each item of a JSON array a form: whole numbers are Integer, 2.5 is Number,
    // 1e999 becomes a NaN number, strings are Text and nested arrays stay Json.
    auto l = list_form(json("[1, 2.5, 1e999, \"s\", [true]]"));
    ASSERT_TRUE(l);
    ASSERT_EQ(l->size(), 5u);
    EXPECT_EQ((*l)[0].form, InputForm::Integer);
    EXPECT_EQ((*l)[1].form, InputForm::Number);
    EXPECT_TRUE(std::isnan((*l)[2].number));
    EXPECT_EQ((*l)[3].form, InputForm::Text);
    EXPECT_EQ((*l)[4].form, InputForm::Json);
    // Text, even when it is bracketed, and a JSON string give no list.
    EXPECT_FALSE(list_form(input_text("[1]")));
    EXPECT_FALSE(list_form(json("\"ab\"")));
}
