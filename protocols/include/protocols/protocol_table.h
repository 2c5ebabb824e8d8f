#pragma once

#include "protocol/protocol_description.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace compass {

// Every protocol, one row each; a new protocol is one more row.
std::span<const ProtocolDescription* const> protocols();

// The protocol `name` names ("25", "20"); null for none.
const ProtocolDescription* protocolNamed(std::string_view name);

// Another protocol than `own` whose frames are `length` bytes long; null for
// none. A read of that length hints at the wrong protocol chosen.
const ProtocolDescription* otherProtocolOfLength(const ProtocolDescription& own,
                                                 std::size_t length);

} // namespace compass
