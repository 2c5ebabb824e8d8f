#include "protocol25/description.h"

#include "protocol25/command_frames.h"

#include <array>

namespace compass {

namespace {

const TelemetryReading& own(const DecodedFrame& frame) {
    return *frame.own.get<TelemetryReading>();
}

std::optional<FieldNumber> whole(long long value, bool carried = true) {
    if (!carried) {
        return std::nullopt;
    }
    return FieldNumber{value};
}

bool softIronResult(const TelemetryReading& r) {
    return r.status == static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone);
}

// The recorder's columns, in order.
constexpr std::array kRowFields{
    RowField{"status", [](const DecodedFrame& f) { return whole(own(f).status); }},
    RowField{"address",
             [](const DecodedFrame& f) { return whole(own(f).address, own(f).carriesAddress()); }},
    RowField{"heading",
             [](const DecodedFrame& f) { return std::optional(FieldNumber{f.common.heading}); }},
    RowField{"tilt_x",
             [](const DecodedFrame& f) { return std::optional(FieldNumber{f.common.tiltX}); }},
    RowField{"tilt_y",
             [](const DecodedFrame& f) { return std::optional(FieldNumber{f.common.tiltY}); }},
    RowField{"temperature", [](const DecodedFrame& f) { return whole(f.common.temperature); }},
    RowField{"field_x",
             [](const DecodedFrame& f) { return std::optional(FieldNumber{f.common.fieldX}); }},
    RowField{"field_y",
             [](const DecodedFrame& f) { return std::optional(FieldNumber{f.common.fieldY}); }},
    RowField{"field_z",
             [](const DecodedFrame& f) { return std::optional(FieldNumber{f.common.fieldZ}); }},
    RowField{
        "cal_frame_count",
        [](const DecodedFrame& f) { return whole(own(f).calFrameCount, softIronResult(own(f))); }},
    RowField{"cal_score",
             [](const DecodedFrame& f) { return whole(own(f).calScore, softIronResult(own(f))); }},
};

std::optional<DecodedFrame> decodeAccepted(const Frame& frame) {
    // A Frame is one frame long: the intake was given this protocol's length.
    return decodeTelemetryFrame(std::span<const std::uint8_t, kTelemetryFrameLength>(
        frame.bytes().data(), kTelemetryFrameLength));
}

ByteBuffer commandBytes(std::uint8_t address, std::uint8_t code) {
    return encodeCommandFrame(address, code);
}

constexpr ProtocolDescription kAddressed{
    .name = "25",
    .intake = {.frameLength = kTelemetryFrameLength,
               .lampOnEveryRead = false,
               .reportWrongLength = true,
               .echoInIntake = false},
    .dial = {.sectorTexts = {"北: ", "东: ", "南: ", "西: ", "东北: ", "东南: ", "西南: ",
                             "西北: "},
             .headingShortest = true,
             .bannerStart = -240,
             .face = DialFace::SongTi},
    .portRow = {.clickClearsFailure = true},
    .hasChecksum = true,
    .hasAddress = true,
    .decode = decodeAccepted,
    .encode = encodeTelemetryFrame,
    .command = commandBytes,
    .rowFields = kRowFields,
};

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
                                      r->tiltY, r->temperature, r->fieldX, r->fieldY, r->fieldZ},
                        OwnReading(*r)};
}

} // namespace compass
