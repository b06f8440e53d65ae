// Figure planning on synthetic capabilities: the budget and sample solving,
// sample values, the choice of outputs and inputs, the sweep, and the texts
// of a planned figure.
#include "figures_fixture.hpp"
#include "figures_plan.hpp"
#include "figures_plots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv;
using namespace qv::figtest;

namespace {

// Tests figure planning against a synthetic model whose capabilities are small native bodies: a
// cost-charging square, one that throws, one that fails, a two-output power law, a sum, an integer
// count, one that answers only at x = 2, and one with twelve numbers plus a text and a vector
// input. Most tests call started() to open a plan and spend its first solve at the user's inputs.
// They then drive solve_sample_point, build_input_axes, probe_axes or draw_sweep on that plan and
// check its counters. Other tests go end to end through plan_with or plan_figures and check
// titles, captions, slugs and SVG text. kNoLimit is what work_cells.work_limit must read whenever
// no solve is running.
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// y = x squared, charging `u` units (default 100); slow (ten million units)
// when x lies strictly between `slow_lo` and `slow_hi`.
void body_cost(const CoercedInputs& in, NativeOutcome& out) {
    const double x = in_number(in, "x");
    const double u = in.count("u") ? in_number(in, "u") : 100.0;
    // The defaults put slow_lo above slow_hi, so when neither is given no x passes both
    // comparisons and the solve is never slow.
    const double slow_lo = in.count("slow_lo") ? in_number(in, "slow_lo") : 1e300;
    const double slow_hi = in.count("slow_hi") ? in_number(in, "slow_hi") : -1e300;
    const bool slow = x > slow_lo && x < slow_hi;
    // The charge is either the slow ten million units or u. When charge returns false, the body
    // stops without reporting y.
    if (!charge(slow ? 10000000 : static_cast<uint64_t>(u), out)) return;
    done(out, {out_f64("y", x * x)});
}

const Model& model() {
    // The function-local static builds the model once, on the first call; each entry pairs a
    // capability's JSON description with the native body that answers it.
    static const Model m = synthetic_model({
        {R"({"key": "t_cost", "primary": "y",
             "inputs": [{"symbol": "x", "kind": "length", "meaning": "distance"},
                        {"symbol": "u", "kind": "number", "meaning": "units", "required": false},
                        {"symbol": "slow_lo", "kind": "number", "meaning": "slow from", "required": false},
                        {"symbol": "slow_hi", "kind": "number", "meaning": "slow to", "required": false}],
             "outputs": [{"symbol": "y", "kind": "power", "meaning": "computed power"}]})",
         body_cost},
        {R"({"key": "t_throw", "primary": "y", "inputs": [{"symbol": "x", "kind": "number", "meaning": "x"}],
             "outputs": [{"symbol": "y", "kind": "number", "meaning": "y"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             // Only x = 1 answers. The throwing test opens its plan at x = 1 and then asks for x =
             // 2 to make a sample solve throw.
             if (in_number(in, "x") != 1.0) throw std::runtime_error("defect");
             done(out, {out_f64("y", 1.0)});
         }},
        {R"({"key": "t_fail", "primary": "y", "inputs": [{"symbol": "x", "kind": "number", "meaning": "x"}],
             "outputs": [{"symbol": "y", "kind": "number", "meaning": "y"}]})",
         [](const CoercedInputs&, NativeOutcome& out) {
             // Fails whatever the inputs, so planning has no answer to build on and yields no
             // figures.
             out.status = NativeStatus::Failed;
             out.message = "no";
         }},
        {R"({"key": "t_power", "primary": "P",
             "inputs": [{"symbol": "V", "kind": "voltage", "meaning": "supply voltage"},
                        {"symbol": "R", "kind": "resistance", "meaning": "load resistance"}],
             "outputs": [{"symbol": "P", "kind": "power", "meaning": "power in the load"},
                         {"symbol": "I", "kind": "current", "meaning": "load current"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             const double v = in_number(in, "V");
             const double r = in_number(in, "R");
             // Charges before answering. At V = 12 V and R = 4 ohm this gives P = 144 / 4 = 36 and
             // I = 3, the values the summary test looks for.
             if (!charge(200, out)) return;
             done(out, {out_f64("P", v * v / r), out_f64("I", v / r)});
         }},
        {R"({"key": "t_sum", "primary": "y",
             "inputs": [{"symbol": "a", "kind": "number", "meaning": "first"},
                        {"symbol": "b", "kind": "number", "meaning": "second"},
                        {"symbol": "z", "kind": "number", "meaning": "unused", "required": false}],
             "outputs": [{"symbol": "y", "kind": "number", "meaning": "the sum"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             // z is never read, so varying it cannot change y; probing is expected to drop it.
             done(out, {out_f64("y", in_number(in, "a") + in_number(in, "b"))});
         }},
        {R"({"key": "t_count", "primary": "y",
             "inputs": [{"symbol": "n", "kind": "number", "meaning": "count", "type": "integer"},
                        {"symbol": "x", "kind": "number", "meaning": "x", "required": false}],
             "outputs": [{"symbol": "y", "kind": "power", "meaning": "y"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             // With n = 20 and x = 1 this gives y = 41; n is declared integer, so its axis takes
             // whole values.
             done(out, {out_f64("y", 2 * in_number(in, "n") + in_number(in, "x"))});
         }},
        {R"({"key": "t_only_two", "primary": "y", "inputs": [{"symbol": "x", "kind": "number", "meaning": "x"}],
             "outputs": [{"symbol": "y", "kind": "number", "meaning": "y"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             const double x = in_number(in, "x");
             // Every x but 2 fails, so a sweep around 2 gets an answer only at the user's own
             // point.
             if (x != 2.0) {
                 out.status = NativeStatus::Failed;
                 out.message = "out of range";
                 return;
             }
             done(out, {out_f64("y", x * 3)});
         }},
        {R"({"key": "t_many", "primary": "y",
             "inputs": [{"symbol": "x1", "kind": "number", "meaning": "a1"}, {"symbol": "x2", "kind": "number", "meaning": "a2"},
                        {"symbol": "x3", "kind": "number", "meaning": "a3"}, {"symbol": "x4", "kind": "number", "meaning": "a4"},
                        {"symbol": "x5", "kind": "number", "meaning": "a5"}, {"symbol": "x6", "kind": "number", "meaning": "a6"},
                        {"symbol": "x7", "kind": "number", "meaning": "a7"}, {"symbol": "x8", "kind": "number", "meaning": "a8"},
                        {"symbol": "x9", "kind": "number", "meaning": "a9", "required": false}, {"symbol": "x10", "kind": "number", "meaning": "a10", "required": false},
                        {"symbol": "x11", "kind": "number", "meaning": "a11", "required": false}, {"symbol": "x12", "kind": "number", "meaning": "a12", "required": false},
                        {"symbol": "note", "kind": "number", "meaning": "a note", "type": "text", "required": false},
                        {"symbol": "v", "kind": "number", "meaning": "weights", "type": "vector", "required": false}],
             "outputs": [{"symbol": "y", "kind": "power", "meaning": "total"}]})",
         [](const CoercedInputs& in, NativeOutcome& out) {
             double y = 0.0;
             // Each x_i is weighted by i, so the inputs move y by different amounts; note is never
             // read.
             for (int i = 1; i <= 12; ++i) y += i * in_number(in, "x" + std::to_string(i));
             // The vector's entries are added only when in_value returns one.
             if (const CoercedValue* v = in_value(in, "v")) {
                 for (double w : v->vector) y += w;
             }
             done(out, {out_f64("y", y)});
         }},
    });
    return m;
}

