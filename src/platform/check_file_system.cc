/*
 * Answers file calls from an overlay of nodes keyed by resolved path and falls back to the real
 * file system where no node stands in the way. A public call first turns its path into a key with
 * resolve, then asks stands or node what is there, asks check_new_name or the real file system
 * whether the change would be accepted, and last changes the nodes and appends to the change list.
 * File contents are described as a prefix of a real file plus bytes in memory, so unchanged data
 * is read from the disk on demand. An output file shares its bytes with the view and enters them
 * under the final name at commit. The real file system is asked and read here but not written.
 */
#include "platform/check_file_system.h"

#include <algorithm>
#include <utility>

#include "platform/names.h"

namespace zorva {
namespace {

// The two errors share a text but not a code. open_input, rename and add_name leave kNotFound out
// of the refused list, while a missing directory, kPathNotFound, is recorded there.
const Error kMissing{ErrorCode::kNotFound, "No such file or directory"};
const Error kMissingDirectory{ErrorCode::kPathNotFound, "No such file or directory"};

// The root is the empty string and a top such as "C:/" already ends in a slash, so neither gets
// another one: "" and "a" give "a", "C:/" and "a" give "C:/a", "d" and "a" give "d/a".
std::string joined(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.ends_with('/')) return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// How many bytes of `path` name the top of its file system: "/", a drive's "C:/";
// 0 for a relative path.
std::size_t top_length(std::string_view path) {
  // "C:/x" gives 3 and "C:x" gives 2; resolve adds the slash in the second case, so both lead to
  // the same key.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return path.size() > 2 && path[2] == '/' ? 3 : 2;
  return path.starts_with('/') ? 1 : 0;
}

// The directory that holds the resolved `path`: "" for the root, the top ("/",
// "C:/") for a name in it.
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t top = top_length(path);
  // For "/a" the slash is at 0 and the top is 1 long, so the parent is "/"; for "a" there is no
  // slash and the parent is "". Cutting at the slash would turn "/a" into the relative root.
  if (slash == std::string::npos || slash < top) return path.substr(0, top);
  return slash + 1 == top ? path.substr(0, top) : path.substr(0, slash);
}

// The resolved `path` as the real file system takes it: "." for the root.
std::string on_real(const std::string& resolved) {
  return resolved.empty() ? "." : resolved;
}

std::string last_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file of the view: the first bytes of a real file, then bytes in memory.
class ViewInputFile : public InputFile {
 public:
  ViewInputFile(std::unique_ptr<InputFile> source, std::optional<std::uint64_t> kept,
                std::string added)
      : source_(std::move(source)), kept_(kept), added_(std::move(added)) {}

  // One call returns bytes from the source or from memory, not from both, so a short count is not
  // the end. With 10 bytes kept, "abc" added and a buffer of 8, the counts are 8, 2, 3 and then 0
  // if the source fills each request.
  Result<std::size_t> read(std::span<char> buffer) override {
    if (source_ && !source_done_) {
      std::size_t wanted = buffer.size();
      // The limit is what remains of the kept prefix; at the limit it becomes 0 and the read moves
      // on to the added bytes without touching the source.
      if (kept_)
        wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(wanted, *kept_ - from_source_));
      if (wanted > 0) {
        Result<std::size_t> got = source_->read(buffer.first(wanted));
        if (!got) return got.error();
        if (*got > 0) {
          from_source_ += *got;
          return *got;
        }
        // The real file ended before the promised prefix. Going on would put the added bytes at a
        // wrong offset, so the read fails instead.
        if (kept_ && from_source_ < *kept_) return file_shrank();
      }
      source_done_ = true;
    }
    const std::size_t count = std::min(buffer.size(), added_.size() - from_added_);
    std::copy_n(added_.data() + from_added_, count, buffer.data());
    from_added_ += count;
    return count;
  }

  Status rewind() override {
    if (source_) {
      // The source goes first: if it cannot rewind, the counters still match its position.
      if (Status rewound = source_->rewind(); !rewound) return rewound;
    }
    source_done_ = false;
    from_source_ = 0;
    from_added_ = 0;
    return {};
  }

