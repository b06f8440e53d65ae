// The answer builders: failures, computed answers, and the answer record of
// the solve road's draft.
#include "engine_road.hpp"

#include "num.hpp"

#include <cmath>
#include <limits>

namespace qv {

namespace {

// A kind name as users read it: "current_density" -> "current density".
std::string kind_display_name(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == '_') c = ' ';
    }
    return out;
}

// This returns the first declared output with the symbol, so later duplicates of that symbol never
// supply a kind or meaning. It returns null when no output is declared.
const OutputSpec* find_output(const Procedure& procedure, std::string_view symbol) {
    for (const OutputSpec& o : procedure.outputs) {
        if (o.symbol == symbol) return &o;
    }
    return nullptr;
}

// The answer of a procedure that ran, its items holding their units.
SolveAnswer computed_answer(const Procedure& procedure, std::vector<AnswerValue> items, double residual,
                            std::vector<SiPair> si, std::string_view primary_unit) {
    SolveAnswer a;
    // A NaN residual fails this test too, so it falls to the INTERNAL_ERROR branch; the draft road
    // relies on that for NaN outputs.
    if (residual <= 1e-9) {
        a.outcome = std::string(k_outcome_solved);
        // Only the first item named as the primary is looked at. If that value is not a number, or
        // its decimal text does not read as a finite double, value stays absent, but the answer is
        // still SOLVED and keeps all items.
        for (const AnswerValue& item : items) {
            if (item.name != procedure.primary) continue;
            if (item.value.is_number()) {
                std::optional<double> x = decimal_to_f64(item.value.text);
                if (x && std::isfinite(*x)) a.value = *x;
            }
            break;
        }
        a.values = std::move(items);
    } else {
        a.outcome = std::string(k_outcome_internal_error);
        a.message = std::string(k_check_message);
    }
    // The fields below are filled on both branches, so an answer that failed the check still says
    // which output and capability it was for. The phrase stays empty when the primary has no
    // declared output.
    const OutputSpec* primary = find_output(procedure, procedure.primary);
    a.unit = std::string(primary_unit);
    a.solved_for = procedure.primary;
    a.si = std::move(si);
    // The target is always the procedure's primary here, whatever target the request named.
    a.target = procedure.primary;
    if (primary) a.phrase = primary->meaning;
    a.assumptions = procedure.assumptions;
    a.name = procedure.name;
    a.equation = procedure.method;
    return a;
}

}  // namespace

SolveAnswer failure_answer(std::string_view outcome, std::string message) {
    SolveAnswer a;
    a.outcome = std::string(outcome);
    a.message = std::move(message);
    return a;
}

SolveAnswer answer_invalid(const Procedure& procedure, std::span<const SiPair> si, std::string_view message) {
    std::string text;
    // The extra 3 bytes cover ": " and the closing '.'. For example, name "Lens" and message "f
    // must not be zero" give "Lens: f must not be zero.".
    text.reserve(procedure.name.size() + message.size() + 3);
    text += procedure.name;
    text += ": ";
    text += message;
    text += '.';
    SolveAnswer a = failure_answer(k_outcome_invalid_input, std::move(text));
    // The SI pairs are copied from the span because the answer must own them after the caller's
    // list is gone.
    a.si.assign(si.begin(), si.end());
    a.solved_for = procedure.primary;
    return a;
}

SolveAnswer answer_internal_error() { return failure_answer(k_outcome_internal_error, std::string(k_defect_message)); }

SolveAnswer answer_unreadable_number(const InputEntry& entry, const Kind& kind) {
    // This converts the entry to a view and delegates, so both overloads produce the same message
    // text.
    return answer_unreadable_number(input_view(entry), kind);
}

SolveAnswer answer_unreadable_number(const InputView& entry, const Kind& kind) {
    std::string message = "cannot read ";
    message += entry.name;
    message += '=';
    message += input_view_text(entry);
    message += ": give a number and a unit of ";
    // Underscores in the kind name become spaces, so "current_density" reads as "current density".
    message += kind_display_name(kind.name);
    message += " (e.g. '3 ";
    message += kind.unit;
    message += "').";
    return failure_answer(k_outcome_invalid_input, std::move(message));
}

