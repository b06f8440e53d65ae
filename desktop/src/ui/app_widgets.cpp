#include "app_widgets.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace qv::desktop {

CardScope begin_card(float width) {
    CardScope card;
    card.start = ImGui::GetCursorScreenPos();
    card.width = width;
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(card.start.x + kCardMargin, card.start.y + kCardMargin));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width - 2 * kCardMargin);
    ImGui::PushItemWidth(width - 2 * kCardMargin);
    return card;
}

void end_card(const CardScope& card, const Palette& palette) {
    ImGui::PopItemWidth();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y + kCardMargin;
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->ChannelsSetCurrent(0);
    const ImVec2 max(card.start.x + card.width, bottom);
    list->AddRectFilled(card.start, max, palette.card, kCardRadius);
    list->AddRect(card.start, max, palette.border, kCardRadius, 0, 1.0f);
    list->ChannelsMerge();
    ImGui::SetCursorScreenPos(card.start);
    ImGui::Dummy(ImVec2(card.width, bottom - card.start.y));
    ImGui::Dummy(ImVec2(0, kCardGap - ImGui::GetStyle().ItemSpacing.y * 2));
}

bool link(std::string_view text, ImU32 accent) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const ImVec2 size = ImGui::CalcTextSize(begin, end);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::PushID(begin, end);
    const bool clicked = ImGui::InvisibleButton("##link", ImVec2(std::max(size.x, 1.0f), size.y));
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddText(pos, accent, begin, end);
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        list->AddLine(ImVec2(pos.x, pos.y + size.y), ImVec2(pos.x + size.x, pos.y + size.y), accent, 1.0f);
    }
    return clicked;
}

void spinner(float radius, ImU32 colour) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(radius * 2, radius * 2));
    const ImVec2 centre(pos.x + radius, pos.y + radius);
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->PathArcTo(centre, radius - 1.5f, start, start + 4.2f, 24);
    list->PathStroke(colour, 0, 2.5f);
}

namespace {

// Places the next run of `width` on this line if it fits, else on the next.
void flow_place(float width) {
    ImGui::SameLine(0.0f, ImGui::CalcTextSize(" ").x);
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (window->DC.TextWrapPos > 0.0f) right = window->Pos.x - window->Scroll.x + window->DC.TextWrapPos;
    if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
}

}  // namespace

void flow_text(std::string_view text, ImU32 colour) {
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find(' ', i);
        if (j == std::string_view::npos) j = text.size();
        const std::string_view word = text.substr(i, j - i);
        if (!word.empty()) {
            flow_place(ImGui::CalcTextSize(word.data(), word.data() + word.size()).x);
            ImGui::PushStyleColor(ImGuiCol_Text, colour);
            ImGui::TextUnformatted(word.data(), word.data() + word.size());
            ImGui::PopStyleColor();
        }
        i = j + 1;
    }
}

bool flow_link(std::string_view text, ImU32 accent) {
    flow_place(ImGui::CalcTextSize(text.data(), text.data() + text.size()).x);
    return link(text, accent);
}

}  // namespace qv::desktop
