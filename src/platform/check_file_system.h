// A view of a real file system that reads through to it and keeps every change in
// memory, for `zorva --check`: a run made on it meets what it would meet on the
// disk, and the disk is left as it was.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace zorva {

// A change that the view kept in memory, in the order it was made.
struct ViewChange {
  enum class Kind {
    kWritten,    // a file created, replaced or appended to: `path` holds it now
    kRenamed,    // `path` moved onto `to`
    kNamed,      // `path` got the name `to` as well (add_name)
    kRemoved,    // the file at `path` went
    kDirectory,  // the directory `path` was made
  };

  Kind kind;
  std::string path;      // as found by the name rule: a real entry's spelling, or as
                         // the caller wrote it for a new one
  std::string to;        // for kRenamed and kNamed
  bool existed = false;  // something stood at `path` (kWritten) or `to` (kRenamed)

  bool operator==(const ViewChange&) const = default;
};

// Reads through to `real` and keeps every change in memory: files created,
// replaced, appended to, renamed, given a second name or removed, directories
// made, and the lock's file. Reads see the changes. It writes nothing to `real`
// and takes no lock there: lock_directory succeeds, keeping zorva.lck in memory
// when it is missing, unless a run holds the real lock (lock_timeout at once) or
// the lock could not be taken there (lock_held's and check_output's failures,
// and the data directory's refusal of a new zorva.lck).
//
// Every write is asked of `real` first without writing (check_output,
// check_directory, lock_held): where the disk would refuse it, the view refuses
// it with the same error. A directory the view made takes every new file. Names
// follow the name rule over the real entries and the view's together: the exact
// name first, else the smallest in byte order that differs only in ASCII case;
// an entry the view removed is no longer found. A symbolic link on `real` is
// followed for reading, but the view keeps a write to it under the link's name.
// A failure of a write's bytes that only the disk would meet (a full disk) is
// not foreseen.
class CheckFileSystem : public FileSystem {
 public:
  explicit CheckFileSystem(FileSystem& real);
  ~CheckFileSystem() override;

  // Every change kept so far, in order.
  const std::vector<ViewChange>& changes() const { return changes_; }

  // Whether lock_directory was granted (with or without a new zorva.lck).
  bool locked() const { return locked_; }

  // The files that the view could not open, for reading or writing, rename onto
  // or give as a second name, and the folders it could not make, but for a file
  // that is not there, as changes() names them.
  const std::vector<std::string>& refused() const { return refused_; }

  Result<std::unique_ptr<InputFile>> open_input(std::string_view path) override;
  Result<std::unique_ptr<OutputFile>> open_output(std::string_view path) override;
  Result<std::unique_ptr<OutputFile>> open_append(std::string_view path) override;
  Status rename(std::string_view from, std::string_view to) override;
  // Always a second name (kLinked): the view shares the file's bytes.
  Result<NewName> add_name(std::string_view from, std::string_view to) override;
  Status create_directory(std::string_view path) override;
  Status list_directory(std::string_view path,
                        const std::function<void(std::string_view)>& each) override;
  // A file the view holds is a regular file, a folder it made is another kind;
  // the disk's listing tells of the rest.
  Status list_directory_kinds(
      std::string_view path,
      const std::function<void(std::string_view, EntryKind)>& each) override;
  Status remove_file(std::string_view path) override;
  Status remove_leftover(std::string_view path) override;
  Result<FilePlace> locate(std::string_view path) override;
  Result<std::unique_ptr<DirectoryLock>> lock_directory(
      std::chrono::milliseconds wait) override;
  std::optional<std::string> full_path(std::string_view path) override;
  Status check_directory(std::string_view path) override;
  Status check_output(std::string_view path) override;
  Result<bool> lock_held() override;

 private:
  friend class ViewOutputFile;

  // A file's bytes in the view: the first `kept` bytes of the real file at
  // `source` (all of it when `kept` is empty; none when `source` is empty), then
  // `added`.
  struct Bytes {
    std::string source;
    std::optional<std::uint64_t> kept;
    std::string added;
  };

  // What the view holds at a path, over what the real file system holds.
  struct Node {
    enum class Kind { kFile, kDirectory, kGone } kind;
    std::shared_ptr<const Bytes> bytes;  // for kFile; shared by a second name
    FileId id;                           // for kFile and kDirectory
  };

  // What stands at a resolved path, in the view.
  enum class Stands { kNothing, kFile, kDirectory, kOther };

  // `path` with "." and empty components left out, ".." taking away the one
  // before it, and each component found by the name rule over the real entries
  // and the view's: the key of the view's nodes.
  std::string resolve(std::string_view path);
  // The names in the directory at the resolved `directory` ("" for the root).
  std::vector<std::string> names_in(const std::string& directory);
  Stands stands(const std::string& resolved);
  const Node* node(const std::string& resolved) const;
  // Whether the resolved `path` is in a directory that the view made.
  bool in_made_directory(const std::string& resolved) const;
  // The bytes at the resolved `path`, which holds a file.
  Bytes bytes_of(const std::string& resolved) const;
  // The file at the resolved `path`, which holds one, as a node that can be given
  // another name: its bytes and its identity.
  Node file_node(const std::string& resolved);
  // Whether new names may be made in the directory holding the resolved `path`,
  // as `real` says for one of its own.
  Status check_new_name(const std::string& resolved);
  // A new identity, for a file or directory that only the view holds.
  FileId new_id() { return FileId{~std::uint64_t{0}, next_id_++}; }
  // Takes what the view holds at the resolved `path` away: gone when `gone`
  // (what stands there on the disk was removed in the view), as it was otherwise.
  void drop(const std::string& resolved, bool gone);
  Result<std::unique_ptr<OutputFile>> open_writer(std::string_view path, bool append);
  // The temporary name `attempt` of a replacement of the resolved `path`:
  // replacement_path(), or short_replacement_path() for a name too long for it.
  std::string temporary_name(const std::string& resolved, int attempt);
  // Removes the regular file under that name, in the view, as remove_leftovers()
  // and create_temporary_file() ask.
  Result<Leftover> remove_temporary(const std::string& resolved, int attempt);
  Status move_file(std::string_view from, std::string_view to);
  Result<NewName> name_again(std::string_view from, std::string_view to);
  Status make_directory(std::string_view path);
  Result<std::unique_ptr<InputFile>> open_reader(std::string_view path);
  Result<std::unique_ptr<InputFile>> open_bytes(const Bytes& bytes);

  FileSystem& real_;
  std::map<std::string, Node> nodes_;
  std::vector<ViewChange> changes_;
  std::vector<std::string> refused_;
  bool locked_ = false;
  std::uint64_t next_id_ = 1;
};

}  // namespace zorva
