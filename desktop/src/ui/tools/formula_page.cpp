// formula-page: renders a page of typeset formulas into a PNG without a
// window, for looking at the typesetter as a user sees it.
//
//   formula-page [out.png] [procedure data directory] [--all]
//
// With --all the page instead shows every capability of the procedure data:
// its formula in the formula box (900 px wide) and its conditions, on a dark
// card and on a light one.
//
// The page shows, on a dark card and on a light one: pe_buck_ccm's equation
// as stored in the index document, a nested fraction, a root with an
// index, |x| around a fraction, a sum with limits in display and in text
// style, an integral, a 2 x 2 matrix, accents, primes, the conditions of
// pe_buck_ccm and of three capabilities of the procedure data, and one
// formula broken into lines in a narrow box.
#include "fonts.hpp"
#include "json.hpp"
#include "math.hpp"
#include "raster.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef QV_PROCEDURE_DATA_DIR
// Default procedure data directory, used when no second argument is given; a build can override it
// by defining QV_PROCEDURE_DATA_DIR. As a relative path, it is resolved against the working
// directory.
#define QV_PROCEDURE_DATA_DIR "power-electronics/data/procedures"
#endif

namespace {

using qv::JsonValue;

// Parses one of the JSON literals embedded below. A literal that fails to parse is a mistake in
// this source, so it prints the text and exits with status 2 rather than drawing a partial page.
JsonValue parse(const std::string& text) {
    auto r = qv::json_parse(text);
    if (!r.ok()) {
        std::fprintf(stderr, "bad formula literal: %s\n", text.c_str());
        std::exit(2);
    }
    return r.take();
}

// One procedure data file. The key is the file's stem, so read_capability("x") reads x.json and
// stores "x" here.
struct Capability {
    std::string key;
    JsonValue index;  // the "index" object of the procedure's data file
};

// Returns nullopt, without printing anything, when the file can't be opened, fails to parse or has
// no "index" member. Callers skip such capabilities silently.
std::optional<Capability> read_capability(const std::filesystem::path& dir, const std::string& key) {
    std::ifstream in(dir / (key + ".json"), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    auto parsed = qv::json_parse(ss.str());
    if (!parsed.ok()) return std::nullopt;
    const JsonValue doc = parsed.take();
    const JsonValue* index = qv::json_find(doc, "index");
    if (index == nullptr) return std::nullopt;
    return Capability{key, *index};
}

// The five colours of one card. The background fills the narrow box, the card fills the child
// window, the text colour is for formulas, the weak colour is for captions and keys, and the
// accent goes to condition rows.
struct Theme {
    ImU32 background, card, text, weak, accent;
};

const Theme kDark{IM_COL32(18, 17, 23, 255), IM_COL32(29, 28, 37, 255), IM_COL32(232, 230, 239, 255),
                  IM_COL32(150, 147, 165, 255), IM_COL32(255, 92, 147, 255)};
const Theme kLight{IM_COL32(245, 244, 248, 255), IM_COL32(255, 255, 255, 255), IM_COL32(29, 27, 38, 255),
                   IM_COL32(110, 107, 125, 255), IM_COL32(224, 48, 111, 255)};

// A labelled formula tree. The label is drawn as a caption above the tree.
struct Sample {
    std::string label;
    JsonValue tree;
};

void caption(const qv::AppFonts& fonts, const Theme& theme, const std::string& text) {
    qv::heading(fonts, theme.weak, text);
}

// Draws one theme's card: every sample, then the hand-built equation runs, then each capability's
// conditions, then the narrow box when narrow is not null. The pushes at the start are popped in
// reverse order at the end, so the two cards don't leak style into each other.
void draw_page(const qv::AppFonts& fonts, const Theme& theme, const std::vector<Sample>& samples,
               const std::vector<Capability>& conditions, const JsonValue* narrow) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, theme.card);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 10.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16, 16));
    // Both cards are drawn in the same window, so they need different child ids. The id is chosen
    // by the theme's address, which means only the kDark object itself gets "dark" and any other
    // theme gets "light".
    ImGui::BeginChild(&theme == &kDark ? "dark" : "light", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    for (const Sample& s : samples) {
        caption(fonts, theme, s.label);
        qv::formula_box_ui(fonts, &s.tree, {}, theme.text);
        ImGui::Spacing();
    }
    caption(fonts, theme, "Equation runs (no formula tree)");
    // Equation given as text runs, each with an integer tag, instead of a tree. The tree argument
    // is null in the call below, so formula_box_ui takes this other input path.
    const std::vector<qv::EqRun> eq{{"D = V", 0}, {"o", 2}, {"/V", 0}, {"in", 2}, {",    Δ i", 0}, {"L", 2},
                                    {" = ((V", 0}, {"in", 2}, {"-V", 0}, {"o", 2}, {")D)/(L f", 0}, {"s", 2},
                                    {"),    I", 0}, {"L,max/min", 2}, {" = I", 0}, {"o", 2}, {" ± (Δ i", 0},
                                    {"L", 2}, {")/2", 0}, {",  x", 0}, {"2", 1}};
    qv::formula_box_ui(fonts, nullptr, eq, theme.text);
    ImGui::Spacing();
    caption(fonts, theme, "Holds when");
    for (const Capability& cap : conditions) {
        const JsonValue* conds = qv::json_find(cap.index, "conditions");
        const JsonValue* cond_math = qv::json_find(cap.index, "cond_math");
        // Capabilities without a "conditions" array are skipped whole, key line included.
        if (conds == nullptr || !conds->is_array()) continue;
        ImGui::PushStyleColor(ImGuiCol_Text, theme.weak);
        ImGui::TextUnformatted(cap.key.c_str());
        ImGui::PopStyleColor();
        // cond_math is matched to conditions by index. A typeset formula is used only when the
        // entry exists, is not null and check_formula's result tests false; otherwise the row gets
        // f = null and only the condition value. For pe_buck_ccm, both of its two conditions have
        // a cond_math entry.
        for (size_t i = 0; i < conds->items.size(); ++i) {
            const JsonValue* f = nullptr;
            if (cond_math != nullptr && cond_math->is_array() && i < cond_math->items.size() &&
                !cond_math->items[i].is_null() && !qv::check_formula(cond_math->items[i])) {
                f = &cond_math->items[i];
            }
            qv::condition_row_ui(fonts, theme.text, theme.accent, f, conds->items[i]);
        }
    }
    // The nested child is 300 x 200 and filled with the page background, so the formula has to fit
    // a 300 px width inside it.
    if (narrow != nullptr) {
        ImGui::Spacing();
        caption(fonts, theme, "Broken into lines at 300 px");
        ImGui::PushStyleColor(ImGuiCol_ChildBg, theme.background);
        ImGui::BeginChild("narrow", ImVec2(300, 200), true);
        qv::formula_box_ui(fonts, narrow, {}, theme.text);
        ImGui::EndChild();
        ImGui::PopStyleColor();
    }
    ImGui::EndChild();
    // Pops the two style variables pushed at the top of this function; the narrow box's colour
    // push was already popped inside the if.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

// Every capability's formula and conditions, one under the other.
std::vector<Capability> all_capabilities(const std::filesystem::path& dir) {
    // directory_iterator gives no fixed order, so keys are sorted to keep the gallery order the
    // same between runs. A missing directory makes directory_iterator throw
    // std::filesystem::error.
    std::vector<std::string> keys;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".json") keys.push_back(entry.path().stem().string());
    }
    std::sort(keys.begin(), keys.end());
    std::vector<Capability> caps;
    for (const std::string& key : keys) {
        // Files that read_capability rejects are left out, so the gallery can be shorter than the
        // number of .json files.
        if (std::optional<Capability> cap = read_capability(dir, key)) caps.push_back(std::move(*cap));
    }
    return caps;
}

