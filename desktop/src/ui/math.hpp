// The formula typesetter: formula trees (JSON arrays such as
// ["g", [["_", ["i", "V"], ["g", [["i", "o"]]]], ["o", "="], ...]]) checked,
// laid out into boxes of texts, rules and strokes, and painted with ImGui.
//
// A node is an array whose first element is its tag: "g" group, "i" italic
// identifier, "k" bold symbol, "n" number, "o" operator, "r" upright text,
// "p" punctuation, "t" prose, "s" space in ems, "_" "^" "^_" scripts, "f"
// fraction, "q" root, "d" delimiters, "a" accent, "L" big operator, "m"
// matrix. Layout is plain arithmetic on the size: only the width of a text and
// the depth of its baseline come from the fonts (MathFonts), so the layout can
// be tested against fixed metrics.
//
// Contents:
//   check_formula                          - the first fault of a tree, as text
//   MathBox, MathItem, MathStyle, MathEnv  - the box model
//   MathFonts, math_fonts                  - text metrics (ImGui fonts or a fake)
//   layout_node and its parts              - layout by tag (math_layout.cpp, math_shapes.cpp)
//   typeset_formula, layout_with_fonts     - whole formulas
//   paint_formula, formula_box_ui, condition_row_ui - drawing and the widgets
#pragma once

#include "fonts.hpp"
#include "json.hpp"

#include <imgui.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Checking a tree
// ---------------------------------------------------------------------------

// Nothing when the tree is well formed, else the first fault met walking it
// depth first, arguments left to right: "not a node: []", "i: text",
// "g: row", "m: rows", "m: row", "s: em", "unknown node _ with 1 arguments".
std::optional<std::string> check_formula(const JsonValue& tree);

// ---------------------------------------------------------------------------
// Text metrics
// ---------------------------------------------------------------------------

// The faces a formula is set in: the math families, and the interface's
// proportional face for prose ("t").
enum class MathFace : uint8_t { Math, MathIt, MathBf, Prose };

// How far the ink of a text reaches out of its advance box: before its
// origin (its first glyph) and past its advance width (its last glyph); 0
// where it stays inside. The slanted italic f reaches out on both sides.
struct MathOverhang {
    float left = 0.0f;
    float right = 0.0f;
};

// What the layout asks of the fonts: the advance width of a one-line text at
// a size, and how far below the text's top its baseline lies. `font` gives
// the ImFont a text item is painted with (none for metrics without fonts);
// `overhang` the text's ink outside its advance box (none: always 0).
struct MathFonts {
    const void* self = nullptr;
    float (*text_width)(const void* self, MathFace face, float size, std::string_view text) = nullptr;
    float (*baseline)(const void* self, MathFace face, float size, std::string_view text) = nullptr;
    ImFont* (*font)(const void* self, MathFace face) = nullptr;
    MathOverhang (*overhang)(const void* self, MathFace face, float size, std::string_view text) = nullptr;
};

// Metrics of the installed fonts (the AppFonts must outlive the result).
MathFonts math_fonts(const AppFonts& fonts);

// ---------------------------------------------------------------------------
// The box model
// ---------------------------------------------------------------------------

// Coordinates are pixels, x to the right, y downwards; a box's origin is the
// left end of its baseline.
struct MathText {
    ImVec2 pos;  // top-left corner of the text
    std::string text;
    ImFont* font = nullptr;
    float size = 0.0f;
    ImU32 colour = 0;
};
struct MathRule {
    ImVec2 min, max;  // filled rectangle
};
struct MathPolyline {
    std::vector<ImVec2> points;
    float width = 0.0f;  // stroke width
};
struct MathDot {
    ImVec2 centre;
    float radius = 0.0f;
};
struct MathRing {
    ImVec2 centre;
    float radius = 0.0f;
    float width = 0.0f;  // stroke width
};
using MathItem = std::variant<MathText, MathRule, MathPolyline, MathDot, MathRing>;

struct MathBox {
    std::vector<MathItem> items;  // positions relative to the box origin
    float width = 0.0f;
    float ascent = 0.0f;   // extent above the baseline
    float descent = 0.0f;  // extent below the baseline
    bool italic_single = false;  // the box of an "i" node of one character
    MathOverhang overhang;       // ink before the origin and past the width
};

// The style passed down a tree.
struct MathStyle {
    float size = 0.0f;       // current size in pixels: the em of every ratio
    float base_size = 0.0f;  // size of the whole formula
    bool display = false;    // display style (the formula box), not in conditions
};

struct MathEnv {
    MathFonts fonts;
    ImU32 colour = 0;        // every text but prose
    ImU32 prose_colour = 0;  // "t" texts
};

