// Procedures: core loss, magnetics sizing and winding resistance.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> magnetics_rows() { return {}; }

}  // namespace qv
