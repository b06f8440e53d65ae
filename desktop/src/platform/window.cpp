/*
 * Runs the GLFW window with Dear ImGui's OpenGL 3 back-ends, drawing while something changes and
 * sleeping in the event wait otherwise. GLFW calls the callbacks below while the loop waits for
 * events; each one sets a shared activity flag, and the key and character callbacks also queue
 * events that feed_key_events drains once per frame. run_window orders its steps so that the
 * prepare thread is joined before any back-end call and the creator's app is destroyed while the
 * GL context still lives. The repaint wake is cleared before teardown. A settle counter keeps a
 * few frames coming after input or a repaint request.
 */
#include "window.hpp"

#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <GLFW/glfw3.h>

#include <atomic>
#include <string>
#include <thread>

namespace qv::platform {

namespace {

// Frames drawn after the last input, so that hover and click states settle.
constexpr int kSettleFrames = 3;

// Last text from the GLFW error callback; it is cleared before glfwInit so that failure() reports
// only errors of this run.
std::string g_glfw_error;
// Set by every input and window callback here and cleared by the loop's exchange after each wait;
// relaxed order suffices because only the flag itself is read.
std::atomic<bool> g_activity{false};
// Key and character events in arrival order; it is cleared at the end of run_window so that a
// later run starts with an empty queue.
KeyQueue g_keys;

void on_glfw_error(int, const char* description) { g_glfw_error = description ? description : "unknown error"; }

void mark_activity() { g_activity.store(true, std::memory_order_relaxed); }

void on_key(GLFWwindow*, int key, int, int action, int mods) {
    mark_activity();
    KeyEvent e;
    e.key = key;
    // Anything that is neither a press nor a release is taken as a repeat.
    e.action = action == GLFW_PRESS ? KeyAction::Press : action == GLFW_RELEASE ? KeyAction::Release : KeyAction::Repeat;
    e.ctrl = (mods & GLFW_MOD_CONTROL) != 0;
    e.shift = (mods & GLFW_MOD_SHIFT) != 0;
    e.alt = (mods & GLFW_MOD_ALT) != 0;
    e.super = (mods & GLFW_MOD_SUPER) != 0;
    g_keys.pending.push_back(e);
}

void on_cursor(GLFWwindow*, double, double) { mark_activity(); }
void on_mouse_button(GLFWwindow*, int, int, int) { mark_activity(); }
void on_scroll(GLFWwindow*, double, double) { mark_activity(); }
void on_char(GLFWwindow*, unsigned int codepoint) {
    mark_activity();
    KeyEvent e;
    e.action = KeyAction::Character;
    e.codepoint = codepoint;
    g_keys.pending.push_back(e);
}
void on_focus(GLFWwindow*, int) { mark_activity(); }
void on_size(GLFWwindow*, int, int) { mark_activity(); }
void on_refresh(GLFWwindow*) { mark_activity(); }

std::string failure(const char* what) {
    std::string text = g_glfw_error.empty() ? std::string(what) : g_glfw_error;
    return text;
}

}  // namespace

std::optional<std::string> run_window(const WindowOptions& options, const WindowCreator& create,
                                      const std::function<void()>& prepare) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    std::thread preparing;
    // The helper runs while GLFW and the window are made; the main thread makes no ImGui call
    // until it has been joined.
    if (prepare) preparing = std::thread(prepare);
    // Every early return goes through this, so the helper is joined before the ImGui context it
    // may still be using is destroyed.
    auto abandon = [&preparing] {
        if (preparing.joinable()) preparing.join();
        ImGui::DestroyContext();
    };

