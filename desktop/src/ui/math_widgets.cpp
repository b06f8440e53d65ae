// Whole formulas: metrics of the installed fonts, typeset_formula, painting,
// the formula box and the condition row. See math.hpp.
#include "math.hpp"

#include "math_nodes.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <imgui_internal.h>

#include <cfloat>
#include <cmath>

namespace qv {

namespace {

// Layout colour for typeset_formula, where only the measured size of the box is used.
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);
constexpr float kBoxSize = 21.0f;        // the capability's formula
constexpr float kConditionSize = 15.5f;  // one condition
// formula_box_ui and condition_row_ui fit to at least this width even when the content region is
// narrower, and reserve_and_paint clips whatever is wider.
constexpr float kMinWidth = 80.0f;       // narrowest width a formula is fitted to

// Maps each MathFace to its AppFonts member; a value outside the enum falls back to the upright
// math font.
ImFont* face_font(const AppFonts& fonts, MathFace face) {
    switch (face) {
        case MathFace::Math: return fonts.math;
        case MathFace::MathIt: return fonts.math_it;
        case MathFace::MathBf: return fonts.math_bf;
        case MathFace::Prose: return fonts.prose;
    }
    return fonts.math;
}

// The self pointer is the AppFonts given to math_fonts; the text is measured on one line with no
// wrapping (FLT_MAX wrap width).
float imgui_text_width(const void* self, MathFace face, float size, std::string_view text) {
    const ImFont* font = face_font(*static_cast<const AppFonts*>(self), face);
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// Every glyph of a merged ImFont hangs from the first face's ascent.
float imgui_baseline(const void* self, MathFace face, float size, std::string_view) {
    // Ascent is given at the font's own FontSize, so it is scaled to the requested size: Ascent 16
    // at FontSize 20 drawn at 15 px puts the baseline 12 px below the top. The text argument is
    // not used.
    const ImFont* font = face_font(*static_cast<const AppFonts*>(self), face);
    return font->Ascent * (size / font->FontSize);
}

// The ImFont that paints a face, handed to the layout through MathFonts.
ImFont* imgui_font(const void* self, MathFace face) { return face_font(*static_cast<const AppFonts*>(self), face); }

// The first glyph's ink left of its origin and the last glyph's right of its
// advance, from the glyphs' bitmap edges (so to within a pixel of the bake).
MathOverhang imgui_overhang(const void* self, MathFace face, float size, std::string_view text) {
    const ImFont* font = face_font(*static_cast<const AppFonts*>(self), face);
    // Code point 0 and anything past the 16-bit ImWchar range count as having no glyph, so that
    // side gets no overhang.
    auto glyph = [&](char32_t c) -> const ImFontGlyph* {
        return c > 0 && c <= 0xFFFF ? font->FindGlyph(static_cast<ImWchar>(c)) : nullptr;
    };
    size_t i = 0;
    // utf8_decode_at advances i past each code point it decodes, and the loop keeps only the last.
    // An empty text gives 0 for both ends, so both overhangs keep MathOverhang's defaults.
    const char32_t first = text.empty() ? 0 : utf8_decode_at(text, i);
    char32_t last = first;
    while (i < text.size()) last = utf8_decode_at(text, i);
    const float scale = size / font->FontSize;
    MathOverhang o;
    // A negative X0 means ink starts left of the pen, and only that part counts. A positive X0
    // clamps to zero.
    if (const ImFontGlyph* g = glyph(first)) o.left = std::fmax(-g->X0, 0.0f) * scale;
    // Ink past the advance: X1 11 with AdvanceX 10 at FontSize 20, drawn at 10 px, gives 0.5 px.
    if (const ImFontGlyph* g = glyph(last)) o.right = std::fmax(g->X1 - g->AdvanceX, 0.0f) * scale;
    return o;
}

// Display layout (the true flag) with size given for both MathStyle sizes and one colour for both
// colour slots of the environment.
MathBox layout_display(const MathFonts& fonts, const JsonValue& tree, float size, ImU32 colour) {
    const MathEnv env{fonts, colour, colour};
    return layout_node(env, &tree, MathStyle{size, size, true});
}

// Paints a laid-out box into a reserved rectangle of the current window:
// width, height ascent + descent + 2 x margin, the baseline `margin` below
// ascent; clipped to the rectangle grown by 2 px.
void reserve_and_paint(const MathBox& box, float max_width, float margin, ImU32 colour) {
    // The width is capped at max_width, so a wider box is cut by the clip rectangle rather than
    // widening the window's content.
    const ImVec2 size(std::fmin(box.width, max_width), box.ascent + box.descent + 2.0f * margin);
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    // The space is reserved and the cursor advanced even when the item is out of view; only the
    // painting is skipped then.
    ImGui::Dummy(size);
    if (!ImGui::IsItemVisible()) return;
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const ImVec2 bottom_right(top_left.x + size.x, top_left.y + size.y);
    // The 2 px slack lets ink that overhangs the reserved rectangle by up to 2 px still show.
    painter.PushClipRect(ImVec2(top_left.x - 2.0f, top_left.y - 2.0f),
                         ImVec2(bottom_right.x + 2.0f, bottom_right.y + 2.0f), true);
    // The origin is the left end of the baseline. paint_formula adds it to every item position in
    // box.items.
    paint_formula(painter, ImVec2(top_left.x, top_left.y + box.ascent + margin), box.items, colour);
    painter.PopClipRect();
}

// The equation runs as one wrapped line of text: plain runs at 20 px centred
// in the line, superscripts at 13.2 px at its top, subscripts at its bottom.
void eq_runs_ui(const AppFonts& fonts, std::span<const EqRun> eq, ImU32 colour) {
    constexpr float kPlain = 20.0f;
    constexpr float kScript = 13.2f;
    // Scripts are drawn with this same font at a smaller size, not with a separate font.
    ImFont* font = font_at(fonts, FontFamily::Proportional, kPlain);
    // A line is a little taller than its plain text, so scripts stand out.
    const float line_height = 1.2f * kPlain;
    // At least 1 px, so a collapsed region still gives a positive width; every word then gets a
    // line of its own.
    const float avail = std::fmax(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList& painter = *ImGui::GetWindowDrawList();

    float x = 0.0f;
    float y = 0.0f;
    for (const EqRun& run : eq) {
        // Style 1 is a superscript set at the line's top, style 2 a subscript at its bottom, and
        // anything else is plain text centred. With a 24 px line, plain text sits 2 px down and a
        // subscript 10.8 px down.
        const float size = run.style == 1 || run.style == 2 ? kScript : kPlain;
        const float dy = run.style == 1 ? 0.0f : run.style == 2 ? line_height - kScript : (line_height - kPlain) / 2;
        // Words (with their trailing spaces) go on the line while they fit.
        std::string_view rest = run.text;
        while (!rest.empty()) {
            // A word runs to its first space and then through the spaces after it. A run with no
            // space, or ending in spaces, is taken whole: "a  b" gives "a  " and then "b".
            size_t cut = rest.find(' ');
            cut = cut == std::string_view::npos ? rest.size() : rest.find_first_not_of(' ', cut);
            if (cut == std::string_view::npos) cut = rest.size();
            const std::string_view word = rest.substr(0, cut);
            rest.remove_prefix(cut);
            const float w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, word.data(), word.data() + word.size()).x;
            // Wraps only when the line already holds something, so a word wider than avail is
            // drawn alone and runs past the edge. Trailing spaces count towards the width.
            if (x > 0.0f && x + w > avail) {
                x = 0.0f;
                y += line_height;
            }
            painter.AddText(font, size, ImVec2(origin.x + x, origin.y + y + dy), colour, word.data(),
                            word.data() + word.size());
            // Runs share the pen position, so a script follows the preceding word directly on the
            // same line.
            x += w;
        }
    }
    // Reserves the full width and every line drawn, so the cursor ends below the last line.
    ImGui::Dummy(ImVec2(avail, y + line_height));
}

}  // namespace

// The returned MathFonts holds a pointer to fonts together with the four callbacks above, so fonts
// must outlive it.
MathFonts math_fonts(const AppFonts& fonts) {
    return MathFonts{&fonts, imgui_text_width, imgui_baseline, imgui_font, imgui_overhang};
}

TypesetResult typeset_formula(const MathFonts& fonts, const JsonValue& tree, float size) {
    // A tree that check_formula rejects is never laid out; check_formula's message becomes the
    // fault.
    if (std::optional<std::string> fault = check_formula(tree)) return {std::nullopt, std::move(*fault)};
    const MathBox box = layout_display(fonts, tree, size, kWhite);
    // The negated comparison also rejects a NaN width, and a zero width counts as empty.
    if (!(box.width > 0.0f) || !std::isfinite(box.width) || !std::isfinite(box.ascent) ||
        !std::isfinite(box.descent)) {
        return {std::nullopt, "empty or not finite: " + f32_plain_text(box.width) + " x " +
                                  f32_plain_text(box.ascent) + "+" + f32_plain_text(box.descent)};
    }
    return {FormulaSize{box.width, box.ascent, box.descent}, {}};
}

MathBox layout_with_fonts(const AppFonts& fonts, const JsonValue& tree, float size, ImU32 colour) {
    return layout_display(math_fonts(fonts), tree, size, colour);
}

// Each item is drawn offset by origin. Text keeps its own colour, while rules, polylines, dots and
// rings all take the colour argument.
void paint_formula(ImDrawList& painter, ImVec2 origin, std::span<const MathItem> items, ImU32 colour) {
    auto at = [&](ImVec2 p) { return ImVec2(origin.x + p.x, origin.y + p.y); };
    // One buffer is reused for every polyline of the formula.
    std::vector<ImVec2> points;
    for (const MathItem& item : items) {
        if (const auto* t = std::get_if<MathText>(&item)) {
            if (t->font == nullptr || t->text.empty()) continue;
            painter.AddText(t->font, t->size, at(t->pos), t->colour, t->text.data(), t->text.data() + t->text.size());
        } else if (const auto* r = std::get_if<MathRule>(&item)) {
            painter.AddRectFilled(at(r->min), at(r->max), colour);
        } else if (const auto* p = std::get_if<MathPolyline>(&item)) {
            // A polyline needs a positive width (NaN fails the negated test) and at least two
            // points.
            if (!(p->width > 0.0f) || p->points.size() < 2) continue;
            points.clear();
            for (ImVec2 q : p->points) points.push_back(at(q));
            painter.AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_None, p->width);
        } else if (const auto* d = std::get_if<MathDot>(&item)) {
            painter.AddCircleFilled(at(d->centre), d->radius, colour);
        } else if (const auto* g = std::get_if<MathRing>(&item)) {
            // A segment count of 0 lets ImGui choose the count from the radius.
            painter.AddCircle(at(g->centre), g->radius, colour, 0, g->width);
        }
    }
}

