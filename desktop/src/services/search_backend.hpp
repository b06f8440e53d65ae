// The two engine calls behind the desktop's search and ask: the capability
// search (a JSON text: an array of hits) and the question reader (a JSON
// object: the reader's answer). They sit behind this small record so that
// the desktop's logic (its cache, sorting and reading of the answers) can
// also run against a stand-in.
//
// Contents:
//   SearchBackend, engine_search_backend
#pragma once

#include "json.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::desktop {

struct SearchBackend {
    // The capability search of the built-in model: the query as given and
    // the limit; the answer is the JSON text of an array of hits.
    std::string (*search)(std::string_view query, uint64_t limit) = nullptr;
    // The question reader: the trimmed question; the answer object.
    JsonValue (*ask)(std::string_view question) = nullptr;
};

// The engine's own search and question reader.
const SearchBackend& engine_search_backend();

}  // namespace qv::desktop
