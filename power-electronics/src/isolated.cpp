// Procedures: flyback, forward, push-pull and bridge converters.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> isolated_rows() { return {}; }

}  // namespace qv
