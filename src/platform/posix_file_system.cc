#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/names.h"

namespace zorva {
namespace {

Error system_error(ErrorCode code, int error_number) {
  return {code, std::strerror(error_number)};
}

// Every open that zorva makes: closed when the program starts another, and never
// taken as the controlling terminal, whatever stands at `path`.
int open_path(const std::string& path, int flags, mode_t mode = 0) {
  return open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
}

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;
  ~PosixInputFile() override { close(fd_); }

  // The file's length as fstat() gave it once open: a read that reaches it is
  // at the end, with no read more to find that out. A file that tells no length
  // (0, as the files of /proc do) is read until a read gives nothing.
  void set_length(std::uint64_t length) { length_ = length; }

  Result<std::size_t> read(std::span<char> buffer) override {
    if (length_ > 0 && at_ == length_) return std::size_t{0};
    while (true) {
      ssize_t count = ::read(fd_, buffer.data(), buffer.size());
      if (count >= 0) {
        advanced(static_cast<std::uint64_t>(count));
        return static_cast<std::size_t>(count);
      }
      if (errno != EINTR) return system_error(ErrorCode::kIoError, errno);
    }
  }

  Status rewind() override {
    if (lseek(fd_, 0, SEEK_SET) < 0) return system_error(ErrorCode::kIoError, errno);
    at_ = 0;
    return {};
  }

  int fd() const { return fd_; }

  // Notes that `count` bytes were read from fd() other than by read().
  void advanced(std::uint64_t count) { at_ += count; }

 private:
  int fd_;
  std::uint64_t length_ = 0;  // 0: not known
  std::uint64_t at_ = 0;      // where the next read starts
};

// The entries of `directory`, "." and ".." among them, each with whether the
// listing says that it is a regular file (not a link to one); nothing when it
// cannot be listed. `status` gets what fstat() finds of the directory listed, or
// is emptied when that is not known.
std::optional<std::vector<std::pair<std::string, bool>>> entries_of(
    const std::string& directory, std::optional<struct stat>& status) {
  status.reset();
  std::vector<std::pair<std::string, bool>> entries;
#if defined(__linux__) && defined(__GLIBC__)
  // The directory open as the listing reads it is the one looked at: no look at
  // its path of its own.
  int fd = open_path(directory, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  if (struct stat found{}; fstat(fd, &found) == 0) status = found;
  // getdents64(2) fills the buffer with records laid out as struct dirent64.
  alignas(dirent64) char buffer[32 * 1024];
  while (true) {
    const ssize_t count = getdents64(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      close(fd);
      status.reset();
      return std::nullopt;
    }
    if (count == 0) break;
    for (ssize_t at = 0; at < count;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      entries.emplace_back(entry->d_name, entry->d_type == DT_REG);
      if (entry->d_reclen == 0) break;
      at += entry->d_reclen;
    }
  }
  close(fd);
#else
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return std::nullopt;
  while (const dirent* entry = readdir(listing))
    entries.emplace_back(entry->d_name, entry->d_type == DT_REG);
  closedir(listing);
#endif
  return entries;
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

// What the file system's refusal `error_number` means to zorva. A missing file is
// taken for a missing directory: a write creates the file, so only the directory
// can be missing.
Error system_failure(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return system_error(ErrorCode::kPathNotFound, error_number);
    case EACCES:
    case EPERM:
    case EROFS:
      return system_error(ErrorCode::kAccessDenied, error_number);
    case EISDIR:
    case ENXIO:  // the open of a socket, or of a device without its driver
      return not_regular();
    case ENOSPC:
    case EDQUOT:
      return system_error(ErrorCode::kDiskFull, error_number);
    default:
      return system_error(ErrorCode::kIoError, error_number);
  }
}

// Copies the next `length` bytes of `from` to `to` in the kernel. Gives how many
// are left: all of them when the kernel cannot copy between these two files, so
// that the caller copies them itself.
Result<std::uint64_t> copy_in_kernel(int from, int to, std::uint64_t length) {
#if defined(__linux__)
  while (length > 0) {
    ssize_t count = copy_file_range(from, nullptr, to, nullptr, length, 0);
    if (count > 0) {
      length -= static_cast<std::uint64_t>(count);
      continue;
    }
    if (count == 0) return file_shrank();
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
      return length;
    return system_failure(errno);
  }
  return std::uint64_t{0};
#else
  (void)from;
  (void)to;
  return length;  // no such call here: the caller copies
#endif
}

bool missing(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR;
}

// Whether `path` begins with a drive letter and a colon, as a configuration
// written for DOS names files.
bool begins_with_drive_letter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// `error` for `path`, with what to write instead when the name is missing and
// begins with a drive letter: the path without it, relative to the data
// directory, or a full path.
Error with_drive_letter_hint(Error error, std::string_view path) {
  const bool missing_name =
      error.code == ErrorCode::kNotFound || error.code == ErrorCode::kPathNotFound;
  if (missing_name && begins_with_drive_letter(path)) {
    std::string_view rest = path.substr(2);
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/'))
      rest.remove_prefix(1);
    error.message += " (drive letters are not used on this system: write " +
                     (rest.empty() ? std::string(".") : std::string(rest)) +
                     " for a path relative to the data directory, or a full path "
                     "from /)";
  }
  return error;
}

// Whether `a` and `b` are the same file or directory.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void close_quietly(int& fd) {
  if (fd >= 0) close(std::exchange(fd, -1));
}

// `name` as a path from the directory that holds `path`.
std::string beside(const std::string& path, const std::string& name) {
  std::string directory = parent_of(path);
  return (directory == "/" ? "" : directory) + "/" + name;
}

// What the symbolic link at `path` holds.
Result<std::string> link_contents(const std::string& path) {
  std::string contents(PATH_MAX, '\0');
  ssize_t length = readlink(path.c_str(), contents.data(), contents.size());
  if (length < 0) return system_failure(errno);
  if (static_cast<std::size_t>(length) == contents.size())
    return system_error(ErrorCode::kIoError, ENAMETOOLONG);
  contents.resize(static_cast<std::size_t>(length));
  return contents;
}

// Where the chain of symbolic links that starts at `path` ends: `path` itself when
// it is no link, and a missing file when the last link leads nowhere. Only the last
// component needs following: a rename replaces that one alone. `known` is what
// lstat() found at `path`, when the caller has looked already; it is updated to
// what stands where the chain ends, or emptied when that is not known.
Result<std::string> follow_links(std::string path, std::optional<struct stat>& known) {
  constexpr int kMostLinks = 40;
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat status {};
    if (known) {
      status = *known;
    } else if (lstat(path.c_str(), &status) != 0) {
      return path;
    }
    known.reset();
    if (!S_ISLNK(status.st_mode)) {
      known = status;
      return path;
    }
    Result<std::string> target = link_contents(path);
    if (!target.ok()) return target.error();
    path = target->starts_with('/') ? *target : beside(path, *target);
  }
  return system_error(ErrorCode::kIoError, ELOOP);
}

