// Procedures: boost PFC stage and hold-up capacitor.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> front_end_rows() { return {}; }

}  // namespace qv
