// The figures section of a capability page: one card per figure, one or two
// per row by the column's width.
#include "app_layout.hpp"
#include "app_views.hpp"
#include "app_widgets.hpp"

#include <imgui.h>

#include <string>

namespace qv::desktop {

namespace {

void figure_image_ui(const platform::Texture& texture) {
    const float available = ImGui::GetContentRegionAvail().x;
    const ImVec2 size = figure_shown_size(available, static_cast<float>(texture.width()),
                                          static_cast<float>(texture.height()));
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((available - size.x) / 2.0f, 0.0f));
    ImGui::Image(texture.id(), size);
}

// The caption wrapped at the card's width between words only: a number
// such as 2.2e-05 is never split at its point.
void caption_ui(ImU32 colour, std::string_view caption) {
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const auto measure = [](std::string_view s) { return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x; };
    std::string text;
    text.reserve(caption.size());
    for (std::string_view line : word_wrap_lines(caption, width, measure)) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    wrapped_in(colour, text);
}

void figure_card_ui(const App& app, const PageFigure& figure, const Palette& palette) {
    font_text(app.fonts, FontFamily::Bold, 15.0f, palette.text, figure.figure.title);
    if (figure.texture) {
        figure_image_ui(figure.texture);
    } else {
        wrapped_in(palette.bad, "This figure could not be drawn.");
    }
    if (!figure.figure.caption.empty()) caption_ui(palette.weak_text, figure.figure.caption);
}

}  // namespace

void figures_section_ui(const App& app, const CapabilityPage& page, const Palette& palette, float width) {
    if (!page.figure_textures.empty()) {
        heading(app.fonts, palette.weak_text, "Figures for these inputs");
        equal_columns(page.figure_textures.size(), figure_columns(width), width, 8.0f, [&](size_t i, float column) {
            CardScope card = begin_card(column);
            figure_card_ui(app, page.figure_textures[i], palette);
            end_card(card, palette);
        });
    } else if (page.result && page.result->solved && !page.busy) {
        wrapped_in(palette.weak_text, "No figure is drawn for these inputs.");
    }
}

}  // namespace qv::desktop
