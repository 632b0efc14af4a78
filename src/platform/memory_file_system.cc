/*
 * Keeps a whole file system in memory and lets its user make chosen steps fail, stop partway or
 * lose power. Paths map to entries, and an entry points to shared file data, so two names can be
 * links to one file. Both levels exist twice: data has current and synced contents, a name has a
 * current and a durable file, and a power cut falls back to the second of each. Methods first
 * resolve the path, then log the step through operation(), check for set errors, and call change()
 * just before they alter a file. Output files work on the same entries through a reference, so the
 * file system must outlive them.
 */
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "platform/names.h"

namespace zorva {
namespace {

// What change() returns once the changes allowed by stop_after() are used up.
const Error kStopped{ErrorCode::kIoError, "the file system has stopped"};
const Error kMissing{ErrorCode::kNotFound, "No such file or directory"};

// The directory part of `path`, "" for a file in the root.
std::string_view directory_of(std::string_view path) {
  // "a/b/c" gives "a/b". The result is a view into `path`, so the string behind it must outlive
  // it.
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Holds nothing: destroying it leaves lock_held_ as it was.
class NoLock : public DirectoryLock {};

}  // namespace

// A file's contents as they were when it was opened.
class MemoryInputFile : public InputFile {
 public:
  // `error_after` is read only when `error` is set, so the two must come together, as fail_read()
  // sets them.
  MemoryInputFile(MemoryFileSystem& files, std::string path, std::string contents,
                  std::optional<std::size_t> error_after, std::optional<Error> error)
      : files_(files),
        path_(std::move(path)),
        contents_(std::move(contents)),
        error_after_(error_after),
        error_(std::move(error)) {}

  // Hands out the bytes before the set error first, then the error. With 10 bytes, an error after
  // 4 and a buffer of 3, the calls return 3, 1 and then the error. An error set beyond the end of
  // the contents is not reached: the reads end with 0 as usual.
  Result<std::size_t> read(std::span<char> buffer) override {
    if (Status counted = files_.operation("read " + path_); !counted) {
      return counted.error();
    }
    std::size_t end = contents_.size();
    if (error_) {
      // Tested before `end` is lowered: past this line position_ is below the limit, so `end -
      // position_` below cannot wrap around.
      if (position_ >= *error_after_) return *error_;
      end = std::min(end, *error_after_);
    }
    std::size_t count = std::min(buffer.size(), end - position_);
    std::copy_n(contents_.data() + position_, count, buffer.data());
    position_ += count;
    return count;
  }

  Status rewind() override {
    // The error's place counts from the start of the file, so reading again meets it at the same
    // byte. Rewinding is not logged as an operation.
    position_ = 0;
    return {};
  }

 private:
  MemoryFileSystem& files_;
  std::string path_;
  std::string contents_;
  std::optional<std::size_t> error_after_;
  std::optional<Error> error_;
  std::size_t position_ = 0;
};

// A replacement writes to the temporary file beside its target; an append writes
// into the target itself and keeps what it needs to undo itself.
class MemoryOutputFile : public OutputFile {
 public:
  // Appends to `target`, or replaces it by way of the temporary file `temporary`.
  MemoryOutputFile(MemoryFileSystem& files, std::string target, bool append,
                   std::string temporary)
      : files_(files),
        target_(std::move(target)),
        temporary_(std::move(temporary)),
        append_(append) {
    // Write errors are set under the target's name, also when the bytes go to the temporary file.
    // They are copied here, so a later fail_write() does not affect a file already open.
    auto& entry = files_.entry(target_);
    // Must be read before the append branch creates the file; the destructor and commit() depend
    // on it.
    created_ = !entry.file;
    write_error_after_ = entry.write_error_after;
    write_error_ = entry.write_error;
    if (append_) {
      if (created_) entry.file = std::make_shared<MemoryFileSystem::Data>();
      data_ = entry.file;
      // Kept whole so that the destructor can put an existing file back as it was.
      old_contents_ = data_->contents;
      // The start may lie before the end of the old contents; write() then overwrites what follows
      // it.
      position_ = plan_append(old_contents_.size(), old_contents_).start;
    } else {
      // The new data hangs under the temporary name alone, so readers of the target see the old
      // file until commit().
      data_ = std::make_shared<MemoryFileSystem::Data>();
      files_.entry(temporary_).file = data_;
    }
  }
  MemoryOutputFile(const MemoryOutputFile&) = delete;
  MemoryOutputFile& operator=(const MemoryOutputFile&) = delete;

