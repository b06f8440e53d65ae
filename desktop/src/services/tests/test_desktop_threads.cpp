// The services on several threads at once: the first use of the catalogue
// rows and the model data, the search cache, and computations each keeping
// their own thread's answer.
#include "compute.hpp"
#include "forms.hpp"
#include "model_table.hpp"
#include "search.hpp"

#include "engine.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qv::desktop {
namespace {

TEST(DesktopServicesThreads, FirstUseSearchAndCompute) {
    std::vector<std::thread> threads;
    std::vector<std::size_t> caps(4, 0);
    std::vector<std::size_t> titles(4, 0);
    for (std::size_t t = 0; t < 4; ++t) {
        threads.emplace_back([t, &caps, &titles] {
            caps[t] = model_data(0).caps.size();
            titles[t] = index_models().empty() ? 0 : index_models()[0].topics.size();
            for (int i = 0; i < 20; ++i) search_model(i % 2 == 0 ? "ripple" : " ripple", 3);
            // Each thread computes a different capability's worked example;
            // its answer cache holds its own last answer.
            auto it = model_data(0).caps.begin();
            std::advance(it, static_cast<std::ptrdiff_t>(t % model_data(0).caps.size()));
            std::optional<CapabilityForm> form = open_capability_form(it->first);
            ASSERT_TRUE(form.has_value());
            ComputeOutput out = compute_capability(builtin_models()[0], *form);
            EXPECT_TRUE(out.result.solved) << it->first << ": " << out.result.message;
            Result<JsonValue> request = json_parse(out.request_text);
            ASSERT_TRUE(request.ok());
            std::optional<RecalledAnswer> kept = recall_answer(request.value());
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(kept->answer.name, it->second.name);
        });
    }
    for (std::thread& th : threads) th.join();
    for (std::size_t t = 1; t < 4; ++t) {
        EXPECT_EQ(caps[t], caps[0]);
        EXPECT_EQ(titles[t], titles[0]);
    }
    EXPECT_GT(caps[0], 0u);
    EXPECT_EQ(titles[0], 13u);
    // Whatever the search answers, a cached answer equals a fresh one.
    const std::vector<CapabilityHit> cached = search_model("ripple", 3);
    const std::vector<CapabilityHit> fresh = search_model("ripple", 4);
    ASSERT_LE(cached.size(), fresh.size());
    for (std::size_t i = 0; i < cached.size(); ++i) EXPECT_EQ(cached[i].key, fresh[i].key);
}

}  // namespace
}  // namespace qv::desktop
