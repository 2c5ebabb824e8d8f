/*
 * Feeds the same byte buffers to xor8 and hexEcho, so a row states both results for its bytes; the
 * echo writes upper-case hex without leading zeros and puts a space after each byte, the last one
 * included.
 */
#include "console_common/bytes.h"

#include <gtest/gtest.h>

namespace compass {
namespace {

struct ByteCase {
    ByteBuffer bytes;
    std::uint8_t xorSum;
    std::string echo;
};

class BytesTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(BytesTest, XorAndEcho) {
    const ByteCase& c = GetParam();
    EXPECT_EQ(xor8(c.bytes), c.xorSum);
    EXPECT_EQ(hexEcho(c.bytes), c.echo);
}

// Third row: 0x10 ^ 0xFF is 0xEF, ^ 0x0A is 0xE5, ^ 0x01 is 0xE4. The last row shows that bytes
// other than zero can also sum to 0x00.
INSTANTIATE_TEST_SUITE_P(Frames, BytesTest,
                         ::testing::Values(ByteCase{{}, 0x00, ""}, ByteCase{{0xAA}, 0xAA, "AA "},
                                           ByteCase{{0xAA, 0x05, 0x00}, 0xAF, "AA 5 0 "},
                                           ByteCase{{0x10, 0xFF, 0x0A, 0x01}, 0xE4, "10 FF A 1 "},
                                           ByteCase{{0x01, 0x02, 0x03}, 0x00, "1 2 3 "}));

} // namespace
} // namespace compass
