// Reading a pack-sized JSON document (about 0.4 MB) into the ordered value,
// and writing it back.
#include "json.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A synthetic document shaped like the model pack: kinds, labels, procedure
// records with inputs and outputs, and stored test questions with checks.
std::string make_pack_document() {
    // Keys are written in sorted order at every level, and arrays are filled in loops. The sizes
    // 324, 59, 317 and 79 set the length of the document.
    std::string s = R"({"distribution":"power-electronics-quorvel","forms":[)";
    // Each loop writes a comma before every element except the first, so the arrays come out valid
    // JSON. Each form holds four checks whose Io runs from 1 A to 4 A.
    for (int i = 0; i < 324; ++i) {
        if (i) s += ",";
        s += R"({"checks":[)";
        for (int c = 0; c < 4; ++c) {
            if (c) s += ",";
            s += R"({"inputs":{"Io":")" + std::to_string(c + 1) + R"( A","L":"100 uH","Vin":"12 V","fs":"100 kHz"},)";
            s += R"("q":"Converter )" + std::to_string(i) + R"(: Vin = 12 V, L = 100 uH, fs = 100 kHz, Io = )" +
                 std::to_string(c + 1) + R"( A"})";
        }
        // The form key cycles through pe_proc_0..pe_proc_78 by i % 79, which matches the 79
        // procedures written below; for example, form 80 names pe_proc_1. The inputs mix a string,
        // a bare number and an array with spaces after its commas.
        s += R"(],"inputs":{"Io":"3 A","L":"2.2e-05 H","Vin":24,"ratio":[0.05, 0.1, 0.15]},"key":"pe_proc_)" +
             std::to_string(i % 79) + R"(","outcome":"SOLVED","q":"What is the ripple of converter )" +
             std::to_string(i) + R"(?"})";
    }
    s += R"(],"kinds":{)";
    for (int k = 0; k < 59; ++k) {
        if (k) s += ",";
        // The ~ delimiter is needed because the unit text holds )" (in s^3)"}), which would end a
        // plain R"( literal early.
        s += R"("kind_)" + std::to_string(k) +
             R"~(":{"difference":false,"dim":["1","2","-3","-1","0","0","0","0"],"unit":"kg*m^2/(A*s^3)"})~";
    }
    s += R"(},"labels":{)";
    for (int l = 0; l < 317; ++l) {
        if (l) s += ",";
        // Each label names kind_(l % 59); for example, label 60 points at kind_1.
        s += R"("phrase number )" + std::to_string(l) + R"(":["kind_)" + std::to_string(l % 59) + R"(","plain"])";
    }
    s += R"(},"model":"power_electronics","procedures":[)";
    for (int p = 0; p < 79; ++p) {
        if (p) s += ",";
        s += R"({"assumptions":["ideal switches","continuous conduction"],"inputs":[)";
        for (int n = 0; n < 5; ++n) {
            if (n) s += ",";
            s += R"({"kind":"voltage","meaning":"input voltage of the stage )" + std::to_string(n) +
                 R"(","required":true,"symbol":"V)" + std::to_string(n) + R"(","type":"number","min":1,"max":1e6})";
        }
        // The ~ delimiter is needed because the method text contains fs)", which would close a
        // plain R"( literal.
        s += R"(],"key":"pe_proc_)" + std::to_string(p) +
             R"~(","keywords":["buck","step-down","converter","ripple"],"method":"D = Vout/Vin; dIL = (Vin - Vout)*D/(L*fs)",)~"
             R"("name":"Converter in continuous conduction","native":true,"outputs":[)";
        // Each of the five outputs carries "expr":null, so the parser also meets null values.
        for (int o = 0; o < 5; ++o) {
            if (o) s += ",";
            s += R"({"expr":null,"kind":"current","meaning":"peak-to-peak inductor ripple current )" +
                 std::to_string(o) + R"(","symbol":"I)" + std::to_string(o) + R"("})";
        }
        s += R"(],"primary":"I0","questions":["what is the ripple current of a buck converter"],)"
             R"~("structured_example":"solve('pe_proc', Vin='24 V', Vout='5 V', L='2.2e-05 H', fs='200000 Hz', Io='3 A')",)~"
             R"("templates":["ripple of a buck converter with {Vin} and {Vout}"],"topic":"dc-dc / buck"})";
    }
    // This line closes the procedures array, adds an empty array and a nested object, and closes
    // the top-level object.
    s += R"(],"relations":[],"terms":{"context":[{"phrase":"from rest","tag":"from_rest"}]},"version":"1.0.0"})";
    return s;
}

// The document is built outside the timed loop, so only json_parse is measured. On a parse error
// the benchmark is marked skipped and the loop is left at once.
void BM_JsonParsePack(benchmark::State& state) {
    const std::string doc = make_pack_document();
    for (auto _ : state) {
        qv::Result<qv::JsonValue> v = qv::json_parse(doc);
        if (!v.ok()) {
            state.SkipWithError(v.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(v.value());
    }
    // Iterations times document size gives a bytes-per-second rate in the report; doc_bytes
    // records the size itself.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    state.counters["doc_bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_JsonParsePack);

// The parse is done once before timing, so the loop measures only json_write.
void BM_JsonWritePack(benchmark::State& state) {
    const std::string doc = make_pack_document();
    qv::Result<qv::JsonValue> v = qv::json_parse(doc);
    if (!v.ok()) {
        state.SkipWithError(v.error().message.c_str());
        return;
    }
    for (auto _ : state) {
        std::string out = qv::json_write(v.value());
        benchmark::DoNotOptimize(out);
    }
    // The rate is counted in input-document bytes, not in the length of out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_JsonWritePack);

}  // namespace