  // Undoes an output that was not committed. The undoing is itself a change, so after a stop
  // nothing is cleaned up and the temporary file or half-written append stays, as after a crash.
  // Testing finished_ first keeps a committed file from using up a change.
  ~MemoryOutputFile() override {
    if (finished_ || !files_.change()) return;
    if (!append_) {
      files_.entry(temporary_).file.reset();
    } else if (created_) {
      files_.entry(target_).file.reset();
    } else {
      data_->contents = old_contents_;
    }
  }

  // Writes as many bytes as the set error leaves room for, then reports it. With an error after 5
  // bytes and 3 written, a write of 4 stores 2 and fails. A write that ends exactly at the limit
  // succeeds, and the next one that has bytes fails.
  Status write(std::string_view bytes) override {
    if (finished_) return not_open();
    if (Status counted = files_.operation("write " + target_); !counted) return counted;
    if (Status changed = files_.change(); !changed) return changed;
    std::size_t room = bytes.size();
    // The inner minimum keeps the subtraction from going below zero.
    if (write_error_)
      room = *write_error_after_ - std::min(written_, *write_error_after_);
    std::string_view part = bytes.substr(0, room);
    auto& contents = data_->contents;
    // Overwrites what lies at the position and extends the file with the rest: at position 8 of 10
    // bytes, a part of 5 replaces 2 and leaves 13.
    contents.replace(position_, std::min(part.size(), contents.size() - position_),
                     part);
    position_ += part.size();
    written_ += part.size();
    if (part.size() < bytes.size()) return *write_error_;
    return {};
  }

  // Makes the contents survive a power cut, but not the name they are under; commit() sees to that
  // by syncing the directory.
  Status sync() override {
    if (finished_) return not_open();
    if (Status counted = files_.operation("sync " + target_); !counted) return counted;
    if (Status changed = files_.change(); !changed) return changed;
    data_->synced = data_->contents;
    synced_ = true;
    return {};
  }

  // Until finished_ is set, a failure leaves the undoing to the destructor. It is set before the
  // directory is synced because the new file is in place by then: if that sync fails, the error is
  // returned but the file stays.
  Status commit() override {
    if (finished_) return not_open();
    const char* what = append_ ? "commit " : "rename over ";
    if (Status counted = files_.operation(what + target_); !counted) return counted;
    if (Status changed = files_.change(); !changed) return changed;
    finished_ = true;
    if (!append_) {
      // Moving the pointer out also empties the temporary entry, so that name is gone. The
      // target's durable file is untouched, so a power cut before the directory is synced brings
      // the old file back.
      files_.entry(target_).file = std::move(files_.entry(temporary_).file);
    }
    // An append to an existing file changes no name, so its directory needs no sync. Without an
    // earlier sync() the directory is not synced either.
    if (synced_ && (!append_ || created_)) return files_.sync_directory(target_);
    return {};
  }

