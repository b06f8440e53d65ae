// Commutation overlap (three-phase and single-phase bridges) and the
// three-phase diode bridge through the dispatcher: worked examples, the ends
// of the firing-angle and commutation tests and refusals with their
// messages.
#include "builtin.hpp"
#include "json.hpp"
#include "procedure_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double pi = 3.141592653589793;
const double deg30 = 0.5235987755982988;  // 30 deg as the engine converts it

using Args = PlainArgs;

Args three_phase(double VLL, double f, double Ls, double Id, double alpha) {
    return {{"VLL", VLL}, {"f", f}, {"Ls", Ls}, {"Id", Id}, {"alpha", alpha}};
}
Args single_phase(double Vs, double f, double Ls, double Id, double alpha) {
    return {{"Vs", Vs}, {"f", f}, {"Ls", Ls}, {"Id", Id}, {"alpha", alpha}};
}
Args bridge(double VLL, double f, double R) { return {{"VLL", VLL}, {"f", f}, {"R", R}}; }

constexpr const char* k3 = "pe_three_phase_overlap";
constexpr const char* k1 = "pe_single_phase_overlap";
constexpr const char* kb = "pe_three_phase_diode_bridge";

TEST(RectifierOverlap, WorkedExamples) {
    // The Id at which 1 - ((2w) Ls Id) / Vm is exactly -1 for VLL = f = Ls = 1.
    const double id_full = 0.22507907903927654;
    struct Case {
        const char* key;
        Args in;
        const char* outputs;
    };
    const Case cases[] = {
        {k3, three_phase(400.0, 50.0, 0.0005, 100.0, 0.523599),
         "u_deg=5.85622662828, Vdc=452.81802013, dV=15.0"},
        {k3, three_phase(400.0, 50.0, 0.0005, 100.0, deg30), "u_deg=5.85622851056, Vdc=452.81808074, dV=15.0"},
        {k3, three_phase(480.0, 60.0, 0.0002, 200.0, 0.0), "u_deg=17.1431749909, Vdc=633.827747633, dV=14.4"},
        // Negative zero passes the firing-angle test like 0.
        {k3, three_phase(480.0, 60.0, 0.0002, 200.0, -0.0), "u_deg=17.1431749909, Vdc=633.827747633, dV=14.4"},
        // Beyond 90 degrees the average is negative and returned as it is.
        {k3, three_phase(400.0, 50.0, 0.0005, 100.0, 2.0), "u_deg=3.5520320132, Vdc=-239.798272116, dV=15.0"},
        // The commutation test is inclusive: x = -1 carries alpha + u to pi.
        {k3, three_phase(1.0, 1.0, 1.0, id_full, 0.0), "u_deg=180.0, Vdc=0.0, dV=1.35047447424"},
        {k1, single_phase(1.0, 1.0, 1.0, id_full, 0.0), "u_deg=180.0, Vdc=0.0, dV=0.900316316157"},
        // A vanishing current leaves x = cos(alpha): u is the rounding residue.
        {k3, three_phase(400.0, 50.0, 0.0005, 1e-300, deg30), "u_deg=-6.36110936293e-15, Vdc=467.81808074, dV=1.5e-301"},
        {k1, single_phase(230.0, 50.0, 0.002, 20.0, 0.523599), "u_deg=7.93041361939, Vdc=171.33024105, dV=8.0"},
        {k1, single_phase(230.0, 50.0, 0.002, 20.0, deg30), "u_deg=7.93041601856, Vdc=171.330264284, dV=8.0"},
        {k1, single_phase(120.0, 60.0, 0.001, 15.0, 0.0), "u_deg=21.0357313731, Vdc=104.437957939, dV=3.6"},
        {kb, bridge(400.0, 50.0, 50.0),
         "Vdc=540.189789694, Vrms=540.665270663, ripple_factor=0.0419666138094, form_factor=1.00088021095, "
         "f_ripple=300.0, PIV=565.685424949, Idc=10.8037957939, I_diode_avg=3.60126526463, "
         "I_diode_rms=6.24306479118, Is_rms=8.82902689846"},
        {kb, bridge(480.0, 60.0, 20.0),
         "Vdc=648.227747633, Vrms=648.798324796, ripple_factor=0.0419666138094, form_factor=1.00088021095, "
         "f_ripple=360.0, PIV=678.822509939, Idc=32.4113873817, I_diode_avg=10.8037957939, "
         "I_diode_rms=18.7291943735, Is_rms=26.4870806954"},
        // Halving R doubles the currents and leaves the voltages.
        {kb, bridge(400.0, 50.0, 25.0),
         "Vdc=540.189789694, Vrms=540.665270663, ripple_factor=0.0419666138094, form_factor=1.00088021095, "
         "f_ripple=300.0, PIV=565.685424949, Idc=21.6075915878, I_diode_avg=7.20253052926, "
         "I_diode_rms=12.4861295824, Is_rms=17.6580537969"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

TEST(RectifierOverlap, Refusals) {
    const char* pos3 = "VLL, f, Ls and Id must be a positive number";
    const char* pos1 = "Vs, f, Ls and Id must be a positive number";
    const char* posb = "VLL, f and R must be a positive number";
    const char* angle = "the firing angle must lie from 0 to 180 degrees";
    const char* fail3 = "commutation cannot finish at this current (commutation failure)";
    const char* fail1 = "commutation cannot finish within the half-cycle at this current (commutation failure)";
    const double id_full = 0.22507907903927654;
    const double id_over = std::nextafter(id_full, inf);
    struct Case {
        const char* key;
        Args in;
        const char* message;
    };
    const Case cases[] = {
        {k3, three_phase(0.0, 50.0, 0.0005, 100.0, deg30), pos3},
        {k3, three_phase(400.0, -50.0, 0.0005, 100.0, deg30), pos3},
        {k3, three_phase(400.0, 50.0, nan, 100.0, deg30), pos3},
        {k3, three_phase(400.0, 50.0, 0.0005, inf, deg30), pos3},
        // The positivity check comes before the firing angle.
        {k3, three_phase(400.0, 50.0, 0.0005, 0.0, -1.0), pos3},
        {k3, three_phase(400.0, 50.0, 0.0005, 100.0, pi), angle},
        {k3, three_phase(400.0, 50.0, 0.0005, 100.0, -1e-300), angle},
        {k3, three_phase(400.0, 50.0, 0.0005, 100.0, nan), angle},
        {k3, three_phase(400.0, 50.0, 0.0005, 100.0, inf), angle},
        {k3, three_phase(400.0, 50.0, 0.0005, 100.0, -inf), angle},
        // Near pi a small overlap cannot finish; at 0 only a large one.
        {k3, three_phase(400.0, 50.0, 0.0005, 100.0, 3.1), fail3},
        {k3, three_phase(400.0, 50.0, 0.05, 100.0, 0.0), fail3},
        {k3, three_phase(1.0, 1.0, 1.0, id_over, 0.0), fail3},
        // Overlap term and Vm both overflow: x is NaN.
        {k3, three_phase(1.5e308, 1e308, 1.0, 1.0, 0.0), fail3},
        {k1, single_phase(-230.0, 50.0, 0.002, 20.0, deg30), pos1},
        {k1, single_phase(230.0, 50.0, 0.002, 0.0, deg30), pos1},
        {k1, single_phase(230.0, 50.0, 0.002, 20.0, pi), angle},
        {k1, single_phase(230.0, 50.0, 0.002, 20.0, 3.1), fail1},
        {k1, single_phase(1.0, 1.0, 1.0, id_over, 0.0), fail1},
        {kb, bridge(0.0, 50.0, 50.0), posb},
        {kb, bridge(400.0, nan, 50.0), posb},
        {kb, bridge(400.0, 50.0, -50.0), posb},
        {kb, bridge(400.0, 50.0, inf), posb},
        // 3 Vm overflows while Vm does not: FF is 0 and the ripple root fails.
        {kb, bridge(1e308, 50.0, 1.0), "math domain error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// The form and ripple factors are properties of the six-pulse waveform.
TEST(RectifierOverlap, BridgeFactorsDoNotDependOnInputs) {
    const Args inputs[] = {bridge(400.0, 50.0, 50.0), bridge(1e-3, 1e6, 7.0), bridge(1.23e5, 0.5, 1e-4),
                           bridge(1e300, 60.0, 1e-300)};
    for (const Args& in : inputs) {
        NativeOutcome out = run(kb, in);
        ASSERT_EQ(out.status, NativeStatus::Done);
        ASSERT_EQ(out.outputs.size(), 10u);
        EXPECT_EQ(json_write(out.outputs[2].value), "0.0419666138094");
        EXPECT_EQ(json_write(out.outputs[3].value), "1.00088021095");
    }
}

// A work limit inside a body is a runtime failure: not handled.
TEST(RectifierOverlap, WorkLimitIsNotHandled) {
    const WorkCells saved = work_cells;
    for (const char* key : {k3, k1, kb}) {
        const Args in = std::string_view(key) == kb ? bridge(400.0, 50.0, 50.0)
                        : std::string_view(key) == k3 ? three_phase(400.0, 50.0, 0.0005, 100.0, deg30)
                                                      : single_phase(230.0, 50.0, 0.002, 20.0, deg30);
        work_cells = WorkCells{};
        work_cells.work_limit = 5;
        NativeOutcome out = run(key, in);
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << key;
    }
    work_cells = saved;
}

}  // namespace
}  // namespace qv
