#include "platform/win32_file_system.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "platform/names.h"
#include "platform/win32_text.h"

namespace zorva {
namespace {

// The failure to write the file `code` refused: a write creates a missing file, so
// only its directory can be missing.
Error write_error(DWORD code) {
  Error error = win32_error(code);
  if (error.code == ErrorCode::kNotFound) error.code = ErrorCode::kPathNotFound;
  return error;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool missing(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// How many bytes at the start of `path` name where it begins rather than an entry
// to look up: "C:", "C:\", "\", "\\server\share\", or the whole of a "\\?\" path.
std::size_t root_length(std::string_view path) {
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    if (path.size() >= 3 && (path[2] == '?' || path[2] == '.')) return path.size();
    auto separator_from = [&path](std::size_t from) {
      auto found = std::find_if(path.begin() + static_cast<std::ptrdiff_t>(from),
                                path.end(), is_separator);
      return static_cast<std::size_t>(found - path.begin());
    };
    std::size_t server_end = separator_from(2);
    if (server_end == path.size()) return path.size();
    std::size_t share_end = separator_from(server_end + 1);
    return std::min(share_end + 1, path.size());
  }
  bool letter = path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') ||
                                     (path[0] >= 'a' && path[0] <= 'z'));
  if (letter && path[1] == ':')
    return path.size() >= 3 && is_separator(path[2]) ? 3 : 2;
  return !path.empty() && is_separator(path[0]) ? 1 : 0;
}

bool is_absolute(std::string_view path) { return root_length(path) > 0; }

// The entry of `directory` that `name` stands for, if the directory can be listed
// and holds one. Entries whose names code page 437 cannot spell are passed over.
std::optional<std::string> matching_entry(const std::string& directory,
                                          std::string_view name) {
  std::string pattern = directory;
  if (!pattern.empty() && !is_separator(pattern.back()) && pattern.back() != ':')
    pattern += '\\';
  WIN32_FIND_DATAW entry{};
  HANDLE listing = FindFirstFileW(wide_from_board(pattern + "*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return std::nullopt;
  NameMatch match(name);
  do {
    bool exact = false;
    std::string entry_name = board_from_wide(entry.cFileName, &exact);
    if (exact) match.offer(entry_name);
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return match.best();
}

// Calls `attempt`, which gives a Win32 error code (0 for success), again and again
// while it fails because another program has the file open, until `wait` is over.
template <typename Attempt>
DWORD retry_while_shared(std::chrono::milliseconds wait, bool denied_is_shared,
                         Attempt attempt) {
  using namespace std::chrono_literals;
  auto deadline = std::chrono::steady_clock::now() + wait;
  DWORD pause_ms = 1;
  while (true) {
    DWORD code = attempt();
    bool shared = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
                  (denied_is_shared && code == ERROR_ACCESS_DENIED);
    if (!shared) return code;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return code;
    Sleep(std::min<DWORD>(pause_ms, static_cast<DWORD>(left.count())));
    pause_ms = std::min<DWORD>(pause_ms * 2, 50);
  }
}

// Opens `path` with CreateFileW, tried again while another program holds it.
HANDLE open_file(std::chrono::milliseconds wait, const std::wstring& path, DWORD access,
                 DWORD share, DWORD disposition, DWORD& code) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  code = retry_while_shared(wait, false, [&] {
    handle = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? GetLastError() : DWORD{0};
  });
  return handle;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name under which a replacement of `target` sets the old file aside, attempt
// `attempt`: ".zorva-old", then "-2" up to "-9".
std::wstring aside_name(const std::wstring& target, int attempt) {
  std::wstring name = target + L".zorva-old";
  if (attempt > 1) name += L"-" + std::to_wstring(attempt);
  return name;
}

// Whether the entry with `attributes` is an ordinary file: no directory, device
// or link.
bool regular(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                        FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool is_regular_file(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && regular(attributes);
}

// Gives `to` the file `from`, one attempt. Windows renames no file over one that is
// open, even when its reader shares its deletion (a reader of this run, which goes
// on reading the old bytes): such a file is first moved aside under a name of its
// own, which goes when its last reader closes it. A reader that does not share
// the deletion keeps the file where it is, and the attempt fails as shared.
DWORD replace_once(const std::wstring& from, const std::wstring& to) {
  constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(from.c_str(), to.c_str(), kFlags)) return 0;
  const DWORD code = GetLastError();
  if (code != ERROR_ACCESS_DENIED || !is_regular_file(to)) return code;
  std::wstring aside;
  for (int attempt = 1; aside.empty() && attempt <= kTemporaryNames; ++attempt) {
    std::wstring name = aside_name(to, attempt);
    if (MoveFileExW(to.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
      aside = std::move(name);
    } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
      return ERROR_SHARING_VIOLATION;
    }
  }
  if (aside.empty()) return code;
  if (MoveFileExW(from.c_str(), to.c_str(), kFlags)) {
    DeleteFileW(aside.c_str());
    return 0;
  }
  const DWORD failed = GetLastError();
  MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
  return failed;
}

// Undoes what a run killed during a replacement of `target` left: the old file
// set aside goes back in its place when nothing took it, and is removed otherwise.
void put_back_set_aside(const std::wstring& target) {
  for (int attempt = 1; attempt <= kTemporaryNames; ++attempt) {
    std::wstring aside = aside_name(target, attempt);
    if (!is_regular_file(aside)) continue;
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
        missing(GetLastError())) {
      MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    } else {
      DeleteFileW(aside.c_str());
    }
  }
}

// Replaces `to` by `from`, written through to the disk, tried again while a reader
// has `to` open without sharing its deletion.
DWORD move_over(std::chrono::milliseconds wait, const std::wstring& from,
                const std::wstring& to) {
  return retry_while_shared(wait, true, [&] { return replace_once(from, to); });
}

// The name of the temporary file of a replacement of `target`, attempt `attempt`
// (replacement_path).
std::wstring temporary_name(const std::wstring& target, int attempt) {
  return target + wide_from_board(replacement_path("", attempt));
}

// Removes the file at `path` when it is a regular file. Anything else there (a
// directory, a link) is left alone.
Result<Leftover> remove_if_regular(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    if (missing(code)) return Leftover::kNone;
    return win32_error(code);
  }
  if (!regular(attributes)) return Leftover::kOther;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  if (DeleteFileW(path.c_str())) return Leftover::kRemoved;
  DWORD code = GetLastError();
  if (missing(code)) return Leftover::kRemoved;
  return win32_error(code);
}

// Creates the temporary file of a replacement of `target`, a new file, and names
// it in `name`, by create_temporary_file's steps.
Result<HANDLE> create_temporary(std::chrono::milliseconds wait,
                                const std::wstring& target, std::wstring& name) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  Result<int> made = create_temporary_file(
      [&](int attempt) -> Result<bool> {
        name = temporary_name(target, attempt);
        DWORD code = 0;
        handle = open_file(wait, name, GENERIC_WRITE, 0, CREATE_NEW, code);
        if (handle != INVALID_HANDLE_VALUE) return true;
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return false;
        // A directory there may be refused as access denied, not as existing.
        if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
        return write_error(code);
      },
      [&](int attempt) { return remove_if_regular(temporary_name(target, attempt)); },
      write_error(ERROR_FILE_EXISTS));
  if (!made.ok()) {
    name = temporary_name(target, 1);
    return made.error();
  }
  return handle;
}

// Whether `handle` is an ordinary file on a disk: not a directory, a console, a
// pipe or another device.
std::optional<Error> irregular(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return not_regular();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return win32_error(GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return not_regular();
  return std::nullopt;
}

// A file open for reading, read where it lies, as much at a time as is asked. It
// shares reads, writes and deletion, so a run may replace it while it reads on.
class Win32InputFile : public InputFile {
 public:
  explicit Win32InputFile(HANDLE handle) : handle_(handle) {}
  Win32InputFile(const Win32InputFile&) = delete;
  Win32InputFile& operator=(const Win32InputFile&) = delete;
  ~Win32InputFile() override { CloseHandle(handle_); }

  Result<std::size_t> read(std::span<char> buffer) override {
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1 << 30));
    DWORD count = 0;
    if (!ReadFile(handle_, buffer.data(), wanted, &count, nullptr))
      return Error{ErrorCode::kIoError, system_reason(GetLastError())};
    return std::size_t{count};
  }

