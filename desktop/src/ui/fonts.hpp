// The application's fonts and text styles in Dear ImGui.
//
// Six DejaVu faces (font_data.hpp) are installed into the context's font
// atlas as families, each an ordered fallback list of faces merged into one
// ImFont (the first face that has a glyph wins):
//
//   proportional  sans
//   monospace     mono, sans
//   bold          bold, sans
//   math          serif, sans
//   math-it       serif-it, serif, sans
//   math-bf       serif-bf, serif, sans
//
// The interface sizes the views use are baked exactly (a glyph set for
// interface text), among them math-it at the body size for italic prose;
// the formula families and the proportional face used for
// prose inside formulas are baked once at kMathBakeSize with the wide
// mathematical glyph ranges and scaled to every formula size.
//
// Contents:
//   FontFamily, TextStyle, kTextStyles   - families and the five text styles
//   AppFonts                              - the installed fonts of one context
//   install_fonts                         - builds the atlas, sets the default font
//   font_at, text_style_font              - the font for a family at a size
//   heading                               - the small capitals heading of the views
#pragma once

#include <imgui.h>

#include <string_view>
#include <vector>

namespace qv {

enum class FontFamily : uint8_t { Proportional, Monospace, Bold, Math, MathIt, MathBf };

enum class TextStyle : uint8_t { Heading, Body, Button, Small, Monospace };

struct TextStyleSpec {
    TextStyle style;
    float size;  // points
    FontFamily family;
};

// The text styles, set in both themes.
inline constexpr TextStyleSpec kTextStyles[] = {
    {TextStyle::Heading, 22.0f, FontFamily::Bold},
    {TextStyle::Body, 14.5f, FontFamily::Proportional},
    {TextStyle::Button, 14.0f, FontFamily::Proportional},
    {TextStyle::Small, 12.0f, FontFamily::Proportional},
    {TextStyle::Monospace, 14.0f, FontFamily::Monospace},
};

// Size at which the formula faces are baked; formulas draw them scaled.
inline constexpr float kMathBakeSize = 32.0f;

// Size of the `heading` label.
inline constexpr float kHeadingSize = 11.5f;

struct BakedFont {
    FontFamily family;
    float size;
    ImFont* font;
};

// The fonts install_fonts put into one context's atlas. The ImFont pointers
// live as long as the atlas.
struct AppFonts {
    std::vector<BakedFont> interface;  // every (family, size) of the views, baked exactly
    ImFont* math = nullptr;            // serif, sans          at kMathBakeSize
    ImFont* math_it = nullptr;         // serif-it, serif, sans
    ImFont* math_bf = nullptr;         // serif-bf, serif, sans
    ImFont* prose = nullptr;           // sans (text inside formulas, equation runs)
};

// Installs the faces and families into io.Fonts (replacing what it held),
// builds the atlas (the back-end uploads it as it is) and makes the body text
// style the default font. The atlas reads the font bytes in place.
AppFonts install_fonts(ImGuiIO& io);

// The font to draw `family` at `size` points: the interface bake of exactly
// that size when there is one; otherwise the large bake of the family (the
// formula faces, and prose for the proportional family), else the family's
// nearest bake. Draw it at `size` (ImDrawList::AddText with a size).
ImFont* font_at(const AppFonts& fonts, FontFamily family, float size);

// The font of a text style.
ImFont* text_style_font(const AppFonts& fonts, TextStyle style);
float text_style_size(TextStyle style);

// A label with the text in capitals (Unicode upper case), family "bold" at
// kHeadingSize, in the given colour.
void heading(const AppFonts& fonts, ImU32 colour, std::string_view text);

}  // namespace qv