// A plan whose first solve at the given inputs is done.
FigurePlan started(const std::vector<InputEntry>& inputs, std::string_view key, std::optional<uint64_t> budget,
                   std::optional<double> ms = std::nullopt, FigureClock clock = frozen_now) {
    // A static empty optional passes no target to plan_start.
    static const std::optional<std::string> kNoTarget;
    FigurePlan plan = plan_start(model(), key, kNoTarget, budget, ms, std::move(clock));
    // EXPECT rather than ASSERT: a failed first solve is reported, but the plan is still returned
    // to the caller.
    EXPECT_TRUE(solve_sample_point(plan, inputs));
    return plan;
}

// A budget of 0 still allows the user's own solve (max_solves 1) and no sample after it. A budget
// of 1000 is capped at 400 solves, which is also what no budget gives.
TEST(FigureBudget, CountCap) {
    const auto in = request_inputs(R"({"x": "2 m"})");
    FigurePlan zero = started(in, "t_cost", 0);
    EXPECT_EQ(zero.max_solves, 1u);
    EXPECT_EQ(remaining_sample_solves(zero), 0u);
    EXPECT_FALSE(solve_sample_point(zero, in));
    EXPECT_EQ(zero.solves_done, 1u);

    FigurePlan big = started(in, "t_cost", 1000);
    // Each pass spends one solve at the same inputs until the plan refuses.
    while (solve_sample_point(big, in)) {
    }
    EXPECT_EQ(big.solves_done, 400u);
    EXPECT_EQ(remaining_sample_solves(big), 0u);
    EXPECT_EQ(started(in, "t_cost", std::nullopt).max_solves, 400u);
}

