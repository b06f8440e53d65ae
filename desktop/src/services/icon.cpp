// The window icon decoded with stb_image (PNG only, private to this file).
#include "icon.hpp"

#include "embedded.hpp"

#include <climits>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace qv::desktop {

std::optional<IconImage> decode_png_rgba(std::span<const unsigned char> png) {
    // Empty input is refused before stb sees it, and the length must fit the int that
    // stbi_load_from_memory takes.
    if (png.empty() || png.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument asks stb for four bytes per pixel whatever the file holds; channels only
    // receives the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) return std::nullopt;
    IconImage image;
    image.width = width;
    image.height = height;
    // Computed in size_t, so a 256 x 256 image gives 262144 bytes with no int arithmetic.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // The buffer belongs to stb and is released with stbi_image_free, so the pixels are copied out
    // first.
    image.rgba.assign(pixels, pixels + bytes);
    stbi_image_free(pixels);
    return image;
}

std::optional<IconImage> decode_window_icon() { return decode_png_rgba(builtin_icon_png()); }

}  // namespace qv::desktop
