// The capability page: the header card with the formula and the conditions
// it holds under, the form card, the result card and the explanation card,
// then the figures; the page's actions run after its last card.
#include "app_layout.hpp"
#include "app_views.hpp"
#include "app_widgets.hpp"

#include "catalogue.hpp"
#include "math.hpp"
#include "utf8.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

namespace qv::desktop {

namespace {

// The fill colour of the Compute button; form_buttons_ui pushes its own hovered and pressed shades
// beside it, so changing this one leaves those two as they are.
constexpr ImU32 kComputeFill = IM_COL32(224, 48, 111, 255);

// Widgets record what was asked for during the frame, and capability_page_ui acts on it only after
// the last card is drawn. This way no card is drawn from a form that spawn_compute, a reset or
// open_reading has already changed.
struct PageActions {
    bool compute_requested = false;
    bool reset_requested = false;
    std::optional<CapabilityRef> open_request;
};

// Falls back to the raw id when find_index_model finds no row, so a model that is missing from the
// index still gets a heading.
std::string model_display_name(std::string_view model_id) {
    const IndexModel* row = find_index_model(model_id);
    return row ? row->display : std::string(model_id);
}

// "{symbol} — {meaning}".
std::string input_entry(const FormInput& input) { return input.symbol + " \u2014 " + input.meaning; }

// The model id comes from page.entry when one is set, else from the form. Without cap_data the
// card stops after the title, and each later block is shown only when its data is non-empty.
void capability_header_ui(const App& app, const CapabilityPage& page, const Palette& palette) {
    std::string_view model_id = page.entry ? std::string_view(page.entry->id) : page.form.model_id;
    ImGui::PushFont(font_at(app.fonts, FontFamily::Bold, kHeadingSize));
    wrapped_in(palette.weak_text, upper_text(model_display_name(model_id) + " \u00B7 " + page.topic));
    ImGui::PopFont();
    font_text(app.fonts, FontFamily::Bold, 24.0f, palette.text, page.title);
    const CapData* cap = page.cap_data;
    if (!cap) return;
    if (!cap->eq.empty() || cap->math) {
        space(4.0f);
        std::vector<qv::EqRun> eq;
        eq.reserve(cap->eq.size());
        // formula_box_ui takes qv::EqRun, so each desktop run is copied field by field into that
        // type.
        for (const desktop::EqRun& run : cap->eq) eq.push_back(qv::EqRun{run.text, run.style});
        const float width = ImGui::GetContentRegionAvail().x;
        CardScope frame = begin_frame(width, ImVec4(14, 14, 10, 10));
        formula_box_ui(app.fonts, cap->math ? &*cap->math : nullptr, eq, palette.text);
        end_frame(frame, palette.field, palette.border, 8.0f);
    }
    if (!cap->purpose.empty()) {
        space(4.0f);
        wrapped_in(palette.text, cap->purpose);
    }
    if (!cap->conditions.empty()) {
        space(4.0f);
        heading(app.fonts, palette.weak_text, "Holds when");
        // cond_math may be shorter than conditions, hence the bound check. A row gets a formula
        // only when its entry exists, is not JSON null and !check_formula holds for it; otherwise
        // nullptr is passed and the condition text goes alone.
        for (size_t i = 0; i < cap->conditions.size(); ++i) {
            const JsonValue* formula = nullptr;
            if (i < cap->cond_math.size() && cap->cond_math[i] && !cap->cond_math[i]->is_null() &&
                !check_formula(*cap->cond_math[i])) {
                formula = &*cap->cond_math[i];
            }
            // The index as ID keeps the widgets of rows with identical condition text apart.
            ImGui::PushID(static_cast<int>(i));
            condition_row_ui(app.fonts, palette.text, palette.accent, formula, cap->conditions[i]);
            ImGui::PopID();
        }
    }
}

// The closed combo shows the bare target symbol, or "symbol — meaning" when an input has that
// symbol: target "v" with input v meaning "speed" shows "v — speed". It shows an empty label when
// there is no target.
void target_row_ui(const App& app, CapabilityForm& form, const Palette& palette) {
    ImGui::PushFont(font_at(app.fonts, FontFamily::Bold, text_style_size(TextStyle::Body)));
    ImGui::AlignTextToFramePadding();
    text_in(palette.text, "Find");
    ImGui::PopFont();
    ImGui::SameLine();
    std::string closed = form.target.value_or("");
    for (const FormInput& input : form.inputs) {
        if (form.target && input.symbol == *form.target) closed = input_entry(input);
    }
    ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x - 8.0f, 460.0f));
    // The form key scopes the "##find" id, so combos of different forms never share ImGui state.
    ImGui::PushID(form.key.c_str());
    if (ImGui::BeginCombo("##find", closed.c_str())) {
        for (const FormInput& input : form.inputs) {
            const bool selected = form.target && *form.target == input.symbol;
            // Picking the entry that is already selected changes nothing; only a different symbol
            // becomes the target.
            if (ImGui::Selectable(input_entry(input).c_str(), selected) && !selected) form.target = input.symbol;
        }
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

// An empty value shows a placeholder: "choose" when the input is required, "default" when it is
// not. Only optional inputs get a "default" entry, which clears the value, so a required choice
// cannot be emptied from here.
void choice_menu_ui(FormInput& input, const std::vector<std::string>& words, float width) {
    std::string closed = input.value;
    if (closed.empty()) closed = input.required ? "\u2014 choose \u2014" : "\u2014 default \u2014";
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##choice", closed.c_str())) {
        if (!input.required && ImGui::Selectable("\u2014 default \u2014", input.value.empty())) input.value.clear();
        for (const std::string& word : words) {
            if (ImGui::Selectable(word.c_str(), input.value == word) && input.value != word) input.value = word;
        }
        ImGui::EndCombo();
    }
}

void input_cell_ui(const App& app, FormInput& input, const std::optional<std::string>& focus, const Palette& palette,
                   PageActions& actions) {
    // Label row: symbol, meaning (optional). Every cell's label row on the
    // same baseline: the table would otherwise align later cells to the
    // first cell's frame padding.
    ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset = 0.0f;
    ImGui::GetCurrentWindow()->DC.PrevLineTextBaseOffset = 0.0f;
    ImGui::PushFont(font_at(app.fonts, FontFamily::Monospace, text_style_size(TextStyle::Monospace)));
    text_in(palette.accent, input.symbol);
    ImGui::PopFont();
    ImGui::SameLine();
    ImGui::PushFont(text_style_font(app.fonts, TextStyle::Small));
    flow_text(input.meaning + (input.required ? "" : " (optional)"), palette.weak_text);
    ImGui::PopFont();

    // Field row.
    const float u = unit_field_width(input.kind_unit);
    const float w = value_field_width(ImGui::GetContentRegionAvail().x, u);
    // The words of a boolean input; they are offered through the same menu as a choice input's own
    // list.
    static const std::vector<std::string> kBooleanWords{"true", "false"};
    if (input.type == "boolean" || input.type == "choice") {
        choice_menu_ui(input, input.type == "boolean" ? kBooleanWords : input.choices, w);
    } else {
        const char* hint = "";
        if (input.type == "vector") {
            hint = "e.g. 1, 2, 3";
        } else if (input.type == "matrix") {
            hint = "e.g. [[1, 2], [3, 4]]";
        } else if (!input.required) {
            hint = "leave empty for the default";
        }
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, ImGui::GetStyle().FramePadding.y));
        ImGui::SetNextItemWidth(w);
        // focus lives for one frame only (capability_page_ui takes it from the App), so focus is
        // set once rather than held every frame.
        if (focus && *focus == input.symbol) ImGui::SetKeyboardFocusHere();
        ImGui::InputTextWithHint("##value", hint, &input.value);
        // Leaving the field with Enter asks for a compute, but only through actions, so the
        // compute starts after the whole page is drawn.
        if (ImGui::IsItemDeactivated() && enter_pressed()) actions.compute_requested = true;
        ImGui::PopStyleVar();
    }
    if (u > 0.0f) {
        ImGui::SameLine(0.0f, 8.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, ImGui::GetStyle().FramePadding.y));
        ImGui::SetNextItemWidth(u - 12.0f);
        ImGui::InputText("##unit", &input.unit);
        ImGui::PopStyleVar();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Unit (any unit of the same kind, e.g. %s)", input.kind_unit.c_str());
        // Enter in the unit field requests a compute just as it does in the value field.
        if (ImGui::IsItemDeactivated() && enter_pressed()) actions.compute_requested = true;
    }
}

