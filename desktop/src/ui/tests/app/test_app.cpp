// The application shell without a window: app_new's start options, the
// frame function's message rules (sequence numbers and page ids), the
// keyboard shortcuts, the About window, the theme switch and the workers'
// scheduling, driven through app_update in a windowless ImGui context.
#include "app.hpp"
#include "app_palette.hpp"
#include "app_views.hpp"
#include "app_window.hpp"

#include "engine.hpp"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

namespace qv::desktop {
namespace {

// Worker bodies kept until the test runs them.
struct HeldWorkers {
    std::vector<std::function<void()>> bodies;
    size_t started = 0;
    platform::WorkerStart start() {
        return [this](std::function<void()> body) {
            bodies.push_back(std::move(body));
            ++started;
            return true;
        };
    }
    // Runs the oldest body not run yet; false when none is left.
    bool run_next() {
        if (bodies.empty()) return false;
        auto body = std::move(bodies.front());
        bodies.erase(bodies.begin());
        body();
        return true;
    }
};

struct CountingTextures {
    std::set<uintptr_t> live;
    uintptr_t next = 1;
    platform::TextureHost host{this, create, destroy};
    static ImTextureID create(void* self, std::string_view, const uint8_t*, int, int) {
        auto* t = static_cast<CountingTextures*>(self);
        t->live.insert(t->next);
        return reinterpret_cast<ImTextureID>(t->next++);
    }
    static void destroy(void* self, ImTextureID id) {
        static_cast<CountingTextures*>(self)->live.erase(reinterpret_cast<uintptr_t>(id));
    }
};

// A capability whose worked example the index document holds.
constexpr std::string_view kSolvedKey = "pe_flyback_ccm";

bool item_active() { return ImGui::GetCurrentContext()->ActiveId != 0; }

platform::KeyPress press(int key, bool ctrl = false) { return platform::KeyPress{key, ctrl, false, false, false}; }

class AppShell : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1320, 860);
        io.DeltaTime = 1.0f / 60.0f;
        platform::install_key_map(io);
    }
    void TearDown() override {
        app.reset();
        ImGui::DestroyContext();
    }

    App& start(LaunchOptions options = {}) {
        UiHost host{&textures.host, platform::make_repaint_signal(), workers.start()};
        app = app_new(std::move(host), options);
        // The warm-up, started first, is not needed here.
        workers.bodies.erase(workers.bodies.begin());
        workers.started -= 1;
        return *app;
    }

    // One frame with the given key presses (also held down in ImGui's table
    // for this frame, as the key layer would).
    void frame(std::vector<platform::KeyPress> presses = {}, const char* typed = nullptr) {
        ImGuiIO& io = ImGui::GetIO();
        if (typed) io.AddInputCharactersUTF8(typed);
        platform::KeyQueue queue;
        for (const auto& p : presses) {
            platform::KeyEvent e;
            e.key = p.key;
            e.ctrl = p.ctrl;
            e.action = platform::KeyAction::Press;
            if (p.ctrl) {
                platform::KeyEvent ctrl;
                ctrl.key = 341;
                ctrl.ctrl = true;
                queue.pending.push_back(ctrl);
            }
            queue.pending.push_back(e);
        }
        platform::FrameKeys keys = platform::feed_key_events(io, queue);
        ImGui::NewFrame();
        app_update(*app, keys);
        ImGui::Render();
        // Every key goes up before the next frame.
        for (bool& down : io.KeysDown) down = false;
        io.KeyCtrl = false;
    }

    // Frames until the key layer has applied every queued event, a key held
    // down from frame to frame until its release comes; then one more frame.
    void frames_through(platform::KeyQueue& queue) {
        ImGuiIO& io = ImGui::GetIO();
        for (int i = 0; i < 1000 && !queue.pending.empty(); ++i) {
            platform::FrameKeys keys = platform::feed_key_events(io, queue);
            ImGui::NewFrame();
            app_update(*app, keys);
            ImGui::Render();
        }
        ASSERT_TRUE(queue.pending.empty());
        frame();
    }

    CapabilityPage* page() { return current_page(*app); }

    // Starts the shell on the buck capability with synthetic_form() in
    // place of its form and no capability data.
    void open_synthetic_form();

    // Frames at the display size with the central column scrolled through
    // from its top to its end (half a window at a time; glyphs out of view
    // are not drawn), `check` run on the central window after each.
    void scroll_through(ImVec2 size, const std::function<void(const ImGuiWindow*)>& check);

    // The screen rectangle of item `id` of `window` as the next frame draws
    // it (the navigation keeps the rectangle of the item it points at); none
    // when that frame does not draw the item.
    std::optional<ImRect> item_rect(ImGuiWindow* window, ImGuiID id) {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        ImGui::SetFocusID(id, window);
        // A window's first focus asks for its first item; that must not win.
        g.NavInitRequest = false;
        g.NavInitResultId = 0;
        frame();
        if (g.NavId != id || !g.NavIdIsAlive) return std::nullopt;
        return ImGui::WindowRectRelToAbs(window, window->NavRectRel[ImGuiNavLayer_Main]);
    }

    // A left click at the centre of item `id` of `window`, as the mouse
    // gives it: moved there, pressed in one frame, released in the next.
    // False when the item is not drawn.
    bool click(ImGuiWindow* window, ImGuiID id) {
        std::optional<ImRect> rect = item_rect(window, id);
        if (!rect) return false;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = rect->GetCenter();
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
        return true;
    }

    void send(TaskMessage message) { ASSERT_TRUE(app->task_tx.send(std::move(message))); }

    static FigureImage figure(const char* slug, bool with_pixels) {
        FigureImage f;
        f.slug = slug;
        f.title = slug;
        f.svg = "<svg/>";
        if (with_pixels) {
            auto px = std::make_shared<FigurePixels>();
            px->width = 2;
            px->height = 2;
            px->pixels.assign(16, 200);
            f.image = px;
        }
        return f;
    }

    ComputeDone done(uint64_t seq, uint64_t page_id, bool dark, std::vector<FigureImage> figures = {}) {
        ComputeDone d;
        d.result.outcome = "SOLVED";
        d.result.solved = true;
        d.seq = seq;
        d.page_id = page_id;
        d.dark = dark;
        d.figures = std::move(figures);
        return d;
    }

    HeldWorkers workers;
    CountingTextures textures;
    std::unique_ptr<App> app;
};

