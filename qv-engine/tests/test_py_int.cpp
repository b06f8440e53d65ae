// Exact integers and fractions.
#include "py_int.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

using namespace qv;

namespace {

// Parses a decimal string, so values past 64 bits can be written out literally, both as inputs and
// as expected results.
ExactInt big(const char* decimal) { return ExactInt(decimal); }
// Builds 2**n with GMP directly rather than with exact_pow, so expected values do not depend on
// the code under test.
ExactInt pow2(unsigned long n) {
    ExactInt r;
    mpz_ui_pow_ui(r.get_mpz_t(), 2, n);
    return r;
}
// Canonicalizing removes common factors, so rat(2, 4) compares equal to rat(1, 2) and to results
// produced by the functions under test.
ExactRational rat(const ExactInt& n, const ExactInt& d) {
    ExactRational q(n, d);
    q.canonicalize();
    return q;
}
ExactRational rat(long n, long d) { return rat(ExactInt(n), ExactInt(d)); }

// Shared check for the single error kind and text that these tests expect from the 64-bit
// conversion, the product bit limit and the power limit alike.
void expect_beyond_64_bits(const PyError& e) {
    EXPECT_EQ(e.kind, ErrKind::Unsupported);
    EXPECT_EQ(e.message, "an integer beyond 64 bits");
}

// The boundaries are INT64_MAX and INT64_MIN. Each of them fits Int, while one step past either
// side, or 2**64, must become BigInt.
TEST(ExactInt, NormalFormChoosesTheTag) {
    struct Case {
        const char* decimal;
        Tag tag;
    };
    const Case cases[] = {
        {"0", Tag::Int},
        {"9223372036854775807", Tag::Int},
        {"-9223372036854775808", Tag::Int},
        {"9223372036854775808", Tag::BigInt},
        {"-9223372036854775809", Tag::BigInt},
        {"18446744073709551616", Tag::BigInt},
    };
    for (const auto& c : cases) {
        PyValue v = exact_to_value(big(c.decimal));
        EXPECT_EQ(v.tag(), c.tag) << c.decimal;
        // Reads the value back from whichever tag was chosen, so the number itself is compared
        // with the input and not just the tag.
        const ExactInt got = v.is(Tag::Int) ? ExactInt(static_cast<long>(v.as_int())) : v.big()->v;
        EXPECT_EQ(got, big(c.decimal));
    }
}

// Each 64-bit operation that would overflow must return the exact result as a BigInt instead of
// wrapping. For example, INT64_MIN * -1 is 2**63, one past INT64_MAX.
TEST(ExactInt, SixtyFourBitFallbacksAreExact) {
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    PyValue sum = int_add_exact(kMax, 1);
    ASSERT_TRUE(sum.is(Tag::BigInt));
    EXPECT_EQ(sum.big()->v, big("9223372036854775808"));
    PyValue diff = int_sub_exact(kMin, 1);
    ASSERT_TRUE(diff.is(Tag::BigInt));
    EXPECT_EQ(diff.big()->v, big("-9223372036854775809"));
    PyValue prod = int_mul_exact(kMin, -1);
    ASSERT_TRUE(prod.is(Tag::BigInt));
    EXPECT_EQ(prod.big()->v, big("9223372036854775808"));
    // 2**62 * 2 is big; minus 1 it is an int again.
    PyValue back = exact_to_value(ExactInt(pow2(63) - 1));
    ASSERT_TRUE(back.is(Tag::Int));
    EXPECT_EQ(back.as_int(), kMax);
    // INT64_MIN + 1 minus 1 is INT64_MIN itself, which still fits, so the checked subtraction must
    // stay on Int right at the lower edge.
    EXPECT_TRUE(int_sub_exact(kMin + 1, 1).is(Tag::Int));
}

// pow2(k - 1) has a bit length of exactly k, so the first product sits on the limit and passes,
// while 2**k is one bit longer and fails.
TEST(ExactInt, ProductLimitIsOnTheRealBitLength) {
    PyResult ok = exact_product_value(pow2(kExactBitLimit - 1));  // exactly 4,194,304 bits
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(exact_bit_length(ok.value().big()->v), kExactBitLimit);
    PyResult over = exact_product_value(pow2(kExactBitLimit));
    ASSERT_FALSE(over.ok());
    expect_beyond_64_bits(over.error());
    // Small products pass and come back in normal form.
    PyResult small = exact_product_value(ExactInt(-6));
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(small.value().as_int(), -6);
}

TEST(ExactInt, PowerEstimateAndResults) {
    // 2 ** 4194304: estimate 4,194,304 passes; the result has one bit more,
    // and a product with it then fails on its real length.
    PyResult p2 = exact_pow(ExactInt(2), kExactBitLimit);
    ASSERT_TRUE(p2.ok());
    EXPECT_EQ(exact_bit_length(p2.value().big()->v), kExactBitLimit + 1);
    ExactInt times_one = p2.value().big()->v * 1;
    ASSERT_FALSE(exact_product_value(std::move(times_one)).ok());

    // Base 3 with the same exponent also passes, even though its result of 6,647,815 bits is far
    // beyond kExactBitLimit. Raising the exponent by one is what fails, so the power check follows
    // a different rule from the product check.
    PyResult p3 = exact_pow(ExactInt(3), kExactBitLimit);
    ASSERT_TRUE(p3.ok());
    EXPECT_EQ(exact_bit_length(p3.value().big()->v), 6647815u);
    PyResult p3over = exact_pow(ExactInt(3), kExactBitLimit + 1);
    ASSERT_FALSE(p3over.ok());
    expect_beyond_64_bits(p3over.error());
    // The estimate is exact in 128 bits: a huge exponent cannot wrap around.
    ASSERT_FALSE(exact_pow(pow2(70), UINT64_MAX).ok());

    struct Case {
        long base;
        uint64_t n;
        const char* result;
    };
    // Any exponent of 0 gives 1, even for base 0. Bases 0, 1 and -1 still succeed with UINT64_MAX
    // because their results stay tiny; with -1 the sign follows the parity of n.
    const Case cases[] = {
        {0, 0, "1"},
        {0, 5, "0"},
        {5, 0, "1"},
        {-1, UINT64_MAX, "-1"},
        {-1, UINT64_MAX - 1, "1"},
        {1, UINT64_MAX, "1"},
        {-3, 3, "-27"},
        {-2, 63, "-9223372036854775808"},
        {2, 63, "9223372036854775808"},
        {-2, 64, "18446744073709551616"},
        {10, 20, "100000000000000000000"},
    };
    for (const auto& c : cases) {
        PyResult r = exact_pow(ExactInt(c.base), c.n);
        ASSERT_TRUE(r.ok()) << c.base << "**" << c.n;
        const PyValue& v = r.value();
        ExactInt got = v.is(Tag::Int) ? ExactInt(static_cast<long>(v.as_int())) : v.big()->v;
        EXPECT_EQ(got, big(c.result)) << c.base << "**" << c.n;
        // The tag must match the value: Int exactly when the result fits a signed long. So
        // (-2)**63 is Int, while 2**63 is BigInt.
        EXPECT_EQ(v.is(Tag::Int), mpz_fits_slong_p(got.get_mpz_t()) != 0);
    }
}

// Both int64 limits convert exactly. One past either end fails with the 64-bit error instead of
// saturating.
TEST(ExactInt, ConversionTo64Bits) {
    EXPECT_EQ(exact_to_i64(big("9223372036854775807")).value(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(exact_to_i64(big("-9223372036854775808")).value(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(exact_to_i64(ExactInt(0)).value(), 0);
    for (const char* s : {"9223372036854775808", "-9223372036854775809"}) {
        Result<int64_t> r = exact_to_i64(big(s));
        ASSERT_FALSE(r.ok()) << s;
        expect_beyond_64_bits(r.error());
    }
}

// exact_pair yields a pair only when one side is a BigInt and the other is an integer or a bool,
// with True becoming 1. Two plain ints, a float or a fraction give no pair.
TEST(ExactInt, PairingTakesTheExactRoadOnlyWithABigInt) {
    PyValue b = exact_to_value(pow2(70));
    auto p = exact_pair(b, bool_value(true));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->a, pow2(70));
    EXPECT_EQ(p->b, 1);
    auto q = exact_pair(int_value(-5), b);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->a, -5);
    EXPECT_FALSE(exact_pair(int_value(1), int_value(2)).has_value());
    EXPECT_FALSE(exact_pair(b, float_value(1.0)).has_value());
    EXPECT_FALSE(exact_pair(fraction_value(rat(1, 2)), b).has_value());
}

struct NearestCase {
    ExactInt value;
    double expected;
};

// 2**53 + 1 lies midway between 2**53 and 2**53 + 2. Ties go to the double whose last mantissa bit
// is even, which is 2**53, while 2**53 + 3 goes up to 2**53 + 4. Near 2**100 one unit in the last
// place is 2**48, so 2**47 is the halfway point.
TEST(ExactInt, NearestDoubleTiesToEven) {
    // DBL_MAX is 2**1024 - 2**971, so its midpoint with 2**1024 is 2**1024 - 2**970. Anything
    // below that midpoint rounds to DBL_MAX, and anything at or past it rounds to infinity.
    const double kMax = DBL_MAX;
    const NearestCase cases[] = {
        {pow2(53) + 1, 9007199254740992.0},                       // tie, even below
        {pow2(53) + 3, 9007199254740996.0},                       // tie, even above
        {pow2(64) + 1, 18446744073709551616.0},
        {pow2(100) + pow2(47), std::ldexp(1.0, 100)},              // exact half ulp: tie, down
        {pow2(100) + pow2(47) + 1, std::ldexp(1.0, 100) + std::ldexp(1.0, 48)},  // past the tie
        {pow2(100) + pow2(48) + pow2(47), std::ldexp(1.0, 100) + std::ldexp(1.0, 49)},  // tie, up to even
        {-(pow2(53) + 1), -9007199254740992.0},
        {pow2(1024) - pow2(970) - 1, kMax},                        // just below the overflow tie
        {big("-9223372036854775807"), -9223372036854775807.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exact_nearest_f64(c.value), c.expected) << c.value.get_str();
        // For finite results exact_to_f64 must give the same double as exact_nearest_f64; for the
        // infinite cases below it fails instead.
        Result<double> r = exact_to_f64(c.value);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), c.expected);
    }
    // At or past the overflow tie the nearest double is an infinity: Overflow.
    for (const ExactInt& z : {ExactInt(pow2(1024) - pow2(970)), pow2(1024), ExactInt(-pow2(2000))}) {
        EXPECT_TRUE(std::isinf(exact_nearest_f64(z)));
        Result<double> r = exact_to_f64(z);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, ErrKind::Overflow);
    }
    // Far past the range the result keeps its sign, so a huge negative value gives a negative
    // infinity.
    EXPECT_LT(exact_nearest_f64(-pow2(1100)), 0.0);
}

