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

TEST(PlatformChannel, ManySendersOneReceiverKeepsEachSendersOrder) {
    auto [tx, rx] = make_channel<std::pair<int, int>>();
    constexpr int kSenders = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int s = 0; s < kSenders; ++s) {
        threads.emplace_back([tx = tx, s] {
            for (int i = 0; i < kEach; ++i) EXPECT_TRUE(tx.send({s, i}));
        });
    }
    std::vector<int> next(kSenders, 0);
    int received = 0;
    while (received < kSenders * kEach) {
        if (auto m = rx.try_recv()) {
            EXPECT_EQ(m->second, next[m->first]++);
            ++received;
        } else {
            std::this_thread::yield();
        }
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(rx.try_recv().has_value());
}

TEST(PlatformChannel, SendAfterReceiverGoneIsDropped) {
    auto [tx, rx] = make_channel<std::shared_ptr<int>>();
    auto payload = std::make_shared<int>(7);
    ASSERT_TRUE(tx.send(payload));
    { auto gone = std::move(rx); }
    EXPECT_EQ(payload.use_count(), 1);  // the queued copy went with the receiver
    EXPECT_FALSE(tx.send(payload));
    EXPECT_EQ(payload.use_count(), 1);
    Sender<int> empty;
    EXPECT_FALSE(empty.send(1));
}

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

TEST(PlatformWorker, AThrowingBodyEndsAloneAndLaterWorkersRun) {
    ASSERT_TRUE(start_detached_worker([] { throw std::runtime_error("defect"); }));
    std::promise<void> done;
    auto f = done.get_future();
    ASSERT_TRUE(start_detached_worker([&done] { done.set_value(); }));
    EXPECT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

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
    EXPECT_TRUE(signal.take_request());
    EXPECT_FALSE(signal.take_request());

    // The window goes while a worker still holds the handle.
    signal.set_wake({});
    std::thread late([signal] { signal.request(); });
    late.join();
    EXPECT_EQ(wakes.load(), 400);
    EXPECT_EQ(signal.request_count(), 401u);
    RepaintSignal none;
    none.request();  // a handle without state does nothing
}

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
    std::vector<uint8_t> pixels(2 * 3 * 4, 255);
    {
        Texture a = make_texture(host, "fig-a", pixels, 2, 3);
        ASSERT_TRUE(a);
        EXPECT_EQ(counting.live.size(), 1u);
        Texture b = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(counting.live.size(), 1u);
        b = make_texture(host, "fig-b", pixels, 3, 2);
        EXPECT_EQ(counting.live.size(), 1u);  // the first one was freed
        EXPECT_FALSE(make_texture(host, "fig-c", pixels, 3, 3));
        EXPECT_FALSE(make_texture(host, "fig-d", pixels, 0, 0));
    }
    EXPECT_TRUE(counting.live.empty());
}

class PlatformKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        install_key_map(ImGui::GetIO());
    }
    void TearDown() override { ImGui::DestroyContext(); }
    static KeyEvent key(int k, KeyAction a, bool ctrl = false) {
        KeyEvent e;
        e.key = k;
        e.action = a;
        e.ctrl = ctrl;
        return e;
    }
};

TEST_F(PlatformKeys, APressAndReleaseInOneFrameIsSeenDownThenUp) {
    ImGuiIO& io = ImGui::GetIO();
    KeyQueue queue;
    queue.pending = {key(kKeyEnter, KeyAction::Press), key(kKeyEnter, KeyAction::Release),
                     key(kKeyEnter, KeyAction::Press), key(kKeyEnter, KeyAction::Release)};
    FrameKeys first = feed_key_events(io, queue);
    EXPECT_TRUE(io.KeysDown[kKeyEnter]);
    EXPECT_EQ(count_key_presses(first, kKeyEnter), 1);
    EXPECT_EQ(queue.pending.size(), 3u);
    FrameKeys second = feed_key_events(io, queue);  // the release, then the second press
    EXPECT_EQ(count_key_presses(second, kKeyEnter), 1);
    EXPECT_TRUE(io.KeysDown[kKeyEnter]);
    FrameKeys third = feed_key_events(io, queue);
    EXPECT_EQ(count_key_presses(third, kKeyEnter), 0);
    EXPECT_FALSE(io.KeysDown[kKeyEnter]);
    EXPECT_TRUE(queue.pending.empty());
}