 private:
  std::unique_ptr<InputFile> source_;  // none for a file wholly in memory
  std::optional<std::uint64_t> kept_;
  std::string added_;
  bool source_done_ = false;
  std::uint64_t from_source_ = 0;
  std::size_t from_added_ = 0;
};

}  // namespace

// A replacement or an append, kept in memory until its commit. A replacement's
// bytes stand under its temporary name meanwhile, as on the disk.
class ViewOutputFile : public OutputFile {
 public:
  // Commits to `resolved`; a replacement (`temporary` not empty) writes under
  // `temporary`, over what the view removed there when `over_gone`, and an append keeps
  // `overwritten`'s bytes beyond those it writes.
  ViewOutputFile(CheckFileSystem& view, std::string resolved,
                 std::shared_ptr<CheckFileSystem::Bytes> bytes, std::string temporary,
                 bool over_gone, std::string overwritten)
      : view_(view),
        resolved_(std::move(resolved)),
        bytes_(std::move(bytes)),
        start_(bytes_->added.size()),
        temporary_(std::move(temporary)),
        over_gone_(over_gone),
        overwritten_(std::move(overwritten)) {}

  ~ViewOutputFile() override {
    // A replacement given up before its commit takes its temporary node away again. An append has
    // nothing to undo, since its bytes are not among the nodes until the commit.
    if (!closed_ && !temporary_.empty()) view_.drop(temporary_, over_gone_);
  }

  Status write(std::string_view bytes) override {
    if (closed_) return not_open();
    // For a replacement the temporary node points at these same bytes, so a file opened under the
    // temporary name after this call shows them.
    bytes_->added.append(bytes);
    return {};
  }

  Status sync() override {
    if (closed_) return not_open();
    return {};
  }

  Status commit() override {
    if (closed_) return not_open();
    // Set before the node is entered: from here write refuses, so the committed bytes stay fixed,
    // and the destructor does not drop the temporary name a second time.
    closed_ = true;
    const std::size_t written = bytes_->added.size() - start_;
    // Only the part of the old tail that was not written over comes back: with "abcde" overwritten
    // and 2 bytes written, "cde" is added.
    if (written < overwritten_.size()) bytes_->added += overwritten_.substr(written);
    // Asked before the nodes change, because afterwards the answer would be yes for a new file
    // too.
    const bool existed = view_.stands(resolved_) != CheckFileSystem::Stands::kNothing;
    CheckFileSystem::Node file{CheckFileSystem::Node::Kind::kFile, bytes_, {}};
    if (temporary_.empty()) {
      // An append to a file of two names gives it a copy of its own.
      file.id = existed ? view_.file_node(resolved_).id : view_.new_id();
      for (const auto& [path, other] : view_.nodes_) {
        if (path != resolved_ && other.kind != CheckFileSystem::Node::Kind::kGone &&
            other.id == file.id)
          file.id = view_.new_id();
      }
    } else {
      // The replacement takes over the identity its temporary file had, which must be read before
      // drop erases or overwrites that node.
      file.id = view_.node(temporary_)->id;
      view_.drop(temporary_, over_gone_);
    }
    view_.nodes_[resolved_] = std::move(file);
    view_.changes_.push_back({ViewChange::Kind::kWritten, resolved_, "", existed});
    return {};
  }

 private:
  // The view must outlive this file, since both the commit and the destructor call into it.
  CheckFileSystem& view_;
  std::string resolved_;
  // Declared before start_, whose initializer reads through this pointer; members are initialized
  // in order of declaration.
  std::shared_ptr<CheckFileSystem::Bytes> bytes_;
  std::size_t start_;  // where this file's bytes start in bytes_->added
  std::string temporary_;
  bool over_gone_;
  std::string overwritten_;
  bool closed_ = false;
};

// Keeps a reference, so the real file system must outlive the view.
CheckFileSystem::CheckFileSystem(FileSystem& real) : real_(real) {}
CheckFileSystem::~CheckFileSystem() = default;

