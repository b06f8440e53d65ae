// The value matcher of the word road: reads a question against one
// procedure into a reading candidate (its input values, its target).
//
// Contents:
//   read_candidate_values
#pragma once

#include "ask_candidate.hpp"
#include "ask_index.hpp"
#include "ask_words.hpp"
#include "pack.hpp"

#include <vector>

namespace qv {

// The reading of the question (all its tokens) as a request to the
// procedure. For now a stand-in that reads no value: every input of the
// procedure is in `needs`, the target is what read_target gives, and the
// bonus is 0. The value matcher replaces it.
ReadingCandidate read_candidate_values(const Model& model, const QuestionIndex& index, const Procedure& procedure,
                                       const std::vector<QuestionToken>& tokens);

}  // namespace qv
