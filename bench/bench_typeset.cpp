// The desktop's fonts and formulas: building the font atlas of a new ImGui
// context, and typesetting every formula tree of the procedure data (the
// "math" trees at 21 px and the non-null "cond_math" entries at 15.5 px).
#include "fonts.hpp"
#include "json.hpp"
#include "math.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// One formula to typeset: the JSON tree as read from a data file and the pixel size it is typeset
// at.
struct Tree {
    qv::JsonValue tree;
    float size;
};

// Reads every ".json" file of QV_PROCEDURE_DATA_DIR in directory order. A file that does not
// parse, or has no "index" member, is skipped without error, so it lowers the "trees" count rather
// than failing the benchmark.
std::vector<Tree> data_formulas() {
    std::vector<Tree> out;
    for (const auto& entry : std::filesystem::directory_iterator(QV_PROCEDURE_DATA_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto doc = qv::json_parse(text.str());
        if (!doc.ok()) continue;
        const qv::JsonValue data = doc.take();
        const qv::JsonValue* index = qv::json_find(data, "index");
        if (index == nullptr) continue;
        if (const qv::JsonValue* math = qv::json_find(*index, "math"); math != nullptr && !math->is_null()) {
            out.push_back({*math, 21.0f});
        }
        if (const qv::JsonValue* conds = qv::json_find(*index, "cond_math"); conds != nullptr && conds->is_array()) {
            for (const qv::JsonValue& c : conds->items) {
                if (!c.is_null()) out.push_back({c, 15.5f});
            }
        }
    }
    return out;
}

// Each iteration times a fresh context plus the font install. Destroying the context happens while
// timing is paused, so teardown does not count.
void BM_InstallFonts(benchmark::State& state) {
    for (auto _ : state) {
        ImGuiContext* ctx = ImGui::CreateContext();
        const qv::AppFonts fonts = qv::install_fonts(ImGui::GetIO());
        // Keeps the installed font from being optimised away, so the install itself cannot be
        // dropped.
        benchmark::DoNotOptimize(fonts.math);
        state.PauseTiming();
        ImGui::DestroyContext(ctx);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstallFonts)->Unit(benchmark::kMillisecond);

// The same, plus the RGBA texture the OpenGL back-end uploads.
void BM_InstallFontsAndTexture(benchmark::State& state) {
    // Declared outside the loop, so the counters after it report the atlas size of the last
    // iteration.
    int width = 0;
    int height = 0;
    for (auto _ : state) {
        ImGuiContext* ctx = ImGui::CreateContext();
        const qv::AppFonts fonts = qv::install_fonts(ImGui::GetIO());
        unsigned char* pixels = nullptr;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        benchmark::DoNotOptimize(pixels);
        state.PauseTiming();
        ImGui::DestroyContext(ctx);
        state.ResumeTiming();
    }
    state.counters["atlas_w"] = width;
    state.counters["atlas_h"] = height;
}
BENCHMARK(BM_InstallFontsAndTexture)->Unit(benchmark::kMillisecond);

void BM_TypesetAllFormulas(benchmark::State& state) {
    // The files are read and the fonts installed once, before timing, so each iteration measures
    // only typesetting the whole list.
    const std::vector<Tree> trees = data_formulas();
    ImGuiContext* ctx = ImGui::CreateContext();
    const qv::AppFonts fonts = qv::install_fonts(ImGui::GetIO());
    const qv::MathFonts metrics = qv::math_fonts(fonts);
    for (auto _ : state) {
        for (const Tree& t : trees) {
            qv::TypesetResult r = qv::typeset_formula(metrics, t.tree, t.size);
            benchmark::DoNotOptimize(r);
        }
    }
    // The count of trees lets the per-iteration time be read as a time per formula.
    state.counters["trees"] = static_cast<double>(trees.size());
    ImGui::DestroyContext(ctx);
}
// Microseconds, since one iteration covers every tree in one pass.
BENCHMARK(BM_TypesetAllFormulas)->Unit(benchmark::kMicrosecond);

}  // namespace
