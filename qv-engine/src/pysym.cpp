// Symbolic expressions and polynomials.
//
// PLUG-IN POINT: the expression (tag 15) and polynomial (tag 16) kinds are not
// built yet. No value of these kinds can be made, so these functions are
// never reached; they exist so that release and truth have a place to call.
#include "py_value.hpp"

namespace qv {

struct Expr {
    HeapHead head;
};
struct Poly {
    HeapHead head;
};

void payload_free(Expr* p) { delete p; }
void payload_free(Poly* p) { delete p; }
bool expr_truth(const Expr*) { return true; }
bool poly_truth(const Poly*) { return true; }

}  // namespace qv
