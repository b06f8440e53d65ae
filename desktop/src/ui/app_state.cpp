// Starting the application and the actions that change the page.
#include "app.hpp"

#include "catalogue.hpp"
#include "utf8.hpp"

#include <algorithm>

namespace qv::desktop {

namespace {

const ModelEntry* builtin_entry() {
    auto rows = builtin_models();
    return rows.empty() ? nullptr : &rows[0];
}

// Used as a title when the model data has no name for the key. For example, "heat_flux" becomes
// "heat flux".
std::string key_title(std::string_view key) {
    std::string title(key);
    std::replace(title.begin(), title.end(), '_', ' ');
    return title;
}

// Gives the name of the first topic holding the key, or an empty string when the model or the key
// is not found.
std::string topic_of(std::string_view model_id, std::string_view key) {
    const IndexModel* row = find_index_model(model_id);
    if (!row) return {};
    for (const IndexTopic& topic : row->topics) {
        for (const CapTriple& cap : topic.caps) {
            if (cap.key == key) return topic.name;
        }
    }
    return {};
}

// A text made only of Unicode spaces counts as blank, as well as an empty one.
bool blank(std::string_view text) { return trim_unicode_space(text).empty(); }

}  // namespace

std::unique_ptr<App> app_new(UiHost host, const LaunchOptions& options, std::optional<AppFonts> fonts) {
    auto app = std::make_unique<App>();
    // Fonts handed in by the caller are used as given; otherwise they are installed into ImGui's
    // IO.
    app->fonts = fonts ? std::move(*fonts) : install_fonts(ImGui::GetIO());
    const bool dark = starts_dark(options, ImGui::GetStyle());
    apply_theme(dark);
    // The worker bodies send their results through task_tx; app_update reads them from task_rx
    // every frame.
    auto [tx, rx] = platform::make_channel<TaskMessage>();
    app->task_tx = std::move(tx);
    app->task_rx = std::move(rx);
    app->host = std::move(host);
    app->dark_mode = dark;
    // The warm-up starts only if the host can start workers; whether it started is not checked.
    if (app->host.start_worker) (void)app->host.start_worker([] { warm_up_task(); });

    // A question takes precedence over an open request.
    if (options.ask) {
        app->ask_text = *options.ask;
        ask_action(*app);
    } else if (options.open) {
        std::string_view open = *options.open;
        // The open request is "model" or "model/key". A model with no key opens its overview, a
        // key opens and computes that capability, and any other model is ignored.
        const size_t slash = open.find('/');
        std::string_view model = open.substr(0, slash);
        std::string_view cap = slash == std::string_view::npos ? std::string_view{} : open.substr(slash + 1);
        if (model == kBuiltinModelId) {
            if (cap.empty()) {
                app->view = OverviewView{kBuiltinModelId};
            } else {
                open_capability(*app, kBuiltinModelId, cap, true);
            }
        }
    }
    return app;
}

bool starts_dark(const LaunchOptions& options, const ImGuiStyle& style) {
    if (options.theme && *options.theme == "dark") return true;
    if (options.theme && *options.theme == "light") return false;
    // A dark style has a dark window fill.
    const ImVec4 bg = style.Colors[ImGuiCol_WindowBg];
    // These are Rec. 601 luma weights on the style's window fill. For example, a fill of (0.06,
    // 0.06, 0.06) gives 0.06, below 0.5, so it is dark; a white fill gives 1.0, so it is light.
    return 0.299f * bg.x + 0.587f * bg.y + 0.114f * bg.z < 0.5f;
}

void open_capability(App& app, std::string_view model_id, std::string_view key, bool compute_now) {
    if (model_id != kBuiltinModelId) return;
    const ModelEntry* entry = builtin_entry();
    if (!entry) return;
    std::optional<CapabilityForm> form = open_capability_form(key);
    // An unknown key or a missing built-in entry leaves the current view untouched.
    if (!form) return;

    auto page = std::make_unique<CapabilityPage>();
    // Each page gets a new id, so a result sent for an earlier page is rejected even if its
    // sequence number were current.
    page->id = ++app.last_page_id;
    page->key = std::string(key);
    const ModelData& data = model_data(0);
    if (auto it = data.caps.find(page->key); it != data.caps.end()) {
        page->title = it->second.name;
        // The page keeps a pointer into the model data's map, so that entry must outlive the page.
        page->cap_data = &it->second;
    } else {
        page->title = key_title(key);
    }
    page->topic = topic_of(model_id, key);
    page->form = std::move(*form);
    page->entry = entry;
    page->figures_dark = app.dark_mode;
    app.view = CapabilityView{std::move(page)};
    // Setting this makes the side tree open the capability's topic. The reading mark is cleared
    // because open_reading sets it again after this call.
    app.reveal_capability = CapabilityRef{kBuiltinModelId, std::string(key)};
    app.reading_capability.reset();
    app.scroll_to_top = true;
    if (compute_now) spawn_compute(app);
}

void open_reading(App& app, std::string_view model_id, std::string_view key) {
    if (!app.ask_reading) {
        open_capability(app, model_id, key, true);
        return;
    }
    const AskReading& reading = *app.ask_reading;
    // own means the reading's hit is this same capability, rather than one reached from another
    // hit.
    const bool own = model_id == reading.hit.model_id && key == reading.hit.key;
    open_capability(app, model_id, key, false);
    app.reading_capability = CapabilityRef{kBuiltinModelId, std::string(key)};
    CapabilityPage* page = current_page(app);
    if (!page) return;
    CapabilityForm& form = page->form;

    // The reading's target is taken only when the form offers a choice of target and has an input
    // with that symbol; otherwise the form keeps its default target.
    if (reading.target && form.has_target_choice) {
        for (const FormInput& input : form.inputs) {
            if (input.symbol == *reading.target) {
                form.target = *reading.target;
                break;
            }
        }
    }
    auto is_target = [&](const FormInput& input) { return form.target && input.symbol == *form.target; };
    auto row_for = [&](const FormInput& input) -> const ReadingRow* {
        for (const ReadingRow& row : reading.rows) {
            if (row.name == input.symbol) return &row;
        }
        return nullptr;
    };

    int named = 0;
    for (const FormInput& input : form.inputs) {
        if (!is_target(input) && row_for(input)) ++named;
    }
    // If the reading names none of another capability's inputs, the form keeps its default values
    // and is computed as it is.
    if (named == 0 && !own) {
        spawn_compute(app);
        return;
    }
    // Otherwise the reading fully replaces the values: a named input takes the reading's value,
    // and every other non-target input is emptied. The unit is copied only when the input has a
    // unit field, the same test unit_field_width uses.
    for (FormInput& input : form.inputs) {
        if (is_target(input)) continue;
        if (const ReadingRow* row = row_for(input)) {
            input.value = row->value;
            if (!input.kind_unit.empty() && input.kind_unit != "1") input.unit = row->unit;
        } else {
            input.value.clear();
        }
    }
    bool complete = true;
    for (const FormInput& input : form.inputs) {
        if (!is_target(input) && input.required && blank(input.value)) complete = false;
    }
    // A capability's own reading computes when the reader says it was answered. A different
    // capability computes only when every required non-target input has a value.
    if ((own && reading.answered) || (!own && complete)) {
        spawn_compute(app);
        return;
    }
    // Any earlier focus request is dropped first. Focus then goes to the reader's first missing
    // quantity on its own capability, or else to the first blank required input.
    app.focus_input.reset();
    if (own && !reading.needs.empty()) {
        app.focus_input = reading.needs.front();
        return;
    }
    for (const FormInput& input : form.inputs) {
        if (!is_target(input) && input.required && blank(input.value)) {
            app.focus_input = input.symbol;
            return;
        }
    }
}

void ask_action(App& app) {
    // A blank question asks nothing; any other goes to the reader as typed.
    if (blank(app.ask_text)) return;
    AskOutcome outcome = ask_in_words(app.ask_text);
    // A failure drops any earlier reading and a success drops any earlier failure, so at most one
    // of the two is set afterwards.
    if (auto* failure = std::get_if<AskFailure>(&outcome)) {
        app.ask_reading.reset();
        app.ask_failure = std::move(*failure);
        return;
    }
    app.ask_failure.reset();
    app.ask_reading = std::move(std::get<AskReading>(outcome));
    const std::string_view model_id = app.ask_reading->hit.model_id;
    const std::string key = app.ask_reading->hit.key;
    open_reading(app, model_id, key);
}

}  // namespace qv::desktop
