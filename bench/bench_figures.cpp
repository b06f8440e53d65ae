// plan_figures for every capability's worked example of the built-in model,
// with the steady clock, as the desktop calls it after a compute (the prior
// answer reused). Named figures/<key>; the counter "solves" is the number of
// solves one plan made, so the median and the slowest plan and their solves
// can be read off the report.
#include "../power-electronics/tests/worked_examples.hpp"

#include "builtin.hpp"
#include "engine.hpp"
#include "figures.hpp"
#include "py_value.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <stdexcept>

namespace {

std::atomic<uint64_t> g_solves{0};

// The built-in model with a hook that counts the procedure runs.
const qv::Model& counting_model() {
    static const qv::Model model = [] {
        qv::Model m = qv::builtin_model();
        qv::NativeHook inner = m.native_hook;
        m.native_hook = [inner](std::string_view key, const qv::CoercedInputs& in, qv::NativeOutcome& out) {
            ++g_solves;
            inner(key, in, out);
        };
        return m;
    }();
    return model;
}

void plan_example(benchmark::State& state, const qv::WorkedExample& example) {
    const qv::Model& model = counting_model();
    const uint64_t w0 = qv::work_cells.work_count;
    const qv::SolveAnswer prior = qv::solve(model, example.key, example.inputs, std::nullopt);
    const uint64_t cost = qv::work_cells.work_count - w0;
    if (prior.outcome != "SOLVED") throw std::logic_error("did not solve: " + example.key);
    const uint64_t before = g_solves.load();
    size_t figures = 0;
    for (auto _ : state) {
        std::vector<qv::Figure> list = qv::plan_figures(model, example.key, example.inputs, std::nullopt,
                                                        std::nullopt, std::nullopt, qv::PriorSolve{&prior, cost});
        figures = list.size();
        benchmark::DoNotOptimize(list.data());
        qv::drop_figures(list);
    }
    state.counters["solves"] = static_cast<double>(g_solves.load() - before) / static_cast<double>(state.iterations());
    state.counters["figures"] = static_cast<double>(figures);
}

const bool registered = [] {
    for (const qv::WorkedExample& e : qv::worked_examples()) {
        benchmark::RegisterBenchmark(("figures/" + e.key).c_str(), plan_example, e)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