// Gallery form of a card: each capability's key, its "math" formula and its condition rows.
void draw_gallery(const qv::AppFonts& fonts, const Theme& theme, const std::vector<Capability>& caps) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, theme.card);
    ImGui::BeginChild(&theme == &kDark ? "dark gallery" : "light gallery", ImVec2(0, 0), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding);
    // Tighter vertical item spacing for the gallery only. It is pushed inside the child and popped
    // before EndChild.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 3));
    for (const Capability& cap : caps) {
        caption(fonts, theme, cap.key);
        const JsonValue* math = qv::json_find(cap.index, "math");
        // A missing or null "math" is passed as a null tree with no runs.
        qv::formula_box_ui(fonts, math != nullptr && !math->is_null() ? math : nullptr, {}, theme.text);
        const JsonValue* conds = qv::json_find(cap.index, "conditions");
        const JsonValue* cond_math = qv::json_find(cap.index, "cond_math");
        // The formula above is still drawn when the conditions are missing; only the condition
        // rows are skipped.
        if (conds == nullptr || !conds->is_array()) continue;
        for (size_t i = 0; i < conds->items.size(); ++i) {
            const JsonValue* f = nullptr;
            if (cond_math != nullptr && cond_math->is_array() && i < cond_math->items.size() &&
                !cond_math->items[i].is_null() && !qv::check_formula(cond_math->items[i])) {
                f = &cond_math->items[i];
            }
            qv::condition_row_ui(fonts, theme.text, theme.accent, f, conds->items[i]);
        }
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments are positional. --all is recognised only as the third argument, so the gallery
    // needs an output path and a directory first, for example "formula-page a.png dir --all".
    const std::string out = argc > 1 ? argv[1] : "formula-page.png";
    const std::filesystem::path data_dir = argc > 2 ? argv[2] : QV_PROCEDURE_DATA_DIR;
    const bool gallery = argc > 3 && std::string(argv[3]) == "--all";

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No ini file, so rendering leaves no settings file behind.
    io.IniFilename = nullptr;
    const qv::AppFonts fonts = qv::install_fonts(io);
    // Built after the fonts are installed, so the atlas holds their glyphs; the rasterizer samples
    // it as the only texture.
    const qv::RasterTexture atlas = qv::font_atlas_texture(*io.Fonts);
    // A fixed display size sets the image size. The gallery is 9000 px tall so that every
    // capability fits in one frame.
    io.DisplaySize = gallery ? ImVec2(1880, 9000) : ImVec2(1500, 1250);
    // Dear ImGui asserts that DeltaTime is positive in NewFrame, even for a single frame.
    io.DeltaTime = 1.0f / 60.0f;

    // pe_buck_ccm as the index document stores it.
    const JsonValue buck = parse(R"J({"math": ["g", [["i", "D"], ["o", "="], ["f", ["g", [["_", ["i", "V"], ["g", [["i", "o"]]]]]], ["g", [["_", ["i", "V"], ["g", [["i", "in"]]]]]]], ["p", ","], ["s", 1.0], ["r", "Δ"], ["_", ["i", "i"], ["g", [["i", "L"]]]], ["o", "="], ["f", ["g", [["r", "("], ["_", ["i", "V"], ["g", [["i", "in"]]]], ["o", "−"], ["_", ["i", "V"], ["g", [["i", "o"]]]], ["r", ")"], ["i", "D"]]], ["g", [["i", "L"], ["_", ["i", "f"], ["g", [["i", "s"]]]]]]], ["p", ","], ["s", 1.0], ["_", ["i", "I"], ["g", [["i", "L"], ["p", ","], ["r", "max/min"]]]], ["o", "="], ["_", ["i", "I"], ["g", [["i", "o"]]]], ["o", "±"], ["f", ["g", [["r", "Δ"], ["_", ["i", "i"], ["g", [["i", "L"]]]]]], ["g", [["n", "2"]]]]]],
        "conditions": ["0 < Vout < Vin", "continuous conduction (IL_min > 0)"],
        "cond_math": [["g", [["n", "0"], ["o", "<"], ["i", "Vout"], ["o", "<"], ["_", ["i", "V"], ["g", [["i", "in"]]]]]],
                      ["g", [["t", "continuous conduction ("], ["_", ["i", "IL"], ["g", [["i", "min"]]]], ["o", ">"], ["n", "0"], ["t", ")"]]]]})J");
    std::vector<Sample> samples;
    // Dereferenced without a check, which relies on the literal above containing "math".
    samples.push_back({"pe_buck_ccm", *qv::json_find(buck, "math")});
    samples.push_back({"Nested fraction", parse(R"J(["g", [["i", "x"], ["o", "="], ["f", ["g", [["n", "1"]]], ["g", [["n", "1"], ["o", "+"], ["f", ["g", [["n", "1"]]], ["g", [["n", "1"], ["o", "+"], ["i", "y"]]]]]]]]])J")});
    samples.push_back({"Root with an index", parse(R"J(["g", [["_", ["i", "V"], ["g", [["r", "rms"]]]], ["o", "="], ["q", ["g", [["f", ["g", [["n", "1"]]], ["g", [["i", "T"]]]], ["L", "∫", ["g", [["n", "0"]]], ["g", [["i", "T"]]]], ["^", ["i", "v"], ["g", [["n", "2"]]]], ["r", "d"], ["i", "t"]]]], ["p", ","], ["s", 1.0], ["i", "r"], ["o", "="], ["q", ["g", [["^", ["i", "x"], ["g", [["n", "2"]]]], ["o", "+"], ["^", ["i", "y"], ["g", [["n", "2"]]]]]], ["g", [["n", "3"]]]]]])J")});
    samples.push_back({"|x| around a fraction", parse(R"J(["g", [["d", "|", "|", ["g", [["f", ["g", [["i", "a"], ["o", "−"], ["i", "b"]]], ["g", [["i", "c"]]]]]]], ["o", "≤"], ["n", "1"], ["p", ","], ["s", 1.0], ["d", "|", "|", ["g", [["i", "x"]]]], ["p", ","], ["s", 1.0], ["d", "(", ")", ["g", [["f", ["g", [["i", "π"]]], ["g", [["n", "2"]]]]]]], ["p", ","], ["s", 1.0], ["d", "{", "]", ["g", [["f", ["g", [["n", "1"]]], ["g", [["n", "2"]]]]]]]]])J")});
    samples.push_back({"Sum with limits, integral", parse(R"J(["g", [["i", "THD"], ["o", "="], ["f", ["g", [["q", ["g", [["L", "∑", ["g", [["i", "h"], ["o", "="], ["n", "2"]]], ["g", [["n", "∞"]]]], ["^_", ["i", "I"], ["g", [["i", "h"]]], ["g", [["n", "2"]]]]]]]]], ["g", [["_", ["i", "I"], ["g", [["n", "1"]]]]]]], ["p", ","], ["s", 1.0], ["_", ["L", "∑", null, null], ["i", "k"]], ["i", "a"], ["p", ","], ["s", 1.0], ["L", "max", ["g", [["i", "x"]]], null], ["i", "f"], ["p", ","], ["s", 1.0], ["i", "Q"], ["o", "="], ["L", "∫", ["g", [["n", "0"]]], ["g", [["i", "T"]]]], ["i", "i"], ["r", "d"], ["i", "t"]]])J")});
    samples.push_back({"2 × 2 matrix, accents, primes", parse(R"J(["g", [["i", "A"], ["o", "="], ["m", [[["i", "a"], ["i", "b"]], [["i", "c"], ["i", "d"]]], "(", ")"], ["p", ","], ["s", 1.0], ["m", [[["n", "1"], ["n", "0"]], [["n", "0"], ["f", ["g", [["n", "1"]]], ["g", [["n", "2"]]]]]], "[", "]"], ["p", ","], ["s", 1.0], ["a", "hat", ["i", "x"]], ["p", ","], ["a", "bar", ["i", "V"]], ["p", ","], ["a", "vec", ["i", "E"]], ["p", ","], ["a", "dot", ["i", "q"]], ["p", ","], ["a", "ddot", ["i", "x"]], ["p", ","], ["a", "ring", ["i", "A"]], ["p", ","], ["a", "tilde", ["i", "n"]], ["p", ","], ["s", 1.0], ["^", ["i", "D"], ["g", [["r", "′"], ["g", [["n", "2"]]]]]], ["p", ","], ["^", ["i", "f"], ["r", "″"]], ["p", ","], ["i", "x"], ["r", "cos"], ["i", "y"], ["p", ","], ["^_", ["k", "B"], ["i", "i"], ["n", "2"]]]])J")});

    // The buck literal has "conditions" and "cond_math" at the top level, so the whole document
    // serves as its index object.
    std::vector<Capability> conditions{{"pe_buck_ccm", buck}};
    // Capabilities missing from the data directory are skipped, so the page shows between one and
    // four condition groups.
    for (const char* key : {"pe_ac_voltage_controller", "pe_hold_up_capacitor", "pe_thd_from_harmonics"}) {
        std::optional<Capability> cap = read_capability(data_dir, key);
        if (cap) conditions.push_back(std::move(*cap));
    }

    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // The colour only needs to be set while Begin runs, so it is popped right after.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kDark.background);
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleColor();
    // The narrow box shows the first sample, pe_buck_ccm's long equation, so it is the formula
    // that gets broken into lines.
    const JsonValue* narrow = &samples.front().tree;
    if (ImGui::BeginTable("themes", 2)) {
        // Capabilities are read once, outside the theme loop, so both columns draw the same list.
        const std::vector<Capability> caps = gallery ? all_capabilities(data_dir) : std::vector<Capability>{};
        // The same content is drawn twice, in the table's two columns: dark on the left and light
        // on the right.
        for (const Theme* theme : {&kDark, &kLight}) {
            ImGui::TableNextColumn();
            if (gallery) {
                draw_gallery(fonts, *theme, caps);
            } else {
                draw_page(fonts, *theme, samples, conditions, narrow);
            }
        }
        ImGui::EndTable();
    }
    ImGui::End();
    ImGui::Render();

    // The draw data of the single rendered frame is rasterized with the font atlas as the only
    // texture and mid-grey as the last argument. This must happen before DestroyContext, which
    // releases the draw data.
    const qv::RgbaImage image = qv::rasterize_draw_data(*ImGui::GetDrawData(), {&atlas, 1}, IM_COL32(128, 128, 128, 255));
    ImGui::DestroyContext();
    // A failed write exits with status 1, apart from the status 2 used for a bad literal.
    if (!qv::write_png(out, image)) {
        std::fprintf(stderr, "formula-page: cannot write %s\n", out.c_str());
        return 1;
    }
    // Prints the output path and the pixel size of the image written.
    std::printf("%s: %d x %d\n", out.c_str(), image.width, image.height);
    return 0;
}
