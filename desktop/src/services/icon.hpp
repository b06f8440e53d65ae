// The window icon: the embedded PNG decoded to 8-bit RGBA pixels.
//
// Contents:
//   IconImage, decode_window_icon
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::desktop {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom, straight alpha
};

// The PNG bytes decoded and converted to RGBA; nothing when they do not decode.
std::optional<IconImage> decode_png_rgba(std::span<const unsigned char> png);

// The embedded window icon; nothing when it does not decode (the window
// then keeps the toolkit's own icon).
std::optional<IconImage> decode_window_icon();

}  // namespace qv::desktop
