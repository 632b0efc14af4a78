// The seam between zorva and the files it works on. The program uses the POSIX
// or the Win32 implementation (posix_file_system.h, win32_file_system.h), chosen
// when it is built; tests use MemoryFileSystem (memory_file_system.h), which can be
// told to fail.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace zorva {

// The size of the blocks in which zorva reads and writes files, whatever their
// size: large enough that a long log costs few system calls, small enough that
// a run's memory stays flat.
inline constexpr std::size_t kBlockSize = 256 * 1024;

// A file open for reading, from its first byte onwards. Closed when destroyed.
class InputFile {
 public:
  virtual ~InputFile() = default;

  // Reads up to buffer.size() bytes into buffer and gives how many it read; 0 only
  // at the end of the file.
  virtual Result<std::size_t> read(std::span<char> buffer) = 0;

  // Moves back to the first byte of the file.
  virtual Status rewind() = 0;
};

// Reads from `file` into `buffer` until at least `least` bytes (no more than
// buffer.size()) are there or the file ends; gives how many it read, which may be
// more than `least`. Fails as the file's read does.
Result<std::size_t> read_at_least(InputFile& file, std::span<char> buffer,
                                  std::size_t least);

// A file whose first bytes can be looked at before it is read, as the date file's
// or a byte-order mark. Reads give the file from its first byte, or from the byte
// after a prefix to be left out when the file starts with it. The first bytes are
// read once: into the first read's buffer when it holds them, otherwise into
// memory, from which reads then give them; a file found shorter than them is not
// read again.
class FirstBytesInput : public InputFile {
 public:
  // Reads `file`, at its first byte, looking at up to `length` first bytes; when
  // they start with `left_out` (no longer than `length`), reads start after it.
  FirstBytesInput(std::unique_ptr<InputFile> file, std::size_t length,
                  std::string_view left_out = {});

  // The file's first `length` bytes, or all of it when it is shorter, left-out
  // prefix included; read from the file unless a read did that already. Fails as
  // the file's read does.
  Result<std::string_view> first_bytes();

  Result<std::size_t> read(std::span<char> buffer) override;

  // Moves back to where reads start: the file's first byte, or the one after the
  // prefix left out.
  Status rewind() override;

 private:
  Result<std::size_t> read_first(std::span<char> buffer);
  Status read_first_into_memory();

  std::unique_ptr<InputFile> file_;
  std::size_t length_;
  std::string left_out_;
  bool started_ = false;    // the first bytes have been read since the last rewind
  std::string first_;       // the first bytes, as far as they have been read
  std::size_t handed_ = 0;  // how many of first_ have been handed on or left out
  bool ended_ = false;      // the file has no bytes beyond first_
};

// `file`, from its first byte, read whole into memory when it holds no more than
// one block (kBlockSize): a small file that is looked at and then read again, as
// the configuration is, is read from the disk once. A longer file is given back
// as it is, moved back to its first byte. Fails as the file's read does, and as
// out_of_memory() when its bytes cannot be held.
Result<std::unique_ptr<InputFile>> read_whole_when_small(
    std::unique_ptr<InputFile> file);

// A file open for writing: either the replacement of a file (open_output) or an
// append to it (open_append). Destroying it before commit() abandons it: a
// replacement's temporary file is removed and the old file stays as it was; an
// append is undone, so the file gets back its old length and every byte the append
// overwrote.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  // Writes all of `bytes` or fails (kDiskFull when the disk takes fewer). A failed
  // write leaves the file to be abandoned.
  virtual Status write(std::string_view bytes) = 0;

  // Writes `first` and then `second`, as two write() calls would, and fails as they
  // do. The file system may take both in one system call.
  virtual Status write_both(std::string_view first, std::string_view second);

  // Writes the next `length` bytes of `from` as they are, as write() would, and
  // fails as it does; fails with kIoError when `from` ends sooner, and as
  // out_of_memory() when no block can be had to pass them through. The file
  // system may copy them without passing them through the program.
  virtual Status copy_from(InputFile& from, std::uint64_t length);

  // Puts what was written so far on the disk, so that a power cut after commit()
  // keeps it; the commit of a synced file then also puts its name on the disk
  // (the directory is synced after the rename, or after an append created the
  // file). Without sync(), a power cut may lose what was written and committed,
  // or leave the file empty. A file system that cannot sync ("not supported")
  // counts as synced. A failed sync leaves the file to be abandoned.
  virtual Status sync() = 0;

  // Makes what was written last. A replacement takes the old file's place in one
  // rename, keeping the old file's permission bits; an append simply stays. On
  // failure the file is abandoned. Only valid once. When the change is made but
  // the directory of a synced file cannot be synced, commit() fails with that
  // error and the change stays.
  virtual Status commit() = 0;
};

