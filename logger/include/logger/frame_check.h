#pragma once

#include "protocol/protocol_description.h"

#include <string_view>

namespace compass::logger {

std::string_view kindName(Rejection::Kind kind); // "length", "checksum"

} // namespace compass::logger
