// The solve road: the capability by key, the request's inputs read in
// order, the required inputs, and the procedure run through the model's
// native hook (or computed from its expressions).
//
// The inputs are addressed by their position in the procedure's input
// list: the SI values and coerced values of a request live in small arrays
// indexed that way, and the kinds, roads and answer texts of the inputs
// come prepared with the procedure.
#include "engine_road.hpp"

#include "coerce.hpp"
#include "formula.hpp"
#include "units.hpp"

#include <array>
#include <cmath>
#include <new>
#include <optional>

namespace qv {

namespace {

constexpr std::size_t kNoInput = static_cast<std::size_t>(-1);

// The position of the first input whose symbol is `name`, or kNoInput. The
// search starts at `from` and wraps around: requests mostly name the inputs
// in the procedure's order, so the input after the last one found is
// usually the one. Any input of the symbol leads to the first one of it.
std::size_t input_position(const Procedure& procedure, const AnswerTexts& texts, std::string_view name,
                           std::size_t from) {
    const std::size_t n = procedure.inputs.size();
    std::size_t j = from < n ? from : 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (same_name(procedure.inputs[j].symbol, name)) return texts.first_input[j];
        j = j + 1 == n ? 0 : j + 1;
    }
    return kNoInput;
}

// "Vin (input voltage), Vout (output voltage), ..."
std::string inputs_list_text(const Procedure& procedure) {
    std::string out;
    bool first = true;
    for (const InputSpec& spec : procedure.inputs) {
        if (!first) out += ", ";
        first = false;
        out += spec.symbol;
        out += " (";
        out += spec.meaning;
        out += ')';
    }
    return out;
}

// The coerced value of each input by position, made when the input is
// given; a few in place, made only when given.
struct CoercedSlots {
    static constexpr std::size_t kInline = 8;
    union InlineValues {
        InlineValues() {}
        ~InlineValues() {}
        CoercedValue items[kInline];
    } inline_values;
    std::vector<std::optional<CoercedValue>> more;
    std::array<const CoercedValue*, kInline> inline_set{};
    std::vector<const CoercedValue*> more_set;
    std::span<const CoercedValue*> set;  // set[i]: input i's value once it has one
    // made_by_put[i]: input i's value in place came from put. A value from
    // put_number holds a number only (its text and lists empty, nothing on
    // the heap), so its destructor has nothing to do and is not called.
    std::array<bool, kInline> made_by_put{};
    bool in_place;

    explicit CoercedSlots(std::size_t n) : in_place(n <= kInline) {
        if (in_place) {
            set = std::span<const CoercedValue*>(inline_set.data(), n);
        } else {
            more.resize(n);
            more_set.resize(n);
            set = more_set;
        }
    }
    ~CoercedSlots() {
        if (!in_place) return;
        for (std::size_t i = 0; i < set.size(); ++i) {
            if (made_by_put[i]) inline_values.items[i].~CoercedValue();
        }
    }
    CoercedSlots(const CoercedSlots&) = delete;
    CoercedSlots& operator=(const CoercedSlots&) = delete;

    // Input i's value becomes coerced_number(x).
    void put_number(std::size_t i, double x) {
        CoercedValue* v = nullptr;
        if (set[i] == nullptr) {
            // A new value has the Number tag and nothing else.
            v = in_place ? ::new (&inline_values.items[i]) CoercedValue : &more[i].emplace();
        } else {
            v = in_place ? &inline_values.items[i] : &*more[i];
            *v = CoercedValue{};
        }
        v->number = x;
        set[i] = v;
    }
    void put(std::size_t i, CoercedValue value) {
        CoercedValue* v = nullptr;
        if (set[i] == nullptr) {
            v = in_place ? ::new (&inline_values.items[i]) CoercedValue(std::move(value))
                         : &more[i].emplace(std::move(value));
        } else {
            v = in_place ? &inline_values.items[i] : &*more[i];
            *v = std::move(value);
        }
        set[i] = v;
        if (in_place) made_by_put[i] = true;
    }
};

// The thread's hook outcome, reused from solve to solve so that its output
// list keeps its storage; a solve nested in another takes a fresh one.
struct OutcomeLease {
    NativeOutcome* outcome;
    std::unique_ptr<NativeOutcome> own;

    OutcomeLease() {
        if (!busy()) {
            busy() = true;
            outcome = &shared();
        } else {
            own = std::make_unique<NativeOutcome>();
            outcome = own.get();
        }
    }
    ~OutcomeLease() {
        if (!own) busy() = false;
    }
    OutcomeLease(const OutcomeLease&) = delete;
    OutcomeLease& operator=(const OutcomeLease&) = delete;

