// The panels' contents: top bar, search panel, central view (model overview
// and capability page) and the About window.
#include "app_views.hpp"

#include "app_widgets.hpp"
#include "catalogue.hpp"
#include "utf8.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace qv::desktop {

namespace {

constexpr float kColumnMax = 1180.0f;
constexpr uint64_t kSearchLimit = 60;

void text_in(ImU32 colour, std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

void wrapped_in(ImU32 colour, std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%.*s", static_cast<int>(text.size()), text.data());
    ImGui::PopStyleColor();
}

void font_text(const App& app, FontFamily family, float size, ImU32 colour, std::string_view text) {
    ImGui::PushFont(font_at(app.fonts, family, size));
    wrapped_in(colour, text);
    ImGui::PopFont();
}

void space(float points) { ImGui::Dummy(ImVec2(0.0f, std::max(points - ImGui::GetStyle().ItemSpacing.y, 0.0f))); }

bool enter_pressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
}

std::string model_display(std::string_view model_id) {
    const IndexModel* row = find_index_model(model_id);
    return row ? row->display : std::string(model_id);
}

// The capabilities of the catalogue row, by topic; a click opens one.
void model_tree(App& app, const Palette& palette, std::optional<std::string>& chosen) {
    const IndexModel* row = find_index_model(kBuiltinModelId);
    if (!row) return;
    std::optional<CapabilityRef> reveal = std::move(app.reveal_capability);
    app.reveal_capability.reset();
    const CapabilityPage* page = current_page(app);
    for (const IndexTopic& topic : row->topics) {
        const bool holds_reveal = reveal && std::any_of(topic.caps.begin(), topic.caps.end(), [&](const CapTriple& c) {
                                      return c.key == reveal->second;
                                  });
        if (holds_reveal) ImGui::SetNextItemOpen(true);
        ImGui::PushStyleColor(ImGuiCol_Text, palette.weak_text);
        const bool open = ImGui::CollapsingHeader(topic.name.c_str());
        ImGui::PopStyleColor();
        if (!open) continue;
        for (const CapTriple& cap : topic.caps) {
            const bool current = page && page->key == cap.key;
            ImGui::PushID(cap.key.c_str());
            if (ImGui::Selectable(cap.title.c_str(), current)) chosen = cap.key;
            if (reveal && reveal->second == cap.key) ImGui::SetScrollHereY(0.5f);
            ImGui::PopID();
        }
    }
}

void overview_ui(App& app, const Palette& palette, float width) {
    const IndexModel* row = find_index_model(kBuiltinModelId);
    std::optional<std::string> chosen;
    CardScope card = begin_card(width);
    font_text(app, FontFamily::Bold, 24.0f, palette.text, row ? row->display : std::string(kBuiltinModelId));
    if (row && !row->summary.empty()) wrapped_in(palette.weak_text, row->summary);
    end_card(card, palette);
    if (row) {
        for (const IndexTopic& topic : row->topics) {
            CardScope t = begin_card(width);
            heading(app.fonts, palette.weak_text, topic.name);
            for (const CapTriple& cap : topic.caps) {
                ImGui::PushID(cap.key.c_str());
                if (link(cap.title, palette.accent)) chosen = cap.key;
                ImGui::PopID();
            }
            end_card(t, palette);
        }
    }
    if (chosen) open_capability(app, kBuiltinModelId, *chosen, true);
}

std::string elapsed_text(double ms) {
    char buf[64];
    if (ms < 1.0) {
        std::snprintf(buf, sizeof buf, "%.2f ms", ms);
    } else if (ms < 100.0) {
        std::snprintf(buf, sizeof buf, "%.1f ms", ms);
    } else {
        std::snprintf(buf, sizeof buf, "%.0f ms", ms);
    }
    return buf;
}

const char* outcome_heading(std::string_view outcome) {
    if (outcome == "SOLVED") return "Answer";
    if (outcome == "INVALID_INPUT") return "An input cannot be used";
    if (outcome == "OUT_OF_SCOPE") return "Outside this model";
    if (outcome == "UNRECOGNIZED_FORMAT") return "Not understood";
    return "Not computed";
}

void result_card(App& app, const Palette& palette, const ComputeResult& result, float width) {
    CardScope card = begin_card(width);
    font_text(app, FontFamily::Bold, 17.0f, result.solved ? palette.good : palette.bad, outcome_heading(result.outcome));
    if (!result.solved) {
        wrapped_in(palette.text, result.message);
        end_card(card, palette);
        return;
    }
    for (const ResultRow& row : result.value_rows) {
        ImGui::PushFont(font_at(app.fonts, FontFamily::Monospace, 17.0f));
        text_in(palette.accent, row.symbol);
        ImGui::SameLine(0, 0);
        text_in(palette.weak_text, " = ");
        ImGui::PopFont();
        ImGui::SameLine(0, 0);
        ImGui::PushFont(font_at(app.fonts, FontFamily::Bold, 19.0f));
        text_in(palette.text, row.value_text);
        ImGui::PopFont();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", row.full_text.c_str());
        if (!row.unit.empty()) {
            ImGui::SameLine(0, 0);
            ImGui::PushFont(font_at(app.fonts, FontFamily::Proportional, 16.0f));
            text_in(palette.text, " " + row.unit);
            ImGui::PopFont();
        }
        if (!row.meaning.empty()) wrapped_in(palette.weak_text, row.meaning);
    }
    if (!result.method_line.empty()) wrapped_in(palette.weak_text, result.method_line);
    if (!result.assumptions.empty()) {
        std::string joined;
        for (const std::string& a : result.assumptions) joined += (joined.empty() ? "" : "; ") + a;
        wrapped_in(palette.weak_text, "Assumes: " + joined);
    }
    wrapped_in(palette.weak_text, "Computed in " + elapsed_text(result.elapsed_ms) + " on this computer.");
    end_card(card, palette);
}

void capability_page_ui(App& app, const Palette& palette, CapabilityPage& page, float width) {
    std::optional<std::string> focus = std::move(app.focus_input);
    app.focus_input.reset();
    bool compute = false;
    bool reset = false;

    CardScope header = begin_card(width);
    ImGui::PushFont(font_at(app.fonts, FontFamily::Bold, kHeadingSize));
    text_in(palette.weak_text, upper_text(model_display(page.form.model_id) + " \u00B7 " + page.topic));
    ImGui::PopFont();
    font_text(app, FontFamily::Bold, 24.0f, palette.text, page.title);
    if (page.cap_data && !page.cap_data->purpose.empty()) wrapped_in(palette.text, page.cap_data->purpose);
    end_card(header, palette);

    CardScope form = begin_card(width);
    font_text(app, FontFamily::Bold, 17.0f, palette.text, "Compute");
    wrapped_in(palette.weak_text, "Fill in the inputs (prefilled with a worked example), then press Compute.");
    space(6.0f);
    const float inner = width - 2 * kCardMargin;
    const int columns = std::clamp(static_cast<int>(inner / 330.0f), 1, 3);
    if (ImGui::BeginTable("##inputs", columns, 0, ImVec2(inner, 0.0f))) {
        int index = 0;
        for (FormInput& input : page.form.inputs) {
            if (page.form.target && input.symbol == *page.form.target) continue;
            ImGui::TableNextColumn();
            ImGui::PushID(index++);
            // Every cell's label row on the same baseline: the table would
            // otherwise align later cells to the first cell's frame padding.
            ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset = 0.0f;
            ImGui::GetCurrentWindow()->DC.PrevLineTextBaseOffset = 0.0f;
            ImGui::PushFont(font_at(app.fonts, FontFamily::Monospace, 14.0f));
            text_in(palette.accent, input.symbol);
            ImGui::PopFont();
            ImGui::SameLine();
            ImGui::PushFont(font_at(app.fonts, FontFamily::Proportional, 12.0f));
            text_in(palette.weak_text, input.meaning + (input.required ? "" : " (optional)"));
            ImGui::PopFont();
            const bool unit_field = !input.kind_unit.empty() && input.kind_unit != "1";
            const float u = unit_field ? 96.0f : 0.0f;
            const float w = std::max(ImGui::GetContentRegionAvail().x - u - 8.0f, 60.0f);
            ImGui::SetNextItemWidth(w);
            if (focus && *focus == input.symbol) ImGui::SetKeyboardFocusHere();
            ImGui::InputTextWithHint("##value", input.required ? "" : "leave empty for the default", &input.value);
            if (ImGui::IsItemDeactivated() && enter_pressed()) compute = true;
            if (unit_field) {
                ImGui::SameLine(0, 8.0f);
                ImGui::SetNextItemWidth(u - 12.0f);
                ImGui::InputText("##unit", &input.unit);
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("Unit (any unit of the same kind, e.g. %s)", input.kind_unit.c_str());
                if (ImGui::IsItemDeactivated() && enter_pressed()) compute = true;
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    space(6.0f);
    ImGui::BeginDisabled(page.busy);
    ImGui::PushStyleColor(ImGuiCol_Button, rgb(224, 48, 111));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgb(236, 70, 130));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, rgb(200, 40, 100));
    ImGui::PushStyleColor(ImGuiCol_Text, rgb(255, 255, 255));
    ImGui::PushFont(font_at(app.fonts, FontFamily::Bold, 14.5f));
    if (ImGui::Button("Compute", ImVec2(110, 30))) compute = true;
    ImGui::PopFont();
    ImGui::PopStyleColor(4);
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Enter");
    ImGui::SameLine();
    if (ImGui::Button("Reset", ImVec2(80, 30))) reset = true;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Back to the worked example");
    if (page.busy) {
        ImGui::SameLine();
        spinner(13.0f, palette.accent);
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    text_in(palette.weak_text, "Runs on this computer, offline.");
    end_card(form, palette);

    if (page.result) result_card(app, palette, *page.result, width);
    if (page.result && page.result->solved && page.result->explanation) {
        CardScope ex = begin_card(width);
        font_text(app, FontFamily::Bold, 17.0f, palette.text, "What this means");
        wrapped_in(palette.text, *page.result->explanation);
        end_card(ex, palette);
    }
    if (!page.figure_textures.empty()) {
        heading(app.fonts, palette.weak_text, "Figures");
        for (const PageFigure& f : page.figure_textures) {
            CardScope fc = begin_card(width);
            font_text(app, FontFamily::Bold, 15.0f, palette.text, f.figure.title);
            if (f.texture) {
                const float fw = std::min(static_cast<float>(f.texture.width()) / 2.0f, width - 2 * kCardMargin);
                const float fh = fw * static_cast<float>(f.texture.height()) / static_cast<float>(f.texture.width());
                ImGui::Image(f.texture.id(), ImVec2(fw, fh));
            }
            if (!f.figure.caption.empty()) wrapped_in(palette.weak_text, f.figure.caption);
            end_card(fc, palette);
        }
    }

    if (reset) {
        for (FormInput& input : page.form.inputs) {
            input.value = input.example_value;
            input.unit = input.example_unit;
        }
        page.form.target = page.form.example_target;
    }
    if (compute || reset) spawn_compute(app);
}

}  // namespace

void top_bar_ui(App& app, const Palette& palette) {
    ImGui::PushFont(font_at(app.fonts, FontFamily::Bold, 19.0f));
    const ImVec2 brand = ImGui::CalcTextSize("Quorvel");
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float row_height = ImGui::GetFrameHeight();
    const bool home = ImGui::InvisibleButton("##brand", ImVec2(brand.x, std::max(brand.y, row_height)));
    ImGui::GetWindowDrawList()->AddText(ImVec2(pos.x, pos.y + (std::max(brand.y, row_height) - brand.y) / 2),
                                        palette.accent, "Quorvel");
    ImGui::PopFont();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Home");
    if (home) {
        app.view = HomeView{};
        app.ask_reading.reset();
    }
    ImGui::SameLine(0.0f, 10.0f);
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetNextItemWidth(std::max(avail - 190.0f, 160.0f) - 70.0f);
    ImGui::InputTextWithHint("##ask", "Ask in words, e.g. A 3 kg object moves at 4 m/s. What is its kinetic energy?",
                             &app.ask_text);
    const bool ask_enter = ImGui::IsItemDeactivated() && enter_pressed();
    ImGui::SameLine();
    const bool can_ask = !trim_leading_unicode_space(app.ask_text).empty();
    ImGui::BeginDisabled(!can_ask);
    const bool ask_clicked = ImGui::Button("Ask");
    ImGui::EndDisabled();
    if (ask_clicked || ask_enter) ask_action(app);

    // The theme switch and About at the right end.
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* label = theme_button_label(app.dark_mode);
    const float right_width = ImGui::CalcTextSize(label).x + ImGui::CalcTextSize("About").x +
                              4 * style.FramePadding.x + style.ItemSpacing.x;
    ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - right_width, ImGui::GetCursorPosX()));
    theme_switch_ui(app);
}

