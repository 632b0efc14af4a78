/*
 * Remembers where paths lead, so that a second `locate` of the same spelling is answered from a
 * map instead of by the wrapped file system, to which the other calls pass straight on. Calls that
 * change names or contents also drop or mark entries. `forget` marks an entry as no longer current
 * but keeps its place, while `forget_name` and a clear of the map remove entries outright. Writers
 * come back wrapped, so the entry goes stale at commit rather than at open.
 */
#include "platform/remembered_places.h"

#include <utility>

#include "platform/names.h"

namespace zorva {
namespace {

// A file being written through RememberedPlaces: what stands at its place changes
// when it is committed, and a replacement's temporary file comes and goes beside
// it; so its path is forgotten then.
class ForgettingOutput : public OutputFile {
 public:
  // Keeps a reference to `places`, which must therefore outlive this file, but its own copy of the
  // path, since the caller's view may be gone by the commit.
  ForgettingOutput(std::unique_ptr<OutputFile> file, RememberedPlaces& places,
                   std::string_view path)
      : file_(std::move(file)), places_(places), path_(path) {}

  Status write(std::string_view bytes) override { return file_->write(bytes); }
  Status write_both(std::string_view first, std::string_view second) override {
    return file_->write_both(first, second);
  }
  Status copy_from(InputFile& from, std::uint64_t length) override {
    return file_->copy_from(from, length);
  }
  Status sync() override { return file_->sync(); }
  Status commit() override {
    Status committed = file_->commit();
    // Done whether or not the commit succeeded, so a failed one leaves no entry trusted either.
    places_.forget(path_);
    return committed;
  }

 private:
  std::unique_ptr<OutputFile> file_;
  RememberedPlaces& places_;
  std::string path_;
};

// The last component of `path`.
std::string_view last_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Either slash separates: "history/day.dat" and "history\day.dat" both give "day.dat".
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// With no entry for `path` there is no place to compare the others with, so the whole map goes.
void RememberedPlaces::forget(std::string_view path) {
  const auto known = places_.find(path);
  if (known == places_.end()) {
    places_.clear();
    return;
  }
  // What stands at the place may change; the place stays where it was, to be
  // forgotten again by the same path.
  const FilePlace place = known->second.place;
  // Several spellings can lead to one place, so each entry that shares it is marked, not just the
  // one under `path`.
  for (auto& [other, found] : places_) {
    if (same_place(found.place, place)) found.current = false;
  }
}

// Compares last names only, whatever the directory: forgetting "history/day.dat" also drops an
// entry whose place is named "DAY.DAT" elsewhere. That costs no more than a fresh look.
void RememberedPlaces::forget_name(std::string_view path) {
  const std::string_view name = last_name(path);
  std::erase_if(places_, [&](const auto& entry) {
    return equal_ignoring_ascii_case(entry.second.place.name, name);
  });
}

Result<std::unique_ptr<InputFile>> RememberedPlaces::open_input(std::string_view path) {
  return files_.open_input(path);
}

Result<std::unique_ptr<OutputFile>> RememberedPlaces::open_output(
    std::string_view path) {
  auto file = files_.open_output(path);
  if (!file) return file.error();
  return std::unique_ptr<OutputFile>(
      std::make_unique<ForgettingOutput>(std::move(*file), *this, path));
}

Result<std::unique_ptr<OutputFile>> RememberedPlaces::open_append(
    std::string_view path) {
  auto file = files_.open_append(path);
  if (!file) return file.error();
  return std::unique_ptr<OutputFile>(
      std::make_unique<ForgettingOutput>(std::move(*file), *this, path));
}

Status RememberedPlaces::rename(std::string_view from, std::string_view to) {
  Status renamed = files_.rename(from, to);
  // Both ends change, and a failed rename is treated alike. If `from` is known but `to` is not,
  // the first call marks entries and the second clears the map.
  forget(from);
  forget(to);
  return renamed;
}

Result<NewName> RememberedPlaces::add_name(std::string_view from, std::string_view to) {
  forget_name(to);
  return files_.add_name(from, to);
}

Status RememberedPlaces::create_directory(std::string_view path) {
  places_.clear();
  return files_.create_directory(path);
}

Status RememberedPlaces::list_directory(
    std::string_view path, const std::function<void(std::string_view)>& each) {
  // `each` may remove what it is given.
  places_.clear();
  return files_.list_directory(path, each);
}

Status RememberedPlaces::list_directory_kinds(
    std::string_view path,
    const std::function<void(std::string_view, EntryKind)>& each) {
  places_.clear();
  return files_.list_directory_kinds(path, each);
}

Status RememberedPlaces::remove_file(std::string_view path) {
  forget_name(path);
  return files_.remove_file(path);
}

Status RememberedPlaces::remove_leftover(std::string_view path) {
  places_.clear();
  return files_.remove_leftover(path);
}

std::vector<std::string> RememberedPlaces::take_notices() {
  return files_.take_notices();
}

// Asks the wrapped file system when the path is unknown or its entry is stale, then stores the
// answer as current.
Result<FilePlace> RememberedPlaces::locate(std::string_view path) {
  const auto known = places_.find(path);
  if (known != places_.end() && known->second.current) return known->second.place;
  Result<FilePlace> place = files_.locate(path);
  if (!place) {
    // An error is not remembered: the stale entry goes, and the next call asks again.
    if (known != places_.end()) places_.erase(known);
  } else if (known != places_.end()) {
    known->second = {*place, true};
  } else {
    places_.emplace(std::string(path), Known{*place, true});
  }
  return place;
}

Result<std::unique_ptr<DirectoryLock>> RememberedPlaces::lock_directory(
    std::chrono::milliseconds wait) {
  return files_.lock_directory(wait);
}

std::optional<std::string> RememberedPlaces::full_path(std::string_view path) {
  return files_.full_path(path);
}

Status RememberedPlaces::check_directory(std::string_view path) {
  return files_.check_directory(path);
}

Status RememberedPlaces::check_output(std::string_view path) {
  return files_.check_output(path);
}

Result<bool> RememberedPlaces::lock_held() { return files_.lock_held(); }

}  // namespace zorva
