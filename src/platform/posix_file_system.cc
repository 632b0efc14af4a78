#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/names.h"

namespace zorva {
namespace {

Error system_error(ErrorCode code, int error_number) {
  return {code, std::strerror(error_number)};
}

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;
  ~PosixInputFile() override { close(fd_); }

  Result<std::size_t> read(std::span<char> buffer) override {
    while (true) {
      ssize_t count = ::read(fd_, buffer.data(), buffer.size());
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) return system_error(ErrorCode::kIoError, errno);
    }
  }

  Status rewind() override {
    if (lseek(fd_, 0, SEEK_SET) < 0) return system_error(ErrorCode::kIoError, errno);
    return {};
  }

 private:
  int fd_;
};

// The entry of `directory` that `name` stands for, if the directory can be listed
// and holds one.
std::optional<std::string> matching_entry(const std::string& directory,
                                          std::string_view name) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return std::nullopt;
  NameMatch match(name);
  while (const dirent* entry = readdir(listing)) match.offer(entry->d_name);
  closedir(listing);
  return match.best();
}

bool is_directory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The directory that holds the last component of `path`.
std::string parent_of(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

Error open_error(int error_number, const std::string& on_disk) {
  switch (error_number) {
    case ENOENT:
      return system_error(is_directory(parent_of(on_disk)) ? ErrorCode::kNotFound
                                                           : ErrorCode::kPathNotFound,
                          error_number);
    case ENOTDIR:
      return system_error(ErrorCode::kPathNotFound, error_number);
    case EACCES:
    case EPERM:
    case EROFS:
      return system_error(ErrorCode::kAccessDenied, error_number);
    case EISDIR:
      return {ErrorCode::kAccessDenied, "is a directory"};
    default:
      return system_error(ErrorCode::kIoError, error_number);
  }
}

bool missing(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR;
}

}  // namespace

PosixFileSystem::PosixFileSystem(std::string root) : root_(std::move(root)) {}

Result<std::unique_ptr<InputFile>> PosixFileSystem::open_input(std::string_view path) {
  if (path.empty()) return Error{ErrorCode::kBadName, "empty file name"};
  std::string on_disk = on_disk_path(path);
  int fd = open(on_disk.c_str(), O_RDONLY | O_CLOEXEC);
  int error_number = fd < 0 ? errno : 0;
  if (fd < 0 && missing(error_number)) {
    // Only a name that is not there as written is looked up by the name rule.
    std::string resolved = on_disk_path(resolve(path));
    if (resolved != on_disk) {
      on_disk = std::move(resolved);
      fd = open(on_disk.c_str(), O_RDONLY | O_CLOEXEC);
      error_number = fd < 0 ? errno : 0;
    }
  }
  if (fd < 0) return open_error(error_number, on_disk);
  auto file = std::make_unique<PosixInputFile>(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0) return system_error(ErrorCode::kIoError, errno);
  if (S_ISDIR(status.st_mode)) return Error{ErrorCode::kAccessDenied, "is a directory"};
  return std::unique_ptr<InputFile>(std::move(file));
}

// Placeholders until the write side is built.
Result<std::unique_ptr<OutputFile>> PosixFileSystem::open_output(std::string_view) {
  return Error{ErrorCode::kIoError, "not built"};
}
Result<std::unique_ptr<OutputFile>> PosixFileSystem::open_append(std::string_view) {
  return Error{ErrorCode::kIoError, "not built"};
}
Status PosixFileSystem::rename(std::string_view, std::string_view) {
  return Error{ErrorCode::kIoError, "not built"};
}
Status PosixFileSystem::remove_leftover(std::string_view) {
  return Error{ErrorCode::kIoError, "not built"};
}
Result<std::unique_ptr<DirectoryLock>> PosixFileSystem::lock_directory(
    std::chrono::milliseconds) {
  return Error{ErrorCode::kIoError, "not built"};
}

std::string PosixFileSystem::resolve(std::string_view path) const {
  std::string resolved;
  bool matching = true;  // false once a component is not there: nothing below it is
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view component = path.substr(start, slash - start);
    if (matching && !component.empty() && component != "." && component != "..") {
      std::optional<std::string> entry =
          matching_entry(on_disk_path(resolved), component);
      matching = entry.has_value();
      resolved += matching ? *entry : std::string(component);
    } else {
      resolved += component;
    }
    if (slash == std::string_view::npos) return resolved;
    resolved += '/';
    start = slash + 1;
  }
}

std::string PosixFileSystem::on_disk_path(std::string_view path) const {
  if (path.empty()) return root_;
  if (path.front() == '/') return std::string(path);
  return root_ + "/" + std::string(path);
}

}  // namespace zorva
