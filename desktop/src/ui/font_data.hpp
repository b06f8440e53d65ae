// The DejaVu faces the application draws with, assembled into the program at
// build time. The bytes are complete TrueType files, read in place (never
// copied) by the font atlas and, later, by the figure renderer's font database.
//
// Contents:
//   FontFace, kFontFaceCount   - the six faces, in the order of the font table
//   font_face_bytes            - a face's TrueType bytes
//   font_face_name             - its font name ("sans", "bold", ...)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

enum class FontFace : uint8_t { Sans, Bold, Mono, Serif, SerifIt, SerifBf };
inline constexpr std::size_t kFontFaceCount = 6;

// The face's bytes (DejaVu Sans, Sans Bold, Sans Mono, Serif, Serif Italic, Serif Bold).
std::span<const unsigned char> font_face_bytes(FontFace face);
// "sans", "bold", "mono", "serif", "serif-it", "serif-bf".
std::string_view font_face_name(FontFace face);

}  // namespace qv
