// FileSystem on POSIX: the files under one root directory of the real file system.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace zorva {

class PosixFileSystem : public FileSystem {
 public:
  // Relative paths resolve against `root` (the current directory for the program).
  explicit PosixFileSystem(std::string root = ".");

  Result<std::unique_ptr<InputFile>> open_input(std::string_view path) override;
  Result<std::unique_ptr<OutputFile>> open_output(std::string_view path) override;

  // Also needs permission to read the file: it searches the file's last bytes.
  Result<std::unique_ptr<OutputFile>> open_append(std::string_view path) override;

  Status rename(std::string_view from, std::string_view to) override;

  // A link by link(2); a copy where the file system refuses links (EPERM, EXDEV,
  // EMLINK, ENOTSUP: FAT, many network shares), renamed to `to` without replacing
  // anything that came there meanwhile.
  Result<NewName> add_name(std::string_view from, std::string_view to) override;
  Status create_directory(std::string_view path) override;
  Status list_directory(std::string_view path,
                        const std::function<void(std::string_view)>& each) override;
  // The kind from readdir(), or from lstat() where readdir() does not tell it.
  Status list_directory_kinds(
      std::string_view path,
      const std::function<void(std::string_view, EntryKind)>& each) override;
  Status remove_file(std::string_view path) override;
  Status remove_leftover(std::string_view path) override;

  // A file that zorva creates is its own, to be read and replaced by later runs: it
  // gets at least the owner's read and write bits, whatever the umask leaves of
  // 0666; the first time that takes more than the umask gives, a notice says so.
  std::vector<std::string> take_notices() override;

  // The identities are the device and inode numbers (st_dev, st_ino).
  Result<FilePlace> locate(std::string_view path) override;

  // The lock is flock() on the file "zorva.lck" in the root directory, open for
  // writing, created when missing and never removed. It is held by the file as
  // each call opens it rather than by the process: two PosixFileSystem objects on
  // one root exclude each other even within one process.
  Result<std::unique_ptr<DirectoryLock>> lock_directory(
      std::chrono::milliseconds wait) override;

  std::optional<std::string> full_path(std::string_view path) override;

  // What access(2) says of the directory: root may write in any directory of a
  // file system that is not mounted read-only, and so may zorva when root runs it.
  Status check_directory(std::string_view path) override;
  Status check_output(std::string_view path) override;
  // Takes a shared flock() on the lock's file, open for reading, and lets go of it
  // at once; a run that tries to lock at that moment tries again after its pause.
  Result<bool> lock_held() override;

  // The path that `path` stands for under the name rule: each existing component
  // replaced by the directory entry it matches, the rest kept as written. A
  // relative path stays relative to the root.
  std::string resolve(std::string_view path) const;

 private:
  struct WriteTarget;

  // resolve(), and what lstat() found at the last component when it is there as
  // written (nothing otherwise), so that it need not be looked at again.
  std::string resolve(std::string_view path, std::optional<struct stat>& last) const;

  // Where `path` (relative to the root, or absolute) lies on the real file system.
  std::string on_disk_path(std::string_view path) const;

  // Where the file that `path` names under the name rule lies on the real file
  // system, a symbolic link followed to the file it leads to.
  Result<std::string> real_path(std::string_view path) const;

  // real_path(), and what stat() would find there when it was seen on the way.
  Result<std::string> real_path(std::string_view path,
                                std::optional<struct stat>& known) const;

  // The file at real_path(path), unless it may not be written: a directory, a file
  // with no write bit at all, or one that access() refuses.
  Result<WriteTarget> writable_target(std::string_view path) const;

  // `error`, a failure to make or remove a name in the directory that holds the
  // real path `on_disk`, as kDataDirectoryDenied when that directory is the root
  // and may not be written.
  Error in_directory_of(Error error, const std::string& on_disk) const;

  // check_directory() of the directory at the real path `directory`.
  Status check_directory_on_disk(const std::string& directory) const;

  // Gives the file `fd`, which this file system has just created, the bits
  // take_notices() speaks of.
  Status own_new_file(int fd);

  std::string root_;
  // Since take_notices() was last called: the mode that new files had from the
  // umask, and the one they were given instead.
  std::optional<std::pair<mode_t, mode_t>> widened_;
};

}  // namespace zorva
