// The panels' contents: the top bar, the search panel with its hits and
// the model tree, the central column with the ask failure card, and the
// reading card of a page opened from a question.
#include "app_views.hpp"

#include "app_layout.hpp"
#include "app_widgets.hpp"
#include "catalogue.hpp"
#include "utf8.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace qv::desktop {

namespace {

// The most hits asked of search_model each frame; the list and the arrow-key selection never go
// past it.
constexpr uint64_t kSearchLimit = 60;
// Space between the links of a wrapping row, so that long titles stay apart.
constexpr float kLinkGap = 18.0f;

// A hit matches a capability only when both the model id and the key agree; equal keys under two
// models are different capabilities.
bool same_capability(const CapabilityHit& hit, std::string_view model_id, std::string_view key) {
    return hit.model_id == model_id && hit.key == key;
}

// A page with a catalogue entry is named by the entry's id, otherwise by its form's model id; the
// result is copied into an owned string.
std::string page_model_id(const CapabilityPage& page) {
    return std::string(page.entry ? std::string_view(page.entry->id) : page.form.model_id);
}

// One hit: its name, and below it the model and topic; the whole row reacts.
bool hit_row_ui(const App& app, const CapabilityHit& hit, bool selected, const Palette& palette) {
    // Height is measured before the button is submitted. For example, if the name wraps to 17
    // points and the small line to 14, the row is 5 + 17 + 2 + 14 + 5 = 43 points high.
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImFont* small = text_style_font(app.fonts, TextStyle::Small);
    // Both lines wrap inside the row's margins of 8 points.
    const float wrap = std::max(width - 16.0f, 1.0f);
    const std::string where = hit.model_display + " \u00B7 " + hit.topic;
    const float name_height = ImGui::CalcTextSize(hit.name.c_str(), nullptr, false, wrap).y;
    ImGui::PushFont(small);
    const float where_height = ImGui::CalcTextSize(where.c_str(), nullptr, false, wrap).y;
    ImGui::PopFont();
    const float height = 5.0f + name_height + 2.0f + where_height + 5.0f;
    // One invisible button covers the whole row, so a click anywhere on it counts, and the
    // IsItemHovered below refers to it. Drawing goes straight to the draw list and adds no items.
    const bool clicked = ImGui::InvisibleButton("##hit", ImVec2(std::max(width, 1.0f), height));
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 end(start.x + width, start.y + height);
    if (selected) {
        // The fill is premultiplied; the painter blends straight alpha, so
        // it is drawn as the accent with the fill's alpha.
        const ImU32 alpha = highlight_fill(palette.accent, app.dark_mode) & IM_COL32_A_MASK;
        // Keeps the accent's RGB bits and replaces only its alpha with the highlight fill's alpha.
        list->AddRectFilled(start, end, (palette.accent & ~IM_COL32_A_MASK) | alpha, 6.0f);
    } else if (ImGui::IsItemHovered()) {
        // Hovered rows take the border colour at alpha 0x80, about half opacity, and the same
        // rounding as the selected fill.
        list->AddRectFilled(start, end, (palette.border & 0x00FFFFFFu) | 0x80000000u, 6.0f);
    }
    list->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(start.x + 8.0f, start.y + 5.0f), palette.text,
                  hit.name.c_str(), nullptr, wrap);
    list->AddText(small, small->FontSize, ImVec2(start.x + 8.0f, start.y + 5.0f + name_height + 2.0f),
                  palette.weak_text, where.c_str(), nullptr, wrap);
    return clicked;
}

// "Your question: {}" in italics and the weak colour.
void your_question_ui(const App& app, const Palette& palette) {
    // Only leading Unicode spaces are trimmed from the question; trailing ones are kept.
    font_text(app.fonts, FontFamily::MathIt, text_style_size(TextStyle::Body), palette.weak_text,
              "Your question: " + std::string(trim_leading_unicode_space(app.ask_text)));
}

