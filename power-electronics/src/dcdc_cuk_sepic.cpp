// Procedures: Cuk and SEPIC converters in continuous conduction. Every
// arithmetic step is one runtime operation, in the order and grouping of the
// formula beside it. Both bodies take T = 1.0 / fs once and multiply by it,
// then divide by the inductance or capacitance.
#include "builtin.hpp"
#include "procedures.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"

namespace qv {
namespace {

// Cuk converter (inverted output; Vout is its magnitude): D, IL1, IL2, VC1,
// dIL1, dIL2, dVC1.
PyResult pe_cuk_ccm(PyValue Vin, PyValue Vout, PyValue L1, PyValue L2, PyValue C1, PyValue fs, PyValue Io) {
    QV_CHECK(check_positive_inputs("Vin, Vout (magnitude), L1, L2, C1, fs and Io",
                                   {Vin, Vout, L1, L2, C1, fs, Io}));
    // D = Vout / (Vin + Vout)
    QV_TRY(PyValue total, py_add(Vin, Vout));
    QV_TRY(PyValue D, py_truediv(Vout, total));
    // T = 1.0 / fs
    QV_TRY(PyValue T, py_truediv(k_f1, fs));
    // IL1 = (Io Vout) / Vin
    QV_TRY(PyValue power, py_mul(Io, Vout));
    QV_TRY(PyValue IL1, py_truediv(power, Vin));
    // dIL1 = ((Vin D) T) / L1
    QV_TRY(PyValue on_volts, py_mul(Vin, D));
    QV_TRY(PyValue on_volt_time, py_mul(on_volts, T));
    QV_TRY(PyValue dIL1, py_truediv(on_volt_time, L1));
    // dIL2 = ((Vout (1.0 - D)) T) / L2
    QV_TRY(PyValue off, py_sub(k_f1, D));
    QV_TRY(PyValue off_volts, py_mul(Vout, off));
    QV_TRY(PyValue off_volt_time, py_mul(off_volts, T));
    QV_TRY(PyValue dIL2, py_truediv(off_volt_time, L2));
    // input inductor: valley IL1 - dIL1/2.0 against the scale IL1
    QV_TRY(PyValue half1, py_truediv(dIL1, k_f2));
    QV_TRY(PyValue valley1, py_sub(IL1, half1));
    QV_CHECK(check_ccm(valley1, IL1));
    // output inductor: valley Io - dIL2/2.0 against the scale Io
    QV_TRY(PyValue half2, py_truediv(dIL2, k_f2));
    QV_TRY(PyValue valley2, py_sub(Io, half2));
    QV_CHECK(check_ccm(valley2, Io));
    // VC1 = Vin + Vout
    QV_TRY(PyValue VC1, py_add(Vin, Vout));
    // dVC1 = ((Io D) T) / C1
    QV_TRY(PyValue charge_rate, py_mul(Io, D));
    QV_TRY(PyValue charge, py_mul(charge_rate, T));
    QV_TRY(PyValue dVC1, py_truediv(charge, C1));
    return finish_outputs(output_dict({{"D", D},
                                       {"IL1", IL1},
                                       {"IL2", Io},
                                       {"VC1", VC1},
                                       {"dIL1", dIL1},
                                       {"dIL2", dIL2},
                                       {"dVC1", dVC1}}));
}

// SEPIC (output of the input's polarity): D, IL1, IL2, VC1, dIL1, dIL2, dVC1,
// V_switch.
PyResult pe_sepic_ccm(PyValue Vin, PyValue Vout, PyValue L1, PyValue L2, PyValue C1, PyValue fs, PyValue Io) {
    QV_CHECK(check_positive_inputs("Vin, Vout, L1, L2, C1, fs and Io",
                                   {Vin, Vout, L1, L2, C1, fs, Io}));
    // D = Vout / (Vin + Vout)
    QV_TRY(PyValue total, py_add(Vin, Vout));
    QV_TRY(PyValue D, py_truediv(Vout, total));
    // T = 1.0 / fs
    QV_TRY(PyValue T, py_truediv(k_f1, fs));
    // IL1 = (Io Vout) / Vin
    QV_TRY(PyValue power, py_mul(Io, Vout));
    QV_TRY(PyValue IL1, py_truediv(power, Vin));
    // dIL1 = ((Vin D) T) / L1
    QV_TRY(PyValue on_volts1, py_mul(Vin, D));
    QV_TRY(PyValue on_volt_time1, py_mul(on_volts1, T));
    QV_TRY(PyValue dIL1, py_truediv(on_volt_time1, L1));
    // dIL2 = ((Vin D) T) / L2, the volt-seconds formed again in the same order
    QV_TRY(PyValue on_volts2, py_mul(Vin, D));
    QV_TRY(PyValue on_volt_time2, py_mul(on_volts2, T));
    QV_TRY(PyValue dIL2, py_truediv(on_volt_time2, L2));
    // input inductor: valley IL1 - dIL1/2.0 against the scale IL1
    QV_TRY(PyValue half1, py_truediv(dIL1, k_f2));
    QV_TRY(PyValue valley1, py_sub(IL1, half1));
    QV_CHECK(check_ccm(valley1, IL1));
    // second inductor: valley Io - dIL2/2.0 against the scale Io
    QV_TRY(PyValue half2, py_truediv(dIL2, k_f2));
    QV_TRY(PyValue valley2, py_sub(Io, half2));
    QV_CHECK(check_ccm(valley2, Io));
    // dVC1 = ((Io D) T) / C1
    QV_TRY(PyValue charge_rate, py_mul(Io, D));
    QV_TRY(PyValue charge, py_mul(charge_rate, T));
    QV_TRY(PyValue dVC1, py_truediv(charge, C1));
    // V_switch = Vin + Vout
    QV_TRY(PyValue V_switch, py_add(Vin, Vout));
    return finish_outputs(output_dict({{"D", D},
                                       {"IL1", IL1},
                                       {"IL2", Io},
                                       {"VC1", Vin},
                                       {"dIL1", dIL1},
                                       {"dIL2", dIL2},
                                       {"dVC1", dVC1},
                                       {"V_switch", V_switch}}));
}

constexpr ProcedureRow kRows[] = {
    procedure_row<pe_cuk_ccm>("pe_cuk_ccm", "Vin", "Vout", "L1", "L2", "C1", "fs", "Io"),
    procedure_row<pe_sepic_ccm>("pe_sepic_ccm", "Vin", "Vout", "L1", "L2", "C1", "fs", "Io"),
};

}  // namespace

std::span<const ProcedureRow> dcdc_cuk_sepic_rows() { return kRows; }

}  // namespace qv
