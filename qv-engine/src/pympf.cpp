// Multi-precision floats (mpf).
//
// PLUG-IN POINT: the mpf kind (tag 17) is not built yet; no mpf value can be
// made, so these functions are never reached.
#include "py_value.hpp"

namespace qv {

struct Mpf {
    HeapHead head;
};

void payload_free(Mpf* p) { delete p; }
bool mpf_truth(const Mpf*) { return true; }

}  // namespace qv