TEST(FigureBudget, CostAllowanceAndTheWorkLimitOfEachSolve) {
    // A first solve of 1500 units counts as 2000.
    FigurePlan cheap = started(request_inputs(R"({"x": "2 m", "u": 1500})"), "t_cost", std::nullopt);
    EXPECT_EQ(cheap.cost_per_solve, 2000u);
    EXPECT_EQ(cheap.work_spent, 2000u);

    // ms = 450 and a cost of 10000: the allowance is one solve.
    FigurePlan tight = started(request_inputs(R"({"x": "2 m", "u": 10000})"), "t_cost", std::nullopt, 450.0);
    EXPECT_FALSE(solve_sample_point(tight, request_inputs(R"({"x": "3 m"})")));
    EXPECT_EQ(tight.solves_done, 1u);

    // A solve past its limit (max(3000, 1 200 000 / 8) units) is cut short;
    // the thread's limit is back to none afterwards.
    FigurePlan plan = started(request_inputs(R"({"x": "2 m"})"), "t_cost", std::nullopt);
    // The second solve asks for 1 000 000 units. With the limit of 150 000, it is cut short, and
    // work_spent grows by the limit plus at most two units.
    const uint64_t before = plan.work_spent;
    EXPECT_FALSE(solve_sample_point(plan, request_inputs(R"({"x": "2 m", "u": 1000000})")));
    EXPECT_TRUE(plan.cut_short);
    EXPECT_EQ(plan.solves_done, 2u);
    EXPECT_GE(plan.work_spent - before, 150000u);
    EXPECT_LE(plan.work_spent - before, 150002u);
    // Once the solve returns, the thread's cell holds kNoLimit again and carries no hit flag.
    EXPECT_EQ(work_cells.work_limit, kNoLimit);
    EXPECT_FALSE(work_cells.work_limit_hit);
    // A solve that finishes clears cut_short again.
    EXPECT_TRUE(solve_sample_point(plan, request_inputs(R"({"x": "2 m"})")));
    EXPECT_FALSE(plan.cut_short);

    // A solve that throws (a defect) still gives the thread its limit back.
    FigurePlan throwing = started(request_inputs(R"({"x": 1})"), "t_throw", std::nullopt);
    EXPECT_ANY_THROW(solve_sample_point(throwing, request_inputs(R"({"x": 2})")));
    EXPECT_EQ(work_cells.work_limit, kNoLimit);
}

