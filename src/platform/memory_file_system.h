// An in-memory FileSystem for tests: a map of paths to contents, which can be told
// to fail a given operation on a given file, or to stop dead after a number of
// changes as a killed run would.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zorva {

class MemoryFileSystem : public FileSystem {
 public:
  // Paths are taken exactly as written; no name rule applies. Adding a path again
  // replaces its contents. Opening a path that was never added fails as kNotFound
  // ("No such file or directory"), an empty path as kBadName.
  void add_file(const std::string& path, std::string contents);

  // The contents of `path`, or nothing when no such file exists.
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

  // Makes every later lock_directory fail with `error`.
  void fail_lock(Error error);

  // Lets the next `changes` changes happen (an open for writing or appending, a
  // write, a commit, an abandon, a rename, a removal) and then stops: every later
  // call fails with kIoError and changes nothing, as if the run had been killed.
  void stop_after(int changes);

  // How many changes have been made so far.
  int changes() const { return changes_; }

  // Starts afresh on the files as they are: no failure is set any longer and a
  // stopped file system works again, as after a reboot.
  void restart();

  // How many times open_input has been called for `path`, failed calls included.
  int open_count(const std::string& path) const;

  Result<std::unique_ptr<InputFile>> open_input(std::string_view path) override;
  Result<std::unique_ptr<OutputFile>> open_output(std::string_view path) override;
  Result<std::unique_ptr<OutputFile>> open_append(std::string_view path) override;
  Status rename(std::string_view from, std::string_view to) override;
  Status remove_leftover(std::string_view path) override;
  Result<std::unique_ptr<DirectoryLock>> lock_directory(
      std::chrono::milliseconds wait) override;

 private:
  friend class MemoryOutputFile;

  struct Entry {
    bool exists = false;  // the file is there
    std::string contents;
    std::optional<Error> open_error;
    std::optional<std::size_t> read_error_after;
    std::optional<Error> read_error;
    std::optional<Error> create_error;
    std::optional<std::size_t> write_error_after;
    std::optional<Error> write_error;
    int opens = 0;
  };

  Entry& entry(std::string_view path);
  // Counts one change; fails when the file system has stopped.
  Status change();
  Result<std::unique_ptr<OutputFile>> open_writer(std::string_view path, bool append);

  std::map<std::string, Entry, std::less<>> files_;
  std::optional<Error> lock_error_;
  std::optional<int> stop_after_;
  int changes_ = 0;
};

}  // namespace zorva
