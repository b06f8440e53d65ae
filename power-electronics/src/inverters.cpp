// Procedures: square-wave, quasi-square, six-step and PWM inverters, load current, dead time.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> inverter_rows() { return {}; }

}  // namespace qv
