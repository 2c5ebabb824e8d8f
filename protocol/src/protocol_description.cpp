/*
 * Turns one read into a decoded frame or the reason it is refused; the length is tested first, so
 * decode gets only whole frames.
 */
#include "protocol/protocol_description.h"

#include <utility>

namespace compass {

CheckedRead acceptRead(const ProtocolDescription& protocol, ByteBuffer read) {
    // Taken before the move below, because either Rejection reports it.
    const std::size_t length = read.size();
    const std::optional<Frame> frame =
        acceptFrame(std::move(read), static_cast<std::size_t>(protocol.intake.frameLength));
    if (!frame) {
        return Rejection{Rejection::Kind::Length, length};
    }
    if (std::optional<DecodedFrame> decoded = protocol.decode(*frame)) {
        return *std::move(decoded);
    }
    return Rejection{Rejection::Kind::Checksum, length};
}

} // namespace compass
