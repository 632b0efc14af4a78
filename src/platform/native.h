// The system zorva was built for: its FileSystem.
#pragma once

#if defined(_WIN32)
#include "platform/win32_file_system.h"
#else
#include "platform/posix_file_system.h"
#endif

namespace zorva {

#if defined(_WIN32)
using NativeFileSystem = Win32FileSystem;
#else
using NativeFileSystem = PosixFileSystem;
#endif

}  // namespace zorva
