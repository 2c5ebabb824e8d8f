#include "platform/socket_buffer.h"

#include <sys/socket.h>

namespace compass::platform {

bool setSendBuffer(int socket, int bytes) {
    return ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
}

} // namespace compass::platform
