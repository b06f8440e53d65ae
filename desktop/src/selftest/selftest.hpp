// The self-test behind "--selftest": every capability of every built-in
// model opened with its worked example, computed and its figures drawn, every
// worked example's question asked in words, every formula and condition of
// the index document typeset; a plain-text report on standard output and a
// status (0 PASS, 1 FAIL).
//
// Contents:
//   ModelReport                  - one model's run
//   SelftestOptions              - what a run uses (the real services by default)
//   run_selftest, run_selftest_with
//   format_fixed                 - fixed-point number text of the report
//   selftest_workers             - the number of worker threads
#pragma once

#include "model_table.hpp"

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace qv::desktop {

struct ModelReport {
    uint64_t model = 0;  // position of the model's row in the model table
    std::vector<std::string> not_answered;
    std::vector<std::string> crashed;
    std::vector<std::string> figures_not_drawn;  // "{label}#{slug}"
    double slowest_ms = 0.0;
    std::string slowest;
    uint64_t capabilities = 0;
    uint64_t solved = 0;
    uint64_t figures = 0;
    uint64_t capabilities_with_figures = 0;
    uint64_t explained = 0;
    double ms = 0.0;
};

// Where the report goes, and whether capability failures are printed
// (QUORVEL_SELFTEST_VERBOSE).
struct SelftestOptions {
    std::ostream* out = nullptr;   // standard output when null
    std::ostream* err = nullptr;   // standard error when null
    bool verbose = false;
    unsigned processors = 0;       // the machine's count when 0
    std::span<const ModelEntry> rows;  // the built-in model table when empty
};

// The whole run on the built-in models; 0 PASS, 1 FAIL.
int run_selftest();
int run_selftest_with(const SelftestOptions& options);

// x in fixed-point notation with `decimals` decimals.
std::string format_fixed(double x, int decimals);

// Workers for a processor count: at most 8, and 2 when the count is 0.
unsigned selftest_workers(unsigned processors);

}  // namespace qv::desktop
