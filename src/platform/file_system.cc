/*
 * Holds the file-handling steps that are the same above any system's own calls: input wrappers,
 * path and temporary-name building, append planning and the shared errors. The system work comes
 * in through virtual methods or through callbacks to create, remove or read, so this code decides
 * the order of the steps and what each outcome means. FirstBytesInput goes through one cycle per
 * rewind: the first call to first_bytes() or read() fetches the opening bytes, and later reads
 * drain what is kept in memory before going on to the file. create_temporary_file and
 * remove_leftovers depend on each other, as both must walk the same temporary names in the same
 * order.
 */
#include "platform/file_system.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/names.h"

namespace zorva {

Result<std::size_t> read_at_least(InputFile& file, std::span<char> buffer,
                                  std::size_t least) {
  std::size_t got = 0;
  // One read may give fewer bytes than asked, so it is repeated. Each call offers all the room
  // left, not just what `least` lacks, which is how the result can exceed `least`. A failure drops
  // the count of bytes already placed in the buffer.
  while (got < least) {
    Result<std::size_t> count = file.read(buffer.subspan(got));
    if (!count) return count.error();
    if (*count == 0) break;
    got += *count;
  }
  return got;
}

namespace {

// A file's bytes, held in memory.
class HeldInput : public InputFile {
 public:
  explicit HeldInput(std::unique_ptr<char[]> bytes, std::size_t size)
      : bytes_(std::move(bytes)), size_(size) {}

  Result<std::size_t> read(std::span<char> buffer) override {
    const std::size_t count = std::min(buffer.size(), size_ - at_);
    // At the end, or for an empty buffer, the count is 0 and memcpy is skipped, since its pointers
    // may then be null.
    if (count > 0) std::memcpy(buffer.data(), bytes_.get() + at_, count);
    at_ += count;
    return count;
  }

