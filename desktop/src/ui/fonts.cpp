// The application's fonts: see fonts.hpp.
#include "fonts.hpp"

#include "font_data.hpp"
#include "utf8.hpp"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace qv {

namespace {

// Interface text: Latin-1, Greek, punctuation and the symbols that appear in
// titles, units, conditions and the theme button.
const ImWchar kInterfaceRanges[] = {
    0x0020, 0x00FF,  // Basic Latin, Latin-1
    0x0391, 0x03C9,  // Greek letters
    0x03D1, 0x03D6,  // ϑ ϒ ϕ ϖ
    0x2010, 0x2027,  // dashes, quotes, bullet, ellipsis
    0x2030, 0x203A,  // per mille, primes
    0x2070, 0x208E,  // super- and subscript digits
    0x2103, 0x2103,  // ℃
    0x2126, 0x2126,  // Ω
    0x2190, 0x2193,  // arrows
    0x21D0, 0x21D4,  // double arrows
    0x2202, 0x2202,  // ∂
    0x2206, 0x2206,  // ∆
    0x2211, 0x2213,  // ∑ − ∓
    0x221A, 0x221E,  // √ ∛ ∜ ∝ ∞
    0x2225, 0x222B,  // ∥ ∧ ∨ ∩ ∪ ∫
    0x2248, 0x2248,  // ≈
    0x2260, 0x2265,  // ≠ ≡ ≢ ≣ ≤ ≥
    0x22C5, 0x22C5,  // ⋅
    0x2600, 0x2600,  // ☀
    0x263E, 0x263E,  // ☾
    0x2713, 0x2713,  // ✓
    0,
};

// Formula text: Latin, Greek, punctuation and primes, letter-like symbols,
// arrows, the mathematical operators, floor and ceiling, angle brackets.
const ImWchar kMathRanges[] = {
    0x0020, 0x017F,  // Basic Latin, Latin-1, Latin Extended-A
    0x0370, 0x03FF,  // Greek
    0x2000, 0x206F,  // General Punctuation (′ ″ ‴ ‖ …)
    0x2070, 0x209F,  // superscripts and subscripts
    0x2100, 0x214F,  // letter-like symbols (ℓ ℏ ℜ)
    0x2190, 0x21FF,  // arrows
    0x2200, 0x22FF,  // mathematical operators
    0x2300, 0x230B,  // ⌀ ⌈ ⌉ ⌊ ⌋
    0x27E8, 0x27E9,  // ⟨ ⟩
    0,
};

// Every (family, size) the views draw, in points.
struct InterfaceBake {
    FontFamily family;
    float size;
};
const InterfaceBake kInterfaceBakes[] = {
    // The body text style first: it becomes the default font.
    {FontFamily::Proportional, 14.5f}, {FontFamily::Proportional, 14.0f}, {FontFamily::Proportional, 12.0f},
    {FontFamily::Proportional, 13.5f}, {FontFamily::Proportional, 16.0f},
    {FontFamily::Monospace, 14.0f},    {FontFamily::Monospace, 17.0f},
    {FontFamily::Bold, 22.0f},         {FontFamily::Bold, kHeadingSize},
    {FontFamily::Bold, 14.0f},         {FontFamily::Bold, 14.5f},
    {FontFamily::Bold, 15.0f},         {FontFamily::Bold, 17.0f},
    {FontFamily::Bold, 19.0f},         {FontFamily::Bold, 24.0f},
    {FontFamily::Bold, 26.0f},
    // Italic body text ("Your question: ..."), apart from the formula bake.
    {FontFamily::MathIt, 14.5f},
};

// The faces of a family, first choice first: the family's own face(s), then
// the proportional list ("sans").
struct FaceChain {
    FontFace faces[3];
    int count;
};

FaceChain family_chain(FontFamily family) {
    switch (family) {
        case FontFamily::Proportional: return {{FontFace::Sans}, 1};
        case FontFamily::Monospace: return {{FontFace::Mono, FontFace::Sans}, 2};
        case FontFamily::Bold: return {{FontFace::Bold, FontFace::Sans}, 2};
        case FontFamily::Math: return {{FontFace::Serif, FontFace::Sans}, 2};
        case FontFamily::MathIt: return {{FontFace::SerifIt, FontFace::Serif, FontFace::Sans}, 3};
        case FontFamily::MathBf: return {{FontFace::SerifBf, FontFace::Serif, FontFace::Sans}, 3};
    }
    return {{FontFace::Sans}, 1};
}

// Adds one family at one size: the first face, then the others merged behind
// it (a glyph already present is never replaced).
ImFont* add_family(ImFontAtlas& atlas, FontFamily family, float size, const ImWchar* ranges, int oversample_h) {
    const FaceChain chain = family_chain(family);
    ImFont* font = nullptr;
    for (int i = 0; i < chain.count; ++i) {
        const std::span<const unsigned char> bytes = font_face_bytes(chain.faces[i]);
        ImFontConfig cfg;
        // ImGui copies the bytes of a font it does not own and frees those
        // it owns; it is handed the bytes as owned (so nothing is copied) and
        // then told that it does not own them (so nothing is freed).
        cfg.FontDataOwnedByAtlas = true;
        cfg.MergeMode = i > 0;
        cfg.OversampleH = oversample_h;
        cfg.OversampleV = 1;
        const std::string_view name = font_face_name(chain.faces[i]);
        std::snprintf(cfg.Name, sizeof cfg.Name, "%.*s %.1f", static_cast<int>(name.size()), name.data(),
                      static_cast<double>(size));
        ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()),
                                               static_cast<int>(bytes.size()), size, &cfg, ranges);
        atlas.ConfigData.back().FontDataOwnedByAtlas = false;
        if (i == 0) font = f;
    }
    return font;
}

}  // namespace

