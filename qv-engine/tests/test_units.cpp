/*
 * Tests the unit reader against tables of accepted and rejected texts, checking each reading's
 * dimension exponents, scale and offset, or the exact error kind and message. Further tables cover
 * the exponent reader, rational reduction and dimension powers, the splitting of a leading number
 * from its unit text, and exact percentage scaling. One test reads the same texts on a fresh
 * thread, then again in several orders on two threads at once, to show that parse_unit's
 * per-thread memo never changes a result. The last test loads kinds.json from the source tree and
 * checks that each kind's SI unit reads back to exactly its listed dimension.
 */
#include "json.hpp"
#include "units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace qv;

namespace {

// Exponents as (numerator, denominator) pairs in dimension order.
using Exps = std::array<std::pair<int64_t, int64_t>, DIM_COUNT>;

// Turns eight small integers into exponents with denominator 1, so a table row stays short. The
// rows fix the order: m/s^2 is {0, 1, -2, ...}, so mass is index 0, length 1 and time 2, with
// current at 3, temperature at 4, amount at 5 and angle at 7.
Exps ints(std::array<int, DIM_COUNT> e) {
    Exps out;
    for (int k = 0; k < DIM_COUNT; ++k) out[k] = {e[k], 1};
    return out;
}

// Copies a parsed dimension into the pair form for an exact EXPECT_EQ against a row. m^(1/2) must
// come back as {1, 2}, so the comparison also requires the parser's rationals to be fully reduced.
Exps exps_of(const Dimension& d) {
    Exps out;
    for (int k = 0; k < DIM_COUNT; ++k) out[k] = {d.e[k].num, d.e[k].den};
    return out;
}

// Comparisons are exact, not within a tolerance, so expected angle scales are built from this
// double in the same way, for example kPi / 180.0 for deg.
constexpr double kPi = 3.141592653589793;

// One expected reading. scale and offset are compared exactly, and only the Celsius spellings
// carry a non-zero offset in the table.
struct UnitCase {
    const char* text;
    Exps exps;
    double scale;
    double offset;
};

}  // namespace

