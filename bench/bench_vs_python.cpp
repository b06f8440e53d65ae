// Every capability's stored request answered side by side by qvjson and by
// a plain Python script doing the same request (bench/plain_solve.py: the
// request read with json, units converted, the body run twice, the answer
// written with json). Each side answers a stream of copies of the request
// through a pipe, as one process. qvjson's time per request is the CPU time
// of a stream of 2n copies less that of n, divided by n (start-up cancels
// out); the script's is the CPU time of its request loop, which it measures
// itself, divided by the copies. Prints
// per capability the two times and the ratio, then the median ratio.
//
// Usage: bench_vs_python [QVJSON [PLAIN_SOLVE_PY]]   (run it on a quiet machine)
#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "worked_requests.hpp"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// CPU seconds (user and system) taken by `argv` reading `input_path` and
// writing to /dev/null: the child's own time, so that other work on the
// machine changes the figure little.
double run_seconds(const std::vector<std::string>& argv, const std::string& input_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        std::exit(2);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed on %s\n", args[0], input_path.c_str());
        std::exit(2);
    }
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void write_copies(const std::string& path, const std::string& line, int copies) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < copies; ++i) out << line << '\n';
}

// Seconds per request: the best of a few runs of 2n requests less the best
// of a few runs of n, divided by n (the start-up cancels out).
double per_request(const std::vector<std::string>& argv, const std::string& line, int copies,
                   const std::string& dir) {
    const std::string half = dir + "/half.jsonl";
    const std::string full = dir + "/full.jsonl";
    write_copies(half, line, copies);
    write_copies(full, line, 2 * copies);
    double base = 1e9;
    double all = 1e9;
    for (int i = 0; i < 5; ++i) {
        base = std::min(base, run_seconds(argv, half));
        all = std::min(all, run_seconds(argv, full));
    }
    return std::max(all - base, 0.0) / copies;
}

// Seconds per request of the Python script: the CPU time of its request
// loop as it measures it (its interpreter start-up and table loading take far
// longer than the requests and vary too much to subtract), the best of a few
// runs, divided by the copies.
double python_per_request(const std::string& script, const std::string& line, int copies, const std::string& dir) {
    const std::string input = dir + "/python.jsonl";
    const std::string timing = dir + "/python.time";
    write_copies(input, line, copies);
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        run_seconds({"/usr/bin/python3", script, "--time-to", timing}, input);
        std::ifstream in(timing);
        double seconds = 1e9;
        in >> seconds;
        best = std::min(best, seconds);
    }
    std::remove(input.c_str());
    std::remove(timing.c_str());
    return best / copies;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string qvjson = argc > 1 ? argv[1] : QV_BINARY_DIR "/tools/qvjson/qvjson";
    const std::string script = argc > 2 ? argv[2] : QV_SOURCE_DIR "/bench/plain_solve.py";
    char dir_template[] = "/tmp/bench_vs_python.XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (dir == nullptr) return 2;

    std::vector<double> ratios;
    std::printf("%-40s %12s %12s %8s\n", "capability", "qvjson us", "python us", "ratio");
    for (const bench::WorkedRequest& r : bench::worked_requests(qv::builtin_model())) {
        const std::string& line = r.line;
        const double engine = per_request({qvjson}, line, 60000, dir);
        const double python = python_per_request(script, line, 2000, dir);
        const double ratio = engine > 0 ? python / engine : 0.0;
        ratios.push_back(ratio);
        std::printf("%-40s %12.2f %12.2f %8.1f\n", r.key.c_str(), engine * 1e6, python * 1e6, ratio);
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) {
        std::printf("capabilities %zu, ratio min %.1f, median %.1f, max %.1f\n", ratios.size(), ratios.front(),
                    ratios[ratios.size() / 2], ratios.back());
    }
    std::remove((std::string(dir) + "/half.jsonl").c_str());
    std::remove((std::string(dir) + "/full.jsonl").c_str());
    rmdir(dir);
    return 0;
}
