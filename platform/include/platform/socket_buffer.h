#pragma once

namespace compass::platform {

// Asks the system to hold at most about `bytes` unsent bytes for the
// socket (a library's own connection); false when it refused.
bool setSendBuffer(int socket, int bytes);

} // namespace compass::platform
