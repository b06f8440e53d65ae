/*
 * Layout and drawing helpers over ImGui for the panels: framed cards, clickable wrapping links,
 * word-flowed text, spacing and equal-width grids. begin_frame splits the window's draw list into
 * two channels, sends content to the upper one, and narrows the window's content and work
 * rectangles to the frame's inner width. end_frame must follow in the same window with the same
 * CardScope: it restores those bounds, draws the background beneath the content on the lower
 * channel, merges, and reserves the frame as one item. flow_text and flow_link put each run on the
 * current line when it fits before the wrap position, and otherwise start a new line.
 */
#include "app_widgets.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace qv::desktop {


// Margin components are left (x), right (y), top (z) and bottom (w), as the arithmetic below and
// in end_frame uses them.
CardScope begin_frame(float width, ImVec4 margin) {
    CardScope frame;
    frame.start = ImGui::GetCursorScreenPos();
    frame.width = width;
    frame.margin = margin;
    frame.splitter = std::make_unique<ImDrawListSplitter>();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Content goes to channel 1 now and the background to channel 0 later, so the background is
    // drawn under content whose height is only known at the end.
    frame.splitter->Split(list, 2);
    frame.splitter->SetCurrentChannel(list, 1);
    ImGui::SetCursorScreenPos(ImVec2(frame.start.x + margin.x, frame.start.y + margin.z));
    ImGui::BeginGroup();
    // Inner width is floored at 1; for a width of 300 with 16 on each side it is 268.
    const float inner = std::max(width - margin.x - margin.y, 1.0f);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner);
    ImGui::PushItemWidth(inner);
    // The content region ends at the frame's right margin, so that the
    // available width inside is the frame's own.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The old edges are saved for end_frame. min ensures a frame only ever narrows the region,
    // never widens it.
    frame.saved_content_right = window->ContentRegionRect.Max.x;
    frame.saved_work_right = window->WorkRect.Max.x;
    const float right = frame.start.x + margin.x + inner;
    window->ContentRegionRect.Max.x = std::min(window->ContentRegionRect.Max.x, right);
    window->WorkRect.Max.x = std::min(window->WorkRect.Max.x, right);
    return frame;
}

// Undoes begin_frame's pushes in reverse order. The bottom is the content group's bottom plus the
// bottom margin, and a stroke of 0 draws no border.
float end_frame(const CardScope& frame, ImU32 fill, ImU32 stroke, float radius) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->ContentRegionRect.Max.x = frame.saved_content_right;
    window->WorkRect.Max.x = frame.saved_work_right;
    ImGui::PopItemWidth();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y + frame.margin.w;
    ImDrawList* list = ImGui::GetWindowDrawList();
    frame.splitter->SetCurrentChannel(list, 0);
    const ImVec2 max(frame.start.x + frame.width, bottom);
    list->AddRectFilled(frame.start, max, fill, radius);
    if (stroke != 0) list->AddRect(frame.start, max, stroke, radius, 0, 1.0f);
    frame.splitter->Merge(list);
    // Rewinds to the frame's top and submits a dummy of its full size, so layout advances past the
    // whole frame as one item.
    ImGui::SetCursorScreenPos(frame.start);
    ImGui::Dummy(ImVec2(frame.width, bottom - frame.start.y));
    return bottom;
}

CardScope begin_card(float width) { return begin_frame(width, ImVec4(kCardMargin, kCardMargin, kCardMargin, kCardMargin)); }

float end_card(const CardScope& card, const Palette& palette) {
    const float bottom = end_frame(card, palette.card, palette.border, kCardRadius);
    // The next item starts kCardGap below the card.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kCardGap - ImGui::GetStyle().ItemSpacing.y);
    return bottom;
}

bool link(std::string_view text, ImU32 accent) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const float wrap = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 size = ImGui::CalcTextSize(begin, end, false, wrap);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The ID comes from the text within the current ID scope, so callers push their own ID when
    // the same text can appear twice.
    ImGui::PushID(begin, end);
    const bool clicked = ImGui::InvisibleButton("##link", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImFont* font = ImGui::GetFont();
    const float font_size = ImGui::GetFontSize();
    list->AddText(font, font_size, pos, accent, begin, end, wrap);
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // One underline per line, broken where AddText breaks the lines.
        const float scale = font_size / font->FontSize;
        float y = pos.y + font_size;
        for (const char* s = begin; s < end; y += font_size) {
            const char* eol = font->CalcWordWrapPositionA(scale, s, end, wrap);
            // A break at the same position would never advance, so at least one byte is taken.
            if (eol == s) ++eol;
            const float width = font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, s, eol).x;
            list->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + width, y), accent, 1.0f);
            s = eol;
            while (s < end && (*s == ' ' || *s == '\t')) ++s;
        }
    }
    return clicked;
}

