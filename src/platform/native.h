// The system zorva was built for: its FileSystem, and the configuration path as
// that system hands the command line over.
#pragma once

#include <string>

#if defined(_WIN32)
#include "platform/win32_file_system.h"
#else
#include "platform/command_line.h"
#include "platform/posix_file_system.h"
#endif

namespace zorva {

#if defined(_WIN32)
using NativeFileSystem = Win32FileSystem;

// The configuration path of this process's command line, read as wide characters
// and given in code page 437; `argc` and `argv` are passed over.
std::string native_config_path(int argc, char** argv);
#else
using NativeFileSystem = PosixFileSystem;

inline std::string native_config_path(int argc, char** argv) {
  return config_path_from_arguments(argc, argv);
}
#endif

}  // namespace zorva
