#pragma once

#include "compass20/legacy_protocol.h"
#include "protocol25/telemetry.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace compass::logger {

enum class Protocol { Addressed25, Legacy20 };

int frameLength(Protocol protocol);

// A read the intake does not accept, and why.
struct RejectedRead {
    enum class Kind { Length, Checksum };
    Kind kind = Kind::Length;
    std::size_t length = 0;

    friend bool operator==(const RejectedRead&, const RejectedRead&) = default;
};

std::string_view kindName(RejectedRead::Kind kind); // "length", "checksum"

using CheckedRead = std::variant<TelemetryReading, LegacyReading, RejectedRead>;

// The consoles' rule for one read: exactly one frame long, and for the
// addressed protocol a good checksum, then decoded.
CheckedRead checkRead(Protocol protocol, std::span<const std::uint8_t> bytes);

} // namespace compass::logger
