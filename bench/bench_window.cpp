// The window's first frame: from opening the window (GLFW, the OpenGL
// context, ImGui, the font atlas built meanwhile, app_new with --open of a
// capability) to the first frame on screen, as the program does it.
// Needs a display: run it under
//   xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" (LIBGL_ALWAYS_SOFTWARE=1)
// (without -noreset the server resets between two windows and refuses the
// next one).
#include "app.hpp"
#include "app_window.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace qv;

void BM_WindowFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double seconds = 0.0;
        std::optional<AppFonts> fonts;
        auto prepare = [&fonts] { fonts = desktop::install_fonts_for_window(ImGui::GetIO()); };
        desktop::LaunchOptions options;
        options.open = "power_electronics/pe_flyback_ccm";
        auto create = [&](platform::WindowContext& context) {
            desktop::UiHost host{context.textures, context.repaint, platform::start_detached_worker};
            std::shared_ptr<desktop::App> app = desktop::app_new(std::move(host), options, std::move(fonts));
            platform::WindowApp window_app;
            window_app.frame = [app](platform::FrameKeys& keys) { desktop::app_update(*app, keys); };
            window_app.after_frame = [&] {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                return false;
            };
            return window_app;
        };
        if (std::optional<std::string> error = platform::run_window(desktop::app_window_options(options), create, prepare)) {
            state.SkipWithError(error->c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_WindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