// A chosen link is only recorded inside the loop and acted on after end_card. Resetting
// ask_failure destroys the closest list being iterated, and opening a page changes the view, so
// both wait until the card is closed.
void ask_failure_ui(App& app, const Palette& palette, float width) {
    std::optional<CapabilityRef> chosen;
    CardScope card = begin_card(width);
    font_text(app.fonts, FontFamily::Bold, text_style_size(TextStyle::Body), palette.text, "Not read");
    your_question_ui(app, palette);
    wrapped_in(palette.bad, app.ask_failure->message);
    if (!app.ask_failure->closest.empty()) {
        text_in(palette.weak_text, "Closest capabilities:");
        for (const CapabilityHit& hit : app.ask_failure->closest) {
            // Each link is scoped by its key, so links with equal text still get distinct IDs.
            ImGui::PushID(hit.key.c_str());
            if (flow_link(hit.name + " (" + hit.model_display + ")", palette.accent, kLinkGap))
                chosen = CapabilityRef{hit.model_id, hit.key};
            ImGui::PopID();
        }
    }
    end_card(card, palette);
    if (chosen) {
        app.ask_failure.reset();
        open_capability(app, chosen->first, chosen->second, true);
    }
}

}  // namespace

// Falls back to the bare hint when the model has no kHintCapability or its question is empty.
std::string ask_hint(const ModelData& data) {
    const auto cap = data.caps.find(std::string(kHintCapability));
    if (cap == data.caps.end() || cap->second.question.empty()) return "Ask in words";
    return "Ask in words, e.g. " + cap->second.question;
}

void top_bar_ui(App& app, const Palette& palette) {
    // The brand is an invisible button as tall as a frame, so it lines up with the ask field. Its
    // text is centred vertically: for text 23 high in a 26 row, the offset is 1.5.
    ImGui::PushFont(font_at(app.fonts, FontFamily::Bold, 19.0f));
    const ImVec2 brand = ImGui::CalcTextSize("Quorvel");
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float row_height = ImGui::GetFrameHeight();
    const bool home = ImGui::InvisibleButton("##brand", ImVec2(brand.x, std::max(brand.y, row_height)));
    ImGui::GetWindowDrawList()->AddText(ImVec2(pos.x, pos.y + (std::max(brand.y, row_height) - brand.y) / 2),
                                        palette.accent, "Quorvel");
    ImGui::PopFont();
    // The tooltip checks the brand button; AddText submits no item.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Home");
    if (home) {
        // Home clears the view and any reading, and scrolls the central column to the top.
        app.view = HomeView{};
        app.ask_reading.reset();
        app.scroll_to_top = true;
    }
    ImGui::SameLine(0.0f, 10.0f);
    const float avail = ImGui::GetContentRegionAvail().x;
    // Field width is the available width minus 190, floored at 160, then minus 70. For 800
    // available that is 540; for 300 available it is 160 − 70 = 90.
    ImGui::SetNextItemWidth(std::max(avail - 190.0f, 160.0f) - 70.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, ImGui::GetStyle().FramePadding.y));
    // Static, so the hint is built once from model 0 on the first frame and never recomputed.
    static const std::string hint = ask_hint(model_data(0));
    ImGui::InputTextWithHint("##ask", hint.c_str(), &app.ask_text);
    ImGui::PopStyleVar();
    // Enter counts only in the frame the field lets go of focus, since Enter ends the editing
    // inside it.
    const bool ask_enter = ImGui::IsItemDeactivated() && enter_pressed();
    ImGui::SameLine();
    // The Ask button is disabled when the text is empty or only spaces, the same test the trimmed
    // question uses.
    const bool can_ask = !trim_leading_unicode_space(app.ask_text).empty();
    ImGui::BeginDisabled(!can_ask);
    const bool ask_clicked = ImGui::Button("Ask");
    ImGui::EndDisabled();
    if (ask_clicked || ask_enter) {
        ask_action(app);
        // The answer (a page or the failure card) is shown from its top.
        if (app.ask_failure || app.ask_reading) app.scroll_to_top = true;
    }

    // The theme switch and About at the right end.
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* label = theme_button_label(app.dark_mode);
    // Room for two buttons: each label plus padding on both sides (4 × padding in all) and one
    // item spacing between them.
    const float right_width = ImGui::CalcTextSize(label).x + ImGui::CalcTextSize("About").x +
                              4 * style.FramePadding.x + style.ItemSpacing.x;
    // Aims at the right edge but never left of the cursor, so on a narrow bar the buttons follow
    // the field instead of overlapping it.
    ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - right_width, ImGui::GetCursorPosX()));
    theme_switch_ui(app);
}

