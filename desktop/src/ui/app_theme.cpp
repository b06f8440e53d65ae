// The theme switch, ImGui's style for each theme, and figure textures.
#include "app.hpp"
#include "app_palette.hpp"

#include <imgui.h>

namespace qv::desktop {

namespace {

// Converts a packed ImU32 palette colour into the float form that the style's colour slots hold.
ImVec4 colour(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

// The level is on the 0 to 255 scale and is divided by 255 for every channel, so grey(230) gives
// about 0.902 for red, green and blue; alpha defaults to opaque.
ImVec4 grey(int level, float alpha = 1.0f) {
    const float v = static_cast<float>(level) / 255.0f;
    return ImVec4(v, v, v, alpha);
}

}  // namespace

// Starts from ImGui's stock dark or light style, so any slot not set below still has a value that
// fits the theme. It then overrides colours from the palette and from fixed greys, and sets
// rounding, borders and spacing. Nothing depends on the previous style, so calling it twice with
// the same flag gives the same result.
void apply_theme(bool dark) {
    ImGuiStyle& style = ImGui::GetStyle();
    if (dark) {
        ImGui::StyleColorsDark(&style);
    } else {
        ImGui::StyleColorsLight(&style);
    }
    const Palette p = make_palette(dark);
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = colour(p.text);
    c[ImGuiCol_TextDisabled] = colour(p.weak_text);
    c[ImGuiCol_WindowBg] = colour(p.card);
    // Child windows, the border shadow, the scrollbar track and the resize grip are fully
    // transparent, so the window or card behind them shows through.
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = colour(p.card);
    c[ImGuiCol_Border] = colour(p.border);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_FrameBg] = colour(p.field);
    c[ImGuiCol_FrameBgHovered] = dark ? grey(32) : grey(244);
    c[ImGuiCol_FrameBgActive] = dark ? grey(36) : grey(240);
    c[ImGuiCol_TitleBg] = colour(p.panel);
    c[ImGuiCol_TitleBgActive] = colour(p.panel);
    c[ImGuiCol_TitleBgCollapsed] = colour(p.panel);
    c[ImGuiCol_MenuBarBg] = colour(p.panel);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    // Dark buttons go lighter on hover (60 to 70) and darker when pressed (55); light buttons go
    // darker on both (230 to 220, then 165).
    c[ImGuiCol_Button] = dark ? grey(60) : grey(230);
    c[ImGuiCol_ButtonHovered] = dark ? grey(70) : grey(220);
    c[ImGuiCol_ButtonActive] = dark ? grey(55) : grey(165);
    // Headers reuse the button greys, so selectables and collapsing headers react like buttons.
    c[ImGuiCol_Header] = dark ? grey(60) : grey(230);
    c[ImGuiCol_HeaderHovered] = dark ? grey(70) : grey(220);
    c[ImGuiCol_HeaderActive] = dark ? grey(55) : grey(165);
    c[ImGuiCol_Separator] = colour(p.border);
    c[ImGuiCol_SeparatorHovered] = colour(p.accent);
    c[ImGuiCol_SeparatorActive] = colour(p.accent);
    c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_CheckMark] = colour(p.accent);
    c[ImGuiCol_SliderGrab] = colour(p.accent);
    c[ImGuiCol_SliderGrabActive] = colour(p.accent);
    c[ImGuiCol_NavHighlight] = colour(p.accent);
    // The selection fill is the accent scaled by 0.45 (dark) or 0.25
    // (light) as a premultiplied colour; the painter blends straight alpha,
    // so it is given as the accent with that alpha.
    c[ImGuiCol_TextSelectedBg] = dark ? colour(rgb(255, 92, 147, 115)) : colour(rgb(224, 48, 111, 64));

    style.WindowRounding = 10.0f;
    style.ChildRounding = 0.0f;
    style.FrameRounding = 6.0f;
    style.PopupRounding = 6.0f;
    style.GrabRounding = 6.0f;
    style.ScrollbarRounding = 6.0f;
    style.WindowBorderSize = 1.0f;
    style.FrameBorderSize = 1.0f;
    style.PopupBorderSize = 1.0f;
    style.ChildBorderSize = 0.0f;
    style.ItemSpacing = ImVec2(8.0f, 7.0f);
    // Widgets are 26 points high with body text of 14.5 points.
    style.FramePadding = ImVec2(10.0f, (26.0f - text_style_size(TextStyle::Body)) / 2.0f);
    style.WindowPadding = ImVec2(16.0f, 16.0f);
    style.ScrollbarSize = 12.0f;
}

// Takes the figures by value and moves each into its PageFigure, so the result has one entry per
// figure, in the same order. A figure without pixels, or a host without a texture store, keeps a
// default-constructed texture but is still listed.
std::vector<PageFigure> upload_figure_textures(const UiHost& host, std::vector<FigureImage> figures) {
    std::vector<PageFigure> pages;
    pages.reserve(figures.size());
    for (FigureImage& figure : figures) {
        PageFigure page;
        if (figure.image && host.textures) {
            // The painter blends straight alpha: the pixels go up as they are.
            const FigurePixels& px = *figure.image;
            // The texture name is "fig-" followed by the slug; the unsigned sizes are narrowed to
            // int for the platform call.
            page.texture = platform::make_texture(*host.textures, "fig-" + figure.slug, px.pixels,
                                                  static_cast<int>(px.width), static_cast<int>(px.height));
        }
        page.figure = std::move(figure);
        pages.push_back(std::move(page));
    }
    return pages;
}

// The label names the theme a click switches to, not the one in use.
const char* theme_button_label(bool dark) { return dark ? "\u2600 Light" : "\u263E Dark"; }

// Restyles at once. The current page's figure textures were drawn for one theme, so a redraw
// starts only when the page has textures and figures_dark differs from the new mode; pages without
// textures are left alone.
void switch_theme(App& app) {
    app.dark_mode = !app.dark_mode;
    apply_theme(app.dark_mode);
    CapabilityPage* page = current_page(app);
    if (page && !page->figure_textures.empty() && page->figures_dark != app.dark_mode) {
        start_figure_redraw(app, *page, app.dark_mode);
    }
}

// The click is only recorded, and switch_theme runs after About is submitted, so both buttons in
// this frame are styled with the same theme.
void theme_switch_ui(App& app) {
    // Right to left in the top bar: About at the end, the switch before it.
    const bool clicked = ImGui::Button(theme_button_label(app.dark_mode));
    // IsItemHovered refers to the theme button, the last item submitted.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Switch theme");
    ImGui::SameLine();
    if (ImGui::Button("About")) app.about_open = true;
    if (clicked) switch_theme(app);
}

}  // namespace qv::desktop
