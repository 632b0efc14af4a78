// An in-memory FileSystem for tests: a map of paths to contents, which can be told
// to fail a given operation on a given file.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace zorva {

class MemoryFileSystem : public FileSystem {
 public:
  // Paths are taken exactly as written; no name rule applies. Adding a path again
  // replaces its contents. Opening a path that was never added fails as kNotFound
  // ("No such file or directory"), an empty path as kBadName.
  void add_file(const std::string& path, std::string contents);

  // Makes every later open_input of `path` fail with `error`, whether or not the
  // file was added.
  void fail_open(const std::string& path, Error error);

  // Makes reads from files of `path` opened later fail with `error` once they reach
  // `after_bytes` bytes into the file: the read that would cross that point stops
  // there, every read from it on fails. A rewind goes back before it.
  void fail_read(const std::string& path, std::size_t after_bytes, Error error);

  // How many times open_input has been called for `path`, failed calls included.
  int open_count(const std::string& path) const;

  Result<std::unique_ptr<InputFile>> open_input(std::string_view path) override;

 private:
  struct Entry {
    bool exists = false;  // add_file was called
    std::string contents;
    std::optional<Error> open_error;
    std::optional<std::size_t> read_error_after;
    std::optional<Error> read_error;
    int opens = 0;
  };
  std::map<std::string, Entry, std::less<>> files_;
};

}  // namespace zorva
