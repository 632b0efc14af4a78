#include "platform/memory_file_system.h"

#include <algorithm>
#include <utility>

namespace zorva {
namespace {

const Error kStopped{ErrorCode::kIoError, "the file system has stopped"};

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

class NoLock : public DirectoryLock {};

}  // namespace

// A replacement writes to the temporary file beside its target; an append writes
// into the target itself and keeps what it needs to undo itself.
class MemoryOutputFile : public OutputFile {
 public:
  MemoryOutputFile(MemoryFileSystem& files, std::string target, bool append)
      : files_(files), target_(std::move(target)), append_(append) {
    const auto& entry = files_.entry(target_);
    old_exists_ = entry.exists;
    old_contents_ = entry.contents;
    write_error_after_ = entry.write_error_after;
    write_error_ = entry.write_error;
    if (append_) {
      std::string_view old = old_contents_;
      std::string_view tail =
          old.substr(old.size() - std::min(old.size(), kAppendSearchLength));
      position_ = append_start(old.size(), tail);
    }
  }
  MemoryOutputFile(const MemoryOutputFile&) = delete;
  MemoryOutputFile& operator=(const MemoryOutputFile&) = delete;

  ~MemoryOutputFile() override {
    if (finished_ || !files_.change()) return;
    auto& entry = files_.entry(append_ ? target_ : replacement_path(target_));
    entry.exists = append_ && old_exists_;
    entry.contents = append_ ? old_contents_ : std::string();
  }

  Status write(std::string_view bytes) override {
    if (finished_) return Error{ErrorCode::kNotOpen, "the file is closed"};
    if (Status changed = files_.change(); !changed) return changed;
    std::size_t room = bytes.size();
    if (write_error_)
      room = *write_error_after_ - std::min(written_, *write_error_after_);
    std::string_view part = bytes.substr(0, room);
    auto& contents = files_.entry(path()).contents;
    contents.replace(position_, std::min(part.size(), contents.size() - position_),
                     part);
    position_ += part.size();
    written_ += part.size();
    if (part.size() < bytes.size()) return *write_error_;
    return {};
  }

  Status sync() override {
    if (finished_) return Error{ErrorCode::kNotOpen, "the file is closed"};
    return files_.change();
  }

  Status commit() override {
    if (finished_) return Error{ErrorCode::kNotOpen, "the file is closed"};
    if (Status changed = files_.change(); !changed) return changed;
    finished_ = true;
    if (!append_) {
      auto& temporary = files_.entry(replacement_path(target_));
      auto& target = files_.entry(target_);
      target.exists = true;
      target.contents = std::move(temporary.contents);
      temporary.exists = false;
      temporary.contents.clear();
    }
    return {};
  }

 private:
  std::string path() const { return append_ ? target_ : replacement_path(target_); }

  MemoryFileSystem& files_;
  std::string target_;
  bool append_;
  bool old_exists_ = false;
  std::string old_contents_;
  std::optional<std::size_t> write_error_after_;
  std::optional<Error> write_error_;
  std::size_t position_ = 0;
  std::size_t written_ = 0;
  bool finished_ = false;
};

void MemoryFileSystem::add_file(const std::string& path, std::string contents) {
  Entry& added = entry(path);
  added.exists = true;
  added.contents = std::move(contents);
}

std::optional<std::string> MemoryFileSystem::contents(const std::string& path) const {
  auto found = files_.find(path);
  if (found == files_.end() || !found->second.exists) return std::nullopt;
  return found->second.contents;
}

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> existing;
  for (const auto& [path, file] : files_) {
    if (file.exists) existing.push_back(path);
  }
  return existing;
}

void MemoryFileSystem::fail_open(const std::string& path, Error error) {
  entry(path).open_error = std::move(error);
}

void MemoryFileSystem::fail_read(const std::string& path, std::size_t after_bytes,
                                 Error error) {
  Entry& failing = entry(path);
  failing.read_error_after = after_bytes;
  failing.read_error = std::move(error);
}

