// The engine calls behind the desktop's search and ask.
//
// The search is the engine's capability search on the built-in model. The
// question reader is not linked in yet: until it is, it reads no question
// (its short answer: no capability, no alternatives), so ask_in_words gives
// the fixed "No model reads this question" failure.
#include "search_backend.hpp"

#include "ask_search.hpp"
#include "builtin.hpp"

namespace qv::desktop {

namespace {

std::string engine_search(std::string_view query, uint64_t limit) {
    return search_capabilities(builtin_model(), query, limit);
}

JsonValue engine_ask(std::string_view) {
    return json_object({JsonMember{"outcome", json_string("OUT_OF_SCOPE")}, JsonMember{"capability", json_null()},
                        JsonMember{"inputs", json_object()}, JsonMember{"target", json_null()},
                        JsonMember{"message", json_string("")}});
}

}  // namespace

const SearchBackend& engine_search_backend() {
    static const SearchBackend kBackend{&engine_search, &engine_ask};
    return kBackend;
}

}  // namespace qv::desktop
