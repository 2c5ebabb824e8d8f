/*
 * Checks the functions that turn numbers into display text. formatFixed gives a set number of
 * decimals and the named patterns are tried with one, three and four; formatShortest drops what is
 * not needed, formatPlain writes integers and fixedWidth6 fits a text into six characters. The
 * rows pin down rounding, signs and the absence of exponents, where a plain conversion of a double
 * could differ.
 */
#include "console_common/number_text.h"

#include <climits>
#include <gtest/gtest.h>

namespace compass {
namespace {

struct FixedCase {
    double value;
    int decimals;
    std::string text;
};

// Shows value and decimals together in a failure message, since the same value appears with
// different counts.
void PrintTo(const FixedCase& c, std::ostream* os) {
    *os << c.value << " with " << c.decimals << " decimals";
}

class FormatFixedTest : public ::testing::TestWithParam<FixedCase> {};

// 0.15625 is exact in binary and lies midway between 0.1562 and 0.1563; rounding to even would
// give the first, this rule gives the second. 1.005 is stored slightly below its half, yet has to
// give 1.01, so rounding works on the decimal as read and not on the binary value.
TEST_P(FormatFixedTest, RoundsTheReadDecimalHalfAwayFromZero) {
    EXPECT_EQ(formatFixed(GetParam().value, GetParam().decimals), GetParam().text);
}

// Values whose binary form lies just below the decimal half a person reads.
INSTANTIATE_TEST_SUITE_P(DecimalHalves, FormatFixedTest,
                         ::testing::Values(FixedCase{0.15625, 4, "0.1563"},
                                           FixedCase{1.15, 1, "1.2"}, FixedCase{2.675, 2, "2.68"},
                                           FixedCase{1.005, 2, "1.01"}, FixedCase{1.45, 1, "1.5"},
                                           FixedCase{45.25, 1, "45.3"},
                                           FixedCase{-45.25, 1, "-45.3"}, FixedCase{0.05, 1, "0.1"},
                                           FixedCase{-0.05, 1, "-0.1"},
                                           FixedCase{180.05, 1, "180.1"},
                                           FixedCase{0.1 + 0.2, 1, "0.3"}));

// Rounding may carry into a new digit, as 9.9996 to "10.000". With 0 decimals there is no point,
// so 0.5 gives "1". Large values are written out in full: 1e20 shows all its digits and no
// exponent.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FormatFixedTest,
    ::testing::Values(FixedCase{0, 1, "0.0"}, FixedCase{90, 1, "90.0"},
                      FixedCase{-2.5, 4, "-2.5000"}, FixedCase{57.29577951308232, 3, "57.296"},
                      FixedCase{-0.05729577951308232, 3, "-0.057"}, FixedCase{9.9996, 3, "10.000"},
                      FixedCase{999.95, 1, "1000.0"}, FixedCase{1234567.891, 3, "1234567.891"},
                      FixedCase{0.001, 1, "0.0"}, FixedCase{0.5, 0, "1"},
                      FixedCase{1e20, 1, "100000000000000000000.0"}, FixedCase{3276.7, 1, "3276.7"},
                      FixedCase{655.35, 1, "655.4"}));

// A value that rounds to zero shows no minus sign; one that rounds away from
// zero keeps it (the field raw value -1 is -0.0000762939..., which is -0.0001).
INSTANTIATE_TEST_SUITE_P(NegativeZero, FormatFixedTest,
                         ::testing::Values(FixedCase{-0.0, 1, "0.0"}, FixedCase{-0.04, 1, "0.0"},
                                           FixedCase{-0.00004, 4, "0.0000"},
                                           FixedCase{-1.0 / 65536 * 5, 3, "0.000"},
                                           FixedCase{-1.0 / 65536 * 5, 4, "-0.0001"},
                                           FixedCase{-0.00005, 4, "-0.0001"}));

// The zeros in the names tell how many decimals each pattern writes: one, three and four.
TEST(FormatFixedTest, NamedPatterns) {
    EXPECT_EQ(format0_0(45.3), "45.3");
    EXPECT_EQ(format0_000(-0.0572957), "-0.057");
    EXPECT_EQ(format0_0000(0.15625), "0.1563");
}

struct ShortestCase {
    double value;
    std::string text;
};

class FormatShortestTest : public ::testing::TestWithParam<ShortestCase> {};

TEST_P(FormatShortestTest, DropsTrailingZerosAndNeedlessPoint) {
    EXPECT_EQ(formatShortest(GetParam().value), GetParam().text);
}

// 0.1 + 0.2 is stored as about 0.30000000000000004 and must still read "0.3", so the text leaves
// out the last digits a double could show. 1e-5 and 1e16 come without an exponent, and negative
// zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatShortestTest,
    ::testing::Values(ShortestCase{45.3, "45.3"}, ShortestCase{453 / 10.0, "45.3"},
                      ShortestCase{90, "90"}, ShortestCase{0, "0"}, ShortestCase{-0.0, "0"},
                      ShortestCase{655.4, "655.4"}, ShortestCase{-1.5, "-1.5"},
                      ShortestCase{0.1 + 0.2, "0.3"}, ShortestCase{360.1, "360.1"},
                      ShortestCase{0.05, "0.05"}, ShortestCase{-3276.8, "-3276.8"},
                      ShortestCase{1234567, "1234567"}, ShortestCase{1e-5, "0.00001"},
                      ShortestCase{1e16, "10000000000000000"}));

TEST(FormatPlainTest, DigitsWithMinusWhenNegative) {
    EXPECT_EQ(formatPlain(0), "0");
    EXPECT_EQ(formatPlain(25), "25");
    EXPECT_EQ(formatPlain(-1), "-1");
    // The lowest value has no positive counterpart in long long, so negating it to get at its
    // digits would overflow.
    EXPECT_EQ(formatPlain(LLONG_MIN), "-9223372036854775808");
}

// Short texts are filled with spaces on the right; longer ones lose their end without any sign of
// it, so "1234567" becomes "123456".
TEST(FixedWidth6Test, PadsOrCutsToSix) {
    EXPECT_EQ(fixedWidth6(""), "      ");
    EXPECT_EQ(fixedWidth6("1"), "1     ");
    EXPECT_EQ(fixedWidth6("32766"), "32766 ");
    EXPECT_EQ(fixedWidth6("123456"), "123456");
    EXPECT_EQ(fixedWidth6("1234567"), "123456");
}

} // namespace
} // namespace compass
