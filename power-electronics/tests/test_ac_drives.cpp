// AC drive procedures (PMSM dq model, MTPA, field weakening, induction motor
// V/f, BLDC six-step) through the dispatcher: worked examples, refusals with
// their messages, the boundaries the bodies are built around, the failures
// that come from the runtime, and the work one request costs.
#include "builtin.hpp"
#include "procedure_test_support.hpp"
#include "procedures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using Inputs = CoercedArgs;

CoercedValue num(double x) { return coerced_number(x); }
CoercedValue whole(int64_t i) { return coerced_integer(i); }

// The machines of the worked examples, in SI units, with one value open.
Inputs dq(CoercedValue p, double id = -20.0, double iq = 60.0, double Rs = 0.05, double Ld = 0.0004) {
    return {{"Rs", num(Rs)}, {"Ld", num(Ld)},  {"Lq", num(0.001)}, {"psi_f", num(0.08)},
            {"p", p},        {"id", num(id)}, {"iq", num(iq)},    {"omega_m", num(300.0)}};
}
Inputs mtpa(CoercedValue p, double Ld = 0.0004, double Lq = 0.001) {
    return {{"Ld", num(Ld)}, {"Lq", num(Lq)}, {"psi_f", num(0.08)}, {"p", p}, {"Is", num(100.0)}};
}
Inputs fw(CoercedValue p, double omega = 600.0, double Imax = 60.0) {
    return {{"Ls", num(0.001)}, {"psi_f", num(0.1)}, {"p", p},
            {"Imax", num(Imax)}, {"Vmax", num(200.0)}, {"omega", num(omega)}};
}
Inputs im(CoercedValue poles, double f = 30.0, double T_ratio = 1.0, double n_rated = 1450.0) {
    return {{"V_rated", num(400.0)}, {"f_rated", num(50.0)}, {"poles", poles},
            {"n_rated", num(n_rated)}, {"f", num(f)},        {"T_ratio", num(T_ratio)}};
}
Inputs bldc(CoercedValue p, double D = 0.8, double I = 10.0, double Vdc = 48.0) {
    return {{"Vdc", num(Vdc)}, {"D", num(D)}, {"Rph", num(0.1)}, {"Keph", num(0.05)}, {"I", num(I)}, {"p", p}};
}

