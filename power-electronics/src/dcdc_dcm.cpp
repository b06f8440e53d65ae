// Procedures: discontinuous conduction and the critical inductance.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> dcdc_dcm_rows() { return {}; }

}  // namespace qv