// Removes the file at `path` when it is a regular file. Anything else there (a
// directory, a link, a FIFO) is left alone.
Result<Leftover> remove_if_regular(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    if (missing(errno)) return Leftover::kNone;
    return system_failure(errno);
  }
  if (!S_ISREG(status.st_mode)) return Leftover::kOther;
  if (unlink(path.c_str()) == 0 || missing(errno)) return Leftover::kRemoved;
  return system_failure(errno);
}

constexpr int kTemporaryFlags = O_WRONLY | O_CREAT | O_EXCL;

// Creates the temporary file `attempt` of a replacement of `target` and names it in
// `name`: replacement_path(), or short_replacement_path() where the directory
// takes no name that long. Fails as open() does, errno set.
int create_temporary_at(const std::string& target, int attempt, std::string& name) {
  name = replacement_path(target, attempt);
  int fd = open_path(name, kTemporaryFlags, 0666);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  name = short_replacement_path(target, attempt);
  return open_path(name, kTemporaryFlags, 0666);
}

// Looks at the temporary file `attempt` of a replacement of `target` by lstat(),
// under the name create_temporary_at() gives it, and names it in `name`. Gives
// lstat()'s errno, 0 when something stands there.
int look_at_temporary(const std::string& target, int attempt, std::string& name,
                      struct stat& status) {
  name = replacement_path(target, attempt);
  if (lstat(name.c_str(), &status) == 0) return 0;
  if (errno != ENAMETOOLONG) return errno;
  name = short_replacement_path(target, attempt);
  return lstat(name.c_str(), &status) == 0 ? 0 : errno;
}

// Creates the temporary file of a replacement of `target`, a new file, and names it
// in `name`, by create_temporary_file's steps. Never opens through a symbolic
// link: O_EXCL refuses one.
Result<int> create_temporary(const std::string& target, std::string& name) {
  int fd = -1;
  Result<int> made = create_temporary_file(
      [&](int attempt) -> Result<bool> {
        fd = create_temporary_at(target, attempt, name);
        if (fd >= 0) return true;
        if (errno == EEXIST) return false;
        return system_failure(errno);
      },
      [&name](int) { return remove_if_regular(name); },  // the name just tried
      system_error(ErrorCode::kAccessDenied, EEXIST));
  if (!made.ok()) return made.error();
  return fd;
}

// Writes all of `bytes` at the position of `fd`.
Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return system_failure(errno);
    if (count == 0) return system_error(ErrorCode::kDiskFull, ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

// Writes all of `bytes` to `fd` from `offset` on, wherever the file's position
// stands, which stays where it was.
Status write_all_at(int fd, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    ssize_t count =
        ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return system_failure(errno);
    if (count == 0) return system_error(ErrorCode::kDiskFull, ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(count));
    offset += static_cast<std::uint64_t>(count);
  }
  return {};
}

// Writes all of `first`, then all of `second`, at the position of `fd`: in one
// system call when the file takes them whole.
Status write_all(int fd, std::string_view first, std::string_view second) {
  while (!first.empty()) {
    iovec pieces[] = {{const_cast<char*>(first.data()), first.size()},
                      {const_cast<char*>(second.data()), second.size()}};
    ssize_t count = ::writev(fd, pieces, 2);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return system_failure(errno);
    if (count == 0) return system_error(ErrorCode::kDiskFull, ENOSPC);
    const auto done = static_cast<std::size_t>(count);
    if (done < first.size()) {
      first.remove_prefix(done);
      continue;
    }
    second.remove_prefix(done - first.size());
    first = {};
  }
  return write_all(fd, second);
}

