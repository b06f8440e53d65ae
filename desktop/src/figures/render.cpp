// Rasterising figure pages with librsvg and cairo under a private fontconfig
// configuration.
#include "render.hpp"

#include "font_data.hpp"
#include "svg_bounds.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <librsvg/rsvg.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace qv::desktop {

namespace {

// Each canvas side is clamped to this many pixels, whatever the document size or scale.
constexpr uint32_t kMaxCanvasSide = 4096;

// The families the pages ask for ("system-ui, sans-serif", monospace lists)
// all land on the three embedded faces.
constexpr char kFontConfig[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>system-ui</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
</fontconfig>
)";

// Discards every message routed to it.
void silent_log(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// One face as an anonymous in-memory file, named by its /proc path; the
// descriptor stays open for the whole run so the font can be reopened.
std::optional<std::string> memory_font_file(FontFace face, const char* name) {
    std::span<const unsigned char> bytes = font_face_bytes(face);
    // memfd_create makes an anonymous file with no directory entry; `name` only labels it.
    int fd = memfd_create(name, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop continues from where the last call
    // stopped. An error or a zero-byte write closes the descriptor and gives none.
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            close(fd);
            return std::nullopt;
        }
        written += static_cast<size_t>(n);
    }
    // On success the descriptor is left open, so this path stays readable for fontconfig.
    return "/proc/self/fd/" + std::to_string(fd);
}

FigureFontSettings build_font_settings() {
    // The family names are set first, so they are returned even if the fontconfig setup below
    // fails.
    FigureFontSettings settings;
    settings.default_family = "DejaVu Sans";
    settings.sans_serif = "DejaVu Sans";
    settings.serif = "DejaVu Sans";
    settings.monospace = "DejaVu Sans Mono";

    // Pages that fail must not print warnings on the user's console.
    g_log_set_handler("librsvg", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL), silent_log,
                      nullptr);
    // Only Pango's warnings and messages are silenced; its errors and criticals still go through.
    g_log_set_handler("Pango", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE), silent_log,
                      nullptr);

    FcConfig* config = FcConfigCreate();
    if (config == nullptr) {
        return settings;
    }
    // `ok` starts as the result of parsing the in-memory rules; its final value becomes
    // fonts_loaded.
    bool ok = FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontConfig), FcTrue);
    const std::pair<FontFace, const char*> faces[] = {
        {FontFace::Sans, "DejaVuSans.ttf"}, {FontFace::Bold, "DejaVuSans-Bold.ttf"}, {FontFace::Mono, "DejaVuSansMono.ttf"}};
    for (const auto& [face, name] : faces) {
        std::optional<std::string> path = memory_font_file(face, name);
        // && short-circuits: after the first failure no further face is added, and `ok` stays
        // false.
        ok = ok && path && FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path->c_str()));
    }
    // Made current even when a face is missing: the system's fonts must
    // still never reach a figure.
    FcConfigSetCurrent(config);
    FcConfigDestroy(config);  // the current configuration keeps its own reference
    settings.fonts_loaded = ok;
    return settings;
}

// A premultiplied cairo canvas (native-endian ARGB32) as straight RGBA.
FigurePixels canvas_pixels(cairo_surface_t* surface, uint32_t width, uint32_t height) {
    // Flushes so that cairo's pending drawing is in memory before the bytes are read.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    FigurePixels out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows are addressed by cairo's stride, which may exceed width × 4; the output rows are
        // packed at exactly width × 4 bytes.
        const unsigned char* row = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t argb = 0;
            std::memcpy(&argb, row + static_cast<size_t>(x) * 4, 4);
            // In a native-endian ARGB32 word the top byte is alpha, then red, then green, with
            // blue in the low byte.
            std::array<uint8_t, 4> rgba =
                unpremultiply_pixel(static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                                    static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24));
            std::memcpy(out.pixels.data() + (static_cast<size_t>(y) * width + x) * 4, rgba.data(), 4);
        }
    }
    return out;
}

// ceil(size × scale) as a canvas side: saturating, at most 4096, at least 1.
uint32_t canvas_side(double size, float scale) {
    // Example: 300.2 × 1.5 = 450.3, rounded up to 451. 5000 × 1 clamps to 4096. A zero, negative
    // or NaN side gives 0, which becomes 1.
    double side = std::ceil(size * static_cast<double>(scale));
    uint32_t n = 0;
    // The range is checked before the cast, since converting a double outside uint32_t's range is
    // undefined behaviour.
    if (side >= 4294967295.0) {
        n = UINT32_MAX;
    } else if (side > 0.0) {
        n = static_cast<uint32_t>(side);
    }
    n = std::min(n, kMaxCanvasSide);
    return n == 0 ? 1 : n;
}