// A zero width makes the selectable span the available width; its height is that of the wrapped
// text.
bool wrapped_selectable(const char* id, std::string_view text, bool selected) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const float wrap = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 size = ImGui::CalcTextSize(begin, end, false, wrap);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The selectable spans the row; the text is drawn over it where a
    // selectable's own label would start.
    const bool clicked = ImGui::Selectable(id, selected, 0, ImVec2(0.0f, size.y));
    ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), pos,
                                        ImGui::GetColorU32(ImGuiCol_Text), begin, end, wrap);
    return clicked;
}

// The arc's start turns at 6 radians per second and spans 4.2 radians, short of a full circle, in
// 24 segments. It is inset by 1.5 so the 2.5-wide stroke stays inside the 2r square.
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
void flow_place(float width, float gap = 0.0f) {
    // A gap of 0 means one space's width. The right edge is the text wrap position, converted to
    // screen space, when one is set, and otherwise the content region's edge.
    ImGui::SameLine(0.0f, gap > 0.0f ? gap : ImGui::CalcTextSize(" ").x);
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (window->DC.TextWrapPos > 0.0f) right = window->Pos.x - window->Scroll.x + window->DC.TextWrapPos;
    if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
}

}  // namespace

// Splits on single spaces; repeated spaces give empty words, which are skipped. Even the first
// word goes through flow_place, so it continues the line of the item before it, as "Read as:"
// does.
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

bool flow_link(std::string_view text, ImU32 accent, float gap) {
    flow_place(ImGui::CalcTextSize(text.data(), text.data() + text.size()).x, gap);
    return link(text, accent);
}

void text_in(ImU32 colour, std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

void wrapped_in(ImU32 colour, std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // "%.*s" prints a view that has no terminator and keeps any % in the text literal.
    ImGui::TextWrapped("%.*s", static_cast<int>(text.size()), text.data());
    ImGui::PopStyleColor();
}

void font_text(const AppFonts& fonts, FontFamily family, float size, ImU32 colour, std::string_view text) {
    ImGui::PushFont(font_at(fonts, family, size));
    wrapped_in(colour, text);
    ImGui::PopFont();
}

void space(float points) {
    // A dummy of the height, less the item spacing the dummy itself adds.
    ImGui::Dummy(ImVec2(0.0f, points));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
}

bool enter_pressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
}

// Columns are floored at 1. The column width is (width − gap × (n − 1)) / n: for 600 wide, 3
// columns and a gap of 8, that is 584 / 3 ≈ 194.7. Cells in a row share their top edge, and the
// row is as tall as its tallest cell.
void equal_columns(size_t count, int columns, float width, float row_gap,
                   const std::function<void(size_t, float)>& cell) {
    const size_t n = static_cast<size_t>(std::max(columns, 1));
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float column_width = std::max((width - gap * static_cast<float>(n - 1)) / static_cast<float>(n), 1.0f);
    for (size_t row = 0; row < count; row += n) {
        const ImVec2 start = ImGui::GetCursorScreenPos();
        float bottom = start.y;
        for (size_t c = 0; c < n && row + c < count; ++c) {
            ImGui::SetCursorScreenPos(ImVec2(start.x + static_cast<float>(c) * (column_width + gap), start.y));
            // The cell's index is its ID, so equal widgets in different cells stay apart.
            ImGui::PushID(static_cast<int>(row + c));
            ImGui::BeginGroup();
            cell(row + c, column_width);
            ImGui::EndGroup();
            ImGui::PopID();
            bottom = std::max(bottom, ImGui::GetItemRectMax().y);
        }
        // Back to the row's start for a dummy that reserves the full width and the tallest cell's
        // height, followed by the row gap.
        ImGui::SetCursorScreenPos(start);
        ImGui::Dummy(ImVec2(width, bottom - start.y));
        space(row_gap);
    }
}

}  // namespace qv::desktop