TEST(ParseUnit, Reads) {
    const Exps accel = ints({0, 1, -2, 0, 0, 0, 0, 0});
    const Exps henry = ints({1, 2, -2, -2, 0, 0, 0, 0});
    const Exps none = ints({0, 0, 0, 0, 0, 0, 0, 0});
    Exps root_m = none;
    root_m[DIM_LENGTH] = {1, 2};
    Exps m_minus_3_2 = none;
    m_minus_3_2[DIM_LENGTH] = {-3, 2};
    // Several spellings share one row value: ^, ** and the superscript two all mean a power, and
    // surrounding spaces and tabs are trimmed. mi, min and mm read as three different units, and
    // mL and mg expect the double product 0.001 * 1e-3 because the check is exact.
    const UnitCase cases[] = {
        {"m/s^2", accel, 1.0, 0.0},
        {"m/s\u00B2", accel, 1.0, 0.0},
        {"m/s**2", accel, 1.0, 0.0},
        {"  m / s^2\t", accel, 1.0, 0.0},
        {"km/h", ints({0, 1, -1, 0, 0, 0, 0, 0}), 1000.0 / 3600.0, 0.0},
        {"A/mm^2", ints({0, -2, 0, 1, 0, 0, 0, 0}), 1.0 / std::pow(0.001, 2.0), 0.0},
        {"degC", ints({0, 0, 0, 0, 1, 0, 0, 0}), 1.0, 273.15},
        {"\u00B0C", ints({0, 0, 0, 0, 1, 0, 0, 0}), 1.0, 273.15},
        {"(degC)", ints({0, 0, 0, 0, 1, 0, 0, 0}), 1.0, 273.15},
        {"deg", ints({0, 0, 0, 0, 0, 0, 0, 1}), kPi / 180.0, 0.0},
        {"\u00B0", ints({0, 0, 0, 0, 0, 0, 0, 1}), kPi / 180.0, 0.0},
        {"rev", ints({0, 0, 0, 0, 0, 0, 0, 1}), 2.0 * kPi, 0.0},
        {"rpm", ints({0, 0, -1, 0, 0, 0, 0, 1}), 2.0 * kPi / 60.0, 0.0},
        {"rad/s", ints({0, 0, -1, 0, 0, 0, 0, 1}), 1.0, 0.0},
        {"Hz", ints({0, 0, -1, 0, 0, 0, 0, 0}), 1.0, 0.0},
        {"1/s", ints({0, 0, -1, 0, 0, 0, 0, 0}), 1.0, 0.0},
        {"1", none, 1.0, 0.0},
        {"%", none, 0.01, 0.0},
        {"V*s/rad", ints({1, 2, -2, -1, 0, 0, 0, -1}), 1.0, 0.0},
        {"V\u00B7s/rad", ints({1, 2, -2, -1, 0, 0, 0, -1}), 1.0, 0.0},
        {"ohm*m", ints({1, 3, -3, -2, 0, 0, 0, 0}), 1.0, 0.0},
        {"K/W", ints({-1, -2, 3, 0, 1, 0, 0, 0}), 1.0, 0.0},
        {"N*m", ints({1, 2, -2, 0, 0, 0, 0, 0}), 1.0, 0.0},
        {"Nm", ints({1, 2, -2, 0, 0, 0, 0, 0}), 1.0, 0.0},
        {"kg*m^2", ints({1, 2, 0, 0, 0, 0, 0, 0}), 1.0, 0.0},
        {"J/(mol*K)", ints({1, 2, -2, 0, -1, -1, 0, 0}), 1.0, 0.0},
        {"C^2/(N*m^2)", ints({-1, -3, 4, 2, 0, 0, 0, 0}), 1.0, 0.0},
        {"m^(1/2)", root_m, 1.0, 0.0},
        {"m^0.5", root_m, 1.0, 0.0},
        {"m^( -3 / 2 )", m_minus_3_2, 1.0, 0.0},
        {"s^-1", ints({0, 0, -1, 0, 0, 0, 0, 0}), 1.0, 0.0},
        {"s^\u22121", ints({0, 0, -1, 0, 0, 0, 0, 0}), 1.0, 0.0},
        {"uH", henry, 1e-6, 0.0},
        {"\u00B5H", henry, 1e-6, 0.0},
        {"\u03BCH", henry, 1e-6, 0.0},
        {"kHz", ints({0, 0, -1, 0, 0, 0, 0, 0}), 1e3, 0.0},
        {"M\u03A9", ints({1, 2, -3, -2, 0, 0, 0, 0}), 1e6, 0.0},
        {"mi", ints({0, 1, 0, 0, 0, 0, 0, 0}), 1609.344, 0.0},
        {"min", ints({0, 0, 1, 0, 0, 0, 0, 0}), 60.0, 0.0},
        {"mm", ints({0, 1, 0, 0, 0, 0, 0, 0}), 1e-3, 0.0},
        {"mL", ints({0, 3, 0, 0, 0, 0, 0, 0}), 0.001 * 1e-3, 0.0},
        {"mg", ints({1, 0, 0, 0, 0, 0, 0, 0}), 0.001 * 1e-3, 0.0},
    };
    for (const UnitCase& c : cases) {
        auto r = parse_unit(c.text);
        // ASSERT stops the loop at the first text that fails to read and prints the parser's
        // message beside it.
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().message;
        EXPECT_EQ(exps_of(r.value().dim), c.exps) << c.text;
        EXPECT_EQ(r.value().scale, c.scale) << c.text;
        EXPECT_EQ(r.value().offset, c.offset) << c.text;
    }
}

