// Capability forms prefilled with the worked example.
#include "forms.hpp"

#include "builtin.hpp"
#include "model_table.hpp"

namespace qv::desktop {

std::string kind_unit_text(const Model& model, std::string_view kind) {
    auto it = model.kinds.find(std::string(kind));
    if (it == model.kinds.end()) return std::string();
    return it->second.unit;
}

namespace {

// Value and unit from the example entry of the symbol; the kind's unit when
// the example gives no unit or there is no entry.
void prefill(FormInput& in, const CapData* cap) {
    in.unit = in.kind_unit;
    if (cap != nullptr) {
        auto it = cap->example.find(in.symbol);
        if (it != cap->example.end()) {
            in.value = it->second.first;
            if (!it->second.second.empty()) in.unit = it->second.second;
        }
    }
    in.example_value = in.value;
    in.example_unit = in.unit;
}

// "apparent_power" -> "apparent power".
std::string kind_words(std::string_view kind) {
    std::string out(kind);
    for (char& c : out) {
        if (c == '_') c = ' ';
    }
    return out;
}

}  // namespace

std::optional<CapabilityForm> build_capability_form(const Model& model, const ModelData& data, std::string_view key) {
    const CapData* cap = nullptr;
    if (auto it = data.caps.find(std::string(key)); it != data.caps.end()) cap = &it->second;

    CapabilityForm form;
    form.key = std::string(key);
    form.model_id = kBuiltinModelId;
    if (const Formula* formula = find_capability(model.formulas, key)) {
        for (const FormulaSymbol& s : formula->symbols) {
            FormInput in;
            in.symbol = s.name;
            in.meaning = s.desc.empty() ? kind_words(s.kind) : s.desc;
            in.kind_unit = kind_unit_text(model, s.kind);
            in.type = "number";
            in.required = !s.default_value.has_value();
            prefill(in, cap);
            form.inputs.push_back(std::move(in));
        }
        // A stored target counts only when it names one of the symbols; the
        // formula's own default target (its left-hand side) otherwise.
        form.target = formula->lhs;
        if (cap != nullptr && cap->target) {
            for (const FormulaSymbol& s : formula->symbols) {
                if (s.name == *cap->target) form.target = *cap->target;
            }
        }
        form.example_target = form.target;
        form.has_target_choice = true;
        return form;
    }
    const Procedure* procedure = find_capability(model.procedures, key);
    if (procedure == nullptr) return std::nullopt;
    for (const InputSpec& spec : procedure->inputs) {
        FormInput in;
        in.symbol = spec.symbol;
        in.meaning = spec.meaning;
        in.choices = spec.choices;
        in.type = spec.type.empty() ? std::string("number") : spec.type;
        in.required = spec.required;
        in.kind_unit = kind_unit_text(model, spec.kind);
        prefill(in, cap);
        form.inputs.push_back(std::move(in));
    }
    return form;
}

std::optional<CapabilityForm> open_capability_form(std::string_view key) {
    force_model();
    return build_capability_form(builtin_model(), model_data(0), key);
}

}  // namespace qv::desktop
