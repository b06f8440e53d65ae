// repr() and str() of runtime values.
#include "py_int.hpp"
#include "py_repr.hpp"
#include "pyre.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace qv;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Builds 10**n with GMP so that inputs with an exact decimal digit count can be made.
ExactInt pow10(unsigned long n) {
    ExactInt r;
    mpz_ui_pow_ui(r.get_mpz_t(), 10, n);
    return r;
}
ExactInt pow2(unsigned long n) {
    ExactInt r;
    mpz_ui_pow_ui(r.get_mpz_t(), 2, n);
    return r;
}
// Canonicalizes before wrapping, so frac(2, 2) becomes 1/1.
PyValue frac(long n, long d) {
    ExactRational q(n, d);
    q.canonicalize();
    return fraction_value(q);
}

struct ReprCase {
    PyValue value;
    const char* repr;
};

// -0.0 keeps its sign in repr, and a Fraction is shown in lowest terms as Fraction(n, d), with any
// sign on n.
TEST(PyRepr, Scalars) {
    const ReprCase cases[] = {
        {none_value(), "None"},
        {bool_value(true), "True"},
        {bool_value(false), "False"},
        {int_value(0), "0"},
        {int_value(-42), "-42"},
        {int_value(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {exact_to_value(pow2(64)), "18446744073709551616"},
        {exact_to_value(ExactInt(-pow2(64))), "-18446744073709551616"},
        {float_value(0.1), "0.1"},
        {float_value(-0.0), "-0.0"},
        {float_value(kNan), "nan"},
        {frac(-1, 2), "Fraction(-1, 2)"},
        {frac(2, 2), "Fraction(1, 1)"},
        {function_value([](std::span<const PyValue>) -> PyResult { return none_value(); }), "<function>"},
    };
    for (const auto& c : cases) EXPECT_EQ(py_repr(c.value), c.repr) << c.repr;
}

// A complex number whose real part is +0.0 prints as its imaginary part alone. Any other real
// part, including -0.0, gives the parenthesized re±imj form. Integer-valued parts drop '.0', and
// nan and inf print by name.
TEST(PyRepr, Complex) {
    struct Case {
        double re, im;
        const char* repr;
    };
    const Case cases[] = {
        {0.0, 1.0, "1j"},
        {0.0, -2.0, "-2j"},
        {0.0, -0.0, "-0j"},
        {0.0, 1e16, "1e+16j"},
        {-0.0, -1.0, "(-0-1j)"},
        {-0.0, 0.0, "(-0+0j)"},
        {1.0, -2.5, "(1-2.5j)"},
        {1e16, 1.0, "(1e+16+1j)"},
        {1.0, kNan, "(1+nanj)"},
        {kNan, 1.0, "(nan+1j)"},
        {kInf, -kInf, "(inf-infj)"},
        {0.5, 0.25, "(0.5+0.25j)"},
    };
    for (const auto& c : cases) EXPECT_EQ(py_repr(complex_value(c.re, c.im)), c.repr) << c.repr;
}

// Single quotes are used unless the text has a single quote and no double quote. Tab, newline,
// carriage return and backslash get short escapes, other control bytes become \xNN, and UTF-8
// passes through unchanged. str() returns the text itself.
TEST(PyRepr, Texts) {
    struct Case {
        std::string text;
        const char* repr;
    };
    const Case cases[] = {
        {"abc", "'abc'"},
        {"", "''"},
        {"it's", "\"it's\""},
        {"it's \"x\"", "'it\\'s \"x\"'"},
        {"say \"hi\"", "'say \"hi\"'"},
        {"a\tb\nc\rd\\e", "'a\\tb\\nc\\rd\\\\e'"},
        {std::string("\0\x7f\x1b", 3), "'\\x00\\x7f\\x1b'"},
        {"h\xC3\xA9llo \xF0\x9F\x98\x80", "'h\xC3\xA9llo \xF0\x9F\x98\x80'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str_repr(c.text), c.repr) << c.repr;
        EXPECT_EQ(py_repr(str_value(c.text)), c.repr) << c.repr;
        EXPECT_EQ(py_str(str_value(c.text)), c.text);
    }
}

TEST(PyRepr, Containers) {
    ValueVec inner;
    inner.push_back(str_value("a"));
    inner.push_back(none_value());
    PyValue list = list_value(std::move(inner));

    ValueVec one;
    one.push_back(int_value(5));
    PairVec pairs;
    pairs.emplace_back(str_value("k"), list);
    pairs.emplace_back(int_value(1), float_value(2.0));

    ValueVec set_items;
    set_items.push_back(int_value(3));
    set_items.push_back(int_value(1));
    ValueVec nested;
    nested.push_back(tuple_from_vec({}));
    nested.push_back(list);

    const ReprCase cases[] = {
        {list, "['a', None]"},
        {list_value({}), "[]"},
        {tuple_from_vec(std::move(one)), "(5,)"},
        {tuple_from_vec({}), "()"},
        {tuple_from_vec(std::move(nested)), "((), ['a', None])"},
        {set_from_vec_unchecked({}), "set()"},
        {set_from_vec_unchecked(std::move(set_items)), "{3, 1}"},
        {dict_value({}), "{}"},
        {dict_value(std::move(pairs)), "{'k': ['a', None], 1: 2.0}"},
    };
    // str of a container is the same as its repr, because the items inside are shown by repr even
    // under str, as the quoted 'a' shows.
    for (const auto& c : cases) {
        EXPECT_EQ(py_repr(c.value), c.repr) << c.repr;
        EXPECT_EQ(py_str(c.value), c.repr) << c.repr;
    }
    // Printing ends its read of the container: it can be changed afterwards.
    BorrowWrite w(list.seq()->borrow);
}

// The limit is 4300 decimal digits, and the sign is not counted. An empty expected repr means only
// the full decimal text is checked. Over the limit, repr shows the bit length instead, and
// exact_int_decimal fails with a Value error carrying the message below.
TEST(PyRepr, BigIntDigitLimit) {
    const std::string limit_message =
        "Exceeds the limit (4300 digits) for integer string conversion; use sys.set_int_max_str_digits() to increase "
        "the limit";
    const std::string d4300 = "1" + std::string(4299, '0');
    struct Case {
        ExactInt value;
        std::string repr;
        bool ok;
    };
    // 2**14284 has 14285 bits, the same as 10**4300, yet only 4300 digits. So the decision rests
    // on the digit count, not on the bit length.
    const Case cases[] = {
        {pow10(4299), d4300, true},                          // 4,300 digits, 14,281 bits
        {ExactInt(-pow10(4299)), "-" + d4300, true},         // the sign is not a digit
        {ExactInt(pow2(14284) - 1), "", true},               // 4,300 digits, 14,284 bits
        {pow2(14284), "", true},                             // 14,285 bits, counted: 4,300 digits
        {pow10(4300), "<int of 14285 bits>", false},         // 4,301 digits
        {ExactInt(-pow10(4300)), "<int of 14285 bits>", false},
        {ExactInt(pow2(14288) - 1), "<int of 14288 bits>", false},
        {pow2(14288), "<int of 14289 bits>", false},
        {pow2(100000), "<int of 100001 bits>", false},
    };
    for (const auto& c : cases) {
        const std::string full = c.value.get_str();
        const std::string repr = py_repr(exact_to_value(c.value));
        Result<std::string> dec = exact_int_decimal(c.value);
        EXPECT_EQ(dec.ok(), c.ok) << full.size();
        if (c.ok) {
            EXPECT_EQ(repr, full);
            if (!c.repr.empty()) {
                EXPECT_EQ(repr, c.repr);
            }
            EXPECT_EQ(dec.value(), full);
        } else {
            EXPECT_EQ(repr, c.repr);
            EXPECT_EQ(dec.error().kind, ErrKind::Value);
            EXPECT_EQ(dec.error().message, limit_message);
        }
    }
    // Inside containers and str the same text appears.
    ValueVec items;
    items.push_back(exact_to_value(pow10(4300)));
    EXPECT_EQ(py_str(list_value(std::move(items))), "[<int of 14285 bits>]");
    EXPECT_EQ(exact_int_decimal(ExactInt(-7)).value(), "-7");
}

// Fractions print as n/d, or just n when the denominator is 1. Both str and repr write a
// 5001-digit numerator in full.
TEST(PyStr, FractionsAreWrittenWithoutTheDigitLimit) {
    EXPECT_EQ(py_str(frac(3, 1)), "3");
    EXPECT_EQ(py_str(frac(-1, 2)), "-1/2");
    EXPECT_EQ(py_str(frac(0, 5)), "0");
    ExactRational huge(pow10(5000), ExactInt(3));
    huge.canonicalize();
    PyValue h = fraction_value(huge);
    EXPECT_EQ(py_str(h), "1" + std::string(5000, '0') + "/3");
    EXPECT_EQ(py_repr(h), "Fraction(1" + std::string(5000, '0') + ", 3)");
    // Everything else gives its repr.
    EXPECT_EQ(py_str(float_value(1e16)), "1e+16");
    EXPECT_EQ(py_str(none_value()), "None");
}

TEST(PyRepr, PatternsAndMatches) {
    // The raw objects built here with new are handed to PyValue::adopt and are not deleted in the
    // test. The pattern's quotes follow the same rule as str repr.
    auto* pat = new RePattern{};
    pat->source = "a'b";
    EXPECT_EQ(py_repr(PyValue::adopt(Tag::Pattern, pat)), "re.compile(\"a'b\")");

    struct Case {
        const char* subject;
        bool set;
        size_t start, end;  // byte offsets
        const char* repr;
    };
    // ReSlot offsets are bytes, but the span is shown in code points: in 'äbc' the 2-byte 'ä'
    // makes bytes 0..4 into span (0, 3). A slot that is not set shows span (0, 0) and an empty
    // match.
    const Case cases[] = {
        {"\xC3\xA4" "bc", true, 0, 4, "<re.Match object; span=(0, 3), match='\xC3\xA4" "bc'>"},
        {"x\xC3\xA4" "bc", true, 3, 5, "<re.Match object; span=(2, 4), match='bc'>"},
        {"abc", true, 1, 1, "<re.Match object; span=(1, 1), match=''>"},
        {"abc", false, 0, 0, "<re.Match object; span=(0, 0), match=''>"},
    };
    for (const auto& c : cases) {
        auto* m = new ReMatch{};
        m->subject = str_value(c.subject);
        // subject_len is the byte length of the subject text.
        m->subject_len = str_of(m->subject).size();
        m->groups.push_back(ReSlot{c.set, c.start, c.end});
        EXPECT_EQ(py_repr(PyValue::adopt(Tag::Match, m)), c.repr);
    }
}

}  // namespace
