// Procedures: converters with losses.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> dcdc_losses_rows() { return {}; }

}  // namespace qv