    static NativeOutcome& shared() {
        thread_local NativeOutcome outcome;
        return outcome;
    }
    static bool& busy() {
        thread_local bool in_use = false;
        return in_use;
    }
};

// Runs the procedure through the model's hook: by position when the model
// offers it for its hook, else with the map of symbol to value.
void run_native(const Model& model, const Procedure& procedure, const AnswerTexts& texts,
                const CoercedSlots& slots, NativeOutcome& out) {
    const NativeHookFn* plain = model.native_hook.target<NativeHookFn>();
    if (model.native_index_hook != nullptr && plain != nullptr && *plain == model.native_index_for) {
        // inputs[i] is the value given under input i's symbol.
        std::array<const CoercedValue*, CoercedSlots::kInline> inline_inputs{};
        std::vector<const CoercedValue*> more_inputs;
        std::span<const CoercedValue*> inputs(inline_inputs.data(), slots.set.size());
        if (slots.set.size() > CoercedSlots::kInline) {
            more_inputs.resize(slots.set.size());
            inputs = more_inputs;
        }
        for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = slots.set[texts.first_input[i]];
        model.native_index_hook(procedure, inputs, out);
        return;
    }
    CoercedInputs map;
    map.reserve(slots.set.size());
    for (std::size_t i = 0; i < slots.set.size(); ++i) {
        if (slots.set[i] != nullptr) map.insert_or_assign(procedure.inputs[i].symbol, *slots.set[i]);
    }
    model.native_hook(procedure.key, map, out);
}

void solve_procedure(const Model& model, const Procedure& procedure, std::span<const InputView> inputs,
                     AnswerDraft& draft) {
    const AnswerTexts& texts = answer_texts_of(model, procedure, draft.own_texts);
    SiList& si = draft.si;
    CoercedSlots slots(procedure.inputs.size());

    // 1. Every entry, in request order; the first failing one decides.
    std::size_t search_from = 0;
    for (const InputView& entry : inputs) {
        const std::size_t at = input_position(procedure, texts, entry.name, search_from);
        if (at == kNoInput) {
            std::string message = "'";
            message += entry.name;
            message += "' is not an input of ";
            message += procedure.key;
            message += ". It takes: ";
            message += inputs_list_text(procedure);
            message += '.';
            draft.built = failure_answer(k_outcome_invalid_input, std::move(message));
            return;
        }
        search_from = at + 1;
        const InputSpec* spec = &procedure.inputs[at];
        const bool number_road = texts.number_road[at] != 0;
        if (!number_road && std::string_view(spec->type) != "choice" && !procedure.native) {
            std::string message(entry.name);
            message += ": ";
            append_with_article(message, spec->type);
            message += " input is not supported by this build.";
            draft.built = failure_answer(k_outcome_invalid_input, std::move(message));
            return;
        }

        if (number_road) {
            double si_value = 0.0;
            const std::optional<Kind>& kind = texts.input_kinds[at];
            if (!kind) {
                std::optional<double> x = read_plain_number(entry);
                if (!x) {
                    draft.built = failure_answer(k_outcome_invalid_input, std::string(entry.name) + "=" +
                                                                              input_view_text(entry) +
                                                                              " is not a number.");
                    return;
                }
                si_value = *x;
            } else {
                auto split = split_number_unit_view(entry, kind->unit);
                if (!split) {
                    draft.built = answer_unreadable_number(entry, *kind);
                    return;
                }
                Result<units::Unit> unit = parse_unit(split->unit);
                if (!unit.ok()) {
                    draft.built = answer_unreadable_number(entry, *kind);
                    return;
                }
                const units::Unit& u = unit.value();
                if (!(u.dim == kind->dim)) {
                    draft.built = answer_wrong_unit(entry, *kind, split->unit);
                    return;
                }
                si_value = scale_number(split->number, split->number_text, split->unit, u);
                if (!kind->difference) si_value = si_value + u.offset;
            }
            // A later entry of the same name replaces the value in place
            // (an input that has a value is in the list already).
            if (slots.set[at] == nullptr) {
                si.push_back(SiSlot{at, si_value});
            } else {
                for (std::size_t i = 0; i < si.size(); ++i) {
                    if (si[i].input == at) {
                        si[i].value = si_value;
                        break;
                    }
                }
            }
            slots.put_number(at, si_value);
            continue;
        }

        const InputValue value_copy = input_value_of(entry);
        Result<CoercedValue> value = coerce_input(*spec, value_copy);
        if (!value.ok()) {
            const PyError& e = value.error();
            if (!e.message.empty()) {
                draft.built = failure_answer(k_outcome_invalid_input, e.message + ".");
            } else {
                std::string message(entry.name);
                message += ": expected ";
                append_with_article(message, spec->type);
                message += ", got ";
                message += input_view_text(entry);
                message += '.';
                draft.built = failure_answer(k_outcome_invalid_input, std::move(message));
            }
            return;
        }
        slots.put(at, value.take());
    }

    // 2. Required inputs.
    std::string missing_symbols;
    std::string missing_meanings;
    for (std::size_t i = 0; i < procedure.inputs.size(); ++i) {
        const InputSpec& spec = procedure.inputs[i];
        if (!spec.required || slots.set[texts.first_input[i]] != nullptr) continue;
        if (!missing_symbols.empty()) {
            missing_symbols += ", ";
            missing_meanings += "; ";
        }
        missing_symbols += spec.symbol;
        missing_meanings += spec.meaning;
    }
    if (!missing_symbols.empty()) {
        draft.built = failure_answer(k_outcome_needs_input, procedure.key + " needs " + missing_symbols + " (" +
                                                                missing_meanings + "). Example: " +
                                                                procedure.structured_example + ".");
        return;
    }

    // 3. From here on the answers carry the si list.

    // 4. Whole numbers.
    for (std::size_t i = 0; i < procedure.inputs.size(); ++i) {
        const InputSpec& spec = procedure.inputs[i];
        if (std::string_view(spec.kind) != "integer") continue;
        for (std::size_t k = 0; k < si.size(); ++k) {
            if (si[k].input != texts.first_input[i]) continue;
            if (!(si[k].value == std::trunc(si[k].value))) {
                draft.built = answer_invalid(procedure, si_pairs(procedure, si), spec.symbol + " must be a whole number");
                return;
            }
            break;
        }
    }

    // 5. Conditions.
    if (!procedure.conditions.empty()) {
        const std::vector<SiPair> pairs = si_pairs(procedure, si);
        if (std::optional<SolveAnswer> failed = failed_condition(procedure, pairs)) {
            draft.built = std::move(*failed);
            return;
        }
    }

    // 6. Compiled procedures.
    if (procedure.native) {
        if (!model.native_hook) {
            draft.built = answer_internal_error();
            return;
        }
        OutcomeLease lease;
        NativeOutcome& out = *lease.outcome;
        run_native(model, procedure, texts, slots, out);
        switch (out.status) {
            case NativeStatus::NotHandled: draft.built = answer_internal_error(); return;
            case NativeStatus::Failed: draft.built = answer_invalid(procedure, si_pairs(procedure, si), out.message); return;
            case NativeStatus::Done:
                // The lease ends here, but the outcome stays the thread's
                // until its next solve: the draft is finished before that.
                draft.procedure = &procedure;
                draft.texts = &texts;
                draft.outcome = &out;
                return;
        }
        draft.built = answer_internal_error();
        return;
    }

    // 7. Procedures computed from their output expressions.
    draft.built = solve_by_expressions(procedure, model, si_pairs(procedure, si));
}

// A few entries viewed in place, more on the heap.
struct EntryViews {
    static constexpr std::size_t kInline = 16;
    std::array<InputView, kInline> inline_views{};
    std::vector<InputView> more;
    std::span<const InputView> views;

