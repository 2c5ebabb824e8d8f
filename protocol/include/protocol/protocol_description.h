#pragma once

#include "console_common/bytes.h"
#include "console_common/heading_dial.h"
#include "link/baud_search.h"
#include "link/frame_intake.h"
#include "link/port_panel.h"
#include "protocol/reading.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

namespace compass {

// What a module's sensors read, in the raw units of the wire, with what the
// addressed protocol adds: the frames a simulated module and the tests send.
struct ModuleSample {
    std::uint16_t headingHundredths = 0; // 0 to 35999
    std::int16_t tiltX = 0;              // thousandths of a radian
    std::int16_t tiltY = 0;
    std::int16_t fieldX = 0; // 65536 counts to 5 units
    std::int16_t fieldY = 0;
    std::int16_t fieldZ = 0;
    std::int8_t temperature = 25;
    std::uint8_t address = 1;
    std::uint8_t status = 0;
    std::uint16_t sampleCount = 0; // a soft-iron result's, where its protocol has one
    std::uint16_t score = 0;
};

// Decimals of the recorder's columns that are not whole numbers: the
// module's own resolution, so that every count of a raw field gives its own
// text.
inline constexpr int kHeadingDecimals = 2; // the raw field counts hundredths of a degree
inline constexpr int kTiltDecimals = 3;    // a count is 0.0573 degrees
inline constexpr int kFieldDecimals = 5;   // a count is 0.0000763

// One column of the recorder's rows: its name, its value in a decoded frame
// (empty where the frame does not carry it) and its decimals. A whole number
// with decimals counts units of the last decimal (hundredths for 2), so that
// it is written exactly; a double is rounded to its decimals.
using FieldNumber = std::variant<long long, double>;
struct RowField {
    std::string_view name;
    std::optional<FieldNumber> (*value)(const DecodedFrame& frame) = nullptr;
    int decimals = 0;
};

// The column of a member of what every reading says.
template <auto Member> std::optional<FieldNumber> commonField(const DecodedFrame& frame) {
    const auto value = frame.common.*Member;
    if constexpr (std::is_integral_v<decltype(value)>) {
        return FieldNumber{static_cast<long long>(value)};
    } else {
        return FieldNumber{static_cast<double>(value)};
    }
}

// The columns of what every reading says, in the recorder's order; each
// protocol names its two tilt axes.
constexpr std::array<RowField, 7> commonRowFields(std::string_view tiltX, std::string_view tiltY) {
    return {{{"heading", commonField<&CommonReading::headingHundredths>, kHeadingDecimals},
             {tiltX, commonField<&CommonReading::tiltX>, kTiltDecimals},
             {tiltY, commonField<&CommonReading::tiltY>, kTiltDecimals},
             {"temperature", commonField<&CommonReading::temperature>},
             {"field_x", commonField<&CommonReading::fieldX>, kFieldDecimals},
             {"field_y", commonField<&CommonReading::fieldY>, kFieldDecimals},
             {"field_z", commonField<&CommonReading::fieldZ>, kFieldDecimals}}};
}

template <std::size_t... N>
constexpr std::array<RowField, (N + ...)> joinedRowFields(const std::array<RowField, N>&... parts) {
    std::array<RowField, (N + ...)> all{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + static_cast<std::ptrdiff_t>(at)),
      at += N),
     ...);
    return all;
}

// One module protocol, as every shared layer reads it; each protocol's folder
// gives one. Nothing outside a protocol's folder asks which protocol it is.
struct ProtocolDescription {
    std::string_view name; // what --protocol takes: "25", "20"
    IntakeSettings intake; // the frame length among them
    DialStyle dial;
    PortRowStyle portRow;
    bool hasChecksum = true;
    bool hasAddress = true;
    // The decode of an accepted frame; empty when its checksum fails.
    std::optional<DecodedFrame> (*decode)(const Frame& frame);
    // The module's frame for a sample.
    ByteBuffer (*encode)(const ModuleSample& sample);
    // The bytes of one command to a module at `address`.
    ByteBuffer (*command)(std::uint8_t address, std::uint8_t code);
    std::span<const RowField> rowFields;
    // The bus address a frame says it comes from; empty where the frame
    // carries none (a protocol without addresses, a soft-iron result).
    std::optional<std::uint8_t> (*frameAddress)(const DecodedFrame& frame);
};

// A read that is no good frame, and why.
struct Rejection {
    enum class Kind { Length, Checksum };
    Kind kind = Kind::Length;
    std::size_t length = 0;

    friend bool operator==(const Rejection&, const Rejection&) = default;
};

// A read after the consoles' rule: its decoded frame, or why it is none.
using CheckedRead = std::variant<DecodedFrame, Rejection>;

// No module reads a heading of 360.00 degrees or more, nor a tilt beyond half
// a turn; a frame that says so is bytes at a wrong baud rate that happened to
// pass the length and the checksum.
inline constexpr long long kHeadingHundredthsEnd = 36000;
inline constexpr int kTiltCountsLimit = 3142; // pi, in the module's thousandths of a radian

// Whether a decoded reading is one a module can send, for either protocol.
// Nothing clamps or drops an implausible reading; the layers that trust a
// reading (the line's health, the calibration view, a capture) ask this.
constexpr bool isPlausible(const CommonReading& reading) {
    const auto tiltWithin = [](int counts) {
        return counts >= -kTiltCountsLimit && counts <= kTiltCountsLimit;
    };
    return reading.headingHundredths >= 0 && reading.headingHundredths < kHeadingHundredthsEnd &&
           tiltWithin(reading.tiltXCounts) && tiltWithin(reading.tiltYCounts);
}

// How the search for a module's rate counts a read.
inline ReadVerdict baudVerdict(const CheckedRead& read) {
    const auto* frame = std::get_if<DecodedFrame>(&read);
    return frame && isPlausible(frame->common) ? ReadVerdict::PlausibleFrame : ReadVerdict::Other;
}

// The consoles' rule for one read: exactly one frame long, then decoded.
CheckedRead acceptRead(const ProtocolDescription& protocol, ByteBuffer read);

} // namespace compass
