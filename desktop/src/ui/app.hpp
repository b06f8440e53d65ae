// The desktop application: its state (App, View, CapabilityPage), the frame
// function that the window calls once per frame, the background tasks and
// the page actions.
//
// Only the interface thread touches the App. Workers get a task record
// (a copy of what they need, a sender of the task channel and the repaint
// handle), compute, send one TaskMessage and ask for a repaint. The frame
// drains the channel and applies a message only when its sequence number is
// the App's `request_seq` and its page id is the shown page's: a result of a
// superseded request, or of a page that was replaced, is dropped.
//
// One compute and one figure redraw run at a time; a request made while one
// runs waits as the single pending one (a newer request replaces it), so a
// held Enter key cannot flood the machine with threads.
//
// The window's services reach the App through UiHost (textures, repaint,
// worker start), so tests run app_update in a windowless ImGui context.
//
// Contents:
//   UiHost, PageFigure, CapabilityPage, View, App       - the state
//   ComputeDone, FiguresRedrawn, TaskMessage             - worker messages
//   ComputeTask, RedrawTask                              - worker task records
//   app_new, app_update, app_animating                   - start and frame (app_state.cpp, app_frame.cpp)
//   open_capability, open_reading, ask_action            - page actions (app_state.cpp)
//   spawn_compute, start_figure_redraw,
//   compute_task, redraw_figures_task, warm_up_task      - background work (app_tasks.cpp)
//   apply_theme, upload_figure_textures, switch_theme,
//   theme_switch_ui                                      - theme and figure textures (app_theme.cpp)
#pragma once

