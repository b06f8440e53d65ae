// Core loss (Steinmetz and iGSE), transformer turns, transformer and inductor
// area products and the gapped-core inductor: worked examples and boundary
// cases through the dispatcher, refusals with their messages and in their
// order, values only a direct caller can pass, the work each body charges,
// and runtime failures that the runner does not handle.
#include "builtin.hpp"
#include "json.hpp"
#include "procedure_test_support.hpp"
#include "py_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

using Args = CoercedArgs;

constexpr const char* kst = "pe_steinmetz_core_loss";
constexpr const char* kig = "pe_igse_triangular_core_loss";
constexpr const char* ktt = "pe_transformer_turns";
constexpr const char* kta = "pe_transformer_area_product";
constexpr const char* kia = "pe_inductor_area_product";
constexpr const char* kgi = "pe_gapped_inductor_design";

Args steinmetz(double k, double alpha, double beta, double f, double Bpk, double Vc) {
    return {{"k", coerced_number(k)},     {"alpha", coerced_number(alpha)}, {"beta", coerced_number(beta)},
            {"f", coerced_number(f)},     {"Bpk", coerced_number(Bpk)},     {"Vc", coerced_number(Vc)}};
}
Args steinmetz_example() { return steinmetz(3.2, 1.4, 2.5, 100000.0, 0.1, 5e-06); }
Args igse(double k, double alpha, double beta, double f, double dB, double D, double Vc) {
    return {{"k", coerced_number(k)},   {"alpha", coerced_number(alpha)}, {"beta", coerced_number(beta)},
            {"f", coerced_number(f)},   {"dB", coerced_number(dB)},       {"D", coerced_number(D)},
            {"Vc", coerced_number(Vc)}};
}
Args igse_example(double D) { return igse(3.2, 1.4, 2.5, 100000.0, 0.2, D, 5e-06); }
Args turns(const char* waveform, double V, double f, double Bmax, double Ac, double Vs) {
    return {{"waveform", coerced_text(waveform)}, {"V", coerced_number(V)},   {"f", coerced_number(f)},
            {"Bmax", coerced_number(Bmax)},       {"Ac", coerced_number(Ac)}, {"Vs", coerced_number(Vs)}};
}
Args turns_example(const char* waveform) { return turns(waveform, 48.0, 100000.0, 0.15, 0.000125, 12.0); }
Args transformer_ap(double Po, double eff, const char* waveform, double Bm, double f, double J, double Ku) {
    return {{"Po", coerced_number(Po)}, {"eff", coerced_number(eff)}, {"waveform", coerced_text(waveform)},
            {"Bm", coerced_number(Bm)}, {"f", coerced_number(f)},     {"J", coerced_number(J)},
            {"Ku", coerced_number(Ku)}};
}
Args transformer_ap_example(double eff, const char* waveform, double Ku) {
    return transformer_ap(250.0, eff, waveform, 0.1, 100000.0, 4e6, Ku);
}
Args inductor_ap(double L, double Ipk, double Irms, double Bmax, double J, double Ku) {
    return {{"L", coerced_number(L)},       {"Ipk", coerced_number(Ipk)}, {"Irms", coerced_number(Irms)},
            {"Bmax", coerced_number(Bmax)}, {"J", coerced_number(J)},     {"Ku", coerced_number(Ku)}};
}
Args gapped(double L, double Ipk, double Bmax, double Ac) {
    return {{"L", coerced_number(L)}, {"Ipk", coerced_number(Ipk)}, {"Bmax", coerced_number(Bmax)},
            {"Ac", coerced_number(Ac)}};
}

