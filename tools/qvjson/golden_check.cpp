// Runs a golden data file through qvjson and compares the answers.
//
// Usage: qvjson_golden QVJSON_PATH GOLDEN_FILE
//
// Each line of the golden file that is not blank and does not start with "#"
// is one case, a JSON object:
//   {"request": R, "answer": A}   the answer line must equal A written as
//                                 compact JSON, byte for byte
//   {"request": R, "expect": E}   each member of the object E must be present
//                                 in the answer with an equal value (numbers
//                                 compared by their text)
// R is a request object (sent as compact JSON) or a string (sent as it is,
// for lines that are not requests). A line "#pack FILE" makes qvjson answer
// against the model pack FILE (a path relative to the golden file's folder)
// instead of the built-in model. Exit status 0 when every case passes.
#include "json.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Case {
    std::size_t line_number = 0;
    std::string sent;
    bool exact = false;
    qv::JsonValue expected;
};

constexpr std::string_view kPackDirective = "#pack ";

// The folder part of a path, with its trailing "/" ("" for a bare name).
std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool read_cases(const char* path, std::vector<Case>& cases, std::string& pack) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot open\n";
        return false;
    }
    std::string line;
    std::size_t number = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        ++number;
        std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line.compare(first, kPackDirective.size(), kPackDirective) == 0) {
            std::string file = line.substr(first + kPackDirective.size());
            while (!file.empty() && (file.back() == ' ' || file.back() == '\r')) file.pop_back();
            pack = file.empty() || file.front() == '/' ? file : folder_of(path) + file;
            continue;
        }
        if (first == std::string::npos || line[first] == '#') continue;
        qv::Result<qv::JsonValue> parsed = qv::json_parse(line);
        if (!parsed.ok()) {
            std::cerr << path << ":" << number << ": not JSON: " << parsed.error().message << "\n";
            ok = false;
            continue;
        }
        const qv::JsonValue& row = parsed.value();
        const qv::JsonValue* request = qv::json_find(row, "request");
        const qv::JsonValue* answer = qv::json_find(row, "answer");
        const qv::JsonValue* expect = qv::json_find(row, "expect");
        if (!request || (answer == nullptr) == (expect == nullptr) || (expect && !expect->is_object())) {
            std::cerr << path << ":" << number << ": a case needs \"request\" and one of \"answer\" or \"expect\"\n";
            ok = false;
            continue;
        }
        Case c;
        c.line_number = number;
        c.sent = request->is_string() ? request->text : qv::json_write(*request);
        if (c.sent.find('\n') != std::string::npos) {
            std::cerr << path << ":" << number << ": a request line cannot hold a line break\n";
            ok = false;
            continue;
        }
        c.exact = answer != nullptr;
        c.expected = answer ? *answer : *expect;
        cases.push_back(std::move(c));
    }
    return ok;
}

// Runs the tool on the requests and returns its output lines.
bool run_tool(const char* tool, const std::string& pack, const std::vector<Case>& cases,
              std::vector<std::string>& lines) {
    char input_path[] = "/tmp/qvjson_golden_XXXXXX";
    int fd = mkstemp(input_path);
    if (fd < 0) {
        std::cerr << "cannot create a temporary file\n";
        return false;
    }
    std::string input;
    for (const Case& c : cases) input += c.sent + "\n";
    bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    if (!written) {
        unlink(input_path);
        std::cerr << "cannot write the temporary file\n";
        return false;
    }
    std::string command = std::string("'") + tool + "'";
    if (!pack.empty()) command += " --pack '" + pack + "'";
    command += std::string(" < '") + input_path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        unlink(input_path);
        std::cerr << "cannot run " << tool << "\n";
        return false;
    }
    std::string output;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    int status = pclose(pipe);
    unlink(input_path);
    std::istringstream split(output);
    std::string line;
    while (std::getline(split, line)) lines.push_back(line);
    if (status != 0) {
        std::cerr << tool << " ended with status " << status << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qvjson_golden QVJSON_PATH GOLDEN_FILE\n";
        return 2;
    }
    std::vector<Case> cases;
    std::string pack;
    bool ok = read_cases(argv[2], cases, pack);
    std::vector<std::string> lines;
    if (!run_tool(argv[1], pack, cases, lines)) ok = false;
    if (lines.size() != cases.size()) {
        std::cerr << "expected " << cases.size() << " answer lines, got " << lines.size() << "\n";
        ok = false;
    }
    std::size_t failures = 0;
    for (std::size_t i = 0; i < cases.size() && i < lines.size(); ++i) {
        const Case& c = cases[i];
        const std::string& got = lines[i];
        std::string where = std::string(argv[2]) + ":" + std::to_string(c.line_number);
        if (c.exact) {
            std::string want = qv::json_write(c.expected);
            if (got != want) {
                std::cerr << where << ": answer differs\n  sent: " << c.sent << "\n  want: " << want
                          << "\n  got:  " << got << "\n";
                ++failures;
            }
            continue;
        }
        qv::Result<qv::JsonValue> answer = qv::json_parse(got);
        if (!answer.ok() || !answer.value().is_object()) {
            std::cerr << where << ": the answer is not a JSON object\n  sent: " << c.sent << "\n  got:  " << got << "\n";
            ++failures;
            continue;
        }
        for (const qv::JsonMember& m : c.expected.members) {
            const qv::JsonValue* have = qv::json_find(answer.value(), m.key);
            if (have == nullptr || !qv::json_equal(*have, m.value)) {
                std::cerr << where << ": member \"" << m.key << "\" differs\n  sent: " << c.sent
                          << "\n  want: " << qv::json_write(m.value)
                          << "\n  got:  " << (have ? qv::json_write(*have) : std::string("(absent)")) << "\n";
                ++failures;
            }
        }
    }
    if (failures > 0) ok = false;
    std::cout << cases.size() << " cases, " << failures << " failing\n";
    return ok ? 0 : 1;
}