// The `length` bytes of `fd` from `offset` on.
Result<std::string> read_at(int fd, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t done = 0;
  while (done < length) {
    ssize_t count = pread(fd, bytes.data() + done, length - done,
                          static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return system_failure(errno);
    if (count == 0) return file_shrank();
    done += static_cast<std::size_t>(count);
  }
  return bytes;
}

// Whether a failed sync says that the file system cannot sync at all.
bool sync_not_supported(int error_number) {
  return error_number == EINVAL || error_number == ENOTSUP ||
         error_number == EOPNOTSUPP;
}

// Puts the data written to `fd` on the disk.
Status sync_data(int fd) {
  while (fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    if (sync_not_supported(errno)) return {};
    return system_failure(errno);
  }
  return {};
}

// Puts the entries of the directory that holds `path` on the disk: the renames
// and new files in it.
Status sync_directory_of(const std::string& path) {
  int fd = open_path(parent_of(path), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return system_failure(errno);
  Status synced;
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (!sync_not_supported(errno)) synced = system_failure(errno);
    break;
  }
  close(fd);
  return synced;
}

// Starts the disk writing out a file while the run goes on writing it. Each time
// another step's worth has been written since the last start, that much is handed
// to the disk (Linux's sync_file_range, which does not wait for it). The sync of a
// synced file then has little left to wait for, and neither has the rename of a
// replacement over an old file, which on ext4 writes out the new file at once.
// Only a start: whatever goes wrong shows again where it counts, in the sync.
class EarlyWriteOut {
 public:
  static constexpr std::uint64_t kStep = 1024 * 1024;

  void wrote(int fd, std::uint64_t bytes) {
    written_ += bytes;
    if (written_ - started_ < kStep) return;
#if defined(__linux__)
    (void)sync_file_range(fd, static_cast<off_t>(started_),
                          static_cast<off_t>(written_ - started_),
                          SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
    started_ = written_;
  }

 private:
  std::uint64_t written_ = 0;  // bytes from the start of the file
  std::uint64_t started_ = 0;  // the bytes before this are being written out
};

// `mode` as four octal digits, "0644".
std::string octal(mode_t mode) {
  std::string digits = "0000";
  for (std::size_t at = digits.size(); at-- > 0; mode >>= 3)
    digits[at] = static_cast<char>('0' + (mode & 7));
  return digits;
}

// Gives the new file `fd` the permission bits of the file it replaces, its group
// when the user who runs zorva belongs to it, and its owner when zorva may give
// files away.
Status take_over_mode(int fd, const struct stat& old) {
  // The new file is looked at first: what it has already is not given again.
  struct stat made {};
  const bool looked = fstat(fd, &made) == 0;
  const bool owned = looked && made.st_uid == old.st_uid && made.st_gid == old.st_gid;
  // Changing the owner clears the set-user-ID and set-group-ID bits: owner first.
  if (!owned && fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Only root may give a file away: it then belongs to whoever runs zorva, but
    // keeps its group, and with it the access of the board's other users.
    (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  if (owned && (made.st_mode & 07777) == (old.st_mode & 07777)) return {};
  if (fchmod(fd, old.st_mode & 07777) != 0) return system_failure(errno);
  return {};
}

// Copies the rest of `from`, from where it stands, to the end of `to`, `length`
// bytes: in the kernel where it can.
Status copy_rest(int from, int to, std::uint64_t length) {
  Result<std::uint64_t> left = copy_in_kernel(from, to, length);
  if (!left.ok()) return left.error();
  if (*left == 0) return {};
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBlockSize]);
  if (!block) return out_of_memory();
  while (*left > 0) {
    ssize_t count =
        ::read(from, block.get(), std::min<std::uint64_t>(*left, kBlockSize));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return system_failure(errno);
    if (count == 0) return file_shrank();
    Status written =
        write_all(to, std::string_view(block.get(), static_cast<std::size_t>(count)));
    if (!written.ok()) return written;
    *left -= static_cast<std::uint64_t>(count);
  }
  return {};
}

// Copies the whole regular file open at `from` (its first byte next), whose
// status is `status`, into a new temporary file beside `target` with the same
// permission bits, synced and closed; gives the temporary file's name. Leaves no
// temporary file when it fails.
Result<std::string> synced_copy(int from, const struct stat& status,
                                const std::string& target) {
  std::string temporary;
  Result<int> fd = create_temporary(target, temporary);
  if (!fd.ok()) return fd.error();
  Status copied = copy_rest(from, *fd, static_cast<std::uint64_t>(status.st_size));
  if (copied.ok()) copied = take_over_mode(*fd, status);
  if (copied.ok()) copied = sync_data(*fd);
  if (close(*fd) != 0 && copied.ok()) copied = system_failure(errno);
  if (!copied.ok()) {
    unlink(temporary.c_str());
    return copied.error();
  }
  return temporary;
}

// Renames `from` to `to` unless something stands at `to`: whether it did.
Result<bool> rename_if_free(const std::string& from, const std::string& to) {
#if defined(__linux__)
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) return system_failure(errno);
#endif
  // Where the system cannot refuse to replace, zorva looks first: the run holds
  // the lock, so only a program outside zorva could come in between.
  struct stat status {};
  if (lstat(to.c_str(), &status) == 0) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) return system_failure(errno);
  return true;
}

// Whether a failed link(2) says that the file system has no links here, or none
// more for this file: a copy does instead.
bool links_refused(int error_number) {
  return error_number == EPERM || error_number == EXDEV || error_number == EMLINK ||
         error_number == ENOTSUP || error_number == EOPNOTSUPP ||
         error_number == ENOSYS;
}

// Gives the file at `path`, open at `fd` and of `status`, a copy of its own under
// its name, so that no other name of it changes when it is written in place.
Status give_own_copy(const std::string& path, int fd, const struct stat& status) {
  if (lseek(fd, 0, SEEK_SET) < 0) return system_failure(errno);
  Result<std::string> temporary = synced_copy(fd, status, path);
  if (!temporary.ok()) return temporary.error();
  if (::rename(temporary->c_str(), path.c_str()) != 0) {
    Error error = system_failure(errno);
    unlink(temporary->c_str());
    return error;
  }
  return sync_directory_of(path);
}

// A replacement being written: the bytes go to a temporary file beside the target,
// which commit() renames over it.
class PosixReplacement : public OutputFile {
 public:
  // `renamed`: called once the commit has put the new file under the target's
  // name.
  PosixReplacement(int fd, std::string temporary, std::string target,
                   std::function<void()> renamed = nullptr)
      : fd_(fd),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        renamed_(std::move(renamed)) {}
  PosixReplacement(const PosixReplacement&) = delete;
  PosixReplacement& operator=(const PosixReplacement&) = delete;
  ~PosixReplacement() override { abandon(); }

  Status write(std::string_view bytes) override {
    if (fd_ < 0) return not_open();
    Status written = write_all(fd_, bytes);
    if (!written.ok()) {
      abandon();
      return written;
    }
    write_out_.wrote(fd_, bytes.size());
    return written;
  }

  Status write_both(std::string_view first, std::string_view second) override {
    if (fd_ < 0) return not_open();
    Status written = write_all(fd_, first, second);
    if (!written.ok()) {
      abandon();
      return written;
    }
    write_out_.wrote(fd_, first.size() + second.size());
    return written;
  }

  Status copy_from(InputFile& from, std::uint64_t length) override {
    if (fd_ < 0) return not_open();
    auto* file = dynamic_cast<PosixInputFile*>(&from);
    if (file == nullptr) return OutputFile::copy_from(from, length);
    Result<std::uint64_t> left = copy_in_kernel(file->fd(), fd_, length);
    if (!left.ok()) {
      abandon();
      return left.error();
    }
    file->advanced(length - *left);
    write_out_.wrote(fd_, length - *left);
    return OutputFile::copy_from(from, *left);
  }

  Status sync() override {
    if (fd_ < 0) return not_open();
    Status synced = sync_data(fd_);
    if (!synced.ok()) abandon();
    synced_ = synced.ok();
    return synced;
  }

  Status commit() override {
    if (fd_ < 0) return not_open();
    if (close(std::exchange(fd_, -1)) != 0 ||
        ::rename(temporary_.c_str(), target_.c_str()) != 0) {
      Error error = system_failure(errno);
      abandon();
      return error;
    }
    temporary_.clear();
    if (renamed_) renamed_();
    if (synced_) return sync_directory_of(target_);
    return {};
  }

