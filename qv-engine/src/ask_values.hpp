// The value matcher of the word road: reads one procedure against the whole
// question and makes its ReadingCandidate: which stated values go to which
// inputs (with their units), which required inputs are missing, which output
// the question asks for, and what was not read for sure.
//
// It runs in fixed phases over one working state (ask_values_state.hpp):
//   explicit assignments "R = 10 ohm"            ask_values_assign.cpp
//   lists, vectors, matrices and edges           ask_values_lists.cpp
//   numbers with units in running text           ask_values_numbers.cpp
//   choice inputs and completion                 ask_values.cpp
//   the asked quantity (target, bonus, doubts)   ask_values_asked.cpp
//   words of other capabilities, siblings        ask_values_foreign.cpp
//
// Contents:
//   read_candidate_values - one procedure read against a question
#pragma once

#include "ask_candidate.hpp"
#include "ask_index.hpp"
#include "ask_words.hpp"
#include "pack.hpp"

#include <vector>

namespace qv {

// The reading of the question by one procedure of the model. Never fails:
// a question that gives nothing to read yields no inputs, every required
// symbol in needs, and the doubts the checks produce. The score is left 0;
// the caller adds the capability's word score to the bonus.
ReadingCandidate read_candidate_values(const Model& model, const QuestionIndex& index, const Procedure& procedure,
                                       const std::vector<QuestionToken>& tokens);

}  // namespace qv