void search_panel_ui(App& app, const Palette& palette) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, ImGui::GetStyle().FramePadding.y));
    ImGui::SetNextItemWidth(-1.0f);
    // A focus request is honoured once and then cleared.
    if (app.focus_search) {
        ImGui::SetKeyboardFocusHere();
        app.focus_search = false;
    }
    const bool changed = ImGui::InputTextWithHint("##search", "Search this model  (Ctrl+K)", &app.search_text);
    ImGui::PopStyleVar();
    // A new query moves the selection to the first hit and asks the list to scroll to it.
    if (changed) {
        app.search_selected = 0;
        app.search_scroll_to_selected = true;
    }
    // Focused at the frame's start: still active, or let go in this frame
    // (Esc and Enter end the editing inside the field).
    const bool search_focused = ImGui::IsItemActive() || ImGui::IsItemDeactivated();
    const bool search_enter = ImGui::IsItemDeactivated() && enter_pressed();
    // Searched every frame from the current text. Esc below clears the text only after this, so
    // the old hits still show for this frame.
    std::vector<CapabilityHit> hits = search_model(app.search_text, kSearchLimit);
    if (search_focused) {
        // Down stops at the last hit. With 3 hits and index 2 selected, 2 + 1 < 3 fails, so the
        // selection stays.
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow)) && app.search_selected + 1 < hits.size()) {
            ++app.search_selected;
            app.search_scroll_to_selected = true;
        }
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)) && app.search_selected > 0) {
            --app.search_selected;
            app.search_scroll_to_selected = true;
        }
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) app.search_text.clear();
    }
    std::optional<CapabilityRef> open;
    bool from_tree = false;
    // With no hits, or a selection left past the end, Enter opens nothing.
    if (search_enter && app.search_selected < hits.size()) {
        open = CapabilityRef{hits[app.search_selected].model_id, hits[app.search_selected].key};
    }
    space(6.0f);
    ImGui::BeginChild("##hits");
    // A query of only spaces shows the model tree instead of hits.
    if (trim_leading_unicode_space(app.search_text).empty()) {
        const CapabilityPage* page = current_page(app);
        TreeRequest request;
        // The tree's current mark always uses the built-in model id with the page's key.
        if (page) request.current = CapabilityRef{kBuiltinModelId, page->key};
        // A reveal request is moved out and cleared, so it is used in one frame only.
        request.reveal = std::move(app.reveal_capability);
        app.reveal_capability.reset();
        request.title_colour = palette.weak_text;
        request.accent = palette.accent;
        std::optional<CapabilityRef> tree_capability;
        std::optional<std::string_view> tree_model;
        request.open_capability = &tree_capability;
        request.open_model = &tree_model;
        // Fields are collected in the order first seen, without repeats. Each gets one
        // model_tree_ui call with the same request, and clicks land in the two locals.
        std::vector<std::string_view> fields;
        for (const IndexModel& row : index_models()) {
            if (std::find(fields.begin(), fields.end(), row.field) == fields.end()) fields.push_back(row.field);
        }
        for (std::string_view field : fields) {
            request.field = field;
            model_tree_ui(app, request);
        }
        // A capability click takes precedence over an overview click in the same frame.
        if (tree_capability) {
            open = std::move(tree_capability);
            from_tree = true;
        } else if (tree_model) {
            app.view = OverviewView{*tree_model};
            app.scroll_to_top = true;
        }
    } else if (hits.empty()) {
        wrapped_in(palette.weak_text, "Nothing matches. Try fewer or shorter words.");
    } else {
        // PushID by index keeps the identically named "##hit" buttons apart.
        for (size_t i = 0; i < hits.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            const bool selected = i == app.search_selected;
            if (hit_row_ui(app, hits[i], selected, palette)) open = CapabilityRef{hits[i].model_id, hits[i].key};
            // Only a moved selection (keys, a new query) scrolls the list,
            // so that the wheel moves it freely otherwise.
            if (selected && app.search_scroll_to_selected && hits.size() > 1) ImGui::SetScrollHereY();
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    // The request is taken by the list drawn in this frame (or dropped while
    // the tree shows).
    app.search_scroll_to_selected = false;
    if (open) {
        open_capability(app, open->first, open->second, true);
        // A row clicked in the tree is in view already: the tree does not
        // reveal it again.
        if (from_tree) app.reveal_capability.reset();
    }
}

void central_view_ui(App& app, const Palette& palette) {
    ImGui::BeginChild("##central-scroll");
    // A pending scroll-to-top is applied once, inside this child, then cleared.
    if (app.scroll_to_top) {
        ImGui::SetScrollY(0.0f);
        app.scroll_to_top = false;
    }
    const ColumnPlace column = central_column(ImGui::GetContentRegionAvail().x);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + column.indent);
    ImGui::BeginGroup();

    // The failure card sits above whatever the column shows below it.
    if (app.ask_failure) ask_failure_ui(app, palette, column.width);

    // A current page wins; otherwise a chosen overview; otherwise the built-in model's overview.
    if (CapabilityPage* page = current_page(app)) {
        capability_page_ui(app, *page, palette, column.width);
    } else if (const auto* overview = std::get_if<OverviewView>(&app.view)) {
        model_overview_ui(app, palette, overview->model_id, column.width);
    } else {
        model_overview_ui(app, palette, kBuiltinModelId, column.width);
    }
    space(24.0f);
    ImGui::EndGroup();
    ImGui::EndChild();
}