    explicit EntryViews(std::span<const InputEntry> entries) {
        std::span<InputView> out(inline_views.data(), entries.size());
        if (entries.size() > kInline) {
            more.resize(entries.size());
            out = more;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) out[i] = input_view(entries[i]);
        views = out;
    }
};

// The procedure of the key: the thread's last one when the key is the
// same (callers solve one capability many times in a row), else looked up.
const Procedure* procedure_of(const Model& model, std::string_view key) {
    thread_local const Model* last_model = nullptr;
    thread_local std::size_t last_index = 0;
    // A model is read-only once loaded, so the index found for a key stays
    // the first procedure of that key.
    if (last_model == &model && last_index < model.procedures.size() && model.procedures[last_index].key == key) {
        return &model.procedures[last_index];
    }
    const Procedure* found = find_procedure(model, key);
    if (found != nullptr) {
        last_model = &model;
        last_index = static_cast<std::size_t>(found - model.procedures.data());
    }
    return found;
}

}  // namespace

void solve_draft(const Model& model, std::string_view key, std::span<const InputView> inputs, AnswerDraft& draft,
                 std::optional<std::string_view> target) {
    if (const Procedure* procedure = procedure_of(model, key)) {
        solve_procedure(model, *procedure, inputs, draft);
        return;
    }
    if (const Formula* formula = find_capability(model.formulas, key)) {
        draft.built = solve_formula(model, *formula, inputs, target);
        return;
    }
    draft.built = failure_answer(k_outcome_invalid_input, "unknown capability '" + std::string(key) + "'");
}

SolveAnswer solve(const Model& model, std::string_view key, std::span<const InputEntry> inputs,
                  const std::optional<std::string>& target) {
    EntryViews entries(inputs);
    AnswerDraft draft;
    solve_draft(model, key, entries.views, draft,
                target ? std::optional<std::string_view>(*target) : std::nullopt);
    return answer_of_draft(draft);
}

void solve_to_json(const Model& model, std::string_view key, std::span<const InputView> inputs,
                   std::string& out, std::optional<std::string_view> target) {
    AnswerDraft draft;
    solve_draft(model, key, inputs, draft, target);
    write_draft_json(draft, out);
}

bool solve_request_line(const Model& model, std::string_view line, std::string& out) {
    SolveRequestView request;
    if (!read_solve_request_in_place(line, request)) return false;
    solve_to_json(model, request.key, request.input_list(), out, request.target);
    return true;
}

}  // namespace qv
