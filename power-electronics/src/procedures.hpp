// The compiled procedure bodies of the built-in model, one source file per
// topic. Each takes its inputs in the order its record declares them, owns
// them, and returns its finished outputs dict or the first failure; the
// dispatcher (dispatch.cpp) is their only caller.
#pragma once

#include "py_value.hpp"

namespace qv {

// ---------------------------------------------------------------------------
// DC-DC converters (procedures_dcdc.cpp)
// ---------------------------------------------------------------------------

// Buck in continuous conduction: D, dIL, IL_max, IL_min, ripple_ratio, Iin.
PyResult pe_buck_ccm(PyValue Vin, PyValue Vout, PyValue L, PyValue fs, PyValue Io);

// Boost in continuous conduction: D, IL, dIL, IL_max, IL_min, V_switch.
PyResult pe_boost_ccm(PyValue Vin, PyValue Vout, PyValue L, PyValue fs, PyValue Io);

// Buck-boost in continuous conduction (Vout is the magnitude of the inverted
// output): D, IL, dIL, IL_max, IL_min, V_switch.
PyResult pe_buck_boost_ccm(PyValue Vin, PyValue Vout, PyValue L, PyValue fs, PyValue Io);

}  // namespace qv