// Works in two passes: the first settles "." and ".." by text alone, the second looks up each
// remaining component in the directory found so far. "a/./b/../C" becomes the parts "a" and "C",
// and then "a/c" if that is the match in "a". The removed "b" need not exist.
std::string CheckFileSystem::resolve(std::string_view path) {
  std::vector<std::string> parts;
  const std::size_t top = top_length(path);
  for (std::size_t start = top; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    // A ".." with nothing before it to take away is kept, so "../a" stays above the root and
    // "../../a" keeps both steps.
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
  std::string current(path.substr(0, top));
  if (current.size() == 2) current += '/';  // a drive letter alone
  for (const std::string& part : parts) {
    if (part == "..") {
      current = joined(current, part);
      continue;
    }
    NameMatch match(part);
    for (const std::string& name : names_in(current)) match.offer(name);
    // Without a match the caller's spelling stands, which is how a new name gets its key.
    current = joined(current, match.best().value_or(part));
  }
  return current;
}

// Merges the disk's entries, less those removed in the view, with the view's own nodes. A
// directory made in the view has its entries in the nodes alone, so the disk is not asked about
// it.
std::vector<std::string> CheckFileSystem::names_in(const std::string& directory) {
  std::vector<std::string> names;
  const Node* made = node(directory);
  // A failed listing is ignored here and leaves just the view's names; stands has a fallback for
  // that case, and list_directory_kinds reports the failure itself.
  if (!made || made->kind != Node::Kind::kDirectory) {
    (void)real_.list_directory(directory.empty() ? "." : directory,
                               [&](std::string_view name) {
                                 const Node* over = node(joined(directory, name));
                                 if (!over || over->kind != Node::Kind::kGone)
                                   names.emplace_back(name);
                               });
  }
  for (const auto& [path, each] : nodes_) {
    // The empty key is skipped because parent_of("") is "" again, and the root would list itself.
    if (each.kind == Node::Kind::kGone || path.empty() || parent_of(path) != directory)
      continue;
    std::string name = last_of(path);
    // A node laid over a real file has a name the disk already gave; it must appear once.
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(std::move(name));
  }
  return names;
}

const CheckFileSystem::Node* CheckFileSystem::node(const std::string& resolved) const {
  const auto found = nodes_.find(resolved);
  return found == nodes_.end() ? nullptr : &found->second;
}

// Asks the cheapest source first: the top of the file system, then the view's node, then the
// directory that would hold the path, and last the disk.
CheckFileSystem::Stands CheckFileSystem::stands(const std::string& resolved) {
  if (resolved.empty() || resolved.size() == top_length(resolved))
    return Stands::kDirectory;
  if (const Node* over = node(resolved)) {
    switch (over->kind) {
      case Node::Kind::kFile:
        return Stands::kFile;
      case Node::Kind::kDirectory:
        return Stands::kDirectory;
      case Node::Kind::kGone:
        return Stands::kNothing;
    }
  }
  const Node* holder = node(parent_of(resolved));
  // In a directory made by the view whatever exists has a node, and none was found above.
  if (holder && holder->kind == Node::Kind::kDirectory) return Stands::kNothing;
  // Only an entry of that exact name: its case variants, gone from the view or
  // not, are other files.
  const std::vector<std::string> names = names_in(parent_of(resolved));
  // The listing is compared before anything is opened, because a file system that ignores case
  // would open "A" when asked for "a" and make a removed or different name seem present.
  if (std::find(names.begin(), names.end(), last_of(resolved)) == names.end()) {
    // A directory that may be searched but not listed: the name itself is asked.
    Result<FilePlace> place = real_.locate(resolved);
    if (!place || !place->itself || place->name != last_of(resolved))
      return Stands::kNothing;
  }
  const Result<std::unique_ptr<InputFile>> opened = real_.open_input(resolved);
  if (opened) return Stands::kFile;
  // A symbolic link that leads nowhere yet: a write makes the file it leads to.
  if (opened.error().code == ErrorCode::kNotFound) return Stands::kNothing;
  // Either answer is enough: a directory may refuse new files and still be listed, or take them
  // and not be listed. What passes neither test becomes kOther, which writes, renames and removals
  // turn down.
  if (real_.check_directory(resolved) || real_.list_directory(resolved, [](auto) {}))
    return Stands::kDirectory;
  return Stands::kOther;
}

CheckFileSystem::Bytes CheckFileSystem::bytes_of(const std::string& resolved) const {
  if (const Node* over = node(resolved); over && over->kind == Node::Kind::kFile)
    return *over->bytes;
  // No size limit and nothing added stands for the whole real file, without reading it.
  return Bytes{resolved, std::nullopt, ""};
}

Result<std::unique_ptr<InputFile>> CheckFileSystem::open_bytes(const Bytes& bytes) {
  std::unique_ptr<InputFile> source;
  // A missing limit also differs from 0, so a whole file is opened; with a limit of 0 the source
  // is not needed and need not exist any more.
  if (!bytes.source.empty() && bytes.kept != std::uint64_t{0}) {
    Result<std::unique_ptr<InputFile>> opened = real_.open_input(bytes.source);
    if (!opened) return opened.error();
    source = std::move(*opened);
  }
  // The added bytes are copied into the reader, so writes made after the opening do not reach it.
  return std::unique_ptr<InputFile>(
      std::make_unique<ViewInputFile>(std::move(source), bytes.kept, bytes.added));
}

Status CheckFileSystem::check_new_name(const std::string& resolved) {
  const std::string parent = parent_of(resolved);
  if (const Node* holder = node(parent)) {
    if (holder->kind == Node::Kind::kDirectory) return {};
    if (holder->kind == Node::Kind::kFile) return not_directory();
    return kMissingDirectory;
  }
  // The parent has no node. If its own parent was made in the view, it cannot exist, and asking
  // the disk about it would give an answer for the wrong tree.
  const Node* grand = node(parent_of(parent));
  if (!parent.empty() && grand && grand->kind == Node::Kind::kDirectory)
    return kMissingDirectory;
  return real_.check_directory(on_real(parent));
}

bool CheckFileSystem::in_made_directory(const std::string& resolved) const {
  const Node* holder = node(parent_of(resolved));
  return holder && holder->kind == Node::Kind::kDirectory;
}

// Bytes of a real file keep its disk path as their source, even when the node is stored under
// another name: the disk's file has not moved.
CheckFileSystem::Node CheckFileSystem::file_node(const std::string& resolved) {
  if (const Node* over = node(resolved); over && over->kind == Node::Kind::kFile)
    return *over;
  Node file{Node::Kind::kFile, std::make_shared<const Bytes>(bytes_of(resolved)), {}};
  Result<FilePlace> place = real_.locate(resolved);
  // The disk's identity is kept where it can be told, so locate reports the same file after a
  // rename in the view.
  file.id = place && place->itself ? *place->itself : new_id();
  return file;
}

void CheckFileSystem::drop(const std::string& resolved, bool gone) {
  if (gone) {
    // The marker hides the disk's entry. Erasing the node instead would let the removed file show
    // through again.
    nodes_[resolved] = Node{Node::Kind::kGone, nullptr, {}};
  } else {
    nodes_.erase(resolved);
  }
}

Result<std::unique_ptr<InputFile>> CheckFileSystem::open_input(std::string_view path) {
  // Reading is split in two so that a refusal at any point of open_reader is recorded in one
  // place.
  auto opened = open_reader(path);
  if (!opened && opened.error().code != ErrorCode::kNotFound && !path.empty())
    refused_.push_back(resolve(path));
  return opened;
}

Result<std::unique_ptr<InputFile>> CheckFileSystem::open_reader(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string resolved = resolve(path);
  if (const Node* over = node(resolved)) {
    if (over->kind == Node::Kind::kGone) return kMissing;
    if (over->kind == Node::Kind::kDirectory) return not_regular();
    return open_bytes(*over->bytes);
  }
  const Node* holder = node(parent_of(resolved));
  // The disk has no such directory, so the view answers for it.
  if (holder && holder->kind == Node::Kind::kDirectory) return kMissing;
  // A path such as "." resolves to the empty root key, and the caller's own spelling is passed on
  // instead.
  return real_.open_input(resolved.empty() ? std::string(path) : resolved);
}

Result<std::unique_ptr<OutputFile>> CheckFileSystem::open_writer(std::string_view path,
                                                                 bool append) {
  if (path.empty()) return empty_name();
  const std::string resolved = resolve(path);
  const Stands standing = stands(resolved);
  if (standing == Stands::kDirectory || standing == Stands::kOther)
    return not_regular();
  // Where the view has a node or made the directory, the disk's check would judge an entry that no
  // longer counts, so just the directory is asked. Otherwise a refused append goes on only if the
  // file exists and its directory refuses new files too; if the directory takes them, the refusal
  // concerns the file itself.
  if (node(resolved) || in_made_directory(resolved)) {
    if (Status checked = check_new_name(resolved); !checked) return checked.error();
  } else if (Status checked = real_.check_output(resolved); !checked) {
    // An append writes in the file that is there, whether or not its directory
    // takes new files.
    if (!append || standing != Stands::kFile ||
        real_.check_directory(on_real(parent_of(resolved))))
      return checked.error();
  }
  auto bytes = std::make_shared<Bytes>();
  if (!append) {
    // The temporary name, by the steps of every file system.
    bool over_gone = false;  // the view had removed what stood under the name
    std::string temporary;
    Result<int> made = create_temporary_file(
        [&](int attempt) -> Result<bool> {
          // Resolved like any path, so a leftover whose name differs in case is met as well. The
          // variable keeps the name of the attempt that succeeded, for the output file below.
          temporary = resolve(temporary_name(resolved, attempt));
          if (stands(temporary) != Stands::kNothing) return false;
          // Nothing stands there, so a node under this name can only be a removal marker; drop
          // must put it back later, or the removed file would reappear.
          over_gone = node(temporary) != nullptr;
          nodes_[temporary] = Node{Node::Kind::kFile, bytes, new_id()};
          return true;
        },
        [&](int attempt) { return remove_temporary(resolved, attempt); },
        Error{ErrorCode::kAccessDenied, "File exists"});
    if (!made) return made.error();
    return std::unique_ptr<OutputFile>(std::make_unique<ViewOutputFile>(
        *this, resolved, std::move(bytes), temporary, over_gone, ""));
  }
  std::string overwritten;
  if (standing == Stands::kFile) {
    // An append reads the present file to its end for its size and its last bytes, from which
    // plan_append chooses where the new bytes start. It builds a separate Bytes, so the old
    // contents stay readable until the commit.
    const Bytes old = bytes_of(resolved);
    Result<std::unique_ptr<InputFile>> file = open_bytes(old);
    if (!file) return file.error();
    std::uint64_t size = 0;
    std::string tail;
    std::string block(kBlockSize, '\0');
    for (;;) {
      Result<std::size_t> got = (*file)->read(block);
      if (!got) return got.error();
      if (*got == 0) break;
      size += *got;
      tail.append(block.data(), *got);
      // Trimmed after each block, so memory stays bounded however long the file is.
      if (tail.size() > kAppendSearchLength)
        tail.erase(0, tail.size() - kAppendSearchLength);
    }
    AppendPlan plan = plan_append(size, tail);
    // The real file's share of the size. With 100 bytes from the source and 20 added, a start of
    // 110 keeps all 100 and the first 10 added; a start of 90 keeps 90 of the source and none of
    // the added. The limit is now a number, so later growth of the real file is not read.
    const std::uint64_t from_source = size - old.added.size();
    if (plan.start >= from_source) {
      *bytes = Bytes{
          old.source, from_source,
          old.added.substr(0, static_cast<std::size_t>(plan.start - from_source))};
    } else {
      *bytes = Bytes{old.source, plan.start, ""};
    }
    overwritten = std::move(plan.overwritten);
  }
  return std::unique_ptr<OutputFile>(std::make_unique<ViewOutputFile>(
      *this, resolved, std::move(bytes), "", false, std::move(overwritten)));
}

Result<std::unique_ptr<OutputFile>> CheckFileSystem::open_output(
    std::string_view path) {
  auto opened = open_writer(path, false);
  // Unlike in open_input, kNotFound is recorded too: for a write it is a refusal like the others.
  if (!opened && !path.empty()) refused_.push_back(resolve(path));
  return opened;
}

Result<std::unique_ptr<OutputFile>> CheckFileSystem::open_append(
    std::string_view path) {
  auto opened = open_writer(path, true);
  if (!opened && !path.empty()) refused_.push_back(resolve(path));
  return opened;
}

Status CheckFileSystem::rename(std::string_view from, std::string_view to) {
  Status moved = move_file(from, to);
  if (!moved && moved.error().code != ErrorCode::kNotFound && !to.empty())
    refused_.push_back(resolve(to));
  return moved;
}

// Makes all its checks before touching the nodes, so a refused move leaves the view as it was.
Status CheckFileSystem::move_file(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty()) return empty_name();
  const std::string source = resolve(from);
  const std::string target = resolve(to);
  const Stands from_stands = stands(source);
  if (from_stands == Stands::kNothing) return kMissing;
  if (from_stands != Stands::kFile) return not_regular();
  const Stands to_stands = stands(target);
  if (to_stands == Stands::kDirectory || to_stands == Stands::kOther)
    return not_regular();
  // The move also takes a name away, so the source's directory must accept changes as well.
  if (Status checked = check_new_name(source); !checked) return checked;
  if (node(target) || to_stands == Stands::kNothing) {
    if (Status checked = check_new_name(target); !checked) return checked;
  } else if (Status checked = real_.check_output(target); !checked) {
    return checked;
  }
  // Without this return the second assignment below would mark the file as gone. A move onto
  // itself succeeds and is not recorded as a change.
  if (source == target) return {};
  // Must come before the source is marked gone, since file_node reads the source's node.
  nodes_[target] = file_node(source);
  nodes_[source] = Node{Node::Kind::kGone, nullptr, {}};
  changes_.push_back(
      {ViewChange::Kind::kRenamed, source, target, to_stands != Stands::kNothing});
  return {};
}

