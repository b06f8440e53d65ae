// Textures of the interface: made from straight-alpha RGBA pixels and freed
// on the interface thread only.
//
// A TextureHost makes and frees textures (OpenGL in the window, a counting
// stand-in in tests). A Texture is the owning handle: moving it moves the
// ownership, dropping it frees the texture through its host. The OpenGL 3
// painter blends straight alpha (source alpha, one minus source alpha), so
// pixels go up as they are, not premultiplied.
//
// Contents:
//   TextureHost, Texture, make_texture, gl_texture_host
#pragma once

#include <imgui.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace qv::platform {

struct TextureHost {
    void* self = nullptr;
    // Makes a texture of width x height RGBA pixels (4 bytes each, rows top
    // to bottom), linear filtering, edges clamped, no mipmaps; 0 on failure.
    ImTextureID (*create)(void* self, std::string_view name, const uint8_t* rgba, int width, int height) = nullptr;
    void (*destroy)(void* self, ImTextureID id) = nullptr;
};

class Texture {
public:
    Texture() = default;
    Texture(const TextureHost* host, ImTextureID id, int width, int height)
        : host_(host), id_(id), width_(width), height_(height) {}
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    Texture(Texture&& other) noexcept { *this = static_cast<Texture&&>(other); }
    Texture& operator=(Texture&& other) noexcept {
        if (this != &other) {
            reset();
            host_ = other.host_;
            id_ = other.id_;
            width_ = other.width_;
            height_ = other.height_;
            other.host_ = nullptr;
            other.id_ = ImTextureID{};
        }
        return *this;
    }
    ~Texture() { reset(); }

    ImTextureID id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }
    explicit operator bool() const { return id_ != ImTextureID{}; }

    void reset() {
        if (host_ && id_ != ImTextureID{} && host_->destroy) host_->destroy(host_->self, id_);
        host_ = nullptr;
        id_ = ImTextureID{};
    }

private:
    const TextureHost* host_ = nullptr;
    ImTextureID id_{};
    int width_ = 0;
    int height_ = 0;
};

// A texture of the pixels (width * height * 4 bytes); an empty handle when
// the sizes do not match the pixel count or the host fails.
Texture make_texture(const TextureHost& host, std::string_view name, std::span<const uint8_t> rgba, int width,
                     int height);

// The OpenGL host of the window (needs a current GL 3 context).
const TextureHost& gl_texture_host();

}  // namespace qv::platform
