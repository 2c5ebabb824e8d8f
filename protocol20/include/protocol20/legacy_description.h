#pragma once

#include "protocol/protocol_description.h"
#include "protocol20/legacy_protocol.h"

#include <span>

namespace compass {

// The legacy protocol as the shared layers read it.
const ProtocolDescription& legacyProtocol();

// What the console hands on of a legacy frame; every frame decodes.
DecodedFrame decodeLegacy(std::span<const std::uint8_t, kLegacyFrameLength> frame);

} // namespace compass
