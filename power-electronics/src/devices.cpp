// Procedures: switching loss, snubbers and reverse recovery.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> device_rows() { return {}; }

}  // namespace qv
