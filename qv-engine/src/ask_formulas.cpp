// The formula reader: see ask_formulas.hpp.
#include "ask_formulas.hpp"

namespace qv {

FormulaReading read_formula_candidates(const Model& model, const QuestionIndex& index,
                                       const std::vector<QuestionToken>& tokens,
                                       const std::vector<ScoredCapability>& scored) {
    (void)model;
    (void)index;
    (void)tokens;
    (void)scored;
    return {};
}

}  // namespace qv
