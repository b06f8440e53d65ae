// Capability forms: the inputs of one capability, prefilled with its worked
// example from the model index document. The same record, copied, is the
// request of a computation (compute.hpp).
//
// Contents:
//   FormInput, CapabilityForm   - the records
//   kind_unit_text              - a kind's SI unit text as the form shows it
//   build_capability_form       - a form from a model and its index data
//   open_capability_form        - a form of the built-in model
#pragma once

#include "index_document.hpp"
#include "pack.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::desktop {

struct FormInput {
    std::string symbol;     // the name the engine knows the input by
    std::string meaning;
    std::string kind_unit;  // SI unit text of the input's kind ("1" for a pure number); empty for an unknown kind
    std::string type;       // "number", "integer", "choice", "vector", ...
    std::vector<std::string> choices;
    std::string value;      // the texts being edited
    std::string unit;
    std::string example_value;  // the worked example, to put back
    std::string example_unit;
    bool required = true;
};

struct CapabilityForm {
    std::string key;
    std::vector<FormInput> inputs;               // the capability's input order
    std::optional<std::string> target;           // formula capabilities only
    std::optional<std::string> example_target;
    std::string_view model_id;                   // static text: the model table row's id
    bool has_target_choice = false;              // true for formula capabilities
};

// The unit text of a kind as the model's kinds map holds it (the kind
// "number" gives "1", unlike the engine's own kind_unit_text, which gives an
// empty text); empty for a kind the model does not know.
std::string kind_unit_text(const Model& model, std::string_view kind);

// The form of the capability `key` of `model`, prefilled from the worked
// example of its CapData in `data` (when there is one); nothing when the
// model has no capability with the key. Formula capabilities are looked up
// first, then procedures.
std::optional<CapabilityForm> build_capability_form(const Model& model, const ModelData& data, std::string_view key);

// build_capability_form on the built-in model (set up on first use) and the
// model data of the table's row 0.
std::optional<CapabilityForm> open_capability_form(std::string_view key);

}  // namespace qv::desktop