TEST(ParseUnit, Fails) {
    // A space is not a multiplication ("N m"), a bare number is not a unit ("1.5", "10/s"), and a
    // prefix is rejected on min. A "not a unit" message repeats the untrimmed text, so " m$ "
    // keeps both spaces. A no-break space is trimmed like any other blank, leaving an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"degC/s", "an offset unit cannot be combined with another unit"},
        {"s*degC", "an offset unit cannot be combined with another unit"},
        {"degC^2", "an offset unit cannot be raised to a power"},
        {"N m", "not a unit: N m"},
        {"kg m", "not a unit: kg m"},
        {"10/s", "not a unit: 10/s"},
        {"1.5", "not a unit: 1.5"},
        {"1s", "not a unit: 1s"},
        {"m^+2", "not a unit: m^+2"},
        {"m^2^3", "not a unit: m^2^3"},
        {"m^", "not a unit: m^"},
        {"m^(1/)", "not a unit: m^(1/)"},
        {"mkg", "unknown unit: mkg"},
        {"Tm", "unknown unit: Tm"},
        {"\u00B5", "unknown unit: \u00B5"},
        {"kmin", "unknown unit: kmin"},
        {"(m/s", "unbalanced parenthesis"},
        {"m/s)", "not a unit: m/s)"},
        {"m/", "not a unit: m/"},
        {"*m", "not a unit: *m"},
        {"()", "not a unit: ()"},
        {" m$ ", "not a unit:  m$ "},
        {"", "empty or oversized unit"},
        {" \t\u00A0", "empty or oversized unit"},
    };
    for (const auto& [text, msg] : cases) {
        auto r = parse_unit(text);
        ASSERT_FALSE(r.ok()) << text;
        // Every failure in the table, from syntax to unknown names, is of the Value kind.
        EXPECT_EQ(r.error().kind, ErrKind::Value);
        EXPECT_EQ(r.error().message, msg) << text;
    }
}

TEST(ParseUnit, LengthLimitCountsCodePointsAfterTrimming) {
    // One two-byte character, 28 "*m" and a three-character power: 60 code points.
    std::string sixty = "\u03A9";
    // Omega is 2 bytes, the 28 "*m" add 56 bytes, and "^23" adds 3: 61 bytes but 60 code points.
    for (int k = 0; k < 28; ++k) sixty += "*m";
    sixty += "^23";
    ASSERT_EQ(sixty.size(), 61u);
    // The padding is trimmed before counting, so 60 code points read. Appending "4" below makes 61
    // code points, one past the limit.
    auto ok = parse_unit("  " + sixty + "\t");
    ASSERT_TRUE(ok.ok()) << ok.error().message;
    auto r = parse_unit(sixty + "4");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "empty or oversized unit");
}

TEST(ParseUnit, ExponentOverflowIsNotAUnit) {
    // Sums and powers of exponents beyond 64 bits are rejected, never wrapped.
    for (const char* text : {"m^9223372036854775807*m", "(m^2)^4611686018427387904",
                             "m^(1/9223372036854775807)/m^(1/9223372036854775806)"}) {
        auto r = parse_unit(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error().message, std::string("not a unit: ") + text);
    }
    // The extreme exponents themselves read.
    auto big = parse_unit("m^-9223372036854775808");
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(big.value().dim.e[DIM_LENGTH], (Rational{INT64_MIN, 1}));
}