TEST_F(AppShell, StartOptionsChooseTheView) {
    struct Case {
        std::optional<std::string> open;
        std::optional<std::string> ask;
        int view;  // variant index: 0 Home, 1 Overview, 2 Capability
        uint64_t seq;
    };
    const Case cases[] = {
        {"power_electronics", std::nullopt, 1, 0},
        {"power_electronics/", std::nullopt, 1, 0},
        {"power_electronics/pe_buck_ccm", std::nullopt, 2, 1},
        {"power_electronics/x/y", std::nullopt, 0, 0},
        {"other_model/pe_buck_ccm", std::nullopt, 0, 0},
        {"Power_Electronics", std::nullopt, 0, 0},
        {std::nullopt, std::nullopt, 0, 0},
        // --ask wins over --open, even when it is blank (and then asks nothing).
        {"power_electronics/pe_buck_ccm", "   ", 0, 0},
    };
    for (const Case& c : cases) {
        LaunchOptions options;
        options.open = c.open;
        options.ask = c.ask;
        App& a = start(options);
        EXPECT_EQ(a.view.index(), static_cast<size_t>(c.view)) << c.open.value_or("-");
        EXPECT_EQ(a.request_seq, c.seq) << c.open.value_or("-");
        if (c.view == 2) {
            EXPECT_EQ(page()->key, "pe_buck_ccm");
            EXPECT_TRUE(page()->busy);
            EXPECT_FALSE(page()->title.empty());
        }
        app.reset();
    }
}

TEST_F(AppShell, ThemeOptionIsExactElseTheStyleDecides) {
    ImGui::StyleColorsLight();
    struct Case {
        std::optional<std::string> theme;
        bool dark;
    };
    for (const Case& c : {Case{"dark", true}, Case{"light", false}, Case{"Dark", false}, Case{std::nullopt, false}}) {
        ImGui::StyleColorsLight();
        LaunchOptions options;
        options.theme = c.theme;
        EXPECT_EQ(start(options).dark_mode, c.dark) << c.theme.value_or("-");
        app.reset();
    }
    ImGui::StyleColorsDark();
    EXPECT_TRUE(start().dark_mode);
}

TEST_F(AppShell, TheWindowShowsTheStartThemesBackgroundBeforeItsFirstFrame) {
    // A new context has ImGui's default (dark) style, as the window's has.
    for (std::optional<std::string> theme : {std::optional<std::string>{}, std::optional<std::string>{"dark"},
                                             std::optional<std::string>{"light"}, std::optional<std::string>{"x"}}) {
        LaunchOptions options;
        options.theme = theme;
        const platform::WindowOptions window = app_window_options(options);
        const ImVec4 background = ImGui::ColorConvertU32ToFloat4(make_palette(start(options).dark_mode).background);
        EXPECT_FLOAT_EQ(window.clear_rgb[0], background.x) << theme.value_or("-");
        EXPECT_FLOAT_EQ(window.clear_rgb[1], background.y) << theme.value_or("-");
        EXPECT_FLOAT_EQ(window.clear_rgb[2], background.z) << theme.value_or("-");
        app.reset();
        ImGui::StyleColorsDark();
    }
}

TEST_F(AppShell, OpeningComputesTheWorkedExampleOnAWorker) {
    LaunchOptions options;
    options.open = "power_electronics/" + std::string(kSolvedKey);
    start(options);
    ASSERT_EQ(workers.bodies.size(), 1u);
    frame();
    EXPECT_TRUE(page()->busy);
    ASSERT_TRUE(workers.run_next());
    frame();
    ASSERT_TRUE(page()->result.has_value());
    EXPECT_FALSE(page()->busy);
    EXPECT_EQ(page()->result->outcome, "SOLVED");
    EXPECT_TRUE(page()->result->solved);
    EXPECT_GT(app->host.repaint.request_count(), 0u);
}

TEST_F(AppShell, TwoComputesRunOneAfterTheOtherAndOnlyTheNewerApplies) {
    start();
    open_capability(*app, kBuiltinModelId, "pe_buck_ccm", true);
    spawn_compute(*app);
    EXPECT_EQ(app->request_seq, 2u);
    EXPECT_EQ(workers.started, 1u);  // the second waits
    ASSERT_TRUE(workers.run_next());  // the first ends: its result is stale
    frame();
    EXPECT_TRUE(page()->busy);
    EXPECT_FALSE(page()->result.has_value());
    EXPECT_EQ(workers.started, 2u);  // the waiting one started when the first ended
    ASSERT_TRUE(workers.run_next());
    frame();
    EXPECT_FALSE(page()->busy);
    ASSERT_TRUE(page()->result.has_value());
}