TEST(FigureBudget, TheClockRefusesAfter250msAndEstimatesByTime) {
    // StepClock moves only when told to, so the elapsed time seen by the plan is exact.
    StepClock clock;
    const auto in = request_inputs(R"({"x": "2 m"})");
    FigurePlan plan = started(in, "t_cost", std::nullopt, std::nullopt, clock.clock());
    clock.advance_us(50000);
    EXPECT_TRUE(solve_sample_point(plan, in));
    clock.advance_us(50000);
    // Two solves in 100 ms: 50 ms each, 150 ms left.
    EXPECT_EQ(remaining_sample_solves(plan), 3u);
    // Elapsed time is now 249.999 ms, just under the 250 ms cut-off, so one more solve runs. The
    // next microsecond reaches 250 ms and plan_budget_stop turns true.
    clock.advance_us(149999);
    EXPECT_TRUE(solve_sample_point(plan, in));
    clock.advance_us(1);
    EXPECT_TRUE(plan_budget_stop(plan));
    EXPECT_FALSE(solve_sample_point(plan, in));
    EXPECT_EQ(plan.solves_done, 3u);
    EXPECT_EQ(remaining_sample_solves(plan), 0u);
}

TEST(FigureSamples, SampleInputs) {
    // make_sample_inputs keeps the entries in this order: a, v, n, s. The indexes below pick the
    // entry that the axis rewrote.
    const auto inputs = request_inputs(R"({"a": "1", "v": [1, 2, 3], "n": 4, "s": "ab 12 cd"})");
    InputAxis vec;
    vec.name = "v";
    // Entry 1 of the list 1, 2, 3 set to 5 is written back as 1.0, 5.0, 3.0.
    vec.element = AxisElement{1, {1, 2, 3}, false, 0};
    EXPECT_EQ(make_sample_inputs(inputs, vec, 5)[1].value.text, "1.0, 5.0, 3.0");
    InputAxis mat;
    mat.name = "v";
    // The fourth entry is set to 0.5, and the values come back as rows of two joined by a
    // semicolon.
    mat.element = AxisElement{3, {1, 2, 3, 4}, true, 2};
    EXPECT_EQ(make_sample_inputs(inputs, mat, 0.5)[1].value.text, "1.0 2.0; 3.0 0.5");
    InputAxis n;
    n.name = "n";
    n.integer = true;
    // Integer axes round half away from zero (2.5 to 3, -2.5 to -3). NaN gives 0, and 1e300 is
    // clamped to the largest int64.
    EXPECT_EQ(make_sample_inputs(inputs, n, 2.5)[2].value.text, "3");
    EXPECT_EQ(make_sample_inputs(inputs, n, -2.5)[2].value.text, "-3");
    EXPECT_EQ(make_sample_inputs(inputs, n, std::nan(""))[2].value.text, "0");
    EXPECT_EQ(make_sample_inputs(inputs, n, 1e300)[2].value.text, "9223372036854775807");
    InputAxis span;
    span.name = "s";
    // The span from 3 to 5 covers the "12" in the text, so only those characters are replaced by
    // 7.
    span.text_span = TextSpan{"ab 12 cd", 3, 5};
    EXPECT_EQ(make_sample_inputs(inputs, span, 7)[3].value.text, "ab 7 cd");
    InputAxis unit;
    unit.name = "a";
    unit.unit = "V";
    // A unit turns the value into text with the unit appended; the untouched entries keep the form
    // they were entered in.
    const auto made = make_sample_inputs(inputs, unit, 1e-5);
    EXPECT_EQ(made[0].value.text, "1e-05 V");
    EXPECT_EQ(made[0].value.form, InputForm::Text);
    EXPECT_EQ(made[2].value.form, InputForm::Integer);  // the others as entered
}

