// The process entry of quorvel-power-electronics: reads the command line and
// takes one of four paths: the version line, the usage line, the self-test,
// or the window.
#include "app_window.hpp"
#include "launch.hpp"
#include "process.hpp"
#include "selftest.hpp"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace qv::desktop;

// The window path. Workers may still be computing when the window closes:
// the process ends without running static destructors under them.
[[noreturn]] void open_window(const LaunchOptions& options) {
    qv::platform::end_process(run_app_window(options));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const LaunchChoice choice = read_launch(args);
    switch (choice.path) {
        case StartPath::Version:
            attach_parent_console();
            std::cout << version_line() << std::flush;
            return 0;
        case StartPath::Help:
            attach_parent_console();
            std::cout << usage_line() << std::flush;
            return 0;
        case StartPath::Selftest: {
            attach_parent_console();
            const int status = run_selftest();
            std::fflush(stdout);
            return status;
        }
        case StartPath::Window: open_window(choice.options);
    }
    return 0;
}
