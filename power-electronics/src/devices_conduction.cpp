// Procedures: conduction losses, current sharing, gate drive and bootstrap supply.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> device_conduction_rows() { return {}; }

}  // namespace qv