 private:
  void abandon() {
    close_quietly(fd_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
  }

  int fd_;
  std::string temporary_;  // empty once there is no temporary file to remove
  std::string target_;
  std::function<void()> renamed_;
  EarlyWriteOut write_out_;
  bool synced_ = false;  // sync() succeeded: the commit syncs the directory
};

// What undoing an append takes.
struct AppendUndo {
  std::string path;
  bool created = false;    // the append made the file: undoing removes it
  std::uint64_t size = 0;  // the file's length before the append
  AppendPlan plan;         // where the append writes, and the bytes it overwrites
};

// Fills in where an append to `fd`, of `status`, starts, and what it may
// overwrite there.
Status prepare_append(int fd, const struct stat& status, AppendUndo& undo) {
  if (!S_ISREG(status.st_mode)) return not_regular();
  undo.size = static_cast<std::uint64_t>(status.st_size);
  Result<AppendPlan> plan =
      plan_append(undo.size, [fd](std::uint64_t offset, std::size_t length) {
        return read_at(fd, offset, length);
      });
  if (!plan.ok()) return plan.error();
  undo.plan = std::move(*plan);
  return {};
}

// An append being written, in place in the file, undone unless committed.
class PosixAppend : public OutputFile {
 public:
  // `removed`: called when undoing the append removes the file it made.
  PosixAppend(int fd, AppendUndo undo, std::function<void()> removed)
      : fd_(fd),
        undo_(std::move(undo)),
        at_(undo_.plan.start),
        removed_(std::move(removed)) {}
  PosixAppend(const PosixAppend&) = delete;
  PosixAppend& operator=(const PosixAppend&) = delete;
  ~PosixAppend() override { undo(); }

  // Each write goes where the last one ended, without a move there first.
  Status write(std::string_view bytes) override {
    if (fd_ < 0) return not_open();
    Status written = write_all_at(fd_, bytes, at_);
    if (!written.ok()) {
      undo();
      return written;
    }
    at_ += bytes.size();
    return written;
  }

  Status sync() override {
    if (fd_ < 0) return not_open();
    Status synced = sync_data(fd_);
    if (!synced.ok()) undo();
    synced_ = synced.ok();
    return synced;
  }

  Status commit() override {
    if (fd_ < 0) return not_open();
    if (close(std::exchange(fd_, -1)) != 0) {
      Error error = system_failure(errno);
      undo();
      return error;
    }
    finished_ = true;
    // A file the append created has a name yet to be put on the disk.
    if (synced_ && undo_.created) return sync_directory_of(undo_.path);
    return {};
  }

 private:
  // Puts the file back as it was before the append, as far as the file system lets.
  void undo() {
    if (std::exchange(finished_, true)) return;
    if (undo_.created) {
      close_quietly(fd_);
      unlink(undo_.path.c_str());
      if (removed_) removed_();
      return;
    }
    if (fd_ < 0) fd_ = open_path(undo_.path, O_WRONLY | O_NONBLOCK);
    if (fd_ >= 0 && ftruncate(fd_, static_cast<off_t>(undo_.size)) == 0) {
      Status ignored = write_all_at(fd_, undo_.plan.overwritten, undo_.plan.start);
    }
    close_quietly(fd_);
  }

  int fd_;
  AppendUndo undo_;
  std::uint64_t at_;  // where the next write goes
  std::function<void()> removed_;
  bool finished_ = false;  // committed or undone: nothing more to do
  bool synced_ = false;    // sync() succeeded
};

class PosixDirectoryLock : public DirectoryLock {
 public:
  explicit PosixDirectoryLock(int fd) : fd_(fd) {}
  PosixDirectoryLock(const PosixDirectoryLock&) = delete;
  PosixDirectoryLock& operator=(const PosixDirectoryLock&) = delete;
  ~PosixDirectoryLock() override { close(fd_); }

  // Alive as long as the lock is held.
  std::shared_ptr<void> held = std::make_shared<char>();

 private:
  int fd_;
};

// Whether a failed flock() says that the file system takes no locks at all (an
// NFS share without its lock service, a file system that has none).
bool lock_not_supported(int error_number) {
  return error_number == ENOLCK || error_number == EOPNOTSUPP ||
         error_number == ENOTSUP || error_number == EINVAL || error_number == ENOSYS;
}

// Takes the exclusive flock() on `fd`, trying again after growing pauses until
// `wait` runs out.
Status wait_for_lock(int fd, std::chrono::milliseconds wait) {
  using namespace std::chrono_literals;
  auto deadline = std::chrono::steady_clock::now() + wait;
  // A run holds the lock for a few milliseconds: look again soon.
  std::chrono::steady_clock::duration pause = 100us;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (lock_not_supported(errno)) return lock_refused(std::strerror(errno));
    if (errno != EWOULDBLOCK) return system_failure(errno);
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= 0ms) return lock_timeout(wait);
    std::this_thread::sleep_for(std::min(pause, left));
    pause = std::min<std::chrono::steady_clock::duration>(pause * 2, 2ms);
  }
  return {};
}

}  // namespace

struct PosixFileSystem::WriteTarget {
  std::string path;                   // on the real file system, links followed
  std::optional<struct stat> status;  // nothing when the file does not exist yet
};

PosixFileSystem::PosixFileSystem(std::string root) : root_(std::move(root)) {}

