// Rectifier waveform procedures: the exact capacitor-input filter, the
// half-wave rectifier with an RL load (both found by bisection over a
// waveform function value), and the values of a rectangular pulse train.
//
// Each body takes its inputs in the order its record declares them, owns
// them, and returns its finished outputs dict or the first failure. The
// function value a solving body builds is released before the body returns.
#pragma once

#include "py_value.hpp"

#include <cstdint>

namespace qv {

// Capacitor-input filter, exact steady state: theta_off_deg, alpha_deg, dV,
// V_avg, I_D_peak, conduction_deg. circuit is "half-wave" or "full-wave".
PyResult pe_capacitor_filter_exact(PyValue circuit, PyValue Vp, PyValue f, PyValue R, PyValue C);

// pe_capacitor_filter_exact that also stores in halvings how many times the
// bisection halved its bracket (calls of the turn-on residual).
PyResult pe_capacitor_filter_exact_counted(PyValue circuit, PyValue Vp, PyValue f, PyValue R,
                                           PyValue C, int64_t& halvings);

// Half-wave diode rectifier with a series RL load: beta_deg, theta_deg, Z,
// V_avg, I_avg.
PyResult pe_half_wave_rl_rectifier(PyValue Vs, PyValue f, PyValue R, PyValue L);

// pe_half_wave_rl_rectifier that also stores in halvings how many times the
// bisection halved its bracket (calls of the extinction residual).
PyResult pe_half_wave_rl_rectifier_counted(PyValue Vs, PyValue f, PyValue R, PyValue L,
                                           int64_t& halvings);

// Unipolar rectangular pulse train of amplitude A and duty cycle D: avg, rms,
// ac_rms, form_factor, ripple_factor.
PyResult pe_pulse_waveform_rms(PyValue A, PyValue D);

}  // namespace qv