// How add_name gave a file its new name.
enum class NewName {
  kLinked,  // a second link to the same file: no byte copied
  kCopied,  // the file system has no links there: a copy of the file, synced
  kTaken,   // something stands under the new name already, and was left as it is
};

// What stands under a name of a directory, as its listing tells it.
enum class EntryKind {
  kRegularFile,  // a regular file itself, not a symbolic link to one
  kOther,        // a directory, a symbolic link, a FIFO, a socket or a device
  kUnknown,      // the listing does not tell
};

// Which file or directory an entry of a file system is: the device and inode on
// POSIX, the volume serial number and file index on Windows.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  bool operator==(const FileId&) const = default;
};

// Where a path leads: the directory that holds its file, or would hold it once
// the file is made, and the file's name there. Paths that lead to the same place
// name the same file (same_place), whatever their spelling, links or "..".
struct FilePlace {
  FileId directory;  // the directory that holds the file
  std::string name;  // in that directory: the entry found, or the name to be made
  std::optional<FileId> itself;  // what stands there, a file or a directory

  bool operator==(const FilePlace&) const = default;
};

// Whether `a` and `b` are one place: the same directory, and names that the name
// rule takes for one another (equal but for ASCII case, platform/names.h).
bool same_place(const FilePlace& a, const FilePlace& b);

// Held while a run has its directory to itself; released when destroyed.
class DirectoryLock {
 public:
  virtual ~DirectoryLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading. A relative path resolves against the
  // file system's root, and each component of the path is matched against the
  // directory's entries without regard to ASCII case when no entry matches
  // exactly (platform/names.h). Only a regular file (a symbolic link followed) is
  // opened: anything else (a directory, FIFO, socket or device) is refused at once
  // as kAccessDenied "not a regular file", without waiting on it. An empty path
  // fails as kBadName.
  virtual Result<std::unique_ptr<InputFile>> open_input(std::string_view path) = 0;

  // Opens a replacement for `path`, found by the same name rule or created under
  // the name as written: what is written goes to a new temporary file beside the
  // file (replacement_path; a regular file left there is replaced, anything else
  // is left alone and the next free name used), never created through a symbolic
  // link, which commit() renames over the file. Readers see the old file whole
  // until then. A symbolic link at `path` is followed: the file it leads to is
  // replaced and the link stays. Fails with kPathNotFound when the directory is
  // missing, kAccessDenied when the file has no write bit at all, is not a regular
  // file or cannot be created; never with kNotFound.
  virtual Result<std::unique_ptr<OutputFile>> open_output(std::string_view path) = 0;

  // Opens `path` for writing after its contents, creating a missing file. Writing
  // starts at the first byte 26 among the file's last 128 bytes, which the new
  // bytes overwrite, and otherwise at the end (plan_append). The append changes no
  // other name of the file: a file that has more than one (a link that add_name
  // made) is first given a copy of its own under `path`, synced, in one rename.
  // Fails as open_output does; never with kNotFound.
  virtual Result<std::unique_ptr<OutputFile>> open_append(std::string_view path) = 0;

  // Renames `from` onto `to` in one step, replacing `to`, and syncs the directory,
  // so that the rename is on the disk before any later one. A symbolic link at
  // either end is followed and stays: the file a link at `from` leads to moves onto
  // the file a link at `to` leads to (a rename between two file systems fails). Fails
  // with kNotFound when `from` does not exist, and with kAccessDenied when `to` has no
  // write bit at all or either is not a regular file; `from` then stays as it was. When
  // only the sync fails, the rename stays.
  virtual Status rename(std::string_view from, std::string_view to) = 0;

  // Gives the file at `from` (a symbolic link followed) the name `to` as well,
  // never replacing anything that stands at `to`: a second link to the same file
  // where the file system has links, otherwise a copy, written to a temporary file
  // beside `to` (replacement_path), synced and renamed to `to`. Either way the new
  // name is on the disk (its directory synced) when this succeeds. Gives kTaken,
  // changing nothing, when anything stands at `to`. Fails with kNotFound when
  // `from` does not exist, kPathNotFound when the directory of `to` does not,
  // kAccessDenied when `from` is not a regular file or `to` cannot be created, and
  // kDiskFull when a copy does not fit; a failed copy leaves no temporary file.
  // When only the sync fails, the new name stays.
  virtual Result<NewName> add_name(std::string_view from, std::string_view to) = 0;

