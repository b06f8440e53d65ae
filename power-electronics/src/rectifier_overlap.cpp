// Procedures: commutation overlap and the three-phase diode bridge.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> rectifier_overlap_rows() { return {}; }

}  // namespace qv
