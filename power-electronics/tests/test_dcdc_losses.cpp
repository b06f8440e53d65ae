// Converters with losses through the dispatcher: the buck's duty cycle and
// loss split, the non-ideal boost's gain around its peak, refusals and the
// work of one run.
#include "builtin.hpp"
#include "procedure_test_support.hpp"
#include "py_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct BuckIn {
    double Vin, Vout, Io, fs, Rds, RL, VF, tsw;
};

struct BoostIn {
    double Vin, D, R, RL;
};

CoercedInputs numbers(std::vector<std::pair<const char*, double>> pairs) {
    CoercedInputs m;
    for (const auto& [symbol, x] : pairs) m.emplace(symbol, coerced_number(x));
    return m;
}

CoercedInputs buck(const BuckIn& b) {
    return numbers({{"Vin", b.Vin}, {"Vout", b.Vout}, {"Io", b.Io}, {"fs", b.fs},
                    {"Rds", b.Rds}, {"RL", b.RL}, {"VF", b.VF}, {"tsw", b.tsw}});
}

CoercedInputs boost(const BoostIn& b) {
    return numbers({{"Vin", b.Vin}, {"D", b.D}, {"R", b.R}, {"RL", b.RL}});
}

struct Case {
    const char* key;
    CoercedInputs in;
    const char* expected;  // outputs text, or the refusal message
};

TEST(ConvertersWithLosses, WorkedValues) {
    const Case cases[] = {
        {"pe_buck_with_losses", buck({24.0, 5.0, 4.0, 200000.0, 0.02, 0.01, 0.5, 4e-08}),
         "D=0.226863226863, P_switch_cond=0.0725962325962, P_diode=1.54627354627, P_inductor=0.16, "
         "P_switching=0.384, P_loss=2.16286977887, efficiency=0.902410211293"},
        {"pe_buck_with_losses", buck({48.0, 12.0, 10.0, 100000.0, 0.01, 0.005, 0.7, 6e-08}),
         "D=0.262345679012, P_switch_cond=0.262345679012, P_diode=5.16358024691, P_inductor=0.5, "
         "P_switching=1.44, P_loss=7.36592592593, efficiency=0.942167217234"},
        // Lossless: D = Vout / Vin, every loss 0.0, efficiency 1.0.
        {"pe_buck_with_losses", buck({24.0, 5.0, 4.0, 200000.0, 0.0, 0.0, 0.0, 0.0}),
         "D=0.208333333333, P_switch_cond=0.0, P_diode=0.0, P_inductor=0.0, P_switching=0.0, P_loss=0.0, "
         "efficiency=1.0"},
        // A zero switch resistance passes the switch-drop check whatever the current;
        // -0.0 passes the zero-or-positive check and its loss comes out as 0.0.
        {"pe_buck_with_losses", buck({24.0, 5.0, 1e6, 200000.0, -0.0, 0.0, 0.0, 0.0}),
         "D=0.208333333333, P_switch_cond=0.0, P_diode=0.0, P_inductor=0.0, P_switching=0.0, P_loss=0.0, "
         "efficiency=1.0"},
        {"pe_boost_nonideal_gain", boost({12.0, 0.75, 50.0, 0.5}),
         "M=3.44827586207, Vout=41.3793103448, efficiency=0.862068965517, IL=3.31034482759, D_peak=0.9, "
         "M_max=5.0"},
        {"pe_boost_nonideal_gain", boost({24.0, 0.5, 20.0, 0.1}),
         "M=1.96078431373, Vout=47.0588235294, efficiency=0.980392156863, IL=4.70588235294, "
         "D_peak=0.929289321881, M_max=7.07106781187"},
        // At the peak the gain reaches M_max; beyond it the gain falls again.
        {"pe_boost_nonideal_gain", boost({12.0, 0.9, 50.0, 0.5}),
         "M=5.0, Vout=60.0, efficiency=0.5, IL=12.0, D_peak=0.9, M_max=5.0"},
        {"pe_boost_nonideal_gain", boost({12.0, 0.95, 50.0, 0.5}),
         "M=4.0, Vout=48.0, efficiency=0.2, IL=19.2, D_peak=0.9, M_max=5.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        NativeOutcome out;
        dispatch_procedure(c.key, c.in, out);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.expected);
    }
}