  Status rewind() override;

 private:
  HANDLE handle_;
};

// Writes all of `bytes` at the position of `handle`.
Status write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
    DWORD count = 0;
    if (!WriteFile(handle, bytes.data(), wanted, &count, nullptr))
      return write_error(GetLastError());
    if (count == 0) return write_error(ERROR_DISK_FULL);
    bytes.remove_prefix(count);
  }
  return {};
}

bool seek(HANDLE handle, std::uint64_t offset) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) != 0;
}

// The `length` bytes of `handle` from `offset` on.
Result<std::string> read_at(HANDLE handle, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  if (!seek(handle, offset)) return win32_error(GetLastError());
  std::size_t done = 0;
  while (done < length) {
    DWORD count = 0;
    if (!ReadFile(handle, bytes.data() + done, static_cast<DWORD>(length - done),
                  &count, nullptr))
      return win32_error(GetLastError());
    if (count == 0) return file_shrank();
    done += count;
  }
  return bytes;
}

Status Win32InputFile::rewind() {
  if (!seek(handle_, 0))
    return Error{ErrorCode::kIoError, system_reason(GetLastError())};
  return {};
}

// Puts what was written to `handle` on the disk, its size and times with it. A
// file system that cannot flush counts as flushed.
Status flush(HANDLE handle) {
  if (FlushFileBuffers(handle)) return {};
  DWORD code = GetLastError();
  if (code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED) return {};
  return write_error(code);
}