 private:
  MemoryFileSystem& files_;
  std::string target_;
  std::string temporary_;  // a replacement's
  bool append_;
  bool created_ = false;                          // the file did not exist before
  std::shared_ptr<MemoryFileSystem::Data> data_;  // what is written to
  std::string old_contents_;
  std::optional<std::size_t> write_error_after_;
  std::optional<Error> write_error_;
  std::size_t position_ = 0;
  std::size_t written_ = 0;
  bool synced_ = false;
  bool finished_ = false;
};

void MemoryFileSystem::add_file(const std::string& path, std::string contents) {
  Entry& added = entry(path);
  // The same bytes serve as current and synced contents, and the name is durable at once, so an
  // added file survives a power cut. Errors already set for the path stay.
  added.file = std::make_shared<Data>(Data{contents, contents});
  added.durable = added.file;
}

// Looks the path up exactly as given; callers that want name matching resolve it first.
std::optional<std::string> MemoryFileSystem::contents(const std::string& path) const {
  auto found = files_.find(path);
  if (found == files_.end() || !found->second.file) return std::nullopt;
  return found->second.file->contents;
}

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> existing;
  for (const auto& [path, file] : files_) {
    // Entries without a file are common: entry() makes one for a mere lookup or a set error.
    if (file.file) existing.push_back(path);
  }
  return existing;
}

// The error is kept under the exact path given, which need not have a file, and found again under
// the resolved one. Besides opening for reading, it fails listing that directory and linking from
// that file.
void MemoryFileSystem::fail_open(const std::string& path, Error error) {
  entry(path).open_error = std::move(error);
}

void MemoryFileSystem::fail_read(const std::string& path, std::size_t after_bytes,
                                 Error error) {
  Entry& failing = entry(path);
  failing.read_error_after = after_bytes;
  failing.read_error = std::move(error);
}

// Applies to more than new files: opening for output, renaming or linking to the path, making a
// directory there, checking it as output and removing it all return this error.
void MemoryFileSystem::fail_create(const std::string& path, Error error) {
  entry(path).create_error = std::move(error);
}

// Counts bytes per opened output, not over the file's life. The copy that add_name() makes when
// links are refused obeys it too.
void MemoryFileSystem::fail_write(const std::string& path, std::size_t after_bytes,
                                  Error error) {
  Entry& failing = entry(path);
  failing.write_error_after = after_bytes;
  failing.write_error = std::move(error);
}

void MemoryFileSystem::fail_lock(Error error) { lock_error_ = std::move(error); }

void MemoryFileSystem::hold_lock() { lock_held_ = true; }

// "" stands for the root. The match is exact, so directories below stay usable, and reading files
// inside is not refused.
void MemoryFileSystem::deny_directory(const std::string& directory) {
  denied_.insert(directory);
}

void MemoryFileSystem::fail_operation(int number, Error error) {
  // `number` counts from 0 for the next operation: with 5 logged, 2 makes the one at index 7 fail,
  // the third from now.
  failing_operation_ = operations_.size() + static_cast<std::size_t>(number);
  operation_error_ = std::move(error);
}

// Counts from now: with 5 changes made, stop_after(2) lets two more through and refuses the next;
// 0 stops at once.
void MemoryFileSystem::stop_after(int changes) { stop_after_ = changes_ + changes; }

// Puts names back first, then contents. A file created but whose directory was not synced loses
// its name; one whose name is durable keeps it with the contents last synced. Made directories are
// kept.
void MemoryFileSystem::power_cut() {
  // Collects data by address, so a file with several names is restored once.
  std::set<Data*> files;
  for (auto& [path, named] : files_) {
    named.file = named.durable;
    if (named.file) files.insert(named.file.get());
  }
  for (Data* data : files) data->contents = data->synced;
}

// Keeps the files, current and durable, and clears the set errors, the lock, the denials and the
// stop. The operation log and change count run on, so numbers given to fail_operation() and
// stop_after() still count from the moment of the call.
void MemoryFileSystem::restart() {
  for (auto& [path, file] : files_) {
    Entry fresh;
    fresh.file = std::move(file.file);
    fresh.durable = std::move(file.durable);
    file = std::move(fresh);
  }
  lock_error_.reset();
  lock_held_ = false;
  denied_.clear();
  stop_after_.reset();
  failing_operation_.reset();
  operation_error_.reset();
}

int MemoryFileSystem::open_count(const std::string& path) const {
  auto found = files_.find(path);
  return found == files_.end() ? 0 : found->second.opens;
}

Result<std::unique_ptr<InputFile>> MemoryFileSystem::open_input(std::string_view path) {
  const std::string found = resolve(path);
  Entry& file = entry(found);
  // Counted before any check, so failed attempts show in open_count() as well.
  ++file.opens;
  // Reading changes nothing, so change() would not be asked; the stop has to be tested here.
  if (stop_after_ && changes_ >= *stop_after_) return kStopped;
  if (Status counted = operation("open " + found); !counted) return counted.error();
  if (file.open_error) return *file.open_error;
  if (path.empty()) return empty_name();
  if (!file.file && directory_at(path)) return not_regular();
  if (!file.file) return kMissing;
  // The file gets its own copy of the contents, so later writes to the path do not show in it.
  return std::unique_ptr<InputFile>(std::make_unique<MemoryInputFile>(
      *this, found, file.file->contents, file.read_error_after, file.read_error));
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
  if (path.empty()) return empty_name();
  const std::string target = resolve(path);
  const char* what = append ? "open to append " : "open to replace ";
  if (Status counted = operation(what + target); !counted) return counted.error();
  if (const auto& error = entry(target).create_error) return *error;
  if (directory_at(path)) return not_regular();
  // A new name is needed for a replacement or a missing file, and that takes a directory that is
  // not denied. Appending to an existing file does not.
  if (!append || !entry(target).file) {
    if (auto denied = denial(directory_of(target))) return *denied;
  }
  if (append) {
    // Without this an append would also show under the other names linked to the same data.
    if (Status own = give_own_copy(target); !own) return own.error();
  }
  std::string temporary;
  if (!append) {
    Result<std::string> found = temporary_path(target);
    if (!found.ok()) return found.error();
    temporary = std::move(*found);
  }
  // Comes last because the constructor below alters the files at once.
  if (Status changed = change(); !changed) return changed.error();
  return std::unique_ptr<OutputFile>(
      std::make_unique<MemoryOutputFile>(*this, target, append, std::move(temporary)));
}

Status MemoryFileSystem::rename(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty()) return empty_name();
  const std::string source = resolve(from);
  const std::string target = resolve(to);
  if (Status counted = operation("rename " + source + " to " + target); !counted)
    return counted;
  if (const auto& error = entry(target).create_error) return *error;
  if (auto denied = denial(directory_of(target))) return *denied;
  if (auto denied = denial(directory_of(source))) return *denied;
  if (directory_at(from) || directory_at(to)) return not_regular();
  if (Status changed = change(); !changed) return changed;
  Entry& moved = entry(source);
  if (!moved.file) return kMissing;
  // Takes the file away from the source and drops whatever the target named; the set errors of
  // both paths stay where they are.
  entry(target).file = std::move(moved.file);
  Status synced = sync_directory(target);
  // Moving "a/x" to "b/x" alters two directories, and both must be synced, or a power cut could
  // bring the name in "a" back. The target's goes first; if it fails, the rename is still in
  // effect but an error is returned.
  if (synced.ok() && directory_of(source) != directory_of(target))
    synced = sync_directory(source);
  return synced;
}

