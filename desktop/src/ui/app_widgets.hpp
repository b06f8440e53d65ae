// The small widgets the views use that ImGui 1.86 lacks: the card around a
// block, a link, a spinner and text runs that wrap as one flow.
//
// Contents:
//   kCardMargin, kCardGap, begin_card, end_card
//   link, wrapped_selectable, spinner, flow_text, flow_link
//   text_in, wrapped_in, font_text, space, enter_pressed
//   equal_columns
#pragma once

#include "app_palette.hpp"
#include "fonts.hpp"

#include <imgui.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace qv::desktop {

inline constexpr float kCardMargin = 16.0f;
inline constexpr float kCardRadius = 10.0f;
inline constexpr float kCardGap = 10.0f;

// A frame around a block: its content is laid out between begin_frame and
// end_frame inside the inner margins (left, right, top, bottom) of a frame
// `width` points wide; the frame takes the height of its content. Frames
// nest (each has its own draw-list splitter, the fill drawn beneath).
struct CardScope {
    ImVec2 start;
    float width = 0.0f;
    ImVec4 margin;
    std::unique_ptr<ImDrawListSplitter> splitter;
    float saved_content_right = 0.0f;  // the window's region edges, put back at the end
    float saved_work_right = 0.0f;
};
CardScope begin_frame(float width, ImVec4 margin);
// Draws the fill and, when `stroke` is not 0, a 1-point outline; returns
// the frame's bottom edge (screen y). The cursor moves below the frame.
float end_frame(const CardScope& frame, ImU32 fill, ImU32 stroke, float radius);

// A card: 1-point outline in `border`, fill `card`, inner margin 16, corner
// radius 10, followed by 10 points of space.
CardScope begin_card(float width);
// Returns the card's bottom edge (screen y, before the space after it).
float end_card(const CardScope& card, const Palette& palette);

// A text in the accent colour wrapping at the content region's right edge
// (later lines under the first), underlined while hovered; true when clicked.
bool link(std::string_view text, ImU32 accent);

// A selectable row whose text wraps at the content region's right edge
// (the row as tall as its lines, later lines under the first); true when
// clicked. `id` names the row among its neighbours.
bool wrapped_selectable(const char* id, std::string_view text, bool selected);

// A turning arc of the given radius in the colour.
void spinner(float radius, ImU32 colour);

// Words of a text laid out after the current item on the same line, wrapping
// at the content region's right edge (for rows of labels and links).
void flow_text(std::string_view text, ImU32 colour);
// `gap`: the space before the link (0: one space's width).
bool flow_link(std::string_view text, ImU32 accent, float gap = 0.0f);

// A one-line label in the colour; a label wrapped at the wrap position.
void text_in(ImU32 colour, std::string_view text);
void wrapped_in(ImU32 colour, std::string_view text);
// A wrapped label in a family at a size.
void font_text(const AppFonts& fonts, FontFamily family, float size, ImU32 colour, std::string_view text);
// Vertical space of `points` between the previous item and the next.
void space(float points);
// Enter or keypad Enter went down in this frame.
bool enter_pressed();

// `count` cells in rows of `columns` equal columns over `width` points (a
// last row keeps the columns and leaves the rest empty), `row_gap` points
// after every row. `cell(i, column_width)` draws cell i from the cursor.
void equal_columns(size_t count, int columns, float width, float row_gap,
                   const std::function<void(size_t, float)>& cell);

}  // namespace qv::desktop
