// Runs one capability's stored request N times through the in-place solve
// road and prints the heap allocations per request. Made for instruction
// counts: run it under callgrind with N and with 0, and divide the
// difference by N.
//
// Usage: bench_solve_count [KEY [N]]   (default pe_buck_ccm, 1000)
#include "alloc_count.hpp"
#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "worked_requests.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const std::string key = argc > 1 ? argv[1] : "pe_buck_ccm";
    const long n = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
    const qv::Model& model = qv::builtin_model();
    std::string line;
    for (const bench::WorkedRequest& r : bench::worked_requests(model)) {
        if (r.key == key) line = r.line;
    }
    if (line.empty()) {
        std::fprintf(stderr, "no stored SOLVED request for %s\n", key.c_str());
        return 2;
    }
    std::string out;
    out.reserve(4096);
    // One request first, so that per-thread constants and caches are made.
    qv::solve_request_line(model, line, out);
    const uint64_t before = bench::allocations();
    for (long i = 0; i < n; ++i) {
        out.clear();
        qv::solve_request_line(model, line, out);
    }
    const uint64_t made = bench::allocations() - before;
    std::printf("%s: %ld requests, %.2f allocations per request\n%s\n", key.c_str(), n,
                n > 0 ? static_cast<double>(made) / static_cast<double>(n) : 0.0, out.c_str());
    return 0;
}
