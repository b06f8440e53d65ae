/*
 * Checks that the sizes are positive and that the pixel span holds width x height x 4 bytes, asks
 * the host for a texture, and wraps any nonzero id in an owning Texture.
 */
#include "textures.hpp"

namespace qv::platform {

Texture make_texture(const TextureHost& host, std::string_view name, std::span<const uint8_t> rgba, int width,
                     int height) {
    if (width <= 0 || height <= 0 || !host.create) return {};
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return {};
    ImTextureID id = host.create(host.self, name, rgba.data(), width, height);
    if (id == ImTextureID{}) return {};
    return Texture(&host, id, width, height);
}

}  // namespace qv::platform