// Only Compute is disabled while busy. Reset stays live, and because a reset also calls
// spawn_compute, that request waits as the pending one.
void form_buttons_ui(const App& app, bool busy, const Palette& palette, PageActions& actions) {
    ImGui::BeginDisabled(busy);
    ImGui::PushStyleColor(ImGuiCol_Button, kComputeFill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, IM_COL32(236, 70, 130, 255));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, IM_COL32(200, 40, 100, 255));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
    ImGui::PushFont(font_at(app.fonts, FontFamily::Bold, text_style_size(TextStyle::Body)));
    if (ImGui::Button("Compute", ImVec2(110, 30))) actions.compute_requested = true;
    ImGui::PopFont();
    ImGui::PopStyleColor(4);
    ImGui::EndDisabled();
    // AllowWhenDisabled keeps the Enter hint visible while Compute is greyed out.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Enter");
    ImGui::SameLine();
    if (ImGui::Button("Reset", ImVec2(80, 30))) actions.reset_requested = true;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Back to the worked example");
    if (busy) {
        ImGui::SameLine();
        const float side = ImGui::GetFrameHeight();
        const float y = ImGui::GetCursorPosY();
        // Centres the spinner in the 30-point button row: a frame height of 20 starts it 5 points
        // lower.
        ImGui::SetCursorPosY(y + (30.0f - side) / 2.0f);
        spinner(side / 2.0f, palette.accent);
    }
    ImGui::SameLine();
    const float y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y + (30.0f - ImGui::GetTextLineHeight()) / 2.0f);
    text_in(palette.weak_text, "Runs on this computer, offline.");
}

