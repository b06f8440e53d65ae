// The catalogue's views: the model overview, the model's tree of topics in
// the side panel, and the About window's content.
#include "app_layout.hpp"
#include "app_views.hpp"
#include "app_widgets.hpp"

#include "catalogue.hpp"
#include "utf8.hpp"

#include <imgui.h>

#include <string>

namespace qv::desktop {

namespace {

// The sum of the capabilities over all of the model's topics.
size_t capability_count(const IndexModel& row) {
    size_t n = 0;
    for (const IndexTopic& topic : row.topics) n += topic.caps.size();
    return n;
}

// The one-row form of the About window's count line (its pointer sentence
// names no address).
std::string about_count_line(const std::vector<IndexModel>& rows) {
    if (rows.size() == 1) {
        const IndexModel& row = rows[0];
        return group_thousands(capability_count(row)) + " capabilities in " + std::to_string(row.topics.size()) +
               " topics (model version " + row.version + "). Other models of the field come from the maker's web site.";
    }
    uint64_t total = 0;
    for (const IndexModel& row : rows) total += capability_count(row);
    return std::to_string(rows.size()) + " models, " + group_thousands(total) + " capabilities.";
}

void topic_tree_ui(const IndexModel& row, size_t count, const TreeRequest& request, const App& app) {
    // Clicking the overview link asks the caller, through the request, to open the built-in
    // model's overview.
    if (link("Overview \u00B7 " + std::to_string(count) + " capabilities", request.accent)) {
        *request.open_model = kBuiltinModelId;
    }
    ImFont* font = font_at(app.fonts, FontFamily::Proportional, 13.5f);
    for (const IndexTopic& topic : row.topics) {
        bool reveal_here = false;
        // A topic is forced open when the capability to reveal is in this model and among this
        // topic's capabilities. This way the side tree shows a capability opened from elsewhere.
        if (request.reveal && request.reveal->first == row.id) {
            for (const CapTriple& cap : topic.caps) reveal_here = reveal_here || cap.key == request.reveal->second;
        }
        if (reveal_here) ImGui::SetNextItemOpen(true);
        // The model id and, below, each capability key go on the ID stack. This keeps widget IDs
        // apart between models and between capabilities with the same title.
        ImGui::PushID(row.id.c_str());
        ImGui::PushFont(font);
        // Only the topic title takes this colour; it is popped before the capabilities are drawn.
        ImGui::PushStyleColor(ImGuiCol_Text, request.title_colour);
        const bool open = ImGui::TreeNodeEx(topic.name.c_str(), ImGuiTreeNodeFlags_SpanAvailWidth);
        ImGui::PopStyleColor();
        if (open) {
            for (const CapTriple& cap : topic.caps) {
                // A capability is selected only when both the model and the key match the current
                // page.
                const bool selected =
                    request.current && request.current->first == row.id && request.current->second == cap.key;
                ImGui::PushID(cap.key.c_str());
                // Long titles wrap inside the panel rather than run past its edge.
                if (wrapped_selectable("##capability", cap.title, selected)) {
                    *request.open_capability = CapabilityRef{kBuiltinModelId, cap.key};
                }
                // While a reveal is requested, the selected row is scrolled to the middle of the
                // panel.
                if (selected && request.reveal) ImGui::SetScrollHereY(0.5f);
                ImGui::PopID();
            }
            // TreePop is called only when TreeNodeEx returned true, to match ImGui's pairing rule.
            ImGui::TreePop();
        }
        ImGui::PopFont();
        ImGui::PopID();
    }
}

}  // namespace

void model_overview_ui(App& app, const Palette& palette, std::string_view model_id, float width) {
    const IndexModel* row = nullptr;
    // The model is looked up by id among the index models; an unknown id draws nothing.
    for (const IndexModel& m : index_models()) {
        if (m.id == model_id) {
            row = &m;
            break;
        }
    }
    if (!row) return;
    CardScope card = begin_card(width);
    font_text(app.fonts, FontFamily::Bold, kHeadingSize, palette.weak_text, upper_text(row->field));
    font_text(app.fonts, FontFamily::Bold, 26.0f, palette.text, row->display);
    wrapped_in(palette.weak_text, row->summary);
    wrapped_in(palette.accent, std::to_string(capability_count(*row)) + " capabilities in " +
                                   std::to_string(row->topics.size()) + " topics \u00B7 version " + row->version);
    end_card(card, palette);

    // A clicked title is only noted here. The page is opened after every topic card has been
    // drawn, so the view is replaced only once this overview's drawing has ended. If several links
    // report a click, the last one wins.
    std::optional<std::string> chosen;
    equal_columns(row->topics.size(), overview_columns(width), width, 6.0f, [&](size_t i, float column) {
        const IndexTopic& topic = row->topics[i];
        CardScope t = begin_card(column);
        font_text(app.fonts, FontFamily::Bold, 15.0f, palette.text, topic.name);
        space(2.0f);
        for (const CapTriple& cap : topic.caps) {
            ImGui::PushID(cap.key.c_str());
            if (link(cap.title, palette.accent)) chosen = cap.key;
            ImGui::PopID();
        }
        end_card(t, palette);
    });
    // true means the capability is computed as soon as it opens.
    if (chosen) open_capability(app, kBuiltinModelId, *chosen, true);
}

void model_tree_ui(const App& app, const TreeRequest& request) {
    for (const IndexModel& row : index_models()) {
        // Only the built-in model of the requested field gets a tree; any other row is skipped.
        if (row.field != request.field || row.id != kBuiltinModelId) continue;
        topic_tree_ui(row, capability_count(row), request, app);
    }
}

void about_ui(App& app, const Palette& palette) {
    font_text(app.fonts, FontFamily::Bold, 24.0f, palette.accent, product_title());
    wrapped_in(palette.text, "Version " + std::string(kAppVersion));
    // With one index model this line gives that model's capability and topic counts and its
    // version. With more, it gives the number of models and the total capability count.
    wrapped_in(palette.text, about_count_line(index_models()));
    space(6.0f);
    wrapped_in(palette.text, "Everything is computed on this computer. The app makes no network connection.");
    space(6.0f);
    wrapped_in(palette.text,
               "Keyboard: Ctrl+K search \u00B7 Enter compute \u00B7 \u2191 \u2193 choose a search result \u00B7 Esc "
               "clear the search");
    space(6.0f);
    wrapped_in(palette.text, "Questions and reports go to the maker of this copy.");
    wrapped_in(palette.weak_text,
               "\u00A9 Quorvel. The application is licensed to its user; the DejaVu fonts are free fonts under "
               "the Bitstream Vera and Arev licences.");
}

}  // namespace qv::desktop
