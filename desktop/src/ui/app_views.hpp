// The contents of the three panels and of the About window, and the views
// inside the central column.
//
// Contents:
//   ask_hint                                         - the ask field's example question (app_views.cpp)
//   top_bar_ui, search_panel_ui, central_view_ui    - the panels (app_views.cpp)
//   reading_card_ui                                  - what a question was read as (app_views.cpp)
//   capability_page_ui                               - header, form, result (app_capability.cpp)
//   figures_section_ui                               - the figures of a page (app_figures.cpp)
//   model_overview_ui, model_tree_ui, about_ui       - the catalogue's views (app_overview.cpp)
#pragma once

#include "app.hpp"
#include "app_palette.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace qv::desktop {

// The ask field's hint: "Ask in words, e.g. {}" with the documented
// question of the model's kHintCapability, a question the reader answers;
// "Ask in words" for a model without it. The top bar shows the built-in
// model's.
inline constexpr std::string_view kHintCapability = "pe_boost_ccm";
std::string ask_hint(const ModelData& data);

void top_bar_ui(App& app, const Palette& palette);
void search_panel_ui(App& app, const Palette& palette);
void central_view_ui(App& app, const Palette& palette);

// The reading card on the page of a capability opened from a question;
// returns the other reading the user chose, if any.
std::optional<CapabilityRef> reading_card_ui(const App& app, const CapabilityPage& page, const Palette& palette,
                                             float width);

// One capability page in a column of `width` points; its actions (compute,
// reset, another reading) run after its last card.
void capability_page_ui(App& app, CapabilityPage& page, const Palette& palette, float width);

void figures_section_ui(const App& app, const CapabilityPage& page, const Palette& palette, float width);

// The overview of the model with the id (nothing for an unknown id); a
// capability link opens it and computes.
void model_overview_ui(App& app, const Palette& palette, std::string_view model_id, float width);

// What the model tree of the side panel asks and reports.
struct TreeRequest {
    std::string_view field;
    std::optional<CapabilityRef> reveal;
    std::optional<CapabilityRef> current;
    ImU32 title_colour = 0;
    ImU32 accent = 0;
    std::optional<CapabilityRef>* open_capability = nullptr;  // a capability clicked
    std::optional<std::string_view>* open_model = nullptr;    // an overview clicked
};
void model_tree_ui(const App& app, const TreeRequest& request);

void about_ui(App& app, const Palette& palette);

}  // namespace qv::desktop
