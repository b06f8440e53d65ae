// Procedures: Cuk and SEPIC converters.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> dcdc_cuk_sepic_rows() { return {}; }

}  // namespace qv