// Shown only when the reading's capability is this page and the page is the reading's hit or one
// of its alternatives. The other reading the user picks is returned for the caller to open, not
// opened here.
std::optional<CapabilityRef> reading_card_ui(const App& app, const CapabilityPage& page, const Palette& palette,
                                             float width) {
    if (!app.reading_capability || !app.ask_reading) return std::nullopt;
    const std::string model_id = page_model_id(page);
    if (app.reading_capability->first != model_id || app.reading_capability->second != page.key) return std::nullopt;
    const AskReading& reading = *app.ask_reading;
    // own means the page is the hit the question was read as; otherwise the user picked an
    // alternative, marked "(your choice)".
    const bool own = same_capability(reading.hit, model_id, page.key);
    if (!own && std::none_of(reading.alternatives.begin(), reading.alternatives.end(),
                             [&](const CapabilityHit& h) { return same_capability(h, model_id, page.key); })) {
        return std::nullopt;
    }
    std::optional<CapabilityRef> chosen;
    CardScope card = begin_card(width);
    ImGui::PushFont(font_at(app.fonts, FontFamily::Bold, text_style_size(TextStyle::Body)));
    text_in(palette.text, "Read as:");
    flow_text(page.title, palette.accent);
    ImGui::PopFont();
    if (!own) {
        ImGui::PushFont(text_style_font(app.fonts, TextStyle::Small));
        flow_text("(your choice)", palette.weak_text);
        ImGui::PopFont();
    }
    your_question_ui(app, palette);
    // The failure message and the values read are shown only on the page the question was read as.
    if (own && !reading.answered && !reading.message.empty()) wrapped_in(palette.bad, reading.message);
    if (own && !reading.rows.empty()) {
        std::vector<std::string> parts;
        for (const ReadingRow& row : reading.rows) {
            // For name L, value 10 and unit uH the part is "L = 10 uH"; with no unit it is "L =
            // 10". Parts are joined with ", " and end with a full stop.
            parts.push_back(row.unit.empty() ? row.name + " = " + row.value : row.name + " = " + row.value + " " + row.unit);
        }
        wrapped_in(palette.weak_text, "Read from the question: " + join_with(parts, ", ") + ".");
    }
    // Every reading except this page, in order: the hit first, then the alternatives. The pointers
    // point into app.ask_reading, which this call does not change.
    std::vector<const CapabilityHit*> others;
    if (!same_capability(reading.hit, model_id, page.key)) others.push_back(&reading.hit);
    for (const CapabilityHit& h : reading.alternatives) {
        if (!same_capability(h, model_id, page.key)) others.push_back(&h);
    }
    if (!others.empty()) {
        text_in(palette.weak_text, "Or read as:");
        for (const CapabilityHit* h : others) {
            ImGui::PushID(h->key.c_str());
            // The model name is added only for readings from another model.
            const std::string text = h->model_id == model_id ? h->name : h->name + " (" + h->model_display + ")";
            if (flow_link(text, palette.accent, kLinkGap)) chosen = CapabilityRef{h->model_id, h->key};
            ImGui::PopID();
        }
    }
    end_card(card, palette);
    return chosen;
}

}  // namespace qv::desktop
