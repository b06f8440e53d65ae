// Procedures: winding AC resistance.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> winding_rows() { return {}; }

}  // namespace qv