TEST(Magnetics, WorkedExamplesAndBoundaries) {
    struct Case {
        const char* key;
        Args in;
        std::string outputs;
    };
    const Case cases[] = {
        {kst, steinmetz_example(), "Pv=101192.885125, Pv_mW_cm3=101.192885125, P=0.505964425627"},
        {kst, steinmetz(10.0, 1.3, 2.7, 20000.0, 0.2, 2e-05),
         "Pv=50596.4425627, Pv_mW_cm3=50.5964425627, P=1.01192885125"},
        {kig, igse_example(0.5), "ki=0.199806147242, Pv=94324.7860298, P=0.471623930149, ratio_to_sine=0.932128636445"},
        {kig, igse_example(0.2), "ki=0.199806147242, Pv=107120.575714, P=0.535602878569, ratio_to_sine=1.05857813601"},
        // alpha = 1: the duty-cycle term is 2 for every D, ki = k / (4 2^(beta - 1)), the ratio is 1.
        {kig, igse(3.2, 1.0, 2.5, 100000.0, 0.2, 0.2, 5e-06),
         "ki=0.282842712475, Pv=1011.92885125, P=0.00505964425627, ratio_to_sine=1.0"},
        {kig, igse(3.2, 1.0, 2.5, 100000.0, 0.2, 0.9, 5e-06),
         "ki=0.282842712475, Pv=1011.92885125, P=0.00505964425627, ratio_to_sine=1.0"},
        // Np is not rounded up to whole turns.
        {ktt, turns_example("square"), "Np=6.4, Ns=1.6, n=4.0, volts_per_turn=7.5"},
        // A sine wave: Kf = pi sqrt 2, n unchanged.
        {ktt, turns_example("sine"), "Np=5.76202442341, Ns=1.44050610585, n=4.0, volts_per_turn=8.33040550905"},
        {ktt, turns("sine", 230.0, 50.0, 1.2, 0.001, 24.0),
         "Np=862.803136317, Ns=90.0316316157, n=9.58333333333, volts_per_turn=0.26657297629"},
        {ktt, turns("square", 48.0, 100000.0, 0.15, 0.000125, 48.0), "Np=6.4, Ns=6.4, n=1.0, volts_per_turn=7.5"},
        {kta, transformer_ap_example(0.95, "square", 0.4),
         "Pt=513.157894737, Ap=8.01809210526e-09, Ap_cm4=0.801809210526"},
        {kta, transformer_ap(500.0, 0.9, "sine", 1.2, 50.0, 3e6, 0.35),
         "Pt=1055.55555556, Ap=3.77116622729e-06, Ap_cm4=377.116622729"},
        // eff = 0.5 gives three times Po.
        {kta, transformer_ap_example(0.5, "square", 0.4), "Pt=750.0, Ap=1.171875e-08, Ap_cm4=1.171875"},
        {kia, inductor_ap(0.0001, 12.0, 10.0, 0.3, 4e6, 0.4), "Ap=2.5e-08, Ap_cm4=2.5"},
        {kia, inductor_ap(0.002, 3.0, 2.5, 0.25, 3e6, 0.3), "Ap=6.66666666667e-08, Ap_cm4=6.66666666667"},
        // mu0 is the stored 1.25663706127e-06, not 4 pi 1e-7.
        {kgi, gapped(0.0001, 10.0, 0.3, 0.0001),
         "N=33.3333333333, l_gap=0.00139626340141, E=0.005, AL=9e-08, V_gap=1.39626340141e-07"},
        {kgi, gapped(0.001, 2.0, 0.25, 5e-05),
         "N=160.0, l_gap=0.00160849543843, E=0.002, AL=3.90625e-08, V_gap=8.04247719213e-08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

// D and 1 - D trade the two duty-cycle terms; ki depends on k, alpha and beta
// only; the loss grows without bound as D nears 0 or 1 when alpha > 1.
TEST(Magnetics, TriangularFluxDutyCycle) {
    for (double D : {0.05, 0.2, 0.37, 0.5}) {
        SCOPED_TRACE(D);
        NativeOutcome a = run(kig, igse_example(D));
        NativeOutcome b = run(kig, igse_example(1.0 - D));
        ASSERT_EQ(a.status, NativeStatus::Done);
        ASSERT_EQ(b.status, NativeStatus::Done);
        for (const char* name : {"Pv", "P", "ratio_to_sine"}) {
            const double x = output_number(a, name), y = output_number(b, name);
            EXPECT_NEAR(x, y, 1e-11 * std::fabs(x)) << name;
        }
    }
    const double ki = output_number(run(kig, igse_example(0.5)), "ki");
    for (const Args& in : {igse_example(0.01), igse(3.2, 1.4, 2.5, 1.0, 3.0, 0.7, 1.0)}) {
        EXPECT_EQ(output_number(run(kig, in), "ki"), ki);
    }
    const double near_edge = output_number(run(kig, igse_example(1e-9)), "ratio_to_sine");
    const double far_edge = output_number(run(kig, igse_example(1e-3)), "ratio_to_sine");
    EXPECT_GT(near_edge, 100.0 * far_edge);
}

// The dispatcher hands values as they are, so the body's own tests answer,
// the earliest failing one first.
TEST(Magnetics, Refusals) {
    const char* st_pos = "k, alpha, beta, f, Bpk and Vc must be a positive number";
    const char* ig_pos = "k, alpha, beta, f, dB and Vc must be a positive number";
    const char* duty = "the duty cycle D must lie strictly between 0 and 1";
    const char* tt_pos = "V, f, Bmax, Ac and Vs must be a positive number";
    const char* wave = "waveform: sine or square";
    const char* ta_pos = "Po, Bm, f and J must be a positive number";
    const char* eff = "the efficiency must lie strictly between 0 and 1";
    const char* ku = "the window utilisation Ku must lie strictly between 0 and 1";
    const char* ia_pos = "L, Ipk, Irms, Bmax and J must be a positive number";
    const char* gi_pos = "L, Ipk, Bmax and Ac must be a positive number";
    struct Case {
        const char* key;
        Args in;
        const char* message;
    };
    const Case cases[] = {
        // The exponents are checked positive with the rest.
        {kst, steinmetz(3.2, 0.0, 2.5, 100000.0, 0.1, 5e-06), st_pos},
        {kst, steinmetz(3.2, 1.4, 0.0, 100000.0, 0.1, 5e-06), st_pos},
        {kst, steinmetz(-3.2, 1.4, 2.5, 100000.0, 0.1, 5e-06), st_pos},
        {kst, steinmetz(3.2, 1.4, 2.5, 0.0, 0.1, 5e-06), st_pos},
        {kst, steinmetz(3.2, 1.4, 2.5, 100000.0, -0.1, 5e-06), st_pos},
        {kst, steinmetz(3.2, 1.4, 2.5, 100000.0, 0.1, nan), st_pos},
        {kst, steinmetz(3.2, inf, 2.5, 100000.0, 0.1, 5e-06), st_pos},
        // The scalar check comes before D.
        {kig, igse(0.0, 1.4, 2.5, 100000.0, 0.2, 0.5, 5e-06), ig_pos},
        {kig, igse(3.2, 0.0, 2.5, 100000.0, 0.2, 0.5, 5e-06), ig_pos},
        {kig, igse(3.2, 1.4, 2.5, 100000.0, 0.2, 0.0, -5e-06), ig_pos},
        {kig, igse(3.2, 1.4, 2.5, 100000.0, inf, 0.5, 5e-06), ig_pos},
        {kig, igse_example(0.0), duty},
        {kig, igse_example(1.0), duty},
        {kig, igse_example(-0.5), duty},
        {kig, igse_example(1.5), duty},
        {kig, igse_example(nan), duty},
        {kig, igse_example(inf), duty},
        // Positivity before the waveform word; the word test is exact.
        {ktt, turns("triangle", 0.0, 100000.0, 0.15, 0.000125, 12.0), tt_pos},
        {ktt, turns("square", 48.0, 100000.0, 0.15, 0.000125, -12.0), tt_pos},
        {ktt, turns("square", 48.0, nan, 0.15, 0.000125, 12.0), tt_pos},
        {ktt, turns_example("Sine"), wave},
        {ktt, turns_example("square "), wave},
        {ktt, turns_example(""), wave},
        // Po, Bm, f, J, then eff, then Ku, then the waveform.
        {kta, transformer_ap(0.0, 1.0, "x", 0.1, 100000.0, 4e6, 0.0), ta_pos},
        {kta, transformer_ap(250.0, 0.95, "square", 0.1, 100000.0, 0.0, 0.4), ta_pos},
        {kta, transformer_ap_example(1.0, "x", 0.0), eff},
        {kta, transformer_ap_example(0.0, "square", 0.4), eff},
        {kta, transformer_ap_example(nan, "square", 0.4), eff},
        {kta, transformer_ap_example(0.95, "x", 1.0), ku},
        {kta, transformer_ap_example(0.95, "square", 0.0), ku},
        {kta, transformer_ap_example(0.95, "square", inf), ku},
        {kta, transformer_ap_example(0.95, "SINE", 0.4), wave},
        {kia, inductor_ap(0.0, 12.0, 10.0, 0.3, 4e6, 0.0), ia_pos},
        {kia, inductor_ap(0.0001, 12.0, 10.0, 0.3, -4e6, 0.4), ia_pos},
        {kia, inductor_ap(0.0001, 12.0, 10.0, 0.3, 4e6, 1.0), ku},
        {kia, inductor_ap(0.0001, 12.0, 10.0, 0.3, 4e6, 0.0), ku},
        {kia, inductor_ap(0.0001, 12.0, 10.0, 0.3, 4e6, nan), ku},
        {kgi, gapped(0.0001, 10.0, 0.3, 0.0), gi_pos},
        {kgi, gapped(-0.0001, 10.0, 0.3, 0.0001), gi_pos},
        {kgi, gapped(0.0001, inf, 0.3, 0.0001), gi_pos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// Values no coerced input can carry reach a body only from a direct caller.
TEST(Magnetics, DirectCallerValues) {
    // A bool is not a number for the checks, nor a word for the waveform.
    EXPECT_EQ(message_of(run_body(kgi, {bool_value(true), float_value(10.0), float_value(0.3), float_value(0.0001)})),
              "L, Ipk, Bmax and Ac must be a positive number");
    EXPECT_EQ(message_of(run_body(kig, {float_value(3.2), float_value(1.4), float_value(2.5), float_value(1e5),
                                        float_value(0.2), bool_value(true), float_value(5e-06)})),
              "the duty cycle D must lie strictly between 0 and 1");
    EXPECT_EQ(message_of(run_body(ktt, {int_value(1), float_value(48.0), float_value(1e5), float_value(0.15),
                                        float_value(0.000125), float_value(12.0)})),
              "waveform: sine or square");
    // Whole-number values work like floats.
    PyResult ints = run_body(kgi, {float_value(0.0001), int_value(10), float_value(0.3), float_value(0.0001)});
    ASSERT_TRUE(ints.ok()) << message_of(ints);
    EXPECT_EQ(json_write(value_to_json(ints.value())),
              "{\"N\":33.3333333333,\"l_gap\":0.00139626340141,\"E\":0.005,\"AL\":9e-08,\"V_gap\":1.39626340141e-07}");
}

// Each body charges exactly its arithmetic, comparisons and output rounding
// (powers and the word tests charge nothing; a sine wave adds the one
// product of its form factor); a run cut short at any point fails with the
// work limit.
TEST(Magnetics, WorkChargedAndCutShort) {
    struct Case {
        const char* key;
        Args in;
        uint64_t units;
    };
    const Case cases[] = {
        {kst, steinmetz_example(), 13},
        {kig, igse_example(0.5), 36},
        {ktt, turns_example("square"), 17},
        {ktt, turns_example("sine"), 18},
        {kta, transformer_ap_example(0.95, "square", 0.4), 20},
        {kia, inductor_ap(0.0001, 12.0, 10.0, 0.3, 4e6, 0.4), 15},
        {kgi, gapped(0.0001, 10.0, 0.3, 0.0001), 22},
    };
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NO_FATAL_FAILURE(expect_body_work_and_cut_short(c.key, inputs_of(c.in), c.units));
    }
    work_cells = saved;
}

// A divisor that underflows to zero, or a power that overflows, is a runtime
// failure the runner does not handle.
TEST(Magnetics, RuntimeFailuresAreNotHandled) {
    EXPECT_EQ(run(kgi, gapped(0.0001, 10.0, 1e-200, 1e-200)).status, NativeStatus::NotHandled);
    EXPECT_EQ(run(kia, inductor_ap(0.0001, 12.0, 10.0, 1e-200, 1e-200, 0.4)).status, NativeStatus::NotHandled);
    EXPECT_EQ(run(ktt, turns("square", 48.0, 1e-100, 1e-100, 1e-200, 12.0)).status, NativeStatus::NotHandled);
    EXPECT_EQ(run(kst, steinmetz(3.2, 400.0, 2.5, 1e5, 0.1, 5e-06)).status, NativeStatus::NotHandled);
    // Small but representable divisors still compute.
    EXPECT_EQ(run(kgi, gapped(0.0001, 10.0, 1e-10, 1e-10)).status, NativeStatus::Done);
}

}  // namespace
}  // namespace qv