// Gives a file a second name without replacing anything. Normally both names share one data
// object; when links are refused, the bytes are copied to a temporary file that is then renamed.
Result<NewName> MemoryFileSystem::add_name(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty()) return empty_name();
  const std::string source = resolve(from);
  const std::string target = resolve(to);
  if (stop_after_ && changes_ >= *stop_after_) return kStopped;
  if (Status counted = operation("link " + source + " to " + target); !counted)
    return counted.error();
  const Entry& original = entry(source);
  if (original.open_error) return *original.open_error;
  if (!original.file && directory_at(from)) return not_regular();
  if (!original.file) return kMissing;
  const std::shared_ptr<Data> file = original.file;
  // An existing target is a result, not an error, and is tested before the target's set error and
  // denial, so it is reported even in a denied directory.
  if (entry(target).file || directory_at(to)) return NewName::kTaken;
  if (!directory_exists(directory_of(target)))
    return Error{ErrorCode::kPathNotFound, "No such file or directory"};
  if (const auto& error = entry(target).create_error) return *error;
  if (auto denied = denial(directory_of(target))) return *denied;
  if (links_refused_) {
    const std::string temporary = replacement_path(target);
    if (Status counted = operation("copy " + source + " to " + temporary); !counted)
      return counted.error();
    if (Status changed = change(); !changed) return changed.error();
    const Entry& written = entry(target);
    // The limit must fall inside the contents to fail the copy: with 5 bytes, a limit of 4 fails
    // and 5 passes. Nothing has been stored yet, so there is nothing to remove.
    if (written.write_error && *written.write_error_after < file->contents.size())
      return *written.write_error;
    entry(temporary).file =
        std::make_shared<Data>(Data{file->contents, file->contents});
    if (Status counted = operation("rename " + temporary + " to " + target); !counted) {
      entry(temporary).file.reset();  // a failed copy leaves no temporary file
      return counted.error();
    }
    // A stop here leaves the temporary file behind, unlike the failed rename above.
    if (Status changed = change(); !changed) return changed.error();
    entry(target).file = std::move(entry(temporary).file);
  } else {
    if (Status changed = change(); !changed) return changed.error();
    // From here a write through either name shows under both, until give_own_copy() separates
    // them.
    entry(target).file = file;
  }
  if (Status synced = sync_directory(target); !synced) return synced.error();
  return links_refused_ ? NewName::kCopied : NewName::kLinked;
}

