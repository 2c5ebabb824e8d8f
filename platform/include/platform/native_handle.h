#pragma once

namespace compass::platform {

// What the system names an open file, device or event by: a descriptor on
// POSIX systems, a HANDLE on Windows.
#ifdef _WIN32
using NativeHandle = void*;
inline const NativeHandle kNoHandle = reinterpret_cast<void*>(-1); // INVALID_HANDLE_VALUE
#else
using NativeHandle = int;
inline constexpr NativeHandle kNoHandle = -1;
#endif

} // namespace compass::platform
