/*
 * Holds the one list of protocols and answers lookups by scanning it in row order, by name or by
 * frame length.
 */
#include "protocols/protocol_table.h"

#include "protocol20/legacy_description.h"
#include "protocol25/description.h"

#include <array>

namespace compass {

std::span<const ProtocolDescription* const> protocols() {
    // Static, so the returned span stays valid after the call.
    static const std::array<const ProtocolDescription*, 2> kRows{&addressedProtocol(),
                                                                 &legacyProtocol()};
    return kRows;
}

const ProtocolDescription* protocolNamed(std::string_view name) {
    for (const ProtocolDescription* protocol : protocols()) {
        if (protocol->name == name) {
            return protocol;
        }
    }
    return nullptr;
}

const ProtocolDescription* otherProtocolOfLength(const ProtocolDescription& own,
                                                 std::size_t length) {
    for (const ProtocolDescription* protocol : protocols()) {
        // `own` is told apart by address, so it has to be the table's object; a copy would match
        // itself.
        if (protocol != &own && static_cast<std::size_t>(protocol->intake.frameLength) == length) {
            return protocol;
        }
    }
    return nullptr;
}

} // namespace compass
