// The native window: GLFW 3.3 with an OpenGL 3 context and Dear ImGui's
// GLFW and OpenGL3 back-ends.
//
// run_window opens the window, makes the ImGui context, calls the creator
// once, then runs the frame loop until the window closes: it waits for
// events while nothing moves and draws continuously (paced at the display
// rate) only while the application says it animates or for a few frames
// after any input or repaint request. Keys go through the key-event layer
// (keys.hpp). Nothing is saved between runs (no ImGui .ini file).
//
// Contents:
//   WindowIcon, WindowOptions, WindowContext, WindowApp, run_window
#pragma once

#include "keys.hpp"
#include "repaint.hpp"
#include "textures.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::platform {

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // straight alpha, rows top to bottom
};

struct WindowOptions {
    std::string title;
    std::string app_id;  // the X11 class and instance name
    int width = 1320;
    int height = 860;
    int min_width = 760;
    int min_height = 520;
    std::optional<WindowIcon> icon;  // none: the platform's own
    // The colour (red, green, blue in 0..1) the window shows from the moment
    // it appears until the first frame is drawn.
    float clear_rgb[3] = {0.0f, 0.0f, 0.0f};
};

// What the creator gets: the repaint handle and the texture host of the
// window (the ImGui context is current when it is called).
struct WindowContext {
    RepaintSignal repaint;
    const TextureHost* textures = nullptr;
};

// What the creator returns. `frame` runs once per frame between
// ImGui::NewFrame and ImGui::Render; `animating` says whether the next
// frame must come without waiting for an event (a spinner turns);
// `after_frame`, when set, runs after each presented frame and ends the loop
// by returning false (measurements). Everything the creator made is
// destroyed before the window's GL context goes away.
struct WindowApp {
    std::function<void(FrameKeys&)> frame;
    std::function<bool()> animating;
    std::function<bool()> after_frame;
};

using WindowCreator = std::function<WindowApp(WindowContext&)>;

// Runs the window until it closes; the error text when it cannot be opened
// (no display, no OpenGL 3 context). `prepare`, when set, runs on a helper
// thread while the window and its OpenGL context are being made (the ImGui
// context exists; the main thread makes no ImGui call until it is done):
// the place for slow set-up such as building the font atlas.
std::optional<std::string> run_window(const WindowOptions& options, const WindowCreator& create,
                                      const std::function<void()>& prepare = {});

}  // namespace qv::platform