void MemoryFileSystem::fail_create(const std::string& path, Error error) {
  entry(path).create_error = std::move(error);
}

void MemoryFileSystem::fail_write(const std::string& path, std::size_t after_bytes,
                                  Error error) {
  Entry& failing = entry(path);
  failing.write_error_after = after_bytes;
  failing.write_error = std::move(error);
}

void MemoryFileSystem::fail_lock(Error error) { lock_error_ = std::move(error); }

void MemoryFileSystem::stop_after(int changes) { stop_after_ = changes_ + changes; }

void MemoryFileSystem::restart() {
  for (auto& [path, file] : files_) {
    Entry fresh;
    fresh.exists = file.exists;
    fresh.contents = std::move(file.contents);
    file = std::move(fresh);
  }
  lock_error_.reset();
  stop_after_.reset();
}

int MemoryFileSystem::open_count(const std::string& path) const {
  auto found = files_.find(path);
  return found == files_.end() ? 0 : found->second.opens;
}

Result<std::unique_ptr<InputFile>> MemoryFileSystem::open_input(std::string_view path) {
  Entry& file = entry(path);
  ++file.opens;
  if (stop_after_ && changes_ >= *stop_after_) return kStopped;
  if (file.open_error) return *file.open_error;
  if (path.empty()) return Error{ErrorCode::kBadName, "empty file name"};
  if (!file.exists) return Error{ErrorCode::kNotFound, "No such file or directory"};
  return std::unique_ptr<InputFile>(std::make_unique<MemoryInputFile>(
      file.contents, file.read_error_after, file.read_error));
}

Result<std::unique_ptr<OutputFile>> MemoryFileSystem::open_output(
    std::string_view path) {
  return open_writer(path, /*append=*/false);
}

Result<std::unique_ptr<OutputFile>> MemoryFileSystem::open_append(
    std::string_view path) {
  return open_writer(path, /*append=*/true);
}

Result<std::unique_ptr<OutputFile>> MemoryFileSystem::open_writer(std::string_view path,
                                                                  bool append) {
  if (path.empty()) return Error{ErrorCode::kBadName, "empty file name"};
  if (const auto& error = entry(path).create_error) return *error;
  if (Status changed = change(); !changed) return changed.error();
  std::string target(path);
  auto file = std::make_unique<MemoryOutputFile>(*this, target, append);
  Entry& written = entry(append ? target : replacement_path(target));
  written.exists = true;
  if (!append) written.contents.clear();
  return std::unique_ptr<OutputFile>(std::move(file));
}

Status MemoryFileSystem::rename(std::string_view from, std::string_view to) {
  if (const auto& error = entry(to).create_error) return *error;
  if (Status changed = change(); !changed) return changed;
  Entry& source = entry(from);
  if (!source.exists) return Error{ErrorCode::kNotFound, "No such file or directory"};
  Entry& target = entry(to);
  target.exists = true;
  target.contents = std::move(source.contents);
  source.exists = false;
  source.contents.clear();
  return {};
}

Status MemoryFileSystem::remove_leftover(std::string_view path) {
  if (path.empty()) return Error{ErrorCode::kBadName, "empty file name"};
  Entry& leftover = entry(replacement_path(path));
  if (!leftover.exists) return {};
  if (Status changed = change(); !changed) return changed;
  leftover.exists = false;
  leftover.contents.clear();
  return {};
}

Result<std::unique_ptr<DirectoryLock>> MemoryFileSystem::lock_directory(
    std::chrono::milliseconds) {
  if (lock_error_) return *lock_error_;
  return std::unique_ptr<DirectoryLock>(std::make_unique<NoLock>());
}

MemoryFileSystem::Entry& MemoryFileSystem::entry(std::string_view path) {
  auto found = files_.find(path);
  if (found == files_.end()) found = files_.emplace(std::string(path), Entry{}).first;
  return found->second;
}

Status MemoryFileSystem::change() {
  if (stop_after_ && changes_ >= *stop_after_) return kStopped;
  ++changes_;
  return {};
}

}  // namespace zorva
