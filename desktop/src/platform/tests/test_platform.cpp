// The platform layer without a window: the task channel, detached workers,
// the repaint request, textures and the key-event layer.
#include "channel.hpp"
#include "keys.hpp"
#include "process.hpp"
#include "repaint.hpp"
#include "textures.hpp"
#include "worker.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qv::platform {
namespace {

// Four threads each send 500 (sender, index) pairs; the receiver checks each sender's indices
// arrive as 0, 1, 2, and so on, however the senders interleave.
TEST(PlatformChannel, ManySendersOneReceiverKeepsEachSendersOrder) {
    auto [tx, rx] = make_channel<std::pair<int, int>>();
    constexpr int kSenders = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int s = 0; s < kSenders; ++s) {
        // Each thread captures its own copy of the Sender; all copies share one state.
        threads.emplace_back([tx = tx, s] {
            for (int i = 0; i < kEach; ++i) EXPECT_TRUE(tx.send({s, i}));
        });
    }
    std::vector<int> next(kSenders, 0);
    int received = 0;
    // try_recv never blocks, so the loop polls and yields until all 2000 messages are in.
    while (received < kSenders * kEach) {
        if (auto m = rx.try_recv()) {
            EXPECT_EQ(m->second, next[m->first]++);
            ++received;
        } else {
            std::this_thread::yield();
        }
    }
    for (auto& t : threads) t.join();
    // With every sender joined and all messages taken, the queue is empty.
    EXPECT_FALSE(rx.try_recv().has_value());
}

TEST(PlatformChannel, SendAfterReceiverGoneIsDropped) {
    auto [tx, rx] = make_channel<std::shared_ptr<int>>();
    auto payload = std::make_shared<int>(7);
    ASSERT_TRUE(tx.send(payload));
    { auto gone = std::move(rx); }
    EXPECT_EQ(payload.use_count(), 1);  // the queued copy went with the receiver
    // The refused copy dies inside send, so the count stays at 1.
    EXPECT_FALSE(tx.send(payload));
    EXPECT_EQ(payload.use_count(), 1);
    // A default-constructed sender has no state and refuses every message.
    Sender<int> empty;
    EXPECT_FALSE(empty.send(1));
}

// The body reads its own thread attributes and reports 0 when the thread is not detached, so the
// size check fails then.
TEST(PlatformWorker, RunsDetachedWithA64MiBStack) {
    std::promise<size_t> stack;
    auto got = stack.get_future();
    ASSERT_TRUE(start_detached_worker([&stack] {
        pthread_attr_t attr;
        size_t size = 0;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &size);
        int detach = 0;
        pthread_attr_getdetachstate(&attr, &detach);
        pthread_attr_destroy(&attr);
        stack.set_value(detach == PTHREAD_CREATE_DETACHED ? size : 0);
    }));
    EXPECT_GE(got.get(), kWorkerStackBytes);
}