Result<NewName> CheckFileSystem::add_name(std::string_view from, std::string_view to) {
  Result<NewName> named = name_again(from, to);
  if (!named && named.error().code != ErrorCode::kNotFound && !to.empty())
    refused_.push_back(resolve(to));
  return named;
}

Result<NewName> CheckFileSystem::name_again(std::string_view from,
                                            std::string_view to) {
  if (from.empty() || to.empty()) return empty_name();
  const std::string source = resolve(from);
  const std::string target = resolve(to);
  const Stands from_stands = stands(source);
  if (from_stands == Stands::kNothing) return kMissing;
  if (from_stands != Stands::kFile) return not_regular();
  // The parent is tested before the target, so a missing directory is not mistaken for a free
  // name.
  if (stands(parent_of(target)) != Stands::kDirectory) return kMissingDirectory;
  // A taken name is a result, not an error, so add_name does not list it as refused.
  if (stands(target) != Stands::kNothing) return NewName::kTaken;
  if (Status checked = check_new_name(target); !checked) return checked.error();
  nodes_[target] = file_node(source);
  changes_.push_back({ViewChange::Kind::kNamed, source, target, false});
  return NewName::kLinked;
}

Status CheckFileSystem::create_directory(std::string_view path) {
  Status made = make_directory(path);
  if (!made && !path.empty()) refused_.push_back(resolve(path));
  return made;
}

