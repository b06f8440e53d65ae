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

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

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
    {"solve", qvjson::op_solve, qvjson::op_solve_line},
    {"search", qvjson::op_search},
    {"figures", qvjson::op_figures},
    {"ask", qvjson::op_ask},
};

void answer_line(const qv::Model& model, std::string_view line, std::string& out) {
    for (const qvjson::OpRow& row : kOps) {
        if (row.line != nullptr && row.line(model, line, out)) return;
    }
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

// Writes all of `out` to standard output (retrying short writes).
void write_out(std::string& out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // a closed or broken output: nothing more can be written
        }
        done += static_cast<std::size_t>(n);
    }
    out.clear();
}

// Whether more input can be read at once, without waiting.
bool input_waiting() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// A model pack read from a file, for answering against test packs instead
// of the built-in model; none (with the reason on standard error) when the
// file cannot be read or does not load.
std::optional<qv::Model> load_pack(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qvjson: cannot open %s\n", path);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    qv::Result<qv::Model> model = qv::load_model(text.str());
    if (!model.ok()) {
        std::fprintf(stderr, "qvjson: %s: %s\n", path, model.error().message.c_str());
        return std::nullopt;
    }
    return model.take();
}

}  // namespace

// With --pack FILE every op answers against the model pack in FILE.
// Lines are read in large blocks and answered in order; the answers collect
// in one buffer that goes out when no more input is waiting (or the buffer
// is large), so a stream of requests costs a few system calls, while a
// caller that sends one line and waits still gets its answer at once.
int main(int argc, char** argv) {
    std::optional<qv::Model> pack;
    if (argc == 3 && std::string_view(argv[1]) == "--pack") {
        pack = load_pack(argv[2]);
        if (!pack) return 2;
    } else if (argc != 1) {
        std::fputs("usage: qvjson [--pack MODEL_PACK.json]\n", stderr);
        return 2;
    }
    const qv::Model& model = pack ? *pack : qv::builtin_model();
    constexpr std::size_t kBlock = 1 << 16;
    std::string in;
    std::string out;
    out.reserve(kBlock);
    std::size_t start = 0;  // first byte of in not yet answered
    for (;;) {
        for (std::size_t nl; (nl = in.find('\n', start)) != std::string::npos; start = nl + 1) {
            answer_line(model, std::string_view(in).substr(start, nl - start), out);
            out.push_back('\n');
            if (out.size() >= kBlock) write_out(out);
        }
        in.erase(0, start);
        start = 0;
        if (!out.empty() && !input_waiting()) write_out(out);
        const std::size_t have = in.size();
        in.resize(have + kBlock);
        ssize_t n = ::read(STDIN_FILENO, in.data() + have, kBlock);
        while (n < 0 && errno == EINTR) n = ::read(STDIN_FILENO, in.data() + have, kBlock);
        in.resize(have + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n <= 0) break;
    }
    // A last line without its line feed is a line too.
    if (!in.empty()) {
        answer_line(model, in, out);
        out.push_back('\n');
    }
    write_out(out);
    return 0;
}
