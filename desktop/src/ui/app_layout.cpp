/*
 * Turns widths in points into column counts, field widths and image sizes, and turns results into
 * display text, without drawing anything. Only word_wrap_lines depends on ImGui, through the
 * measure function the caller passes in; the rest are plain arithmetic and string work. The views
 * call these while laying out each frame, so each call must give the same answer for the same
 * input.
 */
#include "app_layout.hpp"

#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::desktop {

namespace {

constexpr float kColumnMax = 1180.0f;

// The whole part of available / per, held within 1 and 3 (NaN and negative
// widths give 1).
int columns_by(float available, float per) {
    // Example: 1000 / 330 is 3.03, which gives 3; 700 / 330 is 2.12, which gives 2; 200 / 330
    // floors to 0 and is lifted to 1.
    const float n = std::floor(available / per);
    if (!(n >= 1.0f)) return 1;
    return n >= 3.0f ? 3 : static_cast<int>(n);
}

}  // namespace

ColumnPlace central_column(float available) {
    ColumnPlace place;
    place.width = std::min(available - 14.0f, kColumnMax);
    // Example: with 1300.3 available, the width is 1180 and half the spare space is 60.15. That
    // times 32 is 1924.8, floored to 1924, giving an indent of 60.125. With any width below 1194
    // the indent is 7.
    place.indent = std::floor(std::max((available - place.width) / 2.0f, 0.0f) * 32.0f) / 32.0f;
    return place;
}

int form_columns(float available) { return columns_by(available, 330.0f); }

std::vector<size_t> grid_rows(size_t count, int columns) {
    std::vector<size_t> rows;
    const size_t n = static_cast<size_t>(std::max(columns, 1));
    // Each row holds n inputs except the last, which holds the remainder. For example, 7 inputs in
    // 3 columns give rows of 3, 3 and 1. No inputs give no rows, and a column count of 0 or less
    // is treated as 1.
    for (size_t i = 0; i < count; i += n) rows.push_back(std::min(n, count - i));
    return rows;
}

float unit_field_width(std::string_view kind_unit) { return kind_unit.empty() || kind_unit == "1" ? 0.0f : 96.0f; }

float value_field_width(float available, float unit_width) { return std::max(available - unit_width - 8.0f, 60.0f); }

int figure_columns(float available) { return available >= 900.0f ? 2 : 1; }

ImVec2 figure_shown_size(float available, float pixel_width, float pixel_height) {
    // The negated comparisons also catch NaN sizes, so a figure with no usable size takes no
    // space.
    if (!(pixel_width > 0.0f) || !(pixel_height > 0.0f)) return ImVec2(0.0f, 0.0f);
    // Example: a 1000 x 500 pixel figure in 600 points is 600 x 300; in 1200 points it is held to
    // 800 x 400.
    const float width = std::max(std::min(available, 0.8f * pixel_width), 0.0f);
    return ImVec2(width, width * pixel_height / pixel_width);
}

int overview_columns(float available) { return columns_by(available, 360.0f); }

ImU32 highlight_fill(ImU32 accent, bool dark) {
    const float f = dark ? 0.22f : 0.10f;
    auto scale = [&](int shift) {
        const float c = static_cast<float>((accent >> shift) & 0xFFu) * f;
        return static_cast<ImU32>(std::min(std::lround(c), 255L)) << shift;
    };
    // Alpha is scaled too, so the fill is see-through. A fully opaque accent gets alpha 56 in dark
    // mode and 26 in light mode (25.5 rounded by lround).
    return scale(IM_COL32_R_SHIFT) | scale(IM_COL32_G_SHIFT) | scale(IM_COL32_B_SHIFT) | scale(IM_COL32_A_SHIFT);
}

std::string elapsed_text(double ms) {
    char buf[64];
    if (ms < 1.0) {
        std::snprintf(buf, sizeof buf, "%.2f ms", ms);
    } else if (ms < 100.0) {
        std::snprintf(buf, sizeof buf, "%.1f ms", ms);
    } else {
        std::snprintf(buf, sizeof buf, "%.0f ms", ms);
    }
    return buf;
}

std::string shown_value_text(std::string_view value) {
    if (char_count(value) <= kValueShownChars) return std::string(value);
    // Cut before the first byte of character 1501, counted as char_count does.
    uint64_t seen = 0;
    size_t cut = value.size();
    for (size_t i = 0; i < value.size(); ++i) {
        // UTF-8 continuation bytes (10xxxxxx) are skipped, so only lead bytes are counted and the
        // cut never falls inside a character.
        if ((static_cast<unsigned char>(value[i]) & 0xC0u) == 0x80u) continue;
        if (seen++ == kValueShownChars) {
            cut = i;
            break;
        }
    }
    std::string out(value.substr(0, cut));
    out += " \u2026";
    return out;
}

const char* outcome_heading(std::string_view outcome) {
    if (outcome == "SOLVED") return "Answer";
    if (outcome == "INVALID_INPUT") return "An input cannot be used";
    if (outcome == "OUT_OF_SCOPE") return "Outside this model";
    if (outcome == "UNRECOGNIZED_FORMAT") return "Not understood";
    // "INTERNAL_ERROR" also lands here.
    return "Not computed";
}

std::string group_thousands(uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it. For
        // example, "1234567" gets commas before the 2 and the 5, giving "1,234,567"; numbers of
        // three digits or fewer get none.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::vector<std::string_view> word_wrap_lines(std::string_view text, float width,
                                              const std::function<float(std::string_view)>& measure) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        // The line takes words while they fit; its first word always.
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        while (end < text.size()) {
            size_t next = text.find(' ', end + 1);
            if (next == std::string_view::npos) next = text.size();
            // The whole candidate run from the line's start is measured, not word widths added up,
            // so the blanks between words are counted as drawn.
            if (measure(text.substr(start, next - start)) > width) break;
            end = next;
        }
        lines.push_back(text.substr(start, end - start));
        // Skips the blank the line broke at. At the end of the text this goes one past the size,
        // which ends the loop.
        start = end + 1;
    }
    return lines;
}

}  // namespace qv::desktop
