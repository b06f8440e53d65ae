// The desktop's embedded data, generated at build time (desktop/tools/indexgen)
// from power-electronics/data and desktop/data and compiled into the program.
#pragma once

#include <span>
#include <string_view>

namespace qv::desktop {

// The built-in model's index document (compact JSON).
std::string_view builtin_index_text();
// The catalogue of models (compact JSON array).
std::string_view builtin_catalogue_text();
// The window icon: a 256 x 256 RGBA PNG file.
std::span<const unsigned char> builtin_icon_png();

}  // namespace qv::desktop
