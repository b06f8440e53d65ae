// The repaint request: a handle any thread may keep and call to ask the
// interface thread for a new frame, also after the window is gone.
//
// The window installs a wake function (with GLFW: post an empty event that
// ends the event wait) and removes it before it goes away; a request after
// that does nothing. Every request is also counted as activity, which the
// frame loop reads to keep drawing for a few frames.
//
// Contents:
//   RepaintSignal, make_repaint_signal
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace qv::platform {

struct RepaintState {
    std::mutex mutex;
    std::function<void()> wake;  // empty: no window (not yet, or no longer)
    std::atomic<bool> requested{false};
    std::atomic<uint64_t> requests{0};
};

// A shared handle: copies refer to the same state.
struct RepaintSignal {
    std::shared_ptr<RepaintState> state;

    // From any thread: marks a repaint as wanted and wakes the window's
    // event wait when there is a window.
    void request() const;
    // The window's side: installs (or, with an empty function, removes) the
    // wake function. Removal waits for a wake in progress to end.
    void set_wake(std::function<void()> wake) const;
    // The frame loop's side: whether a repaint was requested since the last
    // call, clearing the mark.
    bool take_request() const;
    // How many requests were made in total (tests).
    uint64_t request_count() const;
};

RepaintSignal make_repaint_signal();

}  // namespace qv::platform
