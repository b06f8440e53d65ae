// Boost PFC stage and hold-up capacitor through the dispatcher: worked
// examples, the two forms of the largest ripple, refusals with their messages
// in test order, the float range ends, exact work counts, and the index
// entries of the data files.
#include "builtin.hpp"
#include "json.hpp"
#include "procedure_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
// sqrt(2) * 230 V as the body forms it, and the output voltages that meet it.
const double vpk230 = 325.2691193458119;
const double just_above_vpk230 = 325.26911934581193;
const double twice_vpk230 = 650.5382386916237;

constexpr const char* kpfc = "pe_boost_pfc";
constexpr const char* khold = "pe_hold_up_capacitor";

using Arg = PlainArg;
using Args = PlainArgs;

Args pfc(double Vac, double f_line, double Vo, double Po, double eff, double L, double fs, double C) {
    return {{"Vac", Vac}, {"f_line", f_line}, {"Vo", Vo}, {"Po", Po}, {"eff", eff}, {"L", L}, {"fs", fs}, {"C", C}};
}
// The first template in SI units, with one value changed where a row needs it.
Args pfc1() { return pfc(230.0, 50.0, 400.0, 500.0, 0.95, 0.0005, 65000.0, 0.00033); }
Args with(Args a, const char* symbol, double x) {
    for (Arg& arg : a) {
        if (std::string_view(arg.symbol) == symbol) arg.number = x;
    }
    return a;
}
Args hold(double Po, double t_hold, double V1, double V2) {
    return {{"Po", Po}, {"t_hold", t_hold}, {"V1", V1}, {"V2", V2}};
}

ValueVec floats(const Args& args) {
    ValueVec v;
    for (const Arg& a : args) v.push_back(float_value(a.number));
    return v;
}

