/*
 * Builds the window's options from the launch options and runs the application inside that window.
 * run_app_window hands run_window two callbacks that share one optional AppFonts: prepare fills it
 * with the fonts installed into the current ImGui context, and create moves those fonts into the
 * App it builds. So prepare has to run before create. The App is held by a shared pointer that
 * both the per-frame callback and the animating callback copy, so it lives as long as either of
 * them.
 */
#include "app_window.hpp"

#include "app.hpp"
#include "app_palette.hpp"
#include "icon.hpp"

#include <iostream>
#include <memory>

namespace qv::desktop {

platform::WindowOptions app_window_options(const LaunchOptions& launch) {
    platform::WindowOptions options;
    // ImGui's default style, which a new context starts with.
    const ImU32 background = make_palette(starts_dark(launch, ImGuiStyle())).background;
    // IM_COL32 packs each channel as one byte at its own shift. Shifting and masking picks out
    // each channel, and dividing by 255 scales it to 0..1; a byte of 0x80 becomes 128 / 255 ≈
    // 0.502.
    const int shifts[3] = {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT};
    for (int i = 0; i < 3; ++i) options.clear_rgb[i] = static_cast<float>((background >> shifts[i]) & 0xFFu) / 255.0f;
    options.title = product_title();
    options.app_id = executable_name();
    // When the icon fails to decode, the options keep no icon. Otherwise its pixels are moved into
    // the options, not copied.
    if (std::optional<IconImage> icon = decode_window_icon()) {
        options.icon = platform::WindowIcon{icon->width, icon->height, std::move(icon->rgba)};
    }
    return options;
}

AppFonts install_fonts_for_window(ImGuiIO& io) {
    AppFonts fonts = install_fonts(io);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // This call converts the atlas to RGBA, and ImGui keeps the result. The returned pointer and
    // size are not used here.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    return fonts;
}

int run_app_window(const LaunchOptions& options) {
    // The font atlas is built while the window and its OpenGL context open.
    std::optional<AppFonts> fonts;
    auto prepare = [&fonts] { fonts = install_fonts_for_window(ImGui::GetIO()); };
    auto create = [&options, &fonts](platform::WindowContext& context) {
        UiHost host{context.textures, context.repaint, platform::start_detached_worker};
        std::shared_ptr<App> app = app_new(std::move(host), options, std::move(fonts));
        platform::WindowApp window_app;
        window_app.frame = [app](platform::FrameKeys& keys) { app_update(*app, keys); };
        window_app.animating = [app] { return app_animating(*app); };
        return window_app;
    };
    std::optional<std::string> error = platform::run_window(app_window_options(options), create, prepare);
    if (error) {
        attach_parent_console();
        std::cerr << "Quorvel could not open its window: " << *error << "\n" << std::flush;
        return 1;
    }
    return 0;
}

}  // namespace qv::desktop