void close_quietly(HANDLE& handle) {
  if (handle != INVALID_HANDLE_VALUE)
    CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE));
}

// The attributes a replacement takes over from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A replacement being written: the bytes go to a temporary file beside the target,
// which commit() moves over it.
class Win32Replacement : public OutputFile {
 public:
  Win32Replacement(HANDLE handle, std::wstring temporary, std::wstring target,
                   std::optional<DWORD> attributes, std::chrono::milliseconds wait)
      : handle_(handle),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        attributes_(attributes),
        wait_(wait) {}
  Win32Replacement(const Win32Replacement&) = delete;
  Win32Replacement& operator=(const Win32Replacement&) = delete;
  ~Win32Replacement() override { abandon(); }

  Status write(std::string_view bytes) override {
    if (handle_ == INVALID_HANDLE_VALUE) return not_open();
    Status written = write_all(handle_, bytes);
    if (!written.ok()) abandon();
    return written;
  }

  // The rename of the commit is written through in any case: Windows keeps the
  // directory's entries itself, there is no directory to sync.
  Status sync() override {
    if (handle_ == INVALID_HANDLE_VALUE) return not_open();
    Status flushed = flush(handle_);
    if (!flushed.ok()) abandon();
    return flushed;
  }

  Status commit() override {
    if (handle_ == INVALID_HANDLE_VALUE) return not_open();
    DWORD code = CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE))
                     ? DWORD{0}
                     : GetLastError();
    if (code == 0 && attributes_.has_value() && (*attributes_ & kKeptAttributes) &&
        !SetFileAttributesW(temporary_.c_str(), *attributes_ & kKeptAttributes)) {
      code = GetLastError();
    }
    if (code == 0) code = move_over(wait_, temporary_, target_);
    if (code != 0) {
      abandon();
      return write_error(code);
    }
    temporary_.clear();
    return {};
  }

 private:
  void abandon() {
    close_quietly(handle_);
    if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
    temporary_.clear();
  }

  HANDLE handle_;
  std::wstring temporary_;  // empty once there is no temporary file to remove
  std::wstring target_;
  std::optional<DWORD> attributes_;  // the old file's; nothing for a new file
  std::chrono::milliseconds wait_;
};

// Copies the rest of the file open at `from`, from where it stands, to `to`.
Status copy_rest(HANDLE from, HANDLE to) {
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBlockSize]);
  if (!block) return out_of_memory();
  while (true) {
    DWORD count = 0;
    if (!ReadFile(from, block.get(), static_cast<DWORD>(kBlockSize), &count, nullptr))
      return win32_error(GetLastError());
    if (count == 0) return {};
    Status written = write_all(to, std::string_view(block.get(), count));
    if (!written.ok()) return written;
  }
}

// Copies the whole file open at `from` into a new temporary file beside `target`,
// flushed to the disk and closed, with the hidden, system and archive attributes
// of `attributes`; gives the temporary file's name. Leaves no temporary file when
// it fails.
Result<std::wstring> synced_copy(std::chrono::milliseconds wait, HANDLE from,
                                 const std::wstring& target, DWORD attributes) {
  if (!seek(from, 0)) return win32_error(GetLastError());
  std::wstring temporary;
  Result<HANDLE> handle = create_temporary(wait, target, temporary);
  if (!handle.ok()) return handle.error();
  Status copied = copy_rest(from, *handle);
  if (copied.ok()) copied = flush(*handle);
  if (!CloseHandle(*handle) && copied.ok()) copied = write_error(GetLastError());
  if (copied.ok() && (attributes & kKeptAttributes) &&
      !SetFileAttributesW(temporary.c_str(), attributes & kKeptAttributes))
    copied = write_error(GetLastError());
  if (!copied.ok()) {
    DeleteFileW(temporary.c_str());
    return copied.error();
  }
  return temporary;
}

