#pragma once

#include "console_common/bytes.h"

namespace compass {

// Where commands go: one write of a whole byte array, which fails (false)
// while the port is closed. Nothing is ever written in part.
class PortWriter {
public:
    virtual ~PortWriter() = default;
    [[nodiscard]] virtual bool write(const ByteBuffer& bytes) = 0;
};

} // namespace compass
