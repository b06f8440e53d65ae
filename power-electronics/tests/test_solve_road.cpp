// The two roads of a solve request give the same bytes: a request line read
// in place and answered straight as JSON (solve_request_line, qvjson's
// road) against the line parsed into a document, read into input entries,
// solved into an answer record and written (json_parse, read_solve_request,
// solve, write_answer_json).
#include "builtin.hpp"
#include "engine.hpp"
#include "json.hpp"
#include "lib.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

std::string record_road(const Model& model, const std::string& line) {
    Result<JsonValue> parsed = json_parse(line);
    EXPECT_TRUE(parsed.ok()) << line;
    if (!parsed.ok()) return std::string();
    SolveRequest request = read_solve_request(parsed.value());
    std::string out;
    write_answer_json(solve(model, request.key, request.inputs, request.target), out);
    return out;
}

// Requests for every capability: its stored questions, and each changed in
// the ways requests go wrong (an input missing, an unknown name, numbers
// without units, wrong units, unreadable texts, JSON values of other kinds,
// values out of range).
std::vector<std::string> request_lines(const Model& model) {
    std::vector<std::string> lines;
    const char* const odd_values[] = {"0", "-1 V", "1e999", "abc", "3 kg", "", " 12 ", "1/2", "nan"};
    for (const JsonValue& form : model.forms) {
        const JsonValue* key = json_find(form, "key");
        const JsonValue* inputs = json_find(form, "inputs");
        if (!key || !inputs || !inputs->is_object()) continue;
        auto line_of = [&](const JsonValue& in) {
            JsonValue request = json_object();
            json_set(request, "op", json_string("solve"));
            json_set(request, "key", *key);
            json_set(request, "inputs", in);
            return json_write(request);
        };
        lines.push_back(line_of(*inputs));
        std::size_t n = 0;
        for (const JsonMember& m : inputs->members) {
            JsonValue changed = *inputs;
            changed.members.erase(changed.members.begin() + static_cast<std::ptrdiff_t>(n));
            lines.push_back(line_of(changed));
            changed = *inputs;
            json_set(changed, m.key, json_string(odd_values[n % std::size(odd_values)]));
            lines.push_back(line_of(changed));
            changed = *inputs;
            json_set(changed, m.key, n % 3 == 0 ? json_bool(true) : n % 3 == 1 ? json_null() : json_from_f64(2.5));
            lines.push_back(line_of(changed));
            ++n;
        }
        JsonValue extra = *inputs;
        json_set(extra, "zz", json_string("1"));
        lines.push_back(line_of(extra));
    }
    return lines;
}

TEST(SolveRoad, LinesReadInPlaceAnswerAsTheRecordRoad) {
    const Model& model = builtin_model();
    std::size_t solved = 0;
    for (const std::string& line : request_lines(model)) {
        SCOPED_TRACE(line);
        std::string fast;
        ASSERT_TRUE(solve_request_line(model, line, fast));
        EXPECT_EQ(fast, record_road(model, line));
        solved += fast.find("\"SOLVED\"") != std::string::npos;
    }
    EXPECT_GT(solved, 79u);
}

TEST(SolveRoad, OnlyPlainRequestsAreReadInPlace) {
    const Model& model = builtin_model();
    struct Case {
        const char* line;
        bool in_place;
    };
    const Case cases[] = {
        {R"({"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V"}})", true},
        {R"( {"key":"pe_buck_ccm" , "inputs" : {} ,"op":"solve","target":"dIL","x":[]} )", false},
        {R"({"key":"pe_buck_ccm","inputs":{"Vin":24,"Vout":-5.5e0,"L":true,"fs":null},"op":"solve","n":1})", true},
        {R"({"op":"solve","key":7,"inputs":"x","target":3})", true},
        {R"({"op":"solve","key":"pe_buck_ccm","inputs":{"L":"22 µH","Vin":"24\u00a0V"}})", false},
        {"{\"op\":\"solve\",\"key\":\"pe_buck_ccm\",\"inputs\":{\"L\":\"22 \xc2\xb5H\"}}", true},
        {"{\"op\":\"solve\",\"key\":\"pe_buck_ccm\",\"inputs\":{\"L\":\"22 \xc0\xb5H\"}}", false},
        // Bytes that end the plain run of a string past its first sixteen:
        // a two-byte character, DEL (plain), an escape, a control character.
        {"{\"op\":\"solve\",\"key\":\"pe_buck_ccm\",\"inputs\":{\"L\":\"0000000000000000022 \xc2\xb5H\"}}", true},
        {"{\"op\":\"solve\",\"key\":\"pe_buck_ccm\",\"inputs\":{\"Vin\":\"0000000000000000024 V\x7f\"}}", true},
        {R"({"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"0000000000000000024 \u0056"}})", false},
        {"{\"op\":\"solve\",\"key\":\"pe_buck_ccm\",\"inputs\":{\"Vin\":\"0000000000000000024 V\t\"}}", false},
        {R"({"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"1","Vin":"2"}})", false},
        {R"({"op":"solve","op":"solve","key":"pe_buck_ccm"})", false},
        {R"({"op":"solve","key":"pe_buck_ccm","inputs":[["Vin","24 V"]]})", false},
        {R"({"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":[1]}})", false},
        {R"({"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":01}})", false},
        {R"({"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":1.}})", false},
        {R"({"op":"solve","key":"pe_buck_ccm"} x)", false},
        {R"({"op":"solve","key":"pe_buck_ccm",})", false},
        {R"({"op":"Solve","key":"pe_buck_ccm"})", false},
        {R"({"key":"pe_buck_ccm"})", false},
        {"\xef\xbb\xbf{\"op\":\"solve\"}", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        EXPECT_EQ(solve_request_line(model, c.line, out), c.in_place);
        if (c.in_place) {
            EXPECT_EQ(out, record_road(model, c.line));
        } else {
            EXPECT_TRUE(out.empty());
        }
    }
}

}  // namespace
}  // namespace qv
