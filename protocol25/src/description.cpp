#include "protocol25/description.h"

#include "protocol25/command_frames.h"

#include <array>

namespace compass {

namespace {

std::optional<DecodedFrame> decodeAccepted(const Frame& frame) {
    // A Frame is one frame long: the intake was given this protocol's length.
    return decodeTelemetryFrame(std::span<const std::uint8_t, kTelemetryFrameLength>(
        frame.bytes().data(), kTelemetryFrameLength));
}

ByteBuffer commandBytes(std::uint8_t address, std::uint8_t code) {
    return encodeCommandFrame(address, code);
}

const TelemetryReading& own(const DecodedFrame& frame) {
    return *frame.own.get<TelemetryReading>();
}

bool softIronResult(const DecodedFrame& frame) {
    return own(frame).status == static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone);
}

// A whole number of the telemetry reading, where the frame carries it.
template <auto Member, bool (*Carried)(const DecodedFrame&)>
std::optional<FieldNumber> ownField(const DecodedFrame& frame) {
    if (!Carried(frame)) {
        return std::nullopt;
    }
    return FieldNumber{static_cast<long long>(own(frame).*Member)};
}

bool always(const DecodedFrame& /*frame*/) {
    return true;
}

bool carriesAddress(const DecodedFrame& frame) {
    return own(frame).carriesAddress();
}

// The recorder's columns, in order: the status and address, what every
// reading says, then a soft-iron result's count and score.
constexpr std::array kRowFields = joinedRowFields(
    std::array{RowField{"status", ownField<&TelemetryReading::status, always>},
               RowField{"address", ownField<&TelemetryReading::address, carriesAddress>}},
    commonRowFields("tilt_x", "tilt_y"),
    std::array{
        RowField{"cal_frame_count", ownField<&TelemetryReading::calFrameCount, softIronResult>},
        RowField{"cal_score", ownField<&TelemetryReading::calScore, softIronResult>}});

constexpr DialStyle kDial{
    .sectorTexts = {"北: ", "东: ", "南: ", "西: ", "东北: ", "东南: ", "西南: ", "西北: "},
    .headingShortest = true,
    .bannerStart = -240,
    .face = DialFace::SongTi};

constexpr IntakeSettings kIntake{.frameLength = kTelemetryFrameLength,
                                 .lampOnEveryRead = false,
                                 .reportWrongLength = true,
                                 .echoInIntake = false};

std::optional<std::uint8_t> frameAddress(const DecodedFrame& frame) {
    if (!carriesAddress(frame)) {
        return std::nullopt;
    }
    return own(frame).address;
}

// name, intake, dial, port row, checksum, address, decode, encode, command, row fields,
// frame address
constexpr ProtocolDescription kAddressed{
    "25",         kIntake,    kDial,          PortRowStyle{.clickClearsFailure = true},
    true,         true,       decodeAccepted, encodeTelemetryFrame,
    commandBytes, kRowFields, frameAddress};

} // namespace

const ProtocolDescription& addressedProtocol() {
    return kAddressed;
}

std::optional<DecodedFrame>
decodeTelemetryFrame(std::span<const std::uint8_t, kTelemetryFrameLength> frame) {
    const std::optional<TelemetryReading> r = decode(frame);
    if (!r) {
        return std::nullopt;
    }
    return DecodedFrame{CommonReading{r->heading, static_cast<double>(r->headingTenths), r->tiltX,
                                      r->tiltY, r->temperature, r->fieldX, r->fieldY, r->fieldZ,
                                      r->headingHundredths, r->tiltXCounts, r->tiltYCounts},
                        OwnReading(*r)};
}

} // namespace compass
