// Power-quality procedures: the line-current harmonic spectrum of a bridge
// rectifier, its line current and power factor, the power factor of a
// distorted current, and the THD of a list of harmonic values.
//
// Each body takes its inputs in the order its record declares them, owns
// them, and returns its finished outputs dict or the first failure. The
// function value the spectrum body builds is released before it returns.
#pragma once

#include "py_value.hpp"

namespace qv {

// Line-current harmonic h of a single-phase or six-pulse three-phase bridge
// with a constant dc current Id: Ih, Ih_over_I1, THD_to_h, I1.
// circuit is "single-phase" or "three-phase"; h an int from 1 to 49.
PyResult pe_rectifier_line_harmonics(PyValue circuit, PyValue Id, PyValue h);

// Line current and power factor of the same bridges at a firing angle alpha
// (0 for diodes): Is_rms, Is1_rms, THD, DPF, PF, P, S.
PyResult pe_rectifier_line_current_pf(PyValue circuit, PyValue Id, PyValue Vs, PyValue alpha);

// Displacement, distortion and true power factor from the current THD (a
// fraction) and the displacement angle phi: DPF, distortion_factor, PF.
PyResult pe_power_factor_distortion(PyValue THD, PyValue phi);

// THD of a waveform from its fundamental V1 and the list Vh of its harmonics
// 2, 3, ... (1 to 12 values): THD, THD_pct, Vrms, distortion_factor.
PyResult pe_thd_from_harmonics(PyValue V1, PyValue Vh);

}  // namespace qv