TEST(FigureSamples, RangesAndValues) {
    struct Row {
        const char* what;
        InputAxis axis;
        uint64_t n;
        std::vector<double> values;
    };
    auto axis = [](double v) {
        InputAxis a;
        a.value = v;
        return a;
    };
    auto with = [](InputAxis a, auto f) {
        f(a);
        return a;
    };
    // Each row gives an axis, a count n and the exact values expected. For 2 with n = 4, the
    // points 0.5, 1.5, 2.5, 3.5 are one apart and the value 2 is sorted in among them. An upper
    // bound below the value is ignored, and an integer lower bound above it keeps the value ahead
    // of the range.
    const Row rows[] = {
        {"real 2", axis(2), 4, {0.5, 1.5, 2, 2.5, 3.5}},
        {"lower 1", with(axis(2), [](InputAxis& a) { a.lower = 1; }), 2, {1, 2, 3.5}},
        {"zero", axis(0), 3, {-1, 0, 1}},
        {"symmetric 0", with(axis(0), [](InputAxis& a) { a.symmetric = true; }), 3, {-3, 0, 3}},
        {"symmetric -5", with(axis(-5), [](InputAxis& a) { a.symmetric = true; }), 2, {-15, -5, 5}},
        {"integer 3", with(axis(3), [](InputAxis& a) { a.integer = true; }), 10, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"integer 50", with(axis(50), [](InputAxis& a) { a.integer = true; }), 10,
         {30, 35, 40, 45, 50, 55, 60, 65, 70}},
        {"step 0.5", with(axis(2), [](InputAxis& a) { a.step = 0.5; }), 10,
         {-0.5, 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5}},
        {"values kept", with(axis(2), [](InputAxis& a) { a.values = std::vector<double>{3, 1, 2}; }), 3, {3, 1, 2}},
        {"values sorted in", with(axis(5), [](InputAxis& a) { a.values = std::vector<double>{3, 1, 2}; }), 3,
         {1, 2, 3, 5}},
        {"upper below", with(axis(2), [](InputAxis& a) { a.upper = 0.4; }), 2, {0.5, 1.5, 2}},
        {"integer lower above", with(axis(2), [](InputAxis& a) {
             a.integer = true;
             a.lower = 8;
         }), 5, {2, 8, 9, 10, 11, 12}},
    };
    for (const Row& r : rows) EXPECT_EQ(sample_values(r.axis, r.n), r.values) << r.what;
    InputAxis log = axis(100);
    log.log_scale = true;
    // On a log scale the four points are 10^1, 10^(5/3), 10^(7/3) and 10^3, even steps in the
    // exponent, with 100 sorted in between.
    const std::vector<double> got = sample_values(log, 4);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_DOUBLE_EQ(got[0], 10);
    EXPECT_NEAR(got[1], 46.4159, 1e-4);
    EXPECT_EQ(got[2], 100);
    EXPECT_NEAR(got[3], 215.443, 1e-3);
    EXPECT_DOUBLE_EQ(got[4], 1000);
}

TEST(FigureChoice, SeriesOfOutputs) {
    // Each spec is a name and "value unit" text, split at the first space into the row's number
    // and unit.
    auto rows = [](std::vector<std::pair<const char*, const char*>> spec) {
        std::vector<OutputRow> out;
        for (auto [name, unit_value] : spec) {
            std::string s = unit_value;
            const size_t at = s.find(' ');
            out.push_back(OutputRow{name, s.substr(at + 1), "", json_number_text(s.substr(0, at))});
        }
        return out;
    };
    auto names = [](const std::vector<OutputRef>& refs) {
        std::string out;
        // Names are joined with a trailing space; a list element shows its index after '#'.
        for (const OutputRef& r : refs) out += r.name + (r.index ? "#" + std::to_string(*r.index) : "") + " ";
        return out;
    };
    EXPECT_EQ(names(choose_series(rows({{"P", "4.2 W"}, {"I", "0.35 A"}}), "P")), "P ");
    EXPECT_EQ(names(choose_series(rows({{"P1", "100 W"}, {"P2", "2 W"}}), "P1")), "P1 ");
    EXPECT_EQ(names(choose_series(rows({{"P1", "100 W"}, {"P2", "5 W"}}), "P1")), "P1 P2 ");
    EXPECT_EQ(names(choose_series(rows({{"a", "1 1"}, {"b", "1 1"}}), "a")), "a ");
    EXPECT_EQ(names(choose_series(rows({{"a", "1 W"}, {"b", "2 W"}, {"c", "3 W"}, {"d", "4 W"}}), "zz")), "a b c ");
    std::vector<OutputRow> lists = {{"L", "A", "", json_parse("[1, 2, 3, 4, 5]").take()},
                                    {"M", "A", "", json_parse("[1, \"x\"]").take()}};
    // M holds a non-number and is skipped. L's five numbers give four series, L#0 to L#3; with
    // seven numbers, no series is chosen.
    EXPECT_EQ(names(choose_series(lists, "M")), "L#0 L#1 L#2 L#3 ");
    lists[0].value = json_parse("[1, 2, 3, 4, 5, 6, 7]").take();
    EXPECT_EQ(names(choose_series(lists, "M")), "");
}

