// The capability search on the built-in model: building the question index,
// and one search each of a three-word query, a one-letter prefix and a
// twelve-word query (the index already built).
#include "ask.hpp"
#include "builtin.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void search_index_build(benchmark::State& state) {
    const qv::Model& model = qv::builtin_model();
    for (auto _ : state) {
        qv::QuestionIndex index = qv::build_question_index(model);
        benchmark::DoNotOptimize(index.records.data());
    }
}
BENCHMARK(search_index_build)->Unit(benchmark::kMillisecond);

void search_query(benchmark::State& state, const char* query) {
    const qv::Model& model = qv::builtin_model();
    qv::question_index(model);
    for (auto _ : state) {
        std::string out = qv::search_capabilities(model, query, 20);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK_CAPTURE(search_query, buck_converter_ripple, "buck converter ripple")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(search_query, one_letter_prefix, "b")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(search_query, twelve_words,
                  "buck converter output voltage ripple with inductor current and switching frequency capacitor esr")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