Status MemoryFileSystem::create_directory(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string directory = resolve_directory(path);
  if (Status counted = operation("create the directory " + directory); !counted)
    return counted;
  if (contents(directory)) return not_directory();
  if (const auto& error = entry(directory).create_error) return *error;
  // A directory that is already there counts as success and uses up no change.
  if (directory_exists(directory)) return {};
  if (auto denied = denial(directory_of(directory))) return *denied;
  if (Status changed = change(); !changed) return changed;
  directories_.insert(directory);
  return {};
}

Status MemoryFileSystem::list_directory(
    std::string_view path, const std::function<void(std::string_view)>& each) {
  return list_directory_kinds(
      path, [&each](std::string_view name, EntryKind) { each(name); });
}

// Lists the direct children of a directory, which need not have been made: files below it are
// enough. Names are gathered first and reported afterwards in sorted order, so a directory holding
// many files comes up once and `each` works from a finished list.
Status MemoryFileSystem::list_directory_kinds(
    std::string_view path,
    const std::function<void(std::string_view, EntryKind)>& each) {
  if (path.empty()) return empty_name();
  const std::string directory = path == "." ? std::string() : resolve_directory(path);
  if (stop_after_ && changes_ >= *stop_after_) return kStopped;
  if (Status counted = operation("list " + directory); !counted) return counted;
  if (const auto& error = entry(directory).open_error) return *error;
  if (contents(directory)) return not_directory();
  if (!directory_exists(directory)) return kMissing;
  // A name is a file's unless it is a directory: made, or with a path below it.
  std::map<std::string, EntryKind> names;
  // Keeps the first component of what follows the directory. Listing "a" with a file "a/b/c" gives
  // the rest "b/c", so "b" is entered as kOther. A kind is changed to kOther but not back, so the
  // order of the entries does not matter.
  auto add = [&names](const std::string& rest, bool made_directory) {
    const std::size_t slash = rest.find('/');
    EntryKind& kind =
        names.try_emplace(rest.substr(0, slash), EntryKind::kRegularFile).first->second;
    if (made_directory || slash != std::string::npos) kind = EntryKind::kOther;
  };
  const std::string prefix = directory.empty() ? "" : directory + "/";
  for (const auto& [name, named] : files_) {
    if (named.file && name.starts_with(prefix)) add(name.substr(prefix.size()), false);
  }
  for (const auto& name : directories_) {
    if (name.starts_with(prefix) && name.size() > prefix.size())
      add(name.substr(prefix.size()), true);
  }
  for (const auto& [name, kind] : names) each(name, kind);
  return {};
}

