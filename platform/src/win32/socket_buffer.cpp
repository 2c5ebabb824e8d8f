/*
 * Asks the system for a send buffer of the given size and tells whether it agreed.
 */
#include "platform/socket_buffer.h"

#include <winsock2.h>

namespace compass::platform {

bool setSendBuffer(int socket, int bytes) {
    return ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_SNDBUF,
                        reinterpret_cast<const char*>(&bytes), sizeof bytes) == 0;
}

} // namespace compass::platform
