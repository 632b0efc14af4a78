// A file system that remembers, for the length of one run, where each path it was
// asked to locate leads, and forgets it as soon as the run changes what stands
// there. A run asks where the same paths lead again and again (every bulletin it
// writes is compared with each of zorva's own files): through this, each is
// located once, and again only after the run made, replaced, renamed or removed a
// file at that place. Everything else, every open, read and write with its looks
// before and after, goes to the file system underneath unchanged.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace zorva {

class RememberedPlaces : public FileSystem {
 public:
  // Works on `files`, which must outlive it. Nothing is remembered from the start:
  // only what this run changes through it is forgotten, so it lives no longer
  // than the run that holds the data directory's lock.
  explicit RememberedPlaces(FileSystem& files) : files_(files) {}

  Result<std::unique_ptr<InputFile>> open_input(std::string_view path) override;
  Result<std::unique_ptr<OutputFile>> open_output(std::string_view path) override;
  Result<std::unique_ptr<OutputFile>> open_append(std::string_view path) override;
  Status rename(std::string_view from, std::string_view to) override;
  Result<NewName> add_name(std::string_view from, std::string_view to) override;
  Status create_directory(std::string_view path) override;
  Status list_directory(std::string_view path,
                        const std::function<void(std::string_view)>& each) override;
  Status list_directory_kinds(
      std::string_view path,
      const std::function<void(std::string_view, EntryKind)>& each) override;
  Status remove_file(std::string_view path) override;
  Status remove_leftover(std::string_view path) override;
  std::vector<std::string> take_notices() override;
  // Where `path` leads: what was found the last time, when nothing has changed
  // there since. Only a place found is remembered, never a failure.
  Result<FilePlace> locate(std::string_view path) override;
  Result<std::unique_ptr<DirectoryLock>> lock_directory(
      std::chrono::milliseconds wait) override;
  std::optional<std::string> full_path(std::string_view path) override;
  Status check_directory(std::string_view path) override;
  Status check_output(std::string_view path) override;
  Result<bool> lock_held() override;

  // Forgets what stands where `path` leads, a symbolic link followed, for every
  // path remembered to lead to the same place: the next locate() looks again.
  // All is forgotten when where `path` leads was never located.
  void forget(std::string_view path);

 private:
  // Forgets every place whose name the name rule takes for the last component of
  // `path`: what changes there when something is made or removed under that very
  // name, no link followed.
  void forget_name(std::string_view path);

  // Where a path was found to lead, and whether what stands there is still as it
  // was found: a place whose file this run has changed since is located again.
  struct Known {
    FilePlace place;
    bool current;
  };

  FileSystem& files_;
  std::map<std::string, Known, std::less<>> places_;
};

}  // namespace zorva
