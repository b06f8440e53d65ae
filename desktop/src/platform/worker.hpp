// Worker threads: started with a 64 MiB stack reservation and detached at
// once. The body owns what it was given; nothing waits for it.
//
// Contents:
//   kWorkerStackBytes, WorkerStart, start_detached_worker
#pragma once

#include <cstddef>
#include <functional>

namespace qv::platform {

inline constexpr std::size_t kWorkerStackBytes = std::size_t{64} * 1024 * 1024;

// How the interface starts workers; tests put a stand-in here that keeps
// the bodies and runs them when the test chooses.
using WorkerStart = std::function<bool(std::function<void()>)>;

// Starts a detached thread with a 64 MiB stack running `body`; false when
// the thread could not be started (the body is then dropped unrun). An
// exception escaping the body ends that body alone.
bool start_detached_worker(std::function<void()> body);

}  // namespace qv::platform