TEST_F(AppShell, HeldEnterKeepsOneComputeRunningAndOneWaiting) {
    start();
    open_capability(*app, kBuiltinModelId, "pe_buck_ccm", true);
    for (int i = 0; i < 20; ++i) frame({press(platform::kKeyEnter)});
    EXPECT_EQ(app->request_seq, 21u);  // one per frame
    EXPECT_EQ(workers.started, 1u);
    ASSERT_TRUE(app->pending_compute.has_value());
    EXPECT_EQ(app->pending_compute->seq, 21u);
    while (workers.run_next()) frame();
    EXPECT_EQ(workers.started, 2u);
    EXPECT_FALSE(page()->busy);
    EXPECT_TRUE(page()->result.has_value());
    // Several Enter presses in one frame compute once.
    frame({press(platform::kKeyEnter), press(platform::kKeyKeypadEnter), press(platform::kKeyEnter)});
    EXPECT_EQ(app->request_seq, 22u);
}

TEST_F(AppShell, AResultForAReplacedPageIsDroppedThoughItsSequenceNumberMatches) {
    start();
    open_capability(*app, kBuiltinModelId, "pe_buck_ccm", true);
    const uint64_t first_page = page()->id;
    // A reading opens another page without computing: the number stays.
    open_capability(*app, kBuiltinModelId, "pe_boost_ccm", false);
    EXPECT_EQ(app->request_seq, 1u);
    EXPECT_NE(page()->id, first_page);
    ASSERT_TRUE(workers.run_next());
    frame();
    EXPECT_FALSE(page()->result.has_value());
    EXPECT_FALSE(page()->busy);
}

TEST_F(AppShell, MessagesApplyOnlyToTheShownPageAndNewestRequest) {
    start();
    // A current result while the view is Home is dropped and never applied later.
    open_capability(*app, kBuiltinModelId, "pe_buck_ccm", false);
    const uint64_t id = page()->id;
    app->view = HomeView{};
    send(done(0, id, true));
    frame();
    EXPECT_FALSE(app->task_rx.try_recv().has_value());

    open_capability(*app, kBuiltinModelId, "pe_buck_ccm", false);
    const uint64_t pid = page()->id;
    spawn_compute(*app);
    const uint64_t seq = app->request_seq;
    workers.bodies.clear();
    // Two current messages in one frame both apply, in order; a stale one does not.
    send(done(seq, pid, true, {figure("a", true), figure("b", false)}));
    send(done(seq - 1, pid, true, {figure("stale", true)}));
    FiguresRedrawn redrawn;
    redrawn.seq = seq;
    redrawn.page_id = pid;
    redrawn.dark = true;
    redrawn.figures = {figure("c", true)};
    send(std::move(redrawn));
    frame();
    EXPECT_FALSE(page()->busy);
    ASSERT_EQ(page()->figure_textures.size(), 1u);
    EXPECT_EQ(page()->figure_textures[0].figure.slug, "c");
    EXPECT_EQ(textures.live.size(), 1u);  // the first message's textures were released
    // An empty figure list leaves no textures.
    spawn_compute(*app);
    send(done(app->request_seq, pid, true));
    frame();
    EXPECT_TRUE(page()->figure_textures.empty());
    EXPECT_TRUE(textures.live.empty());
}

TEST_F(AppShell, AFailingWorkerAnswersWithAnInternalError) {
    static const ModelEntry broken{"power_electronics", []() -> const Model& { throw std::logic_error("defect"); },
                                   ""};
    auto [tx, rx] = platform::make_channel<TaskMessage>();
    platform::RepaintSignal repaint = platform::make_repaint_signal();
    ComputeTask task{tx, CapabilityForm{}, &broken, repaint, 7, 3, true};
    compute_task(std::move(task));
    std::optional<TaskMessage> message = rx.try_recv();
    ASSERT_TRUE(message.has_value());
    const auto& d = std::get<ComputeDone>(*message);
    EXPECT_EQ(d.seq, 7u);
    EXPECT_EQ(d.page_id, 3u);
    EXPECT_EQ(d.result.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(d.result.message, k_defect_message);
    EXPECT_FALSE(d.result.solved);
    EXPECT_EQ(repaint.request_count(), 1u);
}

TEST_F(AppShell, CtrlKFocusesTheSearchAndCtrlEnterComputes) {
    start();
    frame();
    // Ctrl+Enter on Home does nothing.
    frame({press(platform::kKeyEnter, true)});
    EXPECT_EQ(app->request_seq, 0u);
    frame({press(platform::kKeyK, true)});
    EXPECT_FALSE(app->focus_search);
    frame();
    EXPECT_TRUE(item_active());

    open_capability(*app, kBuiltinModelId, "pe_buck_ccm", false);
    frame({press(platform::kKeyK, true)});
    frame();
    ASSERT_TRUE(item_active());
    // A plain Enter in the focused search box does not compute here.
    frame({press(platform::kKeyEnter)});
    EXPECT_EQ(app->request_seq, 0u);
    frame({press(platform::kKeyK, true)});
    frame();
    // Ctrl+Enter computes and never reaches the focused field, which stays focused.
    frame({press(platform::kKeyEnter, true)});
    EXPECT_EQ(app->request_seq, 1u);
    frame();
    EXPECT_TRUE(item_active());
}

TEST_F(AppShell, AboutOpensCentredAndReopensCentred) {
    start();
    ImGuiIO& io = ImGui::GetIO();
    app->about_open = true;
    frame();
    frame();
    const std::string title = "About " + product_title();
    auto centre = [&] {
        ImGuiWindow* w = ImGui::FindWindowByName(title.c_str());
        EXPECT_NE(w, nullptr);
        return ImVec2(w->Pos.x + w->Size.x / 2, w->Pos.y + w->Size.y / 2);
    };
    ImVec2 c = centre();
    EXPECT_NEAR(c.x, 660.0f, 1.0f);
    EXPECT_NEAR(c.y, 430.0f, 1.0f);
    EXPECT_EQ(ImGui::FindWindowByName(title.c_str())->Size.x, 420.0f);
    app->about_open = false;
    frame();
    EXPECT_FALSE(app->about_open);
    io.DisplaySize = ImVec2(1000, 700);
    app->about_open = true;
    frame();
    frame();
    c = centre();
    EXPECT_NEAR(c.x, 500.0f, 1.0f);
    EXPECT_NEAR(c.y, 350.0f, 1.0f);
    EXPECT_TRUE(app->about_open);
}

TEST_F(AppShell, ThemeSwitchRedrawsOnlyPagesWithFiguresOfTheOtherTheme) {
    start();
    // On Home: the visuals change, nothing starts.
    switch_theme(*app);
    EXPECT_FALSE(app->dark_mode);
    EXPECT_EQ(workers.started, 0u);
    const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(bg), rgb(255, 255, 255));

    // A page without figures: nothing starts.
    open_capability(*app, kBuiltinModelId, "pe_buck_ccm", false);
    switch_theme(*app);
    EXPECT_EQ(workers.started, 0u);

    // With figures of the shown theme, a switch redraws under the same number.
    spawn_compute(*app);
    workers.bodies.clear();
    app->compute_running = false;
    const uint64_t seq = app->request_seq;
    send(done(seq, page()->id, true, {figure("a", true)}));
    frame();
    ASSERT_EQ(textures.live.size(), 1u);
    switch_theme(*app);
    EXPECT_FALSE(app->dark_mode);
    EXPECT_EQ(app->request_seq, seq);
    ASSERT_EQ(workers.bodies.size(), 1u);
    EXPECT_TRUE(page()->figures_dark);  // old textures stay until the redraw lands
    ASSERT_TRUE(workers.run_next());
    frame();
    EXPECT_FALSE(page()->figures_dark);
    ASSERT_EQ(page()->figure_textures.size(), 1u);
    EXPECT_EQ(page()->figure_textures[0].figure.slug, "a");
    EXPECT_FALSE(page()->result->outcome.empty());
}