TEST(Fraction, NearestDoubleOfTheQuotient) {
    const double kMinSub = std::numeric_limits<double>::denorm_min();
    struct Case {
        ExactRational q;
        double expected;
    };
    // The smallest subnormal is 2**-1074. 1/2**1075 is half of it and ties to the even value 0.
    // 3/2**1076 is three quarters of it and rounds up. 3/2**1075 is 1.5 units and ties to 2 units.
    // 9007199254740993 is 2**53 + 1 and rounds to 2**53 as in the integer case.
    const Case cases[] = {
        {rat(1, 3), 1.0 / 3.0},
        {rat(-2, 3), -2.0 / 3.0},
        {rat(0, 1), 0.0},
        {rat(7, 1), 7.0},
        {rat(ExactInt(1), pow2(1075)), 0.0},                 // half the smallest subnormal: tie to zero
        {rat(ExactInt(3), pow2(1076)), kMinSub},             // three quarters: up
        {rat(ExactInt(3), pow2(1075)), 2 * kMinSub},         // tie between 1 and 2 units: even
        {rat(ExactInt(1), pow2(1022)), std::ldexp(1.0, -1022)},
        {rat(pow2(1100), ExactInt(3)), HUGE_VAL},            // beyond the doubles: inf, no failure
        {rat(-pow2(1100), ExactInt(3)), -HUGE_VAL},
        {rat(pow2(1100) + 1, pow2(1100)), 1.0},
        {rat(big("9007199254740993"), ExactInt(1)), 9007199254740992.0},
    };
    for (const auto& c : cases) EXPECT_EQ(rational_nearest_f64(c.q), c.expected) << c.q.get_str();
    // A tiny negative quotient rounds to negative zero.
    double tiny = rational_nearest_f64(rat(ExactInt(-1), pow2(2000)));
    EXPECT_EQ(tiny, 0.0);
    EXPECT_TRUE(std::signbit(tiny));
}