Status MemoryFileSystem::remove_file(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string found = resolve(path);
  if (Status counted = operation("remove " + found); !counted) return counted;
  Entry& removed = entry(found);
  if (removed.create_error) return *removed.create_error;
  if (!removed.file && directory_at(path)) return not_regular();
  if (!removed.file) return kMissing;
  if (auto denied = denial(directory_of(found))) return *denied;
  if (Status changed = change(); !changed) return changed;
  // Drops this name alone; other names keep the data. The directory is not synced here, so a power
  // cut brings the file back unless a later sync_directory() covers it.
  removed.file.reset();
  return {};
}

Status MemoryFileSystem::remove_leftover(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string target = resolve(path);
  const std::string leftover = replacement_path(target);
  if (Status counted = operation("remove " + leftover); !counted) return counted;
  // Probes the numbered temporary names of the target, reporting for each whether nothing, a
  // directory or a removed file was there. The whole search is logged as one operation, but each
  // removal counts as its own change.
  return remove_leftovers(
      [&](int attempt) -> Result<Leftover> {
        const std::string name = replacement_path(target, attempt);
        if (directory_exists(name)) return Leftover::kOther;
        Entry& left = entry(name);
        if (!left.file) return Leftover::kNone;
        if (auto denied = denial(directory_of(name))) return *denied;
        if (Status changed = change(); !changed) return changed.error();
        left.file.reset();
        return Leftover::kRemoved;
      },
      [&leftover] { return leftover.substr(leftover.rfind('/') + 1); });
}

Result<std::unique_ptr<DirectoryLock>> MemoryFileSystem::lock_directory(
    std::chrono::milliseconds wait) {
  if (Status counted = operation("lock"); !counted) return counted.error();
  if (lock_error_) return *lock_error_;
  if (directory_at(kLockFileName)) return not_regular().within(kLockFileName);
  // Does not really wait: the time goes into the error alone. hold_lock() is what makes the lock
  // look taken; a successful call does not.
  if (lock_held_) return lock_timeout(wait);
  return std::unique_ptr<DirectoryLock>(std::make_unique<NoLock>());
}

// Says which directory a path lies in, its name there and the identity of what exists at it, so
// that different spellings can be compared. "a/./b/../c" becomes "a/c" before matching; a ".."
// with nothing before it to cancel is kept.
Result<FilePlace> MemoryFileSystem::locate(std::string_view path) {
  if (path.empty()) return empty_name();
  if (Status counted = operation("locate " + std::string(path)); !counted)
    return counted.error();
  std::vector<std::string_view> components;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view component = path.substr(start, slash - start);
    if (component == ".." && !components.empty() && components.back() != "..") {
      components.pop_back();
    } else if (component != "." && !component.empty()) {
      components.push_back(component);
    }
    start = slash + 1;
  }
  std::string normal;
  for (std::string_view component : components) {
    if (!normal.empty()) normal += '/';
    normal += component;
  }
  const std::string found = resolve(normal);
  const std::string directory(directory_of(found));
  // For "a/b.txt" the directory is "a" and the name starts at 2, past the slash; in the root it
  // starts at 0.
  FilePlace place{directory_id(directory),
                  found.substr(directory.empty() ? 0 : directory.size() + 1),
                  std::nullopt};
  auto file = files_.find(found);
  if (file != files_.end() && file->second.file) {
    // Files and directories are told apart by the volume.
    place.itself =
        FileId{1, static_cast<std::uint64_t>(
                      reinterpret_cast<std::uintptr_t>(file->second.file.get()))};
  } else if (holds_files(found)) {
    place.itself = directory_id(found);
  }
  return place;
}

