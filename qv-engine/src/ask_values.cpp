// The value matcher of the word road: see ask_values.hpp.
#include "ask_values.hpp"

#include "ask_reader_words.hpp"

namespace qv {

ReadingCandidate read_candidate_values(const Model& model, const QuestionIndex& index, const Procedure& procedure,
                                       const std::vector<QuestionToken>& tokens) {
    (void)model;
    (void)index;
    ReadingCandidate c;
    c.key = procedure.key;
    for (const InputSpec& in : procedure.inputs) c.needs.push_back(in.symbol);
    c.target = read_target(procedure, tokens);
    return c;
}

}  // namespace qv
