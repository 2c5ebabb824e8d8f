/*
 * Checks the three kinds of frame sent to a module: the 6-byte command, the 7-byte address write
 * and the 111-byte coefficient frame. Command tests go through SendCommand with a recording port,
 * so they see both the bytes and the number of write attempts; the others call the encoders
 * directly. Expected frames are spelled out as literal bytes where possible, and elsewhere the
 * checksum is worked out again as an XOR. In each kind the length byte counts itself and what
 * follows up to and including the checksum.
 */
#include "console_common/bytes.h"
#include "console_common/number_parse.h"
#include "protocol25/command_frames.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

namespace compass {
namespace {

// Records every write; fails them all while "closed".
class RecordingWriter : public PortWriter {
public:
    bool open = true;
    std::vector<ByteBuffer> writes;
    int attempts = 0;

    // Counts the attempt before looking at the open flag, so a test can tell a write that failed
    // from one that was not tried.
    bool write(const ByteBuffer& bytes) override {
        ++attempts;
        if (!open) {
            return false;
        }
        writes.push_back(bytes);
        return true;
    }
};

struct SendCase {
    std::uint8_t address;
    CommandCode code;
    ByteBuffer wire;
};

TEST(SendCommand, WritesTheWholeSixByteFrameInOneWrite) {
    // The last byte is the XOR of length, address and code: for the first case 04 ^ 01 ^ A2 = A7.
    const SendCase cases[] = {
        {1, CommandCode::SingleOutput, {0xAA, 0xAA, 0x04, 0x01, 0xA2, 0xA7}},
        {1, CommandCode::Rate1, {0xAA, 0xAA, 0x04, 0x01, 0x01, 0x04}},
        {1, CommandCode::HardIronCalStart, {0xAA, 0xAA, 0x04, 0x01, 0xD0, 0xD5}},
        {0, CommandCode::ContinuousOutput, {0xAA, 0xAA, 0x04, 0x00, 0xA4, 0xA0}},
        {255, CommandCode::RecordAngleZero, {0xAA, 0xAA, 0x04, 0xFF, 0xFC, 0x07}},
    };
    for (const auto& c : cases) {
        RecordingWriter port;
        EXPECT_TRUE(SendCommand(port, c.address, c.code));
        // Asserted rather than expected, because the next line indexes the first write.
        ASSERT_EQ(port.writes.size(), 1u);
        EXPECT_EQ(port.writes[0], c.wire) << hexEcho(port.writes[0]);
    }
}

TEST(SendCommand, CodeOutsideAByteWritesNothing) {
    // The range has to be checked before narrowing: cut to a byte, -1 would become 255 and 256
    // would become 0, both of which are accepted below.
    const std::int16_t outside[] = {-32768, -1, 256, 1000, 32767};
    for (const std::int16_t code : outside) {
        RecordingWriter port;
        EXPECT_FALSE(SendCommand(port, 1, code)) << code;
        EXPECT_EQ(port.attempts, 0) << code;
    }
    const std::int16_t edges[] = {0, 255};
    for (const std::int16_t code : edges) {
        RecordingWriter port;
        EXPECT_TRUE(SendCommand(port, 1, code)) << code;
        ASSERT_EQ(port.writes.size(), 1u);
        EXPECT_EQ(port.writes[0][4], code);
    }
}

TEST(SendCommand, FailsWhenTheWriteFails) {
    RecordingWriter port;
    port.open = false;
    EXPECT_FALSE(SendCommand(port, 1, CommandCode::SingleOutput));
    EXPECT_EQ(port.attempts, 1);
    EXPECT_TRUE(port.writes.empty());
}

TEST(CommandFrame, AddressAndCodeGoInUnchangedAndTheSyncPairCancels) {
    EXPECT_EQ(encodeCommandFrame(0, 0), (ByteBuffer{0xAA, 0xAA, 0x04, 0x00, 0x00, 0x04}));
    // The counters are int because a byte counter would wrap from 255 to 0 and the loop would not
    // end.
    for (int address = 0; address < 256; ++address) {
        for (int code = 0; code < 256; ++code) {
            const auto frame = encodeCommandFrame(static_cast<std::uint8_t>(address),
                                                  static_cast<std::uint8_t>(code));
            ASSERT_EQ(frame.size(), 6u);
            ASSERT_EQ(frame[3], address);
            ASSERT_EQ(frame[4], code);
            // AA ^ AA is 0, so the sum is the same whether or not the sync bytes are taken into
            // it.
            ASSERT_EQ(frame[5], 0x04 ^ address ^ code) << address << ' ' << code;
        }
    }
}

struct AddressWriteCase {
    std::uint8_t address, newAddress;
    ByteBuffer wire;
};

TEST(AddressWriteFrame, CarriesTheOldAddressAndTheNewOne) {
    // The old address sits in byte 3 and the new one in byte 5. For 44 to 1 the sum is 05 ^ 2C ^
    // FF ^ 01 = D7.
    const AddressWriteCase cases[] = {
        {1, 2, {0xAA, 0xAA, 0x05, 0x01, 0xFF, 0x02, 0xF9}},
        {0, 0, {0xAA, 0xAA, 0x05, 0x00, 0xFF, 0x00, 0xFA}},
        {255, 255, {0xAA, 0xAA, 0x05, 0xFF, 0xFF, 0xFF, 0xFA}},
        {44, 1, {0xAA, 0xAA, 0x05, 0x2C, 0xFF, 0x01, 0xD7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeAddressWriteFrame(c.address, c.newAddress), c.wire)
            << int(c.address) << " -> " << int(c.newAddress);
    }
}

// The new address comes from the address box, read and narrowed like every
// number box; a text that does not narrow to a byte gives no frame at all.
TEST(AddressWriteFrame, NewAddressFromTheAddressText) {
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Trailing letters are
    // dropped, and an empty text counts as 0, which is a valid address here.
    const std::pair<const char*, int> texts[] = {{"2", 2},      {"2.5", 2}, {"3.5", 4},
                                                 {"12abc", 12}, {"", 0},    {"255", 255}};
    for (const auto& [text, address] : texts) {
        const auto newAddress = narrowToByte(parseNumber(text));
        ASSERT_TRUE(newAddress.has_value()) << text;
        const auto frame = encodeAddressWriteFrame(1, *newAddress);
        EXPECT_EQ(frame[5], address) << text;
        EXPECT_EQ(frame[6], 0x05 ^ 0x01 ^ 0xFF ^ address) << text;
    }
    // 255.5 would round to the even 256, which no longer fits a byte. 1e3 would pass as 1 if
    // reading stopped at the letter.
    for (const char* text : {"256", "-1", "255.5", "1e3"}) {
        EXPECT_FALSE(narrowToByte(parseNumber(text)).has_value()) << text;
    }
}

TEST(CoefficientFrame, OneThenZeros) {
    std::array<float, kCoefficientCount> coefficients{};
    coefficients[0] = 1.0f;
    const auto frame = encodeCoefficientFrame(1, coefficients);
    ASSERT_EQ(frame.size(), 111u);
    // 1.0f is 3F800000, sent low byte first from byte 6 on. The length 6C is 108, the 111 bytes
    // less the zero lead byte and the sync pair.
    EXPECT_EQ(ByteBuffer(frame.begin(), frame.begin() + 10),
              (ByteBuffer{0x00, 0xAA, 0xAA, 0x6C, 0x01, 0xD6, 0x00, 0x00, 0x80, 0x3F}));
    for (std::size_t i = 10; i < 110; ++i) {
        EXPECT_EQ(frame[i], 0) << i;
    }
    // With the zeros dropping out, 6C ^ 01 ^ D6 ^ 80 ^ 3F = 04.
    EXPECT_EQ(frame[110], 0x04);
}

TEST(CoefficientFrame, EachCoefficientLittleEndianInItsPlace) {
    // The fixed seed repeats the same coefficients on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    std::array<float, kCoefficientCount> coefficients{};
    for (auto& c : coefficients) {
        c = value(random);
    }
    coefficients[25] = -2.0f; // C0 00 00 00 in memory order, high byte last

    const auto frame = encodeCoefficientFrame(0x2C, coefficients);
    ASSERT_EQ(frame.size(), 111u);
    EXPECT_EQ(frame[0], 0x00);
    EXPECT_EQ(frame[4], 0x2C);
    EXPECT_EQ(frame[5], 0xD6);
    // Coefficient 25 is the last one and starts at 6 + 4 * 25 = 106, right before the checksum at
    // 110.
    EXPECT_EQ(ByteBuffer(frame.begin() + 106, frame.begin() + 110),
              (ByteBuffer{0x00, 0x00, 0x00, 0xC0}));
    for (int i = 0; i < kCoefficientCount; ++i) {
        float back = 0;
        std::uint8_t bytes[4];
        for (int j = 0; j < 4; ++j) {
            bytes[j] = frame[6 + 4 * i + j];
        }
        // The top byte is widened to unsigned before the shift, as a value of 0x80 or more shifted
        // by 24 would not fit a signed int.
        std::uint32_t bits =
            bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        // Copies the bit pattern instead of converting the number, which is why the comparison
        // below can be exact.
        std::memcpy(&back, &bits, sizeof back);
        EXPECT_EQ(back, coefficients[i]) << i;
    }
    EXPECT_EQ(frame[110], xor8(std::span(frame).subspan(1, 109)));
    EXPECT_EQ(frame[110], xor8(std::span(frame).first(110))); // the lead byte is 0
}

} // namespace
} // namespace compass
