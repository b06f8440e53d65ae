// Readers of assignments and boolean formulas, truth tables and Karnaugh
// maps, letter shifts, matrix cells and growing prefixes.
#include "figure_page_check.hpp"
#include "figures_fixture.hpp"
#include "figures_plan.hpp"
#include "figures_plots.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace qv;
using namespace qv::figtest;

namespace {

// Counts occurrences of what in s, resuming one character after each hit, so overlapping matches
// are counted too.
size_t count_of(std::string_view s, std::string_view what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// Renders read_assignment's result as name=bit pairs, or "none" when the text is not an
// assignment. Each value is cut from text by its byte range and read through assignment_truth as 1
// or 0.
std::string entries_text(std::string_view text) {
    std::optional<std::vector<AssignmentEntry>> entries = read_assignment(text);
    if (!entries) return "none";
    std::string out;
    for (const AssignmentEntry& e : *entries) {
        out += e.name + "=" + (assignment_truth(text.substr(e.value_start, e.value_end - e.value_start)) ? "1" : "0") + " ";
    }
    return out;
}

TEST(BooleanTexts, Assignments) {
    struct Row {
        const char* text;
        const char* entries;
    };
    // Separators may be commas, semicolons or blanks, and the binder = or :. Names are case
    // sensitive, so a repeated a is refused while a and A are two entries. Six entries are read
    // and seven are refused. Values other than 0, 1 and true/false words fail, as do a missing
    // name or value, a name that starts with a digit, and a trailing dot. In a=1_b=0 the
    // underscore starts a new name.
    for (const Row& r : {Row{"a=1, b=0", "a=1 b=0 "}, Row{"a = 1 b = 0", "a=1 b=0 "}, Row{"a:1;b:0", "a=1 b=0 "},
                         Row{"A=TRUE; b=F", "A=1 b=0 "}, Row{"a=1, a=0", "none"}, Row{"a=1, A=0", "a=1 A=0 "},
                         Row{"a=1 b=1 c=1 d=1 e=1 f=1", "a=1 b=1 c=1 d=1 e=1 f=1 "},
                         Row{"a=1 b=1 c=1 d=1 e=1 f=1 g=1", "none"}, Row{"a=2", "none"}, Row{"a=yes", "none"},
                         Row{"a=", "none"}, Row{"=1", "none"}, Row{"1a=1", "none"}, Row{"a=1.", "none"},
                         Row{"", "none"}, Row{" ,; ", "none"}, Row{"a=1_b=0", "a=1 _b=0 "}}) {
        EXPECT_EQ(entries_text(r.text), r.entries) << r.text;
    }
    std::optional<std::vector<AssignmentEntry>> e = read_assignment("A=TRUE; b=F");
    ASSERT_TRUE(e);
    // value_start and value_end span the value as written: TRUE is 4 bytes.
    EXPECT_EQ((*e)[0].value_end - (*e)[0].value_start, 4u);
    // A text of 401 characters is refused outright.
    EXPECT_FALSE(read_assignment(std::string(401, 'a')));
}

TEST(BooleanTexts, Formulas) {
    struct Row {
        const char* text;
        const char* variables;  // joined by blanks; "none" when not a formula
    };
    // Lists a scan's variables joined by blanks, or "none" when scan_formula rejects the text.
    auto vars = [](std::string_view text) -> std::string {
        std::optional<FormulaScan> s = scan_formula(text);
        if (!s) return "none";
        std::string out;
        for (const std::string& v : s->variables) out += v + " ";
        return out;
    };
    // A formula needs an operator and a variable: a lone a, true and not true fail, while a & a
    // gives one variable. -, <=, == and + are refused, while ->, =>, <-> and <=> are read.
    // Variables come sorted by bytes (A before x10 before x2), the only constants are 0 and 1, and
    // seven variables are too many. The signs ∧ and ¬ and no-break spaces are accepted, an
    // accented letter is not, and "a b and" passes, so word order is not checked.
    for (const Row& r : {Row{"a and b", "a b "}, Row{"b -> a", "a b "}, Row{"a", "none"}, Row{"true", "none"},
                         Row{"not true", "none"}, Row{"a & a", "a "}, Row{"a - b", "none"}, Row{"a <= b", "none"},
                         Row{"a == b", "none"}, Row{"a + b", "none"}, Row{"2 & a", "none"}, Row{"a => b", "a b "},
                         Row{"a <-> b", "a b "}, Row{"a <=> b", "a b "}, Row{"x1 | x2", "x1 x2 "},
                         Row{"x10 | x2 | A", "A x10 x2 "}, Row{"x & 10", "none"}, Row{"x & 0.5", "none"},
                         Row{"x & 0", "x "}, Row{"a|b|c|d|e|f|g", "none"}, Row{"p \u2227 \u00acq", "p q "},
                         Row{"p\u00a0&\u00a0q", "p q "}, Row{"\u00e9 & a", "none"}, Row{"a b and", "a b "},
                         Row{"A AND a", "A a "}}) {
        EXPECT_EQ(vars(r.text), r.variables) << r.text;
    }
    std::optional<FormulaScan> s = scan_formula("b -> a & b");
    ASSERT_TRUE(s);
    // Occurrences keep every appearance in text order with byte offsets: the second one, a, starts
    // at offset 5 of "b -> a & b".
    ASSERT_EQ(s->occurrences.size(), 3u);
    EXPECT_EQ(s->occurrences[0].name, "b");
    EXPECT_EQ(s->occurrences[1].start, 5u);
    // 399 blanks plus a&b make 402 characters, too long to scan.
    EXPECT_FALSE(scan_formula(std::string(399, ' ') + "a&b"));
}

TEST(TruthDrawing, RowsAndKarnaughMaps) {
    // gray_code_text writes its first argument in binary at the given width. The loop feeds it j ^
    // (j >> 1), so the eight codes differ by one bit from step to step.
    EXPECT_EQ(gray_code_text(3, 3), "011");
    std::string codes;
    for (uint64_t j = 0; j < 8; ++j) codes += gray_code_text(j ^ (j >> 1), 3) + " ";
    EXPECT_EQ(codes, "000 001 011 010 110 111 101 100 ");

    // Two variables, one column: rows 24 high, table 120 high from y 124, columns 72 wide.
    const std::string rows = draw_truth_rows({"a", "b"}, {{"y", {0.0, 1.0, std::nullopt, -0.0}}}, 2, "");
    // The table starts at x 152, so the first 72-pixel column is centred at 152 + 36 = 188.
    EXPECT_NE(rows.find("<text class=\"qvp-bt\" x=\"188.0\" y=\"141.3\" text-anchor=\"middle\" font-size=\"14\">a</text>"),
              std::string::npos);
    EXPECT_EQ(count_of(rows, "<rect class=\"qvp-b4\""), 2u);  // 0 and -0
    EXPECT_EQ(count_of(rows, "<rect class=\"qvp-s\""), 1u);  // light shade: its text reads on it
    // The missing third value is drawn as a dash, not as a box.
    EXPECT_EQ(count_of(rows, ">-</text>"), 1u);
    // The ring marks row 2 (a = 1, b = 0). With the header in the first 24-pixel row from y 124,
    // row 2 begins at 124 + 3 × 24 = 196. Its 220-pixel width is the three 72-pixel columns plus 2
    // pixels on each side.
    EXPECT_NE(rows.find("<rect class=\"qvp-k\" x=\"150.0\" y=\"196.0\" width=\"220.0\" height=\"24.0\"/>"),
              std::string::npos);
    // Four variables: rows of 300/17, font size 13, header at y 46.7.
    std::vector<std::optional<double>> sixteen(16, 1.0);
    const std::string four = draw_truth_rows({"a", "b", "c", "d"}, {{"y", sixteen}}, std::nullopt, "");
    EXPECT_NE(four.find("x=\"116.0\" y=\"46.7\" text-anchor=\"middle\" font-size=\"13\">a</text>"), std::string::npos);
    // One variable and four columns: labels are cut to their 72-pixel columns.
    const std::string wide = draw_truth_rows({"a"}, {{"abcdefghij", {1.0, 0.0}}, {"abcdefghijk", {1.0, 0.0}},
                                                     {"c", {1.0, 0.0}}, {"d", {1.0, 0.0}}},
                                             std::nullopt, "");
    // The ten- and eleven-letter names both shrink to the same "abcdef...", because the limit
    // comes from the column width; a one-letter name stays whole.
    EXPECT_EQ(count_of(wide, ">abcdef...</text>"), 2u);
    EXPECT_NE(wide.find(">c</text>"), std::string::npos);

    // Five variables: 4 x 8 cells of pitch 47.5 from x 120; the cell under 011 in row 01 is table row 11.
    std::vector<std::optional<double>> values(32);
    // Table row 11 is binary 01011. a b = 01 picks map row 1, and c d e = 011 is the third Gray
    // code column (000, 001, 011).
    values[11] = 7.0;
    const std::string map5 = draw_karnaugh_map({"a", "b", "c", "d", "e"}, values, 11, "");
    // The shaded cell sits at x 120 + 2 × 47.5 = 215 and y 74 + 47.5 = 121.5, and it is 45.5 wide,
    // 2 pixels less than the pitch. The ring lies 2 pixels outside it (213, 49.5).
    EXPECT_NE(map5.find("<rect class=\"qvp-s\" x=\"215.0\" y=\"121.5\" width=\"45.5\" height=\"45.5\"/>"),
              std::string::npos);
    EXPECT_NE(map5.find("<rect class=\"qvp-k\" x=\"213.0\" y=\"119.5\" width=\"49.5\" height=\"49.5\"/>"),
              std::string::npos);
    EXPECT_NE(map5.find(">c d e</text>"), std::string::npos);
    EXPECT_NE(map5.find(">a b</text>"), std::string::npos);
    // The vector starts with no values, so every cell but the one holding 7 is empty and 31 cells
    // get the plain fill.
    EXPECT_EQ(count_of(map5, "<rect class=\"qvp-f\""), 31u);
    std::vector<std::optional<double>> v64(64, 0.0);
    // Six variables make an 8 × 8 map of 28-pixel cells, here all zero, drawn at font size 12.
    const std::string map6 = draw_karnaugh_map({"a", "b", "c", "d", "e", "f"}, v64, std::nullopt, "");
    EXPECT_NE(map6.find("<rect class=\"qvp-b4\" x=\"190.0\" y=\"74.0\" width=\"28.0\" height=\"28.0\"/>"),
              std::string::npos);
    EXPECT_NE(map6.find("font-size=\"12\""), std::string::npos);
}

TEST(TruthDrawing, ValuesFitTheirBoxesAndReadOnThem) {
    // Large values: "1.001e+15" is wider than a 66-pixel row box and a
    // 28-pixel map cell; all values of a table then share one smaller size.
    std::vector<std::optional<double>> sixteen(16, 1.001e15);
    sixteen[3] = 0.0;
    sixteen[5] = std::nullopt;
    std::vector<std::optional<double>> sixty_four(64, 1.001e15);
    sixty_four[0] = -2.5;
    std::vector<std::optional<double>> thirty_two(32, 2.5);
    thirty_two[7] = 0.0;
    struct Case {
        const char* name;
        std::string body;
        std::string shown;  // drawn as a whole text
    };
    const std::vector<Case> cases = {
        {"rows of 4 variables", draw_truth_rows({"a", "b", "c", "d"}, {{"y", sixteen}}, 2, "Headline"), ">1.001e+15</text>"},
        {"rows of 1 variable, 4 columns",
         draw_truth_rows({"a"}, {{"p", {1e15, 2e-7}}, {"q", {-3.25, 0.0}}, {"r", {1, 0}}, {"s", {1, 1}}}, 0, ""),
         ">2e-07</text>"},
        {"map of 6 variables", draw_karnaugh_map({"a", "b", "c", "d", "e", "f"}, sixty_four, 9, "Headline"),
         ">1e+15</text>"},
        // Values that fit keep the style sheet's size; nonzero boxes are lightly shaded.
        {"map of 5 variables", draw_karnaugh_map({"a", "b", "c", "d", "e"}, thirty_two, 7, ""), ">2.5</text>"},
        // Names of wide letters are cut further than the character limit.
        {"long column names",
         draw_truth_rows({"duty", "junction_temperature"},
                         {{"WWWWWWWW", {1, 0, 1, 0}}, {"dead_time", {1, 0, 1, 0}}, {"WWWWWWWW", {1, 0, 1, 0}}},
                         std::nullopt, ""),
         ">duty</text>"},
    };
    // Each body is wrapped in a full page so that page_text_faults can measure its texts, and any
    // fault fails the case by name. The search for class exactly qvp-b, closing quote included so
    // that qvp-b4 does not match, checks that no box uses that class.
    for (const Case& c : cases) {
        std::vector<Figure> list;
        write_figure_page("", "t", list, DrawnFigure{"t", c.body, "c"});
        for (const std::string& fault : page_text_faults(list.at(0).svg)) ADD_FAILURE() << c.name << ": " << fault;
        EXPECT_NE(c.body.find(c.shown), std::string::npos) << c.name;
        EXPECT_EQ(c.body.find("<rect class=\"qvp-b\""), std::string::npos) << c.name;
    }
    // The fitting 5-variable map needs no inline style. The 6-variable map carries 64 font-size
    // styles, as many as it has cells.
    EXPECT_EQ(count_of(cases[3].body, "style="), 0u);
    EXPECT_EQ(count_of(cases[2].body, "style=\"font-size:"), 64u);
}

// y = a + 2b from an assignment text; z from a formula text: the capability
// itself reads the constants written into the text.
double truth_of(const std::string& s) { return s == "1" || s == "true" || s == "True" || s == "t" || s == "T" ? 1 : 0; }

// Built once on first call and shared by the tests below. Each entry pairs a capability's JSON
// description with the body that the solver runs.
const Model& model() {
    static const Model m = synthetic_model({
        {R"({"key": "t_assign", "primary": "y",
             "inputs": [{"symbol": "s", "kind": "number", "meaning": "assignment", "type": "text"}],
             "outputs": [{"symbol": "y", "kind": "number", "meaning": "weighted count"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             const std::string s = in_text(in, "s");
             std::optional<std::vector<AssignmentEntry>> e = read_assignment(s);
             if (!e) {
                 out.status = NativeStatus::Failed;
                 out.message = "not an assignment";
                 return;
             }
             // Each entry is weighted by its 1-based position: a=1, b=0 gives 1 × 1 + 2 × 0 = 1,
             // and the rows 00, 01, 10, 11 give 0, 2, 1, 3. Values that truth_of does not list,
             // such as f or F, count as 0.
             double y = 0;
             for (size_t i = 0; i < e->size(); ++i) {
                 y += static_cast<double>(i + 1) * truth_of(s.substr((*e)[i].value_start,
                                                                      (*e)[i].value_end - (*e)[i].value_start));
             }
             done(out, {out_f64("y", y)});
         }},
        // "p & q" with constants: true only when both constants are 1.
        {R"({"key": "t_formula", "primary": "holds",
             "inputs": [{"symbol": "f", "kind": "number", "meaning": "formula", "type": "text"}],
             "outputs": [{"symbol": "holds", "kind": "number", "meaning": "whether it holds"},
                         {"symbol": "model", "kind": "number", "meaning": "a satisfying assignment"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             // Only digits decide the answer: any 0 makes it false. A text without digits counts
             // as true when it contains p, and is answered with the fixed model p = true, q = 1.
             const std::string f = in_text(in, "f");
             bool all = true;
             bool any_digit = false;
             for (char c : f) {
                 if (c == '0') all = false;
                 if (c == '0' || c == '1') any_digit = true;
             }
             if (!any_digit) {
                 if (f.find('p') != std::string::npos) {
                     done(out, {out_json("holds", "true"), out_json("model", R"({"p": true, "q": 1})")});
                     return;
                 }
                 out.status = NativeStatus::Failed;
                 out.message = "cannot read";
                 return;
             }
             done(out, {out_json("holds", all ? "true" : "false"), out_json("model", R"({"p": true, "q": 1})")});
         }},
        // A Caesar shift by 13 and the length of a word.
        {R"({"key": "t_rot", "primary": "out",
             "inputs": [{"symbol": "text", "kind": "number", "meaning": "plain text", "type": "text"}],
             "outputs": [{"symbol": "out", "kind": "number", "meaning": "shifted text"},
                         {"symbol": "cells", "kind": "number", "meaning": "a table"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             // Shifts ASCII letters by 13 and leaves other characters alone. The cells output is a
             // fixed 3 × 2 matrix.
             std::string s = in_text(in, "text");
             for (char& c : s) {
                 if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
                 if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
             }
             done(out, {out_text("out", s), out_json("cells", "[[1, -2], [3, 4], [5, 6]]")});
         }},
        {R"({"key": "t_words", "primary": "n",
             "inputs": [{"symbol": "w", "kind": "number", "meaning": "word", "type": "text"},
                        {"symbol": "v", "kind": "number", "meaning": "second word", "type": "text", "required": false}],
             "outputs": [{"symbol": "n", "kind": "number", "meaning": "vowel count"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             double n = 0;
             // Counts lowercase vowels in w and v joined together; for "education" n = 5.
             for (char c : in_text(in, "w") + in_text(in, "v")) n += std::string_view("aeiou").find(c) != std::string_view::npos;
             done(out, {out_f64("n", n)});
         }},
    });
    return m;
}

TEST(TruthTable, AssignmentRowsSolvedByTheCapability) {
    // g_body_calls counts runs of capability bodies, so the difference is the number of solves
    // this plan made.
    const uint64_t before = g_body_calls.load();
    std::vector<Figure> figures = plan_with(model(), "t_assign", R"({"s": "a=1, b=0"})");
    ASSERT_FALSE(figures.empty());
    const Figure& f = figures[0];
    EXPECT_EQ(f.title, "Truth table: y for every value of a, b");
    // The four rows give 0, 2, 1, 3, hence 3 of 4 nonzero, and the entered a=1, b=0 gives y = 1.
    EXPECT_EQ(f.caption, "Weighted count for each of the 4 assignments of 0 and 1 to a, b, each computed with that "
                         "assignment as s and your other inputs as entered; 3 of 4 give a nonzero value. Ringed row: "
                         "your s (a=1, b=0) gives y = 1. Your inputs: s = a=1, b=0.");
    // Row 2 (a = 1, b = 0) is ringed: rows of 24 from y 124 under the header.
    EXPECT_NE(f.svg.find("<rect class=\"qvp-k\" x=\"150.0\" y=\"196.0\""), std::string::npos);
    // The first solve, then the three other rows; the text is not searched for numbers.
    EXPECT_EQ(g_body_calls.load() - before, 4u);

    // Five variables: a Karnaugh map; too few solves: nothing and no solve.
    figures = plan_with(model(), "t_assign", R"({"s": "a=T b=F c=f d=1 e=0"})");
    ASSERT_FALSE(figures.empty());
    EXPECT_NE(figures[0].caption.find("(cells ordered as a Karnaugh map)"), std::string::npos);
    const uint64_t mid = g_body_calls.load();
    // The last argument caps the solves. 20 is below the 32 rows that five variables need, so only
    // the first solve runs.
    figures = plan_with(model(), "t_assign", R"({"s": "a=T b=F c=f d=1 e=0"})", 20);
    EXPECT_EQ(g_body_calls.load() - mid, 1u);
}

TEST(TruthTable, FormulaColumnsAndTheRing) {
    // For "p & q" the capability holds only in the row where both constants are 1, hence 1 of 4.
    // Its model output, p true and q 1, picks the ringed row.
    std::vector<Figure> figures = plan_with(model(), "t_formula", R"({"f": "p & q"})");
    ASSERT_FALSE(figures.empty());
    EXPECT_EQ(figures[0].title, "Truth table of f over p, q");
    EXPECT_NE(figures[0].caption.find("Column f: the formula's value in that row; 1 of 4 rows make it true."),
              std::string::npos);
    EXPECT_NE(figures[0].caption.find(" Ringed: model (p = 1, q = 1)."), std::string::npos);
}

TEST(AnswerFigures, LetterShiftsMatrixCellsAndPrefixes) {
    FigureContext c;
    // The context is filled by hand from the form inputs, the request's inputs and the output rows
    // of one solve.
    c.form_inputs = build_form_inputs(model(), "t_rot");
    const auto hello = request_inputs(R"({"text": "HELLO WORLD"})");
    c.inputs = hello;
    c.rows = output_rows(model(), "t_rot", solve(model(), "t_rot", hello, std::nullopt));
    std::optional<DrawnFigure> shifts = draw_letter_shifts(c);
    ASSERT_TRUE(shifts);
    EXPECT_EQ(shifts->title, "How far each letter of text moves");
    // Each of the ten letters of HELLO WORLD moves by 13, and the blank is not counted.
    EXPECT_EQ(count_of(shifts->body, ">13</text>"), 10u);
    // H shifted by 13 is U, and the pair is drawn as HU.
    EXPECT_NE(shifts->body.find(">HU</text>"), std::string::npos);

    std::optional<DrawnFigure> cells = draw_matrix_cells(c);
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells->title, "The computed a table (3 x 2)");
    EXPECT_EQ(cells->caption, "Each cell is one entry of cells for your inputs (row by row; shade by size and sign).");
    // The matrix figure depends on the output's name: renamed to edges, the same 3 × 2 array draws
    // nothing.
    c.rows[1].name = "edges";
    EXPECT_FALSE(draw_matrix_cells(c));

    // Through the planner: both, the matrix cells first.
    std::vector<Figure> planned = plan_with(model(), "t_rot", R"({"text": "HELLO WORLD"})");
    ASSERT_EQ(planned.size(), 2u);
    EXPECT_EQ(planned[0].title, "The computed a table (3 x 2)");
    EXPECT_EQ(planned[1].title, "How far each letter of text moves");

    // Prefix lengths run from 1 to the full length in even steps, (10 − 1) / 3 = 3 apart for four
    // points. Asking for more points than letters gives every length, and one point gives only the
    // full length.
    EXPECT_EQ(prefix_lengths(10, 4), (std::vector<uint64_t>{1, 4, 7, 10}));
    EXPECT_EQ(prefix_lengths(3, 5), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(prefix_lengths(7, 1), (std::vector<uint64_t>{7}));

    std::vector<Figure> line = plan_with(model(), "t_words", R"({"w": "education"})");
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back().title, "Vowel count for growing prefixes of w");
    EXPECT_EQ(line.back().caption, "Vowel count for the first 1, 2, ... letters of w; the last point is your full "
                                   "input (n = 5). Your inputs: w = education.");
    // With the optional v also given, the figure covers the prefixes of both words.
    std::vector<Figure> grid = plan_with(model(), "t_words", R"({"w": "education", "v": "aurora"})");
    ASSERT_FALSE(grid.empty());
    EXPECT_EQ(grid.back().title, "Vowel count for the prefixes of w and v");
    // A text with digits is no letter text: no prefix figure, although its
    // prefixes would give a rising vowel count.
    for (const Figure& f : plan_with(model(), "t_words", R"({"w": "a2e2io"})")) {
        EXPECT_EQ(f.title.find("prefixes"), std::string::npos) << f.title;
    }
}

}  // namespace
