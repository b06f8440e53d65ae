// parse_unit on short unit texts typical of request inputs.
#include "units.hpp"

#include <benchmark/benchmark.h>

namespace {

void parse(benchmark::State& state, const char* text) {
    for (auto _ : state) {
        auto r = qv::parse_unit(text);
        benchmark::DoNotOptimize(r);
    }
}

BENCHMARK_CAPTURE(parse, uH, "uH");
BENCHMARK_CAPTURE(parse, kHz, "kHz");
BENCHMARK_CAPTURE(parse, V_s_per_rad, "V*s/rad");
BENCHMARK_CAPTURE(parse, J_per_mol_K, "J/(mol*K)");
BENCHMARK_CAPTURE(parse, unknown, "mkg");

}  // namespace
