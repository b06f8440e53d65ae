// Software rasteriser for ImGui draw data: see raster.hpp.
#include "raster.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Colour channels as floats in 0..1.
struct Rgba {
    float r, g, b, a;
};

// Uses ImGui's shift macros, so channels are read in whatever byte order ImGui packs ImU32 with.
Rgba unpack(ImU32 c) {
    return {static_cast<float>((c >> IM_COL32_R_SHIFT) & 0xFF) / 255.0f,
            static_cast<float>((c >> IM_COL32_G_SHIFT) & 0xFF) / 255.0f,
            static_cast<float>((c >> IM_COL32_B_SHIFT) & 0xFF) / 255.0f,
            static_cast<float>((c >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f};
}

// Bilinear sample with clamped edges, texel centres at (i + 0.5) / size.
Rgba sample(const RasterTexture* tex, float u, float v) {
    // With no usable texture the sample is opaque white, so only the vertex colour shows.
    if (tex == nullptr || tex->rgba == nullptr || tex->width <= 0 || tex->height <= 0) return {1, 1, 1, 1};
    // The 0.5 shift puts texel centres on whole numbers: u 0.5 on a 4-texel row gives x 1.5,
    // halfway between texels 1 and 2 (tx 0.5).
    const float x = u * static_cast<float>(tex->width) - 0.5f;
    const float y = v * static_cast<float>(tex->height) - 0.5f;
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const float tx = x - fx;
    const float ty = y - fy;
    auto texel = [&](float px, float py) {
        // The inner clamp keeps the float inside int range before the conversion; the outer clamp
        // picks the edge texel, so coordinates outside 0..1 repeat the border.
        const int ix = std::clamp(static_cast<int>(std::clamp(px, -1.0f, 1e6f)), 0, tex->width - 1);
        const int iy = std::clamp(static_cast<int>(std::clamp(py, -1.0f, 1e6f)), 0, tex->height - 1);
        // Rows are tightly packed at 4 bytes per texel.
        const uint8_t* p = tex->rgba + (static_cast<size_t>(iy) * static_cast<size_t>(tex->width) + static_cast<size_t>(ix)) * 4;
        return Rgba{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    };
    const Rgba a = texel(fx, fy);
    const Rgba b = texel(fx + 1, fy);
    const Rgba c = texel(fx, fy + 1);
    const Rgba d = texel(fx + 1, fy + 1);
    // Interpolates across x on both rows, then between the rows across y.
    auto mix = [&](float p, float q, float r, float s) {
        return (p * (1 - tx) + q * tx) * (1 - ty) + (r * (1 - tx) + s * tx) * ty;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

// Float accumulation buffer, row-major, width × height pixels.
struct Target {
    int width;
    int height;
    std::vector<Rgba> px;
};

// Edge function of (a, b) at p; positive inside for clockwise screen order.
float edge(ImVec2 a, ImVec2 b, ImVec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Top-left rule: pixels exactly on an edge belong to top and left edges only.
bool top_left(ImVec2 a, ImVec2 b) { return (a.y == b.y && b.x < a.x) || b.y < a.y; }

void draw_triangle(Target& t, const ImDrawVert& v0, const ImDrawVert& v1, const ImDrawVert& v2,
                   const RasterTexture* tex, const ImVec4& clip) {
    ImVec2 p0 = v0.pos, p1 = v1.pos, p2 = v2.pos;
    const ImDrawVert* a = &v0;
    const ImDrawVert* b = &v1;
    const ImDrawVert* c = &v2;
    // Twice the signed area, used below to turn the edge values into barycentric weights.
    float area = edge(p0, p1, p2);
    // Degenerate or non-finite triangles draw nothing.
    if (area == 0.0f || !std::isfinite(area)) return;
    if (area < 0.0f) {  // make the winding positive
        std::swap(p1, p2);
        // Vertex pointers are swapped along with positions, so uv and colour stay with their
        // points.
        std::swap(b, c);
        area = -area;
    }
    // The bounding box, narrowed to the clip rectangle and the target; an empty result draws
    // nothing.
    const float minx = std::max({std::min({p0.x, p1.x, p2.x}), clip.x, 0.0f});
    const float miny = std::max({std::min({p0.y, p1.y, p2.y}), clip.y, 0.0f});
    const float maxx = std::min({std::max({p0.x, p1.x, p2.x}), clip.z, static_cast<float>(t.width)});
    const float maxy = std::min({std::max({p0.y, p1.y, p2.y}), clip.w, static_cast<float>(t.height)});
    if (!(minx < maxx) || !(miny < maxy)) return;
    const int x0 = static_cast<int>(std::floor(minx));
    const int y0 = static_cast<int>(std::floor(miny));
    const int x1 = static_cast<int>(std::ceil(maxx));
    const int y1 = static_cast<int>(std::ceil(maxy));
    // Flag tlN belongs to the edge opposite vertex N, the edge that wN measures.
    const bool tl0 = top_left(p1, p2), tl1 = top_left(p2, p0), tl2 = top_left(p0, p1);
    const Rgba ca = unpack(a->col), cb = unpack(b->col), cc = unpack(c->col);
    for (int y = y0; y < y1; ++y) {
        // Pixels are sampled at their centres, and the clip test is half-open, so a centre on the
        // clip's right or bottom boundary is left out.
        const float py = static_cast<float>(y) + 0.5f;
        if (py < clip.y || py >= clip.w) continue;
        for (int x = x0; x < x1; ++x) {
            const float pxf = static_cast<float>(x) + 0.5f;
            if (pxf < clip.x || pxf >= clip.z) continue;
            const ImVec2 p(pxf, py);
            const float w0 = edge(p1, p2, p);
            const float w1 = edge(p2, p0, p);
            const float w2 = edge(p0, p1, p);
            // A pixel is inside when every weight is at least zero. A zero weight keeps it only on
            // a top or left edge, so a pixel on an edge shared by two triangles is filled once.
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2)) continue;
            // These weights sum to 1 and interpolate uv and colour.
            const float l0 = w0 / area, l1 = w1 / area, l2 = w2 / area;
            const float u = l0 * a->uv.x + l1 * b->uv.x + l2 * c->uv.x;
            const float v = l0 * a->uv.y + l1 * b->uv.y + l2 * c->uv.y;
            const Rgba s = sample(tex, u, v);
            // The texture sample times the interpolated vertex colour, channel by channel.
            const Rgba src{s.r * (l0 * ca.r + l1 * cb.r + l2 * cc.r), s.g * (l0 * ca.g + l1 * cb.g + l2 * cc.g),
                           s.b * (l0 * ca.b + l1 * cb.b + l2 * cc.b), s.a * (l0 * ca.a + l1 * cb.a + l2 * cc.a)};
            Rgba& d = t.px[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)];
            // glBlendFuncSeparate(SRC_ALPHA, ONE_MINUS_SRC_ALPHA, ONE, ONE_MINUS_SRC_ALPHA)
            d.r = src.r * src.a + d.r * (1 - src.a);
            d.g = src.g * src.a + d.g * (1 - src.a);
            d.b = src.b * src.a + d.b * (1 - src.a);
            d.a = src.a + d.a * (1 - src.a);
        }
    }
}

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 128.
uint8_t to_byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// The pixels stay owned by the atlas. With no id set, the atlas's own address becomes its id, so
// draw commands can be matched to this texture.
RasterTexture font_atlas_texture(ImFontAtlas& atlas) {
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    if (atlas.TexID == nullptr) atlas.SetTexID(reinterpret_cast<ImTextureID>(&atlas));
    return RasterTexture{atlas.TexID, w, h, pixels};
}

RgbaImage rasterize_draw_data(const ImDrawData& data, std::span<const RasterTexture> textures, ImU32 background) {
    // A framebuffer scale that is not positive is read as 1.
    const float scale_x = data.FramebufferScale.x > 0 ? data.FramebufferScale.x : 1.0f;
    const float scale_y = data.FramebufferScale.y > 0 ? data.FramebufferScale.y : 1.0f;
    Target t;
    // Sizes truncate, and a negative size becomes 0.
    t.width = std::max(0, static_cast<int>(data.DisplaySize.x * scale_x));
    t.height = std::max(0, static_cast<int>(data.DisplaySize.y * scale_y));
    // Every pixel starts as the background.
    t.px.assign(static_cast<size_t>(t.width) * static_cast<size_t>(t.height), unpack(background));

    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        // Vertices in framebuffer pixels.
        std::vector<ImDrawVert> verts(list->VtxBuffer.begin(), list->VtxBuffer.end());
        for (ImDrawVert& v : verts) {
            v.pos.x = (v.pos.x - data.DisplayPos.x) * scale_x;
            v.pos.y = (v.pos.y - data.DisplayPos.y) * scale_y;
        }
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // Commands with callbacks, ImGui's own reset callback among them, draw nothing here.
            if (cmd.UserCallback != nullptr) continue;
            const ImVec4 clip((cmd.ClipRect.x - data.DisplayPos.x) * scale_x, (cmd.ClipRect.y - data.DisplayPos.y) * scale_y,
                              (cmd.ClipRect.z - data.DisplayPos.x) * scale_x, (cmd.ClipRect.w - data.DisplayPos.y) * scale_y);
            const RasterTexture* tex = nullptr;
            // The last matching texture wins; with no match tex stays null and samples white.
            for (const RasterTexture& candidate : textures) {
                if (candidate.id == cmd.TextureId) tex = &candidate;
            }
            // Indices are taken three at a time from IdxOffset and offset by VtxOffset into verts;
            // a partial triangle left at the end is dropped.
            for (unsigned int i = 0; i + 2 < cmd.ElemCount; i += 3) {
                const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset + i;
                draw_triangle(t, verts[cmd.VtxOffset + idx[0]], verts[cmd.VtxOffset + idx[1]],
                              verts[cmd.VtxOffset + idx[2]], tex, clip);
            }
        }
    }

    RgbaImage image;
    image.width = t.width;
    image.height = t.height;
    image.pixels.resize(t.px.size() * 4);
    for (size_t i = 0; i < t.px.size(); ++i) {
        const Rgba& p = t.px[i];
        // Colours were accumulated premultiplied by coverage; write them straight.
        const float a = p.a;
        const float k = a > 0 ? 1.0f / a : 0.0f;
        // Fully opaque and fully transparent pixels are written as they are; partial ones are
        // divided by alpha, so r 0.25 at alpha 0.5 becomes 0.5, written as 128.
        image.pixels[i * 4 + 0] = to_byte(a > 0 && a < 1 ? p.r * k : p.r);
        image.pixels[i * 4 + 1] = to_byte(a > 0 && a < 1 ? p.g * k : p.g);
        image.pixels[i * 4 + 2] = to_byte(a > 0 && a < 1 ? p.b * k : p.b);
        image.pixels[i * 4 + 3] = to_byte(a);
    }
    return image;
}

bool write_png(const std::string& path, const RgbaImage& image) {
    // An empty image is refused before stb is called.
    if (image.width <= 0 || image.height <= 0) return false;
    // Rows are written with a stride of width × 4 bytes; stbi_write_png returns 0 when it fails.
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) != 0;
}

}  // namespace qv
