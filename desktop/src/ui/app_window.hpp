// The window path of the program: the window options (title, application
// id, size, icon) and the application built in it.
//
// Contents:
//   app_window_options, install_fonts_for_window, run_app_window
#pragma once

#include "fonts.hpp"
#include "launch.hpp"
#include "window.hpp"

namespace qv::desktop {

// Title product_title(), application id executable_name(), 1320 x 860
// (at least 760 x 520), the embedded icon when it decodes, and the
// background of the theme the options start in as its first colour.
platform::WindowOptions app_window_options(const LaunchOptions& launch);

// install_fonts, then the atlas converted to the RGBA pixels that the
// OpenGL back-end uploads (so the first frame does not convert them).
AppFonts install_fonts_for_window(ImGuiIO& io);

// Runs the window with app_new and app_update until it closes: status 0;
// when the window cannot be opened, "Quorvel could not open its window: {}"
// on standard error and status 1.
int run_app_window(const LaunchOptions& options);

}  // namespace qv::desktop
