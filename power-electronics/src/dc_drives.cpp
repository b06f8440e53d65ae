// Procedures: DC motor drives.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> dc_drive_rows() { return {}; }

}  // namespace qv
