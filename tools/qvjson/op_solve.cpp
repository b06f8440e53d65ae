// {"op":"solve"}: the engine's answer to one solve request.
#include "engine.hpp"
#include "ops.hpp"

namespace qvjson {

void op_solve(const qv::Model& model, const qv::JsonValue& request, std::string& out) {
    // Nothing is checked here: whatever read_solve_request returns goes straight to solve.
    qv::SolveRequest solve_request = qv::read_solve_request(request);
    qv::SolveAnswer answer = qv::solve(model, solve_request.key, solve_request.inputs, solve_request.target);
    qv::write_answer_json(answer, out);
}

// Sees the raw line before any parsing; true means the answer is already written, false sends the
// line on to the general parser.
bool op_solve_line(const qv::Model& model, std::string_view line, std::string& out) {
    return qv::solve_request_line(model, line, out);
}

}  // namespace qvjson
