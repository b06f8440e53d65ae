// Genotype figures, roots in the complex plane and network graphs on
// synthetic capabilities, the planner's axes next to an edge list or of a
// matrix, and the kinds not reached elsewhere through the planner.
#include "figure_page_check.hpp"
#include "figures_fixture.hpp"
#include "figures_plan.hpp"
#include "figures_plots.hpp"
#include "num.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qv;
using namespace qv::figtest;

namespace {

size_t count_of(std::string_view s, std::string_view what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

bool has(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

size_t upper_count(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c >= 'A' && c <= 'Z';
    return n;
}

const Model& model() {
    static const Model m = synthetic_model({
        // Fitness from two genotypes; "AAbb" in q cannot be solved.
        {R"j({"key": "t_geno", "primary": "w",
             "inputs": [{"symbol": "p", "kind": "number", "meaning": "first parent", "type": "text"},
                        {"symbol": "q", "kind": "number", "meaning": "second parent", "type": "text"}],
             "outputs": [{"symbol": "w", "kind": "number", "meaning": "Fitness score (points)"}]})j",
         [](const CoercedInputs& in, NativeOutcome& out) {
             const std::string p = in_text(in, "p");
             const std::string q = in_text(in, "q");
             if (q == "AAbbCc") {
                 out.status = NativeStatus::Failed;
                 out.message = "no";
                 return;
             }
             done(out, {out_f64("w", static_cast<double>(upper_count(p) + 10 * upper_count(q)))});
         }},
        // The roots of s^2 + a s + b (complex as {"re", "im"}, real as plain
        // numbers), with a radius output when "unit" is 1; charges u units.
        {R"({"key": "t_roots", "primary": "sum",
             "inputs": [{"symbol": "a", "kind": "number", "meaning": "damping"},
                        {"symbol": "b", "kind": "number", "meaning": "stiffness"},
                        {"symbol": "unit", "kind": "number", "meaning": "unit", "required": false},
                        {"symbol": "u", "kind": "number", "meaning": "units", "required": false}],
             "outputs": [{"symbol": "z1", "kind": "number", "meaning": "first root"},
                         {"symbol": "z2", "kind": "number", "meaning": "second root"},
                         {"symbol": "sum", "kind": "number", "meaning": "sum of the roots"},
                         {"symbol": "radius", "kind": "number", "meaning": "largest size"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             if (!charge(in.count("u") ? static_cast<uint64_t>(in_number(in, "u")) : 1, out)) return;
             const double a = in_number(in, "a");
             const double b = in_number(in, "b");
             const double d = b - a * a / 4.0;
             std::vector<NativeOutput> outs;
             if (d > 0) {
                 const double im = std::sqrt(d);
                 outs.push_back(out_json("z1", R"({"re": )" + format_number(-a / 2, 17) + R"(, "im": )" +
                                                   format_number(im, 17) + "}"));
                 outs.push_back(out_json("z2", R"({"re": )" + format_number(-a / 2, 17) + R"(, "im": )" +
                                                   format_number(-im, 17) + "}"));
             } else {
                 outs.push_back(out_f64("z1", -a / 2 + std::sqrt(-d)));
                 outs.push_back(out_f64("z2", -a / 2 - std::sqrt(-d)));
             }
             outs.push_back(out_f64("sum", -a));
             if (in_number(in, "unit") == 1.0) outs.push_back(out_f64("radius", std::sqrt(b)));
             done(out, std::move(outs));
         }},
        // A network: the edges E, optional coordinates P, start nodes S, a
        // number k; answers the degree of each node and the nearest node.
        {R"({"key": "t_graph", "primary": "nearest",
             "inputs": [{"symbol": "E", "kind": "number", "meaning": "links", "type": "edges"},
                        {"symbol": "P", "kind": "number", "meaning": "node places", "type": "matrix", "required": false},
                        {"symbol": "S", "kind": "number", "meaning": "start nodes", "type": "text", "required": false},
                        {"symbol": "k", "kind": "number", "meaning": "hops", "required": false}],
             "outputs": [{"symbol": "degree", "kind": "number", "meaning": "degree"},
                         {"symbol": "nearest", "kind": "number", "meaning": "nearest node"},
                         {"symbol": "reach", "kind": "number", "meaning": "reach"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             const CoercedValue* e = in_value(in, "E");
             std::vector<std::string> nodes;
             std::vector<int> degree;
             for (const Edge& edge : e->edges) {
                 for (const std::string* name : {&edge.from_node, &edge.to_node}) {
                     auto it = std::find(nodes.begin(), nodes.end(), *name);
                     if (it == nodes.end()) {
                         nodes.push_back(*name);
                         degree.push_back(0);
                         it = nodes.end() - 1;
                     }
                     ++degree[static_cast<size_t>(it - nodes.begin())];
                 }
             }
             std::string list = "[";
             for (size_t i = 0; i < degree.size(); ++i) list += (i ? ", " : "") + std::to_string(degree[i]);
             done(out, {out_json("degree", list + "]"), out_text("nearest", e->edges.front().to_node),
                        out_f64("reach", in_number(in, "k") * 2)});
         }},
        // List outputs over a number.
        {R"({"key": "t_spectrum", "primary": "a",
             "inputs": [{"symbol": "x", "kind": "number", "meaning": "scale"}],
             "outputs": [{"symbol": "f", "kind": "number", "meaning": "frequencies"},
                         {"symbol": "a", "kind": "number", "meaning": "amplitudes"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             const double x = in_number(in, "x");
             done(out, {out_json("f", "[1, 2, 3, 4]"),
                        out_json("a", "[" + format_number(x, 17) + ", " + format_number(x / 2, 17) + ", " +
                                          format_number(x / 4, 17) + ", " + format_number(x / 8, 17) + "]")});
         }},
        // Each letter moved one place on.
        {R"({"key": "t_next", "primary": "out",
             "inputs": [{"symbol": "text", "kind": "number", "meaning": "plain text", "type": "text"}],
             "outputs": [{"symbol": "out", "kind": "number", "meaning": "moved text"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             std::string s = in_text(in, "text");
             for (char& c : s) {
                 if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 1) % 26);
             }
             done(out, {out_text("out", s)});
         }},
    });
    return m;
}

FigureContext context_for(std::string_view key, const std::vector<InputEntry>& inputs) {
    FigureContext c;
    c.form_inputs = build_form_inputs(model(), key);
    c.inputs = inputs;
    c.rows = output_rows(model(), key, solve(model(), key, inputs, std::nullopt));
    c.series = choose_series(c.rows, find_capability(model().procedures, key)->primary);
    return c;
}

// A plan whose first solve (at the user's inputs) is done.
FigurePlan plan_for(std::string_view key, const std::vector<InputEntry>& inputs, std::optional<uint64_t> budget) {
    static const std::optional<std::string> kNoTarget;
    FigurePlan plan = plan_start(model(), key, kNoTarget, budget, std::nullopt, frozen_now);
    EXPECT_TRUE(solve_sample_point(plan, inputs));
    return plan;
}

// A plan that has solved nothing yet.
FigurePlan bare_plan(std::string_view key) {
    static const std::optional<std::string> kNoTarget;
    return plan_start(model(), key, kNoTarget, std::nullopt, std::nullopt, frozen_now);
}

OutputRow row(std::string name, std::string_view json_value) {
    return OutputRow{std::move(name), "", "", json_parse(json_value).take()};
}

bool has_title(const std::vector<Figure>& figures, std::string_view title) {
    for (const Figure& f : figures) {
        if (f.title == title) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Genotypes
// ---------------------------------------------------------------------------

TEST(GenotypeFigures, BarsAndCellsOfTwoParents) {
    const auto inputs = request_inputs(R"({"p": " AaBb ", "q": "aabb"})");
    FigureContext c = context_for("t_geno", inputs);
    FigurePlan plan = plan_for("t_geno", inputs, std::nullopt);
    std::vector<DrawnFigure> figures = draw_genotype_figures(plan, c);
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(plan.solves_done, 1u + 4u + 8u);

    const DrawnFigure& bars = figures[0];
    EXPECT_EQ(bars.title, "Fitness score for each genotype of each gene of q");
    EXPECT_EQ(bars.caption, "Each bar: fitness score with one gene of q changed to the genotype under it, every other "
                            "gene and input as you entered them. Highlighted: your q = aabb, which gives w = 2.");
    for (const char* label : {">AA</text>", ">Aa</text>", ">aa</text>", ">BB</text>", ">Bb</text>", ">bb</text>"}) {
        EXPECT_TRUE(has(bars.body, label)) << label;
    }
    // The highlighted bars are the user's own pairs: aa (2) and bb (5).
    const std::string expected = draw_bars({"AA", "Aa", "aa", "BB", "Bb", "bb"},
                                           {BarSeries{"", {22.0, 12.0, 2.0, 22.0, 12.0, 2.0}}}, {2, 5},
                                           "Genotype of one gene of q", "Fitness score (points)", c.summary);
    EXPECT_EQ(bars.body, expected);

    const DrawnFigure& cells = figures[1];
    EXPECT_EQ(cells.title, "Fitness score for every genotype of the first gene of p and q");
    EXPECT_EQ(cells.caption, "Each cell: fitness score with the first gene of p (row) and of q (column) as labelled, "
                             "every other gene and input as you entered them (your p = AaBb, q = aabb; w = 2).");
    // Rows AA, Aa, aa of p (3, 2, 1 capitals with Bb), columns AA, Aa, aa of q.
    const std::vector<std::vector<double>> grid = {{23, 13, 3}, {22, 12, 2}, {21, 11, 1}};
    EXPECT_EQ(cells.body, draw_value_grid(grid, {"p AA", "p Aa", "p aa"}, {"q AA", "q Aa", "q aa"}, c.summary));

    // Through the planner: both figures, each page well formed.
    std::vector<Figure> planned = plan_with(model(), "t_geno", R"({"p": "AaBb", "q": "aabb"})");
    EXPECT_TRUE(has_title(planned, bars.title));
    EXPECT_TRUE(has_title(planned, cells.title));
}

TEST(GenotypeFigures, WhichInputsAreGenotypesAndTheBudget) {
    auto figures_of = [](const char* json, std::optional<uint64_t> budget, uint64_t* solves = nullptr) {
        const auto inputs = request_inputs(json);
        FigureContext c = context_for("t_geno", inputs);
        FigurePlan plan = plan_for("t_geno", inputs, budget);
        std::vector<DrawnFigure> out = draw_genotype_figures(plan, c);
        if (solves) *solves = plan.solves_done - 1;
        return out;
    };
    // Different genes, a single genotype, texts that are not genotypes.
    EXPECT_TRUE(figures_of(R"({"p": "AaBb", "q": "BbAa"})", std::nullopt).empty());
    for (const char* q : {"Ab", "A", "AaB", "Aa11", "\u00c4\u00e4", "AaBbCcDdEeFfGgHhIi"}) {
        const std::string json = std::string(R"({"p": "Aa", "q": ")") + q + "\"}";
        EXPECT_TRUE(figures_of(json.c_str(), std::nullopt).empty()) << q;
    }
    // aA keeps its order as the middle genotype.
    std::vector<DrawnFigure> mixed = figures_of(R"({"p": "Aa", "q": "aA"})", std::nullopt);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_TRUE(has(mixed[0].body, ">aA</text>"));
    EXPECT_TRUE(has(mixed[0].caption, "your q = aA, which gives w = 11."));

    // Too small a budget: no figure and not a single solve.
    uint64_t solves = 99;
    EXPECT_TRUE(figures_of(R"({"p": "AaBb", "q": "aabb"})", 4, &solves).empty());
    EXPECT_EQ(solves, 0u);
    // Eight left with five genes: the bars are skipped, the cells drawn.
    std::vector<DrawnFigure> cells_only = figures_of(R"({"p": "AaBbCcDdEe", "q": "aabbccddee"})", 9, &solves);
    ASSERT_EQ(cells_only.size(), 1u);
    EXPECT_TRUE(has(cells_only[0].title, "for every genotype of the first gene"));
    EXPECT_EQ(solves, 8u);
    // One gene whose changed genotypes fail: the bars hold the user's value only.
    std::vector<DrawnFigure> failing = figures_of(R"({"p": "AaBbCc", "q": "aabbCc"})", std::nullopt);
    ASSERT_EQ(failing.size(), 2u);
    EXPECT_EQ(count_of(failing[0].body, "<rect class=\"qvp-b"), 8u);
}

// ---------------------------------------------------------------------------
// Complex roots
// ---------------------------------------------------------------------------

TEST(ComplexRoots, MarksRangesAndTheUnitCircle) {
    FigurePlan plan = bare_plan("t_roots");
    FigureContext c;
    c.rows = {row("z1", R"({"re": -1, "im": 2})"), row("z2", R"({"re": -1, "im": -2})"), row("sum", "2")};
    std::optional<DrawnFigure> f = draw_complex_roots(plan, c, nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, "The roots in the complex plane");
    EXPECT_EQ(f->caption, "Your inputs give z1 = -1 + 2i, z2 = -1 - 2i.");
    EXPECT_EQ(count_of(f->body, "<path class=\"qvp-c"), 0u);
    // Vertical range -2.32 .. 2.32, horizontal centred on -0.5.
    const PlotAxis ax{-0.5 - 408 * 2.32 / 234, -0.5 + 408 * 2.32 / 234, 96, 504, false};
    const PlotAxis ay{-2.32, 2.32, 278, 44, false};
    const double px = plot_map(ax, -1);
    const double py1 = plot_map(ay, 2);
    const double py2 = plot_map(ay, -2);
    // The upper label stands a pixel inside the frame's top line.
    EXPECT_TRUE(has(f->body, "<circle class=\"qvp-m\" cx=\"" + fixed1(px) + "\" cy=\"" + fixed1(py1) +
                                 "\" r=\"6\"/><text class=\"qvp-mt\" x=\"" + fixed1(px + 9) + "\" y=\"" +
                                 "56.4\">z1 = -1 + 2i</text>"))
        << f->body;
    EXPECT_TRUE(has(f->body, "y=\"" + fixed1(py2 + 8) + "\">z2 = -1 - 2i</text>"));
    EXPECT_EQ(fixed1(py1), "60.1");

    // Five complex outputs: four shown. A radius output adds the unit circle;
    // a capital R does not.
    c.rows = {row("z1", R"({"re": 0.5, "im": 0})"), row("z2", R"({"re": 0, "im": 0.5})"),
              row("z3", R"({"re": "x", "im": 0})"), row("z4", R"({"re": 0.1, "im": 0.1})"),
              row("z5", R"({"re": 0.2, "im": 0.2})"), row("Radius", "1")};
    f = draw_complex_roots(plan, c, nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(count_of(f->body, "class=\"qvp-m\""), 3u);  // z3 has no mark
    EXPECT_FALSE(has(f->body, "z5"));
    EXPECT_FALSE(has(f->body, "stroke-dasharray"));
    c.rows.back().name = "radius";
    f = draw_complex_roots(plan, c, nullptr);
    ASSERT_TRUE(f);
    EXPECT_TRUE(has(f->body, "<circle class=\"qvp-c4\" stroke-dasharray=\"5 4\""));
    EXPECT_TRUE(has(f->caption, " Dashed: the unit circle."));

    c.rows = {row("sum", "2")};
    EXPECT_FALSE(draw_complex_roots(plan, c, nullptr));
    EXPECT_EQ(plan.solves_done, 0u);
}

TEST(ComplexRoots, PathsAsAnInputVaries) {
    // Through the planner: the sweep of a, then the roots tracing over a,
    // real at the ends of the range and complex in between.
    std::vector<Figure> figures = plan_with(model(), "t_roots", R"({"a": 2, "b": 5, "unit": 1})");
    const Figure* roots = nullptr;
    for (const Figure& f : figures) {
        if (has(f.title, "The roots in the complex plane")) roots = &f;
    }
    ASSERT_TRUE(roots);
    EXPECT_TRUE(has(roots->title, " varies")) << roots->title;
    EXPECT_TRUE(has(roots->caption, "Your inputs give z1 = -1 + 2i, z2 = -1 - 2i. The lines trace each root as "));
    EXPECT_TRUE(has(roots->caption, " (the other inputs as entered). Dashed: the unit circle."));
    EXPECT_EQ(count_of(roots->svg, "<path class=\"qvp-c\""), 1u);
    EXPECT_EQ(count_of(roots->svg, "<path class=\"qvp-c2\""), 1u);

    // Every sample stopped at its work limit: no paths, the marks stay.
    const auto inputs = request_inputs(R"({"a": 2, "b": 5, "u": 1000000})");
    FigureContext c = context_for("t_roots", inputs);
    InputAxis axis;
    axis.name = "b";
    axis.meaning = "stiffness";
    axis.value = 5;
    static const std::optional<std::string> kNoTarget;
    FigurePlan plan = plan_start(model(), "t_roots", kNoTarget, std::nullopt, std::nullopt, frozen_now);
    ASSERT_TRUE(solve_sample_point(plan, request_inputs(R"({"a": 2, "b": 5})")));
    std::optional<DrawnFigure> f = draw_complex_roots(plan, c, &axis);
    ASSERT_TRUE(f);
    EXPECT_EQ(count_of(f->body, "<path"), 0u);
    EXPECT_EQ(count_of(f->body, "class=\"qvp-m\""), 2u);
    EXPECT_TRUE(has(f->caption, " The lines trace each root as b runs from "));
    EXPECT_TRUE(plan.cut_short);
    EXPECT_GT(plan.solves_done, 1u);
}

// ---------------------------------------------------------------------------
// Network graph
// ---------------------------------------------------------------------------

std::optional<DrawnFigure> graph_of(const char* json, std::vector<OutputRow>* rows = nullptr) {
    static std::vector<std::vector<InputEntry>> keep;  // the context borrows the inputs
    keep.push_back(request_inputs(json));
    FigureContext c = context_for("t_graph", keep.back());
    if (rows) c.rows = *rows;
    FigurePlan plan = bare_plan("t_graph");
    return draw_network_graph(plan, c);
}

TEST(NetworkGraph, TriangleWeightsAndTheCaption) {
    std::optional<DrawnFigure> f = graph_of(R"({"E": "A-B, B-C, C-A"})");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, "The network of E (3 nodes, 3 edges)");
    EXPECT_EQ(f->caption, "The 3 edges as given, drawn with the nodes on a circle. Filled: nodes named by the answer "
                          "(B). Under each node: its degree.");
    EXPECT_TRUE(has(f->body, "<line class=\"qvp-k\" x1=\"300.0\" y1=\"56.0\" x2=\"418.0\" y2=\"219.5\"/>"));
    EXPECT_TRUE(has(f->body, "<line class=\"qvp-k\" x1=\"182.0\" y1=\"219.5\" x2=\"300.0\" y2=\"56.0\"/>"));
    // The name stands beside its node, outward from the middle (here above
    // it), off the node's fill; the value under the node.
    EXPECT_TRUE(has(f->body, "<circle class=\"qvp-d4\" cx=\"300.0\" cy=\"56.0\" r=\"13\"/><text class=\"qvp-bt\" "
                             "x=\"300.0\" y=\"37.4\" text-anchor=\"middle\">A</text><text class=\"qvp-vt\" "
                             "x=\"300.0\" y=\"84.0\" text-anchor=\"middle\">2</text>")) << f->body;
    EXPECT_TRUE(has(f->body, "<circle class=\"qvp-d\" cx=\"418.0\" cy=\"219.5\" r=\"13\"/>"));

    f = graph_of(R"({"E": "A-B 1, B-C 2, C-A 3"})");
    ASSERT_TRUE(f);
    EXPECT_TRUE(has(f->caption, "The 3 edges as given (weights written on them), drawn with the nodes on a circle."));
    EXPECT_TRUE(has(f->body, "y2=\"219.5\"/><text class=\"qvp-vt\" x=\"363.0\" y=\"133.8\" "
                             "text-anchor=\"middle\">1</text>"));

    // 31 weighted edges: no weights drawn, so the caption does not speak of them.
    std::string chain;
    for (int i = 0; i < 31; ++i) chain += (i ? ", n" : "n") + std::to_string(i) + "-n" + std::to_string(i + 1) + " 2";
    std::vector<OutputRow> none;
    f = graph_of(("{\"E\": \"" + chain + "\"}").c_str(), &none);
    ASSERT_TRUE(f);
    EXPECT_EQ(count_of(f->body, "class=\"qvp-vt\" x"), 0u);
    EXPECT_TRUE(has(f->caption, "The 31 edges as given, drawn with the nodes on a circle."));
    EXPECT_TRUE(has(f->body, " r=\"9\"/>"));
    // 33 nodes, or 61 edges: no figure.
    f = graph_of(("{\"E\": \"" + chain + ", n31-n32 2\"}").c_str());
    EXPECT_FALSE(f);
    std::string many = "A-B";
    for (int i = 1; i < 61; ++i) many += ", A-B";
    EXPECT_FALSE(graph_of(("{\"E\": \"" + many + "\"}").c_str()));
}

TEST(NetworkGraph, NodesLabelsRingsAndFilledNodes) {
    // 16 nodes: radius 13, ring 18.0; 'Junction' shows as 'J...'.
    std::string star = "Junction-x1";
    for (int i = 2; i <= 15; ++i) star += ", Junction-x" + std::to_string(i);
    std::optional<DrawnFigure> f = graph_of(("{\"E\": \"" + star + "\", \"S\": \"x3; x4\"}").c_str());
    ASSERT_TRUE(f);
    EXPECT_TRUE(has(f->body, "text-anchor=\"middle\">J...</text>"));
    EXPECT_EQ(count_of(f->body, " r=\"18.0\"/>"), 2u);
    EXPECT_TRUE(has(f->caption, " Ringed: nodes named in the inputs (x3, x4)."));

    // Rings need fewer pieces than nodes.
    f = graph_of(R"({"E": "B-C, C-D, D-E", "S": "B, C"})");
    ASSERT_TRUE(f);
    EXPECT_TRUE(has(f->caption, "Ringed: nodes named in the inputs (B, C)."));
    f = graph_of(R"({"E": "B-C", "S": "B, C"})");
    ASSERT_TRUE(f);
    EXPECT_FALSE(has(f->caption, "Ringed"));

    // Lists of node names fill nodes only when shorter than the node list.
    std::vector<OutputRow> rows = {row("path", R"(["A", "B"])")};
    f = graph_of(R"({"E": "A-B, B-C"})", &rows);
    ASSERT_TRUE(f);
    EXPECT_TRUE(has(f->caption, " Filled: nodes named by the answer (A, B)."));
    f = graph_of(R"({"E": "A-B"})", &rows);
    ASSERT_TRUE(f);
    EXPECT_FALSE(has(f->caption, "Filled"));
    // Node indices as numbers are node texts, not values under the nodes.
    rows = {row("degree", "[2, 0, 1]")};
    f = graph_of(R"({"E": "0-1, 1-2"})", &rows);
    ASSERT_TRUE(f);
    EXPECT_FALSE(has(f->caption, "Under each node"));
    // Computed edges; a malformed edge output draws nothing.
    rows = {row("edges", R"([["A", "B"], ["B", 3]])")};
    FigureContext c;
    c.rows = rows;
    FigurePlan plan = bare_plan("t_graph");
    f = draw_network_graph(plan, c);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, "The computed edges as a graph");
    EXPECT_TRUE(has(f->body, ">3</text>"));
    c.rows = {row("edges", R"([["A", "B"], ["B"]])")};
    EXPECT_FALSE(draw_network_graph(plan, c));
}

TEST(NetworkGraph, CoordinatesFromAMatrix) {
    std::optional<DrawnFigure> f = graph_of(R"({"E": "0-1, 1-2", "P": [[0, 0], [1, 0], [2, 0]]})");
    ASSERT_TRUE(f);
    EXPECT_TRUE(has(f->caption, "The 2 edges as given, drawn at the given coordinates."));
    EXPECT_TRUE(has(f->body, "<line class=\"qvp-k\" x1=\"199.1\" y1=\"161.0\" x2=\"300.0\" y2=\"161.0\"/>"));
    EXPECT_TRUE(has(f->body, "x1=\"300.0\" y1=\"161.0\" x2=\"400.9\" y2=\"161.0\""));
    // All at one point: the ranges widen, every node in the middle.
    for (const char* places : {"[[2, 3], [2, 3], [2, 3]]", "[[0, 0], [0, 0], [0, 0]]"}) {
        f = graph_of((std::string(R"({"E": "0-1, 1-2", "P": )") + places + "}").c_str());
        ASSERT_TRUE(f);
        EXPECT_EQ(count_of(f->body, "cx=\"300.0\" cy=\"161.0\""), 3u) << places;
    }
    // A node that is no row index keeps the ellipse.
    f = graph_of(R"({"E": "0-1, 1-x", "P": [[0, 0], [1, 0], [2, 0]]})");
    ASSERT_TRUE(f);
    EXPECT_TRUE(has(f->caption, "drawn with the nodes on a circle."));
}

// ---------------------------------------------------------------------------
// Mark labels, node names, values and weights at the page edge
// ---------------------------------------------------------------------------

// The figure written as its one page, every text and coordinate fault of
// the page reported under the case's name.
std::string checked_page(const char* name, const DrawnFigure& figure) {
    std::vector<Figure> list;
    write_figure_page("", "t", list, figure);
    if (list.size() != 1u) {
        ADD_FAILURE() << name << ": " << list.size() << " pages";
        return "";
    }
    for (const std::string& fault : page_text_faults(list[0].svg)) ADD_FAILURE() << name << ": " << fault;
    return list[0].svg;
}

TEST(PageEdge, RootLabelsAndNetworkTextsStayOnThePage) {
    struct Case {
        const char* name;
        std::optional<DrawnFigure> figure;
        std::vector<std::string> shown;  // each drawn as the end of a text
    };
    auto roots = [](std::vector<OutputRow> rows) {
        FigurePlan plan = bare_plan("t_roots");
        FigureContext c;
        c.rows = std::move(rows);
        return draw_complex_roots(plan, c, nullptr);
    };
    const std::string long_name = "root_of_the_characteristic_polynomial_with_the_largest_real_part";
    // Nodes as far right and left as the layout puts them (the coordinates'
    // extent spans the middle half of the plot; the circle of nodes reaches
    // x 163.75 and 436.25), with the widest values and weights.
    std::vector<OutputRow> values = {row("degree", "[-1234567, -2345678, -3456789]")};
    std::vector<OutputRow> wide = {row("degree", "[-1.234e+300, -1.234e-300, -5.678e+300, -5.678e-300]")};
    const char* right_edge = R"({"E": "0000-0001 -123456, 0001-0002 -234567", "P": [[0, 0], [1, 0], [1, 1]]})";
    const std::vector<Case> cases = {
        // A root at the right of the plot: its label ends left of the mark.
        {"root label", roots({row("z1", R"({"re": 123456.7, "im": -98765.4})")}),
         {">z1 = 1.235e+05 - 9.877e+04i"}},
        // Too long for either side: the name is cut, the value kept.
        {"long root name", roots({row(long_name, R"({"re": 123456.7, "im": -98765.4})")}),
         {" = 1.235e+05 - 9.877e+04i"}},
        {"root label at the left", roots({row("z1", R"({"re": -123456.7, "im": -98765.4})")}),
         {">z1 = -1.235e+05 - 9.877e+04i"}},
        {"nodes at the given coordinates", graph_of(right_edge, &values),
         {">0000", ">0001", ">0002", ">-1.23e+06", ">-2.35e+06", ">-3.46e+06", ">-1.235e+05", ">-2.346e+05"}},
        {"nodes on the circle",
         graph_of(R"({"E": "A-WWWW -1.234e+300, WWWW-B -1.234e-300, B-MMMM -5.678e+300, MMMM-A -5.678e-300"})", &wide),
         {">WWWW", ">MMMM", ">-1.23e+300", ">-1.23e-300", ">-1.234e+300", ">-1.234e-300"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.figure) << c.name;
        const std::string svg = checked_page(c.name, *c.figure);
        for (const std::string& text : c.shown) EXPECT_TRUE(has(svg, text + "</text>")) << c.name << ": " << text;
    }
    // The cut name leaves the y tick labels clear.
    EXPECT_TRUE(has(cases[1].figure->body, "text-anchor=\"end\">root... = 1.235e+05")) << cases[1].figure->body;
    // A label that fits right of its mark starts there; one that does not
    // ends left of it.
    EXPECT_TRUE(has(cases[0].figure->body, "<text class=\"qvp-mt\" x=\"391.9\" y=\"233.7\" text-anchor=\"end\">z1"))
        << cases[0].figure->body;
    EXPECT_TRUE(has(cases[2].figure->body, "<text class=\"qvp-mt\" x=\"208.1\" y=\"233.7\">z1"))
        << cases[2].figure->body;
}

// Roots and node places at the ends of the doubles, where the spans and the
// differences of the data overflow: every coordinate a number, and the marks
// and nodes where the ranges put them (the same as for the data divided by
// a power of two, the ends held within the doubles).
TEST(NetworkGraph, NamesReadableAndClearOfEachOtherAndOfTheValues) {
    // Names beside their nodes on the card, never on a node's fill; with 17
    // or more nodes (radius 9) names and values still keep apart, and a
    // text with no clear place is left out.
    std::string ring20;
    for (int i = 0; i < 20; ++i) ring20 += (i ? ", node" : "node") + std::to_string(i) + "-node" + std::to_string((i + 1) % 20);
    std::string values20 = "[";
    for (int i = 0; i < 20; ++i) values20 += (i ? ", " : "") + std::to_string(1000 + 37 * i) + ".5";
    std::vector<OutputRow> degree20 = {row("degree", values20 + "]")};
    std::string star32 = "hub-n1";
    for (int i = 2; i <= 31; ++i) star32 += ", hub-n" + std::to_string(i);
    std::vector<OutputRow> filled = {row("nearest", R"("B")"), row("degree", "[2, 2, 2]")};
    struct Case {
        const char* name;
        std::optional<DrawnFigure> figure;
        size_t names;   // how many node names are written
        size_t values;  // how many values and weights
    };
    const std::vector<Case> cases = {
        {"triangle", graph_of(R"({"E": "A-B, B-C, C-A"})", &filled), 3, 3},
        // Five values and nine degrees find no clear place.
        {"ring of 20 with values", graph_of(("{\"E\": \"" + ring20 + "\"}").c_str(), &degree20), 20, 15},
        {"star of 32", graph_of(("{\"E\": \"" + star32 + "\", \"S\": \"n3 n4\"}").c_str()), 32, 23},
        {"complete graph of 5 with weights",
         graph_of(R"({"E": "A-B 1.5, A-C 2.25, A-D 3.125, A-E 4.5, B-C 5.75, B-D 6.5, B-E 7.25, C-D 8.5, C-E 9.75, D-E 10.5"})"),
         5, 15},
        {"nodes close together", graph_of(R"({"E": "0-1, 1-2, 2-3", "P": [[0, 0], [0.01, 0], [10, 10], [10, 10.02]]})"), 4,
         0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.figure) << c.name;
        checked_page(c.name, *c.figure);
        EXPECT_EQ(count_of(c.figure->body, "<text class=\"qvp-bt\""), c.names) << c.name;
        EXPECT_EQ(count_of(c.figure->body, "<text class=\"qvp-vt\""), c.values) << c.name;
    }
}

TEST(PageEdge, RootsAndNodesWhoseSpansOverflow) {
    auto roots = [](std::vector<OutputRow> rows) {
        FigurePlan plan = bare_plan("t_roots");
        FigureContext c;
        c.rows = std::move(rows);
        return draw_complex_roots(plan, c, nullptr);
    };
    auto places = [](const char* matrix) {
        return graph_of((std::string(R"({"E": "0-1, 1-2", "P": )") + matrix + "}").c_str());
    };
    struct Case {
        const char* name;
        std::optional<DrawnFigure> figure;
        std::vector<const char*> at;  // the marks' or nodes' centres, in order
    };
    const std::vector<Case> cases = {
        // Both ranges 1.16 times 2e308 wide (across held at +-DBL_MAX).
        {"roots at +-1e308", roots({row("z1", R"({"re": 1e308, "im": 1e308})"), row("z2", R"({"re": -1e308, "im": -1e308})")}),
         {"413.5\" cy=\"60.1", "186.5\" cy=\"261.9"}},
        {"roots at +-1e308 across only", roots({row("z1", R"({"re": 1e308, "im": 0})"), row("z2", R"({"re": -1e308, "im": 1})")}),
         {"413.5\" cy=\"161.0", "186.5\" cy=\"161.0"}},
        // Both ranges held at +-DBL_MAX: the roots in opposite corners.
        {"roots at the largest doubles",
         roots({row("z1", R"({"re": 1.7976931348623157e308, "im": -1.7976931348623157e308})"),
                row("z2", R"({"re": -1.7976931348623157e308, "im": 1.7976931348623157e308})"), row("radius", "1")}),
         {"504.0\" cy=\"278.0", "96.0\" cy=\"44.0"}},
        // A span of 1e306 whose 408 / 234 times overflows.
        {"roots 1e306 apart", roots({row("z1", R"({"re": 1e306, "im": 0})")}), {"400.9\" cy=\"161.0"}},
        {"nodes at +-1e308", places("[[1e308, 1e308], [-1e308, -1e308], [0, 0]]"),
         {"413.5\" cy=\"60.1", "186.5\" cy=\"261.9", "300.0\" cy=\"161.0"}},
        {"nodes at +-1e308 across only", places("[[1e308, 0], [-1e308, 0], [0, 1]]"),
         {"413.5\" cy=\"161.0", "186.5\" cy=\"161.0", "300.0\" cy=\"161.0"}},
        // One point whose centre overflows: the ranges open around it.
        {"nodes at one far point", places("[[1e308, -1e308], [1e308, -1e308], [1e308, -1e308]]"),
         {"300.0\" cy=\"161.0", "300.0\" cy=\"161.0", "300.0\" cy=\"161.0"}},
        {"nodes 1e306 apart", places("[[0, 0], [1e306, 0], [0, 1]]"),
         {"199.1\" cy=\"161.0", "400.9\" cy=\"161.0", "199.1\" cy=\"161.0"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.figure) << c.name;
        checked_page(c.name, *c.figure);
        std::vector<std::string> centres;
        const std::string& body = c.figure->body;
        for (size_t at = body.find("<circle class=\"qvp-"); at != std::string::npos;
             at = body.find("<circle class=\"qvp-", at + 1)) {
            const size_t cx = body.find(" cx=\"", at) + 5;
            if (body.compare(at, 21, "<circle class=\"qvp-m\"") == 0 || body.compare(at, 20, "<circle class=\"qvp-d") == 0) {
                centres.push_back(body.substr(cx, body.find("\" r=", cx) - cx));
            }
        }
        EXPECT_EQ(centres, std::vector<std::string>(c.at.begin(), c.at.end())) << c.name;
    }
    // Data whose arithmetic overflows to no number is left out: the roots of
    // s^2 + a s + b are infinite here, and the pages are still whole.
    for (const Figure& f : plan_with(model(), "t_roots", R"({"a": 3e154, "b": 1})")) {
        for (const std::string& fault : page_text_faults(f.svg)) ADD_FAILURE() << f.title << ": " << fault;
    }
}

// ---------------------------------------------------------------------------
// The planner's axes next to an edge list and of a matrix
// ---------------------------------------------------------------------------

TEST(FigureAxes, NodeNumbersAreNoAxesAndMatrixCellsAreTheLastGroup) {
    auto axes_of = [](const char* json) {
        const auto inputs = request_inputs(json);
        return build_input_axes(context_for("t_graph", inputs), 400);
    };
    // k = 2 names node 2 of the edge list: not an axis; k = 5 is one.
    std::vector<InputAxis> axes = axes_of(R"({"E": "1-2, 2-3", "k": 2})");
    for (const InputAxis& a : axes) EXPECT_NE(a.name, "k");
    axes = axes_of(R"({"E": "1-2, 2-3", "k": 5})");
    ASSERT_EQ(axes.size(), 1u);
    EXPECT_EQ(axes[0].name, "k");

    // With no number the cells of the matrix are the axes: the first four.
    axes = axes_of(R"({"E": "0-1, 1-2", "P": "[[0, 0.5], [1, 0], [2, 0]]"})");
    ASSERT_EQ(axes.size(), 4u);
    EXPECT_EQ(axes[0].meaning, "node places, row 1 column 1");
    EXPECT_EQ(axes[1].meaning, "node places, row 1 column 2");
    EXPECT_EQ(axes[3].meaning, "node places, row 2 column 2");
    ASSERT_TRUE(axes[1].element);
    EXPECT_TRUE(axes[1].element->matrix);
    EXPECT_EQ(axes[1].element->row_length, 2u);
    EXPECT_EQ(axes[1].value, 0.5);
    EXPECT_EQ(axes[1].element->base, (std::vector<double>{0, 0.5, 1, 0, 2, 0}));
}

// ---------------------------------------------------------------------------
// Kinds through the planner
// ---------------------------------------------------------------------------

TEST(PlannedKinds, NetworkListEntriesAndLetterShifts) {
    std::vector<Figure> graph = plan_with(model(), "t_graph", R"({"E": "A-B 1, B-C 2, C-A 3"})");
    ASSERT_FALSE(graph.empty());
    EXPECT_EQ(graph[0].title, "The network of E (3 nodes, 3 edges)");

    std::vector<Figure> lists = plan_with(model(), "t_spectrum", R"({"x": 1})");
    EXPECT_TRUE(has_title(lists, "Amplitudes against frequencies"));

    const auto inputs = request_inputs(R"({"text": "abc"})");
    FigureContext c = context_for("t_next", inputs);
    std::optional<DrawnFigure> shifts = draw_letter_shifts(c);
    ASSERT_TRUE(shifts);
    EXPECT_EQ(count_of(shifts->body, "text-anchor=\"middle\">1</text>"), 3u);
    std::vector<Figure> planned = plan_with(model(), "t_next", R"({"text": "abc"})");
    EXPECT_TRUE(has_title(planned, shifts->title));
}

}  // namespace