// Form inputs come from the model and entries from the caller; rows and series are left for the
// caller to fill.
FigureContext context_of(std::string_view key, const std::vector<InputEntry>& inputs) {
    FigureContext c;
    c.form_inputs = build_form_inputs(model(), key);
    c.inputs = inputs;
    return c;
}

TEST(FigureChoice, InputAxes) {
    const auto twelve = request_inputs(
        R"({"x1": 1, "x2": 2, "x3": 3, "x4": 4, "x5": 5, "x6": 6, "x7": 7, "x8": 8, "x9": 9, "x10": 10,
            "x11": 11, "x12": 12, "note": "ABC 12 and 3.5", "v": "1, 2"})");
    // With 400 solves, twelve numbers give ten axes, ending at x10. With 35 solves only three
    // remain.
    std::vector<InputAxis> axes = build_input_axes(context_of("t_many", twelve), 400);
    ASSERT_EQ(axes.size(), 10u);
    EXPECT_EQ(axes[9].name, "x10");
    EXPECT_EQ(build_input_axes(context_of("t_many", twelve), 35).size(), 3u);

    // Here x1, one number from note and the two entries of v become axes, while w, which t_many
    // does not declare, gives none.
    const auto few = request_inputs(R"({"x1": "2.5", "note": "ABC 12 and 3.5", "v": "1, 2", "w": [1, 2]})");
    axes = build_input_axes(context_of("t_many", few), 400);
    ASSERT_EQ(axes.size(), 4u);
    EXPECT_EQ(axes[1].meaning, "the number 12 in note (ABC 12 and 3.5)");
    EXPECT_EQ(axes[1].value, 12);
    EXPECT_TRUE(axes[1].integer);
    ASSERT_TRUE(axes[1].text_span);
    // The 12 starts at character 4 of "ABC 12 and 3.5", and only that number of the note becomes
    // an axis.
    EXPECT_EQ(axes[1].text_span->start, 4u);
    EXPECT_EQ(axes[2].meaning, "weights, entry 1");
    EXPECT_EQ(axes[3].meaning, "weights, entry 2");
    EXPECT_EQ(axes[3].value, 2);
}

TEST(FigureChoice, ProbingDropsInputsThatChangeNothingAndKeepsTheOrderOfEqualScores) {
    const auto inputs = request_inputs(R"({"a": 1, "b": 1, "z": 0})");
    // End to end, z is dropped and a keeps its place before b.
    std::vector<Figure> figures = plan_with(model(), "t_sum", R"({"a": 1, "b": 1, "z": 0})");
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].title, "The sum as first varies");
    EXPECT_EQ(figures[1].title, "The sum as second varies");

    // Only nine solves left: no probing, the first input alone with score 1.
    FigurePlan plan = started(inputs, "t_sum", 10);
    FigureContext c = context_of("t_sum", inputs);
    // The rows come from a separate solve, so the plan's count stays at its first solve.
    c.rows = output_rows(model(), "t_sum", solve(model(), "t_sum", inputs, std::nullopt));
    c.series = choose_series(c.rows, "y");
    std::vector<InputAxis> axes = build_input_axes(c, remaining_sample_solves(plan));
    ASSERT_EQ(axes.size(), 1u);
    probe_axes(plan, c, axes);
    ASSERT_EQ(axes.size(), 1u);
    // With too few solves left to probe, the single axis keeps score 1 and no solve is spent.
    EXPECT_EQ(axes[0].score, 1.0);
    EXPECT_EQ(plan.solves_done, 1u);
}

