// The catalogue of models: the embedded JSON document that names each model
// with its display name, field, summary, version and topics, and its strict
// reader.
//
// The catalogue is trusted data assembled at build time, so its reader is
// strict: every field is required, a text must be a string, a repeated key
// or any other deviation is an error (the caller stops the program on it).
// A record may be written as an object (other keys skipped) or as an array
// of its values in field order.
//
// Contents:
//   CapTriple, IndexTopic, IndexModel   - the records
//   parse_catalogue                     - the document -> the records kept
//   find_catalogue_cap                  - a capability's title and topic
#pragma once

#include "py_value.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::desktop {

// One capability of a topic: key, title (its name) and kind ("procedure" or
// "formula").
struct CapTriple {
    std::string key;
    std::string title;
    std::string kind;
};

struct IndexTopic {
    std::string name;
    std::vector<CapTriple> caps;  // document order
};

struct IndexModel {
    std::string id;
    std::string display;
    std::string field;
    std::string summary;
    std::string version;
    std::vector<IndexTopic> topics;  // document order
};

// Reads the catalogue text (a JSON array of model records) and keeps, in
// document order, the records whose id is one of `kept_ids`. A failure is a
// Value error: the JSON reader's message (with line and column) for
// malformed JSON and repeated keys, else a description such as "missing
// field `summary` at $[0]" or "invalid length 2, expected a tuple of size 3
// at $[0].topics[1].caps[4]" naming the records "struct IndexModel" and
// "struct IndexTopic", a triple "a tuple of size 3", a list "a sequence"
// and a text "a string".
Result<std::vector<IndexModel>> parse_catalogue(std::string_view text, std::span<const std::string_view> kept_ids);

// A capability found in a model's topics: the first triple with the key, in
// topic order and then triple order; nullptr when absent. `topic` is set to
// the topic holding it.
const CapTriple* find_catalogue_cap(const IndexModel& model, std::string_view key,
                                    const IndexTopic** topic = nullptr);

}  // namespace qv::desktop