// At least one side must be a Fraction. The other side may be an int, a bool or a BigInt and is
// lifted to a rational: True becomes 1 and 2**80 stays unchanged. A float or str partner, or two
// ints, gives no pair.
TEST(Fraction, PairingNeedsAFractionAndRationalViews) {
    PyValue half = fraction_value(rat(1, 2));
    auto p = fraction_pair(half, int_value(3));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->a, rat(1, 2));
    EXPECT_EQ(p->b, 3);
    auto q = fraction_pair(bool_value(true), half);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->a, 1);
    auto r = fraction_pair(exact_to_value(pow2(80)), half);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->a, ExactRational(pow2(80)));
    EXPECT_FALSE(fraction_pair(half, float_value(0.5)).has_value());
    EXPECT_FALSE(fraction_pair(int_value(1), int_value(2)).has_value());
    EXPECT_FALSE(fraction_pair(half, str_value("a")).has_value());
}

// The expected values follow x - y * floor(x / y), so the result takes the divisor's sign. For
// -7/2 % 2, floor(-7/4) is -2, and -7/2 + 4 is 1/2. For 5/6 % 1/4, floor(10/3) is 3, and 5/6 - 3/4
// is 1/12.
TEST(Fraction, ModuloHasTheSignOfTheDivisor) {
    struct Case {
        ExactRational x, y, r;
    };
    const Case cases[] = {
        {rat(-7, 2), rat(2, 1), rat(1, 2)},
        {rat(7, 2), rat(-2, 1), rat(-1, 2)},
        {rat(7, 2), rat(2, 1), rat(3, 2)},
        {rat(-7, 2), rat(-2, 1), rat(-3, 2)},
        {rat(4, 1), rat(2, 1), rat(0, 1)},
        {rat(-4, 1), rat(1, 3), rat(0, 1)},
        {rat(5, 6), rat(1, 4), rat(1, 12)},
    };
    for (const auto& c : cases) {
        Result<ExactRational> m = fraction_mod(c.x, c.y);
        ASSERT_TRUE(m.ok());
        EXPECT_EQ(m.value(), c.r) << c.x.get_str() << " % " << c.y.get_str();
    }
    // A zero divisor is reported as ZeroDivision instead of producing a value.
    Result<ExactRational> z = fraction_mod(rat(1, 2), rat(0, 1));
    ASSERT_FALSE(z.ok());
    EXPECT_EQ(z.error().kind, ErrKind::ZeroDivision);
}