TEST_F(AppShell, AResultDrawnForTheOldThemeIsRedrawnForTheNewOne) {
    start();
    open_capability(*app, kBuiltinModelId, "pe_buck_ccm", true);  // dark compute running
    workers.bodies.clear();
    switch_theme(*app);  // no figures yet: no redraw
    EXPECT_EQ(workers.started, 1u);
    send(done(app->request_seq, page()->id, true, {figure("a", true)}));
    frame();
    EXPECT_TRUE(page()->figures_dark);
    ASSERT_EQ(workers.bodies.size(), 1u);  // the redraw for the light theme
    ASSERT_TRUE(workers.run_next());
    frame();
    EXPECT_FALSE(page()->figures_dark);
    EXPECT_EQ(workers.bodies.size(), 0u);  // settled
}

TEST_F(AppShell, RedrawsRunOneAtATime) {
    start();
    open_capability(*app, kBuiltinModelId, "pe_buck_ccm", false);
    spawn_compute(*app);
    workers.bodies.clear();
    app->compute_running = false;
    send(done(app->request_seq, page()->id, true, {figure("a", true)}));
    frame();
    for (int i = 0; i < 5; ++i) {
        switch_theme(*app);
        switch_theme(*app);
        switch_theme(*app);
    }
    EXPECT_EQ(workers.bodies.size(), 1u);
    while (workers.run_next()) frame();
    EXPECT_EQ(page()->figures_dark, app->dark_mode);
    EXPECT_LE(workers.started, 3u);
}

TEST_F(AppShell, ThemeButtonNamesTheThemeItSwitchesTo) {
    EXPECT_STREQ(theme_button_label(true), "\u2600 Light");
    EXPECT_STREQ(theme_button_label(false), "\u263E Dark");
}

TEST_F(AppShell, FigureTexturesFollowThePixels) {
    start();
    std::vector<PageFigure> pages =
        upload_figure_textures(app->host, {figure("a", true), figure("b", false), figure("c", true)});
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(pages[0].texture);
    EXPECT_FALSE(pages[1].texture);
    EXPECT_TRUE(pages[2].texture);
    EXPECT_EQ(pages[2].figure.slug, "c");
    EXPECT_EQ(textures.live.size(), 2u);
    pages.clear();
    EXPECT_TRUE(textures.live.empty());
}


constexpr int kKeyDown = 264;
constexpr int kKeyUp = 265;
constexpr int kKeyEscape = 256;

TEST_F(AppShell, SearchKeysMoveTheHighlightEscClearsAndEnterOpens) {
    start();
    frame();
    frame({press(platform::kKeyK, true)});
    frame();
    EXPECT_TRUE(item_active());
    frame({}, "buck");
    EXPECT_TRUE(item_active());
    EXPECT_EQ(app->search_text, "buck");
    const std::vector<CapabilityHit> hits = search_model("buck", 60);
    ASSERT_GE(hits.size(), 4u);
    EXPECT_EQ(app->search_selected, 0u);
    // A press, then a frame in which the key is up again.
    auto tap = [&](std::vector<platform::KeyPress> presses) {
        frame(std::move(presses));
        frame();
    };
    for (int i = 0; i < 3; ++i) tap({press(kKeyDown)});
    EXPECT_EQ(app->search_selected, 3u);
    tap({press(kKeyDown), press(kKeyDown)});  // one step per frame
    EXPECT_EQ(app->search_selected, 4u);
    for (int i = 0; i < 6; ++i) tap({press(kKeyUp)});
    EXPECT_EQ(app->search_selected, 0u);  // stays on the first
    tap({press(kKeyDown)});
    frame({}, " c");  // typing resets the highlight
    EXPECT_EQ(app->search_selected, 0u);
    frame({press(kKeyEscape)});
    EXPECT_EQ(app->search_text, "");
    EXPECT_EQ(app->view.index(), 0u);

    // Enter opens the highlighted hit and computes its worked example.
    frame({press(platform::kKeyK, true)});
    frame();
    frame({}, "buck");
    tap({press(kKeyDown)});
    frame({press(platform::kKeyEnter)});
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->key, hits[1].key);
    EXPECT_EQ(app->request_seq, 1u);
    // The page's topic section is revealed in the next frame.
    EXPECT_TRUE(app->reveal_capability.has_value());
    app->search_text.clear();
    frame();
    EXPECT_FALSE(app->reveal_capability.has_value());
}

