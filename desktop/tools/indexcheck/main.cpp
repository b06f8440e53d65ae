// indexcheck: checks the embedded index document and catalogue with the
// desktop's own readers, at build time. The build fails when it fails, so a
// document that would read as empty (the reader's silent fall-back) or that
// disagrees with the model never reaches a user.
//
//   indexcheck [--require-all] [<stamp-file>]
//
// Checks: the catalogue reads; the index document reads and is not empty;
// every capability of the document is a procedure of the model with the same
// name, kind "procedure", the procedure's outputs in order, example symbols
// that are inputs and cover every required input, and one formula tree per
// condition when it has any; the catalogue row lists every procedure once
// under its name; and every worked example, opened as a form and computed,
// answers SOLVED. With --require-all every procedure must have an entry.
// On success the stamp file (if given) is written.
#include "compute.hpp"
#include "forms.hpp"
#include "model_table.hpp"

#include "builtin.hpp"

#include <exception>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qv;
using namespace qv::desktop;

std::vector<std::string> check_capability(const Model& model, const std::string& key, const CapData& cap) {
    std::vector<std::string> faults;
    const Procedure* p = find_capability(model.procedures, key);
    if (p == nullptr) return {"not a procedure of the model"};
    if (cap.name != p->name) faults.push_back("name \"" + cap.name + "\" differs from the procedure's \"" + p->name + "\"");
    if (cap.kind != "procedure") faults.push_back("kind \"" + cap.kind + "\" is not \"procedure\"");
    std::vector<std::string> outputs;
    for (const Output& o : cap.outputs) outputs.push_back(o.symbol);
    std::vector<std::string> expected;
    for (const OutputSpec& o : p->outputs) expected.push_back(o.symbol);
    if (outputs != expected) faults.push_back("outputs differ from the procedure's outputs");
    for (const auto& [symbol, value] : cap.example) {
        bool known = false;
        for (const InputSpec& in : p->inputs) known = known || in.symbol == symbol;
        if (!known) faults.push_back("example symbol " + symbol + " is not an input");
    }
    for (const InputSpec& in : p->inputs) {
        if (in.required && !cap.example.contains(in.symbol)) faults.push_back("example lacks the input " + in.symbol);
    }
    if (!cap.cond_math.empty() && cap.cond_math.size() != cap.conditions.size()) {
        faults.push_back("cond_math has " + std::to_string(cap.cond_math.size()) + " entries for " +
                         std::to_string(cap.conditions.size()) + " conditions");
    }
    if (cap.question.empty()) faults.push_back("no question");
    if (!cap.math) faults.push_back("no formula tree");
    if (faults.empty()) {
        std::optional<CapabilityForm> form = open_capability_form(key);
        if (!form) return {"opens no form"};
        ComputeOutput out = compute_capability(builtin_models()[0], *form);
        if (!out.result.solved) {
            faults.push_back("the worked example answers " + out.result.outcome + ": " + out.result.message + " (" +
                             out.request_text + ")");
        }
    }
    return faults;
}

int run(bool require_all) {
    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::cerr << "indexcheck: " << what << "\n";
        ++failures;
    };
    const Model& model = builtin_model();

    const IndexModel* row = nullptr;
    try {
        row = find_index_model(kBuiltinModelId);
    } catch (const std::exception& e) {
        fail(std::string("the catalogue does not read: ") + e.what());
        return 1;
    }
    if (row == nullptr) {
        fail("the catalogue has no row for the model");
        return 1;
    }
    std::set<std::string> listed;
    for (const IndexTopic& t : row->topics) {
        for (const CapTriple& c : t.caps) {
            const Procedure* p = find_capability(model.procedures, c.key);
            if (p == nullptr) {
                fail("catalogue: " + c.key + " is not a procedure of the model");
            } else if (c.title != p->name || c.kind != "procedure") {
                fail("catalogue: " + c.key + " has the title or kind of another capability");
            }
            if (!listed.insert(c.key).second) fail("catalogue: " + c.key + " is listed twice");
        }
    }
    if (listed.size() != model.procedures.size()) fail("catalogue: not every procedure is listed");

    Result<ModelData> read = parse_model_data(builtin_models()[0].index_json);
    if (!read.ok()) {
        fail("the index document does not read: " + read.error().message);
        return 1;
    }
    const ModelData& data = model_data(0);
    if (data.caps.empty() || data.id != kBuiltinModelId || data.display != row->display) {
        fail("the index document reads as empty or names another model");
        return 1;
    }
    for (const auto& [key, cap] : data.caps) {
        for (const std::string& fault : check_capability(model, key, cap)) fail(key + ": " + fault);
    }
    if (require_all) {
        for (const Procedure& p : model.procedures) {
            if (!data.caps.contains(p.key)) fail(p.key + ": no index entry");
        }
    }
    if (failures == 0) {
        std::cout << "indexcheck: " << data.caps.size() << " of " << model.procedures.size()
                  << " capabilities in the index document, " << row->topics.size()
                  << " topics in the catalogue; every worked example SOLVED\n";
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool require_all = false;
    if (!args.empty() && args[0] == "--require-all") {
        require_all = true;
        args.erase(args.begin());
    }
    const int status = run(require_all);
    if (status == 0 && !args.empty()) {
        std::ofstream stamp(args[0], std::ios::trunc);
        stamp << "checked\n";
    }
    return status;
}
