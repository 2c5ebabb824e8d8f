#pragma once

#include "link/line_read.h"

#include <functional>

namespace compass::logger {

// Where the logger's reads come from. A source cuts the line into reads where
// it went quiet and hands each finished read on, in order, on the thread that
// started it.
class ReadSource {
public:
    virtual ~ReadSource() = default;
    virtual void start(std::function<void(LineRead)> onRead) = 0;
    virtual void stop() = 0;
};

} // namespace compass::logger
