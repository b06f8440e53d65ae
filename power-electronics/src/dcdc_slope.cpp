// Procedures: peak current-mode slope compensation.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> dcdc_slope_rows() { return {}; }

}  // namespace qv