    g_glfw_error.clear();
    glfwSetErrorCallback(on_glfw_error);
    if (!glfwInit()) {
        std::string error = failure("the display could not be opened");
        abandon();
        return error;
    }

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
    // Shown once its limits and icon are set.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (!window) {
        std::string error = failure("no OpenGL 3 window could be created");
        glfwTerminate();
        abandon();
        return error;
    }
    // Only the minimum is limited; GLFW_DONT_CARE leaves the maximum open.
    glfwSetWindowSizeLimits(window, options.min_width, options.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
    if (options.icon && options.icon->width > 0 && options.icon->height > 0) {
        GLFWimage image{options.icon->width, options.icon->height,
                        const_cast<unsigned char*>(options.icon->rgba.data())};
        glfwSetWindowIcon(window, 1, &image);
    }
    glfwMakeContextCurrent(window);
    // Swap interval 1 ties each swap to the display refresh, and that paces continuous drawing.
    glfwSwapInterval(1);
    glfwShowWindow(window);
    // The window shows the background colour at once, not the undefined
    // (black) buffer, while the fonts and the application are made.
    glClearColor(options.clear_rgb[0], options.clear_rgb[1], options.clear_rgb[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glfwSwapBuffers(window);
    // The join comes only after the first cleared frame is presented, so the slow preparation
    // overlaps window creation.
    if (preparing.joinable()) preparing.join();

    // Ours first, so that the back-end chains to them; the key and character
    // callbacks replace the back-end's afterwards (both go through the key
    // layer, in the order they came).
    glfwSetMouseButtonCallback(window, on_mouse_button);
    glfwSetScrollCallback(window, on_scroll);
    glfwSetWindowFocusCallback(window, on_focus);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    // The GLSL 130 version string matches the OpenGL 3.0 context requested above.
    ImGui_ImplOpenGL3_Init("#version 130");
    glfwSetKeyCallback(window, on_key);
    glfwSetCharCallback(window, on_char);
    glfwSetCursorPosCallback(window, on_cursor);
    glfwSetWindowSizeCallback(window, on_size);
    glfwSetWindowRefreshCallback(window, on_refresh);
    install_key_map(io);

    WindowContext context{make_repaint_signal(), &gl_texture_host()};
    // A repaint request posts an empty event, so a blocking glfwWaitEvents returns and the loop
    // draws again.
    context.repaint.set_wake([] { glfwPostEmptyEvent(); });

    {
        // The app lives only inside this block, so it and its textures are gone before the
        // back-ends shut down.
        WindowApp app = create(context);
        int settle = kSettleFrames;
        while (!glfwWindowShouldClose(window)) {
            const std::size_t queued = g_keys.pending.size();
            FrameKeys keys = feed_key_events(io, g_keys);
            // Queued input settles from the frame that applies it, not from its arrival.
            if (g_keys.pending.size() != queued) settle = kSettleFrames;
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            ImGui::NewFrame();
            if (app.frame) app.frame(keys);
            ImGui::Render();
            int fb_width = 0;
            int fb_height = 0;
            glfwGetFramebufferSize(window, &fb_width, &fb_height);
            glViewport(0, 0, fb_width, fb_height);
            // Each frame clears to the style's window background, so clear_rgb only covers the
            // moments before the first frame.
            const ImVec4 clear = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
            glClearColor(clear.x, clear.y, clear.z, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glfwSwapBuffers(window);
            // after_frame runs after the swap, so it sees a presented frame; false leaves the loop
            // and still goes through the normal teardown.
            if (app.after_frame && !app.after_frame()) break;

            // Draw on while something moves; otherwise sleep until an event.
            const bool moving = (app.animating && app.animating()) || !g_keys.pending.empty();
            // Example: input sets settle to 3; the next three passes draw and each waits at most a
            // sixtieth of a second, then the fourth draws and blocks in glfwWaitEvents.
            if (moving || settle > 0) {
                if (settle > 0) --settle;
                glfwWaitEventsTimeout(1.0 / 60.0);
            } else {
                glfwWaitEvents();
            }
            const bool repaint = context.repaint.take_request();
            // Fresh activity or a repaint request restarts the settle count.
            if (g_activity.exchange(false, std::memory_order_relaxed) || repaint) settle = kSettleFrames;
        }
        // The application and its textures go while the GL context lives.
    }
    // Later repaint requests from workers still running find no window.
    context.repaint.set_wake({});

    // The back-ends shut down while the context is current, before the window goes.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    g_keys.pending.clear();
    return std::nullopt;
}

}  // namespace qv::platform
