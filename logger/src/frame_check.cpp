#include "logger/frame_check.h"

namespace compass::logger {

int frameLength(Protocol protocol) {
    return protocol == Protocol::Addressed25 ? kTelemetryFrameLength : kLegacyFrameLength;
}

std::string_view kindName(RejectedRead::Kind kind) {
    return kind == RejectedRead::Kind::Length ? "length" : "checksum";
}

CheckedRead checkRead(Protocol protocol, std::span<const std::uint8_t> bytes) {
    if (bytes.size() != static_cast<std::size_t>(frameLength(protocol))) {
        return RejectedRead{RejectedRead::Kind::Length, bytes.size()};
    }
    if (protocol == Protocol::Legacy20) {
        return decodeLegacyFrame(bytes.first<kLegacyFrameLength>());
    }
    if (const auto reading = decode(bytes.first<kTelemetryFrameLength>())) {
        return *reading;
    }
    return RejectedRead{RejectedRead::Kind::Checksum, bytes.size()};
}

} // namespace compass::logger
