// The solve request line of each capability's first stored SOLVED question,
// in the model's order of stored questions: the worked examples the solve
// benchmarks run.
#pragma once

#include "json.hpp"
#include "pack.hpp"

#include <set>
#include <string>
#include <vector>

namespace bench {

struct WorkedRequest {
    std::string key;
    std::string line;  // {"op":"solve","key":…,"inputs":…}
};

inline std::vector<WorkedRequest> worked_requests(const qv::Model& model) {
    std::vector<WorkedRequest> out;
    std::set<std::string> seen;
    for (const qv::JsonValue& form : model.forms) {
        const qv::JsonValue* outcome = qv::json_find(form, "outcome");
        const qv::JsonValue* key = qv::json_find(form, "key");
        const qv::JsonValue* inputs = qv::json_find(form, "inputs");
        if (!outcome || outcome->text != "SOLVED" || !key || !inputs) continue;
        if (!seen.insert(key->text).second) continue;
        qv::JsonValue request = qv::json_object();
        qv::json_set(request, "op", qv::json_string("solve"));
        qv::json_set(request, "key", *key);
        qv::json_set(request, "inputs", *inputs);
        out.push_back({key->text, qv::json_write(request)});
    }
    return out;
}

}  // namespace bench