// The events of `text` typed as the window gets them: for each character a
// key's press, the character, the key's release; '\b' is a Backspace (no
// character). Lower-case letters and space only.
std::vector<platform::KeyEvent> typing(std::string_view text) {
    std::vector<platform::KeyEvent> events;
    for (char c : text) {
        platform::KeyEvent e;
        e.key = c == '\b' ? 259 : c == ' ' ? 32 : c - 'a' + 'A';
        events.push_back(e);
        if (c != '\b') {
            platform::KeyEvent typed;
            typed.action = platform::KeyAction::Character;
            typed.codepoint = static_cast<unsigned char>(c);
            events.push_back(typed);
        }
        e.action = platform::KeyAction::Release;
        events.push_back(e);
    }
    return events;
}

// Keys typed faster than the frames: every event queued before one frame.
TEST_F(AppShell, KeysTypedFasterThanTheFramesAllReachTheSearchBox) {
    struct Case {
        const char* before;  // typed in a frame of its own
        const char* batch;
        const char* expected;
    };
    const Case cases[] = {
        {"buckxx", "\b\bab", "buckab"},
        {"", "buckxx\b\b conv", "buck conv"},
        {"buck", "\b\b\b\b\b", ""},
    };
    start();
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        frame({press(kKeyEscape)});
        frame({press(platform::kKeyK, true)});
        frame();
        ASSERT_TRUE(item_active());
        frame({}, c.before);
        ASSERT_EQ(app->search_text, c.before);
        platform::KeyQueue queue;
        queue.pending = typing(c.batch);
        frames_through(queue);
        EXPECT_EQ(app->search_text, c.expected);
    }
}

TEST_F(AppShell, EnterWithoutHitsOpensNothing) {
    start();
    frame();
    frame({press(platform::kKeyK, true)});
    frame();
    frame({}, "zzqqxx");
    ASSERT_TRUE(search_model("zzqqxx", 60).empty());
    frame({press(platform::kKeyEnter)});
    EXPECT_EQ(app->view.index(), 0u);
    EXPECT_EQ(app->request_seq, 0u);
}

TEST_F(AppShell, SearchShowsAtMostSixtyHits) {
    // "voltage" matches 61 capabilities; the list shows the best 60, so ↓
    // stops on the sixtieth.
    ASSERT_EQ(search_model("voltage", 100).size(), 61u);
    start();
    frame();
    frame({press(platform::kKeyK, true)});
    frame();
    frame({}, "voltage");
    for (int i = 0; i < 65; ++i) {
        frame({press(kKeyDown)});
        frame();
    }
    EXPECT_EQ(app->search_selected, 59u);
}

// The side panel's scrolling window (the hit list or the model tree).
ImGuiWindow* side_list_window() {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (std::string_view(w->Name).find("##hits") != std::string_view::npos) return w;
    }
    return nullptr;
}

TEST_F(AppShell, TheWheelScrollsTheHitsAndKeysBringTheSelectionBack) {
    start();
    frame();
    frame({press(platform::kKeyK, true)});
    frame();
    frame({}, "converter");
    ASSERT_GT(search_model("converter", 60).size(), 20u);
    frame();
    ImGuiWindow* list = side_list_window();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Scroll.y, 0.0f);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = list->InnerRect.GetCenter();
    for (int i = 0; i < 10; ++i) {
        io.MouseWheel = -1.0f;
        frame();
    }
    frame();
    const float scrolled = list->Scroll.y;
    EXPECT_GT(scrolled, 200.0f);
    frame();
    EXPECT_EQ(list->Scroll.y, scrolled);  // and it stays there
    // ↓ moves the selection to the second hit and brings it into view.
    frame({press(kKeyDown)});
    frame();
    frame();
    EXPECT_EQ(app->search_selected, 1u);
    EXPECT_LT(list->Scroll.y, scrolled);
}

TEST_F(AppShell, ABlankQuestionChangesNothing) {
    start();
    app->ask_text = " \t ";
    ask_action(*app);
    EXPECT_FALSE(app->ask_failure.has_value());
    EXPECT_FALSE(app->ask_reading.has_value());
    EXPECT_EQ(app->view.index(), 0u);
    frame();
}

TEST_F(AppShell, APageOpenedFromAnAlternativeKeepsTheReading) {
    start();
    AskReading reading;
    reading.hit = make_capability_hit(kBuiltinModelId, "pe_buck_ccm", "", "", 0.0f);
    reading.alternatives.push_back(make_capability_hit(kBuiltinModelId, "pe_boost_ccm", "", "", 0.0f));
    reading.answered = true;
    app->ask_text = "  buck 12 V to 5 V";
    app->ask_reading = std::move(reading);
    open_reading(*app, kBuiltinModelId, "pe_boost_ccm");
    ASSERT_NE(page(), nullptr);
    ASSERT_TRUE(app->reading_capability.has_value());
    EXPECT_EQ(app->reading_capability->second, "pe_boost_ccm");
    frame();
    frame();
    // Any other way of opening a capability drops the card.
    open_capability(*app, kBuiltinModelId, "pe_buck_ccm", false);
    EXPECT_FALSE(app->reading_capability.has_value());
    frame();
}

