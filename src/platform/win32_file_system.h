// FileSystem on Windows: the files under one root directory, opened with the
// wide-character calls. Paths are bytes in code page 437; drive letters, UNC paths
// and both slashes are read as Windows reads them.
#pragma once

#include <chrono>
#include <string>

#include "platform/file_system.h"

namespace zorva {

// How long a step waits for another program (the board showing a bulletin on
// another node) to let go of a file it has open without sharing.
inline constexpr std::chrono::milliseconds kSharingWait{1000};

class Win32FileSystem : public FileSystem {
 public:
  // Relative paths resolve against `root` (the current directory for the program).
  // A file held open by another program is tried again for up to `sharing_wait`.
  explicit Win32FileSystem(std::string root = ".",
                           std::chrono::milliseconds sharing_wait = kSharingWait);

  // The file is read where it lies, as much at a time as is asked, and shares
  // reads, writes and deletion with every other program while it is open: a
  // replacement of it (open_output, rename) goes ahead, and the reader goes on
  // reading the old bytes. A device ("CON", "NUL") is refused as not a regular file.
  Result<std::unique_ptr<InputFile>> open_input(std::string_view path) override;

  // The temporary file replaces the old one with MoveFileExW, written through; it
  // takes over the old file's hidden, system and archive attributes. A file with
  // the read-only attribute is refused as kAccessDenied. An old file that is open
  // for reading, sharing its deletion, is first moved aside (beside it, with
  // ".zorva-old" after its name) and removed once replaced; remove_leftover puts
  // back one that a killed run left aside.
  Result<std::unique_ptr<OutputFile>> open_output(std::string_view path) override;

  Result<std::unique_ptr<OutputFile>> open_append(std::string_view path) override;
  Status rename(std::string_view from, std::string_view to) override;

  // A link by CreateHardLinkW (NTFS); a copy where the file system has no links
  // (FAT, exFAT, many shares, another drive), moved to `to` by MoveFileExW,
  // which replaces nothing. Windows keeps the directory's entries itself: there
  // is no directory to sync.
  Result<NewName> add_name(std::string_view from, std::string_view to) override;
  Status create_directory(std::string_view path) override;
  Status list_directory(std::string_view path,
                        const std::function<void(std::string_view)>& each) override;
  // The kind from the attributes that the listing gives.
  Status list_directory_kinds(
      std::string_view path,
      const std::function<void(std::string_view, EntryKind)>& each) override;
  // A file with the read-only attribute is removed as well.
  Status remove_file(std::string_view path) override;
  Status remove_leftover(std::string_view path) override;

  // The identities are the volume serial number and the file index. A file that
  // is there is named by its final path (links followed, long names for short
  // ones).
  Result<FilePlace> locate(std::string_view path) override;

  // The lock is LockFileEx on the file "zorva.lck" in the root directory, open for
  // writing, created when missing and never removed. It belongs to the open file, not
  // the process: two Win32FileSystem objects on one root exclude each other.
  Result<std::unique_ptr<DirectoryLock>> lock_directory(
      std::chrono::milliseconds wait) override;

  // GetFullPathNameW's path: "." and ".." taken away, a relative path from the
  // root, a drive letter or UNC path as it stands.
  std::optional<std::string> full_path(std::string_view path) override;
  // Only whether the folder is there: Windows' permissions on it are not looked at
  // (a run meets them when it writes), and a denial is never told apart as the
  // data directory's (kDataDirectoryDenied).
  Status check_directory(std::string_view path) override;
  Status check_output(std::string_view path) override;
  // Takes a shared LockFileEx lock on the lock's file, open for reading, and lets
  // go of it at once.
  Result<bool> lock_held() override;

  // The path that `path` stands for under the name rule: each existing component
  // below the path's root (a drive, a UNC share) replaced by the directory entry it
  // matches, the rest kept as written.
  std::string resolve(std::string_view path) const;

 private:
  struct WriteTarget;

  // Where `path` (relative to the root, or absolute) lies on the real file system.
  std::string on_disk_path(std::string_view path) const;

  // The file at `path` under the name rule, unless it may not be written: a
  // directory, a device, or a file with the read-only attribute.
  Result<WriteTarget> writable_target(std::string_view path) const;

  // check_directory() of the folder at `directory` on the real file system.
  Status check_directory_on_disk(const std::wstring& directory) const;

  std::string root_;
  std::chrono::milliseconds sharing_wait_;
};

}  // namespace zorva