Result<std::unique_ptr<InputFile>> PosixFileSystem::open_input(std::string_view path) {
  if (path.empty()) return empty_name();
  std::string on_disk = on_disk_path(path);
  // What stands there is looked at before it is opened: the open of a device may
  // do something of its own (rewind a tape, drop a serial line).
  struct stat status {};
  int error_number = 0;
  const bool root_name = !held_.expired() && path.find('/') == std::string_view::npos &&
                         path != "." && path != "..";
  if (root_name && kept_without(path)) {
    // The data directory's listing, kept under the lock, has no such name.
    error_number = ENOENT;
  } else if (root_name) {
    // Under the lock a name of the root directory is looked at without following
    // a link, and the look kept for where the name is located or written later;
    // only a link is followed by a look of its own.
    error_number = lstat(on_disk.c_str(), &status) == 0 ? 0 : errno;
    if (error_number == 0) looks_->insert_or_assign(on_disk, status);
    if (error_number == 0 && S_ISLNK(status.st_mode))
      error_number = stat(on_disk.c_str(), &status) == 0 ? 0 : errno;
  } else {
    error_number = stat(on_disk.c_str(), &status) == 0 ? 0 : errno;
  }
  if (missing(error_number)) {
    // Only a name that is not there as written is looked up by the name rule.
    std::string resolved = on_disk_path(resolve(path));
    if (resolved != on_disk) {
      on_disk = std::move(resolved);
      error_number = stat(on_disk.c_str(), &status) == 0 ? 0 : errno;
    }
  }
  if (error_number != 0)
    return with_drive_letter_hint(open_error(error_number, on_disk), path);
  if (!S_ISREG(status.st_mode)) return not_regular();
  // Something put in the file's place since it was looked at is refused once
  // open; O_NONBLOCK keeps a FIFO from waiting until then.
  int fd = open_path(on_disk, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return with_drive_letter_hint(open_error(errno, on_disk), path);
  auto file = std::make_unique<PosixInputFile>(fd);
  if (fstat(fd, &status) != 0) return system_error(ErrorCode::kIoError, errno);
  if (!S_ISREG(status.st_mode)) return not_regular();
  file->set_length(static_cast<std::uint64_t>(status.st_size));
  return std::unique_ptr<InputFile>(std::move(file));
}

Result<std::unique_ptr<OutputFile>> PosixFileSystem::open_output(
    std::string_view path) {
  Result<WriteTarget> target = writable_target(path);
  if (!target.ok()) return target.error();
  // The commit puts another file under the name.
  opened_for_writing_.erase(target->path);
  std::string temporary;
  Result<int> fd = create_temporary(target->path, temporary);
  if (!fd.ok())
    return with_drive_letter_hint(in_directory_of(fd.error(), target->path), path);
  // The commit puts another file under the name; one that makes its name puts the
  // name rule's listings out of date.
  std::function<void()> renamed = [listings = listings_, looks = looks_,
                                   made = !target->status, at = target->path] {
    looks->erase(at);
    if (made) listings->clear();
  };
  auto file = std::make_unique<PosixReplacement>(*fd, temporary, target->path,
                                                 std::move(renamed));
  Status taken = target->status.has_value() ? take_over_mode(*fd, *target->status)
                                            : own_new_file(*fd);
  if (!taken.ok()) return taken.error();
  return std::unique_ptr<OutputFile>(std::move(file));
}

Result<std::unique_ptr<OutputFile>> PosixFileSystem::open_append(
    std::string_view path) {
  // The open for writing asks whether the file may be written.
  Result<WriteTarget> target = writable_target(path, WriteCheck::kByTheOpen);
  if (!target.ok()) return target.error();
  AppendUndo undo;
  undo.path = std::move(target->path);
  // Something put in the file's place since it was looked at is refused once
  // open; O_NONBLOCK keeps a FIFO from waiting until then.
  // A file found missing is made at once; one made meanwhile is appended to.
  const bool found_missing = !target->status;
  int fd = found_missing ? -1 : open_path(undo.path, O_RDWR | O_NONBLOCK);
  // A file that may not be written is refused as the look at it refuses it.
  if (fd < 0 && !found_missing && (errno == EACCES || errno == EPERM || errno == EROFS))
    return system_failure(errno);
  if (found_missing || (fd < 0 && errno == ENOENT)) {
    fd = open_path(undo.path, O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK, 0666);
    undo.created = fd >= 0;
    if (undo.created) note_name(undo.path, true, true);
    if (found_missing && fd < 0 && errno == EEXIST)
      fd = open_path(undo.path, O_RDWR | O_NONBLOCK);
  }
  if (fd < 0)
    return with_drive_letter_hint(in_directory_of(system_failure(errno), undo.path),
                                  path);
  // The file is looked at once, for its other names and for the append.
  struct stat status {};
  Status prepared = fstat(fd, &status) == 0 ? Status() : system_failure(errno);
  if (prepared.ok() && !undo.created && S_ISREG(status.st_mode) &&
      status.st_nlink > 1) {
    Status own = give_own_copy(undo.path, fd, status);
    close(fd);
    looks_->erase(undo.path);  // a copy of its own stands there now
    if (!own.ok()) return in_directory_of(own.error(), undo.path);
    fd = open_path(undo.path, O_RDWR | O_NONBLOCK);
    if (fd < 0) return system_failure(errno);
    if (fstat(fd, &status) != 0) prepared = system_failure(errno);
  }
  if (prepared.ok() && undo.created) prepared = own_new_file(fd, &status);
  if (prepared.ok()) prepared = prepare_append(fd, status, undo);
  if (!prepared.ok()) {
    close(fd);
    if (undo.created) unlink(undo.path.c_str());
    return prepared.error();
  }
  if (!held_.expired()) opened_for_writing_.insert(undo.path);
  std::function<void()> removed = [looks = looks_, at = undo.path] {
    looks->erase(at);
  };
  return std::unique_ptr<OutputFile>(
      std::make_unique<PosixAppend>(fd, std::move(undo), std::move(removed)));
}

Status PosixFileSystem::rename(std::string_view from, std::string_view to) {
  if (from.empty()) return empty_name();
  Result<WriteTarget> target = writable_target(to);
  if (!target.ok()) return target.error();
  // A symbolic link at `from` stays where it is, as one at `to` does: the file it
  // leads to is what moves.
  std::optional<struct stat> known;
  Result<std::string> real_source = real_path(from, known);
  if (!real_source.ok()) return real_source.error();
  const std::string& source = *real_source;
  if (known && !S_ISREG(known->st_mode)) return not_regular();
  if (::rename(source.c_str(), target->path.c_str()) == 0) {
    note_name(source, false, false);
    note_name(target->path, true, true);
    Status synced = sync_directory_of(target->path);
    if (synced.ok() && parent_of(source) != parent_of(target->path))
      synced = sync_directory_of(source);
    return synced;
  }
  int error_number = errno;
  // The system does not say which of the two is missing.
  struct stat status {};
  if (error_number == ENOENT && lstat(source.c_str(), &status) != 0)
    return open_error(errno, source);
  Error failed = in_directory_of(system_failure(error_number), target->path);
  if (failed.code == ErrorCode::kAccessDenied) failed = in_directory_of(failed, source);
  return failed;
}

Result<NewName> PosixFileSystem::add_name(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty()) return empty_name();
  Result<std::string> source = real_path(from);
  if (!source.ok()) return source.error();
  int fd = open_path(*source, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return open_error(errno, *source);
  PosixInputFile file(fd);  // closes it
  struct stat status {};
  if (fstat(fd, &status) != 0) return system_failure(errno);
  if (!S_ISREG(status.st_mode)) return not_regular();
  const std::string target = on_disk_path(resolve(to));
  if (struct stat there{}; lstat(target.c_str(), &there) == 0) return NewName::kTaken;
  NewName made = NewName::kLinked;
  if (link(source->c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return NewName::kTaken;
    if (!links_refused(errno))
      return with_drive_letter_hint(in_directory_of(system_failure(errno), target), to);
    Result<std::string> temporary = synced_copy(fd, status, target);
    if (!temporary.ok()) return in_directory_of(temporary.error(), target);
    Result<bool> renamed = rename_if_free(*temporary, target);
    if (!renamed.ok() || !*renamed) unlink(temporary->c_str());
    if (!renamed.ok()) return in_directory_of(renamed.error(), target);
    if (!*renamed) return NewName::kTaken;
    made = NewName::kCopied;
  }
  note_name(target, true, true);
  Status synced = sync_directory_of(target);
  if (!synced.ok()) return synced.error();
  return made;
}

Status PosixFileSystem::create_directory(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string directory = on_disk_path(resolve(path));
  if (mkdir(directory.c_str(), 0777) == 0) {
    note_name(directory, true, false);
    // Whatever the umask, zorva may go on writing in a folder it made.
    struct stat status {};
    if (stat(directory.c_str(), &status) == 0 && (status.st_mode & S_IRWXU) != S_IRWXU)
      chmod(directory.c_str(), (status.st_mode & 07777) | S_IRWXU);
    return sync_directory_of(directory);
  }
  if (errno != EEXIST)
    return with_drive_letter_hint(in_directory_of(system_failure(errno), directory),
                                  path);
  if (!is_directory(directory)) return not_directory();
  return {};
}

Status PosixFileSystem::list_directory(
    std::string_view path, const std::function<void(std::string_view)>& each) {
  return list_directory_kinds(
      path, [&each](std::string_view name, EntryKind) { each(name); });
}

Status PosixFileSystem::list_directory_kinds(
    std::string_view path,
    const std::function<void(std::string_view, EntryKind)>& each) {
  if (path.empty()) return empty_name();
  const std::string directory = on_disk_path(resolve(path));
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) {
    if (errno == ENOTDIR) return not_directory();
    return open_error(errno, directory);
  }
  // What lstat() finds under `name` in the directory.
  auto looked_at = [&directory](std::string_view name) {
    struct stat status {};
    const std::string at = directory + "/" + std::string(name);
    if (lstat(at.c_str(), &status) != 0) return EntryKind::kUnknown;
    return S_ISREG(status.st_mode) ? EntryKind::kRegularFile : EntryKind::kOther;
  };
  Status listed;
  while (true) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) listed = system_failure(errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    switch (entry->d_type) {
      case DT_REG:
        each(name, EntryKind::kRegularFile);
        break;
      case DT_UNKNOWN:
        each(name, looked_at(name));
        break;
      default:
        each(name, EntryKind::kOther);
    }
  }
  closedir(listing);
  return listed;
}

