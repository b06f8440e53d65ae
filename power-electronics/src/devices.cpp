// Procedures: switching and conduction losses, snubbers, recovery, gate drive.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> device_rows() { return {}; }

}  // namespace qv