// {max(0.71 x size, 0.5 x base_size), base_size, false}.
MathStyle script_style(MathStyle style);

// Moves the source's items into the target shifted by (dx, dy) and widens the
// target's ascent and descent to cover them; the width is left to the caller.
void place_box(MathBox& target, MathBox&& source, float dx, float dy);
void push_item(MathBox& box, MathItem item);
// ["g", nodes].
JsonValue group_node(std::vector<JsonValue> nodes);

// Lays out a node (nullptr or a value that is not a node: an empty box).
MathBox layout_node(const MathEnv& env, const JsonValue* node, MathStyle style);
// One text in a face: one Text item at (0, -baseline); ascent 0.74 or 0.54
// em, descent 0.22 or 0.02 em by the characters of the text; its overhang
// from the fonts.
MathBox layout_text_run(const MathFonts& fonts, std::string_view text, MathFace face, float size, ImU32 colour);
// A group's nodes side by side with operator, punctuation and word spacing;
// an item's ink past its width is cleared before the next item, and after a
// subscript the next item's ink before its origin is cleared too.
MathBox layout_row(const MathEnv& env, std::span<const JsonValue> nodes, MathStyle style);
// A base with an optional subscript and superscript (primes set first).
MathBox layout_scripts(const MathEnv& env, const JsonValue* base, const JsonValue* sub, const JsonValue* sup,
                       MathStyle style);
MathBox layout_fraction(const MathEnv& env, const JsonValue* num, const JsonValue* den, bool bar, MathStyle style);
MathBox layout_root(const MathEnv& env, const JsonValue* radicand, const JsonValue* index, MathStyle style);

// Delimiters, accents, big operators and matrices (math_shapes.cpp).
MathBox layout_delimited(const MathFonts& fonts, ImU32 colour, std::string_view open, std::string_view close,
                         MathBox&& body, float size);
// A delimiter stretched from `top` above to `bottom` below the baseline, drawn
// as strokes; a text that does not stretch is its glyph at `size`.
MathBox draw_delimiter(const MathFonts& fonts, ImU32 colour, std::string_view text, float top, float bottom,
                       float size);
enum class DelimiterSide : uint8_t { Opening, Closing };
std::array<ImVec2, 17> paren_points(float top, float bottom, float w, DelimiterSide side);
MathBox layout_big_operator(const MathEnv& env, std::string_view text, const JsonValue* lower,
                            const JsonValue* upper, MathStyle style);
MathBox layout_accent(const MathEnv& env, std::string_view name, const JsonValue* base, MathStyle style);
MathBox layout_matrix(const MathEnv& env, const JsonValue& rows, std::string_view open, std::string_view close,
                      std::string_view align, float size, float base_size);

// ---------------------------------------------------------------------------
// Whole formulas and the widgets
// ---------------------------------------------------------------------------

struct FormulaSize {
    float width = 0.0f;
    float ascent = 0.0f;
    float descent = 0.0f;
};

// Checks the tree and lays it out in display style at `size` pixels: its
// size, or the check's text, or "empty or not finite: {w} x {a}+{d}" when the
// width is not above 0 or a measure is not finite.
struct TypesetResult {
    std::optional<FormulaSize> size;
    std::string error;  // when size is empty
};
TypesetResult typeset_formula(const MathFonts& fonts, const JsonValue& tree, float size);

// Lays out a tree in display style at `size` in one colour (the tree is not checked).
MathBox layout_with_fonts(const AppFonts& fonts, const JsonValue& tree, float size, ImU32 colour);

// Paints a box's items; `origin` is the left end of the box's baseline. Texts
// keep their own colour; rules, strokes, dots and rings take `colour`.
void paint_formula(ImDrawList& painter, ImVec2 origin, std::span<const MathItem> items, ImU32 colour);

// One run of the plain-text equation line: style 1 superscript, 2 subscript,
// anything else plain.
struct EqRun {
    std::string text;
    uint8_t style = 0;
};

// A capability's formula at 21 px, broken into lines at its 1-em spaces when
// wider than the available width (and scaled down to at most 70 %); the
// equation runs as text when there is no tree or the check refuses it.
void formula_box_ui(const AppFonts& fonts, const JsonValue* math, std::span<const EqRun> eq, ImU32 text_colour);

// One condition: a bullet in the accent colour, then its formula at 15.5 px
// (scaled down to the width, not below 11.625 px) or, without a formula, the
// condition's text (a JSON string as itself, anything else as compact JSON).
// Pass the formula only when check_formula accepts it.
void condition_row_ui(const AppFonts& fonts, ImU32 text_colour, ImU32 accent, const JsonValue* formula,
                      const JsonValue& condition);

}  // namespace qv
