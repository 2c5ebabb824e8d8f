/*
 * Runs the same checks over the rows of the protocol table, so that both protocols keep one
 * contract: what a row encodes, acceptRead takes back through that row's own settings. Most cases
 * encode a shared sample, change a field or a byte where needed, and look at the decoded reading
 * or the rejection. Where the protocols differ on purpose, in heading rounding, address and
 * command bytes, the expected values are listed for each.
 */
#include "protocol20/legacy_description.h"
#include "protocol25/command_frames.h"
#include "protocol25/description.h"
#include "protocols/protocol_table.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace compass {
namespace {

TEST(ProtocolTable, NamesEachProtocolOnce) {
    EXPECT_EQ(protocolNamed("25"), &addressedProtocol());
    EXPECT_EQ(protocolNamed("20"), &legacyProtocol());
    // Near misses: a prefix, a longer name and a leading space must not match, so the comparison
    // has to be of the whole name.
    for (const char* none : {"", "21", "2", "250", " 25"}) {
        EXPECT_EQ(protocolNamed(none), nullptr) << '"' << none << '"';
    }
    // Has to be raised when a protocol is added to the table.
    EXPECT_EQ(protocols().size(), 2u);
}

// A sample on every field, away from zero, so that a swapped or dropped field shows.
ModuleSample sample() {
    ModuleSample s;
    // Ends in an exact half of a tenth, which is where the two protocols' headings part.
    s.headingHundredths = 4525;
    s.tiltX = 1000;
    s.tiltY = -1;
    s.fieldX = 0x0800;
    // The lowest raw value, which must come out as -2.5; on the same scale 0x0800, or 2048, is
    // 2048 / 32768 * 2.5 = 0.15625.
    s.fieldY = -32768;
    s.fieldZ = -1;
    // Travels as one byte, 249, and is -7 again only if the decoder reads that byte as signed.
    s.temperature = -7;
    s.address = 9;
    return s;
}

// Each protocol's encoder and accept-and-decode agree, and a read is
// rejected for its length before its checksum is looked at.
TEST(ProtocolTable, AcceptsWhatItsEncoderSendsAndRejectsTheRest) {
    for (const ProtocolDescription* protocol : protocols()) {
        SCOPED_TRACE(std::string(protocol->name));
        const ByteBuffer frame = protocol->encode(sample());
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(protocol->intake.frameLength));

        const CheckedRead good = acceptRead(*protocol, frame);
        ASSERT_TRUE(std::holds_alternative<DecodedFrame>(good));
        const CommonReading& r = std::get<DecodedFrame>(good).common;
        // The raw tilt is in thousandths of a radian, so 1000 is about 57.3 degrees.
        EXPECT_DOUBLE_EQ(r.tiltX, 1000 / 3141.59 * 180.0);
        EXPECT_DOUBLE_EQ(r.tiltY, -1 / 3141.59 * 180.0);
        EXPECT_DOUBLE_EQ(r.fieldX, 0.15625);
        EXPECT_DOUBLE_EQ(r.fieldY, -2.5);
        EXPECT_EQ(r.temperature, -7);

        ByteBuffer longer = frame;
        longer.push_back(0);
        const ByteBuffer shorter(frame.begin(), frame.begin() + (frame.size() - 1));
        // Two good frames in one read are rejected as well: the length has to match exactly, and
        // no frame is cut out of a longer read.
        ByteBuffer twice = frame;
        twice.insert(twice.end(), frame.begin(), frame.end());
        for (const ByteBuffer& read : {longer, shorter, twice, ByteBuffer{}}) {
            EXPECT_EQ(std::get<Rejection>(acceptRead(*protocol, read)),
                      (Rejection{Rejection::Kind::Length, read.size()}));
        }

        ByteBuffer damaged = frame;
        // One flipped bit keeps the length, so only a checksum can notice it; a protocol without
        // one decodes the damaged frame.
        damaged[10] ^= 0x40;
        const CheckedRead read = acceptRead(*protocol, damaged);
        if (protocol->hasChecksum) {
            EXPECT_EQ(std::get<Rejection>(read),
                      (Rejection{Rejection::Kind::Checksum, frame.size()}));
        } else {
            EXPECT_TRUE(std::holds_alternative<DecodedFrame>(read));
        }
    }
}

// The addressed protocol rounds its heading to whole tenths; the legacy one
// keeps the fraction, which the dial's sector rule sees.
TEST(ProtocolTable, HeadingTenthsAsEachProtocolGivesThem) {
    const struct {
        const ProtocolDescription* protocol;
        double tenths;
        double degrees;
    } cases[] = {{&addressedProtocol(), 452, 45.2}, {&legacyProtocol(), 452.5, 45.25}};
    // 4525 hundredths is 452.5 tenths. The addressed decoder rounds the half to the even 452 and
    // derives its degrees from that, 45.2.
    for (const auto& c : cases) {
        const auto decoded =
            std::get<DecodedFrame>(acceptRead(*c.protocol, c.protocol->encode(sample())));
        EXPECT_DOUBLE_EQ(decoded.common.headingTenths, c.tenths) << c.protocol->name;
        EXPECT_DOUBLE_EQ(decoded.common.heading, c.degrees) << c.protocol->name;
    }
}