// The target input is left out of the grid because it is the quantity to find. grid_rows gives how
// many cells each row holds, and placed walks the visible list across all rows in order.
void capability_form_ui(const App& app, CapabilityPage& page, const std::optional<std::string>& focus,
                        const Palette& palette, PageActions& actions) {
    CapabilityForm& form = page.form;
    font_text(app.fonts, FontFamily::Bold, 17.0f, palette.text, "Compute");
    wrapped_in(palette.weak_text,
               form.has_target_choice
                   ? "Choose the quantity to find, fill in the others (any unit of the right kind), then press Compute."
                   : "Fill in the inputs (prefilled with a worked example), then press Compute.");
    space(6.0f);
    if (form.has_target_choice) {
        target_row_ui(app, form, palette);
        space(4.0f);
    }
    std::vector<size_t> visible;
    // With inputs a, b and c and target b, visible is {0, 2}, so b's cell is never drawn and its
    // value is kept.
    for (size_t i = 0; i < form.inputs.size(); ++i) {
        if (!(form.target && form.inputs[i].symbol == *form.target)) visible.push_back(i);
    }
    const float width = ImGui::GetContentRegionAvail().x;
    const int columns = form_columns(width);
    if (!visible.empty() && ImGui::BeginTable("##inputs", columns, ImGuiTableFlags_SizingStretchSame,
                                              ImVec2(width, 0.0f))) {
        size_t placed = 0;
        for (size_t rows : grid_rows(visible.size(), columns)) {
            ImGui::TableNextRow();
            for (size_t c = 0; c < rows; ++c) {
                ImGui::TableSetColumnIndex(static_cast<int>(c));
                FormInput& input = form.inputs[visible[placed]];
                // Both the index and the symbol scope the cell, so two inputs with the same symbol
                // still get distinct widget ids.
                ImGui::PushID(static_cast<int>(visible[placed]));
                ImGui::PushID(input.symbol.c_str());
                input_cell_ui(app, input, focus, palette, actions);
                ImGui::PopID();
                ImGui::PopID();
                ++placed;
            }
            // 4 points after every row (7 of item spacing come with the next row).
            ImGui::TableSetColumnIndex(0);
            ImGui::Dummy(ImVec2(0.0f, 0.0f));
        }
        ImGui::EndTable();
    }
    space(6.0f);
    form_buttons_ui(app, page.busy, palette, actions);
}

