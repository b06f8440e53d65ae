// Procedures: core loss, transformer and inductor sizing.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> magnetics_rows() { return {}; }

}  // namespace qv
