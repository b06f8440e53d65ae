// One solve per capability of the built-in model: the first stored SOLVED
// question of each procedure, from its request line to the answer's JSON
// text, with the heap allocations per request as the counter "allocs".
//
//   solve/<key>         the request line read in place (solve_request_line),
//                       the road qvjson takes
//   solve_record/<key>  the line parsed into a JSON document, read into
//                       input entries, solved into an answer record and
//                       written (the road of callers that hold JSON values)
//
// The median and the slowest capability can be read off the report.
#include "alloc_count.hpp"
#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "lib.hpp"
#include "worked_requests.hpp"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

void require_solved(const std::string& out, const std::string& text) {
    if (out.find("\"SOLVED\"") == std::string::npos) throw std::logic_error("did not solve: " + text);
}

void solve_line(benchmark::State& state, const std::string& text) {
    const qv::Model& model = qv::builtin_model();
    std::string out;
    out.reserve(4096);
    uint64_t allocations = 0;
    for (auto _ : state) {
        out.clear();
        const uint64_t before = bench::allocations();
        if (!qv::solve_request_line(model, text, out)) throw std::logic_error("not read in place: " + text);
        allocations += bench::allocations() - before;
        benchmark::DoNotOptimize(out.data());
    }
    require_solved(out, text);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void solve_record(benchmark::State& state, const std::string& text) {
    const qv::Model& model = qv::builtin_model();
    std::string out;
    out.reserve(4096);
    uint64_t allocations = 0;
    for (auto _ : state) {
        out.clear();
        const uint64_t before = bench::allocations();
        qv::Result<qv::JsonValue> request = qv::json_parse(text);
        qv::SolveRequest r = qv::read_solve_request(request.value());
        qv::SolveAnswer answer = qv::solve(model, r.key, r.inputs, r.target);
        qv::write_answer_json(answer, out);
        allocations += bench::allocations() - before;
        benchmark::DoNotOptimize(out.data());
    }
    require_solved(out, text);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

const bool registered = [] {
    for (const bench::WorkedRequest& r : bench::worked_requests(qv::builtin_model())) {
        benchmark::RegisterBenchmark(("solve/" + r.key).c_str(), solve_line, r.line);
        benchmark::RegisterBenchmark(("solve_record/" + r.key).c_str(), solve_record, r.line);
    }
    return true;
}();

}  // namespace
