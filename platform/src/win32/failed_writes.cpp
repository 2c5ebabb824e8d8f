#include "platform/failed_writes.h"

namespace compass::platform {

// Nothing to ignore: a failed WriteFile returns its error.
void letFailedWritesReturn() {}

} // namespace compass::platform
