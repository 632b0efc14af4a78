// The seam between zorva and the files it works on. The program uses the POSIX
// or the Win32 implementation (posix_file_system.h, win32_file_system.h), chosen
// when it is built; tests use MemoryFileSystem (memory_file_system.h), which can be
// told to fail.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace zorva {

// The size of the blocks in which zorva reads and writes files, whatever their
// size: large enough that a long log costs few system calls, small enough that
// a run's memory stays flat.
inline constexpr std::size_t kBlockSize = 256 * 1024;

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

// A file open for writing: either the replacement of a file (open_output) or an
// append to it (open_append). Destroying it before commit() abandons it: a
// replacement's temporary file is removed and the old file stays as it was; an
// append is undone, so the file gets back its old length and every byte the append
// overwrote.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  // Writes all of `bytes` or fails (kDiskFull when the disk takes fewer). A failed
  // write leaves the file to be abandoned.
  virtual Status write(std::string_view bytes) = 0;

  // Writes `first` and then `second`, as two write() calls would, and fails as they
  // do. The file system may take both in one system call.
  virtual Status write_both(std::string_view first, std::string_view second);

  // Writes the next `length` bytes of `from` as they are, as write() would, and
  // fails as it does; fails with kIoError when `from` ends sooner, and as
  // out_of_memory() when no block can be had to pass them through. The file
  // system may copy them without passing them through the program.
  virtual Status copy_from(InputFile& from, std::uint64_t length);

  // Puts what was written so far on the disk, so that a power cut after commit()
  // keeps it; the commit of a synced file then also puts its name on the disk
  // (the directory is synced after the rename, or after an append created the
  // file). Without sync(), a power cut may lose what was written and committed,
  // or leave the file empty. A file system that cannot sync ("not supported")
  // counts as synced. A failed sync leaves the file to be abandoned.
  virtual Status sync() = 0;

  // Makes what was written last. A replacement takes the old file's place in one
  // rename, keeping the old file's permission bits; an append simply stays. On
  // failure the file is abandoned. Only valid once. When the change is made but
  // the directory of a synced file cannot be synced, commit() fails with that
  // error and the change stays.
  virtual Status commit() = 0;
};

// Held while a run has its directory to itself; released when destroyed.
class DirectoryLock {
 public:
  virtual ~DirectoryLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading. A relative path resolves against the
  // file system's root, and each component of the path is matched against the
  // directory's entries without regard to ASCII case when no entry matches
  // exactly (platform/names.h). Only a regular file (a symbolic link followed) is
  // opened: anything else (a directory, FIFO, socket or device) is refused at once
  // as kAccessDenied "not a regular file", without waiting on it. An empty path
  // fails as kBadName.
  virtual Result<std::unique_ptr<InputFile>> open_input(std::string_view path) = 0;

  // Opens a replacement for `path`, found by the same name rule or created under
  // the name as written: what is written goes to a new temporary file beside the
  // file (replacement_path; a regular file left there is replaced, anything else
  // is left alone and the next free name used), never created through a symbolic
  // link, which commit() renames over the file. Readers see the old file whole
  // until then. A symbolic link at `path` is followed: the file it leads to is
  // replaced and the link stays. Fails with kPathNotFound when the directory is
  // missing, kAccessDenied when the file has no write bit at all, is not a regular
  // file or cannot be created; never with kNotFound.
  virtual Result<std::unique_ptr<OutputFile>> open_output(std::string_view path) = 0;

  // Opens `path` for writing after its contents, creating a missing file. Writing
  // starts at the first byte 26 among the file's last 128 bytes, which the new
  // bytes overwrite, and otherwise at the end (append_start). Fails as open_output
  // does; never with kNotFound.
  virtual Result<std::unique_ptr<OutputFile>> open_append(std::string_view path) = 0;

  // Renames `from` onto `to` in one step, replacing `to` (the file a symbolic link
  // at `to` leads to), and syncs the directory, so that the rename is on the disk
  // before any later one. Fails with kNotFound when `from` does not exist, and
  // with kAccessDenied when `to` has no write bit at all or either is not a regular
  // file; `from` then stays as it was. When only the sync fails, the rename stays.
  virtual Status rename(std::string_view from, std::string_view to) = 0;

  // Removes the temporary file that an interrupted replacement of `path` left
  // beside it. Succeeds when there is none. Something there that is not a regular
  // file is left alone and refused as kAccessDenied "<its name>: not a regular
  // file"; regular files under the other names (replacement_path) then go, up to
  // the first free one.
  virtual Status remove_leftover(std::string_view path) = 0;

  // Takes the exclusive lock on the root directory, waiting up to `wait` for a run
  // that holds it. Fails with kLockTimeout when the wait runs out.
  virtual Result<std::unique_ptr<DirectoryLock>> lock_directory(
      std::chrono::milliseconds wait) = 0;
};

// The temporary file's name for a replacement of the file at `path`: the same
// directory, the name with ".zorva-new" after it. When something that is not a
// regular file stands under that name, a replacement uses the first free one of
// the names with "-2" up to "-9" after that (attempt 2 to kTemporaryNames).
std::string replacement_path(std::string_view path, int attempt = 1);
inline constexpr int kTemporaryNames = 9;

// Where an append to a file of `size` bytes starts, given the file's last bytes
// `tail` (its last 128 bytes, or all of it when shorter): at the first byte 26 in
// them, or else at the end.
std::uint64_t append_start(std::uint64_t size, std::string_view tail);

// The failure of a lock_directory() that waited for `wait` in vain:
// kLockTimeout, "held by another run for 30 seconds".
Error lock_timeout(std::chrono::milliseconds wait);

// How many of a file's last bytes open_append searches for byte 26.
inline constexpr std::size_t kAppendSearchLength = 128;

}  // namespace zorva