Status CheckFileSystem::make_directory(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string resolved = resolve(path);
  const Stands standing = stands(resolved);
  // An existing directory counts as success and adds no change.
  if (standing == Stands::kDirectory) return {};
  if (standing != Stands::kNothing) return not_directory();
  if (stands(parent_of(resolved)) == Stands::kNothing) return kMissingDirectory;
  if (Status checked = check_new_name(resolved); !checked) return checked;
  nodes_[resolved] = Node{Node::Kind::kDirectory, nullptr, new_id()};
  changes_.push_back({ViewChange::Kind::kDirectory, resolved, "", false});
  return {};
}

Status CheckFileSystem::list_directory(
    std::string_view path, const std::function<void(std::string_view)>& each) {
  return list_directory_kinds(
      path, [&each](std::string_view name, EntryKind) { each(name); });
}

Status CheckFileSystem::list_directory_kinds(
    std::string_view path,
    const std::function<void(std::string_view, EntryKind)>& each) {
  if (path.empty()) return empty_name();
  const std::string resolved = resolve(path);
  const Stands standing = stands(resolved);
  if (standing == Stands::kNothing) return kMissing;
  if (standing != Stands::kDirectory) return not_directory();
  // What the disk's listing tells of its entries; the view's own are told here.
  std::map<std::string, EntryKind> kinds;
  if (!node(resolved)) {
    // A listing failure is returned from here; names_in, called below, would pass over it. A
    // directory with a node was made in the view and has no listing on the disk.
    Status listed = real_.list_directory_kinds(
        on_real(resolved), [&kinds](std::string_view name, EntryKind kind) {
          kinds[std::string(name)] = kind;
        });
    if (!listed) return listed;
  }
  // Taken whole first: `each` may remove the entry it is given.
  std::vector<std::pair<std::string, EntryKind>> entries;
  for (const std::string& name : names_in(resolved)) {
    // Stays unknown for a name that the disk's first listing did not give, such as a file that
    // appeared between the two listings.
    EntryKind kind = EntryKind::kUnknown;
    if (const Node* over = node(joined(resolved, name))) {
      kind =
          over->kind == Node::Kind::kFile ? EntryKind::kRegularFile : EntryKind::kOther;
    } else if (const auto found = kinds.find(name); found != kinds.end()) {
      kind = found->second;
    }
    entries.emplace_back(name, kind);
  }
  for (const auto& [name, kind] : entries) each(name, kind);
  return {};
}

