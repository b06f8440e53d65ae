// Search and ask for the interface: the capability search's hits and the
// question reader's answer turned into records the views show and act on.
//
// search_model keeps the last (text, limit, hits) in one process-wide
// entry behind a mutex; the search itself runs outside the lock. Hits take
// their title and topic from the catalogue of models when it lists them.
//
// Contents:
//   CapabilityHit, AskReading, AskFailure, AskOutcome   - the records
//   make_capability_hit, clone_capability_hit, clone_ask_reading
//   search_model, search_model_using                    - searching
//   ask_in_words, ask_in_words_using                    - a question asked in words
//   reading_row                                         - one input of a reading as form texts
#pragma once

#include "json.hpp"
#include "search_backend.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qv::desktop {

struct CapabilityHit {
    std::string key;
    std::string name;
    std::string topic;
    std::string model_display;
    std::string_view model_id;  // static text: the model table row's id
    float score = 0.0f;         // 0 where no score applies
};

// One input of a reading as the form shows it.
struct ReadingRow {
    std::string name;
    std::string value;
    std::string unit;
};

// A question read as one capability.
struct AskReading {
    CapabilityHit hit;
    std::vector<ReadingRow> rows;             // the request's inputs, in order
    std::vector<CapabilityHit> alternatives;  // at most 6, without the reading's own and repeats
    std::string outcome;                      // the reader's outcome word; empty when none
    std::string message;
    std::vector<std::string> needs;           // inputs still missing
    std::optional<std::string> target;
    bool answered = false;                    // the reader computed a result
};

// A question not read: the message to show and up to six closest capabilities.
struct AskFailure {
    std::string message;
    std::vector<CapabilityHit> closest;
};

using AskOutcome = std::variant<AskReading, AskFailure>;

inline constexpr std::string_view kAskEmptyMessage = "Type a question, e.g. one of the worked examples.";
inline constexpr std::string_view kAskNotReadMessage =
    "No model reads this question. Try other words, use a worked example's wording, or search on the left.";

// A hit: the catalogue's title and topic when the model's catalogue row
// lists the key, else the given name (the key when empty) and topic; the
// model's display name, or its id when the catalogue does not list it.
CapabilityHit make_capability_hit(std::string_view model_id, std::string_view key, std::string_view name,
                                  std::string_view topic, float score);

CapabilityHit clone_capability_hit(const CapabilityHit& hit);
AskReading clone_ask_reading(const AskReading& reading);

// The hits for a search text, best first, at most `limit`: leading white
// space dropped (an empty text finds nothing and leaves the cache alone),
// sorted by score, then model id and key; answered from the cache when the
// last search had the same text and limit.
std::vector<CapabilityHit> search_model(std::string_view text, uint64_t limit);
std::vector<CapabilityHit> search_model_using(const SearchBackend& backend, std::string_view text, uint64_t limit);

// A question asked in words: a reading of one capability, or a failure
// with a message and the closest capabilities. The reader gets the question
// unchanged; a blank question is refused here without asking.
AskOutcome ask_in_words(std::string_view question);
AskOutcome ask_in_words_using(const SearchBackend& backend, std::string_view question);

// The value and unit texts of one input value of a reading's request: a
// string such as "48 V" splits into number and unit; numbers, booleans and
// flat arrays as written; anything else as compact JSON.
ReadingRow reading_row(std::string name, const JsonValue& value);

}  // namespace qv::desktop
