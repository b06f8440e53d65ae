// Compiled patterns and matches: release of their payloads.
//
// PLUG-IN POINT: replaced by the regular-expression module (pyre).
#include "py_value.hpp"

namespace qv {

struct RePattern {
    HeapHead head;
};
struct ReMatch {
    HeapHead head;
};

void payload_free(RePattern* p) { delete p; }
void payload_free(ReMatch* p) { delete p; }

}  // namespace qv