// The window of the central column, which draws the capability page.
ImGuiWindow* central_window() {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (std::string_view(w->Name).find("##central-scroll") != std::string_view::npos) return w;
    }
    return nullptr;
}

// The id of a widget labelled by the last of `path` inside the ids pushed
// before it, from the window's own.
ImGuiID id_in(const ImGuiWindow* window, std::initializer_list<std::string_view> path) {
    ImGuiID id = window->ID;
    for (std::string_view part : path) id = ImHashStr(part.data(), part.size(), id);
    return id;
}

// The first vertex drawn in `window` past the left or right edge of its
// card, in drawing order: a card is a run of vertices in the card colour
// (its fill, with the fill's soft edge), and what is drawn after it, up to
// the next card, belongs to it. Text between cards (below one) is allowed;
// beside a card, within its height, nothing may be drawn.
std::optional<ImVec2> drawn_past_cards(const ImGuiWindow* window, ImU32 card) {
    const ImDrawList& list = *window->DrawList;
    std::optional<ImRect> current;
    bool in_fill = false;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
            const ImDrawVert& v = list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(i)])];
            const bool fill = (v.col & ~IM_COL32_A_MASK) == (card & ~IM_COL32_A_MASK);
            if (fill) {
                if (!in_fill) current = ImRect(v.pos, v.pos);
                current->Add(v.pos);
            } else if (current && v.pos.y >= current->Min.y && v.pos.y <= current->Max.y) {
                // The outline's soft edge reaches a point past the fill.
                if (v.pos.x < current->Min.x - 1.5f || v.pos.x > current->Max.x + 1.5f) return v.pos;
            }
            in_fill = fill;
        }
    }
    return std::nullopt;
}

void AppShell::scroll_through(ImVec2 size, const std::function<void(const ImGuiWindow*)>& check) {
    ImGui::GetIO().DisplaySize = size;
    frame();
    ImGuiWindow* central = central_window();
    ASSERT_NE(central, nullptr);
    for (float y = 0.0f;; y += central->InnerRect.GetHeight() / 2) {
        ImGui::SetScrollY(central, y);
        frame();
        check(central);
        if (y >= central->ScrollMax.y) break;
    }
}

// The ImGui id of the tree row of a capability of the built-in model.
ImGuiID tree_row_id(const ImGuiWindow* tree, std::string_view key) {
    const IndexModel* row = find_index_model(kBuiltinModelId);
    std::string_view topic;
    for (const IndexTopic& t : row->topics) {
        for (const CapTriple& cap : t.caps) {
            if (cap.key == key) topic = t.name;
        }
    }
    return id_in(tree, {kBuiltinModelId, topic, key, "##capability"});
}

// A form with every kind of input the built-in model never has.
CapabilityForm synthetic_form() {
    CapabilityForm form;
    form.key = "synthetic";
    form.model_id = kBuiltinModelId;
    form.has_target_choice = true;
    form.target = "P";
    form.example_target = "P";
    auto input = [](const char* symbol, const char* type, const char* kind_unit, bool required) {
        FormInput in;
        in.symbol = symbol;
        in.meaning = std::string("meaning of ") + symbol;
        in.type = type;
        in.kind_unit = kind_unit;
        in.required = required;
        in.value = in.example_value = type == std::string("number") ? "2" : "";
        in.unit = in.example_unit = kind_unit;
        return in;
    };
    form.inputs = {input("P", "number", "W", true),      input("V", "number", "V", true),
                   input("mode", "choice", "", false),    input("on", "boolean", "", true),
                   input("M", "matrix", "1", true),       input("v", "vector", "1", true),
                   input("k", "number", "1", false),      input("t", "number", "s", true)};
    form.inputs[2].choices = {"a", "b"};
    return form;
}

void AppShell::open_synthetic_form() {
    start();
    open_capability(*app, kBuiltinModelId, "pe_buck_ccm", false);
    page()->form = synthetic_form();
    page()->cap_data = nullptr;
}

TEST_F(AppShell, ASyntheticFormDrawsAtEveryWidthAndTakesTheFocusOnce) {
    open_synthetic_form();
    ComputeResult result;
    result.outcome = "SOLVED";
    result.solved = true;
    result.elapsed_ms = 0.999;
    result.value_rows.push_back(ResultRow{"x", "a long value", std::string(1501, '9'), std::string(1501, '9'), ""});
    result.value_rows.push_back(ResultRow{"P", "power", "12.5", "12.5000000001", "W"});
    page()->result = result;
    page()->figure_textures = upload_figure_textures(app->host, {figure("a", true), figure("b", false), figure("c", true)});
    const ImU32 card = make_palette(app->dark_mode).card;
    for (float width : {1600.0f, 1320.0f, 1000.0f, 760.0f}) {
        // Every field, value and figure stays inside its card.
        scroll_through(ImVec2(width, 860), [&](const ImGuiWindow* central) {
            const std::optional<ImVec2> outside = drawn_past_cards(central, card);
            EXPECT_FALSE(outside.has_value()) << width << ": drawn at " << outside->x << ", " << outside->y;
        });
    }
    ImGui::SetScrollY(central_window(), 0.0f);
    app->focus_input = "V";
    frame();
    EXPECT_FALSE(app->focus_input.has_value());
    frame();
    EXPECT_TRUE(item_active());  // the value field of V
    // A result that is not solved, and a busy page.
    page()->result->solved = false;
    page()->result->outcome = "NEEDS_INPUT";
    page()->figure_textures.clear();
    frame();
    page()->busy = true;
    frame();
}