TEST(FigureChoice, FewSolvesGiveExplicitValues) {
    auto probed = [](const char* inputs_json, uint64_t budget) {
        const auto inputs = request_inputs(inputs_json);
        FigurePlan plan = started(inputs, "t_count", budget);
        FigureContext c = context_of("t_count", inputs);
        // The rows are solved outside the plan, so probing alone could move solves_done.
        c.rows = output_rows(model(), "t_count", solve(model(), "t_count", inputs, std::nullopt));
        c.series = choose_series(c.rows, "y");
        std::vector<InputAxis> axes = build_input_axes(c, remaining_sample_solves(plan));
        probe_axes(plan, c, axes);
        EXPECT_EQ(plan.solves_done, 1u);
        return axes;
    };
    // Two solves left and a whole number of at least 16: fractions of it, on a log scale.
    std::vector<InputAxis> axes = probed(R"({"n": 20, "x": 1})", 3);
    ASSERT_EQ(axes.size(), 1u);
    // n = 20 with two solves left gives these seven fractions of 20 as explicit values, on a log
    // scale.
    EXPECT_EQ(axes[0].values, (std::vector<double>{10, 5, 15, 3, 8, 1, 18}));
    EXPECT_TRUE(axes[0].log_scale);
    // Five left and a real input: 0.7 and 1.3 times its value.
    axes = probed(R"({"x": 2, "n": 20})", 6);
    ASSERT_EQ(axes.size(), 1u);
    EXPECT_EQ(axes[0].name, "x");
    // With five left, x = 2 gets the explicit values 1.4 and 2.6, while n is not kept as an axis.
    EXPECT_EQ(axes[0].values, (std::vector<double>{0.7 * 2, 1.3 * 2}));
}

TEST(FigurePlanning, NoAnswerNoFigures) {
    // A failing solve and an unknown key both give no figures.
    EXPECT_TRUE(plan_with(model(), "t_fail", R"({"x": 1})").empty());
    EXPECT_TRUE(plan_with(model(), "no_such_key", R"({"x": 1})").empty());
    SolveAnswer refused = failure_answer(k_outcome_invalid_input, "no");
    const auto inputs = request_inputs(R"({"x": 1})");
    // A prior solve passed in as refused also leaves nothing to plot.
    EXPECT_TRUE(plan_figures(model(), "t_fail", inputs, std::nullopt, std::nullopt, std::nullopt,
                             PriorSolve{&refused, 500}, frozen_now)
                    .empty());
}

TEST(FigurePlanning, SummaryInputsSentenceAndSlugs) {
    std::vector<Figure> figures = plan_with(model(), "t_power", R"({"V": "12 V", "R": "4 ohm"})");
    ASSERT_FALSE(figures.empty());
    EXPECT_EQ(figures[0].slug, "t-power-live-1");
    // The SVG carries a summary of every output at the user's inputs: P = 36 W and I = 3 A.
    EXPECT_NE(figures[0].svg.find(">P = 36 W;  I = 3 A</text>"), std::string::npos);
    EXPECT_EQ(figures[0].title, "Power in the load as supply voltage varies");
    const std::string suffix = " Your inputs: V = 12 V, R = 4 ohm.";
    EXPECT_EQ(figures[0].caption.substr(figures[0].caption.size() - suffix.size()), suffix);
    EXPECT_NE(figures[0].caption.find("Marked: your V = 12 V gives P = 36."), std::string::npos);

    // Ten inputs: the first eight are named; a long value is cut; a list shows as (list).
    const std::string note(40, 'n');
    figures = plan_with(model(), "t_many",
                        R"({"v": [1, 2], "note": ")" + note +
                            R"(", "x1": 1, "x2": 2, "x3": 3, "x4": 4, "x5": 5, "x6": 6, "x7": 7, "x8": 8})");
    ASSERT_FALSE(figures.empty());
    // Eight inputs are named. The 40-character note is cut to 25 characters plus "...", and v
    // shows as (list).
    EXPECT_NE(figures[0].caption.find(" Your inputs: v = (list), note = " + std::string(25, 'n') +
                                      "..., x1 = 1, x2 = 2, x3 = 3, x4 = 4, x5 = 5, x6 = 6."),
              std::string::npos);

    // No inputs: no sentence.
    Model one = synthetic_model({{R"({"key": "t_const", "primary": "y", "inputs": [],
                                     "outputs": [{"symbol": "y", "kind": "number", "meaning": "y"}]})",
                                  [](const CoercedInputs&, NativeOutcome& out) { done(out, {out_f64("y", 1)}); }}});
    figures = plan_with(one, "t_const", "{}");
    ASSERT_EQ(figures.size(), 1u);
    // With no inputs, the caption gives only the answer line.
    EXPECT_EQ(figures[0].caption, "The answer for your inputs: y (y) = 1.");
}

