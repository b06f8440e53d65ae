// The answer cache: one slot per thread holding the last SOLVED answer.
#include "engine.hpp"

#include "figures.hpp"

namespace qv {

namespace {

// The thread's answer cache slot.
thread_local std::optional<AnswerCache> t_answer_cache;

}  // namespace

void remember_answer(const SolveAnswer& answer, const JsonValue& request, uint64_t cost) {
    t_answer_cache.reset();
    if (answer.outcome != k_outcome_solved) return;
    t_answer_cache.emplace(AnswerCache{clone_answer(answer), figure_cache_key(request), cost});
}

std::optional<RecalledAnswer> recall_answer(const JsonValue& request) {
    if (!t_answer_cache) return std::nullopt;
    std::string key = figure_cache_key(request);
    if (key != t_answer_cache->key) return std::nullopt;
    return RecalledAnswer{clone_answer(t_answer_cache->answer), t_answer_cache->cost};
}

}  // namespace qv