void search_panel_ui(App& app, const Palette& palette) {
    ImGui::SetNextItemWidth(-1.0f);
    if (app.focus_search) {
        ImGui::SetKeyboardFocusHere();
        app.focus_search = false;
    }
    const bool changed = ImGui::InputTextWithHint("##search", "Search this model  (Ctrl+K)", &app.search_text);
    if (changed) app.search_selected = 0;
    const bool search_focused = ImGui::IsItemActive();
    const bool search_enter = ImGui::IsItemDeactivated() && enter_pressed();
    std::vector<CapabilityHit> hits = search_model(app.search_text, kSearchLimit);
    if (search_focused) {
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow)) && app.search_selected + 1 < hits.size())
            ++app.search_selected;
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)) && app.search_selected > 0) --app.search_selected;
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) app.search_text.clear();
    }
    std::optional<std::pair<std::string_view, std::string>> open;
    if (search_enter && app.search_selected < hits.size()) {
        open = std::make_pair(hits[app.search_selected].model_id, hits[app.search_selected].key);
    }
    space(6.0f);
    ImGui::BeginChild("##hits");
    if (trim_leading_unicode_space(app.search_text).empty()) {
        std::optional<std::string> chosen;
        model_tree(app, palette, chosen);
        if (chosen) open = std::make_pair(kBuiltinModelId, *chosen);
    } else if (hits.empty()) {
        wrapped_in(palette.weak_text, "Nothing matches. Try fewer or shorter words.");
    } else {
        for (size_t i = 0; i < hits.size(); ++i) {
            const CapabilityHit& hit = hits[i];
            ImGui::PushID(static_cast<int>(i));
            const bool selected = i == app.search_selected;
            if (ImGui::Selectable("##hit", selected, 0, ImVec2(0, 38))) open = std::make_pair(hit.model_id, hit.key);
            if (selected && hits.size() > 1) ImGui::SetScrollHereY();
            ImGui::SameLine(8.0f);
            ImGui::BeginGroup();
            text_in(palette.text, hit.name);
            ImGui::PushFont(font_at(app.fonts, FontFamily::Proportional, 12.0f));
            text_in(palette.weak_text, hit.model_display + " \u00B7 " + hit.topic);
            ImGui::PopFont();
            ImGui::EndGroup();
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    if (open) open_capability(app, open->first, open->second, true);
}

void central_view_ui(App& app, const Palette& palette) {
    ImGui::BeginChild("##central-scroll");
    if (app.scroll_to_top) {
        ImGui::SetScrollY(0.0f);
        app.scroll_to_top = false;
    }
    const float avail = ImGui::GetContentRegionAvail().x;
    const float width = std::min(avail - 14.0f, kColumnMax);
    const float indent = std::floor(std::max((avail - width) / 2.0f, 0.0f) * 32.0f) / 32.0f;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
    ImGui::BeginGroup();

    if (app.ask_failure) {
        std::optional<std::pair<std::string_view, std::string>> chosen;
        CardScope card = begin_card(width);
        font_text(app, FontFamily::Bold, 14.5f, palette.text, "Not read");
        wrapped_in(palette.weak_text,
                   "Your question: " + std::string(trim_leading_unicode_space(app.ask_text)));
        wrapped_in(palette.bad, app.ask_failure->message);
        if (!app.ask_failure->closest.empty()) {
            text_in(palette.weak_text, "Closest capabilities:");
            for (const CapabilityHit& hit : app.ask_failure->closest) {
                ImGui::PushID(hit.key.c_str());
                if (flow_link(hit.name + " (" + hit.model_display + ")", palette.accent))
                    chosen = std::make_pair(hit.model_id, hit.key);
                ImGui::PopID();
            }
        }
        end_card(card, palette);
        if (chosen) {
            app.ask_failure.reset();
            open_capability(app, chosen->first, chosen->second, true);
        }
    }

    if (CapabilityPage* page = current_page(app)) {
        capability_page_ui(app, palette, *page, width);
    } else {
        overview_ui(app, palette, width);
    }
    space(24.0f);
    ImGui::EndGroup();
    ImGui::EndChild();
}

void about_ui(App& app, const Palette& palette) {
    font_text(app, FontFamily::Bold, 19.0f, palette.accent, product_title());
    wrapped_in(palette.weak_text, "Version " + std::string(kAppVersion) + " \u00B7 model power_electronics");
    wrapped_in(palette.weak_text,
               "Keyboard: Ctrl+K search \u00B7 Enter compute \u00B7 \u2191 \u2193 choose a search result \u00B7 Esc "
               "clear the search");
}

}  // namespace qv::desktop
