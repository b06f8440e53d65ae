// Figure request and planning, and the choice of figures: plan_figures sets
// up the budget, reads the first answer, chooses the plotted outputs and the
// inputs that may vary, probes them, and runs the figure-makers in their
// fixed order (kFigureSteps below).
#include "figures_plan.hpp"

#include "coerce.hpp"
#include "figures_plots.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// ---------------------------------------------------------------------------
// Texts of the call: the answer summary and the inputs sentence
// ---------------------------------------------------------------------------

std::optional<std::string> output_value_text(const OutputRow& row) {
    // An empty unit or the unit "1" writes no suffix. A complex value never gets one.
    const std::string suffix = (row.unit.empty() || row.unit == "1") ? std::string() : " " + row.unit;
    if (std::optional<double> x = json_number_value(row.value)) {
        return row.name + " = " + format_number(*x, 4) + suffix;
    }
    if (std::optional<std::pair<double, double>> z = json_complex(row.value)) {
        return row.name + " = " + complex_text(z->first, z->second);
    }
    // Only arrays of 1 to 400 items that all read as finite numbers are written this way. At most
    // the first four are shown, with ", ..." when there are more.
    if (row.value.is_array() && !row.value.items.empty() && row.value.items.size() <= 400) {
        if (std::optional<std::vector<double>> xs = json_finite_numbers(row.value.items)) {
            std::string out = row.name + " = [";
            for (size_t i = 0; i < std::min<size_t>(xs->size(), 4); ++i) {
                if (i > 0) out += ", ";
                out += format_number((*xs)[i], 4);
            }
            if (xs->size() > 4) out += ", ...";
            out += "]";
            out += suffix;
            return out;
        }
    }
    if (std::optional<std::string> t = json_short_text(row.value)) return row.name + " = " + *t;
    return std::nullopt;
}

std::string answer_summary(const std::vector<OutputRow>& rows, std::string_view primary,
                           const std::vector<OutputRef>& series) {
    const OutputRow* chosen = nullptr;
    for (const OutputRow& row : rows) {
        // The primary output is chosen only when it has a text of its own.
        if (row.name == primary && output_value_text(row)) {
            chosen = &row;
            break;
        }
    }
    // Only a series entry without an index names a whole output row.
    if (!chosen && !series.empty() && !series.front().index) {
        for (const OutputRow& row : rows) {
            if (row.name == series.front().name) {
                chosen = &row;
                break;
            }
        }
    }
    // rows is not empty here, because plan_figures returns before calling this when no rows were
    // read.
    if (!chosen) chosen = &rows.front();
    std::string summary = output_value_text(*chosen).value_or("");
    bool done = false;
    // When the chosen value is not a plain number, only the first other numeric row is looked at.
    // Its text is appended when both fit in 60 characters and is put in front otherwise.
    if (!json_number_value(chosen->value)) {
        for (const OutputRow& row : rows) {
            if (row.name == chosen->name || !json_number_value(row.value)) continue;
            if (std::optional<std::string> t = output_value_text(row)) {
                if (char_count(summary) + char_count(*t) <= 60) {
                    summary = summary + ";  " + *t;
                } else {
                    summary = *t + ";  " + summary;
                }
                done = true;
            }
            break;
        }
    }
    // A summary of at most 34 characters takes the first other row that has a text, but only when
    // the two together stay within 55 characters. For example, 30 + 20 = 50 is added, while 30 +
    // 30 = 60 adds nothing and no later row is tried.
    if (!done && char_count(summary) <= 34) {
        for (const OutputRow& row : rows) {
            if (row.name == chosen->name) continue;
            std::optional<std::string> t = output_value_text(row);
            if (!t) continue;
            if (char_count(summary) + char_count(*t) <= 55) summary = summary + ";  " + *t;
            break;
        }
    }
    return shorten_label(summary, 64);
}

