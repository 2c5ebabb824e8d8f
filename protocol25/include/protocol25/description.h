#pragma once

#include "protocol/protocol_description.h"
#include "protocol25/telemetry.h"

#include <optional>
#include <span>

namespace compass {

// The addressed protocol as the shared layers read it.
const ProtocolDescription& addressedProtocol();

// What the console hands on of a telemetry frame; empty on a checksum failure.
std::optional<DecodedFrame>
decodeTelemetryFrame(std::span<const std::uint8_t, kTelemetryFrameLength> frame);

} // namespace compass