Status CheckFileSystem::remove_file(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string resolved = resolve(path);
  const Stands standing = stands(resolved);
  if (standing == Stands::kNothing) return kMissing;
  if (standing != Stands::kFile) return not_regular();
  if (Status checked = check_new_name(resolved); !checked) return checked;
  // A marker is left even for a file that existed in the view alone, so the path reads as missing
  // either way.
  nodes_[resolved] = Node{Node::Kind::kGone, nullptr, {}};
  changes_.push_back({ViewChange::Kind::kRemoved, resolved, "", true});
  return {};
}

// The disk is asked about the long name, and a failure other than "not found" selects the short
// one. Creating and removing a temporary file both come through here, so they agree on the name of
// each attempt.
std::string CheckFileSystem::temporary_name(const std::string& resolved, int attempt) {
  std::string name = replacement_path(resolved, attempt);
  Result<FilePlace> place = real_.locate(on_real(name));
  // A name too long for the directory.
  if (!place && place.error().code != ErrorCode::kPathNotFound &&
      place.error().code != ErrorCode::kNotFound)
    return short_replacement_path(resolved, attempt);
  return name;
}

Result<Leftover> CheckFileSystem::remove_temporary(const std::string& resolved,
                                                   int attempt) {
  const std::string name = resolve(temporary_name(resolved, attempt));
  switch (stands(name)) {
    case Stands::kNothing:
      return Leftover::kNone;
    case Stands::kFile:
      break;
    case Stands::kDirectory:
    case Stands::kOther:
      return Leftover::kOther;
  }
  // Checked before the marker is set, so a directory that refuses changes keeps its leftover and
  // the caller gets the error.
  if (Status checked = check_new_name(name); !checked) return checked.error();
  nodes_[name] = Node{Node::Kind::kGone, nullptr, {}};
  changes_.push_back({ViewChange::Kind::kRemoved, name, "", true});
  return Leftover::kRemoved;
}

