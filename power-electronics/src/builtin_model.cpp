// The built-in model: one process-wide Model, set up once on first use.
#include "builtin.hpp"
#include "pack_text.hpp"

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace qv {

namespace {

enum : uint8_t { kNotSet = 0, kBeingSetUp = 1, kSet = 2 };

std::atomic<uint8_t> g_state{kNotSet};
std::mutex g_setup_mutex;              // held by the one caller running the set-up
const Model* g_model = nullptr;        // written once by the set-up, never freed
std::atomic<uint64_t> g_setups{0};

}  // namespace

Model make_builtin_model(std::string_view pack_text) {
    Result<Model> loaded = load_model(pack_text);
    if (!loaded.ok()) {
        throw std::logic_error("the bundled model data is valid: " + debug_quote(loaded.error().message));
    }
    Model model = loaded.take();
    model.native_hook = &dispatch_procedure;
    model.native_index_hook = &dispatch_by_position;
    model.native_index_for = &dispatch_procedure;
    return model;
}

void init_model() {
    g_model = new Model(make_builtin_model(builtin_pack_text()));
    g_setups.fetch_add(1, std::memory_order_relaxed);
}

void force_model() {
    if (g_state.load(std::memory_order_acquire) == kSet) return;
    // Callers that arrive while the set-up runs wait on the mutex and then
    // find the model set.
    std::lock_guard<std::mutex> lock(g_setup_mutex);
    if (g_state.load(std::memory_order_acquire) == kSet) return;
    g_state.store(kBeingSetUp, std::memory_order_relaxed);
    try {
        init_model();
    } catch (...) {
        g_state.store(kNotSet, std::memory_order_relaxed);
        throw;
    }
    g_state.store(kSet, std::memory_order_release);
}

const Model& builtin_model() {
    force_model();
    return *g_model;
}

uint64_t builtin_model_setups() { return g_setups.load(std::memory_order_relaxed); }

}  // namespace qv
