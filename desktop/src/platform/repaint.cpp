/*
 * The repaint handle over shared state: flag and counter are atomics, while the wake function sits
 * under the mutex, so removing it cannot overlap a wake.
 */
#include "repaint.hpp"

namespace qv::platform {

void RepaintSignal::request() const {
    if (!state) return;
    state->requests.fetch_add(1, std::memory_order_relaxed);
    // This release store pairs with the acq_rel exchange in take_request.
    state->requested.store(true, std::memory_order_release);
    std::lock_guard lock(state->mutex);
    if (state->wake) state->wake();
}

void RepaintSignal::set_wake(std::function<void()> wake) const {
    if (!state) return;
    std::lock_guard lock(state->mutex);
    state->wake = std::move(wake);
}

// Many requests between two calls collapse into one true.
bool RepaintSignal::take_request() const {
    return state && state->requested.exchange(false, std::memory_order_acq_rel);
}

uint64_t RepaintSignal::request_count() const {
    return state ? state->requests.load(std::memory_order_relaxed) : 0;
}

RepaintSignal make_repaint_signal() { return RepaintSignal{std::make_shared<RepaintState>()}; }

}  // namespace qv::platform