Status CheckFileSystem::remove_leftover(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string resolved = resolve(path);
  // The second function supplies the name of the first attempt, without its directory.
  return remove_leftovers(
      [&](int attempt) { return remove_temporary(resolved, attempt); },
      [&] { return last_of(resolve(temporary_name(resolved, 1))); });
}

Result<FilePlace> CheckFileSystem::locate(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string resolved = resolve(path);
  const Node* over = node(resolved);
  FilePlace place;
  if (in_made_directory(resolved)) {
    // in_made_directory has just found this node, so the pointer is not null.
    place.directory = node(parent_of(resolved))->id;
  } else {
    Result<FilePlace> real = real_.locate(on_real(resolved));
    // Without a node the disk's answer is complete. With one, just the directory's identity is
    // taken from it; the entry's own identity comes from the node and stays empty for a removed
    // file.
    if (!real || !over) return real;
    place.directory = real->directory;
  }
  place.name = last_of(resolved);
  if (over && over->kind != Node::Kind::kGone) place.itself = over->id;
  return place;
}

Result<std::unique_ptr<DirectoryLock>> CheckFileSystem::lock_directory(
    std::chrono::milliseconds wait) {
  // A real lock held by another run decides first, before the view records a lock file.
  Result<bool> held = real_.lock_held();
  if (!held) return held.error();
  if (*held) return lock_timeout(wait);
  const std::string resolved = resolve(kLockFileName);
  const Stands standing = stands(resolved);
  if (standing == Stands::kNothing) {
    if (Status checked = real_.check_directory("."); !checked) {
      Error refused = checked.error();
      // The refusal is reported as one of the lock file, so the code that speaks of the data
      // directory is replaced by plain access denied.
      if (refused.code == ErrorCode::kDataDirectoryDenied)
        refused.code = ErrorCode::kAccessDenied;
      return refused.within(kLockFileName);
    }
    nodes_[resolved] =
        Node{Node::Kind::kFile, std::make_shared<const Bytes>(), new_id()};
    changes_.push_back({ViewChange::Kind::kWritten, resolved, "", false});
  } else if (standing != Stands::kFile) {
    return not_regular().within(kLockFileName);
  } else if (Status checked = real_.check_output(kLockFileName);
             !checked && real_.check_directory(".")) {
    return checked.error().within(kLockFileName);
  }
  // Nothing here sets this back, so it tells that a lock was granted at some time, not that it is
  // still held.
  locked_ = true;
  return std::make_unique<DirectoryLock>();
}