TEST(FrontEnds, WorkedExamples) {
    struct Case {
        const char* key;
        Args in;
        const char* outputs;
    };
    const Case cases[] = {
        // First template: the line peak passes Vo/2, so dI_max = Vo / (4 L fs) > dI_peak.
        {kpfc, pfc1(),
         "I_in_pk=3.23618664159, D_peak=0.186827201635, dI_peak=1.86981905679, dI_max=3.07692307692, "
         "IL_at_peak=4.17109616998, dVo_pp=12.0571926585"},
        // Second template (220 uF as the engine converts it): the line peak
        // stays below Vo/2, so dI_max is the ripple at the peak.
        {kpfc, pfc(120.0, 60.0, 390.0, 300.0, 0.94, 0.001, 100000.0, 0.00021999999999999998),
         "I_in_pk=3.76120628291, D_peak=0.564857365424, dI_peak=0.958594736386, dI_max=0.958594736386, "
         "IL_at_peak=4.2405036511, dVo_pp=9.27476358344"},
        {kpfc, with(pfc1(), "eff", 0.5),
         "I_in_pk=6.14875461901, D_peak=0.186827201635, dI_peak=1.86981905679, dI_max=3.07692307692, "
         "IL_at_peak=7.08366414741, dVo_pp=12.0571926585"},
        // Twice the capacitance halves the output ripple (up to the 12-digit rounding).
        {kpfc, with(pfc1(), "C", 0.00066),
         "I_in_pk=3.23618664159, D_peak=0.186827201635, dI_peak=1.86981905679, dI_max=3.07692307692, "
         "IL_at_peak=4.17109616998, dVo_pp=6.02859632924"},
        // Vo/2 equal to the line peak: the two forms of the largest ripple meet.
        {kpfc, with(pfc1(), "Vo", twice_vpk230),
         "I_in_pk=3.23618664159, D_peak=0.5, dI_peak=5.00414029763, dI_max=5.00414029763, "
         "IL_at_peak=5.7382567904, dVo_pp=7.41367190511"},
        // Vo one step above the line peak is accepted; the duty cycle at the peak is tiny.
        {kpfc, with(pfc1(), "Vo", just_above_vpk230),
         "I_in_pk=3.23618664159, D_peak=2.22044604925e-16, dI_peak=2.22228471075e-15, dI_max=2.50207014881, "
         "IL_at_peak=3.23618664159, dVo_pp=14.8273438102"},
        // An overflowing product reaches the outputs as an infinity.
        {kpfc, with(with(pfc1(), "Po", 1e308), "eff", 0.5),
         "I_in_pk=null, D_peak=0.186827201635, dI_peak=1.86981905679, dI_max=3.07692307692, "
         "IL_at_peak=null, dVo_pp=2.4114385317e+306"},
        // E_initial - E_remaining = E_used: 338/23 - 200/23 = 6 and 8/7 - 9/14 = 1/2.
        {khold, hold(300.0, 0.02, 390.0, 300.0),
         "C=0.000193236714976, E_used=6.0, E_initial=14.6956521739, E_remaining=8.69565217391"},
        {khold, hold(50.0, 0.01, 48.0, 36.0),
         "C=0.000992063492063, E_used=0.5, E_initial=1.14285714286, E_remaining=0.642857142857"},
        // Twice the power, twice the capacitance.
        {khold, hold(600.0, 0.02, 390.0, 300.0),
         "C=0.000386473429952, E_used=12.0, E_initial=29.3913043478, E_remaining=17.3913043478"},
        // V2 one step below V1: accepted, with a very large capacitance.
        {khold, hold(300.0, 0.02, 390.0, std::nextafter(390.0, 0.0)),
         "C=206158430208.0, E_used=6.0, E_initial=1.56783486173e+16, E_remaining=1.56783486173e+16"},
        // V1 squared overflows: the difference of the squares is infinite and
        // C and the stored energies come out as 0.
        {khold, hold(300.0, 0.02, 1e200, 300.0), "C=0.0, E_used=6.0, E_initial=0.0, E_remaining=0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Done) << out.message;
        EXPECT_EQ(out.residual, 0.0);
        EXPECT_EQ(outputs_text(out), c.outputs);
    }
}

TEST(FrontEnds, Refusals) {
    const char* pos_pfc = "Vac, f_line, Vo, Po, L, fs and C must be a positive number";
    const char* efficiency = "the efficiency must lie strictly between 0 and 1";
    const char* boost = "the output voltage must exceed the peak line voltage";
    const char* pos_hold = "Po, t_hold, V1 and V2 must be a positive number";
    const char* falls = "the minimum voltage V2 must be below the starting voltage V1";
    struct Case {
        const char* key;
        Args in;
        const char* message;
    };
    const Case cases[] = {
        {kpfc, with(pfc1(), "Vac", 0.0), pos_pfc},
        {kpfc, with(pfc1(), "f_line", nan), pos_pfc},
        {kpfc, with(pfc1(), "fs", inf), pos_pfc},
        {kpfc, with(pfc1(), "C", -0.00033), pos_pfc},
        // Positivity comes first: a zero L is named even with eff out of range.
        {kpfc, with(with(pfc1(), "L", 0.0), "eff", 1.5), pos_pfc},
        // eff is not among the positive inputs: its own test refuses it.
        {kpfc, with(pfc1(), "eff", 1.0), efficiency},
        {kpfc, with(pfc1(), "eff", 0.0), efficiency},
        {kpfc, with(pfc1(), "eff", -0.5), efficiency},
        {kpfc, with(pfc1(), "eff", nan), efficiency},
        {kpfc, with(pfc1(), "eff", inf), efficiency},
        // The efficiency is tested before the output voltage.
        {kpfc, with(with(pfc1(), "eff", 1.0), "Vo", 100.0), efficiency},
        {kpfc, with(pfc1(), "Vo", vpk230), boost},
        {kpfc, with(pfc1(), "Vo", 300.0), boost},
        // An infinite line peak is not below any finite Vo.
        {kpfc, with(with(pfc1(), "Vac", 1e308), "Vo", 1e308), boost},
        {khold, hold(0.0, 0.02, 390.0, 300.0), pos_hold},
        {khold, hold(300.0, nan, 390.0, 300.0), pos_hold},
        {khold, hold(300.0, 0.02, inf, 300.0), pos_hold},
        // A full discharge (V2 = 0) is refused by the positivity test.
        {khold, hold(300.0, 0.02, 390.0, 0.0), pos_hold},
        {khold, hold(300.0, 0.02, 390.0, 390.0), falls},
        {khold, hold(300.0, 0.02, 300.0, 390.0), falls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.message);
        NativeOutcome out = run(c.key, c.in);
        ASSERT_EQ(out.status, NativeStatus::Failed) << outputs_text(out);
        EXPECT_EQ(out.message, c.message);
    }
}

// Values of other kinds than float reach the checks when a body is called
// directly: ints compute, bools and strs are refused by the check that covers
// the input.
TEST(FrontEnds, OtherValueKinds) {
    ValueVec ints{int_value(230), int_value(50), int_value(400), int_value(500),
                  float_value(0.95), float_value(0.0005), int_value(65000), float_value(0.00033)};
    PyResult r = run_body(kpfc, ints);
    ASSERT_TRUE(r.ok()) << r.error().message;

    struct Case {
        const char* key;
        ValueVec args;
        const char* message;
    };
    auto pfc_with = [](std::size_t at, PyValue v) {
        ValueVec a = floats(pfc1());
        a[at] = std::move(v);
        return a;
    };
    const Case cases[] = {
        {kpfc, pfc_with(0, bool_value(true)), "Vac, f_line, Vo, Po, L, fs and C must be a positive number"},
        {kpfc, pfc_with(7, str_value("330 uF")), "Vac, f_line, Vo, Po, L, fs and C must be a positive number"},
        {kpfc, pfc_with(4, bool_value(true)), "the efficiency must lie strictly between 0 and 1"},
        {kpfc, pfc_with(4, int_value(1)), "the efficiency must lie strictly between 0 and 1"},
        {kpfc, pfc_with(4, str_value("0.95")), "the efficiency must lie strictly between 0 and 1"},
        {khold, {float_value(300.0), none_value(), float_value(390.0), float_value(300.0)},
         "Po, t_hold, V1 and V2 must be a positive number"},
        {khold, {int_value(300), float_value(0.02), int_value(300), int_value(300)},
         "the minimum voltage V2 must be below the starting voltage V1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        PyResult res = run_body(c.key, c.args);
        ASSERT_FALSE(res.ok());
        EXPECT_EQ(res.error().kind, ErrKind::Value);
        EXPECT_EQ(res.error().message, c.message);
    }
}

// A divisor of positive inputs that underflows to 0.0 fails with
// ZeroDivision, which the runner reports as not handled.
TEST(FrontEnds, UnderflowingDivisorIsNotHandled) {
    struct Case {
        const char* key;
        Args in;
    };
    const Case cases[] = {
        {kpfc, with(with(pfc1(), "L", 1e-200), "fs", 1e-200)},                   // L fs
        {kpfc, with(with(pfc1(), "f_line", 1e-200), "C", 1e-200)},               // 2 pi f_line C Vo
        {khold, hold(300.0, 0.02, 2e-170, 1e-170)},                               // V1 V1 - V2 V2
    };
    for (const Case& c : cases) {
        PyResult r = run_body(c.key, floats(c.in));
        ASSERT_FALSE(r.ok()) << c.key;
        EXPECT_EQ(r.error().kind, ErrKind::ZeroDivision);
        EXPECT_EQ(run(c.key, c.in).status, NativeStatus::NotHandled);
    }
}

// One unit per addition, subtraction, multiplication, division and
// comparison, and one per finite non-zero output rounded.
TEST(FrontEnds, WorkCounts) {
    struct Case {
        const char* key;
        Args in;
        uint64_t units;
    };
    const Case cases[] = {
        // 7 + 2 checks, 2 for the line peak test, 3 + 2 + 3 for I_in_pk, D_peak, dI_peak,
        // 2 for the branch test, 3 for Vo / (4 L fs), 2 + 4 for the last outputs, 6 roundings.
        {kpfc, pfc1(), 36},
        // The ripple at the peak is reused: 3 fewer.
        {kpfc, pfc(120.0, 60.0, 390.0, 300.0, 0.94, 0.001, 100000.0, 0.00022), 33},
        // 4 checks, 1 voltage test, 6 for C, 1 + 3 + 3 for the energies, 4 roundings.
        {khold, hold(300.0, 0.02, 390.0, 300.0), 22},
        // Refused at the efficiency after 7 + 1 comparisons.
        {kpfc, with(pfc1(), "eff", 0.0), 8},
    };
    const WorkCells saved = work_cells;
    for (const Case& c : cases) {
        work_cells = WorkCells{};
        (void)run_body(c.key, floats(c.in));
        EXPECT_EQ(work_cells.work_count, c.units) << c.key;
    }
    work_cells = saved;
}

// A work limit inside a body is a runtime failure: not handled.
TEST(FrontEnds, WorkLimitIsNotHandled) {
    const WorkCells saved = work_cells;
    for (const char* key : {kpfc, khold}) {
        work_cells = WorkCells{};
        work_cells.work_limit = 6;
        NativeOutcome out = run(key, key == std::string_view(kpfc) ? pfc1() : hold(300.0, 0.02, 390.0, 300.0));
        EXPECT_EQ(out.status, NativeStatus::NotHandled) << key;
    }
    work_cells = saved;
}

// The index entry of each data file agrees with its record: name, kind,
// conditions, question, outputs with their units, one example pair per input,
// runs of text and style, and the formula trees.
TEST(FrontEnds, IndexEntriesMatchRecords) {
    const std::filesystem::path data = model_data_dir();
    const JsonValue kinds = read_json_file(data / "kinds.json");
    struct Case {
        const char* key;
        std::size_t runs;
        bool has_cond_math;
    };
    for (const Case& c : {Case{kpfc, 21, false}, Case{khold, 11, true}}) {
        SCOPED_TRACE(c.key);
        const JsonValue file = read_json_file(data / "procedures" / (std::string(c.key) + ".json"));
        const JsonValue* record = json_find(file, "procedure");
        const JsonValue* index = json_find(file, "index");
        ASSERT_TRUE(record && index);
        ASSERT_NO_FATAL_FAILURE(expect_index_entry_matches_record(*record, *index, kinds));
        EXPECT_EQ(json_find(*index, "eq")->items.size(), c.runs);
        ASSERT_NO_FATAL_FAILURE(expect_index_formula_runs(*index));
        const JsonValue* cond_math = json_find(*index, "cond_math");
        ASSERT_EQ(cond_math != nullptr, c.has_cond_math);
        if (cond_math) {
            ASSERT_EQ(cond_math->items.size(), 2u);
            EXPECT_TRUE(cond_math->items[0].is_null());
            EXPECT_EQ(cond_math->items[1].items.at(0).text, "g");
        }
    }
}

}  // namespace
}  // namespace qv
