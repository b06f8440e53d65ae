#include "worker.hpp"

#include <pthread.h>

#include <memory>

namespace qv::platform {

namespace {

void* worker_entry(void* arg) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    try {
        (*body)();
    } catch (...) {
        // A failing body ends its own thread only; the bodies report their
        // own failures before this point where they have something to say.
    }
    return nullptr;
}

}  // namespace

bool start_detached_worker(std::function<void()> body) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool ok = pthread_attr_setstacksize(&attr, kWorkerStackBytes) == 0 &&
              pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0;
    if (ok) {
        auto* arg = new std::function<void()>(std::move(body));
        pthread_t thread;
        ok = pthread_create(&thread, &attr, worker_entry, arg) == 0;
        if (!ok) delete arg;
    }
    pthread_attr_destroy(&attr);
    return ok;
}

}  // namespace qv::platform