// Gives no value when the operation is made to fail. A path that matches nothing still gets a full
// form, with the unmatched parts as typed.
std::optional<std::string> MemoryFileSystem::full_path(std::string_view path) {
  if (Status counted = operation("full path of " + std::string(path)); !counted)
    return std::nullopt;
  std::string found = resolve(path);
  if (!contents(found)) {
    // A directory, perhaps: its name is matched among the directories.
    std::string directory = resolve_directory(path);
    if (directory_exists(directory)) found = std::move(directory);
  }
  if (found.starts_with('/')) return normal_path(found);
  return normal_path(std::string(kRootPath) + "/" + found);
}

Status MemoryFileSystem::check_directory(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string directory = path == "." ? std::string() : resolve_directory(path);
  if (Status counted = operation("check the directory " + directory); !counted)
    return counted;
  if (contents(directory)) return not_directory();
  if (!directory_exists(directory))
    return Error{ErrorCode::kPathNotFound, "No such file or directory"};
  // Asks about the directory itself, where check_output() asks about the one that holds the file.
  if (auto denied = denial(directory)) return *denied;
  return {};
}

// Makes the checks of open_writer() for a replacement without creating anything. It uses up no
// change, so it can still succeed after a stop.
Status MemoryFileSystem::check_output(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string target = resolve(path);
  if (Status counted = operation("check " + target); !counted) return counted;
  if (const auto& error = entry(target).create_error) return *error;
  if (directory_at(path)) return not_regular();
  if (auto denied = denial(directory_of(target))) return *denied;
  return {};
}

Result<bool> MemoryFileSystem::lock_held() {
  if (Status counted = operation("look at the lock"); !counted) return counted.error();
  if (lock_error_) return *lock_error_;
  if (directory_at(kLockFileName)) return not_regular().within(kLockFileName);
  return lock_held_;
}

std::optional<Error> MemoryFileSystem::denial(std::string_view directory) const {
  if (!denied_.contains(directory)) return std::nullopt;
  // The root has an error code of its own, so a caller can tell it from other directories.
  return Error{
      directory.empty() ? ErrorCode::kDataDirectoryDenied : ErrorCode::kAccessDenied,
      "Permission denied"};
}

FileId MemoryFileSystem::directory_id(const std::string& path) {
  // emplace leaves an existing number alone, so a path keeps the one it first got. Numbers start
  // at 1.
  auto [found, added] = directory_ids_.emplace(path, directory_ids_.size() + 1);
  return {0, found->second};
}

// Adds an empty entry when the path has none, so being in files_ does not mean a file exists; test
// `file` for that.
MemoryFileSystem::Entry& MemoryFileSystem::entry(std::string_view path) {
  auto found = files_.find(path);
  if (found == files_.end()) found = files_.emplace(std::string(path), Entry{}).first;
  return found->second;
}

// Matches a path against the existing names one component at a time, each within the directory
// matched so far, and keeps a component as typed when nothing fits. The last one is compared with
// files alone: with just "a/b/c" stored, the "b" of "a/b" finds no match, which is why directories
// go through resolve_directory().
std::string MemoryFileSystem::resolve(std::string_view path) const {
  std::string resolved;  // the components matched so far, each with its "/"
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view wanted = path.substr(start, slash - start);
    NameMatch match(wanted);
    for (const auto& [name, named] : files_) {
      // Entries without a file are skipped, so a set error or an earlier lookup cannot influence
      // the match. `resolved` ends in "/", so "a/" does not let "ab/c" through.
      if (!named.file || !name.starts_with(resolved)) continue;
      std::string_view rest = std::string_view(name).substr(resolved.size());
      const std::size_t end = rest.find('/');
      // The last component names a file, the others directories.
      if (last == (end == std::string_view::npos)) match.offer(rest.substr(0, end));
    }
    for (const std::string& name : directories_) {
      if (last || !name.starts_with(resolved)) continue;
      std::string_view rest = std::string_view(name).substr(resolved.size());
      match.offer(rest.substr(0, rest.find('/')));
    }
    resolved += match.best().value_or(std::string(wanted));
    if (last) return resolved;
    resolved += '/';
    start = slash + 1;
  }
}