// The Copy button is drawn first at the right end, and the cursor then returns to the row start.
// The copied text is full_text plus the unit when one is present, and the tooltip shows the same
// full_text.
void value_row_ui(const App& app, const ResultRow& row, const Palette& palette) {
    const float width = ImGui::GetContentRegionAvail().x;
    // The row's address is the ID, and it stays stable as long as the page's result is not
    // replaced.
    ImGui::PushID(&row);
    // The copy button at the right end of the row.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float copy_width = ImGui::CalcTextSize("Copy").x + 2 * style.FramePadding.x;
    const ImVec2 row_start = ImGui::GetCursorPos();
    ImGui::SetCursorPosX(row_start.x + width - copy_width);
    if (ImGui::SmallButton("Copy")) {
        std::string copy = row.full_text;
        if (!row.unit.empty()) copy += " " + row.unit;
        ImGui::SetClipboardText(copy.c_str());
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Copy every digit");
    ImGui::SetCursorPos(row_start);

    // The value line: symbol = value unit, wrapped at the width less 60.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(width - 60.0f, 1.0f));
    ImGui::BeginGroup();
    // The runs share one baseline: each starts lower by the difference of
    // its ascent from the largest.
    ImFont* mono = font_at(app.fonts, FontFamily::Monospace, 17.0f);
    ImFont* bold = font_at(app.fonts, FontFamily::Bold, 19.0f);
    ImFont* prose = font_at(app.fonts, FontFamily::Proportional, 16.0f);
    const float top = ImGui::GetCursorPosY();
    const float ascent = std::max({mono->Ascent, bold->Ascent, prose->Ascent});
    auto run = [&](ImFont* font, ImU32 colour, const std::string& text, bool first) {
        if (!first) ImGui::SameLine(0, 0);
        // With ascents 14, 17 and 13, the largest is 17, so a run of ascent 14 starts 3 points
        // below top and all their baselines line up.
        ImGui::SetCursorPosY(top + ascent - font->Ascent);
        ImGui::PushFont(font);
        text_in(colour, text);
        ImGui::PopFont();
    };
    run(mono, palette.accent, row.symbol, true);
    run(mono, palette.weak_text, " = ", false);
    const std::string shown = shown_value_text(row.value_text);
    ImGui::PushFont(bold);
    // The value stays on the symbol's line only when its width plus 40 is under the remaining
    // width less 60. With 400 points left, anything of 300 or wider wraps below.
    const bool fits = ImGui::CalcTextSize(shown.c_str()).x + 40.0f < ImGui::GetContentRegionAvail().x - 60.0f;
    ImGui::PopFont();
    if (fits) {
        run(bold, palette.text, shown, false);
        if (!row.unit.empty()) run(prose, palette.text, " " + row.unit, false);
    } else {
        // A long value wraps below its symbol, its unit after it.
        ImGui::PushFont(bold);
        wrapped_in(palette.text, shown);
        ImGui::PopFont();
        if (!row.unit.empty()) {
            ImGui::PushFont(prose);
            wrapped_in(palette.text, row.unit);
            ImGui::PopFont();
        }
    }
    ImGui::EndGroup();
    ImGui::PopTextWrapPos();
    // The hover covers the whole group, so the full text appears however the value was shortened
    // or wrapped.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", row.full_text.c_str());
    if (!row.meaning.empty()) wrapped_in(palette.weak_text, row.meaning);
    ImGui::PopID();
}

// An unsolved result shows its heading and message and returns. Value rows, the method,
// assumptions and timing appear only when the result is solved.
void result_card_ui(const App& app, const ComputeResult& result, const Palette& palette) {
    font_text(app.fonts, FontFamily::Bold, 17.0f, result.solved ? palette.good : palette.bad,
              outcome_heading(result.outcome));
    if (!result.solved) {
        wrapped_in(palette.text, result.message);
        return;
    }
    for (const ResultRow& row : result.value_rows) {
        const float width = ImGui::GetContentRegionAvail().x;
        CardScope frame = begin_frame(width, ImVec4(12, 12, 8, 8));
        value_row_ui(app, row, palette);
        end_frame(frame, palette.field, 0, 8.0f);
    }
    if (!result.method_line.empty()) wrapped_in(palette.weak_text, result.method_line);
    if (!result.assumptions.empty()) wrapped_in(palette.weak_text, "Assumes: " + join_with(result.assumptions, "; "));
    wrapped_in(palette.weak_text, "Computed in " + elapsed_text(result.elapsed_ms) + " on this computer.");
}

}  // namespace