// Whether a failed CreateHardLinkW says that the file system has no links there,
// or none more for this file: a copy does instead.
bool links_refused(DWORD code) {
  return code == ERROR_NOT_SAME_DEVICE || code == ERROR_INVALID_FUNCTION ||
         code == ERROR_NOT_SUPPORTED || code == ERROR_TOO_MANY_LINKS ||
         code == ERROR_INVALID_PARAMETER || code == ERROR_CALL_NOT_IMPLEMENTED;
}

bool exists_already(DWORD code) {
  return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
}

// Gives the file at `path`, open at `handle` with `attributes`, a copy of its own
// under its name, so that no other name of it changes when it is written in place.
// Closes `handle`.
Status give_own_copy(std::chrono::milliseconds wait, HANDLE handle,
                     const std::wstring& path, DWORD attributes) {
  Result<std::wstring> temporary = synced_copy(wait, handle, path, attributes);
  CloseHandle(handle);
  if (!temporary.ok()) return temporary.error();
  const DWORD code = move_over(wait, *temporary, path);
  if (code == 0) return {};
  DeleteFileW(temporary->c_str());
  return write_error(code);
}

// What undoing an append takes.
struct AppendUndo {
  std::wstring path;
  bool created = false;    // the append made the file: undoing removes it
  std::uint64_t size = 0;  // the file's length before the append
  AppendPlan plan;         // where the append writes, and the bytes it overwrites
};

// Fills in where an append to `handle` starts, and what it may overwrite there,
// and moves to that place.
Status prepare_append(HANDLE handle, AppendUndo& undo) {
  if (std::optional<Error> refused = irregular(handle)) return *refused;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) return win32_error(GetLastError());
  undo.size = static_cast<std::uint64_t>(size.QuadPart);
  Result<AppendPlan> plan =
      plan_append(undo.size, [handle](std::uint64_t offset, std::size_t length) {
        return read_at(handle, offset, length);
      });
  if (!plan.ok()) return plan.error();
  undo.plan = std::move(*plan);
  if (!seek(handle, undo.plan.start)) return win32_error(GetLastError());
  return {};
}

// An append being written, in place in the file, undone unless committed.
class Win32Append : public OutputFile {
 public:
  Win32Append(HANDLE handle, AppendUndo undo)
      : handle_(handle), undo_(std::move(undo)) {}
  Win32Append(const Win32Append&) = delete;
  Win32Append& operator=(const Win32Append&) = delete;
  ~Win32Append() override { undo(); }

  Status write(std::string_view bytes) override {
    if (handle_ == INVALID_HANDLE_VALUE) return not_open();
    Status written = write_all(handle_, bytes);
    if (!written.ok()) undo();
    return written;
  }

  // A file the append created has its entry in the directory put on the disk
  // with it.
  Status sync() override {
    if (handle_ == INVALID_HANDLE_VALUE) return not_open();
    Status flushed = flush(handle_);
    if (!flushed.ok()) undo();
    return flushed;
  }

  Status commit() override {
    if (handle_ == INVALID_HANDLE_VALUE) return not_open();
    if (!CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE))) {
      Error error = write_error(GetLastError());
      undo();
      return error;
    }
    finished_ = true;
    return {};
  }

 private:
  // Puts the file back as it was before the append, as far as the system lets.
  void undo() {
    if (std::exchange(finished_, true)) return;
    if (undo_.created) {
      close_quietly(handle_);
      DeleteFileW(undo_.path.c_str());
      return;
    }
    if (handle_ == INVALID_HANDLE_VALUE) {
      handle_ = CreateFileW(undo_.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle_ != INVALID_HANDLE_VALUE && seek(handle_, undo_.size) &&
        SetEndOfFile(handle_) && seek(handle_, undo_.plan.start)) {
      Status ignored = write_all(handle_, undo_.plan.overwritten);
    }
    close_quietly(handle_);
  }

  HANDLE handle_;
  AppendUndo undo_;
  bool finished_ = false;  // committed or undone: nothing more to do
};

class Win32DirectoryLock : public DirectoryLock {
 public:
  explicit Win32DirectoryLock(HANDLE handle) : handle_(handle) {}
  Win32DirectoryLock(const Win32DirectoryLock&) = delete;
  Win32DirectoryLock& operator=(const Win32DirectoryLock&) = delete;
  ~Win32DirectoryLock() override {
    if (locked) {
      OVERLAPPED whole{};
      UnlockFileEx(handle_, 0, 1, 0, &whole);
    }
    CloseHandle(handle_);
  }

