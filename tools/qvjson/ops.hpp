// qvjson's operations: one handler per "op" word, each in its own file.
//
// A handler gets the model the tool answers against and the whole request
// object, and appends exactly one line of compact JSON (without the newline)
// to `out`. Handlers never fail as calls: a request they cannot read is
// answered with an outcome object like every other answer.
#pragma once

#include "json.hpp"
#include "pack.hpp"

#include <string>
#include <string_view>

namespace qvjson {

using OpHandler = void (*)(const qv::Model& model, const qv::JsonValue& request, std::string& out);

struct OpRow {
    std::string_view name;
    OpHandler handler;
};

// {"op":"solve","key":...,"inputs":...,"target":...} -> the engine's answer.
void op_solve(const qv::Model& model, const qv::JsonValue& request, std::string& out);

// {"op":"search","query":...,"limit":N} -> the search's JSON array (limit
// 10 when absent).
void op_search(const qv::Model& model, const qv::JsonValue& request, std::string& out);

// {"op":"ask","question":...} -> the question reader's AskAnswer.
void op_ask(const qv::Model& model, const qv::JsonValue& request, std::string& out);

// The answer to a request that cannot be read: UNRECOGNIZED_FORMAT and why.
void write_unrecognized(std::string_view message, std::string& out);

}  // namespace qvjson
