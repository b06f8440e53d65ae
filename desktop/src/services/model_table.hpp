// The desktop's table of built-in models and the data it keeps for them:
// the catalogue rows of those models and each model's index document, read
// once on first use and shared read-only by every thread for the rest of
// the run.
//
// Contents:
//   ModelEntry, builtin_models, kBuiltinModelId      - the model table (one row)
//   read_index_models, index_models, find_index_model - the kept catalogue rows
//   read_model_data, model_data                       - a row's index document
#pragma once

#include "catalogue.hpp"
#include "index_document.hpp"
#include "pack.hpp"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace qv::desktop {

// The id of the one built-in model.
inline constexpr std::string_view kBuiltinModelId = "power_electronics";

// One row of the model table; users hold references to rows, never copies.
struct ModelEntry {
    std::string_view id;
    const Model& (*model)();       // the loaded model; the first call sets it up
    std::string_view index_json;   // the model's index document
};

// The model table (BUILTIN_MODELS): one row, "power_electronics", with the
// built-in model's accessor and the embedded index document. A row's
// position is also its slot in the model data.
std::span<const ModelEntry> builtin_models();

// Reads the embedded catalogue and keeps the rows of the table's models, in
// catalogue order. The catalogue is trusted: a catalogue that does not read
// is a defect and throws std::logic_error with "the bundled index is valid: "
// and the reader's description.
std::vector<IndexModel> read_index_models();

// The kept catalogue rows (INDEX_MODELS), read on first use.
const std::vector<IndexModel>& index_models();

// The first kept row with the id, or nullptr.
const IndexModel* find_index_model(std::string_view id);

// The row's index document read into a ModelData; the empty ModelData when
// it does not read (no message).
ModelData read_model_data(std::size_t row);

// The ModelData of the row at that position of the table, read on the first
// call for the row and the same for every later call (MODEL_DATA).
const ModelData& model_data(std::size_t row);

}  // namespace qv::desktop