  bool locked = false;  // whether the lock was taken

 private:
  HANDLE handle_;
};

// Whether a failed LockFileEx says that the file system takes no locks at all (a
// share whose server takes none).
bool lock_not_supported(DWORD code) {
  return code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION ||
         code == ERROR_CALL_NOT_IMPLEMENTED;
}

// Takes the exclusive lock on the first byte of `handle`, trying again after
// growing pauses until `wait` runs out.
Status wait_for_lock(HANDLE handle, std::chrono::milliseconds wait) {
  using namespace std::chrono_literals;
  auto deadline = std::chrono::steady_clock::now() + wait;
  DWORD pause_ms = 1;
  while (true) {
    OVERLAPPED first_byte{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &first_byte))
      return {};
    DWORD code = GetLastError();
    if (lock_not_supported(code)) return lock_refused(system_reason(code));
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING)
      return win32_error(code);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return lock_timeout(wait);
    Sleep(std::min<DWORD>(pause_ms, static_cast<DWORD>(left.count())));
    pause_ms = std::min<DWORD>(pause_ms * 2, 2);
  }
}

// The path of the file that the link at `path` leads to, in the "\\?\" form.
std::optional<std::wstring> final_path(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, final.data(),
                                           static_cast<DWORD>(final.size()), 0);
  if (length >= final.size()) {
    final.resize(length);
    length = GetFinalPathNameByHandleW(handle, final.data(), length, 0);
  }
  CloseHandle(handle);
  if (length == 0 || length >= final.size()) return std::nullopt;
  final.resize(length);
  return final;
}

// Where the last component of `path` begins: after its last separator or the
// colon of its drive.
std::size_t name_start_of(const std::wstring& path) {
  std::size_t start = path.size();
  while (start > 0 && path[start - 1] != L'\\' && path[start - 1] != L'/' &&
         path[start - 1] != L':')
    --start;
  return start;
}

// The directory that holds the last component of `path`, in a form that opens it:
// "." for a name alone, "C:." for a name after a drive's colon.
std::wstring directory_holding(const std::wstring& path) {
  std::wstring directory = path.substr(0, name_start_of(path));
  if (directory.empty()) directory = L".";
  if (directory.back() == L':') directory += L'.';
  return directory;
}

// What the file or directory at `path` is, when it is there; nothing when it is
// not; the failure when it cannot be looked at.
Result<std::optional<FileId>> identify(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return std::optional<FileId>();
    return write_error(code);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info);
  const DWORD code = GetLastError();
  CloseHandle(handle);
  if (!known) return win32_error(code);
  return std::optional<FileId>(
      FileId{info.dwVolumeSerialNumber,
             (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow});
}

}  // namespace

struct Win32FileSystem::WriteTarget {
  std::wstring path;                // on the real file system, links followed
  std::optional<DWORD> attributes;  // nothing when the file does not exist yet
};

Win32FileSystem::Win32FileSystem(std::string root,
                                 std::chrono::milliseconds sharing_wait)
    : root_(std::move(root)), sharing_wait_(sharing_wait) {}