void capability_page_ui(App& app, CapabilityPage& page, const Palette& palette, float width) {
    // Moving out of an optional leaves it engaged with an empty string, so reset is needed for the
    // focus to apply in this frame only.
    std::optional<std::string> focus = std::move(app.focus_input);
    app.focus_input.reset();
    PageActions actions;

    // A capability chosen in the reading card is only recorded here; open_reading runs after every
    // card is drawn.
    if (std::optional<CapabilityRef> chosen = reading_card_ui(app, page, palette, width)) {
        actions.open_request = std::move(chosen);
    }

    CardScope header = begin_card(width);
    capability_header_ui(app, page, palette);
    end_card(header, palette);

    CardScope form = begin_card(width);
    capability_form_ui(app, page, focus, palette, actions);
    end_card(form, palette);

    if (page.result) {
        CardScope card = begin_card(width);
        result_card_ui(app, *page.result, palette);
        end_card(card, palette);
    }
    // The explanation card needs a solved result that carries an explanation; an unsolved one
    // shows only the result card.
    if (page.result && page.result->solved && page.result->explanation) {
        CardScope card = begin_card(width);
        font_text(app.fonts, FontFamily::Bold, 17.0f, palette.text, "What this means");
        wrapped_in(palette.text, *page.result->explanation);
        end_card(card, palette);
    }
    figures_section_ui(app, page, palette, width);

    // A reset restores each input's worked-example value and unit and the example target, then
    // falls through to a compute of that example.
    if (actions.reset_requested) {
        for (FormInput& input : page.form.inputs) {
            input.value = input.example_value;
            input.unit = input.example_unit;
        }
        page.form.target = page.form.example_target;
    }
    // spawn_compute raises request_seq, so a result still coming from an earlier request is
    // dropped when it lands. If a compute is already running, this one waits as the pending
    // request.
    if (actions.compute_requested || actions.reset_requested) spawn_compute(app);
    if (actions.open_request) {
        // The reference is taken by value before open_reading runs, which may change what app.view
        // shows.
        const CapabilityRef request = std::move(*actions.open_request);
        open_reading(app, request.first, request.second);
    }
}

}  // namespace qv::desktop