TEST_F(PlatformKeys, CharactersAndKeyPressesKeepTheirOrderAcrossFrames) {
    // Backspace twice, then "ab", then Left: typed faster than the frames.
    constexpr int kBackspace = 259;
    constexpr int kLeft = 263;
    ImGuiIO& io = ImGui::GetIO();
    KeyQueue queue;
    auto typed = [](unsigned int c) {
        KeyEvent e;
        e.action = KeyAction::Character;
        e.codepoint = c;
        return e;
    };
    queue.pending = {key(kBackspace, KeyAction::Press), key(kBackspace, KeyAction::Release),
                     key(kBackspace, KeyAction::Press), key(kBackspace, KeyAction::Release),
                     typed('a'),                         typed('b'),
                     key(kLeft, KeyAction::Press)};
    struct Step {
        int backspaces;
        const char* characters;
        int lefts;
    };
    const Step steps[] = {{1, "", 0}, {1, "", 0}, {0, "ab", 0}, {0, "", 1}};
    for (const Step& step : steps) {
        io.InputQueueCharacters.resize(0);
        FrameKeys frame = feed_key_events(io, queue);
        std::string characters;
        for (ImWchar c : io.InputQueueCharacters) characters += static_cast<char>(c);
        EXPECT_EQ(count_key_presses(frame, kBackspace), step.backspaces);
        EXPECT_EQ(characters, step.characters);
        EXPECT_EQ(count_key_presses(frame, kLeft), step.lefts);
    }
    EXPECT_TRUE(queue.pending.empty());
}

TEST_F(PlatformKeys, RepeatsCountAsPressesAndModifiersFollowTheKeys) {
    ImGuiIO& io = ImGui::GetIO();
    KeyQueue queue;
    queue.pending = {key(341 /* left control */, KeyAction::Press), key(kKeyKeypadEnter, KeyAction::Press, true),
                     key(kKeyKeypadEnter, KeyAction::Repeat, true), key(kKeyK, KeyAction::Press)};
    FrameKeys frame = feed_key_events(io, queue);
    EXPECT_TRUE(io.KeyCtrl);
    EXPECT_EQ(count_key_presses(frame, kKeyEnter), 2);
    EXPECT_EQ(count_key_presses(frame, kKeyK), 1);
}

TEST_F(PlatformKeys, TakingCtrlPressesHidesThemFromTheWidgets) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(100, 100);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    KeyQueue queue;
    queue.pending = {key(kKeyEnter, KeyAction::Press, true), key(kKeyK, KeyAction::Press, false)};
    FrameKeys frame = feed_key_events(io, queue);
    ImGui::NewFrame();
    EXPECT_TRUE(ImGui::IsKeyPressed(kKeyEnter));
    EXPECT_EQ(take_ctrl_presses(frame, io, kKeyK), 0);  // K without Ctrl stays
    EXPECT_EQ(take_ctrl_presses(frame, io, kKeyEnter), 1);
    EXPECT_FALSE(ImGui::IsKeyPressed(kKeyEnter));
    EXPECT_FALSE(ImGui::IsKeyDown(kKeyEnter));
    EXPECT_EQ(count_key_presses(frame, kKeyEnter), 0);
    EXPECT_EQ(count_key_presses(frame, kKeyK), 1);
    ImGui::Render();
}

// Ending the process while detached workers still run and use static data
// must end it with the given status, not a crash in a destructor.
TEST(PlatformProcess, EndingWhileWorkersRunGivesTheStatus) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static std::vector<std::string> shared_table(1000, std::string(64, 'x'));
        for (int i = 0; i < 4; ++i) {
            start_detached_worker([] {
                for (;;) {
                    size_t total = 0;
                    for (const auto& s : shared_table) total += s.size();
                    if (total == 0) break;
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        end_process(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
}  // namespace qv::platform
