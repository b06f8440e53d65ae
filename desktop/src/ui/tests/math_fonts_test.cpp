// The typesetter with the real fonts in a windowless ImGui context: the
// installed fonts, every formula tree of the procedure data, the widgets in a
// frame, and the software rasteriser.
#include "font_data.hpp"
#include "fonts.hpp"
#include "math.hpp"
#include "num.hpp"
#include "raster.hpp"
#include "utf8.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv {
namespace {

// Throws on bad JSON so a broken literal in a test cannot reach the typesetter.
JsonValue parse(std::string_view text) {
    auto r = json_parse(text);
    if (!r.ok()) throw std::runtime_error("bad JSON in test: " + std::string(text));
    return r.take();
}

// One ImGui context and one font install serve the whole suite, so the atlas is built only once.
// The context is global in ImGui, so SetUp selects it again before each test.
class MathFonts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // With no ini file name, ImGui neither reads nor writes window settings during the tests.
        io.IniFilename = nullptr;
        fonts_ = new AppFonts(install_fonts(io));
        atlas_ = font_atlas_texture(*io.Fonts);
        // ImGui's NewFrame asserts a display size and a positive delta time, so both are set
        // before any test opens a frame.
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60.0f;
    }
    static void TearDownTestSuite() {
        // The fonts are freed before the context that holds their atlas is destroyed.
        delete fonts_;
        ImGui::DestroyContext(context_);
    }
    void SetUp() override { ImGui::SetCurrentContext(context_); }

    static ImGuiContext* context_;
    static AppFonts* fonts_;
    // The rasterised font atlas, read by the software rasteriser when it draws text.
    static RasterTexture atlas_;
};
ImGuiContext* MathFonts::context_ = nullptr;
AppFonts* MathFonts::fonts_ = nullptr;
RasterTexture MathFonts::atlas_;

