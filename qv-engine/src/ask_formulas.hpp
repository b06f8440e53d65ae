// The formula reader of the word road: readings of a question as requests to
// the model's formula capabilities, and the question's notes.
//
// Contents:
//   FormulaReading, read_formula_candidates
#pragma once

#include "ask_candidate.hpp"
#include "ask_index.hpp"
#include "ask_search.hpp"
#include "ask_words.hpp"
#include "pack.hpp"

#include <string>
#include <vector>

namespace qv {

struct FormulaReading {
    std::vector<ReadingCandidate> candidates;  // they open the candidate list, in this order
    std::vector<std::string> question_notes;
};

// Called only for a model with formula capabilities (the built-in model has
// none). The formula road is not built yet: it reads no formula and makes
// no note.
FormulaReading read_formula_candidates(const Model& model, const QuestionIndex& index,
                                       const std::vector<QuestionToken>& tokens,
                                       const std::vector<ScoredCapability>& scored);

}  // namespace qv