// A throwing body must not end the process; the second worker signalling within 10 seconds shows
// that starting workers still works.
TEST(PlatformWorker, AThrowingBodyEndsAloneAndLaterWorkersRun) {
    ASSERT_TRUE(start_detached_worker([] { throw std::runtime_error("defect"); }));
    std::promise<void> done;
    auto f = done.get_future();
    ASSERT_TRUE(start_detached_worker([&done] { done.set_value(); }));
    EXPECT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// 4 threads times 100 requests give 400 wakes, one for each request.
TEST(PlatformRepaint, RequestsFromThreadsWakeTheWindowAndNothingAfterItIsGone) {
    RepaintSignal signal = make_repaint_signal();
    std::atomic<int> wakes{0};
    signal.set_wake([&wakes] { wakes.fetch_add(1); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([signal] {
            for (int i = 0; i < 100; ++i) signal.request();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wakes.load(), 400);
    // The 400 requests leave a single mark; the second take finds it cleared.
    EXPECT_TRUE(signal.take_request());
    EXPECT_FALSE(signal.take_request());

    // The window goes while a worker still holds the handle.
    signal.set_wake({});
    // With the wake removed, a request is still counted (401 in all) but wakes no one.
    std::thread late([signal] { signal.request(); });
    late.join();
    EXPECT_EQ(wakes.load(), 400);
    EXPECT_EQ(signal.request_count(), 401u);
    RepaintSignal none;
    // No state: request returns at once.
    none.request();  // a handle without state does nothing
}

// A host that hands out ids 1, 2, 3 and so on and keeps the live ones in a set. Starting at 1
// keeps every id unlike the empty ImTextureID{} that gl_create returns on failure.
struct CountingHost {
    std::set<uintptr_t> live;
    uintptr_t next = 1;
    static ImTextureID create(void* self, std::string_view, const uint8_t*, int, int) {
        auto* h = static_cast<CountingHost*>(self);
        h->live.insert(h->next);
        return reinterpret_cast<ImTextureID>(h->next++);
    }
    static void destroy(void* self, ImTextureID id) {
        static_cast<CountingHost*>(self)->live.erase(reinterpret_cast<uintptr_t>(id));
    }
};

TEST(PlatformTextures, HandlesFreeTheirTextureOnceAndRefuseWrongSizes) {
    CountingHost counting;
    TextureHost host{&counting, CountingHost::create, CountingHost::destroy};
    // 24 bytes: enough for 2x3 or 3x2 RGBA pixels, short of the 36 that 3x3 needs.
    std::vector<uint8_t> pixels(2 * 3 * 4, 255);
    {
        Texture a = make_texture(host, "fig-a", pixels, 2, 3);
        ASSERT_TRUE(a);
        EXPECT_EQ(counting.live.size(), 1u);
        Texture b = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(counting.live.size(), 1u);
        // Move assignment frees b's previous texture, so only one stays live.
        b = make_texture(host, "fig-b", pixels, 3, 2);
        EXPECT_EQ(counting.live.size(), 1u);  // the first one was freed
        EXPECT_FALSE(make_texture(host, "fig-c", pixels, 3, 3));
        EXPECT_FALSE(make_texture(host, "fig-d", pixels, 0, 0));
    }
    // Leaving the scope destroyed b, and nothing else is left live.
    EXPECT_TRUE(counting.live.empty());
}

// Each test gets a fresh ImGui context carrying the GLFW key map.
class PlatformKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        install_key_map(ImGui::GetIO());
    }
    void TearDown() override { ImGui::DestroyContext(); }
    // A key event without Shift, Alt or Super.
    static KeyEvent key(int k, KeyAction a, bool ctrl = false) {
        KeyEvent e;
        e.key = k;
        e.action = a;
        e.ctrl = ctrl;
        return e;
    }
};

// Events queued faster than the frames, fed one batch a frame: every press
// is a press of its own frame, with a frame in which the key is up between
// two presses, and characters and key presses keep their order.
TEST_F(PlatformKeys, QueuedEventsReachTheFramesInOrderAndEveryPressCounts) {
    constexpr int kBackspace = 259;
    constexpr int kLeftControl = 341;
    auto typed = [](unsigned int c) {
        KeyEvent e;
        e.action = KeyAction::Character;
        e.codepoint = c;
        return e;
    };
    // What one frame shows: the presses of the case's key, whether it is
    // down, the characters typed, whether Ctrl is down, the other presses.
    struct Step {
        int presses;
        bool down;
        const char* characters = "";
        bool ctrl = false;
        int others = 0;
    };
    struct Case {
        const char* name;
        int key;
        std::vector<KeyEvent> events;
        std::vector<Step> steps;
    };
    const KeyEvent enter_down = key(kKeyEnter, KeyAction::Press);
    const KeyEvent enter_up = key(kKeyEnter, KeyAction::Release);
    const KeyEvent enter_repeat = key(kKeyEnter, KeyAction::Repeat);
    const KeyEvent backspace_down = key(kBackspace, KeyAction::Press);
    const KeyEvent backspace_up = key(kBackspace, KeyAction::Release);
    // Trace of the Backspace case: frame 1 presses Backspace, and its release waits because the
    // key went down in this batch. Frame 2 releases it, and the second press waits. Frame 3
    // presses again. Frame 4 releases it and takes "ab", since no key went down in that batch,
    // while Left waits behind the characters. Frame 5 presses Left, counted among the others.
    const Case cases[] = {
        {"pressed twice", kKeyEnter, {enter_down, enter_up, enter_down, enter_up},
         {{1, true}, {0, false}, {1, true}, {0, false}}},
        {"Backspace twice, then \"ab\", then Left", kBackspace,
         {backspace_down, backspace_up, backspace_down, backspace_up, typed('a'), typed('b'),
          key(263 /* left */, KeyAction::Press)},
         {{1, true}, {0, false}, {1, true}, {0, false, "ab"}, {0, false, "", false, 1}}},
        {"held with repeats, then pressed again", kKeyEnter,
         {enter_down, enter_repeat, enter_repeat, enter_up, enter_down, enter_repeat, enter_up},
         {{3, true}, {0, false}, {2, true}, {0, false}}},
        {"two keys, one after the other", 262 /* right */,
         {key(263, KeyAction::Press), key(263, KeyAction::Release), key(262, KeyAction::Press),
          key(262, KeyAction::Release)},
         {{0, false, "", false, 1}, {1, true}, {0, false}}},
        {"a repeat after the release", kKeyEnter, {enter_down, enter_up, enter_repeat, enter_up},
         {{1, true}, {0, false}, {1, true}, {0, false}}},
        {"Ctrl held over K pressed twice", kKeyK,
         {key(kLeftControl, KeyAction::Press), key(kKeyK, KeyAction::Press, true), key(kKeyK, KeyAction::Release, true),
          key(kKeyK, KeyAction::Press, true), key(kKeyK, KeyAction::Release, true),
          key(kLeftControl, KeyAction::Release)},
         {{1, true, "", true, 1}, {0, false, "", true}, {1, true, "", true}, {0, false, "", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImGuiIO& io = ImGui::GetIO();
        // The cases share one context, so every key starts up.
        for (bool& down : io.KeysDown) down = false;
        KeyQueue queue;
        queue.pending = c.events;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            const Step& step = c.steps[i];
            // No ImGui frame runs here, so the characters from the last batch are cleared by hand.
            io.InputQueueCharacters.resize(0);
            FrameKeys frame = feed_key_events(io, queue);
            std::string characters;
            for (ImWchar ch : io.InputQueueCharacters) characters += static_cast<char>(ch);
            EXPECT_EQ(count_key_presses(frame, c.key), step.presses);
            // Presses of keys other than the case's key, such as Left or Ctrl.
            EXPECT_EQ(static_cast<int>(frame.presses.size()) - step.presses, step.others);
            EXPECT_EQ(io.KeysDown[c.key], step.down);
            EXPECT_EQ(characters, step.characters);
            EXPECT_EQ(io.KeyCtrl, step.ctrl);
        }
        // After the listed frames every event has been applied.
        EXPECT_TRUE(queue.pending.empty());
    }
}

TEST_F(PlatformKeys, RepeatsCountAsPressesAndModifiersFollowTheKeys) {
    ImGuiIO& io = ImGui::GetIO();
    KeyQueue queue;
    // In one batch Ctrl goes down, keypad Enter is pressed and repeats, and K is pressed. Only a
    // release of a key already pressed, a press after a release, or characters make events wait,
    // so all four apply, and both Enter events count under kKeyEnter.
    queue.pending = {key(341 /* left control */, KeyAction::Press), key(kKeyKeypadEnter, KeyAction::Press, true),
                     key(kKeyKeypadEnter, KeyAction::Repeat, true), key(kKeyK, KeyAction::Press)};
    FrameKeys frame = feed_key_events(io, queue);
    EXPECT_TRUE(io.KeyCtrl);
    EXPECT_EQ(count_key_presses(frame, kKeyEnter), 2);
    EXPECT_EQ(count_key_presses(frame, kKeyK), 1);
}

TEST_F(PlatformKeys, TakingCtrlPressesHidesThemFromTheWidgets) {
    ImGuiIO& io = ImGui::GetIO();
    // NewFrame needs a display size, a time step and a built font atlas.
    io.DisplaySize = ImVec2(100, 100);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    KeyQueue queue;
    queue.pending = {key(kKeyEnter, KeyAction::Press, true), key(kKeyK, KeyAction::Press, false)};
    FrameKeys frame = feed_key_events(io, queue);
    ImGui::NewFrame();
    // Ctrl+Enter went down in this frame, so ImGui sees it as pressed.
    EXPECT_TRUE(ImGui::IsKeyPressed(kKeyEnter));
    EXPECT_EQ(take_ctrl_presses(frame, io, kKeyK), 0);  // K without Ctrl stays
    EXPECT_EQ(take_ctrl_presses(frame, io, kKeyEnter), 1);
    // take_ctrl_presses reset Enter's down flag and durations to -1, so for the rest of the frame
    // ImGui sees it neither pressed nor down.
    EXPECT_FALSE(ImGui::IsKeyPressed(kKeyEnter));
    EXPECT_FALSE(ImGui::IsKeyDown(kKeyEnter));
    EXPECT_EQ(count_key_presses(frame, kKeyEnter), 0);
    EXPECT_EQ(count_key_presses(frame, kKeyK), 1);
    // Render closes the frame that NewFrame began.
    ImGui::Render();
}

// Ending the process while detached workers still run and use static data
// must end it with the given status, not a crash in a destructor.
TEST(PlatformProcess, EndingWhileWorkersRunGivesTheStatus) {
    // The exit happens in a forked child, so the test runner goes on.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A function-local static, whose destructor a normal exit would run while the workers
        // still read it.
        static std::vector<std::string> shared_table(1000, std::string(64, 'x'));
        for (int i = 0; i < 4; ++i) {
            start_detached_worker([] {
                for (;;) {
                    size_t total = 0;
                    for (const auto& s : shared_table) total += s.size();
                    // The total is never 0, so each worker loops until the process ends.
                    if (total == 0) break;
                }
            });
        }
        // Gives the workers time to start reading the table.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        end_process(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A normal exit with status 3, not death by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
}  // namespace qv::platform
