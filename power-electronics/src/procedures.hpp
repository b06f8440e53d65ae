// The compiled procedure bodies of the built-in model, one source file per
// topic. Each body takes its inputs in the order its record declares them,
// owns them, and returns its finished outputs dict or the first failure; the
// dispatcher (dispatch.cpp) is their only caller.
//
// Each topic file also holds its own dispatch rows (procedure_row, one per
// procedure of the topic) and hands them out through its rows function; the
// dispatcher merges them into one table sorted by key.
#pragma once

#include "builtin.hpp"
#include "py_value.hpp"

#include <span>

namespace qv {

// ---------------------------------------------------------------------------
// Dispatch rows of each topic file
// ---------------------------------------------------------------------------

std::span<const ProcedureRow> dcdc_ccm_rows();  // procedures_dcdc.cpp: buck, boost and buck-boost in continuous conduction
std::span<const ProcedureRow> dcdc_cuk_sepic_rows();  // dcdc_cuk_sepic.cpp: Cuk and SEPIC converters
std::span<const ProcedureRow> dcdc_ripple_rows();  // dcdc_ripple.cpp: output ripple and LC filter design
std::span<const ProcedureRow> dcdc_currents_rows();  // dcdc_currents.cpp: buck component currents and interleaved ripple
std::span<const ProcedureRow> dcdc_dcm_rows();  // dcdc_dcm.cpp: discontinuous conduction and the critical inductance
std::span<const ProcedureRow> dcdc_small_signal_rows();  // dcdc_small_signal.cpp: conversion ratio and averaged small-signal model
std::span<const ProcedureRow> dcdc_slope_rows();  // dcdc_slope.cpp: peak current-mode slope compensation
std::span<const ProcedureRow> dcdc_losses_rows();  // dcdc_losses.cpp: converters with losses
std::span<const ProcedureRow> resonant_rows();  // resonant.cpp: LLC and series-resonant gain, dual active bridge, zero-voltage switching
std::span<const ProcedureRow> isolated_rows();  // isolated.cpp: flyback, forward, push-pull and bridge converters
std::span<const ProcedureRow> rectifier_waveform_rows();  // rectifier_waveforms.cpp: capacitor-input filter, half-wave RL rectifier, pulse train
std::span<const ProcedureRow> rectifier_overlap_rows();  // rectifier_overlap.cpp: commutation overlap and the three-phase diode bridge
std::span<const ProcedureRow> rectifier_controlled_rows();  // rectifier_controlled.cpp: AC voltage controller, controlled and half-wave rectifiers
std::span<const ProcedureRow> power_quality_rows();  // power_quality.cpp: line-current harmonics, power factor and THD
std::span<const ProcedureRow> front_end_rows();  // front_ends.cpp: boost PFC stage and hold-up capacitor
std::span<const ProcedureRow> inverter_rows();  // inverters.cpp: square-wave, quasi-square, six-step and PWM inverters, load current, dead time
std::span<const ProcedureRow> dc_drive_rows();  // dc_drives.cpp: DC motor drives
std::span<const ProcedureRow> ac_drive_rows();  // ac_drives.cpp: PMSM, induction motor V/f and BLDC drives
std::span<const ProcedureRow> device_rows();  // devices.cpp: switching loss, snubbers and reverse recovery
std::span<const ProcedureRow> device_conduction_rows();  // devices_conduction.cpp: conduction losses, sharing, gate drive
std::span<const ProcedureRow> thermal_rows();  // thermal.cpp: heat sinks and Foster thermal networks
std::span<const ProcedureRow> magnetics_rows();  // magnetics.cpp: core loss, transformer and inductor sizing
std::span<const ProcedureRow> winding_rows();  // windings.cpp: winding AC resistance

// ---------------------------------------------------------------------------
// DC-DC converters (procedures_dcdc.cpp)
// ---------------------------------------------------------------------------

// The start that the buck bodies share, after their own input checks:
// Vout < Vin (else "a buck converter needs Vout < Vin"), D = Vout / Vin and
// the peak-to-peak inductor ripple ((Vin - Vout) D) / (L fs), in that order.
struct BuckRipple {
    PyValue D;
    PyValue dIL;
};
Result<BuckRipple> buck_duty_and_ripple(const PyValue& Vin, const PyValue& Vout, const PyValue& L, const PyValue& fs);

// Buck in continuous conduction: D, dIL, IL_max, IL_min, ripple_ratio, Iin.
PyResult pe_buck_ccm(PyValue Vin, PyValue Vout, PyValue L, PyValue fs, PyValue Io);

// Boost in continuous conduction: D, IL, dIL, IL_max, IL_min, V_switch.
PyResult pe_boost_ccm(PyValue Vin, PyValue Vout, PyValue L, PyValue fs, PyValue Io);

// Buck-boost in continuous conduction (Vout is the magnitude of the inverted
// output): D, IL, dIL, IL_max, IL_min, V_switch.
PyResult pe_buck_boost_ccm(PyValue Vin, PyValue Vout, PyValue L, PyValue fs, PyValue Io);

}  // namespace qv