std::optional<std::string> CheckFileSystem::full_path(std::string_view path) {
  const std::string resolved = resolve(path);
  return real_.full_path(resolved.empty() ? path : std::string_view(resolved));
}

Status CheckFileSystem::check_directory(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string resolved = resolve(path);
  if (const Node* over = node(resolved)) {
    if (over->kind == Node::Kind::kDirectory) return {};
    if (over->kind == Node::Kind::kFile) return not_directory();
    return kMissingDirectory;
  }
  const Node* holder = node(parent_of(resolved));
  if (holder && holder->kind == Node::Kind::kDirectory) return kMissingDirectory;
  return real_.check_directory(on_real(resolved));
}

Status CheckFileSystem::check_output(std::string_view path) {
  if (path.empty()) return empty_name();
  const std::string resolved = resolve(path);
  const Node* over = node(resolved);
  if (over && over->kind == Node::Kind::kDirectory) return not_regular();
  const Node* holder = node(parent_of(resolved));
  // A file removed or written in the view is judged by its directory, as the disk's entry under
  // that name no longer counts.
  if (over || (holder && holder->kind == Node::Kind::kDirectory))
    return check_new_name(resolved);
  return real_.check_output(on_real(resolved));
}

// Reports the real lock alone; a lock granted by this view does not show here.
Result<bool> CheckFileSystem::lock_held() { return real_.lock_held(); }

}  // namespace zorva
