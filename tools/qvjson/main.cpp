// qvjson: JSON requests in, JSON answers out, one per line.
//
// Each line of standard input is one request object; each answer is written
// as one line of compact JSON on standard output, in the same order, so the
// n-th answer always belongs to the n-th line. The "op" member picks the
// handler from kOps below. A line that is not a JSON object, or names no
// known op, is answered with an UNRECOGNIZED_FORMAT object; no input line
// stops the tool.
#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "ops.hpp"
#include "py_json.hpp"

#include <cstdio>
#include <iostream>
#include <string>

namespace qvjson {

void write_unrecognized(std::string_view message, std::string& out) {
    out += "{\"outcome\":";
    qv::json_quote_to(out, qv::k_outcome_unrecognized_format);
    out += ",\"message\":";
    qv::json_quote_to(out, message);
    out += '}';
}

}  // namespace qvjson

namespace {

// Every op the tool answers, one row each.
constexpr qvjson::OpRow kOps[] = {
    {"solve", qvjson::op_solve},
    {"search", qvjson::op_search},
    {"ask", qvjson::op_ask},
};

void answer_line(const qv::Model& model, std::string_view line, std::string& out) {
    qv::Result<qv::JsonValue> parsed = qv::json_parse(line);
    if (!parsed.ok()) {
        qvjson::write_unrecognized("not a JSON request: " + parsed.error().message, out);
        return;
    }
    const qv::JsonValue& request = parsed.value();
    if (!request.is_object()) {
        qvjson::write_unrecognized("not a JSON request: a request is a JSON object", out);
        return;
    }
    const qv::JsonValue* op = qv::json_find(request, "op");
    if (op == nullptr) {
        qvjson::write_unrecognized("the request has no \"op\"", out);
        return;
    }
    if (op->is_string()) {
        for (const qvjson::OpRow& row : kOps) {
            if (op->text == row.name) {
                row.handler(model, request, out);
                return;
            }
        }
    }
    qvjson::write_unrecognized("unknown op " + qv::json_python_text(*op), out);
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    const qv::Model& model = qv::builtin_model();
    std::string line;
    std::string out;
    while (std::getline(std::cin, line)) {
        out.clear();
        answer_line(model, line, out);
        out.push_back('\n');
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
