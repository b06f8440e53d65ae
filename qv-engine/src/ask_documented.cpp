// Documented questions: see ask_documented.hpp.
#include "ask_documented.hpp"

namespace qv {

void add_documented_questions(const Model& model, std::vector<DocumentedQuestion>& documented) {
    // The reader of stored forms comes with the documented road of the
    // question reader; until then no form is read, and the search, which
    // never looks at documented questions, is unaffected.
    (void)model;
    (void)documented;
}

}  // namespace qv
