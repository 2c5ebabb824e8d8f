/*
 * Checks the two steps from typed text to a small integer. parseNumber reads the longest number at
 * the start of a text and gives 0 if there is none; narrowToByte and narrowToInt16 round a double
 * and return nullopt if the result does not fit. The tables cover each step alone, and the last
 * test joins them as typed addresses would.
 */
#include "console_common/number_parse.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace compass {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ParseCase {
    std::string text;
    double value;
};

// GoogleTest finds this overload by argument type and uses it in failure messages. The quotes make
// leading and trailing blanks visible.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ParseNumberTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTest, ReadsTheLongestLeadingNumber) {
    const double value = parseNumber(GetParam().text);
    EXPECT_EQ(value, GetParam().value);
    // -0.0 equals 0.0, so the comparison above cannot tell them apart; the sign bit can. The row
    // "-0" depends on this check.
    EXPECT_FALSE(std::signbit(value) && value == 0) << "zero must read as plain 0";
}

// A sign or point without digits is no number, and two signs in a row are not accepted. An
// exponent needs digits before it, so "E5" is 0 too.
INSTANTIATE_TEST_SUITE_P(NoNumber, ParseNumberTest,
                         ::testing::Values(ParseCase{"", 0}, ParseCase{"abc", 0}, ParseCase{"-", 0},
                                           ParseCase{".", 0}, ParseCase{"--1", 0},
                                           ParseCase{"+-1", 0}, ParseCase{"-0", 0},
                                           ParseCase{"E5", 0}, ParseCase{"\xEF\xBC\x91", 0}));

// Reading stops at the first character that cannot continue the number: "1.2.3" gives 1.2 at the
// second point, and "1,5" gives 1 because a comma is not a decimal point.
INSTANTIATE_TEST_SUITE_P(Decimal, ParseNumberTest,
                         ::testing::Values(ParseCase{"12abc", 12}, ParseCase{"+7", 7},
                                           ParseCase{"3.5", 3.5}, ParseCase{"-3.5", -3.5},
                                           ParseCase{"1.2.3", 1.2}, ParseCase{".5", 0.5},
                                           ParseCase{"-.5", -0.5}, ParseCase{"5.", 5},
                                           ParseCase{"00012", 12}, ParseCase{"1,5", 1},
                                           ParseCase{"4800 baud", 4800}));

// Spaces, tabs and line feeds are skipped even inside a number, so " 1 2" is 12 and "1 E 3" is
// 1000. A carriage return is not skipped and ends the number: "1\r2" gives 1.
INSTANTIATE_TEST_SUITE_P(SkippedCharacters, ParseNumberTest,
                         ::testing::Values(ParseCase{" 1 2", 12}, ParseCase{"\t-3\n.5", -3.5},
                                           ParseCase{"1 E 3", 1000}, ParseCase{" \t\n", 0},
                                           ParseCase{"1\r2", 1}));

// D works like E. An exponent mark without digits is ignored, and the exponent is whole, so
// "1E2.5" is 1E2, or 100. Too large a result becomes infinity and too small a one 0. The last
// row's exponent exceeds a 64-bit integer, so it must not wrap round while being read.
INSTANTIATE_TEST_SUITE_P(Exponent, ParseNumberTest,
                         ::testing::Values(ParseCase{"1E3", 1000}, ParseCase{"1e3", 1000},
                                           ParseCase{"1D2", 100}, ParseCase{"1d-2", 0.01},
                                           ParseCase{"2.5E+1", 25}, ParseCase{"1E", 1},
                                           ParseCase{"1E+", 1}, ParseCase{"1Ex", 1},
                                           ParseCase{"1E2.5", 100}, ParseCase{"1E400", kInf},
                                           ParseCase{"-1E400", -kInf}, ParseCase{"1E-400", 0},
                                           ParseCase{"0.001E99999999999999999999", kInf}));