  Status rewind() override {
    at_ = 0;
    return {};
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

FirstBytesInput::FirstBytesInput(std::unique_ptr<InputFile> file, std::size_t length,
                                 std::string_view left_out)
    : file_(std::move(file)), length_(length), left_out_(left_out) {}

// The view points into first_, so it holds until rewind() clears that string.
Result<std::string_view> FirstBytesInput::first_bytes() {
  if (!started_) {
    if (Status read = read_first_into_memory(); !read) return read.error();
  }
  return std::string_view(first_);
}

Result<std::size_t> FirstBytesInput::read(std::span<char> buffer) {
  // A buffer that can hold all the first bytes is filled directly, without a pass through memory.
  // With a length of 3, a buffer of 4096 goes this way and one of 2 takes the path below.
  if (!started_ && buffer.size() >= length_) return read_first(buffer);
  if (!started_) {
    if (Status read = read_first_into_memory(); !read) return read.error();
  }
  if (handed_ < first_.size()) {
    const std::size_t count = std::min(buffer.size(), first_.size() - handed_);
    std::memcpy(buffer.data(), first_.data() + handed_, count);
    handed_ += count;
    return count;
  }
  // A file already found shorter than length_ is at its end, so it is not asked again.
  if (ended_) return std::size_t{0};
  return file_->read(buffer);
}

Status FirstBytesInput::rewind() {
  // With started_ cleared, the next read fetches the first bytes afresh and takes the prefix out
  // again.
  started_ = false;
  first_.clear();
  handed_ = 0;
  ended_ = false;
  return file_->rewind();
}

// The first read, straight into `buffer`: the first bytes and as many more as the
// file gives at once, the left-out prefix taken out.
Result<std::size_t> FirstBytesInput::read_first(std::span<char> buffer) {
  started_ = true;
  Result<std::size_t> got = read_at_least(*file_, buffer, length_);
  if (!got) return got.error();
  first_.assign(buffer.data(), std::min(*got, length_));
  // The caller's buffer already carries these bytes, so they count as handed on; otherwise the
  // next read would give them a second time.
  handed_ = first_.size();
  ended_ = *got < length_;
  if (left_out_.empty() || !first_.starts_with(left_out_)) return *got;
  // Cannot drop below zero: first_ starts with the prefix, so at least that many bytes were read.
  // With 10 bytes read and a prefix of 3, the 7 that remain move to the front; the ranges may
  // overlap, hence memmove.
  const std::size_t rest = *got - left_out_.size();
  std::memmove(buffer.data(), buffer.data() + left_out_.size(), rest);
  // Only the end of the file reads no bytes.
  if (rest == 0 && !ended_) return file_->read(buffer);
  return rest;
}

Status FirstBytesInput::read_first_into_memory() {
  started_ = true;
  first_.resize(length_);
  Result<std::size_t> got = read_at_least(*file_, first_, length_);
  if (!got) {
    first_.clear();
    return got.error();
  }
  first_.resize(*got);
  ended_ = *got < length_;
  // An empty prefix matches too and leaves out 0 bytes.
  handed_ = first_.starts_with(left_out_) ? left_out_.size() : 0;
  return {};
}

bool same_place(const FilePlace& a, const FilePlace& b) {
  return a.directory == b.directory && equal_ignoring_ascii_case(a.name, b.name);
}

Status FileSystem::list_directory_kinds(
    std::string_view path,
    const std::function<void(std::string_view, EntryKind)>& each) {
  return list_directory(
      path, [&each](std::string_view name) { each(name, EntryKind::kUnknown); });
}

std::string normal_path(std::string_view absolute) {
  std::vector<std::string_view> components;
  // A missing slash is cut back to the path's size, so the last component ends there and start
  // then passes the size, ending the loop. A ".." with nothing before it is dropped: "/../a" gives
  // "/a".
  for (std::size_t start = 0; start <= absolute.size();) {
    const std::size_t slash = std::min(absolute.find('/', start), absolute.size());
    const std::string_view component = absolute.substr(start, slash - start);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = slash + 1;
  }
  std::string normal;
  for (std::string_view component : components) {
    normal += '/';
    normal += component;
  }
  return normal.empty() ? "/" : normal;
}

std::string replacement_path(std::string_view path, int attempt) {
  std::string name = std::string(path) + ".zorva-new";
  if (attempt > 1) name.append(1, '-').append(std::to_string(attempt));
  return name;
}

std::string short_replacement_path(std::string_view path, int attempt) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  // FNV-1a: the same digits on every system, in every build.
  std::uint64_t hash = 0xcbf29ce484222325;
  for (char c : name) {
    // Plain char may be signed; without the cast, bytes above 127 would be sign-extended and give
    // other digits on some systems.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3;
  }
  std::string short_path(path.substr(0, path.size() - name.size()));
  short_path += "zorva-new-";
  // Takes four bits at a time from the top, leading zeros included, so the digits are 16 for any
  // hash.
  for (int shift = 60; shift >= 0; shift -= 4)
    short_path += "0123456789abcdef"[(hash >> shift) & 0xf];
  if (attempt > 1) short_path.append(1, '-').append(std::to_string(attempt));
  return short_path;
}

Status OutputFile::write_both(std::string_view first, std::string_view second) {
  if (Status written = write(first); !written) return written;
  return write(second);
}

Status OutputFile::copy_from(InputFile& from, std::uint64_t length) {
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBlockSize]);
  if (!block) return out_of_memory();
  while (length > 0) {
    // Asks for no more than is still to be copied, so `from` ends up just after the copied bytes
    // and can be read on from there.
    Result<std::size_t> got = from.read(
        {block.get(),
         static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlockSize))});
    if (!got) return got.error();
    if (*got == 0) return file_shrank();
    if (Status written = write({block.get(), *got}); !written) return written;
    length -= *got;
  }
  return {};
}

std::size_t append_tail_length(std::uint64_t size) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(size, kAppendSearchLength));
}

AppendPlan plan_append(std::uint64_t size, std::string_view tail) {
  // Drops the front of a tail longer than the search length, so an earlier byte 26 cannot be taken
  // for the mark.
  tail.remove_prefix(tail.size() - std::min(tail.size(), append_tail_length(size)));
  const std::size_t mark = tail.find('\x1a');
  if (mark == std::string_view::npos) return {size, {}};
  // For a size of 1000, a tail of 128 and a mark at 100, the append starts at 972 and the 28 old
  // bytes from there on are kept, so that it can be undone.
  return {size - tail.size() + mark, std::string(tail.substr(mark))};
}

Result<AppendPlan> plan_append(
    std::uint64_t size,
    const std::function<Result<std::string>(std::uint64_t offset, std::size_t length)>&
        read) {
  const std::size_t length = append_tail_length(size);
  Result<std::string> tail = read(size - length, length);
  if (!tail.ok()) return tail.error();
  return plan_append(size, *tail);
}