// A sweep drawn by hand: axis x at 2 (m) over 41 values 0.5..3.5.
std::optional<DrawnFigure> sweep_of(const char* key, const char* inputs_json,
                                    std::optional<uint64_t> budget = std::nullopt) {
    const auto inputs = request_inputs(inputs_json);
    FigurePlan plan = started(inputs, key, budget);
    FigureContext c = context_of(key, inputs);
    c.rows = output_rows(model(), key, solve(model(), key, inputs, std::nullopt));
    c.series = choose_series(c.rows, "y");
    InputAxis axis;
    axis.name = "x";
    axis.meaning = "distance";
    axis.unit = "m";
    axis.display_unit = "m";
    axis.value = 2;
    // The axis plots the series chosen from the answered rows, with 41 samples from 0.5 to 3.5,
    // each 0.075 apart.
    axis.series = c.series;
    return draw_sweep(plan, c, axis, 41);
}

TEST(FigureSweep, TooLongValuesInTheRangeAreCounted) {
    // Only 2.675 lies between 2.62 and 2.69, so 40 of the 41 samples are solved and one is counted
    // as too long.
    std::optional<DrawnFigure> one = sweep_of("t_cost", R"({"x": "2 m", "slow_lo": 2.62, "slow_hi": 2.69})");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->title, "Computed power as distance varies");
    EXPECT_NE(one->caption.find("(40 solutions). 1 value that would take too long to compute here is left out."),
              std::string::npos);
    // Widening the range to 2.84 catches 2.675, 2.75 and 2.825.
    std::optional<DrawnFigure> three = sweep_of("t_cost", R"({"x": "2 m", "slow_lo": 2.62, "slow_hi": 2.84})");
    ASSERT_TRUE(three);
    EXPECT_NE(three->caption.find(" 3 values that would take too long to compute here are left out."),
              std::string::npos);
    // Beyond the answered range the too-long values are not mentioned.
    std::optional<DrawnFigure> edge = sweep_of("t_cost", R"({"x": "2 m", "slow_lo": 3.4, "slow_hi": 4})");
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->caption.find("too long"), std::string::npos);
    EXPECT_NE(edge->caption.find("runs from 0.5 to 3.35 m"), std::string::npos);
    EXPECT_NE(edge->caption.find("Marked: your x = 2 m gives y = 4."), std::string::npos);
    // A spent budget records the user's point only: nothing is drawn.
    EXPECT_FALSE(sweep_of("t_cost", R"({"x": "2 m"})", 1));
}

TEST(FigureSweep, NothingToPlotOrTooFewAnswers) {
    const auto inputs = request_inputs(R"({"x": "2 m"})");
    FigurePlan plan = started(inputs, "t_cost", std::nullopt);
    FigureContext c = context_of("t_cost", inputs);
    InputAxis axis;
    axis.name = "x";
    axis.value = 2;
    // The context has no rows or series, so there is nothing to plot. No sample solve is spent.
    EXPECT_FALSE(draw_sweep(plan, c, axis, 41));
    EXPECT_EQ(plan.solves_done, 1u);
    // Every sample but the user's point fails: no figure.
    EXPECT_FALSE(sweep_of("t_only_two", R"({"x": 2})"));
}

}  // namespace
