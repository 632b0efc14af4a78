// FileSystem on POSIX: the files under one root directory of the real file system.
#pragma once

#include <sys/stat.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

  // A directory's entries as its listing gives them: each name, and whether the
  // listing says that it is a regular file (not a link to one).
  using Entries = std::vector<std::pair<std::string, bool>>;
  using Listings = std::map<std::string, Entries>;

  // resolve(), and what lstat() found at the last component when it is there as
  // written (nothing otherwise), so that it need not be looked at again. With
  // `absent`, says whether the last component is missing, the name rule having
  // found no entry for it either.
  // While the lock is held, what lstat() found at a name of the root directory is
  // kept (looks_) and used again, unless `fresh` asks for a look of its own.
  std::string resolve(std::string_view path, std::optional<struct stat>& last,
                      bool* absent = nullptr, bool fresh = false) const;

  // The entry of `directory` that `name` stands for, if the directory can be
  // listed and holds one. While this file system holds the lock (lock_directory),
  // the run has the data directory to itself: the root is listed once and its names
  // kept, and what this file system makes or removes there noted in them
  // (note_name).
  std::optional<std::string> matching_entry(const std::string& directory,
                                            std::string_view name) const;

  // What the name rule listed is no longer the directory's: a name has been made
  // or removed.
  void forget_listings() const;

  // This file system made (`made`) or removed the entry at the real path
  // `on_disk`, a regular file when `regular`: the listings of the directory that
  // holds it say so too.
  void note_name(const std::string& on_disk, bool made, bool regular) const;

  // The entries of the directory at the real path `directory`: kept in listings_
  // while the lock is held when it is the root, otherwise listed into `scratch`.
  // Nothing when it cannot be listed.
  const Entries* listing(const std::string& directory,
                         std::optional<Entries>& scratch) const;

  // Where `path`, a name in the root directory, lies, told by the root's listing
  // while the lock is held: when a regular file stands there as written, or
  // nothing stands there by any spelling. Nothing otherwise (a link, another
  // spelling, no lock), for real_path() to tell.
  std::optional<std::string> listed_path(std::string_view path) const;

  // Whether the data directory's listing, kept under the lock, has no entry that
  // `name` stands for by the name rule; false when none is kept.
  bool kept_without(std::string_view name) const;

  // Whether the directory at the real path `directory` is known to hold none of
  // `names`, as written: only while the lock is held, from its listing, which is
  // then made when there is none.
  bool listed_without(const std::string& directory,
                      std::initializer_list<std::string_view> names) const;

  // stat() of the directory at the real path `directory`, errno set when it
  // fails. While the lock is held, a directory found is looked at once: zorva
  // never moves or removes a directory, and one made since was not found before.
  int directory_status(const std::string& directory, struct stat& status) const;

  // The failure to open the existing file `on_disk`: kNotFound when the file alone
  // is missing, its directory there (looked at once under the lock).
  Error open_error(int error_number, const std::string& on_disk) const;

  // Where `path` (relative to the root, or absolute) lies on the real file system.
  std::string on_disk_path(std::string_view path) const;

  // Where the file that `path` names under the name rule lies on the real file
  // system, a symbolic link followed to the file it leads to.
  Result<std::string> real_path(std::string_view path) const;

  // real_path(), and what stat() would find there when it was seen on the way;
  // with `absent`, whether it was found missing on the way.
  Result<std::string> real_path(std::string_view path,
                                std::optional<struct stat>& known,
                                bool* absent = nullptr, bool fresh = false) const;

  // How writable_target() learns that a file may be written.
  enum class WriteCheck {
    kAccess,     // access() asks, unless this run opened the file for writing
    kByTheOpen,  // the caller opens the file for writing, which asks for itself
  };

  // The file at real_path(path), unless it may not be written: a directory, a file
  // with no write bit at all, or one that access() refuses.
  Result<WriteTarget> writable_target(std::string_view path,
                                      WriteCheck check = WriteCheck::kAccess) const;

  // `error`, a failure to make or remove a name in the directory that holds the
  // real path `on_disk`, as kDataDirectoryDenied when that directory is the root
  // and may not be written.
  Error in_directory_of(Error error, const std::string& on_disk) const;

  // check_directory() of the directory at the real path `directory`.
  Status check_directory_on_disk(const std::string& directory) const;

  // Gives the file `fd`, which this file system has just created, the bits
  // take_notices() speaks of; `known` is what fstat() found of it, when the caller
  // looked already.
  Status own_new_file(int fd, const struct stat* known = nullptr);

  std::string root_;
  // The root's listing while the lock is held (held_ alive), by its path; shared
  // with the replacements being written, whose commit may make a name.
  std::shared_ptr<Listings> listings_ = std::make_shared<Listings>();
  std::weak_ptr<void> held_;
  // What lstat() found at names of the root directory while the lock is held, by
  // their paths on disk: each forgotten when this file system puts another file
  // under the name, or removes it. Shared with the replacements and appends being
  // written, whose commit or undo may do that.
  using Looks = std::map<std::string, struct stat>;
  std::shared_ptr<Looks> looks_ = std::make_shared<Looks>();
  // Which directory each of listings_ is, where it was told.
  mutable std::map<std::string, FileId> listed_ids_;
  // What directory_status() found, while the lock is held.
  mutable std::map<std::string, struct stat> directories_;
  // The real paths of the files that this run opened for writing in place, while
  // the lock is held: each may be written, as its open found, until a rename,
  // replacement or removal puts another file under its name.
  mutable std::set<std::string> opened_for_writing_;
  // Since take_notices() was last called: the mode that new files had from the
  // umask, and the one they were given instead.
  std::optional<std::pair<mode_t, mode_t>> widened_;
};

}  // namespace zorva