Result<std::unique_ptr<InputFile>> Win32FileSystem::open_input(std::string_view path) {
  if (path.empty()) return empty_name();
  std::string on_disk = on_disk_path(path);
  DWORD code = 0;
  HANDLE handle = open_file(sharing_wait_, wide_from_board(on_disk), GENERIC_READ,
                            kShareAll, OPEN_EXISTING, code);
  if (handle == INVALID_HANDLE_VALUE && missing(code)) {
    // Only a name that is not there as written is looked up by the name rule.
    std::string resolved = on_disk_path(resolve(path));
    if (resolved != on_disk) {
      on_disk = std::move(resolved);
      handle = open_file(sharing_wait_, wide_from_board(on_disk), GENERIC_READ,
                         kShareAll, OPEN_EXISTING, code);
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD attributes = GetFileAttributesW(wide_from_board(on_disk).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return not_regular();
    return win32_error(code);
  }
  if (std::optional<Error> refused = irregular(handle)) {
    CloseHandle(handle);
    return *refused;
  }
  return std::unique_ptr<InputFile>(std::make_unique<Win32InputFile>(handle));
}

Result<std::unique_ptr<OutputFile>> Win32FileSystem::open_output(
    std::string_view path) {
  Result<WriteTarget> target = writable_target(path);
  if (!target.ok()) return target.error();
  std::wstring temporary;
  Result<HANDLE> handle = create_temporary(sharing_wait_, target->path, temporary);
  if (!handle.ok()) return handle.error();
  return std::unique_ptr<OutputFile>(std::make_unique<Win32Replacement>(
      *handle, std::move(temporary), std::move(target->path), target->attributes,
      sharing_wait_));
}

Result<std::unique_ptr<OutputFile>> Win32FileSystem::open_append(
    std::string_view path) {
  Result<WriteTarget> target = writable_target(path);
  if (!target.ok()) return target.error();
  AppendUndo undo;
  undo.path = std::move(target->path);
  DWORD code = 0;
  HANDLE handle = open_file(sharing_wait_, undo.path, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, code);
  if (handle == INVALID_HANDLE_VALUE && code == ERROR_FILE_NOT_FOUND) {
    handle = open_file(sharing_wait_, undo.path, GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, code);
    undo.created = handle != INVALID_HANDLE_VALUE;
  }
  if (handle == INVALID_HANDLE_VALUE) return write_error(code);
  if (BY_HANDLE_FILE_INFORMATION info{};
      !undo.created && GetFileInformationByHandle(handle, &info) &&
      info.nNumberOfLinks > 1 && regular(info.dwFileAttributes)) {
    Status own = give_own_copy(sharing_wait_, handle, undo.path, info.dwFileAttributes);
    if (!own.ok()) return own.error();
    handle = open_file(sharing_wait_, undo.path, GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, code);
    if (handle == INVALID_HANDLE_VALUE) return write_error(code);
  }
  Status prepared = prepare_append(handle, undo);
  if (!prepared.ok()) {
    CloseHandle(handle);
    if (undo.created) DeleteFileW(undo.path.c_str());
    return prepared.error();
  }
  return std::unique_ptr<OutputFile>(
      std::make_unique<Win32Append>(handle, std::move(undo)));
}

Status Win32FileSystem::rename(std::string_view from, std::string_view to) {
  if (from.empty()) return empty_name();
  Result<WriteTarget> target = writable_target(to);
  if (!target.ok()) return target.error();
  std::wstring source = wide_from_board(on_disk_path(resolve(from)));
  DWORD source_attributes = GetFileAttributesW(source.c_str());
  if (source_attributes != INVALID_FILE_ATTRIBUTES &&
      (source_attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // A symbolic link stays where it is, as one at `to` does: the file it leads to
    // is what moves. One that leads nowhere has no file to move.
    std::optional<std::wstring> final = final_path(source);
    if (!final.has_value()) return win32_error(ERROR_FILE_NOT_FOUND);
    source = std::move(*final);
    source_attributes = GetFileAttributesW(source.c_str());
  }
  if (source_attributes != INVALID_FILE_ATTRIBUTES && !regular(source_attributes))
    return not_regular();
  DWORD code = move_over(sharing_wait_, source, target->path);
  if (code == 0) return {};
  // The system does not say which of the two is missing.
  if (missing(code) && GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES)
    return win32_error(GetLastError());
  return write_error(code);
}

Result<NewName> Win32FileSystem::add_name(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty()) return empty_name();
  std::wstring source = wide_from_board(on_disk_path(resolve(from)));
  DWORD attributes = GetFileAttributesW(source.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // A symbolic link: the file it leads to gets the new name.
    if (std::optional<std::wstring> final = final_path(source)) source = *final;
    attributes = GetFileAttributesW(source.c_str());
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32_error(GetLastError());
  if (!regular(attributes)) return not_regular();
  const std::wstring target = wide_from_board(on_disk_path(resolve(to)));
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
    return NewName::kTaken;
  if (CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) return NewName::kLinked;
  DWORD code = GetLastError();
  if (exists_already(code)) return NewName::kTaken;
  if (!links_refused(code)) return write_error(code);
  HANDLE in =
      open_file(sharing_wait_, source, GENERIC_READ, kShareAll, OPEN_EXISTING, code);
  if (in == INVALID_HANDLE_VALUE) return win32_error(code);
  Result<std::wstring> temporary = synced_copy(sharing_wait_, in, target, attributes);
  CloseHandle(in);
  if (!temporary.ok()) return temporary.error();
  if (MoveFileExW(temporary->c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
    return NewName::kCopied;
  code = GetLastError();
  DeleteFileW(temporary->c_str());
  if (exists_already(code)) return NewName::kTaken;
  return write_error(code);
}

Status Win32FileSystem::create_directory(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::wstring directory = wide_from_board(on_disk_path(resolve(path)));
  if (CreateDirectoryW(directory.c_str(), nullptr)) return {};
  const DWORD code = GetLastError();
  if (!exists_already(code)) return write_error(code);
  const DWORD attributes = GetFileAttributesW(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return not_directory();
  return {};
}

Status Win32FileSystem::list_directory(
    std::string_view path, const std::function<void(std::string_view)>& each) {
  return list_directory_kinds(
      path, [&each](std::string_view name, EntryKind) { each(name); });
}

Status Win32FileSystem::list_directory_kinds(
    std::string_view path,
    const std::function<void(std::string_view, EntryKind)>& each) {
  if (path.empty()) return empty_name();
  std::string directory = on_disk_path(resolve(path));
  const DWORD attributes = GetFileAttributesW(wide_from_board(directory).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32_error(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return not_directory();
  if (!is_separator(directory.back()) && directory.back() != ':') directory += '\\';
  WIN32_FIND_DATAW entry{};
  HANDLE listing = FindFirstFileW(wide_from_board(directory + "*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return {};
    return win32_error(code);
  }
  DWORD code = 0;
  while (code == 0) {
    bool exact = false;
    const std::string name = board_from_wide(entry.cFileName, &exact);
    // A name that code page 437 cannot spell is none of zorva's.
    // A directory, or a link or junction (a reparse point), is no regular file.
    const bool other = entry.dwFileAttributes &
                       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    if (exact && name != "." && name != "..")
      each(name, other ? EntryKind::kOther : EntryKind::kRegularFile);
    if (!FindNextFileW(listing, &entry)) code = GetLastError();
  }
  FindClose(listing);
  if (code != ERROR_NO_MORE_FILES) return win32_error(code);
  return {};
}

Status Win32FileSystem::remove_file(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::wstring target = wide_from_board(on_disk_path(resolve(path)));
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32_error(GetLastError());
  if (!regular(attributes)) return not_regular();
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  if (DeleteFileW(target.c_str())) return {};
  return win32_error(GetLastError());
}

Status Win32FileSystem::remove_leftover(std::string_view path) {
  if (path.empty()) return empty_name();
  std::wstring target = wide_from_board(on_disk_path(resolve(path)));
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (std::optional<std::wstring> final = final_path(target)) target = *final;
  }
  put_back_set_aside(target);
  return remove_leftovers(
      [&target](int attempt) -> Result<Leftover> {
        Result<Leftover> left = remove_if_regular(temporary_name(target, attempt));
        // A name that cannot be a file leaves nothing to remove.
        if (!left.ok() && left.error().code == ErrorCode::kBadName)
          return Leftover::kNone;
        return left;
      },
      [&target] {
        std::string name = board_from_wide(temporary_name(target, 1));
        return name.substr(name.find_last_of("/\\") + 1);
      });
}

Result<FilePlace> Win32FileSystem::locate(std::string_view path) {
  if (path.empty()) return empty_name();
  std::wstring target = wide_from_board(on_disk_path(resolve(path)));
  // A file that is there goes by its final path: links followed, long names.
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (std::optional<std::wstring> final = final_path(target)) target = *final;
  }
  auto separator = [](wchar_t c) { return c == L'/' || c == L'\\'; };
  while (target.size() > 1 && separator(target.back()) && target.end()[-2] != L':')
    target.pop_back();
  const std::wstring directory = directory_holding(target);
  // A file is no directory: nothing lies below it.
  std::wstring above = directory;
  while (above.size() > 1 && separator(above.back()) && above.end()[-2] != L':')
    above.pop_back();
  const DWORD above_attributes = GetFileAttributesW(above.c_str());
  if (above_attributes != INVALID_FILE_ATTRIBUTES &&
      !(above_attributes & FILE_ATTRIBUTE_DIRECTORY))
    return write_error(ERROR_PATH_NOT_FOUND);
  Result<std::optional<FileId>> holder = identify(directory);
  if (!holder.ok()) return holder.error();
  if (!holder->has_value()) return write_error(ERROR_PATH_NOT_FOUND);
  Result<std::optional<FileId>> itself = identify(target);
  if (!itself.ok()) return itself.error();
  return FilePlace{**holder, board_from_wide(target.substr(name_start_of(target))),
                   *itself};
}

Result<std::unique_ptr<DirectoryLock>> Win32FileSystem::lock_directory(
    std::chrono::milliseconds wait) {
  const std::string name(kLockFileName);
  const std::wstring path = wide_from_board(on_disk_path(name));
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !regular(attributes))
    return not_regular().within(name);
  DWORD code = 0;
  HANDLE handle = open_file(sharing_wait_, path, GENERIC_READ | GENERIC_WRITE,
                            kShareAll, OPEN_ALWAYS, code);
  if (handle == INVALID_HANDLE_VALUE) return write_error(code).within(name);
  auto lock = std::make_unique<Win32DirectoryLock>(handle);
  if (std::optional<Error> refused = irregular(handle)) return refused->within(name);
  Status locked = wait_for_lock(handle, wait);
  if (!locked.ok()) {
    if (locked.error().code == ErrorCode::kLockTimeout) return locked.error();
    return locked.error().within(name);
  }
  lock->locked = true;
  return std::unique_ptr<DirectoryLock>(std::move(lock));
}

std::optional<std::string> Win32FileSystem::full_path(std::string_view path) {
  if (path.empty()) return std::nullopt;
  const std::wstring wide = wide_from_board(on_disk_path(resolve(path)));
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()),
                                  full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return std::nullopt;
  full.resize(length);
  return board_from_wide(full);
}

Status Win32FileSystem::check_directory(std::string_view path) {
  if (path.empty()) return empty_name();
  return check_directory_on_disk(wide_from_board(on_disk_path(resolve(path))));
}

Status Win32FileSystem::check_output(std::string_view path) {
  Result<WriteTarget> target = writable_target(path);
  if (!target.ok()) return target.error();
  return check_directory_on_disk(directory_holding(target->path));
}

Result<bool> Win32FileSystem::lock_held() {
  const std::string name(kLockFileName);
  const std::wstring path = wide_from_board(on_disk_path(name));
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (missing(code)) return false;
    return win32_error(code).within(name);
  }
  if (!regular(attributes)) return not_regular().within(name);
  DWORD code = 0;
  HANDLE handle =
      open_file(sharing_wait_, path, GENERIC_READ, kShareAll, OPEN_EXISTING, code);
  if (handle == INVALID_HANDLE_VALUE) {
    if (missing(code)) return false;
    return win32_error(code).within(name);
  }
  OVERLAPPED first_byte{};
  bool held = false;
  std::optional<Error> failed;
  if (LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first_byte)) {
    OVERLAPPED again{};
    UnlockFileEx(handle, 0, 1, 0, &again);
  } else if (code = GetLastError();
             code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
    held = true;
  } else if (lock_not_supported(code)) {
    failed = lock_refused(system_reason(code)).within(name);
  } else {
    failed = win32_error(code).within(name);
  }
  CloseHandle(handle);
  if (failed) return *failed;
  return held;
}

Status Win32FileSystem::check_directory_on_disk(const std::wstring& directory) const {
  const DWORD attributes = GetFileAttributesW(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return write_error(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return not_directory();
  return {};
}

std::string Win32FileSystem::resolve(std::string_view path) const {
  std::size_t start = root_length(path);
  std::string resolved(path.substr(0, start));
  bool matching = true;  // false once a component is not there: nothing below it is
  while (start <= path.size()) {
    auto end_at = std::find_if(path.begin() + static_cast<std::ptrdiff_t>(start),
                               path.end(), is_separator);
    std::size_t end = static_cast<std::size_t>(end_at - path.begin());
    std::string_view component = path.substr(start, end - start);
    if (matching && !component.empty() && component != "." && component != "..") {
      std::optional<std::string> entry =
          matching_entry(on_disk_path(resolved), component);
      matching = entry.has_value();
      resolved += matching ? *entry : std::string(component);
    } else {
      resolved += component;
    }
    if (end == path.size()) break;
    resolved += path[end];
    start = end + 1;
  }
  return resolved;
}

std::string Win32FileSystem::on_disk_path(std::string_view path) const {
  if (path.empty()) return root_;
  if (is_absolute(path)) return std::string(path);
  return root_ + "\\" + std::string(path);
}

Result<Win32FileSystem::WriteTarget> Win32FileSystem::writable_target(
    std::string_view path) const {
  if (path.empty()) return empty_name();
  std::wstring target = wide_from_board(on_disk_path(resolve(path)));
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND)
      return WriteTarget{std::move(target), std::nullopt};
    return write_error(code);
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A symbolic link: the file it leads to is replaced, and the link stays.
    std::optional<std::wstring> final = final_path(target);
    if (!final.has_value()) return WriteTarget{std::move(target), std::nullopt};
    target = std::move(*final);
    attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return write_error(GetLastError());
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return not_regular();
  if (attributes & FILE_ATTRIBUTE_DEVICE) return not_regular();
  if (attributes & FILE_ATTRIBUTE_READONLY) return win32_error(ERROR_ACCESS_DENIED);
  return WriteTarget{std::move(target), attributes};
}

}  // namespace zorva
