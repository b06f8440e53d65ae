// The key-event layer over Dear ImGui 1.86's key state.
//
// ImGui 1.86 reads keys as a "held down" table (io.KeysDown) sampled once a
// frame, so a press and its release between two frames would be lost. The
// window queues GLFW's key events as they come; before each frame
// feed_key_events applies them to the table and lists the frame's presses
// (auto-repeats included). A key pressed and released within one batch stays
// down for this frame; its release waits for the next. Likewise a key
// released within one batch is not pressed again in it: the press (or
// auto-repeat) waits for the next frame, so that ImGui sees the key up
// between two presses and counts both.
//
// Typed characters travel in the same queue, so that they keep their place
// among the keys. ImGui reads a frame's characters and its key presses in
// two separate passes, not in the order they came, so one frame takes
// characters or key presses, never both: Backspace followed by "ab" is two
// frames, and the Backspace cannot delete the "b" typed after it. Once an
// event waits, every event after it waits too.
//
// After ImGui::NewFrame the frame function may take presses out of the
// frame (take_ctrl_presses), which also hides them from every widget of that
// frame: Ctrl+K and Ctrl+Enter never reach a focused text field.
//
// Key codes are GLFW's; io.KeyMap maps ImGui's named keys onto them, as the
// GLFW back-end does.
//
// Contents:
//   KeyEvent, KeyQueue, KeyPress, FrameKeys
//   install_key_map, feed_key_events, is_enter_key, take_ctrl_presses, count_key_presses
#pragma once

#include <imgui.h>

#include <vector>

namespace qv::platform {

// GLFW's key codes for the keys the application names.
inline constexpr int kKeyK = 75;
inline constexpr int kKeyEnter = 257;
inline constexpr int kKeyKeypadEnter = 335;

enum class KeyAction { Press, Release, Repeat, Character };

// A key's press, release or repeat, or a typed character (action
// Character, with its code point; key and the modifiers unused).
struct KeyEvent {
    int key = 0;
    unsigned int codepoint = 0;
    KeyAction action = KeyAction::Press;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
};

struct KeyQueue {
    std::vector<KeyEvent> pending;
};

// One press of the frame (a repeat counts as a press).
struct KeyPress {
    int key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool repeat = false;
};

struct FrameKeys {
    std::vector<KeyPress> presses;  // in arrival order
};

// io.KeyMap for GLFW key codes.
void install_key_map(ImGuiIO& io);

// Applies the queued events to io.KeysDown, the modifier flags and io's
// typed characters for the coming frame and returns its presses; events
// that must wait (a release after a press of the same key in this batch, a
// press or repeat after a release of the same key in this batch, a
// character after a key press or a key press after a character, and
// everything after the first event that waits) stay queued; the first
// queued event is always applied. Call before ImGui::NewFrame.
FrameKeys feed_key_events(ImGuiIO& io, KeyQueue& queue);

// Enter means the main Enter key and the keypad's.
bool is_enter_key(int key);

// Takes every press of `key` (both Enter keys for kKeyEnter) with Ctrl held
// out of the frame and out of ImGui's state for the rest of the frame (call
// after ImGui::NewFrame). Returns how many were taken.
int take_ctrl_presses(FrameKeys& keys, ImGuiIO& io, int key);

// Presses of `key` (both Enter keys for kKeyEnter), any modifiers.
int count_key_presses(const FrameKeys& keys, int key);

}  // namespace qv::platform
