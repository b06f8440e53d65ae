// One solve per capability of the built-in model: the first stored SOLVED
// question of each procedure, from its request's JSON text to the answer's
// JSON text. Named solve/<key>, so the median and the slowest capability can
// be read off the report.
#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "lib.hpp"

#include <benchmark/benchmark.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

void solve_request_text(benchmark::State& state, const std::string& text) {
    const qv::Model& model = qv::builtin_model();
    std::string out;
    for (auto _ : state) {
        qv::Result<qv::JsonValue> request = qv::json_parse(text);
        qv::SolveRequest r = qv::read_solve_request(request.value());
        qv::SolveAnswer answer = qv::solve(model, r.key, r.inputs, r.target);
        out.clear();
        qv::write_answer_json(answer, out);
        benchmark::DoNotOptimize(out.data());
    }
    if (out.find("\"SOLVED\"") == std::string::npos) throw std::logic_error("did not solve: " + text);
}

const bool registered = [] {
    const qv::Model& model = qv::builtin_model();
    std::set<std::string> seen;
    for (const qv::JsonValue& form : model.forms) {
        const qv::JsonValue* outcome = qv::json_find(form, "outcome");
        const qv::JsonValue* key = qv::json_find(form, "key");
        const qv::JsonValue* inputs = qv::json_find(form, "inputs");
        if (!outcome || outcome->text != "SOLVED" || !key || !inputs) continue;
        if (!seen.insert(key->text).second) continue;
        qv::JsonValue request = qv::json_object();
        qv::json_set(request, "key", *key);
        qv::json_set(request, "inputs", *inputs);
        benchmark::RegisterBenchmark(("solve/" + key->text).c_str(), solve_request_text, qv::json_write(request));
    }
    return true;
}();

}  // namespace