TEST_F(AppShell, ResetPutsBackTheWorkedExampleAndComputesEvenWhileBusy) {
    open_synthetic_form();
    frame();
    ImGuiWindow* central = central_window();
    ASSERT_NE(central, nullptr);

    CapabilityForm& form = page()->form;
    form.inputs[1].value = "99";
    form.inputs[1].unit = "mV";
    form.inputs[2].value = "b";
    form.target = "V";
    ASSERT_TRUE(click(central, id_in(central, {"Reset"})));
    EXPECT_EQ(form.inputs[1].value, "2");
    EXPECT_EQ(form.inputs[1].unit, "V");
    EXPECT_EQ(form.inputs[2].value, "");
    EXPECT_EQ(form.target, "P");
    EXPECT_EQ(app->request_seq, 1u);
    EXPECT_TRUE(page()->busy);

    // While busy Compute does nothing; Reset computes at once.
    std::optional<ImRect> compute = item_rect(central, id_in(central, {"Compute"}));
    ASSERT_TRUE(compute.has_value());
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = compute->GetCenter();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    EXPECT_EQ(app->request_seq, 1u);
    ASSERT_TRUE(click(central, id_in(central, {"Reset"})));
    EXPECT_EQ(app->request_seq, 2u);
    // Once the result is in, Compute computes again.
    page()->busy = false;
    frame();
    ASSERT_TRUE(click(central, id_in(central, {"Compute"})));
    EXPECT_EQ(app->request_seq, 3u);
}

TEST_F(AppShell, TheFindRowChoosesTheTargetAndHidesItsInput) {
    open_synthetic_form();
    frame();
    ImGuiWindow* central = central_window();
    ASSERT_NE(central, nullptr);
    // Whether the value field of an input is drawn: only a drawn field takes the focus.
    auto shown = [&](const char* symbol) {
        ImGui::ClearActiveID();
        app->focus_input = symbol;
        frame();
        frame();
        const bool active = item_active();
        ImGui::ClearActiveID();
        frame();
        return active;
    };
    EXPECT_FALSE(shown("P"));
    EXPECT_TRUE(shown("V"));

    // Open the box, then choose an entry of its menu.
    auto choose = [&](const std::string& entry) {
        ASSERT_TRUE(click(central, id_in(central, {"synthetic", "##find"})));
        frame();
        ImGuiWindow* menu = ImGui::FindWindowByName("##Combo_00");
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->Active);
        ASSERT_TRUE(click(menu, id_in(menu, {entry})));
        frame();
        EXPECT_FALSE(menu->Active);
    };
    choose("V \u2014 meaning of V");
    EXPECT_EQ(page()->form.target, "V");
    EXPECT_FALSE(shown("V"));
    EXPECT_TRUE(shown("P"));
    EXPECT_EQ(app->request_seq, 0u);  // a choice alone computes nothing

    // The hidden input (P) is listed too; another choice shows V again.
    choose("P \u2014 meaning of P");
    EXPECT_EQ(page()->form.target, "P");
    choose("t \u2014 meaning of t");
    EXPECT_EQ(page()->form.target, "t");
    EXPECT_TRUE(shown("V"));
    EXPECT_TRUE(shown("P"));
    EXPECT_FALSE(shown("t"));

    // Reset brings back the worked example's target.
    ASSERT_TRUE(click(central, id_in(central, {"Reset"})));
    EXPECT_EQ(page()->form.target, "P");
    EXPECT_FALSE(shown("P"));
    EXPECT_TRUE(shown("t"));
}

TEST_F(AppShell, TheTreeWrapsLongTitlesInsideTheSidePanel) {
    start();
    app->side_width = 250.0f;  // the narrowest panel
    // Opening a capability reveals its topic; this title is among the longest.
    open_capability(*app, kBuiltinModelId, "pe_capacitor_filter_exact", false);
    frame();
    frame();
    ImGuiWindow* tree = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (std::string_view(w->Name).find("##hits") != std::string_view::npos) tree = w;
    }
    ASSERT_NE(tree, nullptr);
    // Nothing reaches past the panel's inner width (a clipped title would).
    EXPECT_LE(tree->ContentSize.x, tree->InnerRect.GetWidth());
    // The open capability's row takes more than one line and is selected.
    std::optional<ImRect> row = item_rect(
        tree, id_in(tree, {"power_electronics", "Rectifiers", "pe_capacitor_filter_exact", "##capability"}));
    ASSERT_TRUE(row.has_value());
    EXPECT_GT(row->GetHeight(), 1.5f * 13.5f);
    // A click on a wrapped row opens its capability and computes it.
    ASSERT_TRUE(click(tree, id_in(tree, {"power_electronics", "Rectifiers", "pe_capacitor_filter_exact",
                                          "##capability"})));
    EXPECT_EQ(app->request_seq, 1u);
    EXPECT_EQ(page()->key, "pe_capacitor_filter_exact");
}

TEST_F(AppShell, ACapabilityClickedInTheTreeLeavesTheTreeWhereItWas) {
    // A low window: the SEPIC row is shown below the middle of the tree.
    ImGui::GetIO().DisplaySize = ImVec2(760, 560);
    start();
    // Opening the SEPIC capability reveals its topic's section, scrolled to it.
    open_capability(*app, kBuiltinModelId, "pe_sepic_ccm", false);
    frame();
    frame();
    ImGuiWindow* tree = side_list_window();
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(app->reveal_capability.has_value());
    // Back home with the section still open and the tree scrolled to its top.
    app->view = HomeView{};
    ImGui::SetScrollY(tree, 0.0f);
    frame();
    frame();
    ASSERT_EQ(tree->Scroll.y, 0.0f);
    ASSERT_TRUE(click(tree, tree_row_id(tree, "pe_sepic_ccm")));
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->key, "pe_sepic_ccm");
    EXPECT_FALSE(app->reveal_capability.has_value());
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(tree->Scroll.y, 0.0f);
}