void formula_box_ui(const AppFonts& fonts, const JsonValue* math, std::span<const EqRun> eq, ImU32 text_colour) {
    // With no formula, or one that check_formula faults, the plain equation runs are shown
    // instead.
    if (math == nullptr || check_formula(*math)) {
        eq_runs_ui(fonts, eq, text_colour);
        return;
    }
    const MathFonts metrics = math_fonts(fonts);
    const float m = std::fmax(ImGui::GetContentRegionAvail().x, kMinWidth);
    MathBox whole = layout_display(metrics, *math, kBoxSize, text_colour);
    // A formula that fits the width at kBoxSize is drawn whole on one line; otherwise it is broken
    // into lines below.
    if (m >= whole.width) {
        reserve_and_paint(whole, m, 2.0f, text_colour);
        return;
    }

    // Chunks: the items of the top group cut at its spaces of at least 0.99 em
    // (the spaces themselves dropped); any other tree is one chunk.
    std::vector<std::vector<JsonValue>> chunks;
    // Only a top-level node tagged "g" whose argument 1 is an array gets split.
    const JsonValue* list = is_node(*math) && node_tag(*math) == "g" ? node_arg(*math, 1) : nullptr;
    if (list != nullptr && list->is_array()) {
        std::vector<JsonValue> current;
        for (const JsonValue& item : list->items) {
            // A space is split at only when the current chunk is not empty, so no chunk is empty
            // and a leading space stays as an item. Items x, s 1.0, y, s 0.5, z give the chunks
            // [x] and [y, s 0.5, z].
            if (is_node(item) && node_tag(item) == "s" && !current.empty()) {
                const JsonValue* em = node_arg(item, 1);
                // When argument 1 is not a number or yields no value, the space is kept as an
                // ordinary item.
                const std::optional<double> v = em != nullptr && em->is_number() ? decimal_to_f64(em->text) : std::nullopt;
                if (v && *v >= 0.99) {
                    chunks.push_back(std::move(current));
                    current.clear();
                    continue;
                }
            }
            current.push_back(item);
        }
        if (!current.empty()) chunks.push_back(std::move(current));
    } else {
        chunks.push_back({*math});
    }

    // Greedy lines; chunks on one line are joined by a 1-em space.
    std::vector<std::vector<JsonValue>> lines;
    // w is the width of the last line so far, counting each 1-em join as kBoxSize px.
    float w = 0.0f;
    for (std::vector<JsonValue>& chunk : chunks) {
        JsonValue group = group_node(chunk);
        // Each chunk is measured on its own, as a group of its items.
        const float cw = layout_display(metrics, group, kBoxSize, text_colour).width;
        // A chunk joins the last line when the line, a 21 px space and the chunk fit m: with m 300
        // and a 200 px line, a 70 px chunk joins (291) but an 80 px one starts a new line (301).
        // The first chunk always starts a line, and a chunk wider than m gets a line to itself.
        if (!lines.empty() && w + kBoxSize + cw <= m) {
            std::vector<JsonValue>& line = lines.back();
            std::vector<JsonValue> space;
            space.push_back(json_string("s"));
            space.push_back(json_number_text("1.0"));
            line.push_back(json_array(std::move(space)));
            for (JsonValue& item : chunk) line.push_back(std::move(item));
            w += kBoxSize + cw;
        } else {
            // The moved-from chunk is not touched again.
            lines.push_back(std::move(chunk));
            w = cw;
        }
    }
    for (std::vector<JsonValue>& items : lines) {
        const JsonValue line = group_node(std::move(items));
        MathBox box = layout_display(metrics, line, kBoxSize, text_colour);
        if (box.width > m) {
            // A line still too wide is shrunk in proportion, but never below 0.7 of kBoxSize (14.7
            // px). A 400 px line with m 300 is laid out again at 21 × 0.75 = 15.75 px, and
            // anything still too wide is clipped.
            box = layout_display(metrics, line, kBoxSize * std::fmax(m / box.width, 0.7f), text_colour);
        }
        reserve_and_paint(box, m, 2.0f, text_colour);
    }
}

