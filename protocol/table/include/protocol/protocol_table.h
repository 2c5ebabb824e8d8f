#pragma once

#include "protocol/protocol_description.h"

#include <span>
#include <string_view>

namespace compass {

// Every protocol, one row each; a new protocol is one more row.
std::span<const ProtocolDescription* const> protocols();

// The protocol `name` names ("25", "20"); null for none.
const ProtocolDescription* protocolNamed(std::string_view name);

} // namespace compass
