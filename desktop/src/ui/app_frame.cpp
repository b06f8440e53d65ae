// The frame function: finished work applied, the shortcuts, the three
// panels and the About window.
#include "app.hpp"
#include "app_palette.hpp"
#include "app_views.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace qv::desktop {

namespace {

constexpr float kSideMin = 250.0f;
constexpr float kSideMax = 560.0f;
constexpr float kSplitterWidth = 6.0f;
constexpr float kAboutWidth = 420.0f;

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

// Applies the message when it belongs to the shown page and the newest
// request; either way the worker that sent it has ended.
void apply_message(App& app, CapabilityPage* page, uint64_t seq, TaskMessage message) {
    const bool is_compute = std::holds_alternative<ComputeDone>(message);
    if (is_compute) {
        compute_finished(app);
    } else {
        redraw_finished(app);
    }
    auto current = [&](uint64_t msg_seq, uint64_t page_id) { return page && msg_seq == seq && page_id == page->id; };
    bool dark = true;
    if (auto* done = std::get_if<ComputeDone>(&message)) {
        if (!current(done->seq, done->page_id)) return;
        page->busy = false;
        page->result = std::move(done->result);
        page->figure_textures.clear();
        page->figure_textures = upload_figure_textures(app.host, std::move(done->figures));
        page->figures_dark = done->dark;
        dark = done->dark;
    } else {
        auto& redrawn = std::get<FiguresRedrawn>(message);
        if (!current(redrawn.seq, redrawn.page_id)) return;
        page->figure_textures.clear();
        page->figure_textures = upload_figure_textures(app.host, std::move(redrawn.figures));
        page->figures_dark = redrawn.dark;
        dark = redrawn.dark;
    }
    // The theme changed while the figures were being drawn: draw them again
    // for the theme now shown.
    if (dark != app.dark_mode && !page->figure_textures.empty()) start_figure_redraw(app, *page, app.dark_mode);
}

void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, bool outline, ImVec4 padding) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, outline ? 1.0f : 0.0f);
    // The margins are symmetric: left = right and top = bottom.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding.x, padding.z));
    ImGui::Begin(id, nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
}

void side_splitter(App& app, float top, float height, float display_width) {
    ImGui::SetNextWindowPos(ImVec2(app.side_width - kSplitterWidth / 2, top));
    ImGui::SetNextWindowSize(ImVec2(kSplitterWidth, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    ImGui::Begin("##side-splitter", nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar);
    ImGui::InvisibleButton("##drag", ImVec2(kSplitterWidth, height));
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (ImGui::IsItemActive()) app.side_width += ImGui::GetIO().MouseDelta.x;
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    app.side_width = std::clamp(app.side_width, kSideMin, kSideMax);
    (void)display_width;
}

}  // namespace

bool app_animating(const App& app) {
    const auto* view = std::get_if<CapabilityView>(&app.view);
    return view && view->page && view->page->busy;
}

void app_update(App& app, platform::FrameKeys& keys) {
    ImGuiIO& io = ImGui::GetIO();

    // 1-2: finished work, against the view and sequence number of the frame's start.
    CapabilityPage* page = current_page(app);
    const uint64_t seq = app.request_seq;
    while (std::optional<TaskMessage> message = app.task_rx.try_recv()) apply_message(app, page, seq, std::move(*message));

    // 3: the theme's colours.
    const Palette palette = make_palette(app.dark_mode);

    // 4-7: shortcuts.
    if (platform::take_ctrl_presses(keys, io, platform::kKeyK) > 0) app.focus_search = true;
    const bool focused = ImGui::IsAnyItemActive();
    if (platform::take_ctrl_presses(keys, io, platform::kKeyEnter) > 0) {
        spawn_compute(app);
    } else if (current_page(app) && !focused && platform::count_key_presses(keys, platform::kKeyEnter) > 0) {
        spawn_compute(app);
    }

    const ImVec2 display = io.DisplaySize;

    // 8: the top bar over the full width: one row of widgets in its margins.
    app.top_bar_height = ImGui::GetFrameHeight() + 2 * 9.0f;
    begin_panel("##top-bar", ImVec2(0, 0), ImVec2(display.x, app.top_bar_height), palette.panel, true,
                ImVec4(14, 14, 9, 9));
    top_bar_ui(app, palette);
    ImGui::End();
    const float top = app.top_bar_height;
    const float rest = std::max(display.y - top, 0.0f);

    // 9: the side panel, resizable by its right edge, never wider than the window.
    app.side_width = std::clamp(app.side_width, kSideMin, kSideMax);
    const float side = std::min(app.side_width, display.x);
    begin_panel("##side-panel", ImVec2(0, top), ImVec2(side, rest), palette.panel, true, ImVec4(12, 12, 12, 12));
    search_panel_ui(app, palette);
    ImGui::End();

    // 10: the central panel, the rest of the window.
    const float central_x = side;
    begin_panel("##central-panel", ImVec2(central_x, top), ImVec2(std::max(display.x - central_x, 0.0f), rest),
                palette.background, false, ImVec4(20, 20, 14, 14));
    central_view_ui(app, palette);
    ImGui::End();
    side_splitter(app, top, rest, display.x);

    // 11-12: the About window, centred on the window and not movable.
    bool open = app.about_open;
    if (open) {
        const std::string title = "About " + product_title();
        ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSize(ImVec2(kAboutWidth, 0.0f));
        if (!app.about_was_open) ImGui::SetNextWindowFocus();
        if (ImGui::Begin(title.c_str(), &open,
                         ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoSavedSettings)) {
            about_ui(app, palette);
        }
        ImGui::End();
    }
    app.about_open = open;
    app.about_was_open = open;
}

}  // namespace qv::desktop
