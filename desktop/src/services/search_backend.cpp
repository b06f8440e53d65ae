// The engine calls behind the desktop's search and ask.
//
// The engine's capability search and question reader on the built-in model.
#include "search_backend.hpp"

#include "ask_reader.hpp"
#include "ask_search.hpp"
#include "builtin.hpp"

namespace qv::desktop {

namespace {

std::string engine_search(std::string_view query, uint64_t limit) {
    return search_capabilities(builtin_model(), query, limit);
}

JsonValue engine_ask(std::string_view question) { return ask_question(builtin_model(), question); }

}  // namespace

const SearchBackend& engine_search_backend() {
    static const SearchBackend kBackend{&engine_search, &engine_ask};
    return kBackend;
}

}  // namespace qv::desktop
