// The ten colours of a theme, built every frame from the App's dark_mode;
// the panels and views draw with them.
//
// Contents:
//   Palette, make_palette, rgb, with_alpha_scaled
#pragma once

#include <imgui.h>

#include <cstdint>

namespace qv::desktop {

struct Palette {
    ImU32 background;
    ImU32 panel;
    ImU32 card;
    ImU32 border;
    ImU32 text;
    ImU32 weak_text;
    ImU32 accent;
    ImU32 good;
    ImU32 bad;
    ImU32 field;
};

constexpr ImU32 rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return IM_COL32(r, g, b, a); }

constexpr Palette kDarkPalette{
    rgb(18, 17, 23),   rgb(23, 22, 29),    rgb(29, 28, 37),  rgb(48, 46, 59),   rgb(232, 230, 239),
    rgb(160, 157, 172), rgb(255, 92, 147), rgb(61, 214, 155), rgb(255, 138, 122), rgb(20, 19, 26),
};

constexpr Palette kLightPalette{
    rgb(245, 244, 248), rgb(238, 236, 243), rgb(255, 255, 255), rgb(224, 222, 232), rgb(29, 27, 38),
    rgb(107, 104, 120), rgb(224, 48, 111),  rgb(18, 138, 94),   rgb(180, 58, 42),   rgb(250, 249, 252),
};

inline Palette make_palette(bool dark) { return dark ? kDarkPalette : kLightPalette; }

}  // namespace qv::desktop