  // Creates the directory `path` when it is missing, and puts its name on the disk
  // (the directory that holds it is synced). Succeeds when a directory stands
  // there already (by the name rule, a symbolic link followed). Fails with
  // kAccessDenied "not a directory" when something else does, and kPathNotFound
  // when the directory that would hold it is missing.
  virtual Status create_directory(std::string_view path) = 0;

  // Calls `each` with the name of every entry of the directory `path`, "." and ".."
  // left out, in no particular order, one at a time: none is held for longer.
  // `each` may remove the entry it is given. Fails with kNotFound when there is no
  // such directory, and kAccessDenied "not a directory" when a file stands there.
  virtual Status list_directory(std::string_view path,
                                const std::function<void(std::string_view)>& each) = 0;

  // Lists as list_directory does, and gives with each name what stands there as
  // the listing itself tells it, a symbolic link not followed: kUnknown for every
  // name unless the file system says more.
  virtual Status list_directory_kinds(
      std::string_view path,
      const std::function<void(std::string_view, EntryKind)>& each);

  // Removes the regular file `path`, whatever its permission bits; a symbolic link
  // is not followed. Anything else there is left alone and refused as not a
  // regular file. Fails with kNotFound when nothing stands there.
  virtual Status remove_file(std::string_view path) = 0;

  // Removes the temporary file that an interrupted replacement of `path` left
  // beside it. Succeeds when there is none. Something there that is not a regular
  // file is left alone and refused as kAccessDenied "<its name>: not a regular
  // file"; regular files under the other names (replacement_path) then go, up to
  // the first free one.
  virtual Status remove_leftover(std::string_view path) = 0;

  // What the file system did of its own accord since it was last asked, for the
  // sysop to hear of: one line each, said once. None as a rule; a file system that
  // gave new files the permission their owner needs, which the process's umask
  // took away, says so.
  virtual std::vector<std::string> take_notices() { return {}; }

  // Where `path` leads, as open_output would write it: each component found by
  // the name rule, and a symbolic link in its last component followed to the file
  // it leads to, which need not exist. Fails with kPathNotFound when the directory
  // that would hold the file is missing, and as open_output does for an empty path.
  virtual Result<FilePlace> locate(std::string_view path) = 0;

  // Takes the exclusive lock on the root directory, waiting up to `wait` for a run
  // that holds it: a lock on the file kLockFileName in it, which must be a regular
  // file and is created when missing. Fails with kLockTimeout when the wait runs
  // out, and as lock_refused() when the file system takes no locks.
  virtual Result<std::unique_ptr<DirectoryLock>> lock_directory(
      std::chrono::milliseconds wait) = 0;

  // What a sysop is told, without anything being written.

  // The absolute path that `path` stands for, for messages: a relative path taken
  // from the root, each component there found by the name rule, "." and ".."
  // taken away as written. Nothing for a path that can name no file on this
  // system: one that begins with a drive letter, on POSIX, whose failures carry a
  // hint of their own.
  virtual std::optional<std::string> full_path(std::string_view path) = 0;

  // Whether new files may be made in the directory `path` ("." for the root), as
  // far as the system tells without making one. Fails with kPathNotFound when it
  // is missing, kAccessDenied "not a directory" when something else stands there,
  // and, with the system's reason, when it may not be written: as
  // kDataDirectoryDenied for the root, kAccessDenied for any other.
  virtual Status check_directory(std::string_view path) = 0;

  // Whether open_output(path) would replace or create the file, told without
  // writing: the file (a symbolic link followed) must be a regular file that may
  // be written, or be missing, and its directory must take new files
  // (check_directory). Fails as open_output or check_directory would.
  virtual Status check_output(std::string_view path) = 0;

  // Whether a run holds the lock of lock_directory() at this moment, told without
  // waiting for it and without creating its file: false when the file is missing.
  // Fails as lock_directory() would for a lock file that is not a regular file, or
  // a file system that takes no locks.
  virtual Result<bool> lock_held() = 0;
};

// The temporary file's name for a replacement of the file at `path`: the same
// directory, the name with ".zorva-new" after it. When something that is not a
// regular file stands under that name, a replacement uses the first free one of
// the names with "-2" up to "-9" after that (attempt 2 to kTemporaryNames).
std::string replacement_path(std::string_view path, int attempt = 1);
inline constexpr int kTemporaryNames = 9;

