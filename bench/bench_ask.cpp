// The question reader on the built-in model: building the question index
// with its documented questions, and one stored question asked with other
// values, solve included (the index already built).
#include "ask.hpp"
#include "builtin.hpp"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

void ask_index_build_with_documented(benchmark::State& state) {
    const qv::Model& model = qv::builtin_model();
    for (auto _ : state) {
        qv::QuestionIndex index = qv::build_question_index(model);
        benchmark::DoNotOptimize(index.documented.data());
    }
}
BENCHMARK(ask_index_build_with_documented)->Unit(benchmark::kMillisecond);

void ask_documented_other_values(benchmark::State& state) {
    const qv::Model& model = qv::builtin_model();
    qv::question_index(model);
    std::string out;
    for (auto _ : state) {
        out = qv::json_write(qv::ask_question(model, "AC voltage controller: Vs = 120 V, alpha = 90 deg, R = 20 ohm"));
        benchmark::DoNotOptimize(out.data());
    }
    if (out.find("\"SOLVED\"") == std::string::npos) throw std::logic_error("the question was not solved");
}
BENCHMARK(ask_documented_other_values)->Unit(benchmark::kMicrosecond);

}  // namespace
