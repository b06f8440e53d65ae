// Procedures: conversion ratio and averaged small-signal model.
#include "procedures.hpp"

namespace qv {

std::span<const ProcedureRow> dcdc_small_signal_rows() { return {}; }

}  // namespace qv
