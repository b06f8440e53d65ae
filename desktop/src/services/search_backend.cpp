// The engine calls behind the desktop's search and ask.
//
// This build does not have the engine's capability search and question
// reader yet. Until they are linked in, the search finds nothing and the
// reader reads no question (its short answer: no capability, no
// alternatives), so search_model answers an empty list and ask_in_words the
// fixed "No model reads this question" failure. Wiring them in replaces the
// two bodies below by
//     return search_capabilities(builtin_model(), query, limit);
//     return ask_question(question);
#include "search_backend.hpp"

namespace qv::desktop {

namespace {

std::string engine_search(std::string_view, uint64_t) { return "[]"; }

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