Result<int> create_temporary_file(const CreateTemporary& create,
                                  const RemoveLeftover& remove, const Error& taken) {
  Result<bool> made = create(1);
  if (!made.ok()) return made.error();
  if (*made) return 1;
  Result<Leftover> left = remove(1);
  if (!left.ok()) return left.error();
  // The first name was free or has just been freed, so it gets one more try. If it is taken again,
  // the call fails rather than moving to another name: remove_leftovers looks past the first name
  // only when it finds kOther there, and would miss a file left under a later one.
  if (*left != Leftover::kOther) {
    made = create(1);
    if (!made.ok()) return made.error();
    if (*made) return 1;
    return taken;
  }
  for (int attempt = 2; attempt <= kTemporaryNames; ++attempt) {
    made = create(attempt);
    if (!made.ok()) return made.error();
    if (*made) return attempt;
  }
  return taken;
}

Status remove_leftovers(const RemoveLeftover& remove,
                        const std::function<std::string()>& first_name) {
  Result<Leftover> first = remove(1);
  if (!first.ok()) return first.error();
  if (*first != Leftover::kOther) return {};
  // A replacement wrote under the first free one of the other names; what a killed
  // run left under them goes, up to the first name that is free.
  for (int attempt = 2; attempt <= kTemporaryNames; ++attempt) {
    Result<Leftover> other = remove(attempt);
    // Failures under the other names just end the clearing, while kOther is stepped over. The
    // caller gets the error about the first name either way, as that one still stands.
    if (!other.ok() || *other == Leftover::kNone) break;
  }
  return not_regular().within(first_name());
}

Error lock_timeout(std::chrono::milliseconds wait) {
  std::string reason = "held by another run for ";
  if (wait < std::chrono::seconds(1)) {
    reason += std::to_string(wait.count()) + " ms";
  } else {
    // Whole seconds, rounded down: 1500 ms reads "1 second", and 999 ms stays "999 ms" above.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    reason += std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }
  return {ErrorCode::kLockTimeout, reason};
}

Error lock_refused(std::string_view reason) {
  return {ErrorCode::kIoError,
          "the file system refused the lock: " + std::string(reason)};
}

Error not_regular() { return {ErrorCode::kAccessDenied, "not a regular file"}; }

Error not_directory() { return {ErrorCode::kAccessDenied, "not a directory"}; }

Error empty_name() { return {ErrorCode::kBadName, "empty file name"}; }

Error file_shrank() { return {ErrorCode::kIoError, "file shrank while read"}; }

Error not_open() { return {ErrorCode::kNotOpen, "the file is closed"}; }

Error with_directory_looked_in(FileSystem& files, Error error, std::string_view path) {
  if (error.code != ErrorCode::kNotFound && error.code != ErrorCode::kPathNotFound)
    return error;
#if defined(_WIN32)
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.rfind('/');
#endif
  // "X" is looked for in ".", "/X" in "/" and "D/X" in "D"; without the case for a slash at 0, the
  // root would become an empty path.
  const std::string directory = slash == std::string_view::npos ? "."
                                : slash == 0 ? std::string(path.substr(0, 1))
                                             : std::string(path.substr(0, slash));
  if (std::optional<std::string> full = files.full_path(directory)) {
    error.message +=
        " (looked for in " + *full +
        (error.code == ErrorCode::kPathNotFound ? ", which does not exist)" : ")");
  }
  return error;
}

Result<std::unique_ptr<InputFile>> read_whole_when_small(
    std::unique_ptr<InputFile> file) {
  // Read in steps that a small file fills at once, into memory that grows with
  // what was read: the file's end is one more read.
  constexpr std::size_t kStep = 4096;
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::size_t room = 0;
  while (true) {
    // Each read needs a full step of room, even the one that finds the end. The last growth gives
    // kBlockSize plus one step, 266240 bytes: a file of exactly 262144 still has its step and is
    // held, while one byte more leaves 4095 and ends the loop as too long.
    if (room - size < kStep) {
      if (room >= kBlockSize) break;
      const std::size_t grown = room == 0 ? kStep : std::min(room * 2, kBlockSize);
      std::unique_ptr<char[]> more(new (std::nothrow) char[grown + kStep]);
      if (!more) return out_of_memory();
      if (size > 0) std::memcpy(more.get(), bytes.get(), size);
      bytes = std::move(more);
      room = grown + kStep;
    }
    Result<std::size_t> count = file->read(std::span<char>(bytes.get() + size, kStep));
    if (!count) return count.error();
    if (*count == 0) {
      return std::unique_ptr<InputFile>(
          std::make_unique<HeldInput>(std::move(bytes), size));
    }
    size += *count;
  }
  // The bytes gathered so far are discarded, so the long file must start over from its first byte.
  if (Status rewound = file->rewind(); !rewound) return rewound.error();
  return file;
}

}  // namespace zorva
