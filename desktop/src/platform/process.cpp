/*
 * Flushes C++ and C output buffers, then ends the process with _exit, skipping static destructors.
 */
#include "process.hpp"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace qv::platform {

void end_process(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace qv::platform
