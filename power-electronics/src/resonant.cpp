// Procedures: LLC and series-resonant gain, dual active bridge, zero-voltage switching.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> resonant_rows() { return {}; }

}  // namespace qv