Status PosixFileSystem::remove_file(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string on_disk = on_disk_path(resolve(path));
  struct stat status {};
  if (lstat(on_disk.c_str(), &status) != 0) return open_error(errno, on_disk);
  if (!S_ISREG(status.st_mode)) return not_regular();
  if (unlink(on_disk.c_str()) != 0)
    return in_directory_of(system_failure(errno), on_disk);
  note_name(on_disk, false, false);
  return {};
}

Status PosixFileSystem::remove_leftover(std::string_view path) {
  // Under the lock, where a name of the root directory lies is told by its
  // listing when it is a regular file there or nothing is.
  std::optional<std::string> listed = listed_path(path);
  Result<std::string> real = listed ? Result<std::string>(*listed) : real_path(path);
  if (!real.ok()) return real.error();
  // Under the lock, one listing of the directory says that nothing stands under
  // the temporary file's names, without a look at each.
  auto name_of = [](const std::string& beside) {
    return beside.substr(beside.rfind('/') + 1);
  };
  if (listed_without(parent_of(*real), {name_of(replacement_path(*real)),
                                        name_of(short_replacement_path(*real))})) {
    return {};
  }
  std::string first;  // the first temporary file's name
  return remove_leftovers(
      [&](int attempt) -> Result<Leftover> {
        std::string name;
        struct stat status {};
        const int looked = look_at_temporary(*real, attempt, name, status);
        if (attempt == 1) first = name;
        if (looked != 0) {
          if (missing(looked)) return Leftover::kNone;
          return system_failure(looked);
        }
        if (!S_ISREG(status.st_mode)) return Leftover::kOther;
        if (unlink(name.c_str()) == 0 || missing(errno)) return Leftover::kRemoved;
        return in_directory_of(system_failure(errno), name);
      },
      [&first] { return first.substr(first.rfind('/') + 1); });
}

Result<FilePlace> PosixFileSystem::locate(std::string_view path) {
  std::optional<struct stat> known;
  bool absent = false;
  Result<std::string> real = real_path(path, known, &absent);
  if (!real.ok()) return real.error();
  std::string_view at = *real;
  while (at.size() > 1 && at.back() == '/') at.remove_suffix(1);
  struct stat directory {};
  if (directory_status(parent_of(at), directory) != 0)
    return with_drive_letter_hint(system_failure(errno), path);
  if (!S_ISDIR(directory.st_mode)) return system_failure(ENOTDIR);
  auto id_of = [](const struct stat& status) {
    return FileId{static_cast<std::uint64_t>(status.st_dev),
                  static_cast<std::uint64_t>(status.st_ino)};
  };
  FilePlace place{id_of(directory), std::string(at.substr(at.rfind('/') + 1)),
                  std::nullopt};
  struct stat status {};
  if (known) {
    place.itself = id_of(*known);
  } else if (absent) {
    // Found missing on the way: nothing stands there.
  } else if (stat(std::string(at).c_str(), &status) == 0) {
    place.itself = id_of(status);
  } else if (!missing(errno)) {
    return system_failure(errno);
  }
  return place;
}

Result<std::unique_ptr<DirectoryLock>> PosixFileSystem::lock_directory(
    std::chrono::milliseconds wait) {
  // Open for writing: a file system that takes flock() as a lock on the file's
  // bytes (NFS) grants an exclusive one only on a file open for writing.
  const std::string path = on_disk_path(kLockFileName);
  struct stat status {};
  const bool looked = stat(path.c_str(), &status) == 0;
  const bool found_missing = !looked && errno == ENOENT;
  if (looked && !S_ISREG(status.st_mode)) return not_regular().within(kLockFileName);
  // A file found missing is made at once; one made meanwhile is opened.
  int fd = found_missing ? -1 : open_path(path, O_RDWR | O_NONBLOCK);
  bool created = false;
  if (found_missing || (fd < 0 && errno == ENOENT)) {
    fd = open_path(path, O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK, 0666);
    created = fd >= 0;
    // Another run made it in the meantime.
    if (fd < 0 && errno == EEXIST) fd = open_path(path, O_RDWR | O_NONBLOCK);
  }
  if (fd < 0) return system_failure(errno).within(kLockFileName);
  auto lock = std::make_unique<PosixDirectoryLock>(fd);
  if (fstat(fd, &status) != 0) return system_failure(errno).within(kLockFileName);
  if (!S_ISREG(status.st_mode)) return not_regular().within(kLockFileName);
  if (created) {
    if (Status owned = own_new_file(fd, &status); !owned.ok())
      return owned.error().within(kLockFileName);
  }
  Status locked = wait_for_lock(fd, wait);
  if (!locked.ok()) {
    if (locked.error().code == ErrorCode::kLockTimeout) return locked.error();
    return locked.error().within(kLockFileName);
  }
  // What was listed before the lock was held may have changed meanwhile.
  forget_listings();
  directories_.clear();
  opened_for_writing_.clear();
  looks_->clear();
  held_ = lock->held;
  return std::unique_ptr<DirectoryLock>(std::move(lock));
}