AppFonts install_fonts(ImGuiIO& io) {
    ImFontAtlas& atlas = *io.Fonts;
    atlas.Clear();
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;

    AppFonts fonts;
    fonts.interface.reserve(std::size(kInterfaceBakes));
    for (const InterfaceBake& b : kInterfaceBakes) {
        fonts.interface.push_back({b.family, b.size, add_family(atlas, b.family, b.size, kInterfaceRanges, 2)});
    }
    // Formula faces are drawn scaled from one large bake; horizontal
    // oversampling adds nothing at that size.
    fonts.math = add_family(atlas, FontFamily::Math, kMathBakeSize, kMathRanges, 1);
    fonts.math_it = add_family(atlas, FontFamily::MathIt, kMathBakeSize, kMathRanges, 1);
    fonts.math_bf = add_family(atlas, FontFamily::MathBf, kMathBakeSize, kMathRanges, 1);
    fonts.prose = add_family(atlas, FontFamily::Proportional, kMathBakeSize, kMathRanges, 1);

    atlas.Build();
    io.FontDefault = fonts.interface.front().font;
    return fonts;
}

ImFont* font_at(const AppFonts& fonts, FontFamily family, float size) {
    ImFont* nearest = nullptr;
    float nearest_gap = INFINITY;
    for (const BakedFont& b : fonts.interface) {
        if (b.family != family) continue;
        if (b.size == size) return b.font;
        const float gap = std::fabs(b.size - size);
        if (gap < nearest_gap) {
            nearest_gap = gap;
            nearest = b.font;
        }
    }
    switch (family) {
        case FontFamily::Math: return fonts.math;
        case FontFamily::MathIt: return fonts.math_it;
        case FontFamily::MathBf: return fonts.math_bf;
        default: break;
    }
    if (family == FontFamily::Proportional && fonts.prose != nullptr) return fonts.prose;
    return nearest;
}

float text_style_size(TextStyle style) {
    for (const TextStyleSpec& s : kTextStyles) {
        if (s.style == style) return s.size;
    }
    return kTextStyles[1].size;
}

ImFont* text_style_font(const AppFonts& fonts, TextStyle style) {
    for (const TextStyleSpec& s : kTextStyles) {
        if (s.style == style) return font_at(fonts, s.family, s.size);
    }
    return nullptr;
}

void heading(const AppFonts& fonts, ImU32 colour, std::string_view text) {
    const std::string caps = upper_text(text);
    ImGui::PushFont(font_at(fonts, FontFamily::Bold, kHeadingSize));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(caps.data(), caps.data() + caps.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

}  // namespace qv
