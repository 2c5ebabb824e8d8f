/*
 * Describes the 20-byte protocol to the shared console code as one constant table of settings and
 * function pointers. A frame's bytes go through the decoder into a common reading plus the
 * protocol's own one, and the recorder's columns then pick their numbers from the common part.
 * Commands take the opposite way, from a code to bytes.
 */
#include "compass20/legacy_description.h"

#include <array>

namespace compass {

namespace {

std::optional<FieldNumber> number(double value) {
    return FieldNumber{value};
}

// The recorder's columns, in order.
constexpr std::array kRowFields{
    RowField{"heading", [](const DecodedFrame& f) { return number(f.common.heading); }},
    RowField{"tilt_r", [](const DecodedFrame& f) { return number(f.common.tiltX); }},
    RowField{"tilt_p", [](const DecodedFrame& f) { return number(f.common.tiltY); }},
    RowField{"temperature",
             [](const DecodedFrame& f) {
                 // Cast to an integer, so that this column holds a whole number while the others
                 // hold doubles.
                 return std::optional(FieldNumber{static_cast<long long>(f.common.temperature)});
             }},
    RowField{"field_x", [](const DecodedFrame& f) { return number(f.common.fieldX); }},
    RowField{"field_y", [](const DecodedFrame& f) { return number(f.common.fieldY); }},
    RowField{"field_z", [](const DecodedFrame& f) { return number(f.common.fieldZ); }},
};

// Never empty: with no checksum there is nothing to reject a frame by, and the optional only suits
// the table's decode entry.
std::optional<DecodedFrame> decodeAccepted(const Frame& frame) {
    // A Frame is one frame long: the intake was given this protocol's length.
    return decodeLegacy(std::span<const std::uint8_t, kLegacyFrameLength>(frame.bytes().data(),
                                                                          kLegacyFrameLength));
}

// The module takes one byte a command and has no address.
ByteBuffer commandByte(std::uint8_t /*address*/, std::uint8_t code) {
    return ByteBuffer{code};
}

// The entries depend on each other: decodeAccepted reads exactly the length given to the intake
// here, and hasAddress is false because commandByte ignores its address.
constexpr ProtocolDescription kLegacy{
    .name = "20",
    .intake = {.frameLength = kLegacyFrameLength,
               .lampOnEveryRead = true,
               .reportWrongLength = false,
               .echoInIntake = true},
    .dial = {.sectorTexts = {"北:    ", "东:    ", "南:    ", "西:    ", "东北:  ", "东南:   ",
                             "西南:   ", "西北:   "},
             .headingShortest = false,
             .bannerStart = -480,
             .face = DialFace::LiShu},
    .portRow = {.clickClearsFailure = false},
    .hasChecksum = false,
    .hasAddress = false,
    .decode = decodeAccepted,
    .encode = encodeLegacyFrame,
    .command = commandByte,
    .rowFields = kRowFields,
};

} // namespace

const ProtocolDescription& legacyProtocol() {
    return kLegacy;
}

DecodedFrame decodeLegacy(std::span<const std::uint8_t, kLegacyFrameLength> frame) {
    const LegacyReading r = decodeLegacyFrame(frame);
    // Filled by position, so two swapped doubles would still compile. R lands in tiltX and P in
    // tiltY, where the tilt_r and tilt_p columns read them; a headingTenths of 900.5 passes on
    // unrounded.
    return DecodedFrame{CommonReading{r.heading, r.headingTenths, r.tiltR, r.tiltP, r.temperature,
                                      r.fieldX, r.fieldY, r.fieldZ},
                        OwnReading(r)};
}

} // namespace compass
