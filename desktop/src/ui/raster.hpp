// Screenshots without a window: a software rasteriser for ImGui draw data
// that draws triangles as the OpenGL3 back-end does (texture sampled with
// linear filtering and clamped edges, times the vertex colour, blended with
// straight alpha over the target), and PNG writing for the result.
//
// Contents:
//   RgbaImage                  - straight-alpha RGBA pixels
//   RasterTexture              - a texture the draw data refers to by id
//   font_atlas_texture         - the font atlas as a RasterTexture
//   rasterize_draw_data        - draws a frame's ImDrawData onto a background
//   write_png                  - an image as a PNG file
#pragma once

#include <imgui.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4: red, green, blue, alpha (not premultiplied)
};

struct RasterTexture {
    ImTextureID id = nullptr;
    int width = 0;
    int height = 0;
    const uint8_t* rgba = nullptr;  // width x height x 4, straight alpha
};

// The atlas's RGBA32 pixels (built on first use); gives the atlas a texture
// id when it has none.
RasterTexture font_atlas_texture(ImFontAtlas& atlas);

// Draws every command list of `data` (clip rectangles honoured, user
// callbacks skipped) over an image of the display size filled with
// `background`. A command whose texture is not among `textures` samples opaque
// white. Shared triangle edges are drawn once (top-left fill rule).
RgbaImage rasterize_draw_data(const ImDrawData& data, std::span<const RasterTexture> textures, ImU32 background);

// Writes the image as a PNG; false when the file cannot be written.
bool write_png(const std::string& path, const RgbaImage& image);

}  // namespace qv