// parse_unit keeps the units it read per thread: whatever the order and
// however many texts share a length or a memo set, a text gives what a
// thread that never read a unit before gets, and failures stay failures.
TEST(ParseUnit, RepeatedTextsReadAsOnAFreshThread) {
    // Mixes readings that succeed with failures ("mkg", "Tm", "(m/s", ""), so that cached failures
    // are checked as well as cached units.
    std::vector<std::string> texts = {"V",  "A",  "mV", "mA", "uV", "uA", "kV", "kA", "nH", "uH", "mH", "kHz",
                                      "MHz", "GHz", "ohm", "kohm", "degC", "\u00B0C", "m/s^2", "J/(mol*K)",
                                      "mkg", "Tm", "(m/s", "", "kg*m^2/(A*s^3)",
                                      // 23 bytes, the longest kept, and 24 bytes.
                                      "kg*m^2/(A*s^3)*mol/mol", "kg*m^2/(A*s^3)*mol/mol ",
                                      "kg*m^2/(A*s^3)*mol/mol  "};
    // Many more texts than the memo holds, several of one length.
    for (const char* prefix : {"f", "p", "n", "u", "m", "c", "k", "M", "G"}) {
        // Nine prefixes times nine units add 81 texts, 109 in all, many of them the same length.
        for (const char* unit : {"V", "A", "W", "Hz", "ohm", "F", "H", "s", "Wb"}) texts.push_back(std::string(prefix) + unit);
    }
    // A comparable record of one call. A failure keeps only its message, with zeroed values.
    struct Read {
        bool ok;
        Exps exps;
        double scale, offset;
        std::string message;
    };
    const auto read = [](const std::string& text) {
        auto r = parse_unit(text);
        if (!r.ok()) return Read{false, {}, 0.0, 0.0, r.error().message};
        return Read{true, exps_of(r.value().dim), r.value().scale, r.value().offset, ""};
    };
    const auto same = [](const Read& a, const Read& b) {
        return a.ok == b.ok && a.exps == b.exps && a.scale == b.scale && a.offset == b.offset && a.message == b.message;
    };
    std::vector<Read> fresh(texts.size());
    // A new thread has never read a unit, so its results are the memo-free baseline every later
    // read must match.
    std::thread([&] {
        for (std::size_t i = 0; i < texts.size(); ++i) fresh[i] = read(texts[i]);
    }).join();
    // Checks that the baseline holds both outcomes: "V" (index 0) and "mV" (index 2) read, and
    // "mkg" (index 20) fails.
    ASSERT_TRUE(fresh[0].ok && fresh[2].ok && !fresh[20].ok);
    const auto rounds = [&] {
        for (int round = 0; round < 3; ++round) {
            for (std::size_t k = 0; k < texts.size(); ++k) {
                // Forwards, backwards, then every third text.
                const std::size_t i = round == 0 ? k : round == 1 ? texts.size() - 1 - k : (k * 3) % texts.size();
                // Returns at the first mismatch and names that text in the failure.
                if (!same(read(texts[i]), fresh[i])) return testing::AssertionFailure() << texts[i];
            }
        }
        return testing::AssertionSuccess();
    };
    EXPECT_TRUE(rounds());
    // The thread's result is stored and checked after join, so a failure inside the thread is
    // reported on the main thread.
    testing::AssertionResult other = testing::AssertionSuccess();
    std::thread t([&] { other = rounds(); });
    // Runs on the main thread while t runs the same rounds, so the two threads read the same texts
    // at the same time.
    EXPECT_TRUE(rounds());
    t.join();
    EXPECT_TRUE(other);
}