TEST(AcDrives, WorkedExamples) {
    struct Case {
        const char* key;
        Inputs in;
        const char* outputs;
    };
    const Case cases[] = {
        {"pe_pmsm_dq_model", dq(whole(4)),
         "omega_e=1200.0, vd=-73.0, vq=89.4, V_peak=115.418196139, Te=33.12, P_mech=9936.0, P_in=10236.0, "
         "P_cu=300.0, PF=0.934834518077"},
        // Ld = Lq: no reluctance torque; id = 0 with iq alone.
        {"pe_pmsm_dq_model",
         {{"Rs", num(0.2)}, {"Ld", num(0.002)}, {"Lq", num(0.002)}, {"psi_f", num(0.1)}, {"p", whole(2)},
          {"id", num(0.0)}, {"iq", num(10.0)}, {"omega_m", num(150.0)}},
         "omega_e=300.0, vd=-6.0, vq=32.0, V_peak=32.5576411922, Te=3.0, P_mech=450.0, P_in=480.0, P_cu=30.0, "
         "PF=0.982872186934"},
        // A generating point (iq < 0): P_mech, P_in and PF all negative.
        {"pe_pmsm_dq_model", dq(whole(4), -20.0, -60.0),
         "omega_e=1200.0, vd=71.0, vq=83.4, V_peak=109.528808996, Te=-33.12, P_mech=-9936.0, P_in=-9636.0, "
         "P_cu=300.0, PF=-0.927357463082"},
        {"pe_pmsm_mtpa", mtpa(whole(4)),
         "id=-44.8402626637, iq=89.3831686854, beta_deg=26.6412442347, Te=57.3325941107, Te_id0=48.0"},
        {"pe_pmsm_mtpa", {{"Ld", num(0.002)}, {"Lq", num(0.005)}, {"psi_f", num(0.1)}, {"p", whole(3)}, {"Is", num(20.0)}},
         "id=-8.08142966966, iq=18.2945482178, beta_deg=23.8329545979, Te=10.2284691123, Te_id0=9.0"},
        // Above base speed: field weakening.
        {"pe_pmsm_field_weakening", fw(whole(4)),
         "omega_base=428.746462856, omega_max=1250.0, rpm_base=4094.2271338, id=-33.2777777778, "
         "iq=49.9258400648, T=29.9555040389, P=17973.3024233"},
        // Below base speed: the whole current on the q axis.
        {"pe_pmsm_field_weakening",
         {{"Ls", num(0.0005)}, {"psi_f", num(0.05)}, {"p", whole(2)}, {"Imax", num(50.0)}, {"Vmax", num(48.0)},
          {"omega", num(150.0)}},
         "omega_base=429.32505168, omega_max=960.0, rpm_base=4099.75225008, id=0.0, iq=50.0, T=7.5, P=1125.0"},
        {"pe_induction_motor_vf", im(whole(4)),
         "V=240.0, ns=900.0, n=850.0, slip=0.0555555555556, f_slip=1.66666666667"},
        {"pe_induction_motor_vf",
         {{"V_rated", num(460.0)}, {"f_rated", num(60.0)}, {"poles", whole(6)}, {"n_rated", num(1170.0)},
          {"f", num(40.0)}, {"T_ratio", num(0.5)}},
         "V=306.666666667, ns=800.0, n=785.0, slip=0.01875, f_slip=0.75"},
        // The slip speed stays 50 rpm as f falls: slip grows, f_slip is constant.
        {"pe_induction_motor_vf", im(whole(4), 10.0),
         "V=80.0, ns=300.0, n=250.0, slip=0.166666666667, f_slip=1.66666666667"},
        {"pe_bldc_six_step", bldc(whole(4)),
         "omega=364.0, rpm=3475.94395713, T=1.0, omega_no_load=384.0, I_stall=192.0, f_e=231.729597142, "
         "t_commutation=0.00071922908736"},
        {"pe_bldc_six_step",
         {{"Vdc", num(24.0)}, {"D", num(0.5)}, {"Rph", num(0.4)}, {"Keph", num(0.02)}, {"I", num(2.0)},
          {"p", whole(2)}},
         "omega=260.0, rpm=2482.81711223, T=0.08, omega_no_load=300.0, I_stall=15.0, f_e=82.7605704078, "
         "t_commutation=0.00201384144461"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

// Each body's pole-number rule: the ends of the range pass; zero, one past
// the top and a whole float are refused, after the shared checks and before
// the body's other conditions.
TEST(AcDrives, PoleNumbers) {
    const char* pairs = "the number of pole pairs p must be a whole number from 1 to 50";
    const char* poles = "the number of poles must be an even whole number";
    struct Case {
        const char* key;
        Inputs in;
        const char* message;  // nullptr: solved
    };
    const Case cases[] = {
        {"pe_pmsm_dq_model", dq(whole(1)), nullptr},
        {"pe_pmsm_dq_model", dq(whole(50)), nullptr},
        {"pe_pmsm_dq_model", dq(whole(0)), pairs},
        {"pe_pmsm_dq_model", dq(whole(51)), pairs},
        {"pe_pmsm_dq_model", dq(num(4.0)), pairs},
        // After the shared checks, before the current tests.
        {"pe_pmsm_dq_model", dq(whole(0), 0.0, 0.0, -1.0), "Rs must be zero or positive"},
        {"pe_pmsm_dq_model", dq(whole(0), kNaN, 0.0), pairs},
        {"pe_pmsm_mtpa", mtpa(whole(1)), nullptr},
        {"pe_pmsm_mtpa", mtpa(whole(50)), nullptr},
        {"pe_pmsm_mtpa", mtpa(whole(0)), pairs},
        {"pe_pmsm_mtpa", mtpa(whole(51)), pairs},
        {"pe_pmsm_mtpa", mtpa(num(4.0)), pairs},
        {"pe_pmsm_mtpa", mtpa(whole(51), 0.001, 0.001), pairs},
        {"pe_pmsm_field_weakening", fw(whole(1)), nullptr},
        {"pe_pmsm_field_weakening", fw(whole(50), 12.0), nullptr},
        {"pe_pmsm_field_weakening", fw(whole(0)), pairs},
        {"pe_pmsm_field_weakening", fw(whole(51)), pairs},
        {"pe_pmsm_field_weakening", fw(num(4.0)), pairs},
        {"pe_pmsm_field_weakening", fw(num(4.0), 600.0, 100.0), pairs},
        {"pe_bldc_six_step", bldc(whole(1)), nullptr},
        {"pe_bldc_six_step", bldc(whole(50)), nullptr},
        {"pe_bldc_six_step", bldc(whole(0)), pairs},
        {"pe_bldc_six_step", bldc(whole(51)), pairs},
        {"pe_bldc_six_step", bldc(num(4.0)), pairs},
        {"pe_bldc_six_step", bldc(num(4.0), 1.0), "the duty cycle D must lie strictly between 0 and 1"},
        {"pe_induction_motor_vf", im(whole(2)), nullptr},
        // The body sets no upper bound of its own.
        {"pe_induction_motor_vf", im(whole(100), 50.0, 1.0, 50.0), nullptr},
        {"pe_induction_motor_vf", im(whole(3)), poles},
        {"pe_induction_motor_vf", im(whole(0)), poles},
        {"pe_induction_motor_vf", im(whole(-2)), poles},
        {"pe_induction_motor_vf", im(num(4.0)), poles},
        {"pe_induction_motor_vf", im(num(4.0), 60.0), poles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + (c.message ? c.message : "solved"));
        NativeOutcome out = run(c.key, c.in);
        if (c.message == nullptr) {
            EXPECT_EQ(out.status, NativeStatus::Done) << out.message;
            EXPECT_EQ(out.residual, 0.0);
        } else {
            ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
            EXPECT_EQ(out.message, c.message);
        }
    }
}

TEST(AcDrives, Refusals) {
    const char* dq_positive = "Ld, Lq, psi_f and omega_m must be a positive number";
    const char* finite = "every input must be a finite number";
    const char* salient = "MTPA with negative id needs a salient machine with Lq > Ld";
    const char* unbounded =
        "the characteristic current psi_f/Ls is within the current limit: the speed is unbounded (no finite maximum)";
    const char* too_fast = "the speed is above the maximum reachable at this voltage and current limit";
    const char* im_positive = "V_rated, f_rated, n_rated, f and T_ratio must be a positive number";
    const char* stall = "the winding drop exceeds the applied voltage: the motor stalls at this current";
    struct Case {
        const char* key;
        Inputs in;
        const char* message;
    };
    Inputs standstill = dq(whole(4));
    standstill[7].second = num(0.0);
    Inputs nan_ld = dq(whole(4));
    nan_ld[1].second = num(kNaN);
    Inputs neg_psi = mtpa(whole(4));
    neg_psi[2].second = num(-0.08);
    Inputs no_flux = fw(whole(4));
    no_flux[1].second = num(0.0);
    // The maximum speed as the body computes it (just below 1250 rad/s).
    const double omega_max = 200.0 / (4.0 * (0.1 - 0.001 * 60.0));
    const Case cases[] = {
        {"pe_pmsm_dq_model", standstill, dq_positive},
        {"pe_pmsm_dq_model", nan_ld, dq_positive},
        {"pe_pmsm_dq_model", dq(whole(4), -20.0, 60.0, -0.05), "Rs must be zero or positive"},
        {"pe_pmsm_dq_model", dq(whole(4), -20.0, 60.0, kInf), "Rs must be zero or positive"},
        {"pe_pmsm_dq_model", dq(whole(4), kNaN), finite},
        {"pe_pmsm_dq_model", dq(whole(4), -kInf), finite},
        {"pe_pmsm_dq_model", dq(whole(4), 0.0, kInf), finite},
        {"pe_pmsm_dq_model", dq(whole(4), 0.0, 0.0), "the current must not be zero"},
        {"pe_pmsm_dq_model", dq(whole(4), -0.0, 0.0), "the current must not be zero"},
        {"pe_pmsm_mtpa", mtpa(whole(4), 0.001, 0.001), salient},
        {"pe_pmsm_mtpa", mtpa(whole(4), 0.002, 0.001), salient},
        {"pe_pmsm_mtpa", mtpa(whole(4), 0.0, 0.001), "Ld, Lq, psi_f and Is must be a positive number"},
        {"pe_pmsm_mtpa", neg_psi, "Ld, Lq, psi_f and Is must be a positive number"},
        {"pe_pmsm_field_weakening", no_flux, "Ls, psi_f, Imax, Vmax and omega must be a positive number"},
        {"pe_pmsm_field_weakening", fw(whole(4), 0.0), "Ls, psi_f, Imax, Vmax and omega must be a positive number"},
        // Ls Imax = psi_f, and beyond it.
        {"pe_pmsm_field_weakening", fw(whole(4), 600.0, 100.0), unbounded},
        {"pe_pmsm_field_weakening", fw(whole(4), 600.0, 120.0), unbounded},
        {"pe_pmsm_field_weakening", fw(whole(4), omega_max), too_fast},
        {"pe_pmsm_field_weakening", fw(whole(4), 2000.0), too_fast},
        {"pe_induction_motor_vf", im(whole(4), 30.0, 0.0), im_positive},
        {"pe_induction_motor_vf", im(whole(4), kNaN), im_positive},
        {"pe_induction_motor_vf", im(whole(4), 50.000001), "constant V/f applies up to the rated frequency"},
        {"pe_induction_motor_vf", im(whole(4), 30.0, 1.0, 1500.0), "the rated speed must be below the synchronous speed"},
        {"pe_induction_motor_vf", im(whole(4), 30.0, 1.5000001),
         "the load torque ratio must be at most 1.5 (the linear torque-slip region)"},
        // ns = 60 rpm at 2 Hz and a slip speed of 50 rpm per unit torque: 1.2
        // gives exactly zero, 1.5 below zero.
        {"pe_induction_motor_vf", im(whole(4), 2.0, 1.2),
         "at this frequency the load torque cannot be carried (the speed would be negative)"},
        {"pe_induction_motor_vf", im(whole(4), 2.0, 1.5),
         "at this frequency the load torque cannot be carried (the speed would be negative)"},
        {"pe_bldc_six_step", bldc(whole(4), 0.0), "the duty cycle D must lie strictly between 0 and 1"},
        {"pe_bldc_six_step", bldc(whole(4), kNaN), "the duty cycle D must lie strictly between 0 and 1"},
        {"pe_bldc_six_step", bldc(whole(4), 0.8, 0.0), "Vdc, Rph, Keph and I must be a positive number"},
        {"pe_bldc_six_step", bldc(whole(4), 0.8, 10.0, kInf), "Vdc, Rph, Keph and I must be a positive number"},
        // 2 Rph I equal to D Vdc (omega exactly zero), and above it.
        {"pe_bldc_six_step", bldc(whole(4), 0.5, 10.0, 4.0), stall},
        {"pe_bldc_six_step", bldc(whole(4), 0.5, 20.0, 4.0), stall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// Values at the edges the formulas are built around.
TEST(AcDrives, Boundaries) {
    // The field-weakening machine's base speed as the body computes it.
    const double omega_base = 200.0 / (4.0 * std::hypot(0.1, 0.001 * 60.0));
    struct Case {
        const char* key;
        Inputs in;
        const char* outputs;
    };
    const Case cases[] = {
        // Rs = 0: no copper loss, P_in equals P_mech.
        {"pe_pmsm_dq_model", dq(whole(4), -20.0, 60.0, 0.0),
         "omega_e=1200.0, vd=-72.0, vq=86.4, V_peak=112.467595333, Te=33.12, P_mech=9936.0, P_in=9936.0, "
         "P_cu=0.0, PF=0.931242779706"},
        // One current alone is enough.
        {"pe_pmsm_dq_model", dq(whole(4), -20.0, 0.0),
         "omega_e=1200.0, vd=-1.0, vq=86.4, V_peak=86.4057868432, Te=0.0, P_mech=0.0, P_in=30.0, P_cu=30.0, "
         "PF=0.0115732989252"},
        {"pe_pmsm_dq_model", dq(whole(4), 0.0, 60.0),
         "omega_e=1200.0, vd=-72.0, vq=99.0, V_peak=122.413234579, Te=28.8, P_mech=8640.0, P_in=8910.0, "
         "P_cu=270.0, PF=0.808736084303"},
        // Saliency too small to move the square root: id is 0.0, the angle 0.
        {"pe_pmsm_mtpa", mtpa(whole(4), 0.001, std::nextafter(0.001, 1.0)),
         "id=0.0, iq=100.0, beta_deg=0.0, Te=48.0, Te_id0=48.0"},
        // At base speed: no d-axis current, the whole limit on the q axis.
        {"pe_pmsm_field_weakening", fw(whole(4), omega_base),
         "omega_base=428.746462856, omega_max=1250.0, rpm_base=4094.2271338, id=0.0, iq=60.0, T=36.0, "
         "P=15434.8726628"},
        // f = f_rated and T_ratio = 1.5 pass.
        {"pe_induction_motor_vf", im(whole(4), 50.0, 1.5),
         "V=400.0, ns=1500.0, n=1425.0, slip=0.05, f_slip=2.5"},
        // D just inside its interval.
        {"pe_bldc_six_step", bldc(whole(4), 0.99),
         "omega=455.2, rpm=4346.83980573, T=1.0, omega_no_load=475.2, I_stall=237.6, f_e=289.789320382, "
         "t_commutation=0.000575130465288"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

// Two failures come from the runtime: a zero voltage vector divides by zero
// in the power factor (not handled), and a speed a hair below the maximum
// puts id below -Imax, so the square root of iq fails with a Value error.
TEST(AcDrives, RuntimeFailures) {
    // Rs = 0, iq = 0 and Ld id = -psi_f: vd = vq = 0.
    NativeOutcome zero_voltage = run("pe_pmsm_dq_model", {{"Rs", num(0.0)},
                                                          {"Ld", num(0.001)},
                                                          {"Lq", num(0.001)},
                                                          {"psi_f", num(0.1)},
                                                          {"p", whole(4)},
                                                          {"id", num(-100.0)},
                                                          {"iq", num(0.0)},
                                                          {"omega_m", num(300.0)}});
    EXPECT_EQ(zero_voltage.status, NativeStatus::NotHandled);

    NativeOutcome near_max = run("pe_pmsm_field_weakening", {{"Ls", num(0.0005)},
                                                             {"psi_f", num(0.05)},
                                                             {"p", whole(2)},
                                                             {"Imax", num(50.0)},
                                                             {"Vmax", num(48.0)},
                                                             {"omega", num(std::nextafter(960.0, 0.0))}});
    ASSERT_EQ(near_max.status, NativeStatus::Failed) << outputs_text(near_max);
    EXPECT_EQ(near_max.message, "math domain error");
}

// One request runs the body twice and compares each output (two units per
// output): 2 * body + 2 * outputs. The body counts follow the formulas one
// operation at a time, the shared checks (one comparison per value, two for
// the pole-pair range and the duty cycle) and one finishing addition per
// non-zero float output.
TEST(AcDrives, WorkUnits) {
    struct Case {
        const char* key;
        Inputs in;
        uint64_t units;
    };
    const Case cases[] = {
        {"pe_pmsm_dq_model", dq(whole(4)), 2 * 46 + 2 * 9},
        {"pe_pmsm_mtpa", mtpa(whole(4)), 2 * 35 + 2 * 5},
        {"pe_pmsm_field_weakening", fw(whole(4)), 2 * 44 + 2 * 7},
        {"pe_induction_motor_vf", im(whole(4)), 2 * 27 + 2 * 5},
        {"pe_bldc_six_step", bldc(whole(4)), 2 * 33 + 2 * 7},
    };
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        work_cells = WorkCells{};
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done);
        EXPECT_EQ(work_cells.work_count, c.units);
    }
    work_cells = saved;
}

}  // namespace
}  // namespace qv