TEST_F(MathFonts, InstallsFamiliesAtTheirSizes) {
    const AppFonts& f = *fonts_;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    EXPECT_TRUE(atlas.IsBuilt());
    // Text styles and the heading are baked at exactly their sizes.
    for (const TextStyleSpec& s : kTextStyles) {
        ImFont* font = text_style_font(f, s.style);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->FontSize, s.size);
    }
    EXPECT_EQ(font_at(f, FontFamily::Bold, kHeadingSize)->FontSize, kHeadingSize);
    EXPECT_EQ(ImGui::GetIO().FontDefault, text_style_font(f, TextStyle::Body));
    // Formula faces come from one large bake; so does prose at an unbaked size.
    EXPECT_EQ(f.math->FontSize, kMathBakeSize);
    EXPECT_EQ(font_at(f, FontFamily::MathIt, 15.5f), f.math_it);
    EXPECT_EQ(font_at(f, FontFamily::Proportional, 20.0f), f.prose);

    // The atlas reads the embedded bytes in place.
    for (const ImFontConfig& cfg : atlas.ConfigData) {
        // The atlas must not free these bytes, since they point into the embedded font arrays.
        EXPECT_FALSE(cfg.FontDataOwnedByAtlas);
        bool embedded = false;
        for (size_t i = 0; i < kFontFaceCount; ++i) {
            // A config counts as embedded when its data pointer equals the start of one of the
            // embedded faces, compared by address.
            embedded = embedded || cfg.FontData == font_face_bytes(static_cast<FontFace>(i)).data();
        }
        EXPECT_TRUE(embedded) << cfg.Name;
    }
    EXPECT_EQ(font_face_bytes(FontFace::Serif).subspan(0, 4)[0], 0);  // TrueType: 00 01 00 00
    EXPECT_EQ(font_face_bytes(FontFace::Serif)[1], 1);

    // Glyphs of formulas and of the interface, including those only the
    // fallback face has (∮ is not in DejaVu Serif).
    for (char32_t c : std::u32string_view(U"xΔαβθπτωϕ∑−∥≤≥±′″‴⌈⌉⌊⌋⟨⟩‖∫∬∮∏√∂ℓ⇐∘×·")) {
        // FindGlyphNoFallback gives null for a missing glyph, so a substituted fallback character
        // cannot pass as present.
        EXPECT_NE(f.math->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << static_cast<uint32_t>(c);
        EXPECT_NE(f.math_it->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << static_cast<uint32_t>(c);
        EXPECT_NE(f.math_bf->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << static_cast<uint32_t>(c);
    }
    for (char32_t c : std::u32string_view(U"•☀☾µΩ°−≤")) {
        EXPECT_NE(text_style_font(f, TextStyle::Button)->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << static_cast<uint32_t>(c);
    }
    // The family's own face comes first: italic, bold and upright x differ.
    const float upright = f.math->FindGlyph('x')->AdvanceX;
    // If the faces were merged in another order, bold or prose x would take the upright glyph and
    // these advances would be equal.
    EXPECT_NE(f.math_bf->FindGlyph('x')->AdvanceX, upright);
    EXPECT_NE(f.prose->FindGlyph('x')->AdvanceX, upright);
}

TEST_F(MathFonts, TypesetFormulaAnswers) {
    const qv::MathFonts metrics = math_fonts(*fonts_);
    const TypesetResult empty = typeset_formula(metrics, parse(R"(["g", []])"), 21.0f);
    EXPECT_FALSE(empty.size.has_value());
    // An empty group measures 0 x 0+0 and is refused with its size in the message, rather than
    // returned as a zero box.
    EXPECT_EQ(empty.error, "empty or not finite: 0 x 0+0");
    EXPECT_EQ(typeset_formula(metrics, parse("[]"), 21.0f).error, "not a node: []");
    // A one-em negative space at size 21 gives width -21, which is refused as well.
    EXPECT_EQ(typeset_formula(metrics, parse(R"(["g", [["s", -1.0]]])"), 21.0f).error,
              "empty or not finite: -21 x 0+0");

    const TypesetResult x = typeset_formula(metrics, parse(R"(["i", "x"])"), 21.0f);
    ASSERT_TRUE(x.size.has_value());
    EXPECT_GT(x.size->width, 5.0f);
    // At size 21 these are 11.34 and 0.42 points.
    EXPECT_FLOAT_EQ(x.size->ascent, 0.54f * 21.0f);
    EXPECT_FLOAT_EQ(x.size->descent, 0.02f * 21.0f);

    EXPECT_EQ(f32_plain_text(12.5f), "12.5");
    EXPECT_EQ(f32_plain_text(0.1f), "0.1");
    // Numbers are written without an exponent, in their shortest form: 0.1 stays 0.1, 1e20 is
    // written out in full, and negative zero keeps its sign.
    EXPECT_EQ(f32_plain_text(1e20f), "100000000000000000000");
    EXPECT_EQ(f32_plain_text(NAN), "NaN");
    EXPECT_EQ(f32_plain_text(-INFINITY), "-inf");
    EXPECT_EQ(f32_plain_text(-0.0f), "-0");
    EXPECT_EQ(f32_plain_text(-1.5e-7f), "-0.00000015");
    EXPECT_EQ(f32_plain_text(21.0f), "21");
}

// The slanted italic f reaches out of its advance box on both sides; D, and
// upright digits and commas, stay inside theirs (to within the bake's pixel).
TEST_F(MathFonts, InkOverhangOfTheOuterGlyphs) {
    const qv::MathFonts metrics = math_fonts(*fonts_);
    auto overhang = [&](MathFace face, std::string_view text) {
        const MathOverhang o = metrics.overhang(metrics.self, face, 21.0f, text);
        // Dividing by the size turns the overhang into ems, so it can be compared with the em
        // bounds below.
        return MathOverhang{o.left / 21.0f, o.right / 21.0f};  // in ems
    };
    // One pixel of the large bake expressed in ems, with a little slack for rounding.
    constexpr float kPixel = 1.0f / kMathBakeSize + 1e-6f;
    EXPECT_GT(overhang(MathFace::MathIt, "f").right, 0.1f);
    EXPECT_GT(overhang(MathFace::MathIt, "f").left, 0.03f);
    EXPECT_GT(overhang(MathFace::MathIt, "Df").right, 0.1f);
    EXPECT_LT(overhang(MathFace::MathIt, "Df").left, kPixel);
    EXPECT_LT(overhang(MathFace::MathIt, "fD").right, kPixel);
    EXPECT_GT(overhang(MathFace::MathIt, "fD").left, 0.03f);
    EXPECT_EQ(overhang(MathFace::Math, "2").left, 0.0f);
    EXPECT_EQ(overhang(MathFace::Math, "2").right, 0.0f);
    EXPECT_EQ(overhang(MathFace::Math, ",").right, 0.0f);
    // Empty text has no ink, so both sides are zero.
    EXPECT_EQ(overhang(MathFace::MathIt, "").right, 0.0f);
}

// Every "math" tree and every non-null "cond_math" entry of the procedure
// data passes the check and typesets to a finite, non-empty box.
TEST_F(MathFonts, EveryFormulaOfTheDataTypesets) {
    const qv::MathFonts metrics = math_fonts(*fonts_);
    size_t maths = 0;
    size_t conditions = 0;
    // The data directory is a build-time macro. Files that are not JSON, and documents without an
    // "index", are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(QV_PROCEDURE_DATA_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto doc = json_parse(text.str());
        ASSERT_TRUE(doc.ok()) << entry.path();
        const JsonValue data = doc.take();
        const JsonValue* index = json_find(data, "index");
        if (index == nullptr) continue;
        const std::string key = entry.path().stem().string();
        // Each tree must both pass the check and lay out to a positive, finite size. Formulas are
        // set at 21 points and conditions at 15.5.
        auto expect_typesets = [&](const JsonValue& tree, float size, const std::string& what) {
            const std::optional<std::string> fault = check_formula(tree);
            EXPECT_FALSE(fault.has_value()) << what << ": " << fault.value_or("");
            const TypesetResult r = typeset_formula(metrics, tree, size);
            // A fatal assertion inside the lambda returns only from the lambda, so the loop moves
            // on to the next file.
            ASSERT_TRUE(r.size.has_value()) << what << ": " << r.error;
            EXPECT_GT(r.size->width, 0.0f) << what;
            EXPECT_TRUE(std::isfinite(r.size->width) && std::isfinite(r.size->ascent) &&
                        std::isfinite(r.size->descent))
                << what;
        };
        const JsonValue* math = json_find(*index, "math");
        if (math != nullptr && !math->is_null()) {
            expect_typesets(*math, 21.0f, key);
            ++maths;
        }
        const JsonValue* cond_math = json_find(*index, "cond_math");
        if (cond_math != nullptr && cond_math->is_array()) {
            for (const JsonValue& c : cond_math->items) {
                if (c.is_null()) continue;
                expect_typesets(c, 15.5f, key + " (condition)");
                ++conditions;
            }
        }
    }
    // Requiring at least one formula keeps an empty or wrong directory from passing with nothing
    // checked.
    EXPECT_GT(maths, 0u);
    std::printf("typeset %zu formulas and %zu conditions\n", maths, conditions);
}

// Three equations joined by a comma and a one-em space. Those spaces are where the formula box may
// break.
const char* const kBuck =
    R"J(["g", [["i", "D"], ["o", "="], ["f", ["g", [["_", ["i", "V"], ["g", [["i", "o"]]]]]], ["g", [["_", ["i", "V"], ["g", [["i", "in"]]]]]]], ["p", ","], ["s", 1.0], ["r", "Δ"], ["_", ["i", "i"], ["g", [["i", "L"]]]], ["o", "="], ["f", ["g", [["r", "("], ["_", ["i", "V"], ["g", [["i", "in"]]]], ["o", "−"], ["_", ["i", "V"], ["g", [["i", "o"]]]], ["r", ")"], ["i", "D"]]], ["g", [["i", "L"], ["_", ["i", "f"], ["g", [["i", "s"]]]]]]], ["p", ","], ["s", 1.0], ["_", ["i", "I"], ["g", [["i", "L"]]]], ["o", "="], ["_", ["i", "I"], ["g", [["i", "o"]]]], ["o", "±"], ["f", ["g", [["r", "Δ"], ["_", ["i", "i"], ["g", [["i", "L"]]]]]], ["g", [["n", "2"]]]]]])J";

// Height the formula box takes in a window of the given inner width.
float formula_box_height(const AppFonts& fonts, const JsonValue& tree, float width) {
    // A complete frame from NewFrame to Render, so the box is measured as it would be on screen.
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    // The outer width adds the 8 points of padding on each side, leaving exactly the requested
    // inner width.
    ImGui::SetNextWindowSize(ImVec2(width + 16.0f, 600.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    // Zero item spacing makes the cursor's advance equal to the box's own height.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::Begin("box", nullptr, ImGuiWindowFlags_NoDecoration);
    const float y0 = ImGui::GetCursorPosY();
    formula_box_ui(fonts, &tree, {}, IM_COL32_WHITE);
    const float h = ImGui::GetCursorPosY() - y0;
    ImGui::End();
    // Two pops match the two style pushes above.
    ImGui::PopStyleVar(2);
    ImGui::Render();
    return h;
}

TEST_F(MathFonts, FormulaBoxBreaksAtWideSpacesOnly) {
    const JsonValue buck = parse(kBuck);
    const MathBox whole = layout_with_fonts(*fonts_, buck, 21.0f, IM_COL32_WHITE);
    const float one_line = formula_box_height(*fonts_, buck, 700.0f);
    EXPECT_NEAR(one_line, whole.ascent + whole.descent + 4.0f, 1.0f);  // ImGui floors the cursor
    // Three equations, each alone on its line.
    const float three_lines = formula_box_height(*fonts_, buck, 200.0f);
    // At 200 points each equation needs its own line, so the height is well over twice that of one
    // line.
    EXPECT_GT(three_lines, 2.5f * one_line);
    // Half-em spaces never break: the line is scaled down instead.
    const JsonValue half = parse(R"J(["g", [["i", "a"], ["o", "="], ["i", "bbbbbbbbbbbbbbbbbbbb"], ["s", 0.5], ["i", "ccccccccccccccccccccc"]]])J");
    const MathBox half_box = layout_with_fonts(*fonts_, half, 21.0f, IM_COL32_WHITE);
    // At 80 % of the natural width a half-em space cannot break, so the line must shrink. Its
    // height is expected to fall between 0.7 and 1.0 of the unscaled box.
    const float scaled = formula_box_height(*fonts_, half, half_box.width * 0.8f);
    EXPECT_LT(scaled, half_box.ascent + half_box.descent + 4.0f);
    EXPECT_GT(scaled, 0.7f * (half_box.ascent + half_box.descent));
}

TEST_F(MathFonts, WidgetsPaintIntoTheFrame) {
    const JsonValue buck = parse(kBuck);
    const JsonValue cond = parse(R"J(["g", [["n", "0"], ["o", "<"], ["i", "Vout"], ["o", "<"], ["_", ["i", "V"], ["g", [["i", "in"]]]]]])J");
    const JsonValue text = json_string("resistive load");
    const JsonValue other = parse(R"J({"a": 1})J");
    // Plain text runs with style codes. formula_box_ui draws these when the tree is refused.
    const std::vector<EqRun> eq{{"D = V", 0}, {"o", 2}, {"/V", 0}, {"in", 2}, {"x", 1}};

    // Two frames: a window's first frame only measures its contents.
    for (int frame = 0; frame < 2; ++frame) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 600));
        ImGui::Begin("widgets", nullptr, ImGuiWindowFlags_NoDecoration);
        heading(*fonts_, IM_COL32_WHITE, "Holds when");
        // The vertex count before the formula, so only the formula's own vertices are counted.
        const int v0 = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        formula_box_ui(*fonts_, &buck, eq, IM_COL32_WHITE);
        // About 4 vertices per glyph, rules and strokes.
        EXPECT_GT(ImGui::GetWindowDrawList()->VtxBuffer.Size - v0, 4 * 30);
        const float before_fallback = ImGui::GetCursorPosY();
        const JsonValue refused = parse(R"J(["g", [["x"]]])J");
        formula_box_ui(*fonts_, &refused, eq, IM_COL32_WHITE);  // falls back to the runs
        // The advance is checked only on the second frame, once the window has measured its
        // contents.
        if (frame == 1) {
            EXPECT_GT(ImGui::GetCursorPosY(), before_fallback + 19.0f);
        }
        // One condition row each for a formula with text, text alone, and a value that is neither
        // formula nor string; all three must draw without failing.
        condition_row_ui(*fonts_, IM_COL32_WHITE, IM_COL32(255, 92, 147, 255), &cond, text);
        condition_row_ui(*fonts_, IM_COL32_WHITE, IM_COL32(255, 92, 147, 255), nullptr, text);
        condition_row_ui(*fonts_, IM_COL32_WHITE, IM_COL32(255, 92, 147, 255), nullptr, other);
        ImGui::End();
        ImGui::Render();
    }
    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    EXPECT_GT(data->TotalVtxCount, 300);

    // A box painted at an origin: a rule lands where its corners say; a
    // stroke of width 0 draws nothing.
    ImDrawList list(ImGui::GetDrawListSharedData());
    // A draw list made outside a frame must be reset before commands are pushed into it.
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    MathBox box;
    box.items.emplace_back(MathPolyline{{ImVec2(0, 0), ImVec2(10, 0)}, 0.0f});
    paint_formula(list, ImVec2(5, 7), box.items, IM_COL32_WHITE);
    // A zero-width polyline adds no vertices at all.
    EXPECT_EQ(list.VtxBuffer.Size, 0);
    box.items.emplace_back(MathRule{ImVec2(1, 2), ImVec2(3, 4)});
    paint_formula(list, ImVec2(5, 7), box.items, IM_COL32_WHITE);
    ASSERT_EQ(list.VtxBuffer.Size, 4);
    EXPECT_EQ(list.VtxBuffer[0].pos.x, 6.0f);
    EXPECT_EQ(list.VtxBuffer[0].pos.y, 9.0f);
    // The rule's corners are offset by the origin: (1,2)+(5,7) = (6,9) and (3,4)+(5,7) = (8,11).
    // Vertex 2 is the opposite corner in ImGui's rectangle order.
    EXPECT_EQ(list.VtxBuffer[2].pos.x, 8.0f);
}

TEST_F(MathFonts, HeadingTextInCapitals) {
    EXPECT_EQ(upper_text("Holds when"), "HOLDS WHEN");
    // Uppercasing follows full Unicode mappings: ß becomes SS, and the micro sign becomes Greek
    // capital mu.
    EXPECT_EQ(upper_text("straße µ"), "STRASSE Μ");
    // Characters with no capital form, such as ·, × and digits, are left unchanged.
    EXPECT_EQ(upper_text("é · 2 × 2"), "É · 2 × 2");
}

TEST_F(MathFonts, RasteriserDrawsTheFrame) {
    ImGui::NewFrame();
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    fg->AddRectFilled(ImVec2(10, 10), ImVec2(30, 20), IM_COL32(255, 0, 0, 255));
    fg->AddRectFilled(ImVec2(20, 10), ImVec2(40, 20), IM_COL32(0, 0, 255, 128));
    fg->AddText(fonts_->math, 40.0f, ImVec2(100, 100), IM_COL32_WHITE, "x");
    ImGui::Render();
    // A one-texture span with the atlas, drawn over opaque black.
    const RgbaImage img = rasterize_draw_data(*ImGui::GetDrawData(), {&atlas_, 1}, IM_COL32(0, 0, 0, 255));
    ASSERT_EQ(img.width, 800);
    ASSERT_EQ(img.height, 600);
    auto px = [&](int x, int y) {
        // Pixels are RGBA bytes, row by row, 800 to a row.
        const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * 800 + static_cast<size_t>(x)) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(12, 12), (std::array<int, 4>{255, 0, 0, 255}));
    // Blue at alpha 128 over red leaves 255 x (1 - 128/255) = 127 red and adds 128 blue. Alpha
    // stays opaque.
    EXPECT_EQ(px(25, 15), (std::array<int, 4>{127, 0, 128, 255}));  // half blue over red
    EXPECT_EQ(px(35, 15), (std::array<int, 4>{0, 0, 128, 255}));
    EXPECT_EQ(px(5, 5), (std::array<int, 4>{0, 0, 0, 255}));
    int lit = 0;
    for (int y = 100; y < 140; ++y) {
        for (int x = 100; x < 130; ++x) lit += px(x, y)[0] > 128 ? 1 : 0;
    }
    // An x at 40 points must light more than 40 pixels of the 30 x 40 area where it is drawn.
    EXPECT_GT(lit, 40);
}

}  // namespace
}  // namespace qv
