#include "keys.hpp"

#include <GLFW/glfw3.h>

#include <algorithm>

namespace qv::platform {

void install_key_map(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = GLFW_KEY_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = GLFW_KEY_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = GLFW_KEY_UP;
    io.KeyMap[ImGuiKey_DownArrow] = GLFW_KEY_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = GLFW_KEY_PAGE_UP;
    io.KeyMap[ImGuiKey_PageDown] = GLFW_KEY_PAGE_DOWN;
    io.KeyMap[ImGuiKey_Home] = GLFW_KEY_HOME;
    io.KeyMap[ImGuiKey_End] = GLFW_KEY_END;
    io.KeyMap[ImGuiKey_Insert] = GLFW_KEY_INSERT;
    io.KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = GLFW_KEY_SPACE;
    io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
    io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = GLFW_KEY_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = GLFW_KEY_A;
    io.KeyMap[ImGuiKey_C] = GLFW_KEY_C;
    io.KeyMap[ImGuiKey_V] = GLFW_KEY_V;
    io.KeyMap[ImGuiKey_X] = GLFW_KEY_X;
    io.KeyMap[ImGuiKey_Y] = GLFW_KEY_Y;
    io.KeyMap[ImGuiKey_Z] = GLFW_KEY_Z;
}

namespace {

bool in_table(const ImGuiIO& io, int key) { return key >= 0 && key < IM_ARRAYSIZE(io.KeysDown); }

bool in_batch(const std::vector<int>& keys, int key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

bool matches(int wanted, int key) { return wanted == kKeyEnter ? is_enter_key(key) : wanted == key; }

void set_modifiers(ImGuiIO& io) {
    io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
    io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
    io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
    io.KeySuper = io.KeysDown[GLFW_KEY_LEFT_SUPER] || io.KeysDown[GLFW_KEY_RIGHT_SUPER];
}

}  // namespace

bool is_enter_key(int key) { return key == kKeyEnter || key == kKeyKeypadEnter; }

FrameKeys feed_key_events(ImGuiIO& io, KeyQueue& queue) {
    FrameKeys frame;
    // Keys that went down, and keys that went up, in this batch: a key changes
    // once a batch, as ImGui reads io.KeysDown once a frame.
    std::vector<int> pressed_now;
    std::vector<int> released_now;
    bool took_characters = false;
    bool took_presses = false;
    std::size_t applied = 0;
    for (; applied < queue.pending.size(); ++applied) {
        const KeyEvent& e = queue.pending[applied];
        if (e.action == KeyAction::Character) {
            if (took_presses) break;
            took_characters = true;
            io.AddInputCharacter(e.codepoint);
            continue;
        }
        if (e.action == KeyAction::Release) {
            // Released in the frame it went down: it stays down for this one.
            if (in_batch(pressed_now, e.key)) break;
            if (in_table(io, e.key)) io.KeysDown[e.key] = false;
            released_now.push_back(e.key);
            continue;
        }
        if (took_characters) break;
        // Down again (a press or a repeat) after going up in this batch: it
        // waits, so that the frame shows the key up between the two presses.
        if (in_batch(released_now, e.key)) break;
        took_presses = true;
        // A repeat that finds its key up puts it down as a press does, so that
        // a release after it waits too.
        const bool was_down = in_table(io, e.key) && io.KeysDown[e.key];
        if (in_table(io, e.key)) io.KeysDown[e.key] = true;
        if (e.action == KeyAction::Press || !was_down) pressed_now.push_back(e.key);
        frame.presses.push_back(KeyPress{e.key, e.ctrl, e.shift, e.alt, e.action == KeyAction::Repeat});
    }
    queue.pending.erase(queue.pending.begin(), queue.pending.begin() + static_cast<std::ptrdiff_t>(applied));
    set_modifiers(io);
    return frame;
}

int take_ctrl_presses(FrameKeys& keys, ImGuiIO& io, int key) {
    int taken = 0;
    std::erase_if(keys.presses, [&](const KeyPress& p) {
        if (!p.ctrl || !matches(key, p.key)) return false;
        ++taken;
        return true;
    });
    if (taken > 0) {
        const int codes[2] = {key, key == kKeyEnter ? kKeyKeypadEnter : key};
        for (int code : codes) {
            if (!in_table(io, code)) continue;
            io.KeysDown[code] = false;
            io.KeysDownDuration[code] = -1.0f;
            io.KeysDownDurationPrev[code] = -1.0f;
        }
    }
    return taken;
}

int count_key_presses(const FrameKeys& keys, int key) {
    return static_cast<int>(std::count_if(keys.presses.begin(), keys.presses.end(),
                                          [&](const KeyPress& p) { return matches(key, p.key); }));
}

}  // namespace qv::platform
