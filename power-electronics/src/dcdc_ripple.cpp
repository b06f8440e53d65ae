// Procedures: output ripple and LC filter design.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> dcdc_ripple_rows() { return {}; }

}  // namespace qv
