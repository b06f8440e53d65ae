// The formula road of solve: inputs named as a person writes them, read as
// numbers with units into SI, defaults filled, the target chosen, the value
// solved for and checked against the whole relation.
#include "engine_road.hpp"
#include "formula.hpp"
#include "num.hpp"
#include "py_repr.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

std::string underscores_to_spaces(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// The SI unit text of a kind the model knows; "" otherwise.
std::string symbol_unit_text(const Model& model, std::string_view kind) {
    // An unknown kind shows as an empty unit, so a list entry reads like "x (kind, )".
    auto it = model.kinds.find(std::string(kind));
    return it == model.kinds.end() ? std::string() : it->second.unit;
}

// Null when absent. Callers dereference it only for names that came from formula.symbols.
const FormulaSymbol* find_symbol(const Formula& formula, std::string_view name) {
    for (const FormulaSymbol& s : formula.symbols) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// "V (voltage/peak, V), R (resistance, ohm)"
std::string symbol_list_text(const Model& model, const Formula& formula) {
    // Role "plain" is left out, so only non-default roles appear after "/".
    std::string out;
    for (const FormulaSymbol& s : formula.symbols) {
        if (!out.empty()) out += ", ";
        out += s.name + " (" + underscores_to_spaces(s.kind);
        if (s.role != "plain") out += "/" + s.role;
        out += ", " + symbol_unit_text(model, s.kind) + ")";
    }
    return out;
}

// The values known so far, in the order they became known.
struct Known {
    // The three members are kept in step by set. values feeds the solver, display feeds failure
    // sentences, and order fixes the order of the SI list.
    ExprScope values;
    std::unordered_map<std::string, std::string> display;
    std::vector<std::string> order;

    void set(const std::string& name, double x, std::string shown) {
        // Setting a name again keeps its first place in order but replaces its value and display
        // text, so an input given twice keeps the later one.
        if (!values.contains(name)) order.push_back(name);
        values.insert_or_assign(name, x);
        display.insert_or_assign(name, std::move(shown));
    }
    // Inputs come out in request order, then the defaults in symbol order.
    std::vector<SiPair> si() const {
        std::vector<SiPair> out;
        out.reserve(order.size());
        for (const std::string& n : order) out.push_back({n, values.at(n)});
        return out;
    }
};

// A failure answer that names the target and carries the known values.
SolveAnswer solved_for_failure(std::string_view outcome, std::string message, const std::string& target,
                               const Known& known) {
    SolveAnswer a = failure_answer(outcome, std::move(message));
    a.solved_for = target;
    a.si = known.si();
    return a;
}

}  // namespace

SolveAnswer solve_formula(const Model& model, const Formula& formula, std::span<const InputView> inputs,
                          std::optional<std::string_view> target_text) {
    // Computed once up front, because several failure messages list every quantity the formula
    // takes.
    const std::string list_text = symbol_list_text(model, formula);
    Known known;
    std::vector<std::string> assumptions = formula.assumptions;

    // Inputs, in request order.
    for (const InputView& entry : inputs) {
        // The first unresolvable name stops the request. Each name resolves against
        // formula.symbols, so find_symbol below cannot return null.
        std::optional<std::string> name = resolve_symbol(formula.symbols, model, entry.name);
        if (!name) {
            return failure_answer(k_outcome_invalid_input, "'" + std::string(entry.name) + "' is not an input of " +
                                                               formula.key + ". It takes: " + list_text + ".");
        }
        const FormulaSymbol& symbol = *find_symbol(formula, *name);
        auto kind_it = model.kinds.find(symbol.kind);
        if (kind_it == model.kinds.end()) {
            // The pack names a kind it does not define: the input cannot be read.
            return failure_answer(k_outcome_invalid_input, "cannot read " + std::string(entry.name) + ": its kind '" +
                                                               symbol.kind + "' is not defined in this model.");
        }
        const Kind& kind = kind_it->second;
        // The kind's SI unit is passed along with the entry when the number is split from its
        // unit.
        std::optional<NumberTextView> split = split_number_unit_view(entry, kind.unit);
        if (!split) return answer_unreadable_number(entry, kind);
        Result<units::Unit> unit = parse_unit(split->unit);
        if (!unit.ok()) return answer_unreadable_number(entry, kind);
        // The unit must have the kind's dimension. Seconds given for a voltage, for example, get
        // the wrong-unit answer rather than a conversion.
        if (!(unit.value().dim == kind.dim)) return answer_wrong_unit(entry, kind, split->unit);
        double x = scale_number(split->number, split->number_text, split->unit, unit.value());
        // A unit's offset applies only to absolute kinds. An absolute temperature in degC gets it
        // added, while a difference kind stays a pure scaled difference.
        if (!kind.difference) x += unit.value().offset;
        // The display keeps the number as parsed with the unit as written. It is trimmed so that
        // an input without a unit has no trailing blank.
        std::string shown = format_number(split->number, 6) + " " + std::string(split->unit);
        known.set(*name, x, std::string(trim_unicode_space(shown)));
    }

    // The target.
    std::optional<std::string> target;
    if (target_text) {
        std::optional<std::string> name = resolve_symbol(formula.symbols, model, *target_text);
        if (!name) {
            return failure_answer(k_outcome_invalid_input, "target '" + std::string(*target_text) +
                                                               "' is not a quantity of " + formula.key +
                                                               ". It has: " + list_text + ".");
        }
        // A quantity cannot be both given and asked for.
        if (known.values.contains(*name)) {
            return failure_answer(k_outcome_invalid_input,
                                  *name + " is given as an input and asked for as the target.");
        }
        target = std::move(name);
    }

    // Defaults of the open symbols.
    for (const FormulaSymbol& s : formula.symbols) {
        // Defaults skip given symbols and the chosen target. A default whose unit does not parse
        // is skipped without a message.
        if (!s.default_value || known.values.contains(s.name) || (target && *target == s.name)) continue;
        const SymbolDefault& d = *s.default_value;
        Result<units::Unit> unit = parse_unit(d.unit);
        if (!unit.ok()) continue;
        // A unit's offset (degC) belongs to absolute values only: a default
        // of a difference kind is a difference too.
        auto kind_it = model.kinds.find(s.kind);
        const bool difference = kind_it != model.kinds.end() && kind_it->second.difference;
        // Defaults are scaled by the unit's scale alone, while inputs go through scale_number.
        double x = d.value * unit.value().scale;
        if (!difference) x += unit.value().offset;
        known.set(s.name, x, "default: " + d.assumption.value_or(std::string()));
        // Each applied default adds an assumption: its own text, or "default <symbol>" when it has
        // none.
        assumptions.push_back(d.assumption ? *d.assumption : "default " + s.name);
    }

    // The open symbols and the target.
    std::vector<const FormulaSymbol*> open;
    // Open symbols are those neither given nor defaulted. A named target is always among them,
    // since defaults skip it.
    for (const FormulaSymbol& s : formula.symbols) {
        if (!known.values.contains(s.name)) open.push_back(&s);
    }
    if (!target) {
        if (open.size() == 1) {
            target = open.front()->name;
        } else {
            for (const FormulaSymbol* s : open) {
                if (s->name == formula.lhs) target = s->name;
            }
        }
    }
    // This can only happen when no target was named, since a named target is never known.
    if (open.empty()) {
        return failure_answer(k_outcome_invalid_input, "every quantity of " + formula.key +
                                                           " is given; leave out the one to compute (or pass "
                                                           "target=).");
    }
    std::vector<const FormulaSymbol*> missing;
    for (const FormulaSymbol* s : open) {
        if (!target || s->name != *target) missing.push_back(s);
    }
    // NEEDS_INPUT lists the missing symbols. Its example call leaves out the target, or lhs when
    // none was chosen, and asks for every other symbol.
    if (!target || !missing.empty()) {
        std::string message = formula.key + " needs ";
        for (std::size_t i = 0; i < missing.size(); ++i) {
            const FormulaSymbol& s = *missing[i];
            if (i > 0) message += ", ";
            message += s.name + " (" + (s.desc.empty() ? s.kind : s.desc) + ", " +
                       symbol_unit_text(model, s.kind) + ")";
        }
        message += ". Example: solve(" + str_repr(formula.key) + ", ";
        const std::string& left_out = target ? *target : formula.lhs;
        bool first = true;
        for (const FormulaSymbol& s : formula.symbols) {
            if (s.name == left_out) continue;
            if (!first) message += ", ";
            first = false;
            message += s.name + "='... " + symbol_unit_text(model, s.kind) + "'";
        }
        message += ").";
        return failure_answer(k_outcome_needs_input, std::move(message));
    }

    // The value.
    SolveOutcome outcome = solve_for_target(formula, *target, known.values);
    if (outcome.variant != OutcomeVariant::Value) {
        return solved_for_failure(outcome_word(outcome),
                                  formula.name + ": " +
                                      explain_solve_failure(formula.symbols, model, outcome, known.display),
                                  *target, known);
    }
    const double value = outcome.value;

    // The whole relation, and the digits that survive.
    ExprScope with = known.values;
    with.insert_or_assign(*target, value);
    std::optional<Residual> residual = formula_residual(formula, with);
    if (!residual) {
        SolveOutcome none;
        none.variant = OutcomeVariant::NoValue;
        none.name = *target;
        return solved_for_failure(k_outcome_invalid_input,
                                  formula.name + ": " +
                                      explain_solve_failure(formula.symbols, model, none, known.display),
                                  *target, known);
    }
    const bool consistent = admissible(*residual);
    // Relative uncertainty. A zero value gives 0, so no cancellation message. An infinite error
    // gives an infinite rel, which reads as no surviving digit.
    const double rel = value == 0.0 ? 0.0 : outcome.error / std::fabs(value);
    const FormulaSymbol& ts = *find_symbol(formula, *target);
    const std::string desc = symbol_description(ts);
    const std::string unit = symbol_unit_text(model, ts.kind);
    // The cancellation check runs only when the relation holds and the formula is dimensionally
    // consistent.
    if (consistent && formula.dimensions_consistent) {
        if (std::optional<std::string> message = cancellation_message(formula.name, desc, *target, unit, value, rel)) {
            return solved_for_failure(k_outcome_out_of_scope, std::move(*message), *target, known);
        }
    }

    if (!formula.requires_.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < formula.requires_.size(); ++i) {
            if (i > 0) joined += ", ";
            joined += formula.requires_[i];
        }
        // Required situations are joined into one assumption, with underscores as blanks.
        assumptions.push_back("the situation is: " + underscores_to_spaces(joined));
    }
    SolveAnswer a;
    // An inconsistent relation or formula still answers with the target, unit, SI values and
    // assumptions, but as an internal error and without a value.
    const bool solved = consistent && formula.dimensions_consistent;
    a.outcome = solved ? k_outcome_solved : k_outcome_internal_error;
    if (solved) a.value = value;
    a.unit = unit;
    a.solved_for = *target;
    a.target = *target;
    a.si = known.si();
    a.phrase = desc;
    a.assumptions = std::move(assumptions);
    a.name = formula.name;
    a.equation = formula.equation;
    return a;
}

}  // namespace qv
