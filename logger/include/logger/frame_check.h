#pragma once

#include "protocol/protocol_description.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace compass::logger {

// A read the intake does not accept, and why.
using RejectedRead = Rejection;

std::string_view kindName(RejectedRead::Kind kind); // "length", "checksum"

using CheckedRead = AcceptedRead;

// The consoles' rule for one read, as the protocol describes it.
CheckedRead checkRead(const ProtocolDescription& protocol, std::span<const std::uint8_t> bytes);

} // namespace compass::logger