// One rule for both protocols, at the edges of the raw fields.
TEST(ProtocolTable, ImplausibleReadingsAtTheEdgesOfTheRawFields) {
    // The heading limit is on the raw hundredths: 35999 passes although the addressed protocol
    // rounds it to 360.0, and 36000 does not. A tilt of 3142 comes to slightly more than 180
    // degrees and still passes, while 3143 fails on either axis and with either sign.
    const struct {
        std::uint16_t heading;
        std::int16_t tiltX;
        std::int16_t tiltY;
        bool plausible;
    } cases[] = {
        {0, 0, 0, true},           {35999, 3142, -3142, true}, {36000, 0, 0, false},
        {65535, 0, 0, false},      {0, 3143, 0, false},        {0, -3143, 0, false},
        {0, 0, 3143, false},       {0, 0, -3143, false},       {0, -32768, 32767, false},
        {4525, -3142, 3142, true},
    };
    for (const ProtocolDescription* protocol : protocols()) {
        for (const auto& c : cases) {
            ModuleSample s = sample();
            s.headingHundredths = c.heading;
            s.tiltX = c.tiltX;
            s.tiltY = c.tiltY;
            const CheckedRead read = acceptRead(*protocol, protocol->encode(s));
            EXPECT_EQ(baudVerdict(read),
                      c.plausible ? ReadVerdict::PlausibleFrame : ReadVerdict::Other);
            // An implausible reading is still a decoded frame, not a rejection; std::get would
            // throw if acceptRead had refused it.
            EXPECT_EQ(isPlausible(std::get<DecodedFrame>(read).common), c.plausible)
                << protocol->name << ": heading " << c.heading << ", tilts " << c.tiltX << ' '
                << c.tiltY;
        }
        EXPECT_EQ(baudVerdict(acceptRead(*protocol, ByteBuffer(3, 0))), ReadVerdict::Other);
    }
}

TEST(ProtocolTable, OwnReadingsGoBackOnlyToTheirProtocol) {
    const auto addressed = std::get<DecodedFrame>(
        acceptRead(addressedProtocol(), addressedProtocol().encode(sample())));
    // Asserted, because the next line dereferences the pointer; asking for the other protocol's
    // type gives null.
    ASSERT_NE(addressed.own.get<TelemetryReading>(), nullptr);
    EXPECT_EQ(addressed.own.get<TelemetryReading>()->address, 9);
    EXPECT_EQ(addressed.own.get<LegacyReading>(), nullptr);

    const auto legacy =
        std::get<DecodedFrame>(acceptRead(legacyProtocol(), legacyProtocol().encode(sample())));
    EXPECT_EQ(legacy.own.get<TelemetryReading>(), nullptr);
    ASSERT_NE(legacy.own.get<LegacyReading>(), nullptr);
    EXPECT_EQ(legacy.own.get<LegacyReading>()->headingHundredths, 4525);
}

// A soft-iron result's byte 3 is its sample count, not an address.
TEST(ProtocolTable, AFrameSaysItsAddressWhereItCarriesOne) {
    ModuleSample result = sample();
    result.status = static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone);
    // One byte of the count is 9, the sample's own address, and the other is 1, so byte 3 looks
    // like a believable address and only the status rules it out.
    result.sampleCount = 0x0109;
    const struct {
        const ProtocolDescription* protocol;
        ModuleSample sent;
        std::optional<std::uint8_t> address;
    } cases[] = {{&addressedProtocol(), sample(), 9},
                 {&addressedProtocol(), result, std::nullopt},
                 {&legacyProtocol(), sample(), std::nullopt}};
    for (const auto& c : cases) {
        const auto decoded =
            std::get<DecodedFrame>(acceptRead(*c.protocol, c.protocol->encode(c.sent)));
        // Called for the legacy protocol too, so its description needs a function here that
        // answers empty.
        EXPECT_EQ(c.protocol->frameAddress(decoded), c.address)
            << c.protocol->name << ", status " << int(c.sent.status);
    }
}

TEST(ProtocolTable, CommandBytes) {
    EXPECT_EQ(addressedProtocol().command(9, 164), encodeCommandFrame(9, 164));
    // The legacy command is the code alone; the address passed in leaves no trace in the bytes.
    EXPECT_EQ(legacyProtocol().command(9, 164), ByteBuffer{164});
}

} // namespace
} // namespace compass