std::optional<std::string> PosixFileSystem::full_path(std::string_view path) {
  if (begins_with_drive_letter(path)) return std::nullopt;
  std::string absolute = on_disk_path(resolve(path));
  if (!absolute.starts_with('/')) {
    std::string directory(PATH_MAX, '\0');
    if (getcwd(directory.data(), directory.size()) == nullptr) return std::nullopt;
    absolute = directory.c_str() + ("/" + absolute);
  }
  return normal_path(absolute);
}

Status PosixFileSystem::check_directory(std::string_view path) {
  if (path.empty()) return empty_name();
  Status checked = check_directory_on_disk(on_disk_path(resolve(path)));
  if (!checked.ok()) return with_drive_letter_hint(checked.error(), path);
  return {};
}

Status PosixFileSystem::check_output(std::string_view path) {
  Result<WriteTarget> target = writable_target(path);
  if (!target.ok()) return with_drive_letter_hint(target.error(), path);
  Status checked = check_directory_on_disk(parent_of(target->path));
  if (!checked.ok()) return with_drive_letter_hint(checked.error(), path);
  return {};
}

Result<bool> PosixFileSystem::lock_held() {
  const std::string path = on_disk_path(kLockFileName);
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    if (missing(errno)) return false;
    return system_failure(errno).within(kLockFileName);
  }
  if (!S_ISREG(status.st_mode)) return not_regular().within(kLockFileName);
  int fd = open_path(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return system_failure(errno).within(kLockFileName);
  const PosixInputFile file(fd);  // closes it, and so lets go of the lock
  // A shared lock: a run that looks at this moment finds it taken and looks again.
  while (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return true;
    if (lock_not_supported(errno))
      return lock_refused(std::strerror(errno)).within(kLockFileName);
    return system_failure(errno).within(kLockFileName);
  }
  return false;
}

std::vector<std::string> PosixFileSystem::take_notices() {
  if (!widened_) return {};
  const auto [from_umask, given] = *std::exchange(widened_, std::nullopt);
  const mode_t taken = ~from_umask & (S_IRUSR | S_IWUSR);
  const char* what = taken == S_IWUSR   ? "write permission"
                     : taken == S_IRUSR ? "read permission"
                                        : "read and write permission";
  // Looked up only now: the umask can be read only by setting it.
  const mode_t mask = umask(0);
  umask(mask);
  return {"umask " + octal(mask) + " takes the owner's " + what +
          " from new files; zorva gave its new files mode " + octal(given)};
}

Status PosixFileSystem::own_new_file(int fd, const struct stat* known) {
  constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;
  struct stat status {};
  if (known) {
    status = *known;
  } else if (fstat(fd, &status) != 0) {
    return system_failure(errno);
  }
  const mode_t mode = status.st_mode & 0777;
  if ((mode & kOwnerReadWrite) == kOwnerReadWrite) return {};
  if (fchmod(fd, mode | kOwnerReadWrite) != 0) return system_failure(errno);
  widened_ = {mode, mode | kOwnerReadWrite};
  return {};
}

Error PosixFileSystem::in_directory_of(Error error, const std::string& on_disk) const {
  if (error.code != ErrorCode::kAccessDenied || error == not_regular()) return error;
  const std::string directory = parent_of(on_disk);
  if (access(directory.c_str(), W_OK) == 0 || !same_file(directory, root_))
    return error;
  error.code = ErrorCode::kDataDirectoryDenied;
  return error;
}

Status PosixFileSystem::check_directory_on_disk(const std::string& directory) const {
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) return system_failure(errno);
  if (!S_ISDIR(status.st_mode)) return not_directory();
  if (access(directory.c_str(), W_OK) != 0) {
    Error refused = system_failure(errno);
    if (refused.code == ErrorCode::kAccessDenied && same_file(directory, root_))
      refused.code = ErrorCode::kDataDirectoryDenied;
    return refused;
  }
  return {};
}

std::string PosixFileSystem::resolve(std::string_view path) const {
  std::optional<struct stat> last;
  return resolve(path, last);
}