SolveAnswer answer_wrong_unit(const InputView& entry, const Kind& kind, std::string_view unit) {
    const std::string kind_name = kind_display_name(kind.name);
    std::string message(entry.name);
    message += " is ";
    append_with_article(message, kind_name);
    message += ": its unit must be like ";
    message += kind.unit;
    message += ", not '";
    message += unit;
    message += "'.";
    return failure_answer(k_outcome_invalid_input, std::move(message));
}

std::string kind_unit_text(const Model& model, std::string_view kind) {
    // "number" and a model with no kinds both give "" without a map lookup. An unknown kind also
    // gives "".
    if (kind == "number" || model.kinds.empty()) return std::string();
    auto it = model.kinds.find(std::string(kind));
    return it == model.kinds.end() ? std::string() : it->second.unit;
}

std::vector<AnswerValue> outputs_to_items(std::vector<NativeOutput>& outputs, const Procedure& procedure,
                                          const Model& model) {
    std::vector<AnswerValue> items;
    items.reserve(outputs.size());
    for (NativeOutput& o : outputs) {
        const OutputSpec* spec = find_output(procedure, o.name);
        AnswerValue& item = items.emplace_back();
        // Name and value are moved, not copied. The input vector is cleared afterwards, so the
        // caller never sees moved-from entries.
        item.name = std::move(o.name);
        item.value = std::move(o.value);
        // An undeclared output keeps an empty unit.
        if (spec) item.unit = kind_unit_text(model, spec->kind);
    }
    outputs.clear();
    return items;
}

SolveAnswer answer_solved(const Procedure& procedure, std::vector<AnswerValue> items, double residual,
                          std::vector<SiPair> si, const Model& model) {
    const OutputSpec* primary = find_output(procedure, procedure.primary);
    // The primary's unit is resolved here through the model. answer_of_draft instead passes the
    // unit precomputed in AnswerTexts.
    return computed_answer(procedure, std::move(items), residual, std::move(si),
                           primary ? kind_unit_text(model, primary->kind) : std::string());
}

// SolveAnswer's copy constructor copies each member in turn.
SolveAnswer clone_answer(const SolveAnswer& answer) { return answer; }

// ---------------------------------------------------------------------------
// The draft's answer record
// ---------------------------------------------------------------------------

std::vector<SiPair> si_pairs(const Procedure& procedure, const SiList& si) {
    std::vector<SiPair> out;
    out.reserve(si.size());
    // Each entry's input index must lie within procedure.inputs. Pairs keep the order of the
    // SiList.
    for (std::size_t i = 0; i < si.size(); ++i) out.push_back(SiPair{procedure.inputs[si[i].input].symbol, si[i].value});
    return out;
}

SolveAnswer answer_of_draft(AnswerDraft& draft) {
    // A draft without a procedure already holds a finished answer. That answer is moved out, so
    // each draft should be turned into an answer only once.
    if (draft.procedure == nullptr) return std::move(draft.built);
    const Procedure& procedure = *draft.procedure;
    const AnswerTexts& texts = *draft.texts;
    const NativeOutcome& out = *draft.outcome;
    // An output that is NaN would reach the answer as null and slip past the
    // re-run check (two NaNs never raise the residual): not solved.
    const double residual = out.nan_output ? std::numeric_limits<double>::quiet_NaN() : out.residual;
    std::vector<AnswerValue> items;
    items.reserve(out.outputs.size());
    // The outcome is read through a const reference, so names and values are copied rather than
    // moved.
    for (const NativeOutput& o : out.outputs) {
        AnswerValue& item = items.emplace_back();
        item.name = o.name;
        item.value = o.value;
        // The unit comes from the first declared output with the same symbol, the same rule
        // outputs_to_items follows. Here it is looked up in the precomputed output_units, so no
        // map lookup is needed.
        for (std::size_t k = 0; k < procedure.outputs.size(); ++k) {
            if (procedure.outputs[k].symbol == o.name) {
                item.unit = texts.output_units[k];
                break;
            }
        }
    }
    // The primary unit is taken from the texts made for this procedure, so it agrees with the one
    // the JSON pieces were built with.
    return computed_answer(procedure, std::move(items), residual, si_pairs(procedure, draft.si), texts.primary_unit);
}

}  // namespace qv