// Reading stops at the first digit the base lacks: "&H1G" gives 1 and "&O18" gives 1. An ampersand
// without H or O gives 0, even with digits after it.
INSTANTIATE_TEST_SUITE_P(HexAndOctal, ParseNumberTest,
                         ::testing::Values(ParseCase{"&H1F", 31}, ParseCase{"&h1f", 31},
                                           ParseCase{"&HFF", 255}, ParseCase{"& H 1F", 31},
                                           ParseCase{"&H1G", 1}, ParseCase{"&H", 0},
                                           ParseCase{"&HG", 0}, ParseCase{"&O17", 15},
                                           ParseCase{"&o17", 15}, ParseCase{"&O18", 1},
                                           ParseCase{"&O", 0}, ParseCase{"&17", 0},
                                           ParseCase{"&X1", 0}));

// The expected result for each target type; nullopt means that the rounded value is out of range.
struct NarrowCase {
    double value;
    std::optional<int> asByte;
    std::optional<int> asInt16;
};

void PrintTo(const NarrowCase& c, std::ostream* os) {
    *os << c.value;
}

class NarrowTest : public ::testing::TestWithParam<NarrowCase> {};

// Turns either narrowed type into an optional int, so one expected type serves both and a byte
// shows up as a number, not a character, in failure messages.
std::optional<int> widen(auto narrowed) {
    if (!narrowed) {
        return std::nullopt;
    }
    return static_cast<int>(*narrowed);
}

// The order matters at the edges: 255.4 becomes 255 and fits a byte, while 255.5 becomes 256 and
// does not. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
TEST_P(NarrowTest, RoundsHalfToEvenThenTestsTheRange) {
    const NarrowCase& c = GetParam();
    EXPECT_EQ(widen(narrowToByte(c.value)), c.asByte) << c.value;
    EXPECT_EQ(widen(narrowToInt16(c.value)), c.asInt16) << c.value;
}

constexpr std::nullopt_t kOverflow = std::nullopt;

// Because of that rule the limits are not symmetric: -32768.5 rounds to the even -32768 and fits,
// but 32767.5 rounds to 32768 and overflows. -0.5 becomes 0 and fits a byte, -0.6 becomes -1 and
// does not. Infinity and NaN overflow both types.
INSTANTIATE_TEST_SUITE_P(
    Values, NarrowTest,
    ::testing::Values(
        NarrowCase{0, 0, 0}, NarrowCase{2.5, 2, 2}, NarrowCase{3.5, 4, 4}, NarrowCase{2.4999, 2, 2},
        NarrowCase{2.5001, 3, 3}, NarrowCase{-0.5, 0, 0}, NarrowCase{-0.6, kOverflow, -1},
        NarrowCase{-2.5, kOverflow, -2}, NarrowCase{-3.5, kOverflow, -4},
        NarrowCase{254.5, 254, 254}, NarrowCase{255.4, 255, 255}, NarrowCase{255.5, kOverflow, 256},
        NarrowCase{256, kOverflow, 256}, NarrowCase{32766.5, kOverflow, 32766},
        NarrowCase{32767, kOverflow, 32767}, NarrowCase{32767.5, kOverflow, kOverflow},
        NarrowCase{-32768.5, kOverflow, -32768}, NarrowCase{-32769, kOverflow, kOverflow},
        NarrowCase{1e300, kOverflow, kOverflow}, NarrowCase{kInf, kOverflow, kOverflow},
        NarrowCase{std::numeric_limits<double>::quiet_NaN(), kOverflow, kOverflow}));

// "&H100" is 256, one more than a byte holds, so it is refused. A text without a number parses as
// 0, which fits, and so arrives as address 0 and not as an overflow.
TEST(NarrowTest, TypedAddressesReachTheByte) {
    EXPECT_EQ(narrowToByte(parseNumber("&HFF")), std::optional<std::uint8_t>(255));
    EXPECT_EQ(narrowToByte(parseNumber(" 4 4")), std::optional<std::uint8_t>(44));
    EXPECT_EQ(narrowToByte(parseNumber("&H100")), std::nullopt);
    EXPECT_EQ(narrowToByte(parseNumber("address")), std::optional<std::uint8_t>(0));
}

} // namespace
} // namespace compass
