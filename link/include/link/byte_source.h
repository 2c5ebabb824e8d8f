#pragma once

#include "console_common/bytes.h"

#include <cstdint>

namespace compass {

// What the frame intake reads from: a serial port, a test feed, a file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Bytes waiting; 0 from a source that is closed or not opened.
    virtual std::int16_t available() = 0;
    // Removes and returns every byte waiting now, first received first.
    virtual ByteBuffer takeAll() = 0;
};

} // namespace compass
