// The figure-makers that solve or read inputs, on synthetic capabilities:
// choice figures, heat maps, points and vectors in the plane, and the
// planner's use of them.
#include "figure_page_check.hpp"
#include "figures_fixture.hpp"
#include "figures_plan.hpp"
#include "figures_plots.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace qv;
using namespace qv::figtest;

namespace {

// Counts matches, overlaps included, because each search restarts one past the previous hit: "aaa"
// holds "aa" twice. An empty `what` matches at every position, so it gives the length plus one.
size_t count_of(std::string_view s, std::string_view what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// Built once, as a function-local static, and shared by every test. Each entry pairs a capability
// description in JSON with a native solver that fills the outcome.
const Model& model() {
    static const Model m = synthetic_model({
        // y = k(mode) x, with a boolean doubling it; mode "bad" is refused.
        {R"({"key": "t_choice", "primary": "y",
             "inputs": [{"symbol": "mode", "kind": "number", "meaning": "the mode", "type": "choice",
                         "choices": ["a", "b", "bad", "c"]},
                        {"symbol": "twice", "kind": "number", "meaning": "doubling", "type": "boolean", "required": false},
                        {"symbol": "x", "kind": "power", "meaning": "input power"}],
             "outputs": [{"symbol": "y", "kind": "power", "meaning": "output power"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             // "bad" is a listed choice that the solver refuses, so a figure over the choices has
             // one word with no answer.
             const std::string mode = in_text(in, "mode");
             if (mode == "bad") {
                 out.status = NativeStatus::Failed;
                 out.message = "no such mode here";
                 return;
             }
             // Any mode other than "a" or "b" gets 3. With x = 10 W and twice set, a, b and c give
             // 20, 40 and 60, the values the choice figure's caption expects.
             const double k = mode == "a" ? 1.0 : mode == "b" ? 2.0 : 3.0;
             // "twice" is optional, so an absent value counts as no doubling (f = 1).
             const CoercedValue* twice = in_value(in, "twice");
             const double f = twice && twice->flag ? 2.0 : 1.0;
             done(out, {out_f64("y", k * f * in_number(in, "x"))});
         }},
        // Same value for every word.
        {R"({"key": "t_flat_choice", "primary": "y",
             "inputs": [{"symbol": "mode", "kind": "number", "meaning": "the mode", "type": "choice",
                         "choices": ["a", "b", "c"]},
                        {"symbol": "x", "kind": "power", "meaning": "input power"}],
             "outputs": [{"symbol": "y", "kind": "power", "meaning": "output power"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) { done(out, {out_f64("y", in_number(in, "x"))}); }},
        // A word over two inputs: "low" or "high", or a word per cell when "words" is 5.
        {R"({"key": "t_map", "primary": "s",
             "inputs": [{"symbol": "x", "kind": "number", "meaning": "across"},
                        {"symbol": "y", "kind": "number", "meaning": "up"},
                        {"symbol": "words", "kind": "number", "meaning": "words", "required": false}],
             "outputs": [{"symbol": "s", "kind": "number", "meaning": "sum"},
                         {"symbol": "state", "kind": "number", "meaning": "low or high"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             const double x = in_number(in, "x");
             const double y = in_number(in, "y");
             // At the test's inputs x = 1, y = 1, the sum is 2, which is not above 2, so the word
             // is "low", as the heat-map caption expects.
             std::string word = x + y > 2.0 ? "high" : "low";
             // When "words" is 5, the word depends only on x: x = 1 gives floor(4) % 5 = 4, so
             // "w4". Across the map x then yields up to five different words.
             if (in_number(in, "words") == 5.0) word = "w" + std::to_string(static_cast<int>(std::floor(x * 4)) % 5);
             done(out, {out_f64("s", x + y), out_text("state", word)});
         }},
        // Points: a matrix input X with labels from the answer, w and b for a line, q a star.
        {R"({"key": "t_points", "primary": "score",
             "inputs": [{"symbol": "X", "kind": "number", "meaning": "points", "type": "matrix"},
                        {"symbol": "w", "kind": "number", "meaning": "weights", "type": "vector", "required": false},
                        {"symbol": "b", "kind": "length", "meaning": "offset", "required": false},
                        {"symbol": "q", "kind": "number", "meaning": "query", "type": "vector", "required": false},
                        {"symbol": "S", "kind": "number", "meaning": "support", "type": "matrix", "required": false}],
             "outputs": [{"symbol": "score", "kind": "number", "meaning": "score"},
                         {"symbol": "labels", "kind": "number", "meaning": "labels"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             // Each row of X must have at least two columns, since the loop reads column 1. A
             // missing X gives an empty label list and a score of 0.
             const CoercedValue* x = in_value(in, "X");
             std::string labels = "[";
             double score = 0.0;
             for (size_t i = 0; x && i < x->matrix.size(); ++i) {
                 labels += i ? ", " : "";
                 // Column 1 above 0.5 labels a row "b", otherwise "a". For X = [[0, 0], [1, 1],
                 // [2, 0]] this gives a, b, a, so two points in one colour and one in the other.
                 labels += x->matrix[i][1] > 0.5 ? "\"b\"" : "\"a\"";
                 score += x->matrix[i][0];
             }
             done(out, {out_f64("score", score), out_json("labels", labels + "]")});
         }},
        // Vectors: F1 and F2 in newtons-like units (here W) from an input vector v.
        {R"({"key": "t_vectors", "primary": "F1",
             "inputs": [{"symbol": "v", "kind": "power", "meaning": "input vector", "type": "vector"},
                        {"symbol": "m", "kind": "current", "meaning": "other vector", "type": "vector", "required": false},
                        {"symbol": "unit2", "kind": "number", "meaning": "unit of F2", "required": false}],
             "outputs": [{"symbol": "F1", "kind": "power", "meaning": "first force"},
                         {"symbol": "F2", "kind": "power", "meaning": "second force"},
                         {"symbol": "F3", "kind": "current", "meaning": "third"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             // A present v must hold at least two entries. A missing v gives (0, 0). F1 echoes v,
             // while F3 has the current kind, a unit unlike v's power.
             const CoercedValue* v = in_value(in, "v");
             const double a = v ? v->vector[0] : 0.0;
             const double b = v ? v->vector[1] : 0.0;
             done(out, {out_json("F1", "[" + std::to_string(a) + ", " + std::to_string(b) + "]"),
                        out_json("F2", "[1, 0]"), out_json("F3", "[2, 2]")});
         }},
        // An object output and numbers of several units.
        {R"({"key": "t_dict", "primary": "P",
             "inputs": [{"symbol": "n", "kind": "number", "meaning": "count", "type": "integer"}],
             "outputs": [{"symbol": "P", "kind": "power", "meaning": "power"},
                         {"symbol": "parts", "kind": "power", "meaning": "power of each part"}]})",
         [](const CoercedInputs&, NativeOutcome& out) {
             // "parts" mixes two numbers with a text entry, so a bar figure over it can show only
             // h1 and h3.
             done(out, {out_f64("P", 3.0), out_json("parts", R"({"h1": 1, "h3": 0.3, "note": "x"})")});
         }},
    });
    return m;
}

// Exact, case-sensitive title match over every figure; returns false on an empty list.
bool has_title(const std::vector<Figure>& figures, std::string_view title) {
    for (const Figure& f : figures) {
        if (f.title == title) return true;
    }
    return false;
}

// Solves the capability once to get the answer rows, then picks series around the capability's
// primary output. `key` must name a capability in the model, because the lookup result is
// dereferenced without a check.
FigureContext context_for(std::string_view key, const std::vector<InputEntry>& inputs) {
    FigureContext c;
    c.form_inputs = build_form_inputs(model(), key);
    c.inputs = inputs;
    c.rows = output_rows(model(), key, solve(model(), key, inputs, std::nullopt));
    c.series = choose_series(c.rows, find_capability(model().procedures, key)->primary);
    return c;
}

// The sample solve counts toward the plan, so solves_done is 1 on return. The budget, when given,
// must leave room for it.
FigurePlan plan_for(std::string_view key, const std::vector<InputEntry>& inputs, std::optional<uint64_t> budget) {
    static const std::optional<std::string> kNoTarget;
    FigurePlan plan = plan_start(model(), key, kNoTarget, budget, std::nullopt, frozen_now);
    EXPECT_TRUE(solve_sample_point(plan, inputs));
    return plan;
}

TEST(ChoiceFigure, WordsBooleansAndRefusedWords) {
    const auto inputs = request_inputs(R"({"mode": " B ", "twice": true, "x": "10 W"})");
    FigureContext c = context_for("t_choice", inputs);
    FigurePlan plan = plan_for("t_choice", inputs, std::nullopt);
    // The mode sweep solves a, bad and c afresh but reuses the sample answer for b. That makes
    // solves_done 1 + 3 = 4.
    std::optional<DrawnFigure> by_mode = draw_choice_figure(plan, c, 0, c.form_inputs[0]);
    ASSERT_TRUE(by_mode);
    EXPECT_EQ(by_mode->title, "Output power for each choice of the mode");
    EXPECT_EQ(by_mode->caption, "Output power for every choice of mode, every other input as you entered it "
                                "(highlighted: your choice). a: 20; b: 40; bad: no answer; c: 60.");
    // Exactly one highlighted mark, for the entered choice " B ", which the caption reports as b.
    EXPECT_EQ(count_of(by_mode->body, "class=\"qvp-b\""), 1u);  // b, not solved again
    EXPECT_EQ(plan.solves_done, 4u);

    // A boolean given as JSON true matches "true": one solve, for "false".
    std::optional<DrawnFigure> by_flag = draw_choice_figure(plan, c, 1, c.form_inputs[1]);
    ASSERT_TRUE(by_flag);
    EXPECT_EQ(plan.solves_done, 5u);
    EXPECT_NE(by_flag->caption.find("true: 40; false: 20."), std::string::npos);

    const auto flat_inputs = request_inputs(R"({"mode": "a", "x": "10 W"})");
    FigureContext flat = context_for("t_flat_choice", flat_inputs);
    FigurePlan flat_plan = plan_for("t_flat_choice", flat_inputs, std::nullopt);
    // Every word gives the same answer here, so a figure over them would show nothing and none is
    // drawn.
    EXPECT_FALSE(draw_choice_figure(flat_plan, flat, 0, flat.form_inputs[0]));

    // Through the planner the choice figure comes second, after the sweep.
    std::vector<Figure> figures = plan_with(model(), "t_choice", R"({"mode": "b", "x": "10 W"})");
    ASSERT_GE(figures.size(), 2u);
    EXPECT_EQ(figures[1].title, "Output power for each choice of the mode");
    // With the choice figure declined, the planner leaves only its first figure.
    EXPECT_TRUE(plan_with(model(), "t_flat_choice", R"({"mode": "b", "x": "10 W"})").size() == 1);
}

TEST(HeatMap, SidesFromTheRemainingBudgetAndAtMostFourWords) {
    const auto inputs = request_inputs(R"({"x": 1, "y": 1})");
    FigureContext c = context_for("t_map", inputs);
    // y starts as a copy of x, so both axes share the value 1 and the category output "state" that
    // the map shades by.
    InputAxis x;
    x.name = "x";
    x.meaning = "across";
    x.value = 1;
    x.category_output = "state";
    InputAxis y = x;
    y.name = "y";
    y.meaning = "up";
    struct Row {
        uint64_t remaining;
        const char* grid;
    };
    // Each row pairs the remaining budget with the grid size the caption must name. 24 yields no
    // map and no solves beyond the sample, 25 yields 5 x 5, and larger budgets yield larger grids.
    for (const Row& r : {Row{24, nullptr}, Row{25, " 5 x 5 "}, Row{100, " 7 x 7 "}, Row{202, " 11 x 11 "}}) {
        // The extra one pays for the sample solve made in plan_for, so `remaining` is what the map
        // itself may spend.
        FigurePlan plan = plan_for("t_map", inputs, r.remaining + 1);
        std::optional<DrawnFigure> map = draw_heat_map(plan, c, x, y);
        if (!r.grid) {
            EXPECT_FALSE(map);
            EXPECT_EQ(plan.solves_done, 1u);
            continue;
        }
        ASSERT_TRUE(map) << r.remaining;
        EXPECT_NE(map->caption.find(r.grid), std::string::npos) << map->caption;
        EXPECT_EQ(map->title, "Low or high over x and y");
        EXPECT_NE(map->caption.find("the ring marks your inputs, which give low. Blank cells admit no answer."),
                  std::string::npos);
        // A single ring marks the entered point (1, 1).
        EXPECT_EQ(count_of(map->body, "<circle class=\"qvp-k\""), 1u);
    }
    const auto five_words = request_inputs(R"({"x": 1, "y": 1, "words": 5})");
    FigureContext c5 = context_for("t_map", five_words);
    FigurePlan plan5 = plan_for("t_map", five_words, std::nullopt);
    // With "words" at 5, the cells can hold more different words than the map accepts, so no map
    // is drawn.
    EXPECT_FALSE(draw_heat_map(plan5, c5, x, y));

    // Through the planner: the map follows the sweep of the best input.
    std::vector<Figure> figures = plan_with(model(), "t_map", R"({"x": 1, "y": 1})");
    ASSERT_GE(figures.size(), 2u);
    // The first figure is the sweep, shaded by the same low or high category the map uses.
    EXPECT_NE(figures[0].caption.find(" Shaded by low or high: "), std::string::npos);
    EXPECT_EQ(figures[1].title, "Low or high over x and y");
}

TEST(PlaneFigure, PointsWithLabelsLineStarAndSquares) {
    // The plane figure reads only the solved context, so no plan or budget is involved.
    auto figure_of = [](const char* inputs_json) {
        const auto inputs = request_inputs(inputs_json);
        return draw_points_in_plane(context_for("t_points", inputs));
    };
    std::optional<DrawnFigure> f = figure_of(R"({"X": [[0, 0], [1, 1], [2, 0]]})");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, "The points of X in the plane");
    EXPECT_EQ(f->caption, "The 3 rows of X as points (first column across, second up), coloured by labels.");
    // Labels a, b, a give two dots of one class and one of the other, and each label appears in
    // the legend.
    EXPECT_EQ(count_of(f->body, "<circle class=\"qvp-d\""), 2u);
    EXPECT_EQ(count_of(f->body, "<circle class=\"qvp-d2\""), 1u);
    EXPECT_NE(f->body.find(">labels a</text>"), std::string::npos);
    EXPECT_NE(f->body.find(">labels b</text>"), std::string::npos);

    f = figure_of(R"({"X": [[0, 0], [1, 1], [2, 0]], "w": [1, -1], "b": "0.5 m", "q": [3, 4],
                      "S": [[0, 1], [1, 0]]})");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->caption, "The 3 rows of X as points (first column across, second up), coloured by labels. "
                          "Squares: S (2 points). Star: q = (3, 4). Line: where w.x + b = 0.");
    // One dashed separating line from w and b, one square per row of S, and one star path for q.
    EXPECT_EQ(count_of(f->body, "stroke-dasharray=\"6 4\""), 1u);
    EXPECT_EQ(count_of(f->body, "<rect class=\"qvp-k\""), 2u);
    EXPECT_EQ(count_of(f->body, "<path class=\"qvp-m\""), 1u);

    // w = (0, 0) draws no line, and the sentence stays; b = '1/2' gives no line.
    f = figure_of(R"({"X": [[0, 0], [1, 1], [2, 0]], "w": [0, 0], "b": "0.5"})");
    ASSERT_TRUE(f);
    EXPECT_EQ(count_of(f->body, "stroke-dasharray"), 0u);
    EXPECT_NE(f->caption.find(" Line: where w.x + b = 0."), std::string::npos);
    // A 2 x 2 matrix is no point set (and no vectors come from this answer).
    EXPECT_FALSE(figure_of(R"({"X": [[0, 0], [1, 1]]})"));

    // Through the planner.
    EXPECT_TRUE(has_title(plan_with(model(), "t_points", R"({"X": [[0, 0], [1, 1], [2, 0]]})"),
                          "The points of X in the plane"));
}

TEST(PlaneFigure, VectorsOfOneUnit) {
    auto figure_of = [](const char* inputs_json) {
        const auto inputs = request_inputs(inputs_json);
        return draw_points_in_plane(context_for("t_vectors", inputs));
    };
    // F1 echoes v, F2 is the fixed (1, 0), and F3 carries another unit, so its name must not
    // appear anywhere in the body.
    std::optional<DrawnFigure> f = figure_of(R"({"v": [3, 4]})");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, "The vectors in the plane");
    EXPECT_EQ(f->caption, "Each vector drawn from the origin: v = (3, 4), F1 = (3, 4), F2 = (1, 0) "
                          "(answers drawn bold).");
    EXPECT_NE(f->body.find("<line class=\"qvp-c4\""), std::string::npos);   // the input vector
    EXPECT_NE(f->body.find("<line class=\"qvp-c2\""), std::string::npos);   // F1 at position 1
    EXPECT_EQ(f->body.find("F3"), std::string::npos);                        // another unit
    // v and F1 end at one tip: their labels stand one above the other, and
    // each tip's label stays inside the plot frame, whatever the tip.
    for (const char* v : {R"({"v": [3, 4]})", R"({"v": [1000, 1]})", R"({"v": [-0.001, 1000]})"}) {
        std::optional<DrawnFigure> tips = figure_of(v);
        ASSERT_TRUE(tips) << v;
        std::vector<Figure> list;
        // Rendering into a full page gives the SVG that page_text_faults checks. Each fault it
        // finds is reported as its own failure.
        write_figure_page("", "t", list, *tips);
        for (const std::string& fault : page_text_faults(list.at(0).svg)) ADD_FAILURE() << v << ": " << fault;
        // Three bold labels, one per vector listed in the caption: v, F1 and F2.
        EXPECT_EQ(count_of(tips->body, "<text class=\"qvp-bt\""), 3u) << v;
    }
    // The input of another unit is left out and zero vectors are not drawn:
    // F2 alone is too few.
    EXPECT_FALSE(figure_of(R"({"v": [0, 0], "m": [5, 5]})"));

    EXPECT_TRUE(has_title(plan_with(model(), "t_vectors", R"({"v": [3, 4]})"), "The vectors in the plane"));
}

TEST(PlannerFallbacks, DictBarsAndSideBySide) {
    // The only answer worth drawing is the object output, so the planner falls back to one bar
    // figure. Its caption lists the numeric parts and leaves out "note".
    std::vector<Figure> figures = plan_with(model(), "t_dict", R"({"n": 3})");
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].title, "The computed power of each part");
    EXPECT_EQ(figures[0].caption, "Power of each part for your inputs: h1 1, h3 0.3. Your inputs: n = 3.");
}

}  // namespace
