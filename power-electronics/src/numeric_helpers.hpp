// Numerical helpers shared by the rectifier, magnetics and thermal procedures.
//
// Everything here computes through runtime operations, one per arithmetic
// step, in the written order and grouping, left operand first, so results
// agree bit for bit with the procedures' own arithmetic and every py_add,
// py_sub, py_mul, py_truediv, py_lt and py_le is charged to the work budget.
// The first failing runtime operation ends a helper and is its result.
//
// Contents:
//   capacitor_filter_waveform, half_wave_rl_waveform,
//   line_harmonic_current                          - waveform function values
//   line_harmonic_of                               - one value of line_harmonic_current
//   skin_effect_series, skin_effect_series_counted - J0 and J1 by power series
//   check_foster_network                           - Foster-network list inputs
//   igse_coefficient                               - integral of |cos|^alpha
//   waveform_factor                                - transformer coefficient Kf
#pragma once

#include "py_value.hpp"

#include <cstdint>

namespace qv {

// ---------------------------------------------------------------------------
// Waveform function values. Each returns a new function value (reference
// count one) whose callable holds copies of the captured values; calling it
// with py_call(f, argument) reads the first argument only. Dropping the last
// reference releases the captured values, first to last.
// ---------------------------------------------------------------------------

// f(a) = sin(a) - s * exp((-((P + a) - theta)) / x): the source voltage minus
// the capacitor voltage decayed since the diode turned off at theta, one
// period P earlier (all normalised to the peak). Captures s = sin(theta), the
// period P, the turn-off angle theta and x = w R C.
PyValue capacitor_filter_waveform(const PyValue& s, const PyValue& P, const PyValue& theta,
                                  const PyValue& x);

// f(b) = sin(b - theta) + sin(theta) * exp((-b) / x): the RL load current in
// units of Vm / |Z|; its zero in (pi, 2 pi) is the extinction angle.
// Captures the impedance angle theta and x = w L / R.
PyValue half_wave_rl_waveform(const PyValue& theta, const PyValue& x);

// f(h) = the RMS line current of order h (an int) of a bridge carrying the dc
// current Id: "single-phase" gives ((2.0 * sqrt2) * Id) / (h * pi) for odd h;
// any other circuit word gives (sqrt(6.0) * Id) / (h * pi) for h % 6 in
// {1, 5}; every other order gives the float 0.0 without dividing.
PyValue line_harmonic_current(const PyValue& circuit, const PyValue& Id);

// The value line_harmonic_current(circuit, Id) gives for the order h, with
// the same work, without making a function value.
PyResult line_harmonic_of(const PyValue& circuit, const PyValue& Id, const PyValue& h);

// ---------------------------------------------------------------------------
// Skin-effect series
// ---------------------------------------------------------------------------

// The tuple (J0(z), J1(z)) of complex partial sums of the Bessel functions of
// the first kind. Terms are added until the size of the newest pair of terms
// falls below 1e-18 times the size of the sums, or k reaches 200 (the partial
// sums are then returned as they stand; a NaN runs to that cap).
PyResult skin_effect_series(const PyValue& z);

// skin_effect_series that also stores in stop_k the term counter k at which
// the series stopped (left unchanged when a runtime operation fails).
PyResult skin_effect_series_counted(const PyValue& z, int64_t& stop_k);

// ---------------------------------------------------------------------------
// Magnetics and thermal helpers
// ---------------------------------------------------------------------------

// None when R and tau are lists of the same length, 1 to 6 elements, every
// element a finite positive number. Value errors, in this order:
// "give 1 to 6 thermal resistances and as many time constants", then
// "every thermal resistance must be a positive number" (first bad element of
// R), then "every time constant must be a positive number".
PyResult check_foster_network(const PyValue& R, const PyValue& tau);

// (2.0 * sqrt(pi)) * gamma((alpha + 1.0) / 2.0) / gamma((alpha / 2.0) + 1.0),
// the integral of |cos theta|^alpha over one period.
PyResult igse_coefficient(const PyValue& alpha);

// pi * sqrt2 (4.442882938158366) for the word "sine", the float 4.0 for any
// other word.
PyResult waveform_factor(const PyValue& waveform);

}  // namespace qv
