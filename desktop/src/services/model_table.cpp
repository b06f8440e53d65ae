// The model table, the kept catalogue rows and the per-row model data.
#include "model_table.hpp"

#include "builtin.hpp"
#include "embedded.hpp"

#include <array>
#include <mutex>
#include <stdexcept>

namespace qv::desktop {

namespace {

const std::array<ModelEntry, 1>& table() {
    static const std::array<ModelEntry, 1> kTable = {
        ModelEntry{kBuiltinModelId, &builtin_model, builtin_index_text()},
    };
    return kTable;
}

}  // namespace

std::span<const ModelEntry> builtin_models() { return table(); }

std::vector<IndexModel> read_index_models() {
    std::array<std::string_view, 1> ids{};
    for (std::size_t i = 0; i < table().size(); ++i) ids[i] = table()[i].id;
    Result<std::vector<IndexModel>> rows = parse_catalogue(builtin_catalogue_text(), ids);
    if (!rows.ok()) throw std::logic_error("the bundled index is valid: " + rows.error().message);
    return rows.take();
}

const std::vector<IndexModel>& index_models() {
    // A function-local static: one thread reads, the others wait for it.
    static const std::vector<IndexModel> kRows = read_index_models();
    return kRows;
}

const IndexModel* find_index_model(std::string_view id) {
    for (const IndexModel& m : index_models()) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

ModelData read_model_data(std::size_t row) {
    Result<ModelData> data = parse_model_data(builtin_models()[row].index_json);
    if (!data.ok()) return ModelData{};
    return data.take();
}

const ModelData& model_data(std::size_t row) {
    // One slot per row of the table, each filled once on first use.
    struct Slot {
        std::once_flag once;
        ModelData data;
    };
    static std::array<Slot, 1> slots;
    Slot& slot = slots.at(row);
    std::call_once(slot.once, [&] { slot.data = read_model_data(row); });
    return slot.data;
}

}  // namespace qv::desktop
