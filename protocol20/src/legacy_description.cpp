#include "protocol20/legacy_description.h"

#include <array>

namespace compass {

namespace {

constexpr IntakeSettings kIntake{.frameLength = kLegacyFrameLength,
                                 .lampOnEveryRead = true,
                                 .reportWrongLength = false,
                                 .echoInIntake = true};

// The recorder's columns, in order: only what every reading says.
constexpr std::array kRowFields = commonRowFields("tilt_r", "tilt_p");

constexpr DialStyle kDial{.sectorTexts = {"北:    ", "东:    ", "南:    ", "西:    ", "东北:  ",
                                          "东南:   ", "西南:   ", "西北:   "},
                          .headingShortest = false,
                          .bannerStart = -480,
                          .face = DialFace::LiShu};

std::optional<DecodedFrame> decodeAccepted(const Frame& frame) {
    // A Frame is one frame long: the intake was given this protocol's length.
    return decodeLegacy(std::span<const std::uint8_t, kLegacyFrameLength>(frame.bytes().data(),
                                                                          kLegacyFrameLength));
}

// Its frames carry no address either.
std::optional<std::uint8_t> noAddress(const DecodedFrame& /*frame*/) {
    return std::nullopt;
}

// The module takes one byte a command and has no address.
ByteBuffer commandByte(std::uint8_t /*address*/, std::uint8_t code) {
    return ByteBuffer{code};
}

} // namespace

const ProtocolDescription& legacyProtocol() {
    // name, intake, dial, port row, checksum, address, decode, encode, command, row fields,
    // frame address
    static constexpr ProtocolDescription kLegacy{
        "20",        kIntake,    kDial,          PortRowStyle{.clickClearsFailure = false},
        false,       false,      decodeAccepted, encodeLegacyFrame,
        commandByte, kRowFields, noAddress};
    return kLegacy;
}

DecodedFrame decodeLegacy(std::span<const std::uint8_t, kLegacyFrameLength> frame) {
    const LegacyReading r = decodeLegacyFrame(frame);
    return DecodedFrame{CommonReading{r.heading, r.headingTenths, r.tiltR, r.tiltP, r.temperature,
                                      r.fieldX, r.fieldY, r.fieldZ, r.headingHundredths,
                                      r.tiltRCounts, r.tiltPCounts},
                        OwnReading(r)};
}

} // namespace compass
