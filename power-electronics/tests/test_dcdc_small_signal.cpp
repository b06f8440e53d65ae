// Conversion ratio and averaged small-signal model through the dispatcher:
// worked values, refusals with their messages, and the work they cost.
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

// topology and the numbers, by symbol in declaration order.
CoercedInputs inputs_of(const char* topology, std::vector<std::pair<const char*, double>> numbers) {
    CoercedInputs m;
    m.emplace("topology", coerced_text(topology));
    for (const auto& [symbol, x] : numbers) m.emplace(symbol, coerced_number(x));
    return m;
}

CoercedInputs ratio(const char* topology, double Vin, double D) {
    return inputs_of(topology, {{"Vin", Vin}, {"D", D}});
}

CoercedInputs small_signal(const char* topology, double Vin, double D, double L, double C, double R) {
    return inputs_of(topology, {{"Vin", Vin}, {"D", D}, {"L", L}, {"C", C}, {"R", R}});
}

struct Case {
    const char* key;
    CoercedInputs in;
    const char* expected;  // outputs text, or the refusal message
};

TEST(ConversionRatio, Topologies) {
    const Case cases[] = {
        {"pe_conversion_ratio", ratio("boost", 12.0, 0.6), "M=2.5, Vout=30.0, polarity=\"same\""},
        {"pe_conversion_ratio", ratio("Cuk", 24.0, 0.4), "M=0.666666666667, Vout=16.0, polarity=\"inverted\""},
        // M = 1.4999999999999998 and Vout = 17.999999999999996 before rounding.
        {"pe_conversion_ratio", ratio("buck-boost", 12.0, 0.6), "M=1.5, Vout=18.0, polarity=\"inverted\""},
        {"pe_conversion_ratio", ratio("SEPIC", 12.0, 0.6), "M=1.5, Vout=18.0, polarity=\"same\""},
        {"pe_conversion_ratio", ratio("buck", 12.0, 0.6), "M=0.6, Vout=7.2, polarity=\"same\""},
        {"pe_conversion_ratio", ratio("boost", 12.0, 0.5), "M=2.0, Vout=24.0, polarity=\"same\""},
        {"pe_conversion_ratio", ratio("buck-boost", 12.0, 0.5), "M=1.0, Vout=12.0, polarity=\"inverted\""},
        {"pe_conversion_ratio", ratio("Cuk", 12.0, 0.5), "M=1.0, Vout=12.0, polarity=\"inverted\""},
        {"pe_conversion_ratio", ratio("SEPIC", 12.0, 0.5), "M=1.0, Vout=12.0, polarity=\"same\""},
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

TEST(ConverterSmallSignal, Topologies) {
    const char* boost = "Gvd0=48.0, f0=1125.3953952, Q=7.07106781187, f_rhpz=7957.74715459, rhp_zero=\"present\"";
    const char* buck = "Gvd0=24.0, f0=2287.69145929, Q=6.32455532034, f_rhpz=0.0, rhp_zero=\"none\"";
    const Case cases[] = {
        {"pe_converter_small_signal", small_signal("boost", 12.0, 0.5, 5e-05, 0.0001, 10.0), boost},
        {"pe_converter_small_signal", small_signal("buck", 24.0, 0.4, 2.2e-05, 0.00022, 2.0), buck},
        // For the buck, D changes no numeric output once it passes its check.
        {"pe_converter_small_signal", small_signal("buck", 24.0, 0.9, 2.2e-05, 0.00022, 2.0), buck},
        // The buck-boost shares Gvd0, f0 and Q with the boost; its zero is the boost's over D.
        {"pe_converter_small_signal", small_signal("buck-boost", 12.0, 0.5, 5e-05, 0.0001, 10.0),
         "Gvd0=48.0, f0=1125.3953952, Q=7.07106781187, f_rhpz=15915.4943092, rhp_zero=\"present\""},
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

// The checks run in order (numbers, duty cycle, topology); the first failure
// is the message. Words reach the bodies unchanged here, as a direct call
// would pass them, so the bodies' own topology test decides.
TEST(DcdcSmallSignal, Refusals) {
    const char* vin = "Vin must be a positive number";
    const char* group = "Vin, L, C and R must be a positive number";
    const char* duty = "the duty cycle D must lie strictly between 0 and 1";
    const char* ratio_words = "topology: buck, boost, buck-boost, Cuk or SEPIC";
    const char* ss_words = "topology: buck, boost or buck-boost";
    const Case cases[] = {
        {"pe_conversion_ratio", ratio("boost", 12.0, 0.0), duty},
        {"pe_conversion_ratio", ratio("boost", 12.0, 1.0), duty},
        {"pe_conversion_ratio", ratio("boost", 12.0, 1.2), duty},
        {"pe_conversion_ratio", ratio("boost", 12.0, kNaN), duty},
        {"pe_conversion_ratio", ratio("boost", 0.0, 0.0), vin},
        {"pe_conversion_ratio", ratio("boost", -kInf, 0.6), vin},
        {"pe_conversion_ratio", ratio("flyback", 12.0, 0.6), ratio_words},
        {"pe_conversion_ratio", ratio("Boost", 12.0, 0.6), ratio_words},
        {"pe_conversion_ratio", ratio("cuk", 12.0, 0.6), ratio_words},
        {"pe_conversion_ratio", ratio(" buck", 12.0, 0.6), ratio_words},
        // An unknown word is looked at only after the numbers pass.
        {"pe_conversion_ratio", ratio("flyback", 12.0, 1.0), duty},
        {"pe_converter_small_signal", small_signal("boost", 0.0, 0.5, 5e-05, 0.0001, 10.0), group},
        {"pe_converter_small_signal", small_signal("boost", 12.0, 0.5, -5e-05, 0.0001, 10.0), group},
        {"pe_converter_small_signal", small_signal("boost", 12.0, 0.5, 5e-05, kInf, 10.0), group},
        {"pe_converter_small_signal", small_signal("boost", 12.0, 0.5, 5e-05, 0.0001, kNaN), group},
        {"pe_converter_small_signal", small_signal("boost", 12.0, 0.0, 5e-05, 0.0001, 10.0), duty},
        {"pe_converter_small_signal", small_signal("Cuk", 12.0, 0.5, 5e-05, 0.0001, 10.0), ss_words},
        {"pe_converter_small_signal", small_signal("SEPIC", 12.0, 0.5, 5e-05, 0.0001, 10.0), ss_words},
        {"pe_converter_small_signal", small_signal("Cuk", 0.0, 0.5, 5e-05, 0.0001, 10.0), group},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.expected);
        NativeOutcome out;
        dispatch_procedure(c.key, c.in, out);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.expected);
    }
}

// A divisor that only underflow makes zero is a runtime failure, passed on
// and reported as not handled.
TEST(ConverterSmallSignal, UnderflowToZeroDivisorIsNotHandled) {
    const CoercedInputs cases[] = {
        small_signal("buck", 24.0, 0.4, 1e-200, 1e-200, 2.0),   // L C underflows
        small_signal("boost", 12.0, 0.5, 1e-200, 1e-200, 10.0),
        small_signal("buck-boost", 12.0, 0.4, 5e-324, 1.0, 10.0),  // D L underflows
    };
    for (const CoercedInputs& in : cases) {
        NativeOutcome out;
        dispatch_procedure("pe_converter_small_signal", in, out);
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << outputs_text(out);
    }
}

// Work of one run of a body: the checks' comparisons, the formulas, one
// finishing addition per non-zero float output.
TEST(DcdcSmallSignal, WorkUnits) {
    struct Work {
        const char* key;
        CoercedInputs in;
        uint64_t units;
    };
    const Work cases[] = {
        {"pe_conversion_ratio", ratio("buck", 12.0, 0.6), 6},
        {"pe_conversion_ratio", ratio("boost", 12.0, 0.6), 8},
        {"pe_conversion_ratio", ratio("SEPIC", 12.0, 0.6), 8},
        {"pe_converter_small_signal", small_signal("buck", 24.0, 0.4, 2.2e-05, 0.00022, 2.0), 16},
        {"pe_converter_small_signal", small_signal("boost", 12.0, 0.5, 5e-05, 0.0001, 10.0), 23},
        {"pe_converter_small_signal", small_signal("buck-boost", 12.0, 0.5, 5e-05, 0.0001, 10.0), 24},
    };
    for (const Work& c : cases) {
        SCOPED_TRACE(c.units);
        ASSERT_NO_FATAL_FAILURE(expect_body_units(c.key, c.in, c.units));
    }
}

}  // namespace
}  // namespace qv
