// An in-memory FileSystem for tests: a map of paths to contents that keeps the
// name rule of the real one, can be told to fail a given operation, to stop dead
// after a number of changes as a killed run would, and to lose what a power cut
// may lose.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zorva {

class MemoryFileSystem : public FileSystem {
 public:
  // Adds a file that has long been on the disk (it survives any power cut).
  // Adding a path again replaces its contents. Directories are not kept: every
  // directory exists, except for add_name and list_directory, which find only one
  // that holds a file or that create_directory made. Such a directory is no
  // regular file, as on a disk: a read, a write, a rename or a removal of it is
  // refused as not_regular(), and add_name finds its name taken; one in the place
  // of a replacement's temporary file is passed by for the next free name. The
  // operations find a path by the name rule of platform/names.h, component by
  // component among the files' and those directories' paths (exact first, else
  // the smallest in byte order that differs only in ASCII case); a missing file is
  // created under the path as written. Opening a missing file
  // fails as kNotFound ("No such file or directory"), an empty path as kBadName.
  void add_file(const std::string& path, std::string contents);

  // The contents of the file at exactly `path`, or nothing when no such file
  // exists.
  std::optional<std::string> contents(const std::string& path) const;

  // Every existing file, in byte order of their paths.
  std::vector<std::string> paths() const;

  // Makes every later open_input of `path` fail with `error`, whether or not the
  // file was added.
  void fail_open(const std::string& path, Error error);

  // Makes reads from files of `path` opened later fail with `error` once they reach
  // `after_bytes` bytes into the file: the read that would cross that point stops
  // there, every read from it on fails. A rewind goes back before it.
  void fail_read(const std::string& path, std::size_t after_bytes, Error error);

  // Makes every later open_output and open_append of `path`, and every rename onto
  // it, fail with `error`.
  void fail_create(const std::string& path, Error error);

  // Makes writes to `path` opened later fail with `error` once that open has
  // written `after_bytes` bytes: the write that crosses the point writes its first
  // part, then fails, and so does every later write to it.
  void fail_write(const std::string& path, std::size_t after_bytes, Error error);

  // Makes add_name copy files as a file system without links does, from now on.
  void refuse_links() { links_refused_ = true; }

  // Makes every later lock_directory fail with `error`.
  void fail_lock(Error error);

  // Lets another run hold the lock: every later lock_directory waits in vain for
  // the time it is given, and fails as a real wait that ran out does
  // (lock_timeout), and lock_held() says so. No time passes.
  void hold_lock();

  // Makes the directory `directory` ("" for the root) refuse every new name and
  // every removal from now on, as a directory that may not be written does: a
  // replacement of a file there, a file created there, a rename into or out of it,
  // a new name or a new directory in it, a removal from it. An append to a file
  // that is there still works. The root refuses as kDataDirectoryDenied, any other
  // directory as kAccessDenied, both "Permission denied"; check_directory() and
  // check_output() say so.
  void deny_directory(const std::string& directory);

  // Makes the operation `number` operations from now (0 for the next one) fail
  // with `error`, changing nothing. Operations are the calls of the seam: every
  // open_input, read, open_output, open_append, write, sync, commit, rename,
  // add_name, create_directory, list_directory, remove_file, remove_leftover,
  // lock_directory, locate, full_path, check_directory, check_output and
  // lock_held; the directory sync that follows a synced commit, a rename or a
  // new name; the copy and the rename of a copy that add_name makes, and the copy
  // that gives an append's file a name of its own; operation_names() lists those
  // made so far.
  void fail_operation(int number, Error error);

  // What each operation made so far was, in order ("write TODAY.TXT").
  const std::vector<std::string>& operation_names() const { return operations_; }

  // Lets the next `changes` changes happen (an open for writing or appending, a
  // write, a sync, a commit, an abandon, a rename, a new name, a copy, a new
  // directory, a removal) and then stops:
  // every later call fails with kIoError and changes nothing, as if the run had
  // been killed.
  void stop_after(int changes);

  // How many changes have been made so far.
  int changes() const { return changes_; }

  // Cuts the power: each file keeps only what was synced of it (a file never
  // synced is empty), and each name only what the last sync of its directory saw
  // (a created file that no directory sync saw is gone, a removed or renamed one
  // is back). This is the worst that an ordered file system may do.
  void power_cut();

  // Starts afresh on the files as they are: no failure is set any longer (no
  // directory is denied) and a stopped file system works again, as after a reboot.
  void restart();

  // How many times open_input has been called for `path`, failed calls included.
  int open_count(const std::string& path) const;