TEST(ParseExponent, Table) {
    // Results are reduced and carry their sign in the numerator ("6/-4" gives -3/2). Decimals read
    // exactly, up to 18 digits after the point. A zero denominator, an exponent form, and a value
    // or negation outside int64 all give nullopt.
    const std::pair<const char*, std::optional<Rational>> cases[] = {
        {"2", Rational{2, 1}},
        {" 4/6 ", Rational{2, 3}},
        {"-6/-4", Rational{3, 2}},
        {"6/-4", Rational{-3, 2}},
        {"+3", Rational{3, 1}},
        {"0", Rational{0, 1}},
        {"0/-5", Rational{0, 1}},
        {"1.25", Rational{5, 4}},
        {"0.5", Rational{1, 2}},
        {"-1.5", Rational{-3, 2}},
        {".5", Rational{1, 2}},
        {"5.", Rational{5, 1}},
        {"-9223372036854775808", Rational{INT64_MIN, 1}},
        {"0.000000000000000001", Rational{1, 1000000000000000000}},
        {"3/0", std::nullopt},
        {"1e3", std::nullopt},
        {"1.5/2", std::nullopt},
        {"1 5", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"x", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808/-1", std::nullopt},
        {"0.0000000000000000001", std::nullopt},  // 19 digits after the point
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(parse_exponent(text), want) << text;
    }
}

TEST(Rational, ReduceAndPow) {
    EXPECT_EQ(rational_reduce(4, -6), (Rational{-2, 3}));
    EXPECT_EQ(rational_reduce(0, -7), (Rational{0, 1}));
    EXPECT_EQ(rational_reduce(1, 0), std::nullopt);
    // INT64_MIN over itself reduces to 1/1 without negating INT64_MIN.
    EXPECT_EQ(rational_reduce(INT64_MIN, INT64_MIN), (Rational{1, 1}));
    // A denominator of INT64_MIN cannot be made positive in int64, so this gives nullopt.
    EXPECT_EQ(rational_reduce(1, INT64_MIN), std::nullopt);
    Dimension d;
    d.e[DIM_LENGTH] = Rational{2, 3};
    // Each exponent is multiplied by 3/4: (2/3) * (3/4) = 6/12, which reduces to 1/2. Zero
    // exponents stay 0/1.
    auto p = dimension_pow(d, 3, 4);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->e[DIM_LENGTH], (Rational{1, 2}));
    EXPECT_EQ(p->e[DIM_MASS], (Rational{0, 1}));
}