#include "channel.hpp"
#include "compute.hpp"
#include "draw.hpp"
#include "fonts.hpp"
#include "forms.hpp"
#include "keys.hpp"
#include "launch.hpp"
#include "model_table.hpp"
#include "repaint.hpp"
#include "search.hpp"
#include "textures.hpp"
#include "worker.hpp"

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qv::desktop {

// What the App needs of the window.
struct UiHost {
    const platform::TextureHost* textures = nullptr;
    platform::RepaintSignal repaint;       // cloned into every worker
    platform::WorkerStart start_worker;    // detached 64 MiB threads in the window
};

struct PageFigure {
    platform::Texture texture;  // empty when the figure has no pixels
    FigureImage figure;
};

struct CapabilityPage {
    uint64_t id = 0;  // unique per opened page; messages carry it
    std::string key;
    std::string title;
    std::string topic;
    CapabilityForm form;
    std::vector<PageFigure> figure_textures;
    std::optional<ComputeResult> result;
    const ModelEntry* entry = nullptr;
    const CapData* cap_data = nullptr;
    bool figures_dark = true;
    bool busy = false;
};

struct HomeView {};
struct OverviewView {
    std::string_view model_id;
};
struct CapabilityView {
    std::unique_ptr<CapabilityPage> page;
};
using View = std::variant<HomeView, OverviewView, CapabilityView>;

struct ComputeDone {
    ComputeResult result;
    std::vector<FigureImage> figures;
    uint64_t seq = 0;
    uint64_t page_id = 0;
    bool dark = true;
};

struct FiguresRedrawn {
    std::vector<FigureImage> figures;
    uint64_t seq = 0;
    uint64_t page_id = 0;
    bool dark = true;
};

using TaskMessage = std::variant<ComputeDone, FiguresRedrawn>;

struct ComputeTask {
    platform::Sender<TaskMessage> tx;
    CapabilityForm request;
    const ModelEntry* entry = nullptr;
    platform::RepaintSignal repaint;
    uint64_t seq = 0;
    uint64_t page_id = 0;
    bool dark = true;
};

struct RedrawTask {
    platform::Sender<TaskMessage> tx;
    std::vector<FigureImage> figures;
    platform::RepaintSignal repaint;
    uint64_t seq = 0;
    uint64_t page_id = 0;
    bool dark = true;
};

// A (model id, capability key) pair.
using CapabilityRef = std::pair<std::string_view, std::string>;

struct App {
    View view = HomeView{};
    platform::Sender<TaskMessage> task_tx;
    platform::Receiver<TaskMessage> task_rx;
    std::string search_text;
    uint64_t search_selected = 0;
    bool search_scroll_to_selected = false;  // the selection moved: the hit list brings it into view once
    std::string ask_text;
    std::optional<AskReading> ask_reading;
    std::optional<AskFailure> ask_failure;
    std::optional<std::string> focus_input;
    std::optional<CapabilityRef> reading_capability;
    std::optional<CapabilityRef> reveal_capability;
    uint64_t request_seq = 0;
    bool dark_mode = true;
    bool focus_search = false;
    bool about_open = false;
    bool scroll_to_top = false;

    // The shell's own state.
    UiHost host;
    AppFonts fonts;
    uint64_t last_page_id = 0;
    bool compute_running = false;
    std::optional<ComputeTask> pending_compute;
    bool redraw_running = false;
    std::optional<RedrawTask> pending_redraw;
    float side_width = 330.0f;
    float top_bar_height = 0.0f;
    bool about_was_open = false;
};

// The page the view shows, or nullptr.
CapabilityPage* current_page(App& app);

// ---------------------------------------------------------------------------
// Start and frame
// ---------------------------------------------------------------------------

// Builds the App in the current ImGui context: fonts, theme, channel,
// warm-up worker, then the start option --ask (which wins) or --open.
// `fonts`: the fonts when they were already installed in this context (the
// window builds them while it opens); otherwise app_new installs them.
std::unique_ptr<App> app_new(UiHost host, const LaunchOptions& options, std::optional<AppFonts> fonts = {});

// The theme the App starts in: --theme dark or light, else the theme of
// `style` (ImGui's style when the context was made).
bool starts_dark(const LaunchOptions& options, const ImGuiStyle& style);

// One frame, between ImGui::NewFrame and ImGui::Render: applies finished
// work, the shortcuts (presses taken from `keys`), the three panels and the
// About window.
void app_update(App& app, platform::FrameKeys& keys);

// Whether something moves without input (a computation's spinner).
bool app_animating(const App& app);

// ---------------------------------------------------------------------------
// Page actions (interface thread)
// ---------------------------------------------------------------------------

void open_capability(App& app, std::string_view model_id, std::string_view key, bool compute_now);
void open_reading(App& app, std::string_view model_id, std::string_view key);
void ask_action(App& app);

// ---------------------------------------------------------------------------
// Background work
// ---------------------------------------------------------------------------

// Raises request_seq, marks the page busy and starts (or queues) a compute
// of a copy of the page's form. Nothing unless a capability page is shown.
void spawn_compute(App& app);

// Starts (or queues) a redraw of the page's figures for the theme `dark`
// under the current request_seq.
void start_figure_redraw(App& app, CapabilityPage& page, bool dark);

// The frame's side of a finished worker: the next queued one starts.
void compute_finished(App& app);
void redraw_finished(App& app);

void compute_task(ComputeTask task);
void redraw_figures_task(RedrawTask task);
void warm_up_task();

// ---------------------------------------------------------------------------
// Theme and figure textures
// ---------------------------------------------------------------------------

// Colours of the theme as ImGui's style, text sizes and spacing.
void apply_theme(bool dark);

std::vector<PageFigure> upload_figure_textures(const UiHost& host, std::vector<FigureImage> figures);

// "☀ Light" in the dark theme, "☾ Dark" in the light one.
const char* theme_button_label(bool dark);

// Flips the theme; a page showing figures of the other theme has them
// redrawn (the old textures stay until the redraw lands).
void switch_theme(App& app);

// The theme switch and the About button of the top bar.
void theme_switch_ui(App& app);

}  // namespace qv::desktop