std::string PosixFileSystem::resolve(std::string_view path,
                                     std::optional<struct stat>& last, bool* absent,
                                     bool fresh) const {
  last.reset();
  if (absent) *absent = false;
  const bool held = !held_.expired();
  if (!held) looks_->clear();
  std::string resolved;
  bool matching = true;  // false once a component is not there: nothing below it is
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view component = path.substr(start, slash - start);
    if (matching && !component.empty() && component != "." && component != "..") {
      // A name that is there as written is its own exact match: the directory is
      // listed only for one that is not.
      struct stat status {};
      const std::size_t length = resolved.size();
      if (length == 0 && slash == std::string_view::npos && kept_without(component)) {
        // The data directory's listing, kept under the lock, has no such name.
        resolved += component;
        matching = false;
        if (absent) *absent = true;
        return resolved;
      }
      resolved += component;
      // A name of the root directory looked at under the lock is looked at once.
      const bool keeps = held && length == 0 && slash == std::string_view::npos;
      const std::string on_disk = on_disk_path(resolved);
      const auto kept = keeps && !fresh ? looks_->find(on_disk) : looks_->end();
      if (kept != looks_->end()) {
        last = kept->second;
      } else if (lstat(on_disk.c_str(), &status) == 0) {
        if (slash == std::string_view::npos) last = status;
        if (keeps) looks_->insert_or_assign(on_disk, status);
      } else {
        const int looked = errno;
        resolved.resize(length);
        std::optional<std::string> entry =
            matching_entry(on_disk_path(resolved), component);
        matching = entry.has_value();
        resolved += matching ? *entry : std::string(component);
        if (absent && !matching && slash == std::string_view::npos && looked == ENOENT)
          *absent = true;
      }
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

Result<std::string> PosixFileSystem::real_path(std::string_view path) const {
  std::optional<struct stat> known;
  return real_path(path, known);
}

Result<std::string> PosixFileSystem::real_path(std::string_view path,
                                               std::optional<struct stat>& known,
                                               bool* absent, bool fresh) const {
  if (path.empty()) return empty_name();
  bool missing_here = false;
  std::string resolved = on_disk_path(resolve(path, known, &missing_here, fresh));
  if (absent) *absent = missing_here;
  // Nothing stands there to be followed.
  if (missing_here) return resolved;
  return follow_links(std::move(resolved), known);
}

const PosixFileSystem::Entries* PosixFileSystem::listing(
    const std::string& directory, std::optional<Entries>& scratch) const {
  if (held_.expired()) listings_->clear();
  if (auto found = listings_->find(directory); found != listings_->end())
    return &found->second;
  // Only the data directory's names are kept, and only as many as a board's data
  // directory holds: the memory a run needs stays flat, whatever a folder holds.
  constexpr std::size_t kMostKept = 4096;
  std::optional<struct stat> listed;
  scratch = entries_of(directory, listed);
  if (!scratch) return nullptr;
  if (held_.expired() || directory != root_ || scratch->size() > kMostKept)
    return &*scratch;
  // The directory as its listing found it is the one looked at under the lock.
  if (listed && S_ISDIR(listed->st_mode)) directories_.emplace(directory, *listed);
  // Which directory it is, for what this file system makes or removes in it.
  if (struct stat status{}; directory_status(directory, status) == 0) {
    listed_ids_.insert_or_assign(directory,
                                 FileId{static_cast<std::uint64_t>(status.st_dev),
                                        static_cast<std::uint64_t>(status.st_ino)});
  } else {
    listed_ids_.erase(directory);
  }
  const Entries* kept =
      &listings_->insert_or_assign(directory, std::move(*scratch)).first->second;
  scratch.reset();
  return kept;
}

std::optional<std::string> PosixFileSystem::matching_entry(
    const std::string& directory, std::string_view name) const {
  std::optional<Entries> scratch;
  const Entries* entries = listing(directory, scratch);
  if (entries == nullptr) return std::nullopt;
  NameMatch match(name);
  for (const auto& [entry, regular] : *entries) match.offer(entry);
  return match.best();
}

void PosixFileSystem::forget_listings() const { listings_->clear(); }

void PosixFileSystem::note_name(const std::string& on_disk, bool made,
                                bool regular) const {
  opened_for_writing_.erase(on_disk);
  looks_->erase(on_disk);
  if (listings_->empty()) return;
  struct stat parent {};
  if (held_.expired() || directory_status(parent_of(on_disk), parent) != 0) {
    forget_listings();
    return;
  }
  const FileId id{static_cast<std::uint64_t>(parent.st_dev),
                  static_cast<std::uint64_t>(parent.st_ino)};
  const std::string name = on_disk.substr(on_disk.rfind('/') + 1);
  for (auto listed = listings_->begin(); listed != listings_->end();) {
    const auto known = listed_ids_.find(listed->first);
    if (known == listed_ids_.end()) {
      listed = listings_->erase(listed);  // which directory it is is not known
      continue;
    }
    if (known->second == id) {
      Entries& entries = listed->second;
      std::erase_if(entries, [&](const auto& entry) { return entry.first == name; });
      if (made) entries.emplace_back(name, regular);
    }
    ++listed;
  }
}

bool PosixFileSystem::kept_without(std::string_view name) const {
  if (held_.expired()) return false;
  const auto kept = listings_->find(root_);
  if (kept == listings_->end()) return false;
  NameMatch match(name);
  for (const auto& [entry, regular] : kept->second) match.offer(entry);
  return !match.best();
}

bool PosixFileSystem::listed_without(
    const std::string& directory, std::initializer_list<std::string_view> names) const {
  if (held_.expired()) return false;
  std::optional<Entries> scratch;
  const Entries* entries = listing(directory, scratch);
  if (entries == nullptr) return false;
  return std::none_of(names.begin(), names.end(), [&](std::string_view name) {
    return std::any_of(entries->begin(), entries->end(),
                       [&](const auto& entry) { return entry.first == name; });
  });
}

std::optional<std::string> PosixFileSystem::listed_path(std::string_view path) const {
  if (held_.expired() || path.empty() || path.find('/') != std::string_view::npos ||
      path == "." || path == "..")
    return std::nullopt;
  std::optional<Entries> scratch;
  const Entries* entries = listing(root_, scratch);
  if (entries == nullptr) return std::nullopt;
  NameMatch match(path);
  bool regular = false;
  for (const auto& [entry, is_regular] : *entries) {
    match.offer(entry);
    if (entry == path) regular = is_regular;
  }
  // There as written, and no link; or not there by any spelling.
  if (regular || !match.best()) return on_disk_path(path);
  return std::nullopt;
}

Error PosixFileSystem::open_error(int error_number, const std::string& on_disk) const {
  struct stat directory {};
  if (error_number == ENOENT && directory_status(parent_of(on_disk), directory) == 0 &&
      S_ISDIR(directory.st_mode))
    return system_error(ErrorCode::kNotFound, error_number);
  return system_failure(error_number);
}

int PosixFileSystem::directory_status(const std::string& directory,
                                      struct stat& status) const {
  if (held_.expired()) {
    directories_.clear();
  } else if (auto found = directories_.find(directory); found != directories_.end()) {
    status = found->second;
    return 0;
  }
  if (stat(directory.c_str(), &status) != 0) return errno;
  if (!held_.expired() && S_ISDIR(status.st_mode))
    directories_.emplace(directory, status);
  return 0;
}

Result<PosixFileSystem::WriteTarget> PosixFileSystem::writable_target(
    std::string_view path, WriteCheck check) const {
  std::optional<struct stat> known;
  bool absent = false;
  // A file about to be opened is looked at afresh.
  Result<std::string> real =
      real_path(path, known, &absent, check == WriteCheck::kByTheOpen);
  if (!real.ok()) return real.error();
  if (absent) return WriteTarget{std::move(*real), std::nullopt};
  // A file that is no link has been looked at on the way; only a link's target,
  // or a file not found there, is looked at again.
  struct stat status {};
  if (known) {
    status = *known;
  } else if (stat(real->c_str(), &status) != 0) {
    if (errno == ENOENT) return WriteTarget{std::move(*real), std::nullopt};
    return system_failure(errno);
  }
  if (!S_ISREG(status.st_mode)) return not_regular();
  // Root may write any file, but a file that nobody may write stays as it is.
  if ((status.st_mode & 0222) == 0)
    return system_error(ErrorCode::kAccessDenied, EACCES);
  if (held_.expired()) opened_for_writing_.clear();
  const bool opened = opened_for_writing_.contains(*real);
  if (check == WriteCheck::kAccess && !opened && access(real->c_str(), W_OK) != 0)
    return system_failure(errno);
  return WriteTarget{std::move(*real), status};
}

}  // namespace zorva
