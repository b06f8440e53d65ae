// Procedures: line-current harmonics, power factor and THD.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> power_quality_rows() { return {}; }

}  // namespace qv