TEST(ConvertersWithLosses, Refusals) {
    const char* positive = "Vin, Vout, Io and fs must be a positive number";
    const char* nonneg = "Rds, RL, VF and tsw must be zero or positive";
    const char* drop = "the switch drop exceeds the input voltage";
    const char* no_duty = "no duty cycle below 1 reaches this output voltage with these losses";
    const char* boost_positive = "Vin, R and RL must be a positive number";
    const char* duty = "the duty cycle D must lie strictly between 0 and 1";
    const char* rl = "the inductor resistance must be below the load resistance";
    const Case cases[] = {
        {"pe_buck_with_losses", buck({0.0, 5.0, 4.0, 200000.0, 0.02, 0.01, 0.5, 4e-08}), positive},
        {"pe_buck_with_losses", buck({24.0, 5.0, 4.0, kInf, 0.02, 0.01, 0.5, 4e-08}), positive},
        // The negative resistance fails before the switch drop is looked at.
        {"pe_buck_with_losses", buck({10.0, 5.0, 5.0, 200000.0, -2.0, 0.0, 0.0, 0.0}), nonneg},
        {"pe_buck_with_losses", buck({24.0, 5.0, 4.0, 200000.0, 0.02, 0.01, kNaN, 4e-08}), nonneg},
        {"pe_buck_with_losses", buck({24.0, 5.0, 4.0, 200000.0, 0.02, 0.01, 0.5, -1e-300}), nonneg},
        // A drop equal to the input fails (strict).
        {"pe_buck_with_losses", buck({10.0, 5.0, 5.0, 200000.0, 2.0, 0.0, 0.0, 0.0}), drop},
        {"pe_buck_with_losses", buck({10.0, 5.0, 5.0, 200000.0, 3.0, 0.0, 0.0, 0.0}), drop},
        // D = 1.0 exactly, and drops beyond Vin - Vout whatever VF is.
        {"pe_buck_with_losses", buck({24.0, 24.0, 4.0, 200000.0, 0.0, 0.0, 0.0, 0.0}), no_duty},
        {"pe_buck_with_losses", buck({10.0, 8.0, 1.0, 200000.0, 1.0, 1.5, 0.0, 0.0}), no_duty},
        {"pe_buck_with_losses", buck({10.0, 8.0, 1.0, 200000.0, 1.0, 1.5, 5.0, 0.0}), no_duty},
        {"pe_boost_nonideal_gain", boost({12.0, 0.75, 50.0, 0.0}), boost_positive},
        {"pe_boost_nonideal_gain", boost({12.0, 0.75, -50.0, 0.5}), boost_positive},
        {"pe_boost_nonideal_gain", boost({12.0, 0.0, 50.0, 0.5}), duty},
        {"pe_boost_nonideal_gain", boost({12.0, 1.0, 50.0, 0.5}), duty},
        {"pe_boost_nonideal_gain", boost({12.0, 1.5, 50.0, 0.5}), duty},
        {"pe_boost_nonideal_gain", boost({12.0, kNaN, 50.0, 0.5}), duty},
        {"pe_boost_nonideal_gain", boost({12.0, 0.75, 50.0, 50.0}), rl},
        {"pe_boost_nonideal_gain", boost({12.0, 0.75, 50.0, 60.0}), rl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.expected);
        NativeOutcome out;
        dispatch_procedure(c.key, c.in, out);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.expected);
    }
}

// Work of one run: the checks' comparisons, the formulas (powers and square
// roots charge nothing) and one finishing addition per non-zero float output.
TEST(ConvertersWithLosses, WorkUnits) {
    struct Work {
        const char* key;
        CoercedInputs in;
        uint64_t units;
    };
    const Work cases[] = {
        {"pe_buck_with_losses", buck({24.0, 5.0, 4.0, 200000.0, 0.02, 0.01, 0.5, 4e-08}), 45},
        {"pe_buck_with_losses", buck({24.0, 5.0, 4.0, 200000.0, 0.0, 0.0, 0.0, 0.0}), 40},
        {"pe_boost_nonideal_gain", boost({12.0, 0.75, 50.0, 0.5}), 27},
    };
    for (const Work& c : cases) {
        SCOPED_TRACE(c.units);
        ASSERT_NO_FATAL_FAILURE(expect_body_units(c.key, c.in, c.units));
    }
}

}  // namespace
}  // namespace qv
