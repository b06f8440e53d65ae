// Figure planning: the budget of one call of plan_figures, the solving of
// sample points, the sample values of a varied input and the choice of
// figures (plotted outputs, the inputs that may vary, the makers' order).
//
// Every sample solve goes through solve_sample_point, which keeps one budget
// per plan: a cap on solves, an allowance of work units (the thread's work
// counter) and 250 ms of wall clock from the start of planning; each solve
// after the first runs under a work limit of its own.
//
// Contents:
//   FormInput, AxisElement, TextSpan, InputAxis   - what the planner knows of the inputs
//   FigurePlan, FigureContext                     - the budget and the shared context
//   plan_start, plan_elapsed_us                   - the plan's clock
//   solve_sample_point, remaining_sample_solves,
//   plan_budget_stop                              - solving under the budget
//   make_sample_inputs, inputs_with_text          - a sample point's inputs
//   output_rows                                   - an answer's outputs as rows
//   sample_range, sample_values                   - the values of a varied input
//   choose_series, build_form_inputs, form_input_of,
//   build_input_axes, probe_axes                  - the choice of figures
#pragma once

#include "ask_reader_words.hpp"
#include "engine.hpp"
#include "figures.hpp"
#include "figures_text.hpp"
#include "pack.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One input of the capability as the figures see it.
struct FormInput {
    bool has_min = false;
    double min = 0.0;
    bool has_max = false;
    double max = 0.0;
    std::optional<InputSpec> spec;  // absent for formula symbols
    std::string symbol;
    std::string meaning;
    std::string type;               // "number" when the input record declares no type
    std::string unit;               // SI unit of its kind ("" for "number" or unknown)
    std::vector<std::string> choices;
};

// One entry of a list input or one cell of a matrix input.
struct AxisElement {
    uint64_t index = 0;             // flat, row by row, for a matrix
    std::vector<double> base;       // the input's values as entered
    bool matrix = false;
    uint64_t row_length = 0;
};

// A whole number written inside a text input: the text and the number's bytes.
struct TextSpan {
    std::string text;
    uint64_t start = 0;
    uint64_t end = 0;
};

// One input (or element of one) that a figure varies.
struct InputAxis {
    std::string name;
    std::optional<AxisElement> element;
    std::optional<TextSpan> text_span;
    std::string meaning;
    std::string unit;
    std::string display_unit;
    double value = 0.0;
    std::optional<double> lower, upper;
    std::optional<double> step;
    std::optional<std::vector<double>> values;
    bool integer = false;
    bool symmetric = false;
    bool log_scale = false;
    bool walk = false;
    std::vector<OutputRef> series;
    std::optional<std::string> category_output;
    double score = 0.0;             // how much the winning probe group moved the answer
};

// The budget of one call of plan_figures. Counters saturate.
struct FigurePlan {
    std::optional<double> ms;
    std::optional<uint64_t> cost_per_solve;
    MonoInstant start;
    const Model* model = nullptr;
    std::string_view key;
    const std::optional<std::string>* target = nullptr;
    uint64_t solves_done = 0;
    uint64_t max_solves = 400;
    uint64_t sample_work = 0;
    uint64_t sample_solves = 0;
    uint64_t work_spent = 0;
    bool cut_short = false;
    FigureClock clock;              // empty: the steady clock
};

// What every figure-maker reads of the call.
struct FigureContext {
    std::string primary;
    std::vector<OutputRow> rows;
    std::vector<OutputRef> series;
    std::string summary;
    std::vector<FormInput> form_inputs;
    std::optional<std::string> first_named_output;
    std::span<const InputEntry> inputs;
};

// A plan with `start` taken from the clock and max_solves from the budget
// (absent: 400; above 400: 400; 0: 1).
FigurePlan plan_start(const Model& model, std::string_view key, const std::optional<std::string>& target,
                      std::optional<uint64_t> budget, std::optional<double> ms, FigureClock clock);
// Microseconds since the plan's start (0 when the clock reads earlier).
uint64_t plan_elapsed_us(const FigurePlan& plan);
// True when solve_sample_point would refuse a solve now (count, work
// allowance or the 250 ms clock); spends nothing.
bool plan_budget_stop(const FigurePlan& plan);

// Solves the plan's capability at `inputs` when the budget admits it; the
// answer only when SOLVED and not cut short at its work limit.
std::optional<SolveAnswer> solve_sample_point(FigurePlan& plan, std::span<const InputEntry> inputs);
// How many more solves the budget is expected to admit.
uint64_t remaining_sample_solves(const FigurePlan& plan);

// The inputs with the axis input set to `value` (as Text).
std::vector<InputEntry> make_sample_inputs(std::span<const InputEntry> inputs, const InputAxis& axis, double value);
// The inputs with input `name` set to the Text `text`.
std::vector<InputEntry> inputs_with_text(std::span<const InputEntry> inputs, std::string_view name,
                                         std::string_view text);
// The outputs of an answer as rows (procedure outputs, or the one value of a
// formula answer).
std::vector<OutputRow> output_rows(const Model& model, std::string_view key, const SolveAnswer& answer);


// The interval around the axis's value, within its bounds.
std::pair<double, double> sample_range(const InputAxis& axis);
// About n values of the axis, the user's value always among them.
std::vector<double> sample_values(const InputAxis& axis, uint64_t n);

// The outputs line and sweep figures plot together.
std::vector<OutputRef> choose_series(const std::vector<OutputRow>& rows, std::string_view primary);
// The capability's inputs as FormInputs (procedure inputs or formula symbols).
std::vector<FormInput> build_form_inputs(const Model& model, std::string_view key);
// The first of the context's form inputs named `symbol`, or none.
const FormInput* form_input_of(const FigureContext& context, std::string_view symbol);
// The inputs (or elements of inputs) a figure may vary, before probing.
std::vector<InputAxis> build_input_axes(const FigureContext& context, uint64_t remaining);
// Probes the axes with sample solves, drops those that change nothing and
// sorts the rest by score, best first.
void probe_axes(FigurePlan& plan, const FigureContext& context, std::vector<InputAxis>& axes);

}  // namespace qv
