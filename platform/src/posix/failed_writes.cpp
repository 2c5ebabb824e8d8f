/*
 * Ignores two signals, so failed writes return EPIPE or EFBIG instead.
 */
#include "platform/failed_writes.h"

#include <csignal>

namespace compass::platform {

void letFailedWritesReturn() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace compass::platform
