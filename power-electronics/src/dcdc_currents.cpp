// Procedures: buck component currents and interleaved ripple.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> dcdc_currents_rows() { return {}; }

}  // namespace qv