  Result<std::unique_ptr<InputFile>> open_input(std::string_view path) override;
  Result<std::unique_ptr<OutputFile>> open_output(std::string_view path) override;
  Result<std::unique_ptr<OutputFile>> open_append(std::string_view path) override;
  Status rename(std::string_view from, std::string_view to) override;
  // A link makes both names share one file, as on a disk: a write through either
  // shows in both, and a power cut keeps each name as its directory's last sync
  // saw it.
  Result<NewName> add_name(std::string_view from, std::string_view to) override;
  // Fails as not a directory when a file stands at exactly `path`.
  Status create_directory(std::string_view path) override;
  Status list_directory(std::string_view path,
                        const std::function<void(std::string_view)>& each) override;
  // A directory is kOther, a file kRegularFile.
  Status list_directory_kinds(
      std::string_view path,
      const std::function<void(std::string_view, EntryKind)>& each) override;
  Status remove_file(std::string_view path) override;
  Status remove_leftover(std::string_view path) override;
  Result<std::unique_ptr<DirectoryLock>> lock_directory(
      std::chrono::milliseconds wait) override;

  // The place of `path` with its "." components left out and each ".." taking
  // away the component before it, found by the name rule. A directory's identity
  // is its path; it exists when a file lies under it. A file is identified by its
  // contents' storage, which a rename carries along. Counted as an operation.
  Result<FilePlace> locate(std::string_view path) override;

  // The root's absolute path is kRootPath: a relative path is found under it.
  std::optional<std::string> full_path(std::string_view path) override;
  // A directory exists as for list_directory: the root, one that holds a file, or
  // one that create_directory made.
  Status check_directory(std::string_view path) override;
  // Fails as open_output would (fail_create, deny_directory); a missing directory
  // does not fail it, as it does not fail open_output here.
  Status check_output(std::string_view path) override;
  Result<bool> lock_held() override;

  // The absolute path of the root directory, for full_path().
  static constexpr std::string_view kRootPath = "/home/bbs/zorva";

 private:
  friend class MemoryInputFile;
  friend class MemoryOutputFile;

  // A file's bytes, shared by the names it has.
  struct Data {
    std::string contents;  // as the running system sees them
    std::string synced;    // as the disk holds them
  };

  struct Entry {
    std::shared_ptr<Data> file;     // the file under this name; none when missing
    std::shared_ptr<Data> durable;  // the file under this name on the disk
    std::optional<Error> open_error;
    std::optional<std::size_t> read_error_after;
    std::optional<Error> read_error;
    std::optional<Error> create_error;
    std::optional<std::size_t> write_error_after;
    std::optional<Error> write_error;
    int opens = 0;
  };

  Entry& entry(std::string_view path);
  // The path of the file that `path` names by the name rule, or `path` itself.
  std::string resolve(std::string_view path) const;
  // The path of the directory that `path` names by the name rule, matched among
  // the directories that hold files, or `path` itself.
  std::string resolve_directory(std::string_view path) const;
  // Counts one operation called `name`; fails when it is the one to fail.
  Status operation(std::string name);
  // Counts one change; fails when the file system has stopped.
  Status change();
  // Puts every name in the directory that holds `path` on the disk.
  Status sync_directory(const std::string& path);
  Result<std::unique_ptr<OutputFile>> open_writer(std::string_view path, bool append);
  // Whether the directory `directory` ("" for the root) holds a file or was made.
  bool directory_exists(std::string_view directory) const;
  // Whether a directory, and no file, stands at `path` by the name rule.
  bool directory_at(std::string_view path) const;
  // Where a replacement of `target` writes (create_temporary_file): the first of
  // replacement_path()'s names where no directory stands.
  Result<std::string> temporary_path(const std::string& target);
  // Whether a file lies anywhere under the directory `directory`.
  bool holds_files(std::string_view directory) const;
  // Gives the file at `path` a copy of its own when another name shares it.
  Status give_own_copy(const std::string& path);
  // The failure of a new name or a removal in `directory` when it is denied.
  std::optional<Error> denial(std::string_view directory) const;

  // The identity of the directory at `path`, one for each path.
  FileId directory_id(const std::string& path);

  std::map<std::string, Entry, std::less<>> files_;
  std::set<std::string, std::less<>> directories_;  // made by create_directory
  std::set<std::string, std::less<>> denied_;       // by deny_directory
  bool links_refused_ = false;
  std::map<std::string, std::uint64_t> directory_ids_;
  std::optional<Error> lock_error_;
  bool lock_held_ = false;
  std::optional<int> stop_after_;
  int changes_ = 0;
  std::vector<std::string> operations_;
  std::optional<std::size_t> failing_operation_;
  std::optional<Error> operation_error_;
};

}  // namespace zorva
