// Procedures: heat sinks and Foster thermal networks.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> thermal_rows() { return {}; }

}  // namespace qv
