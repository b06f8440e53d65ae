// The built-in model pack: the compact JSON document assembled at build time
// from power-electronics/data (tools/packgen) and compiled into the program.
#pragma once

#include <string_view>

namespace qv {

// The embedded pack document; valid for the whole run.
std::string_view builtin_pack_text();

}  // namespace qv
