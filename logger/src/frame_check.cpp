/*
 * Copies a span of raw bytes into an owned buffer for acceptRead(), and gives the word for a
 * rejection's kind.
 */
#include "logger/frame_check.h"

namespace compass::logger {

std::string_view kindName(RejectedRead::Kind kind) {
    return kind == RejectedRead::Kind::Length ? "length" : "checksum";
}

CheckedRead checkRead(const ProtocolDescription& protocol, std::span<const std::uint8_t> bytes) {
    return acceptRead(protocol, ByteBuffer(bytes.begin(), bytes.end()));
}

} // namespace compass::logger
