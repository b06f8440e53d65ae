// The question reader on the built-in model: the value matcher reading one
// capability against a 25-word question (the index already built).
#include "ask.hpp"
#include "builtin.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 25 words, numbers and units in running text.
constexpr const char* kQuestion =
    "What is the inductor ripple of a buck converter with Vin = 24 V, Vout = 5 V, L = 22 uH, fs = 200 kHz "
    "and Io = 3 A?";

void ask_matcher_one_capability(benchmark::State& state) {
    const qv::Model& model = qv::builtin_model();
    const auto index = qv::question_index(model);
    const qv::Procedure* buck = nullptr;
    for (const qv::Procedure& p : model.procedures)
        if (p.key == "pe_buck_ccm") buck = &p;
    const std::vector<qv::QuestionToken> tokens = qv::tokenize_question(kQuestion);
    for (auto _ : state) {
        qv::ReadingCandidate c = qv::read_candidate_values(model, *index, *buck, tokens);
        benchmark::DoNotOptimize(c.inputs.data());
    }
}
BENCHMARK(ask_matcher_one_capability)->Unit(benchmark::kMicrosecond);

}  // namespace