TEST_F(AppShell, OverviewLinksStayInsideTheirCardsAtEveryWindowSize) {
    start();
    const ImU32 card = make_palette(app->dark_mode).card;
    std::vector<ImVec2> sizes = {{760, 520}, {1320, 860}, {1600, 1000}, {2560, 1440}};
    // Every width in between, so that each column count and each wrap of a
    // title is met.
    for (float w = 770.0f; w < 2560.0f; w += 30.0f) sizes.emplace_back(w, 860.0f);
    for (const ImVec2 size : sizes) {
        scroll_through(size, [&](const ImGuiWindow* central) {
            const std::optional<ImVec2> outside = drawn_past_cards(central, card);
            EXPECT_FALSE(outside.has_value()) << size.x << "x" << size.y << ": drawn at " << outside->x << ", "
                                              << outside->y;
        });
    }
}

TEST_F(AppShell, OverviewAndAboutDraw) {
    start();
    app->view = OverviewView{"no_such_model"};
    frame();
    ImGuiWindow* central = central_window();
    ASSERT_NE(central, nullptr);
    EXPECT_EQ(central->DrawList->VtxBuffer.Size, 0);  // an unknown model: nothing
    app->view = OverviewView{kBuiltinModelId};
    frame();
    EXPECT_GT(central->DrawList->VtxBuffer.Size, 0);
    EXPECT_FALSE(drawn_past_cards(central, make_palette(app->dark_mode).card).has_value());
    app->about_open = true;
    frame();
    EXPECT_TRUE(app->about_open);
    ImGuiWindow* about = ImGui::FindWindowByName(("About " + product_title()).c_str());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->Active);
}

TEST_F(AppShell, TheAskHintIsADocumentedQuestionThatTheReaderAnswers) {
    const std::string prefix = "Ask in words, e.g. ";
    const std::string hint = ask_hint(model_data(0));
    ASSERT_EQ(hint.substr(0, prefix.size()), prefix);
    const std::string question = hint.substr(prefix.size());
    EXPECT_EQ(question, model_data(0).caps.at(std::string(kHintCapability)).question);
    AskOutcome outcome = ask_in_words(question);
    const AskReading* reading = std::get_if<AskReading>(&outcome);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->hit.key, kHintCapability);
    EXPECT_EQ(reading->outcome, "SOLVED");
    EXPECT_TRUE(reading->answered);
    // Asked in the window, it opens its capability and computes.
    start();
    app->ask_text = question;
    ask_action(*app);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->key, kHintCapability);
    EXPECT_EQ(app->request_seq, 1u);
    EXPECT_FALSE(app->ask_failure.has_value());
    // A model that does not document that capability gets the plain hint.
    EXPECT_EQ(ask_hint(ModelData{}), "Ask in words");
}

TEST_F(AppShell, YourQuestionIsWrittenInItalics) {
    start();
    // Whether the central column drew the glyph of 'Y' of the font.
    auto drew_y_of = [](const ImFont* font) {
        const ImFontGlyph* y = font->FindGlyphNoFallback('Y');
        const ImVector<ImDrawVert>& verts = central_window()->DrawList->VtxBuffer;
        return std::any_of(verts.begin(), verts.end(),
                           [&](const ImDrawVert& v) { return v.uv.x == y->U0 && v.uv.y == y->V0; });
    };
    const ImFont* italic = font_at(app->fonts, FontFamily::MathIt, text_style_size(TextStyle::Body));
    const ImFont* upright = text_style_font(app->fonts, TextStyle::Body);
    ASSERT_EQ(italic->FontSize, text_style_size(TextStyle::Body));
    ASSERT_NE(italic, upright);
    app->ask_text = "  Why not?";

    // The failure card of a question not read.
    app->ask_failure = AskFailure{"No model reads this question.", {}};
    frame();
    EXPECT_TRUE(drew_y_of(italic));
    EXPECT_FALSE(drew_y_of(upright));

    // The reading card on the page of the question's reading.
    app->ask_failure.reset();
    AskReading reading;
    reading.hit = make_capability_hit(kBuiltinModelId, "pe_buck_ccm", "", "", 0.0f);
    reading.answered = true;
    app->ask_reading = std::move(reading);
    open_reading(*app, kBuiltinModelId, "pe_buck_ccm");
    frame();
    EXPECT_TRUE(drew_y_of(italic));
    EXPECT_FALSE(drew_y_of(upright));
}

// Real detached workers and the channel: the result arrives through
// app_update (also run under ThreadSanitizer).
TEST_F(AppShell, DetachedWorkersReportThroughTheChannel) {
    // Counts the workers still running, so that the test ends after them.
    static std::atomic<int> live{0};
    auto start_counted = [](std::function<void()> body) {
        live.fetch_add(1);
        const bool ok = platform::start_detached_worker([body = std::move(body)] {
            body();
            live.fetch_sub(1);
        });
        if (!ok) live.fetch_sub(1);
        return ok;
    };
    UiHost host{&textures.host, platform::make_repaint_signal(), start_counted};
    LaunchOptions options;
    options.open = "power_electronics/" + std::string(kSolvedKey);
    app = app_new(std::move(host), options);
    for (int i = 0; i < 3; ++i) spawn_compute(*app);
    for (int i = 0; i < 20000 && page()->busy; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(page()->busy);
    EXPECT_EQ(page()->result->outcome, "SOLVED");
    for (int i = 0; i < 60000 && live.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(live.load(), 0);
}

}  // namespace
}  // namespace qv::desktop