TEST(SplitNumberText, Table) {
    struct Case {
        const char* text;
        std::optional<double> number;
        const char* unit;
    };
    const Case cases[] = {
        {"  -3.3e-2 mV ", -0.033, "mV"},
        {".5 kohm", 0.5, "kohm"},
        {"12", 12.0, ""},
        {"3V", 3.0, "V"},
        {"+4 A", 4.0, "A"},
        {"5. s", 5.0, "s"},
        {"3.5e", 3.5, "e"},
        {"2e+", 2.0, "e+"},
        {"1E3Hz", 1000.0, "Hz"},
        // More than 19 digits: all zeros, a multiple of 2^64, beyond the
        // double range on either side of the first non-zero digit.
        {"000000000000000000000.000 A", 0.0, "A"},
        {"18446744073709551616 V", 18446744073709551616.0, "V"},
        {"0.00000000000000000000001e340 s", std::numeric_limits<double>::infinity(), "s"},
        {"100000000000000000000000e-360 s", 0.0, "s"},
        {"1,5 V", 1.0, ",5 V"},
        {"\u00A02\u3000m\u2003", 2.0, "m"},
        {"abc", std::nullopt, ""},
        {"V", std::nullopt, ""},
        {"-V", std::nullopt, ""},
        {".", std::nullopt, ""},
        {".e5", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"   ", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        auto r = split_number_text(c.text);
        // Only the presence of a number is compared first. The unit text is checked only when a
        // number was read.
        ASSERT_EQ(r.has_value(), c.number.has_value()) << c.text;
        if (!r) continue;
        EXPECT_EQ(r->number, *c.number) << c.text;
        EXPECT_EQ(r->unit, c.unit) << c.text;
    }
    // Beyond the double range the number is an infinity, not a failure.
    auto big = split_number_text("1e999 V");
    ASSERT_TRUE(big);
    EXPECT_TRUE(std::isinf(big->number));
}

// The number's own text is kept beside its value, so that a percentage can
// be read from its digits: "0.7 %" is exactly 0.007, where 0.7 * 0.01 is
// 0.006999999999999999. Every other unit scales the number.
TEST(ScaleNumber, PercentReadsTheWrittenDigits) {
    struct Case {
        const char* text;
        const char* number_text;
        double si;
    };
    // Every expected value is the exact decimal result. For "%" this holds only because the
    // written digits are used, while kV, mV and ms scale the parsed number.
    const Case cases[] = {
        {"0.7 %", "0.7", 0.007},        {" 95%", "95", 0.95},          {"-2.5e1 %", "-2.5e1", -0.25},
        {"+.5 %", "+.5", 0.005},        {"12.5 %", "12.5", 0.125},     {"0.23 kV", "0.23", 230.0},
        {"3.5 mV", "3.5", 0.0035},     {"7 ms", "7", 0.007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<NumberTextView> split = split_number_text_view(c.text);
        ASSERT_TRUE(split);
        EXPECT_EQ(split->number_text, c.number_text);
        Result<units::Unit> u = parse_unit(split->unit);
        ASSERT_TRUE(u.ok());
        // Takes both the parsed value and its text. With "%" the text decides the result, so "0.7"
        // gives exactly 0.007.
        EXPECT_EQ(scale_number(split->number, split->number_text, split->unit, u.value()), c.si);
    }
    // A number given as a value has no digits to read: it is scaled.
    const units::Unit percent = parse_unit("%").value();
    // An empty number text falls back to multiplying by the unit's scale, even for a percentage.
    EXPECT_EQ(scale_number(0.7, "", "%", percent), 0.7 * percent.scale);
}

// Every kind of the model's data: its SI unit reads back to exactly its
// dimension, with scale 1 and no offset.
TEST(ModelKinds, UnitsReadBackToTheirDimension) {
    // The path is fixed from this source file's location at compile time, so the test needs the
    // source tree in place when it runs.
    const auto path = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "power-electronics" / "data" /
                      "kinds.json";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream ss;
    ss << in.rdbuf();
    auto doc = json_parse(ss.str());
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    ASSERT_TRUE(doc.value().is_object());
    EXPECT_EQ(doc.value().members.size(), 37u);  // the kinds the procedures and documented examples use
    std::string previous;
    int differences = 0;
    for (const JsonMember& m : doc.value().members) {
        // A strictly increasing order also rules out duplicate keys. The first key is compared
        // with the empty string.
        EXPECT_LT(previous, m.key) << "kinds are written in key order";
        previous = m.key;
        const JsonValue* dim = json_find(m.value, "dim");
        const JsonValue* unit = json_find(m.value, "unit");
        const JsonValue* diff = json_find(m.value, "difference");
        ASSERT_TRUE(dim && unit && diff) << m.key;
        ASSERT_TRUE(dim->is_array() && unit->is_string() && diff->is_bool()) << m.key;
        // Checked before indexing, so the loop below cannot read past the array.
        ASSERT_EQ(dim->items.size(), 8u) << m.key;
        Dimension want;
        for (int k = 0; k < DIM_COUNT; ++k) {
            ASSERT_TRUE(dim->items[k].is_string()) << m.key;
            auto r = parse_exponent(dim->items[k].text);
            // Kinds use whole exponents only, so a fractional entry such as "1/2" fails here.
            ASSERT_TRUE(r && r->den == 1) << m.key;
            want.e[k] = *r;
        }
        auto u = parse_unit(unit->text);
        ASSERT_TRUE(u.ok()) << m.key << ": " << u.error().message;
        // The unit must read to the same exponents, not just an equivalent unit at some other
        // scale.
        EXPECT_EQ(u.value().dim, want) << m.key;
        EXPECT_EQ(u.value().scale, 1.0) << m.key;
        EXPECT_EQ(u.value().offset, 0.0) << m.key;
        // Exactly one kind, temperature_difference, may carry the difference flag. The count after
        // the loop proves it appears exactly once.
        if (diff->flag) {
            ++differences;
            EXPECT_EQ(m.key, "temperature_difference");
        }
        // These dimensionless kinds must be written as the literal unit "1", not as an empty or
        // other spelling.
        if (m.key == "number" || m.key == "efficiency" || m.key == "friction_coefficient" ||
            m.key == "magnification" || m.key == "refractive_index") {
            EXPECT_EQ(unit->text, "1") << m.key;
        }
    }
    EXPECT_EQ(differences, 1);
}
