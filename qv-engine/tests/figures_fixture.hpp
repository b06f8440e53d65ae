// Synthetic capabilities for the figure tests: a small Model made in the
// test, whose procedures are native and whose native hook runs C++ lambdas,
// so that plan_figures goes the real road (solve, coercion, the thread's work
// counting and work limit) on inputs and outputs the built-in model lacks.
//
// Contents:
//   NativeBody, SyntheticCapability       - one capability: its record and body
//   synthetic_model                       - the Model with the hook installed
//   charge                                - spends work units like a runtime operation
//   out_f64, out_text, out_json           - outputs of a body
//   in_number, in_text, in_list           - reading the coerced inputs
//   request_inputs, frozen_clock, StepClock - calling plan_figures
//   plan_with                             - plan_figures with a frozen clock, each page
//                                           checked as XML and as the same bytes twice
#pragma once

#include "coerce.hpp"
#include "engine.hpp"
#include "figures.hpp"
#include "json.hpp"
#include "pack.hpp"
#include "py_value.hpp"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::figtest {

// A body fills `out` from the coerced inputs (numbers arrive as SI values).
using NativeBody = std::function<void(const CoercedInputs& in, NativeOutcome& out)>;

struct SyntheticCapability {
    std::string record;  // the procedure's JSON record; "native": true is added
    NativeBody body;
};

// Kinds the synthetic records may name.
inline constexpr const char* kSyntheticKinds = R"j({
  "voltage": {"dim": ["1", "2", "-3", "-1"], "unit": "V"},
  "current": {"dim": ["0", "0", "0", "1"], "unit": "A"},
  "power": {"dim": ["1", "2", "-3"], "unit": "W"},
  "resistance": {"dim": ["1", "2", "-3", "-2"], "unit": "ohm"},
  "length": {"dim": ["0", "1"], "unit": "m"}
})j";

// How many times the hook ran a body, over all synthetic models.
inline std::atomic<uint64_t> g_body_calls{0};

// The Model of the given capabilities. The hook answers NotHandled for a
// key it does not know.
inline Model synthetic_model(const std::vector<SyntheticCapability>& caps) {
    std::string pack = std::string("{\"kinds\":") + kSyntheticKinds + ",\"relations\":[],\"procedures\":[";
    auto bodies = std::make_shared<std::map<std::string, NativeBody, std::less<>>>();
    for (size_t i = 0; i < caps.size(); ++i) {
        Result<JsonValue> record = json_parse(caps[i].record);
        if (!record.ok()) throw std::logic_error("bad synthetic record: " + record.error().message);
        JsonValue r = record.take();
        json_set(r, "native", json_bool(true));
        if (i > 0) pack += ',';
        pack += json_write(r);
        (*bodies)[json_text(r, "key")] = caps[i].body;
    }
    pack += "]}";
    Result<Model> loaded = load_model(pack);
    if (!loaded.ok()) throw std::logic_error("bad synthetic pack: " + loaded.error().message);
    Model model = loaded.take();
    model.native_hook = [bodies](std::string_view key, const CoercedInputs& in, NativeOutcome& out) {
        out = NativeOutcome{};
        auto it = bodies->find(key);
        if (it == bodies->end()) return;
        ++g_body_calls;
        it->second(in, out);
    };
    return model;
}

// Spends n work units; false (and the outcome NotHandled, as for any
// runtime failure that is not a Value error) when the work limit stops it.
inline bool charge(uint64_t n, NativeOutcome& out) {
    for (uint64_t i = 0; i < n; ++i) {
        if (!work_tick().ok()) {
            out.status = NativeStatus::NotHandled;
            return false;
        }
    }
    return true;
}

inline NativeOutput out_f64(std::string name, double x) { return NativeOutput{std::move(name), json_from_f64(x)}; }
inline NativeOutput out_text(std::string name, std::string s) {
    return NativeOutput{std::move(name), json_string(std::move(s))};
}
inline NativeOutput out_json(std::string name, std::string_view json_text_value) {
    Result<JsonValue> v = json_parse(json_text_value);
    if (!v.ok()) throw std::logic_error("bad output json");
    return NativeOutput{std::move(name), v.take()};
}

inline void done(NativeOutcome& out, std::vector<NativeOutput> outputs) {
    out.status = NativeStatus::Done;
    out.outputs = std::move(outputs);
}

inline double in_number(const CoercedInputs& in, const std::string& name) {
    auto it = in.find(name);
    if (it == in.end()) return 0.0;
    if (it->second.tag == CoercedTag::Integer) return static_cast<double>(it->second.integer);
    return it->second.number;
}
inline std::string in_text(const CoercedInputs& in, const std::string& name) {
    auto it = in.find(name);
    return it == in.end() ? std::string() : it->second.text;
}
inline const CoercedValue* in_value(const CoercedInputs& in, const std::string& name) {
    auto it = in.find(name);
    return it == in.end() ? nullptr : &it->second;
}

// Inputs written as a JSON object text, as a request gives them.
inline std::vector<InputEntry> request_inputs(std::string_view json_object_text) {
    Result<JsonValue> v = json_parse(json_object_text);
    if (!v.ok()) throw std::logic_error("bad inputs json");
    return read_request_inputs(v.value());
}

inline MonoInstant frozen_now() { return MonoInstant{}; }

// A clock the test moves by hand.
struct StepClock {
    std::shared_ptr<MonoInstant> now = std::make_shared<MonoInstant>();
    void advance_us(uint64_t us) {
        uint64_t ns = now->nanoseconds + (us % 1000000) * 1000;
        now->seconds += us / 1000000 + ns / 1000000000;
        now->nanoseconds = static_cast<uint32_t>(ns % 1000000000);
    }
    FigureClock clock() const {
        auto p = now;
        return [p] { return *p; };
    }
};

inline void swallow_xml_error(void*, const char*, ...) {}

// True when the page is well-formed XML.
inline bool parses_as_xml(const std::string& svg) {
    xmlSetGenericErrorFunc(nullptr, swallow_xml_error);
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "figure.svg", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return false;
    xmlFreeDoc(doc);
    return true;
}

// plan_figures with a frozen clock and no prior answer. Every page must parse
// as XML, and a second run must give the same figures byte for byte; the
// second run's body calls are taken off g_body_calls again, so that a test
// counts the calls of one plan.
inline std::vector<Figure> plan_with(const Model& model, std::string_view key, std::string_view inputs_json,
                                     std::optional<uint64_t> budget = std::nullopt) {
    std::vector<InputEntry> inputs = request_inputs(inputs_json);
    std::vector<Figure> figures =
        plan_figures(model, key, inputs, std::nullopt, budget, std::nullopt, std::nullopt, FigureClock(frozen_now));
    const uint64_t calls = g_body_calls.load();
    std::vector<Figure> again =
        plan_figures(model, key, inputs, std::nullopt, budget, std::nullopt, std::nullopt, FigureClock(frozen_now));
    g_body_calls -= g_body_calls.load() - calls;
    EXPECT_EQ(figures.size(), again.size()) << key;
    for (size_t i = 0; i < figures.size() && i < again.size(); ++i) {
        EXPECT_TRUE(parses_as_xml(figures[i].svg)) << key << ": " << figures[i].title;
        EXPECT_EQ(figures[i].slug, again[i].slug);
        EXPECT_EQ(figures[i].title, again[i].title);
        EXPECT_EQ(figures[i].svg, again[i].svg) << key << ": " << figures[i].title;
        EXPECT_EQ(figures[i].caption, again[i].caption);
    }
    return figures;
}

}  // namespace qv::figtest