// Gives an empty string for no inputs. Otherwise the text starts with a space and lists at most
// eight inputs, each value shortened to 28 characters, with "(list)" for a value that has no text.
std::string inputs_sentence(std::span<const InputEntry> inputs) {
    if (inputs.empty()) return {};
    std::string out = " Your inputs: ";
    for (size_t i = 0; i < inputs.size() && i < 8; ++i) {
        if (i > 0) out += ", ";
        out += inputs[i].name;
        out += " = ";
        out += shorten_label(figure_input_text(inputs[i].value).value_or("(list)"), 28);
    }
    out += ".";
    return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::optional<std::string> find_first_named_output(const std::vector<OutputRow>& rows) {
    for (const OutputRow& row : rows) {
        // The name test rejects any name containing "form" anywhere, not only as a whole word.
        if (json_short_text(row.value) && !ends_with(row.name, "_exact") &&
            row.name.find("form") == std::string::npos) {
            return row.name;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Text inputs: formulas and whole numbers
// ---------------------------------------------------------------------------

// A text that reads as an assignment of truth values or as a boolean
// formula gets the truth table instead of number axes.
bool reads_as_boolean_text(std::string_view text) {
    return read_assignment(text).has_value() || scan_formula(text).has_value();
}

struct WholeNumber {
    // start and end are byte offsets into the text: start is the first digit and end is one past
    // the last digit.
    uint64_t start = 0;
    uint64_t end = 0;
};

// Runs of at most six ASCII digits that are not part of a decimal number.
std::vector<WholeNumber> whole_numbers_in(std::string_view text, size_t max_count) {
    std::vector<WholeNumber> out;
    // digit is false past the end of the text, so the run scan below stops there.
    auto digit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    size_t i = 0;
    while (i < text.size() && out.size() < max_count) {
        if (!digit(i)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (digit(j)) ++j;
        // A run right after a '.', or followed by a '.' and a digit, belongs to a decimal. In
        // "v1.5 x 42", both "1" and "5" are dropped and only "42" is kept. The skipped run is
        // still consumed.
        const bool point_before = i > 0 && text[i - 1] == '.';
        const bool point_after = j < text.size() && text[j] == '.' && digit(j + 1);
        if (j - i <= 6 && !point_before && !point_after) out.push_back({i, j});
        i = j;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Probing
// ---------------------------------------------------------------------------

enum class GroupKind : uint8_t { Plain, Symmetric, Log, Walk };

// values are the points to solve at, step is copied onto the axis when this group is chosen, and
// kind sets the axis's symmetric, log or walk flag.
struct ProbeGroup {
    std::vector<double> values;
    std::optional<double> step;
    GroupKind kind = GroupKind::Plain;
};

// probe_axes takes the first group that shows any change, so the order of groups here sets which
// range an axis is drawn over.
std::vector<ProbeGroup> probe_groups(const InputAxis& axis) {
    std::vector<ProbeGroup> groups;
    const double v = axis.value;
    if (axis.integer) {
        // Half-width of about 40% of the value, at least 1. For example, v = 25 gives h = 10 and
        // probes 15 and 35.
        const double h = std::max(std::round(0.4 * std::fabs(v)), 1.0);
        groups.push_back({{v - h, v + h}, std::nullopt, GroupKind::Plain});
        for (double d : {1.0, 2.0, 3.0, 4.0, 6.0}) groups.push_back({{v - d, v + d}, std::nullopt, GroupKind::Plain});
        // The walk holds 80 values alternating v−1, v+1, … v−40, v+40. probe_axes solves at most 8
        // of them.
        if (std::fabs(v) >= 10.0 && !axis.text_span && !axis.element) {
            ProbeGroup walk;
            walk.kind = GroupKind::Walk;
            for (int k = 1; k <= 40; ++k) {
                walk.values.push_back(v - k);
                walk.values.push_back(v + k);
            }
            groups.push_back(std::move(walk));
        }
        // Integer axes never get the symmetric or log groups.
        return groups;
    }
    if (v != 0.0) {
        groups.push_back({{0.6 * v, 1.4 * v}, std::nullopt, GroupKind::Plain});
        groups.push_back({{0.9 * v, 1.1 * v}, std::nullopt, GroupKind::Plain});
        groups.push_back({{0.99 * v, 1.01 * v}, std::nullopt, GroupKind::Plain});
    } else {
        groups.push_back({{-0.5, 0.5}, std::nullopt, GroupKind::Plain});
        groups.push_back({{-0.05, 0.05}, std::nullopt, GroupKind::Plain});
    }
    // Only values that are whole or half-whole (2v is whole) and at most 50 in size get the fixed
    // ±0.5 and ±1 ranges, which also set a step.
    if (std::fabs(v) <= 50.0 && 2.0 * v == std::trunc(2.0 * v) && !axis.text_span && !axis.element) {
        groups.push_back({{v - 0.5, v + 0.5}, 0.5, GroupKind::Plain});
        groups.push_back({{v - 1.0, v + 1.0}, 1.0, GroupKind::Plain});
    }
    // Symmetric range of ±2|v|, or ±3 around zero. For example, v = 1.5 probes −1.5 and 4.5.
    const double a = v == 0.0 ? 3.0 : 2.0 * std::fabs(v);
    groups.push_back({{v - a, v + a}, std::nullopt, GroupKind::Symmetric});
    // The log group is only for positive values outside texts and matrices. It probes a tenth, ten
    // times, a third and three times the value.
    if (v > 0.0 && !axis.text_span && !(axis.element && axis.element->matrix)) {
        groups.push_back({{v / 10.0, 10.0 * v, v / 3.0, 3.0 * v}, std::nullopt, GroupKind::Log});
    }
    return groups;
}

// The outputs probing compares, with their values at the user's point.
struct Tracked {
    // refs and base are parallel: base[i] is refs[i]'s value at the user's point, or nothing when
    // it has none.
    std::vector<OutputRef> refs;
    std::vector<std::optional<double>> base;
    // category_names and category_base are parallel: each text output and its text at the user's
    // point.
    std::vector<std::string> category_names;
    std::vector<std::optional<std::string>> category_base;
};

// Uses the first row with this name. A missing row gives nothing, the same as a row without a
// short text.
std::optional<std::string> row_short_text(const std::vector<OutputRow>& rows, std::string_view name) {
    for (const OutputRow& row : rows) {
        if (row.name == name) return json_short_text(row.value);
    }
    return std::nullopt;
}

Tracked tracked_outputs(const FigureContext& context) {
    Tracked t;
    // An indexed series is tracked exactly. Otherwise the first 12 numeric rows are tracked,
    // whatever the series holds.
    if (!context.series.empty() && context.series.front().index) {
        t.refs = context.series;
    } else {
        for (const OutputRow& row : context.rows) {
            if (t.refs.size() >= 12) break;
            if (json_number_value(row.value)) t.refs.push_back(OutputRef{row.name, std::nullopt});
        }
    }
    for (const OutputRef& ref : t.refs) t.base.push_back(output_number(context.rows, ref));
    if (context.first_named_output) t.category_names.push_back(*context.first_named_output);
    for (const OutputRow& row : context.rows) {
        // Checked before each addition, so at most four category names are kept. Unlike
        // find_first_named_output, names containing "form" are allowed here.
        if (t.category_names.size() > 3) break;
        if (!json_short_text(row.value) || ends_with(row.name, "_exact")) continue;
        if (std::find(t.category_names.begin(), t.category_names.end(), row.name) != t.category_names.end()) continue;
        t.category_names.push_back(row.name);
    }
    for (const std::string& name : t.category_names) t.category_base.push_back(row_short_text(context.rows, name));
    return t;
}

// What the probes of one group gave.
struct GroupResult {
    // For each tracked output, the largest relative change seen over the group's probes.
    std::vector<double> variation;  // per tracked output
    std::vector<bool> category_changed;
    double score = 0.0;
};

void take_probe(const Tracked& tracked, const std::vector<OutputRow>& rows, GroupResult& result) {
    for (size_t i = 0; i < tracked.refs.size(); ++i) {
        if (!tracked.base[i]) continue;
        std::optional<double> p = output_number(rows, tracked.refs[i]);
        if (!p) continue;
        const double b = *tracked.base[i];
        // Relative change in [0, 1]. For example, base 10 and probe 12 give 2/22 ≈ 0.091, and a
        // sign flip from 1 to −1 gives 1. The tiny term makes two zeros give 0 rather than 0/0.
        const double var = std::fabs(*p - b) / (std::fabs(b) + std::fabs(*p) + 1e-300);
        result.variation[i] = std::max(result.variation[i], var);
    }
    for (size_t i = 0; i < tracked.category_names.size(); ++i) {
        // Compared as optionals, so a text that appears or disappears also counts as a change.
        if (row_short_text(rows, tracked.category_names[i]) != tracked.category_base[i]) {
            result.category_changed[i] = true;
        }
    }
}

// Axes first by score, highest first; stable, and a score that is not a
// number compares equal to every other (so an insertion sort, which needs
// no strict weak order).
void sort_axes_by_score(std::vector<InputAxis>& axes) {
    for (size_t i = 1; i < axes.size(); ++i) {
        for (size_t j = i; j > 0 && axes[j].score > axes[j - 1].score; --j) std::swap(axes[j], axes[j - 1]);
    }
}

// ---------------------------------------------------------------------------
// The figure-makers in their fixed order
// ---------------------------------------------------------------------------

struct PlanRun {
    // All references to the state of plan_figures: every step sees the figures the earlier steps
    // put in list.
    FigurePlan& plan;
    const FigureContext& context;
    std::vector<InputAxis>& axes;
    std::vector<Figure>& list;
    std::string_view sentence;
    std::string_view stem;

    void add(std::optional<DrawnFigure> drawn) { write_figure_page(sentence, stem, list, std::move(drawn)); }
};

void step_first_sweep(PlanRun& run) {
    if (run.axes.empty() || plan_budget_stop(run.plan)) return;
    // n = min(max(min(r, 9), ⌊0.4r⌋), 41). For example, r = 5 gives 5, r = 50 gives 20, and r =
    // 200 gives 41.
    const uint64_t r = remaining_sample_solves(run.plan);
    const uint64_t n = std::min<uint64_t>(
        std::max<uint64_t>(std::min<uint64_t>(r, 9), static_cast<uint64_t>(std::floor(0.4 * static_cast<double>(r)))),
        41);
    run.add(draw_sweep(run.plan, run.context, run.axes.front(), n));
}

void step_choice(PlanRun& run) {
    // Needs a series to plot. Only the first boolean or choice input with 2 to 12 choices, enough
    // remaining solves and a drawn figure is added.
    if (run.context.series.empty()) return;
    for (size_t i = 0; i < run.context.inputs.size(); ++i) {
        const FormInput* form = form_input_of(run.context, run.context.inputs[i].name);
        if (!form || (form->type != "boolean" && form->type != "choice")) continue;
        const size_t n = form->choices.size();
        if (n < 2 || n > 12) continue;
        // n ≥ 2 here, so n − 1 cannot wrap around.
        if (remaining_sample_solves(run.plan) < n - 1) continue;
        if (std::optional<DrawnFigure> drawn = draw_choice_figure(run.plan, run.context, i, *form)) {
            run.add(std::move(drawn));
            return;
        }
    }
}

void step_truth_table(PlanRun& run) { run.add(draw_truth_table(run.plan, run.context)); }

void step_genotypes(PlanRun& run) {
    for (DrawnFigure& f : draw_genotype_figures(run.plan, run.context)) run.add(std::move(f));
}

void step_special_kinds(PlanRun& run) {
    // The top-scored axis, because probe_axes has already sorted the axes.
    const InputAxis* best = run.axes.empty() ? nullptr : &run.axes.front();
    FigurePlan& plan = run.plan;
    const FigureContext& c = run.context;
    int drawn = 0;
    // At most two of these kinds are added. Each maker below is still called after two are drawn;
    // only its figure is discarded.
    auto offer = [&](std::optional<DrawnFigure> f) {
        if (!f || drawn >= 2) return;
        ++drawn;
        run.add(std::move(f));
    };
    offer(draw_network_graph(plan, c));
    offer(draw_points_in_plane(c));
    offer(draw_complex_roots(plan, c, best));
    offer(draw_list_entries(c));
    offer(draw_matrix_cells(c));
    offer(draw_dict_bars(c, 2));
    offer(draw_letter_shifts(c));
}

void step_category_map(PlanRun& run) {
    if (run.axes.size() < 2) return;
    const InputAxis& a = run.axes[0];
    const InputAxis& b = run.axes[1];
    // Both axes must be plain inputs, neither a text span nor a vector or matrix element, and the
    // best one needs a category output to colour by.
    if (a.element || a.text_span || b.element || b.text_span || !a.category_output) return;
    run.add(draw_heat_map(run.plan, run.context, a, b));
}

// Tries the second and then the third axis, adding only the first sweep that draws, and only while
// the list holds at most two figures.
void step_further_sweeps(PlanRun& run) {
    for (size_t next = 1; next <= 2 && next < run.axes.size(); ++next) {
        if (run.list.size() > 2) return;
        const uint64_t r = remaining_sample_solves(run.plan);
        // n = max(min(r, 9), ⌊0.6r⌋), capped at 29 below. For example, r = 20 gives 12, while r =
        // 4 gives 4 and ends the step.
        const uint64_t n = std::max<uint64_t>(std::min<uint64_t>(r, 9),
                                              static_cast<uint64_t>(std::floor(0.6 * static_cast<double>(r))));
        if (n <= 4) return;
        std::optional<DrawnFigure> drawn = draw_sweep(run.plan, run.context, run.axes[next], std::min<uint64_t>(n, 29));
        if (drawn) {
            run.add(std::move(drawn));
            return;
        }
    }
}

void step_prefixes(PlanRun& run) {
    if (run.list.size() >= 2) return;
    run.add(draw_prefix_figure(run.plan, run.context));
}

// These run only when fewer than two figures, or none at all, were drawn by the earlier steps.
void step_fallbacks(PlanRun& run) {
    if (run.list.size() < 2) run.add(draw_side_by_side(run.context, 2));
    if (run.list.empty()) run.add(draw_dict_bars(run.context, 1));
    if (run.list.empty()) run.add(draw_side_by_side(run.context, 1));
}

struct FigureStep {
    std::string_view name;
    void (*run)(PlanRun&);
};

// The figures of a call, in this order; each drawn figure becomes a page
// until the list holds four.
constexpr FigureStep kFigureSteps[] = {
    {"sweep of the best input", step_first_sweep},
    {"choice figure", step_choice},
    {"truth table", step_truth_table},
    {"genotype figures", step_genotypes},
    {"graph, plane, roots, list entries, matrix cells, map bars, letter shifts (two)", step_special_kinds},
    {"category map of the two best inputs", step_category_map},
    {"further sweeps", step_further_sweeps},
    {"growing prefixes", step_prefixes},
    {"fallback bars", step_fallbacks},
};

}  // namespace

const FormInput* form_input_of(const FigureContext& context, std::string_view symbol) {
    for (const FormInput& f : context.form_inputs) {
        if (f.symbol == symbol) return &f;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The choice of outputs and inputs
// ---------------------------------------------------------------------------

std::vector<OutputRef> choose_series(const std::vector<OutputRow>& rows, std::string_view primary) {
    std::vector<const OutputRow*> numeric;
    for (const OutputRow& row : rows) {
        if (json_number_value(row.value)) numeric.push_back(&row);
    }
    std::vector<OutputRef> series;
    if (!numeric.empty()) {
        // The main output is the primary one when it is numeric, else the first numeric row.
        const OutputRow* main = numeric.front();
        for (const OutputRow* row : numeric) {
            if (row->name == primary) {
                main = row;
                break;
            }
        }
        series.push_back(OutputRef{main->name, std::nullopt});
        // A dimensionless main output is plotted alone.
        if (main->unit.empty() || main->unit == "1") return series;
        const double a = std::fabs(*json_number_value(main->value));
        for (const OutputRow* row : numeric) {
            if (series.size() >= 3) break;
            if (row == main || row->unit != main->unit) continue;
            const double b = std::fabs(*json_number_value(row->value));
            // Companions need the same unit and nonzero magnitudes within a factor of 30. With a
            // main of 5 m, 100 m (×20) is kept and 200 m (×40) is not. At most two are added.
            if (!(a > 0.0 && b > 0.0)) continue;
            if (std::max(a / b, b / a) <= 30.0) series.push_back(OutputRef{row->name, std::nullopt});
        }
        return series;
    }
    // With no numeric row, arrays are looked at with the primary output first. The first array of
    // 1 to 6 finite numbers gives one indexed reference for each of its first four entries.
    std::vector<const OutputRow*> order;
    for (const OutputRow& row : rows) {
        if (row.name == primary) order.push_back(&row);
    }
    for (const OutputRow& row : rows) {
        if (row.name != primary) order.push_back(&row);
    }
    for (const OutputRow* row : order) {
        if (!row->value.is_array() || row->value.items.empty() || row->value.items.size() > 400) continue;
        std::optional<std::vector<double>> xs = json_finite_numbers(row->value.items);
        if (!xs || xs->empty() || xs->size() > 6) continue;
        for (uint64_t i = 0; i < std::min<uint64_t>(xs->size(), 4); ++i) series.push_back(OutputRef{row->name, i});
        return series;
    }
    return series;
}

std::vector<FormInput> build_form_inputs(const Model& model, std::string_view key) {
    std::vector<FormInput> out;
    // The kind "number" has no unit, and a kind missing from the model gives none either.
    auto unit_of = [&](const std::string& kind) -> std::string {
        if (kind == "number") return {};
        auto it = model.kinds.find(kind);
        return it == model.kinds.end() ? std::string() : it->second.unit;
    };
    // A procedure with the key is used before a formula with the same key. Only procedure inputs
    // keep their spec, which the vector, matrix and edges axes need for coercion.
    if (const Procedure* procedure = find_capability(model.procedures, key)) {
        for (const InputSpec& spec : procedure->inputs) {
            FormInput f;
            if (spec.min) {
                f.has_min = true;
                f.min = spec.min->value;
            }
            if (spec.max) {
                f.has_max = true;
                f.max = spec.max->value;
            }
            f.spec = spec;
            f.symbol = spec.symbol;
            f.meaning = spec.meaning;
            f.type = spec.type.empty() ? "number" : spec.type;
            f.unit = unit_of(spec.kind);
            // Boolean inputs get the two choices "true" and "false", which the choice step counts.
            if (f.type == "boolean") {
                f.choices = {"true", "false"};
            } else {
                f.choices = spec.choices;
            }
            out.push_back(std::move(f));
        }
        return out;
    }
    if (const Formula* formula = find_capability(model.formulas, key)) {
        for (const FormulaSymbol& s : formula->symbols) {
            FormInput f;
            f.symbol = s.name;
            f.meaning = s.desc;
            f.type = "number";
            f.unit = unit_of(s.kind);
            // A "positive" sign also gives 0 as the lower bound.
            if (s.sign == "nonnegative" || s.sign == "positive") {
                f.has_min = true;
                f.min = 0.0;
            }
            out.push_back(std::move(f));
        }
    }
    return out;
}

std::vector<InputAxis> build_input_axes(const FigureContext& context, uint64_t remaining) {
    // group1 holds number and integer inputs, group2 holds numbers inside texts and vector
    // entries, and group3 holds matrix cells, which are used only when the other groups give no
    // axis.
    std::vector<InputAxis> group1, group2, group3;
    bool has_edges = false;
    for (const InputEntry& entry : context.inputs) {
        const FormInput* form = form_input_of(context, entry.name);
        if (!form) continue;
        if (form->type == "edges") has_edges = true;
        std::optional<std::string> text = figure_input_text(entry.value);
        if (!text) continue;
        InputAxis base;
        base.name = entry.name;
        base.meaning = form->meaning.empty() ? form->symbol : form->meaning;
        base.display_unit = form->unit;
        if (form->has_min) base.lower = form->min;
        if (form->has_max) base.upper = form->max;
        const std::string& type = form->type;
        if (type == "number") {
            std::optional<std::pair<double, std::string>> read = split_leading_number(*text);
            if (!read) continue;
            InputAxis axis = base;
            axis.value = read->first;
            axis.unit = read->second;
            // Text after the leading number replaces the form's unit for display.
            if (!axis.unit.empty()) axis.display_unit = axis.unit;
            group1.push_back(std::move(axis));
        } else if (type == "integer") {
            std::optional<std::pair<double, std::string>> read = split_leading_number(*text);
            // Accepts only whole values with no trailing text and a magnitude of at most 1e15. A
            // value that is not a number fails the negated test.
            if (!read || !read->second.empty() || !(std::fabs(read->first) <= 1e15) ||
                read->first != std::trunc(read->first)) {
                continue;
            }
            InputAxis axis = base;
            axis.value = read->first;
            axis.integer = true;
            group1.push_back(std::move(axis));
        } else if (type == "text") {
            // Skips texts over 400 bytes and texts that read as truth values or formulas. At most
            // two whole numbers per text become integer axes, each remembering where it sits in
            // the text.
            if (text->size() > 400 || reads_as_boolean_text(*text)) continue;
            for (const WholeNumber& w : whole_numbers_in(*text, 2)) {
                InputAxis axis = base;
                const std::string digits = text->substr(w.start, w.end - w.start);
                axis.value = *decimal_to_f64(digits);
                axis.integer = true;
                axis.text_span = TextSpan{*text, w.start, w.end};
                axis.meaning = "the number " + digits + " in " + entry.name + " (" + shorten_label(*text, 24) + ")";
                group2.push_back(std::move(axis));
            }
        } else if (type == "vector" && form->spec) {
            Result<CoercedValue> coerced = coerce_input(*form->spec, entry.value);
            if (!coerced.ok() || coerced.value().tag != CoercedTag::Vector) continue;
            const std::vector<double>& xs = coerced.value().vector;
            // Vectors of 1 to 64 entries give an axis for each of their first six entries. Each
            // axis carries the whole vector and its index.
            if (xs.empty() || xs.size() > 64) continue;
            const std::string label = form->meaning.empty() ? form->symbol : form->meaning;
            for (size_t i = 0; i < xs.size() && i < 6; ++i) {
                InputAxis axis = base;
                axis.element = AxisElement{i, xs, false, 0};
                axis.value = xs[i];
                axis.meaning = label + ", entry " + std::to_string(i + 1);
                group2.push_back(std::move(axis));
            }
        } else if (type == "matrix" && form->spec) {
            Result<CoercedValue> coerced = coerce_input(*form->spec, entry.value);
            if (!coerced.ok() || coerced.value().tag != CoercedTag::Matrix) continue;
            const std::vector<std::vector<double>>& m = coerced.value().matrix;
            if (m.empty()) continue;
            const uint64_t cols = m.front().size();
            // The size is counted as rows × the first row's length, and the cells are flattened
            // row by row. Only the first four cells become axes.
            if (m.size() * cols > 400) continue;
            std::vector<double> flat;
            for (const std::vector<double>& row : m) flat.insert(flat.end(), row.begin(), row.end());
            const std::string label = form->meaning.empty() ? form->symbol : form->meaning;
            for (size_t i = 0; i < flat.size() && i < 4; ++i) {
                InputAxis axis = base;
                axis.element = AxisElement{i, flat, true, cols};
                axis.value = flat[i];
                // Row and column come from the flat index. With 3 columns, index 4 is row 2,
                // column 2. max(cols, 1) keeps the division defined when the first row is empty.
                axis.meaning = label + ", row " + std::to_string(i / std::max<uint64_t>(cols, 1) + 1) + " column " +
                               std::to_string(i % std::max<uint64_t>(cols, 1) + 1);
                group3.push_back(std::move(axis));
            }
        }
    }
    std::vector<InputAxis> axes = std::move(group1);
    // group2 adds at most 8 axes, and only while there are fewer than 10. The total is then cut to
    // 10.
    if (axes.size() < 10) {
        size_t taken = 0;
        for (InputAxis& axis : group2) {
            if (axes.size() >= 10 || taken >= 8) break;
            axes.push_back(std::move(axis));
            ++taken;
        }
    }
    if (axes.empty()) axes = std::move(group3);
    if (axes.size() > 10) axes.resize(10);

    // Number and vector axes whose whole value, written in decimal, equals a node name from up to
    // 200 edges per edges input are dropped. For example, with nodes "1", "2", "3", an input n = 3
    // is no axis.
    if (has_edges) {
        std::vector<std::string> nodes;
        for (const InputEntry& entry : context.inputs) {
            const FormInput* form = form_input_of(context, entry.name);
            if (!form || form->type != "edges" || !form->spec) continue;
            Result<CoercedValue> coerced = coerce_input(*form->spec, entry.value);
            if (!coerced.ok() || coerced.value().tag != CoercedTag::Edges) continue;
            const std::vector<Edge>& edges = coerced.value().edges;
            for (size_t i = 0; i < edges.size() && i < 200; ++i) {
                for (const std::string* name : {&edges[i].from_node, &edges[i].to_node}) {
                    if (std::find(nodes.begin(), nodes.end(), *name) == nodes.end()) nodes.push_back(*name);
                }
            }
        }
        std::vector<InputAxis> kept;
        for (InputAxis& axis : axes) {
            const FormInput* form = form_input_of(context, axis.name);
            bool drop = false;
            if (form && (form->type == "number" || form->type == "vector") && axis.value == std::trunc(axis.value) &&
                std::fabs(axis.value) < 9.2e18) {
                const std::string decimal = std::to_string(static_cast<int64_t>(axis.value));
                drop = std::find(nodes.begin(), nodes.end(), decimal) != nodes.end();
            }
            if (!drop) kept.push_back(std::move(axis));
        }
        axes = std::move(kept);
    }
    // One axis per ten remaining solves, at least one. For example, 35 remaining solves keep 3
    // axes.
    const uint64_t keep = std::max<uint64_t>(1, remaining / 10);
    if (axes.size() > keep) axes.resize(keep);
    return axes;
}

void probe_axes(FigurePlan& plan, const FigureContext& context, std::vector<InputAxis>& axes) {
    const uint64_t r = remaining_sample_solves(plan);
    // Too few solves to probe: only the first axis is kept, with score 1, the whole series and the
    // first named output.
    if (r <= 9) {
        if (axes.empty()) return;
        axes.resize(1);
        InputAxis& axis = axes.front();
        axis.score = 1.0;
        axis.series = context.series;
        axis.category_output = context.first_named_output;
        const double v = axis.value;
        // The fractions give distinct rounded values at or above the lower bound (0 by default)
        // and below v. For example, v = 20 gives 10, 5, 15, 3, 8, 1, 18, with 0.625 rounding to a
        // 1 already taken.
        if (r <= 2 && axis.integer && !axis.element && v >= 16.0 && !axis.text_span) {
            std::vector<double> values;
            const double floor_value = axis.lower.value_or(0.0);
            for (double f : {0.5, 0.25, 0.75, 0.125, 0.375, 0.0625, 0.875, 0.03125}) {
                const double x = std::round(f * v);
                if (x >= floor_value && x < v && std::find(values.begin(), values.end(), x) == values.end()) {
                    values.push_back(x);
                }
            }
            axis.values = std::move(values);
            axis.log_scale = true;
        } else if (r <= 5 && !axis.integer && v != 0.0) {
            // A non-integer, nonzero value gets just two points, at ±30%.
            axis.values = std::vector<double>{0.7 * v, 1.3 * v};
        }
        return;
    }
    const Tracked tracked = tracked_outputs(context);
    std::vector<InputAxis> kept;
    for (size_t a = 0; a < axes.size(); ++a) {
        // Axes not reached before the budget falls under 3 solves are dropped along with the axes
        // that show no change.
        if (remaining_sample_solves(plan) < 3) break;
        InputAxis& axis = axes[a];
        const auto [lo, hi] = sample_range(axis);
        const double v = axis.value;
        uint64_t probes = 0;
        bool decided = false;
        for (const ProbeGroup& group : probe_groups(axis)) {
            const bool is_walk = group.kind == GroupKind::Walk;
            // A group is skipped when at most 2 solves remain or, for any group but the walk, once
            // 14 probes have been made on this axis. The walk is limited by its own 8 solves
            // instead.
            if (!(remaining_sample_solves(plan) > 2) || (!is_walk && probes >= 14)) continue;
            GroupResult result;
            result.variation.assign(tracked.refs.size(), 0.0);
            result.category_changed.assign(tracked.category_names.size(), false);
            uint64_t walk_solves = 0;
            for (double x : group.values) {
                // For integer axes, points outside sample_range or equal to the user's value are
                // never solved. Other axes are not range-checked here.
                if (axis.integer && (x < lo || x > hi || x == v)) continue;
                if (is_walk) {
                    if ((axis.lower && x < *axis.lower) || (axis.upper && x > *axis.upper)) continue;
                    if (walk_solves >= 8 || !(remaining_sample_solves(plan) > 2)) break;
                    ++walk_solves;
                }
                // Counts every attempted probe, including one whose solve fails.
                ++probes;
                std::vector<InputEntry> inputs = make_sample_inputs(context.inputs, axis, x);
                std::optional<SolveAnswer> answer = solve_sample_point(plan, inputs);
                if (!answer) continue;
                take_probe(tracked, output_rows(*plan.model, plan.key, *answer), result);
            }
            // The score is the largest relative change, plus 1 when any category text changed. The
            // first group scoring above 1e-9 sets the axis's step, flags and outputs, and later
            // groups are not probed.
            double score = 0.0;
            for (double var : result.variation) score = std::max(score, var);
            bool any_category = false;
            for (bool changed : result.category_changed) any_category = any_category || changed;
            if (any_category) score += 1.0;
            if (!(score > 1e-9)) continue;
            axis.step = group.step;
            axis.symmetric = group.kind == GroupKind::Symmetric;
            axis.log_scale = group.kind == GroupKind::Log;
            axis.walk = is_walk;
            axis.score = score;
            bool whole_series = false;
            // The whole series is plotted when it is indexed, or when its first output is tracked
            // and changed. Otherwise only the single most-changed tracked output is plotted, and
            // on a tie the later one wins because of >=.
            if (!context.series.empty()) {
                const OutputRef& first = context.series.front();
                if (first.index) {
                    whole_series = true;
                } else {
                    for (size_t i = 0; i < tracked.refs.size(); ++i) {
                        if (same_output(tracked.refs[i], first) && result.variation[i] > 1e-9) whole_series = true;
                    }
                }
            }
            if (whole_series) {
                axis.series = context.series;
            } else {
                double best = 1e-9;
                std::optional<size_t> best_at;
                for (size_t i = 0; i < tracked.refs.size(); ++i) {
                    if (result.variation[i] > 1e-9 && result.variation[i] >= best) {
                        best = result.variation[i];
                        best_at = i;
                    }
                }
                axis.series.clear();
                if (best_at) axis.series.push_back(tracked.refs[*best_at]);
            }
            axis.category_output.reset();
            for (size_t i = 0; i < tracked.category_names.size(); ++i) {
                if (result.category_changed[i]) {
                    axis.category_output = tracked.category_names[i];
                    break;
                }
            }
            // With no changed category, the first named output is used.
            if (!axis.category_output) axis.category_output = context.first_named_output;
            decided = true;
            break;
        }
        if (decided) kept.push_back(std::move(axis));
    }
    axes = std::move(kept);
    sort_axes_by_score(axes);
}

// ---------------------------------------------------------------------------
// The entry
// ---------------------------------------------------------------------------

std::vector<Figure> plan_figures(const Model& model, std::string_view key, std::span<const InputEntry> inputs,
                                 const std::optional<std::string>& target, std::optional<uint64_t> budget,
                                 std::optional<double> ms, std::optional<PriorSolve> prior, const FigureClock& clock) {
    std::vector<Figure> list;
    FigurePlan plan = plan_start(model, key, target, budget, ms, clock);
    std::optional<SolveAnswer> solved;
    const SolveAnswer* first = nullptr;
    // Reuses a solved prior answer instead of solving again, counting each later solve as costing
    // at least 2000. first then points into prior.
    if (prior && prior->answer && prior->answer->outcome == k_outcome_solved) {
        plan.cost_per_solve = std::max<uint64_t>(prior->cost, 2000);
        first = prior->answer;
    } else {
        solved = solve_sample_point(plan, inputs);
        // When the user's point fails to solve, or below when it gives no rows, there are no
        // figures.
        if (!solved) return list;
        first = &*solved;
    }
    FigureContext context;
    context.rows = output_rows(model, key, *first);
    if (context.rows.empty()) return list;
    if (const Procedure* procedure = find_capability(model.procedures, key)) {
        context.primary = procedure->primary;
    } else {
        // A formula takes its primary output from the answer's target, or an empty name.
        context.primary = first->target.value_or("");
    }
    context.series = choose_series(context.rows, context.primary);
    context.summary = answer_summary(context.rows, context.primary, context.series);
    std::string stem(key);
    // The page stem is the key with hyphens for underscores, so "ideal_gas" gives "ideal-gas".
    std::replace(stem.begin(), stem.end(), '_', '-');
    const std::string sentence = inputs_sentence(inputs);
    // form_inputs and inputs must be set before build_input_axes and probe_axes, which look both
    // up.
    context.form_inputs = build_form_inputs(model, key);
    context.first_named_output = find_first_named_output(context.rows);
    context.inputs = inputs;

    // Axes are counted against the solves left after the first answer.
    std::vector<InputAxis> axes = build_input_axes(context, remaining_sample_solves(plan));
    probe_axes(plan, context, axes);

    PlanRun run{plan, context, axes, list, sentence, stem};
    // Every step runs once in table order, and each one sees the figures added by those before it.
    for (const FigureStep& step : kFigureSteps) step.run(run);
    return list;
}

void drop_figures(std::vector<Figure>& figures) {
    figures.clear();
    // shrink_to_fit only asks the vector to release its capacity.
    figures.shrink_to_fit();
}

}  // namespace qv
