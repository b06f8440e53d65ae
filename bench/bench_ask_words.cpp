// The word road of the question reader on the built-in model, the index
// already built: ask_question of a 25-word question that no documented
// question matches (solve included), and the value matcher reading one
// capability against it.
#include "ask.hpp"
#include "builtin.hpp"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

// 25 words, numbers and units.
constexpr const char* kQuestion =
    "What is the peak-to-peak inductor ripple of a buck converter in continuous conduction with Vin = 24 V, "
    "Vout = 5 V, L = 22 uH, fs = 200 kHz and Io = 3 A?";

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

void ask_word_road_25_words(benchmark::State& state) {
    const qv::Model& model = qv::builtin_model();
    qv::question_index(model);
    std::string out;
    for (auto _ : state) {
        out = qv::json_write(qv::ask_question(model, kQuestion));
        benchmark::DoNotOptimize(out.data());
    }
    if (out.find("\"reading\":\"reader\"") == std::string::npos || out.find("\"SOLVED\"") == std::string::npos)
        throw std::logic_error("the question was not solved on the word road: " + out);
}
BENCHMARK(ask_word_road_25_words)->Unit(benchmark::kMicrosecond);

}  // namespace
