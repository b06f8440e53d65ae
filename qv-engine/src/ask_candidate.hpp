// A reading candidate: one possible reading of a question as a request to
// one capability, with the values read, what it still needs, what the reader
// did not read for sure, and its score.
//
// Contents:
//   ReadingCandidate, candidate_complete
#pragma once

#include "lib.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct ReadingCandidate {
    std::string key;
    std::vector<InputEntry> inputs;     // values read, as request inputs
    std::vector<std::string> needs;     // required inputs without a value
    std::vector<std::string> doubt;     // short lower-case notes, in the order made
    std::optional<std::string> target;  // the asked quantity
    uint64_t unread = 0;                // stated values no input took
    float score = 0.0f;                 // word score plus bonus
    float bonus = 0.0f;                 // the matcher's own part
};

// Nothing needed, nothing unread, no doubt.
inline bool candidate_complete(const ReadingCandidate& c) { return c.needs.empty() && c.unread == 0 && c.doubt.empty(); }

}  // namespace qv
