// Assembling the desktop's embedded documents from the model's sources: the
// model index document and the catalogue of models.
//
// Sources, in the model's data directory:
//   model.json              "model" (the id), "distribution", "version"
//   index.json              "display", "field", "summary" of the model
//   procedures/<key>.json   "procedure" (its "name" and "topic") and "index",
//                           the capability's entry of the index document
// Topics are the first part of each procedure's "topic" ("rectifiers /
// phase control" -> "Rectifiers"), ordered by name; within a topic the
// capabilities are ordered by title ignoring case. Each entry is written
// with its members in the document's order: name, kind, purpose, eq,
// conditions, outputs (symbol, meaning, unit), question, math, cond_math,
// example, target.
//
// Contents:
//   IndexSources, read_index_sources   - the parsed sources
//   index_document, catalogue_document - the two documents
//   desktop_data_cpp_source            - both and the icon as C++ constants
#pragma once

#include "json.hpp"
#include "py_value.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv::desktop {

struct CapabilitySource {
    std::string key;
    std::string name;   // the procedure's name
    std::string topic;  // the topic's display name
    JsonValue index;    // the entry; null when the file has none yet
};

struct IndexSources {
    std::string id;
    std::string dist;
    std::string version;
    std::string display;
    std::string field;
    std::string summary;
    std::vector<CapabilitySource> caps;  // in document order: topics by name, titles ignoring case
};

// Reads the sources. Failures name the file.
Result<IndexSources> read_index_sources(const std::filesystem::path& data_dir);

// The index document (compact). Capabilities without an entry are left out
// unless `require_all`, where one is an error naming them.
Result<std::string> index_document(const IndexSources& sources, bool require_all);

// The catalogue of models: one row, holding every capability.
std::string catalogue_document(const IndexSources& sources);

// A C++ source defining builtin_index_text, builtin_catalogue_text and
// builtin_icon_png (desktop/src/services/embedded.hpp).
std::string desktop_data_cpp_source(std::string_view index, std::string_view catalogue, std::string_view icon_png);

}  // namespace qv::desktop
