// The views' layout numbers and display texts as plain functions, so that
// each can be checked without drawing: column counts by width, field widths,
// the central column, figure sizes, the hit highlight, the elapsed-time and
// cut value texts, and thousands grouping.
//
// Contents:
//   central_column                       - the centred column of the central panel
//   form_columns, grid_rows              - the input grid
//   unit_field_width, value_field_width  - the two fields of an input cell
//   figure_columns, figure_shown_size    - the figures section
//   overview_columns                     - the model overview's topic cards
//   highlight_fill                       - the selected search hit's fill
//   elapsed_text, shown_value_text       - texts of the result card
//   outcome_heading                      - the result card's heading by outcome word
//   group_thousands                      - "1,234,567"
//   word_wrap_lines                      - a text's lines, broken only between words
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::desktop {

// The central column inside `available` points: at most 1180 wide, 14
// narrower than the space, and the left space centring it (in 1/32 points).
struct ColumnPlace {
    float width = 0.0f;
    float indent = 0.0f;
};
ColumnPlace central_column(float available);

// Input columns of the form: width / 330, held within 1 and 3.
int form_columns(float available);

// The number of inputs on each row when `count` inputs fill rows of `columns`.
std::vector<size_t> grid_rows(size_t count, int columns);

// 0 for a unit-less input (kind unit empty or "1"), else 96.
float unit_field_width(std::string_view kind_unit);
// The available width less the unit field and 8, at least 60.
float value_field_width(float available, float unit_width);

// Figure cards per row: 2 from 900 points on, else 1.
int figure_columns(float available);
// A figure of w x h pixels (drawn at scale 2) in `available` points: at
// most 0.8 x w wide, the aspect ratio kept.
ImVec2 figure_shown_size(float available, float pixel_width, float pixel_height);

// Topic cards per row: width / 360, held within 1 and 3.
int overview_columns(float available);

// The accent with every channel scaled by 0.22 (dark) or 0.10 (light).
ImU32 highlight_fill(ImU32 accent, bool dark);

// "0.46 ms", "12.3 ms", "1234 ms": 2 decimals below 1, 1 below 100, else none.
std::string elapsed_text(double ms);

// The value as shown: at most 1500 characters, a longer one cut to 1500
// followed by " …".
inline constexpr uint64_t kValueShownChars = 1500;
std::string shown_value_text(std::string_view value);

// "Answer", "An input cannot be used", "Outside this model", "Not understood"
// or, for any other word, "Not computed".
const char* outcome_heading(std::string_view outcome);

// n in decimal with "," between groups of three digits from the right.
std::string group_thousands(uint64_t n);

// The lines of a text wrapped at `width`, broken only at blanks (the blank
// at a break dropped), so that no number or word is split; a word wider than
// the width gets a line of its own. `measure` gives the drawn width of a run.
std::vector<std::string_view> word_wrap_lines(std::string_view text, float width,
                                              const std::function<float(std::string_view)>& measure);

}  // namespace qv::desktop
