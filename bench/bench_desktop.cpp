// Desktop services: reading the embedded catalogue and index document (what
// the first use of each costs), and one computation of the buck converter's
// form from request text to the result shown.
#include "catalogue.hpp"
#include "compute.hpp"
#include "embedded.hpp"
#include "forms.hpp"
#include "index_document.hpp"
#include "model_table.hpp"

#include "builtin.hpp"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace qv::desktop;

constexpr std::array<std::string_view, 1> kKept = {"power_electronics"};

void BM_ReadCatalogue(benchmark::State& state) {
    for (auto _ : state) {
        auto rows = parse_catalogue(builtin_catalogue_text(), kKept);
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(builtin_catalogue_text().size()));
}
BENCHMARK(BM_ReadCatalogue)->Unit(benchmark::kMicrosecond);

void BM_ReadIndexDocument(benchmark::State& state) {
    for (auto _ : state) {
        auto data = parse_model_data(builtin_index_text());
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(builtin_index_text().size()));
}
BENCHMARK(BM_ReadIndexDocument)->Unit(benchmark::kMicrosecond);

void BM_ReadCatalogueAndIndexDocument(benchmark::State& state) {
    for (auto _ : state) {
        auto rows = parse_catalogue(builtin_catalogue_text(), kKept);
        auto data = parse_model_data(builtin_index_text());
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_ReadCatalogueAndIndexDocument)->Unit(benchmark::kMicrosecond);

// The buck converter's form with its worked example (24 V, 5 V, 22 uH,
// 200 kHz, 3 A), set explicitly so the figure does not depend on whether
// the index document holds the example yet.
CapabilityForm buck_form() {
    std::optional<CapabilityForm> form = open_capability_form("pe_buck_ccm");
    const char* values[] = {"24", "5", "2.2e-05", "200000", "3"};
    for (std::size_t i = 0; i < form->inputs.size() && i < std::size(values); ++i) {
        form->inputs[i].value = values[i];
        form->inputs[i].unit = form->inputs[i].kind_unit;
    }
    return *form;
}

void BM_ComputeBuckForm(benchmark::State& state) {
    qv::force_model();
    const CapabilityForm form = buck_form();
    const ModelEntry& entry = builtin_models()[0];
    for (auto _ : state) {
        ComputeOutput out = compute_capability(entry, form);
        if (!out.result.solved) state.SkipWithError("the buck form did not compute");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ComputeBuckForm)->Unit(benchmark::kMicrosecond);

}  // namespace
