// Formula shapes: stretched delimiters, accents, big operators and matrices.
// See math.hpp.
#include "math.hpp"

#include "math_nodes.hpp"
#include "utf8.hpp"

#include <cmath>
#include <numbers>

namespace qv {

namespace {

// Used by the sine bulge of the parentheses and by the period of the wave accent.
constexpr float kPi = std::numbers::pi_v<float>;

MathBox empty_box(float width) {
    MathBox b;
    b.width = width;
    return b;
}

// Wraps a point list and a stroke width so that each branch of `draw_delimiter` and
// `layout_accent` can pass its shape as one brace list.
MathPolyline polyline(std::initializer_list<ImVec2> points, float width) { return MathPolyline{points, width}; }

// The brace profile: the spine at 0.45, the point reaching 0.08 at the middle
// (d = 0), the ends curling to 0.82 (d = 1).
float brace_profile(float d) {
    // Smoothstep: 0 at z = 0 and 1 at z = 1, with zero slope at both ends. The curl therefore
    // leaves the straight spine without a kink.
    auto smooth = [](float z) { return z * z * (3.0f - 2.0f * z); };
    // Above 0.82 the curl grows toward the end. For example, d = 0.91 gives z = 0.5 and smooth =
    // 0.5, so 0.45 + 0.185 = 0.635.
    if (d > 0.82f) return 0.45f + 0.37f * smooth((d - 0.82f) / 0.18f);
    if (d < 0.18f) return 0.45f - 0.37f * smooth((0.18f - d) / 0.18f);
    return 0.45f;
}

bool is_integral(std::string_view text) {
    return text == "∫" || text == "∬" || text == "∭" || text == "∮" || text == "∯";
}

}  // namespace

// Samples 17 points from y = -top down to y = bottom. The bulge is 0 at both ends and 0.45·w at t
// = 0.5. An opening paren runs from 0.7·w at its ends to 0.25·w at its middle, and a closing one
// mirrors it from 0.3·w to 0.75·w.
std::array<ImVec2, 17> paren_points(float top, float bottom, float w, DelimiterSide side) {
    std::array<ImVec2, 17> points;
    for (int i = 0; i <= 16; ++i) {
        const float t = static_cast<float>(i) / 16.0f;
        const float bulge = 0.45f * w * std::sin(kPi * t);
        const float x = side == DelimiterSide::Opening ? 0.7f * w - bulge : 0.3f * w + bulge;
        points[static_cast<size_t>(i)] = ImVec2(x, -top + t * (top + bottom));
    }
    return points;
}

// Draws the delimiter as strokes that span exactly the requested extent: ascent = top and descent
// = bottom, with y growing downward. Any text without a drawn shape falls back to an unstretched
// font glyph.
MathBox draw_delimiter(const MathFonts& fonts, ImU32 colour, std::string_view text, float top, float bottom,
                       float size) {
    const float w = 0.45f * size;
    // The stroke never drops below 1.3, so small sizes still get a visible line.
    const float stroke = std::fmax(0.075f * size, 1.3f);
    // The y halfway between y0 = -top and y1 = bottom. For example, top 1.0 and bottom 0.4 give
    // mid = -0.3.
    const float mid = (bottom - top) / 2.0f;
    MathBox box;
    box.width = w;
    box.ascent = top;
    box.descent = bottom;
    auto add = [&](std::initializer_list<ImVec2> points) { push_item(box, polyline(points, stroke)); };
    const float y0 = -top;
    const float y1 = bottom;
    if (text == "(" || text == ")") {
        const auto pts = paren_points(top, bottom, w, text == "(" ? DelimiterSide::Opening : DelimiterSide::Closing);
        // The fixed-size array is copied into the vector that MathPolyline holds.
        push_item(box, MathPolyline{std::vector<ImVec2>(pts.begin(), pts.end()), stroke});
    } else if (text == "[") {
        add({{0.8f * w, y0}, {0.35f * w, y0}, {0.35f * w, y1}, {0.8f * w, y1}});
    } else if (text == "]") {
        add({{0.2f * w, y0}, {0.65f * w, y0}, {0.65f * w, y1}, {0.2f * w, y1}});
    } else if (text == "⌈") {
        add({{0.8f * w, y0}, {0.35f * w, y0}, {0.35f * w, y1}});
    } else if (text == "⌊") {
        add({{0.35f * w, y0}, {0.35f * w, y1}, {0.8f * w, y1}});
    } else if (text == "⌉") {
        add({{0.2f * w, y0}, {0.65f * w, y0}, {0.65f * w, y1}});
    } else if (text == "⌋") {
        add({{0.65f * w, y0}, {0.65f * w, y1}, {0.2f * w, y1}});
    } else if (text == "|") {
        add({{0.5f * w, y0}, {0.5f * w, y1}});
    } else if (text == "‖") {
        add({{0.35f * w, y0}, {0.35f * w, y1}});
        add({{0.65f * w, y0}, {0.65f * w, y1}});
    } else if (text == "⟨") {
        add({{0.8f * w, y0}, {0.25f * w, mid}, {0.8f * w, y1}});
    } else if (text == "⟩") {
        add({{0.2f * w, y0}, {0.75f * w, mid}, {0.2f * w, y1}});
    } else if (text == "{" || text == "}") {
        // For braces, d is the distance from the middle as a fraction of half the height, clamped
        // to 1. The profile is sampled 49 times, so the point lands exactly on i = 24.
        const float h = top + bottom;
        MathPolyline line{{}, stroke};
        line.points.reserve(49);
        for (int i = 0; i <= 48; ++i) {
            const float y = (static_cast<float>(i) / 48.0f) * h - top;
            const float d = std::fmin(std::fabs(y - mid) / (h / 2.0f), 1.0f);
            const float f = brace_profile(d);
            // "{" uses the profile as it is, so its point reaches left to 0.08·w. "}" mirrors it
            // with 1 − f.
            line.points.emplace_back((text == "{" ? f : 1.0f - f) * w, y);
        }
        push_item(box, std::move(line));
    } else {
        // This box takes its ascent and descent from the glyph, not from top and bottom.
        return layout_text_run(fonts, text, MathFace::Math, size, colour);
    }
    return box;
}

MathBox layout_delimited(const MathFonts& fonts, ImU32 colour, std::string_view open, std::string_view close,
                         MathBox&& body, float size) {
    const float s = size;
    // Stretched shapes are drawn only when the body is taller than 1.15·s. For example, at s = 20
    // a plain row is 0.74·s + 0.22·s = 19.2, below 23, so it keeps font glyphs.
    const bool tall = body.ascent + body.descent > 1.15f * s;
    // Neither end is ever shorter than a tall, deep glyph of this size, and each gets a 0.08·s
    // margin.
    const float top = 0.08f * s + std::fmax(body.ascent, 0.74f * s);
    const float bottom = 0.08f * s + std::fmax(body.descent, 0.22f * s);
    auto side = [&](std::string_view text) {
        // An empty side still reserves 0.05·s, so the body does not touch its neighbours.
        if (text.empty()) return empty_box(0.05f * s);
        if (tall) return draw_delimiter(fonts, colour, text, top, bottom, s);
        return layout_text_run(fonts, text, MathFace::Math, s, colour);
    };
    MathBox left = side(open);
    MathBox right = side(close);
    const float gap = (tall ? 0.1f : 0.04f) * s;
    const float wl = left.width;
    const float wb = body.width + body.overhang.right;  // the closing clears the body's ink
    const float wr = right.width;

    MathBox out;
    place_box(out, std::move(left), 0.0f, 0.0f);
    place_box(out, std::move(body), wl + gap, 0.0f);
    place_box(out, std::move(right), wl + gap + wb + gap, 0.0f);
    out.width = wl + gap + wb + gap + wr;
    out.italic_single = false;
    return out;
}

// Text of two or more characters is always stacked. A single character is scaled by k and centred
// on the axis. Integrals are never stacked; any other single-character operator is stacked only in
// display style.
MathBox layout_big_operator(const MathEnv& env, std::string_view text, const JsonValue* lower,
                            const JsonValue* upper, MathStyle style) {
    const float s = style.size;
    const MathStyle ss = script_style(style);
    std::optional<MathBox> lo;
    std::optional<MathBox> up;
    if (lower != nullptr) lo = layout_node(env, lower, ss);
    if (upper != nullptr) up = layout_node(env, upper, ss);

    MathBox nucleus;
    bool integral = false;
    bool stacked = false;
    if (char_count(text) >= 2) {
        // "max", "min", "lim": limits above and below in every style.
        nucleus = layout_text_run(env.fonts, text, MathFace::Math, s, env.colour);
        stacked = true;
    } else {
        integral = is_integral(text);
        const float k = style.display ? (integral ? 1.75f : 1.45f) : (integral ? 1.25f : 1.1f);
        // d and c are the extents assumed for the scaled glyph; the glyph box's own ascent and
        // descent are discarded below.
        MathBox glyph = layout_text_run(env.fonts, text, MathFace::Math, s * k, env.colour);
        const float d = (integral ? 0.93f : 0.77f) * s * k;
        const float c = (integral ? 0.26f : 0.25f) * s * k;
        // Centred on the axis.
        const float y = -0.3f * s + (d - c) / 2.0f;
        nucleus.width = glyph.width;
        for (MathItem& item : glyph.items) nucleus.items.push_back(std::move(item));
        for (MathItem& item : nucleus.items) {
            // Only text items are moved; layout_text_run produces nothing else.
            if (auto* t = std::get_if<MathText>(&item)) t->pos.y += y;
        }
        nucleus.ascent = d - y;
        nucleus.descent = c + y;
        stacked = !integral && style.display;
    }

    const float wn = nucleus.width;
    const float na = nucleus.ascent;
    const float nd = nucleus.descent;
    const float wl = lo ? lo->width : 0.0f;
    const float wu = up ? up->width : 0.0f;
    MathBox out;
    if (stacked) {
        // Each part is centred on the widest of the nucleus and the two limits. The limits keep a
        // 0.12·s gap from the nucleus.
        const float m = std::fmax(std::fmax(wn, wl), wu);
        place_box(out, std::move(nucleus), (m - wn) / 2.0f, 0.0f);
        if (up) {
            const float dy = -(na + 0.12f * s + up->descent);
            place_box(out, std::move(*up), (m - wu) / 2.0f, dy);
        }
        if (lo) {
            const float dy = 0.12f * s + nd + lo->ascent;
            place_box(out, std::move(*lo), (m - wl) / 2.0f, dy);
        }
        out.width = m + 0.1f * s;
    } else {
        place_box(out, std::move(nucleus), 0.0f, 0.0f);
        if (up) {
            // The superscript's baseline sits 0.35·s below the nucleus top, raised by its descent
            // up to 0.1·s.
            const float dy = -(na - 0.35f * s + std::fmin(up->descent, 0.1f * s));
            place_box(out, std::move(*up), wn + (integral ? 0.0f : 0.04f * s), dy);
        }
        if (lo) {
            const float dy = nd - 0.1f * s + 0.5f * lo->ascent;
            // An integral's lower limit is pulled 0.18·s left, under the glyph's slanted foot.
            place_box(out, std::move(*lo), wn - (integral ? 0.18f * s : 0.0f), dy);
        }
        // The nucleus is followed by the wider script and then 0.12·s of space. fmax with 0 has no
        // effect when both widths are non-negative.
        out.width = wn + std::fmax(std::fmax(0.0f, wu), wl) + 0.12f * s;
    }
    out.italic_single = false;
    return out;
}

MathBox layout_accent(const MathEnv& env, std::string_view name, const JsonValue* base, MathStyle style) {
    const float g = style.size;
    MathBox bb = layout_node(env, base, style);
    const float wb = bb.width;
    const float ab = bb.ascent;
    const float db = bb.descent;
    const bool italic = bb.italic_single;
    const MathOverhang overhang = bb.overhang;

    const float o = 0.1f * g + ab;  // the accent's foot line lies at y = -o
    // Stroke width, at least 1.
    const float r = std::fmax(0.05f * g, 1.0f);
    const float t = 0.08f * g;
    // The accent's centre. Over a single italic letter it moves right by t to follow the slant.
    const float u = wb / 2.0f + (italic ? t : 0.0f);
    // Half-width clamped to the range 0.18·g to 2·g. For example, at g = 20 a base 2 wide gives
    // 0.9, which is raised to 3.6.
    const float hw = std::clamp(0.45f * wb, 0.18f * g, 2.0f * g);

    MathBox out;
    place_box(out, std::move(bb), 0.0f, 0.0f);
    if (name == "hat") {
        push_item(out, polyline({{u - hw, -o}, {u, -0.16f * g - o}, {u + hw, -o}}, r));
    } else if (name == "bar") {
        // The bar is a filled rule r thick, sitting on the foot line.
        push_item(out, MathRule{ImVec2(u - hw, -o - r), ImVec2(u + hw, -o)});
    } else if (name == "vec") {
        push_item(out, polyline({{u - hw, -o - t}, {u + hw, -o - t}}, r));
        push_item(out, polyline({{u + hw - 0.12f * g, -o - 2.0f * t}, {u + hw, -o - t}, {u + hw - 0.12f * g, -o}}, r));
    } else if (name == "dot") {
        push_item(out, MathDot{ImVec2(u, -0.06f * g - o), 0.055f * g});
    } else if (name == "ddot") {
        push_item(out, MathDot{ImVec2(u - 0.12f * g, -0.06f * g - o), 0.055f * g});
        push_item(out, MathDot{ImVec2(u + 0.12f * g, -0.06f * g - o), 0.055f * g});
    } else if (name == "ring") {
        push_item(out, MathRing{ImVec2(u, -0.09f * g - o), t, 0.8f * r});
    } else {
        // A wave: one full period, its first half above the line.
        MathPolyline wave{{}, r};
        wave.points.reserve(13);
        for (int i = 0; i <= 12; ++i) {
            const float fi = static_cast<float>(i);
            // 13 samples span 2·hw; the sine amplitude is 0.06·g around the line -o - t.
            wave.points.emplace_back(u - hw + 2.0f * hw * fi / 12.0f,
                                     -o - t - 0.06f * g * std::sin(2.0f * kPi * fi / 12.0f));
        }
        push_item(out, std::move(wave));
    }
    out.width = wb;
    // The ascent is raised to at least 0.22·g above the foot line, so the marks fit inside the
    // box.
    out.ascent = std::fmax(ab, 0.22f * g + o);
    out.descent = db;
    out.italic_single = false;
    out.overhang = overhang;
    return out;
}

// Rows may be ragged: the column count is the longest row's. The block is centred on the axis at
// -0.3·s. When a delimiter is given, it is always drawn as a stretched shape.
MathBox layout_matrix(const MathEnv& env, const JsonValue& rows, std::string_view open, std::string_view close,
                      std::string_view align, float size, float base_size) {
    const float s = size;
    const MathStyle cell_style{s, base_size, false};
    const size_t nrows = rows.is_array() ? rows.items.size() : 0;

    // Lay out every cell; a row that is not a list has no cells.
    std::vector<std::vector<MathBox>> cells(nrows);
    size_t ncols = 0;
    for (size_t r = 0; r < nrows; ++r) {
        const JsonValue& row = rows.items[r];
        if (!row.is_array()) continue;
        cells[r].reserve(row.items.size());
        for (const JsonValue& cell : row.items) cells[r].push_back(layout_node(env, &cell, cell_style));
        ncols = std::max(ncols, cells[r].size());
    }

    std::vector<float> col_width(ncols, 0.0f);
    // Every row is at least 0.7·s high above its baseline and 0.2·s below it, even when its cells
    // are smaller or absent.
    std::vector<float> row_ascent(nrows, 0.7f * s);
    std::vector<float> row_descent(nrows, 0.2f * s);
    for (size_t r = 0; r < nrows; ++r) {
        for (size_t c = 0; c < cells[r].size(); ++c) {
            col_width[c] = std::fmax(col_width[c], cells[r][c].width);
            row_ascent[r] = std::fmax(row_ascent[r], cells[r][c].ascent);
            row_descent[r] = std::fmax(row_descent[r], cells[r][c].descent);
        }
    }
    float h = 0.0f;
    for (size_t r = 0; r < nrows; ++r) h += row_ascent[r] + row_descent[r];
    // No row gaps without rows (the count of gaps does not go below zero).
    if (nrows > 1) h += static_cast<float>(nrows - 1) * 0.28f * s;
    // For example, at s = 20 two rows of 14 + 4 give h = 36 + 5.6 = 41.6, t = 6 + 20.8 = 26.8, and
    // a descent of 14.8.
    const float t = 0.3f * s + h / 2.0f;  // the block is centred on the axis

    // Column positions and the gap after each column but the last.
    enum class Align { Left, Right, Centre };
    auto column_align = [&](size_t c) {
        if (align == "l") return Align::Left;
        // "rl" pairs columns: even ones are right-aligned and odd ones left-aligned. The zero gap
        // after odd-numbered ones in gap_after joins each pair, and a gap of s parts one pair from
        // the next. "l" uses s after every column, and any other value centres with 0.8·s.
        if (align == "rl") return c % 2 == 0 ? Align::Right : Align::Left;
        return Align::Centre;
    };
    auto gap_after = [&](size_t c) {
        if (align == "l") return s;
        if (align == "rl") return c % 2 == 0 ? s : 0.0f;
        return 0.8f * s;
    };
    std::vector<float> col_x(ncols, 0.0f);
    float body_width = 0.0f;
    for (size_t c = 0; c < ncols; ++c) {
        col_x[c] = body_width;
        body_width += col_width[c];
        if (c + 1 < ncols) body_width += gap_after(c);
    }

    MathBox body;
    body.ascent = t;
    body.descent = h - t;
    float y = 0.0f;
    for (size_t r = 0; r < nrows; ++r) {
        // y is the row's top measured from the block top at -t. Adding the row ascent puts that
        // row's baseline on the body's coordinates.
        const float baseline = y - t + row_ascent[r];
        for (size_t c = 0; c < cells[r].size(); ++c) {
            MathBox& cell = cells[r][c];
            const float room = col_width[c] - cell.width;
            const Align a = column_align(c);
            const float offset = a == Align::Left ? 0.0f : a == Align::Right ? room : room / 2.0f;
            place_box(body, std::move(cell), col_x[c] + offset, baseline);
        }
        // This also adds a gap after the last row, but it is never read; h already fixes the
        // block's height.
        y += row_ascent[r] + row_descent[r] + 0.28f * s;
    }
    body.width = body_width;
    body.italic_single = false;
    // Without delimiters the body is returned with no padding.
    if (open.empty() && close.empty()) return body;

    // The delimiters reach 0.06·s past the body. The body keeps 0.18·s of padding on each side,
    // even when only one delimiter is present.
    const float top = body.ascent + 0.06f * s;
    const float bottom = body.descent + 0.06f * s;
    const float pad = 0.18f * s;
    MathBox out;
    float x = 0.0f;
    if (!open.empty()) {
        MathBox left = draw_delimiter(env.fonts, env.colour, open, top, bottom, s);
        const float wl = left.width;
        place_box(out, std::move(left), 0.0f, 0.0f);
        x += wl;
    }
    x += pad;
    const float wb = body.width;
    place_box(out, std::move(body), x, 0.0f);
    x += wb + pad;
    if (!close.empty()) {
        MathBox right = draw_delimiter(env.fonts, env.colour, close, top, bottom, s);
        const float wr = right.width;
        place_box(out, std::move(right), x, 0.0f);
        x += wr;
    }
    out.width = x;
    out.italic_single = false;
    return out;
}

}  // namespace qv