void condition_row_ui(const AppFonts& fonts, ImU32 text_colour, ImU32 accent, const JsonValue* formula,
                      const JsonValue& condition) {
    if (formula == nullptr) {
        ImGui::PushStyleColor(ImGuiCol_Text, accent);
        ImGui::TextUnformatted("•");
        ImGui::PopStyleColor();
        ImGui::SameLine();
        // A condition that is not a string is shown as its JSON text.
        const std::string text = condition.is_string() ? condition.text : json_write(condition);
        ImGui::PushStyleColor(ImGuiCol_Text, text_colour);
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopStyleColor();
        return;
    }
    const MathFonts metrics = math_fonts(fonts);
    const MathEnv env{metrics, text_colour, text_colour};
    // The bullet and SameLine's spacing take this much from the row, so the formula is fitted to
    // what is left.
    const float bullet_width = ImGui::CalcTextSize("•").x + ImGui::GetStyle().ItemSpacing.x;
    const float m = std::fmax(ImGui::GetContentRegionAvail().x - bullet_width, kMinWidth);
    // Conditions use the non-display style (false), unlike the formula box.
    MathBox box = layout_node(env, formula, MathStyle{kConditionSize, kConditionSize, false});
    if (box.width > m) {
        // Shrinks in proportion with a floor of 11.625 px, which is 0.75 of kConditionSize: a 400
        // px formula with m 300 is laid out again at 15.5 × 300 / 400 = 11.625 px.
        const float s = std::fmax(kConditionSize * m / box.width, 11.625f);
        box = layout_node(env, formula, MathStyle{s, s, false});
    }
    // The bullet's baseline on the formula's.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The current font's ascent, scaled from its FontSize to the size it is drawn at.
    const float bullet_baseline = ImGui::GetFont()->Ascent * (ImGui::GetFontSize() / ImGui::GetFont()->FontSize);
    // The formula's baseline sits its ascent plus the 1 px margin below the top of the reserved
    // rectangle.
    const float formula_baseline = box.ascent + 1.0f;
    // The lower baseline sets the row's, and the other item is moved down by the difference. With
    // a bullet at 12 and a formula at 15, the bullet moves down 3 px and the formula stays put.
    const float baseline = std::fmax(bullet_baseline, formula_baseline);
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (baseline - bullet_baseline)));
    ImGui::PushStyleColor(ImGuiCol_Text, accent);
    ImGui::TextUnformatted("•");
    ImGui::PopStyleColor();
    ImGui::SameLine();
    // After SameLine the x is kept, and y is set back to the row's top plus the formula's own
    // offset.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, start.y + (baseline - formula_baseline)));
    reserve_and_paint(box, m, 1.0f, text_colour);
}

}  // namespace qv
