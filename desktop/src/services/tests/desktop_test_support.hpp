// Shared fixtures of the desktop services' tests: a small index document
// holding the buck converter's entry as the built-in document writes it,
// and the ModelData read from it.
#pragma once

#include "index_document.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv::desktop::testing {

// The pe_buck_ccm entry (a shortened formula tree) and an entry for a key
// the model does not have.
inline const std::string kBuckIndexDocument =
    R"({"id":"power_electronics","dist":"power-electronics-quorvel","display":"Power Electronics",)"
    R"("field":"Engineering","summary":"s","version":"1.0.0",)"
    R"("topics":[{"name":"DC-DC converters","caps":["pe_buck_ccm"]}],)"
    R"("caps":{"pe_buck_ccm":{"name":"Buck converter in continuous conduction","kind":"procedure",)"
    R"("purpose":"The duty cycle of an ideal buck converter.",)"
    R"("eq":[["D = V",0],["o",2],["/V",0],["in",2]],)"
    R"j("conditions":["0 < Vout < Vin","continuous conduction (IL_min > 0)"],)j"
    R"("outputs":[{"symbol":"D","meaning":"duty cycle","unit":""},)"
    R"({"symbol":"dIL","meaning":"peak-to-peak inductor ripple","unit":"A"},)"
    R"({"symbol":"IL_max","meaning":"peak inductor current","unit":"A"},)"
    R"({"symbol":"IL_min","meaning":"valley inductor current","unit":"A"},)"
    R"({"symbol":"ripple_ratio","meaning":"ripple ratio dIL/Io","unit":""},)"
    R"({"symbol":"Iin","meaning":"average input current","unit":"A"}],)"
    R"("question":"Buck converter in CCM: Vin = 24 V, Vout = 5 V, L = 22 uH, fs = 200 kHz, Io = 3 A",)"
    R"("math":["g",[["i","D"],["o","="],["f",["g",[["i","Vo"]]],["g",[["i","Vin"]]]]]],)"
    R"("cond_math":[["g",[["n","0"],["o","<"],["i","Vout"]]],null],)"
    R"("example":{"Vin":["24",""],"Vout":["5",""],"L":["2.2e-05",""],"fs":["200000",""],"Io":["3",""]}},)"
    R"("pe_not_a_capability":{"name":"Nothing"}},"explain":{}})";

inline ModelData buck_model_data() {
    Result<ModelData> data = parse_model_data(kBuckIndexDocument);
    EXPECT_TRUE(data.ok()) << (data.ok() ? "" : data.error().message);
    return data.ok() ? data.take() : ModelData{};
}

}  // namespace qv::desktop::testing