// The temporary file's name, in place of replacement_path(), for a file whose name
// is too long to take more bytes after it: the same directory, "zorva-new-" and
// 16 hexadecimal digits made from the file's name (the part of `path` after its
// last "/"), with "-2" up to "-9" after that for attempt 2 to kTemporaryNames. It
// is the same for the same name every time, so that a later run finds what a
// killed one left; it is never the replacement_path() of any file, and two names
// in one directory share it only by a chance of one in 2 to the 64th.
std::string short_replacement_path(std::string_view path, int attempt = 1);

// The replacement's temporary files, the steps that every file system takes with
// them above its own system calls.

// What stood under one of a replacement's temporary names (attempt 1 to
// kTemporaryNames), and what was done with it.
enum class Leftover {
  kNone,     // nothing: the name is free
  kRemoved,  // a regular file, what a killed run left: removed, the name is free
  kOther,    // something else (a directory, a link, a FIFO): left alone
};

// Removes the regular file under the temporary name `attempt`, or leaves what else
// stands there; fails as the system's calls do.
using RemoveLeftover = std::function<Result<Leftover>(int attempt)>;

// Makes a replacement's new file under the temporary name `attempt`, never
// through a link: false when something stands there; fails as the system's call
// does.
using CreateTemporary = std::function<Result<bool>(int attempt)>;

// Makes the new file of a replacement under the first temporary name that may take
// it, and gives that name's attempt: the first name, where a regular file that a
// killed run left is removed first; when something else stands there, the first
// free one of the other names. Fails with `taken` when none is free.
Result<int> create_temporary_file(const CreateTemporary& create,
                                  const RemoveLeftover& remove, const Error& taken);

// What remove_leftover does: removes the regular file under the first temporary
// name; when something else stands there, removes the regular files under the
// other names up to the first free one, and fails as kAccessDenied "<first_name()>:
// not a regular file".
Status remove_leftovers(const RemoveLeftover& remove,
                        const std::function<std::string()>& first_name);

// How many of a file's last bytes open_append searches for byte 26.
inline constexpr std::size_t kAppendSearchLength = 128;

// Where an append to a file starts and what it overwrites there.
struct AppendPlan {
  std::uint64_t start = 0;  // where the append writes
  std::string overwritten;  // the old bytes from `start` to the end of the file

  bool operator==(const AppendPlan&) const = default;
};

// How many of the last bytes of a file of `size` bytes an append's plan is made
// from: kAppendSearchLength, or all of them in a shorter file.
std::size_t append_tail_length(std::uint64_t size);

// The plan of an append to a file of `size` bytes, from `tail`, the file's last
// bytes (append_tail_length of them or more: only those are looked at). The
// append starts at the first byte 26 among them, and otherwise at the end.
AppendPlan plan_append(std::uint64_t size, std::string_view tail);

// The plan of an append to a file of `size` bytes whose bytes `read(offset,
// length)` gives; fails as `read` does.
Result<AppendPlan> plan_append(
    std::uint64_t size,
    const std::function<Result<std::string>(std::uint64_t offset, std::size_t length)>&
        read);

// The absolute path `absolute` with its "." components and empty ones left out, and
// each ".." taking away the component before it: "/a/./b/../c" gives "/a/c".
std::string normal_path(std::string_view absolute);

// The file in the root directory whose lock a run holds; it stays empty.
inline constexpr std::string_view kLockFileName = "zorva.lck";

// The failure of a lock_directory() that waited for `wait` in vain:
// kLockTimeout, "held by another run for 30 seconds".
Error lock_timeout(std::chrono::milliseconds wait);

// The failure of a lock_directory() on a file system that takes no locks, for the
// system's `reason`: kIoError, "the file system refused the lock: <reason>".
Error lock_refused(std::string_view reason);

// `error`, the failure to open the file at `path` (as the file system takes
// paths), with where it was looked for when it is not there: " (looked for in
// <full path of its directory>)", and ", which does not exist" inside the
// parentheses when that directory is missing too. Other failures are kept as
// they are, and so is a path whose directory has no full path (a drive letter
// where there are none).
Error with_directory_looked_in(FileSystem& files, Error error, std::string_view path);

// The failures that every file system gives in the same words.

// A directory, FIFO, socket or device where zorva reads or writes a file:
// kAccessDenied, "not a regular file".
Error not_regular();

// A file or something else where a directory should be: kAccessDenied, "not a
// directory".
Error not_directory();

// An empty path: kBadName, "empty file name".
Error empty_name();

// A file that ended before the bytes that were to be read from it: kIoError,
// "file shrank while read".
Error file_shrank();

// A file used after it was closed (a write after the commit, a read after the
// close): kNotOpen, "the file is closed".
Error not_open();

}  // namespace zorva