std::string MemoryFileSystem::resolve_directory(std::string_view path) const {
  // Every component of "path/" names a directory, and the empty last one adds
  // nothing but its "/".
  std::string directory = resolve(std::string(path) + "/");
  directory.pop_back();
  return directory;
}

// The root exists even when empty; others exist by being made or by having a file somewhere below.
bool MemoryFileSystem::directory_exists(std::string_view directory) const {
  return directory.empty() || directories_.contains(directory) ||
         holds_files(directory);
}

bool MemoryFileSystem::directory_at(std::string_view path) const {
  // Resolved twice because the last component is matched among files in one case and directories
  // in the other. A file at the path wins.
  return !contents(resolve(path)) && directory_exists(resolve_directory(path));
}

Result<std::string> MemoryFileSystem::temporary_path(const std::string& target) {
  // A regular file there is written over, as a new file in its place would be.
  Result<int> attempt = create_temporary_file(
      [&](int tried) -> Result<bool> {
        return !directory_exists(replacement_path(target, tried));
      },
      [&](int tried) -> Result<Leftover> {
        return directory_exists(replacement_path(target, tried)) ? Leftover::kOther
                                                                 : Leftover::kNone;
      },
      Error{ErrorCode::kAccessDenied, "File exists"});
  if (!attempt.ok()) return attempt.error();
  return replacement_path(target, *attempt);
}

bool MemoryFileSystem::holds_files(std::string_view directory) const {
  // The slash keeps "ab/x" from counting as a file in "a".
  const std::string prefix = std::string(directory) + "/";
  return std::any_of(files_.begin(), files_.end(), [&prefix](const auto& named) {
    return named.second.file && named.first.starts_with(prefix);
  });
}

// Separates a file from its other links before an append. The count includes the path itself, so
// below 2 means the data is not shared and nothing is logged or changed.
Status MemoryFileSystem::give_own_copy(const std::string& path) {
  Entry& named = entry(path);
  if (!named.file) return {};
  const auto names = std::count_if(
      files_.begin(), files_.end(),
      [&named](const auto& other) { return other.second.file == named.file; });
  if (names < 2) return {};
  if (Status counted = operation("copy " + path + " to a file of its own"); !counted)
    return counted;
  if (Status changed = change(); !changed) return changed;
  const std::string& contents = named.file->contents;
  // The copy counts as synced, and the directory sync below makes the name point to it durably;
  // otherwise a power cut would return the name to the shared data.
  named.file = std::make_shared<Data>(Data{contents, contents});
  return sync_directory(path);
}

Status MemoryFileSystem::operation(std::string name) {
  // Compared before the push, so the size is the index this operation will get. With no failure
  // set, the empty optional equals no number.
  const bool failing = failing_operation_ == operations_.size();
  // Logged even when it fails, so the numbering of later operations does not depend on the
  // outcome.
  operations_.push_back(std::move(name));
  if (failing) return *operation_error_;
  return {};
}

// Call it before altering anything and give up if it fails. Refused changes are not counted, so
// once stopped it keeps refusing until restart() or a new stop_after().
Status MemoryFileSystem::change() {
  if (stop_after_ && changes_ >= *stop_after_) return kStopped;
  ++changes_;
  return {};
}

Status MemoryFileSystem::sync_directory(const std::string& path) {
  const std::string_view directory = directory_of(path);
  if (Status counted = operation("sync the directory of " + path); !counted)
    return counted;
  if (Status changed = change(); !changed) return changed;
  for (auto& [name, named] : files_) {
    // Covers each name directly in the directory, not just `path`, but none in its subdirectories.
    // A removed name has no file, so its durable one is cleared too and the removal becomes
    // lasting.
    if (directory_of(name) == directory) named.durable = named.file;
  }
  return {};
}

}  // namespace zorva
