// The seam between zorva and the files it works on. The program uses the POSIX
// implementation (posix_file_system.h); tests use MemoryFileSystem
// (memory_file_system.h), which can be told to fail.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "platform/result.h"

namespace zorva {

// A file open for reading, from its first byte onwards. Closed when destroyed.
class InputFile {
 public:
  virtual ~InputFile() = default;

  // Reads up to buffer.size() bytes into buffer and gives how many it read; 0 only
  // at the end of the file.
  virtual Result<std::size_t> read(std::span<char> buffer) = 0;

  // Moves back to the first byte of the file.
  virtual Status rewind() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading. A relative path resolves against the
  // file system's root, and each component of the path is matched against the
  // directory's entries without regard to ASCII case when no entry matches
  // exactly (platform/names.h). A directory in the file's place is refused as
  // kAccessDenied; an empty path as kBadName.
  virtual Result<std::unique_ptr<InputFile>> open_input(std::string_view path) = 0;
};

}  // namespace zorva
