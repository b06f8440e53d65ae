// A buck request from its JSON text to the answer's JSON text (read the
// request, solve on the built-in model, write the answer), each stage on its
// own, and loading the embedded model pack.
#include "builtin.hpp"
#include "engine.hpp"
#include "pack_text.hpp"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

// One buck request held as text, with each unit written inside its value string. solve_buck and
// solve_buck_read parse it anew in every iteration.
constexpr std::string_view kBuckRequest =
    R"({"key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"}})";

void solve_buck(benchmark::State& state) {
    const qv::Model& model = qv::builtin_model();
    std::string out;
    for (auto _ : state) {
        // value() is taken without checking ok(), so kBuckRequest must always parse.
        qv::Result<qv::JsonValue> request = qv::json_parse(kBuckRequest);
        qv::SolveRequest r = qv::read_solve_request(request.value());
        qv::SolveAnswer answer = qv::solve(model, r.key, r.inputs, r.target);
        // out is cleared rather than recreated, so the capacity it gained in earlier iterations is
        // reused, and it holds only this iteration's answer.
        out.clear();
        qv::write_answer_json(answer, out);
        benchmark::DoNotOptimize(out.data());
    }
    // The check runs after timing has ended and throws if the last answer is not SOLVED, so an
    // unsolved request cannot pass as a fast figure.
    if (out.find("\"SOLVED\"") == std::string::npos) throw std::logic_error("the buck request did not solve");
}
BENCHMARK(solve_buck);

// The three stages of solve_buck on their own.
void solve_buck_read(benchmark::State& state) {
    for (auto _ : state) {
        qv::Result<qv::JsonValue> request = qv::json_parse(kBuckRequest);
        qv::SolveRequest r = qv::read_solve_request(request.value());
        benchmark::DoNotOptimize(r.inputs.data());
    }
}
BENCHMARK(solve_buck_read);

void solve_buck_solve(benchmark::State& state) {
    const qv::Model& model = qv::builtin_model();
    // The stages before the one measured run once outside the loop, so each loop times only its
    // own stage.
    qv::Result<qv::JsonValue> request = qv::json_parse(kBuckRequest);
    qv::SolveRequest r = qv::read_solve_request(request.value());
    for (auto _ : state) {
        qv::SolveAnswer answer = qv::solve(model, r.key, r.inputs, r.target);
        benchmark::DoNotOptimize(answer.values.data());
    }
}
BENCHMARK(solve_buck_solve);

void solve_buck_write(benchmark::State& state) {
    const qv::Model& model = qv::builtin_model();
    qv::Result<qv::JsonValue> request = qv::json_parse(kBuckRequest);
    qv::SolveRequest r = qv::read_solve_request(request.value());
    qv::SolveAnswer answer = qv::solve(model, r.key, r.inputs, r.target);
    std::string out;
    for (auto _ : state) {
        out.clear();
        qv::write_answer_json(answer, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(solve_buck_write);

void load_model(benchmark::State& state) {
    for (auto _ : state) {
        // The whole model is loaded from the embedded pack text in each iteration; value() assumes
        // the load succeeds.
        qv::Result<qv::Model> model = qv::load_model(qv::builtin_pack_text());
        benchmark::DoNotOptimize(model.value().procedures.data());
    }
}
BENCHMARK(load_model)->Unit(benchmark::kMillisecond);

}  // namespace
