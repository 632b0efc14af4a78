#include "platform/memory_file_system.h"

#include <algorithm>
#include <utility>

namespace zorva {
namespace {

// A file's contents as they were when it was opened.
class MemoryInputFile : public InputFile {
 public:
  MemoryInputFile(std::string contents, std::optional<std::size_t> error_after,
                  std::optional<Error> error)
      : contents_(std::move(contents)),
        error_after_(error_after),
        error_(std::move(error)) {}

  Result<std::size_t> read(std::span<char> buffer) override {
    std::size_t end = contents_.size();
    if (error_) {
      if (position_ >= *error_after_) return *error_;
      end = std::min(end, *error_after_);
    }
    std::size_t count = std::min(buffer.size(), end - position_);
    std::copy_n(contents_.data() + position_, count, buffer.data());
    position_ += count;
    return count;
  }

  Status rewind() override {
    position_ = 0;
    return {};
  }

 private:
  std::string contents_;
  std::optional<std::size_t> error_after_;
  std::optional<Error> error_;
  std::size_t position_ = 0;
};

}  // namespace

void MemoryFileSystem::add_file(const std::string& path, std::string contents) {
  Entry& entry = files_[path];
  entry.exists = true;
  entry.contents = std::move(contents);
}

void MemoryFileSystem::fail_open(const std::string& path, Error error) {
  files_[path].open_error = std::move(error);
}

void MemoryFileSystem::fail_read(const std::string& path, std::size_t after_bytes,
                                 Error error) {
  Entry& entry = files_[path];
  entry.read_error_after = after_bytes;
  entry.read_error = std::move(error);
}

int MemoryFileSystem::open_count(const std::string& path) const {
  auto found = files_.find(path);
  return found == files_.end() ? 0 : found->second.opens;
}

Result<std::unique_ptr<InputFile>> MemoryFileSystem::open_input(std::string_view path) {
  auto found = files_.find(path);
  if (found == files_.end()) found = files_.emplace(std::string(path), Entry{}).first;
  Entry& entry = found->second;
  ++entry.opens;
  if (entry.open_error) return *entry.open_error;
  if (path.empty()) return Error{ErrorCode::kBadName, "empty file name"};
  if (!entry.exists) return Error{ErrorCode::kNotFound, "No such file or directory"};
  return std::unique_ptr<InputFile>(std::make_unique<MemoryInputFile>(
      entry.contents, entry.read_error_after, entry.read_error));
}

}  // namespace zorva
