// Procedures: PMSM, induction motor V/f and BLDC drives.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> ac_drive_rows() { return {}; }

}  // namespace qv