// A negative exponent inverts the base, and the sign moves to the numerator so the denominator
// stays positive: (-2/3)**-3 is -27/8. 0**0 is 1.
TEST(Fraction, PowersInLowestTerms) {
    struct Case {
        ExactRational x;
        int64_t n;
        ExactRational r;
    };
    const Case cases[] = {
        {rat(2, 3), -2, rat(9, 4)},
        {rat(-2, 3), -3, rat(-27, 8)},
        {rat(-2, 3), 2, rat(4, 9)},
        {rat(5, 7), 0, rat(1, 1)},
        {rat(0, 1), 0, rat(1, 1)},
        {rat(0, 1), 3, rat(0, 1)},
        {rat(-1, 2), -1, rat(-2, 1)},
    };
    for (const auto& c : cases) {
        Result<ExactRational> p = fraction_pow(c.x, c.n);
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p.value(), c.r) << c.x.get_str() << "**" << c.n;
        EXPECT_GT(sgn(p.value().get_den()), 0);
    }
    // The exponent limit is 100000 in magnitude and is inclusive. 100001 fails in either
    // direction, and so does INT64_MIN, whose magnitude has no int64 representation.
    Result<ExactRational> big_ok = fraction_pow(rat(1, 2), 100000);
    ASSERT_TRUE(big_ok.ok());
    EXPECT_EQ(big_ok.value().get_den(), pow2(100000));
    EXPECT_TRUE(fraction_pow(rat(1, 2), -100000).ok());
    for (int64_t n : {int64_t{100001}, int64_t{-100001}, std::numeric_limits<int64_t>::min()}) {
        Result<ExactRational> r = fraction_pow(rat(1, 2), n);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, ErrKind::Unsupported);
        EXPECT_EQ(r.error().message, "an exact power beyond 100000");
    }
    // 0 ** -1 would need the inverse of zero, so it fails with ZeroDivision.
    Result<ExactRational> zd = fraction_pow(rat(0, 1), -1);
    ASSERT_FALSE(zd.ok());
    EXPECT_EQ(zd.error().kind, ErrKind::ZeroDivision);
}

// floor rounds toward minus infinity, ceil toward plus infinity and trunc toward zero. For -7/2
// they give -4, -3 and -3.
TEST(Fraction, RoundingToIntegers) {
    struct Case {
        ExactRational q;
        long floor, ceil, trunc;
    };
    const Case cases[] = {
        {rat(7, 2), 3, 4, 3},
        {rat(-7, 2), -4, -3, -3},
        {rat(6, 3), 2, 2, 2},
        {rat(-1, 3), -1, 0, 0},
        {rat(0, 1), 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rational_floor(c.q), c.floor) << c.q.get_str();
        EXPECT_EQ(rational_ceil(c.q), c.ceil) << c.q.get_str();
        EXPECT_EQ(rational_trunc(c.q), c.trunc) << c.q.get_str();
    }
    // (2**70 + 1)/2 floors to 2**69, which is beyond 64 bits, so the floor result must be usable
    // as a BigInt value.
    PyValue v = exact_to_value(rational_floor(rat(pow2(70) + 1, ExactInt(2))));
    ASSERT_TRUE(v.is(Tag::BigInt));
    EXPECT_EQ(v.big()->v, pow2(69));
}

}  // namespace
