// The contents of the three panels and of the About window.
//
// Contents:
//   top_bar_ui, search_panel_ui, central_view_ui, about_ui
#pragma once

#include "app.hpp"
#include "app_palette.hpp"

namespace qv::desktop {

void top_bar_ui(App& app, const Palette& palette);
void search_panel_ui(App& app, const Palette& palette);
void central_view_ui(App& app, const Palette& palette);
void about_ui(App& app, const Palette& palette);

}  // namespace qv::desktop
