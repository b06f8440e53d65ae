// Procedures: AC voltage controller, controlled and half-wave rectifiers.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> rectifier_controlled_rows() { return {}; }

}  // namespace qv
