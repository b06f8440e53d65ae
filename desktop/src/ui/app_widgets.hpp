// The small widgets the views use that ImGui 1.86 lacks: the card around a
// block, a link, a spinner and text runs that wrap as one flow.
//
// Contents:
//   kCardMargin, kCardGap, begin_card, end_card
//   link, spinner, flow_text, flow_link
#pragma once

#include "app_palette.hpp"

#include <imgui.h>

#include <string_view>

namespace qv::desktop {

inline constexpr float kCardMargin = 16.0f;
inline constexpr float kCardRadius = 10.0f;
inline constexpr float kCardGap = 10.0f;

// A card: 1-point outline in `border`, fill `card`, inner margin 16, corner
// radius 10, followed by 10 points of space. Its content is laid out between
// begin_card and end_card in the given width; the card takes the height of
// its content. Cards do not nest.
struct CardScope {
    ImVec2 start;
    float width = 0.0f;
};
CardScope begin_card(float width);
void end_card(const CardScope& card, const Palette& palette);

// A text in the accent colour, underlined while hovered; true when clicked.
bool link(std::string_view text, ImU32 accent);

// A turning arc of the given radius in the colour.
void spinner(float radius, ImU32 colour);

// Words of a text laid out after the current item on the same line, wrapping
// at the content region's right edge (for rows of labels and links).
void flow_text(std::string_view text, ImU32 colour);
bool flow_link(std::string_view text, ImU32 accent);

}  // namespace qv::desktop
