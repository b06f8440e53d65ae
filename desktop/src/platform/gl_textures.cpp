// Textures in the window's OpenGL 3 context.
#include "textures.hpp"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

#include <cstdint>

namespace qv::platform {

namespace {

// Returns the empty ImTextureID when no texture name could be generated. Otherwise it saves the 2D
// binding in effect, uploads the pixels into the new texture with linear filtering and edge
// clamping, and binds the saved texture again, so whatever texture the caller had bound stays
// bound.
ImTextureID gl_create(void*, std::string_view, const uint8_t* rgba, int width, int height) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    if (tex == 0) return ImTextureID{};
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Tightly packed RGBA rows are width*4 bytes, always a multiple of 4, so alignment 4 adds no
    // padding; row length 0 drops any row length other code left set.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // The GL texture name travels as a pointer-sized integer inside ImTextureID; gl_destroy turns
    // it back into the same name.
    return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(tex));
}

void gl_destroy(void*, ImTextureID id) {
    GLuint tex = static_cast<GLuint>(reinterpret_cast<uintptr_t>(id));
    glDeleteTextures(1, &tex);
}

// No context pointer: the GL calls act on whichever context is current.
const TextureHost kGlHost{nullptr, gl_create, gl_destroy};

}  // namespace

const TextureHost& gl_texture_host() { return kGlHost; }

}  // namespace qv::platform