// The document's width and height in pixels: its own size when it states
// one, else its view box, else 100 × 100.
void document_size(RsvgHandle* handle, double& width, double& height) {
    width = 100.0;
    height = 100.0;
    // When librsvg can state the size in pixels, that size is used as is.
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        return;
    }
    gboolean has_width = FALSE;
    gboolean has_height = FALSE;
    gboolean has_viewbox = FALSE;
    RsvgLength w{};
    RsvgLength h{};
    RsvgRectangle viewbox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
    // The else branch sets 100 × 100 again, so the result does not depend on what the failed
    // pixel-size call left.
    if (has_viewbox) {
        width = viewbox.width;
        height = viewbox.height;
    } else {
        width = 100.0;
        height = 100.0;
    }
}

}  // namespace

const FigureFontSettings& figure_font_database() {
    // Built once, on the first call. C++ runs this static's initialisation once even with
    // concurrent callers, so the fontconfig setup happens a single time per process.
    static const FigureFontSettings settings = build_font_settings();
    return settings;
}

std::string dark_figure_colours(std::string_view svg) {
    // Colours are matched exactly as written, so the match is case-sensitive. No replacement
    // equals a later search colour, so each occurrence is swapped at most once.
    static constexpr std::pair<std::string_view, std::string_view> kSwaps[] = {
        {"#85828f", "#b4b1bf"}, {"#7f7c8a", "#b9b6c4"}, {"#8a8794", "#a19eac"}};
    std::string text(svg);
    for (const auto& [from, to] : kSwaps) {
        std::string out;
        out.reserve(text.size());
        size_t pos = 0;
        // Copies the text between hits, plus each replacement, into a new string: one pass per
        // colour.
        while (true) {
            size_t hit = text.find(from, pos);
            if (hit == std::string::npos) {
                break;
            }
            out.append(text, pos, hit - pos);
            out += to;
            pos = hit + from.size();
        }
        out.append(text, pos, std::string::npos);
        text = std::move(out);
    }
    return text;
}

std::array<uint8_t, 4> unpremultiply_pixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Fully opaque pixels need no change, and fully transparent ones would divide by zero, so both
    // pass through unchanged.
    if (a == 255 || a == 0) {
        return {r, g, b, a};
    }
    double factor = static_cast<double>(a) / 255.0;
    auto channel = [factor](uint8_t c) {
        // Example: a = 128 and c = 64 give 64 / (128/255) = 127.5; adding 0.5 rounds it to 128.
        // The clamp holds inconsistent inputs at 255.
        double v = std::min(255.0, std::max(0.0, static_cast<double>(c) / factor + 0.5));
        return static_cast<uint8_t>(v);
    };
    return {channel(r), channel(g), channel(b), a};
}

std::optional<FigurePixels> render_figure_svg(std::string_view svg, bool dark, float scale) {
    // An empty page yields no image.
    if (svg.empty()) {
        return std::nullopt;
    }
    // Coordinates are rewritten first, then colours are swapped for the dark theme; librsvg parses
    // the result.
    std::string text = rewrite_svg_coordinates(svg);
    if (dark) {
        text = dark_figure_colours(text);
    }
    // Called for its effect: the private fontconfig setup must be current before librsvg lays out
    // any text.
    figure_font_database();

    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
    if (handle == nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    double doc_width = 0.0;
    double doc_height = 0.0;
    document_size(handle, doc_width, doc_height);
    uint32_t width = canvas_side(doc_width, scale);
    uint32_t height = canvas_side(doc_height, scale);

    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    std::optional<FigurePixels> result;
    // If surface creation failed, the surface is still destroyed below and the result stays empty.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(surface);
        // Scaling the context lets librsvg draw in document units into the viewport, which then
        // fills the scaled canvas. The canvas may have up to one extra pixel from rounding up.
        cairo_scale(cr, scale, scale);
        RsvgRectangle viewport{0.0, 0.0, doc_width, doc_height};
        if (rsvg_handle_render_document(handle, cr, &viewport, &error)) {
            result = canvas_pixels(surface, width, height);
        }
        // Cleared on both paths, so a GError from a failed render is not leaked.
        g_clear_error(&error);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return result;
}

}  // namespace qv::desktop
