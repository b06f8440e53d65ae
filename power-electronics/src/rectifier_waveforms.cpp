// Procedures: capacitor-input filter, half-wave RL rectifier, pulse train.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> rectifier_waveform_rows() { return {}; }

}  // namespace qv
