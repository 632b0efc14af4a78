/*
 * Decides whether a bulletin or a copy of one may be written where the configuration puts it,
 * derives the paths of the copies, and lists the files that runs write. The refusal checks turn
 * paths into places through the file system and compare those, not the strings. They return the
 * reason for a refusal, or nothing when the file may be written; a comparison that fails counts as
 * a refusal too. No state is kept between calls, so an answer reflects the configuration and the
 * files at that moment.
 */
#include "bulletin/own_files.h"

#include <string>
#include <vector>

#include "platform/names.h"

namespace zorva {
namespace {

const Error kOwnFile{ErrorCode::kRefused, "names one of zorva's own files"};
const Error kOtherBulletin{ErrorCode::kRefused, "names the other bulletin"};
const Error kBulletin{ErrorCode::kRefused, "names a bulletin"};
const Error kOtherCopy{ErrorCode::kRefused, "names another copy as well"};

constexpr Bulletin kBulletins[] = {Bulletin::kToday, Bulletin::kYesterday,
                                   Bulletin::kLastCallers};

// The place of `path`, a path as the configuration writes it; nothing for a path
// that names no file or lies in a directory that is not there, which no bulletin
// can share.
Result<std::optional<FilePlace>> place_of(FileSystem& files, std::string_view path) {
  if (path.empty()) return std::optional<FilePlace>();
  Result<FilePlace> place = files.locate(board_path(path));
  if (place) return std::optional<FilePlace>(std::move(*place));
  // Only these two errors show that there is nothing to collide with. Another error leaves the
  // question open, so it goes back to the caller, which then refuses the write.
  const ErrorCode code = place.error().code;
  if (code == ErrorCode::kPathNotFound || code == ErrorCode::kBadName)
    return std::optional<FilePlace>();
  return place.error().within("cannot compare it with " + std::string(path));
}

// Whether `name`, in the data directory, is a node's last-call file, or might
// become one: "last*.dat" but for ASCII case.
bool is_node_file_name(std::string_view name) {
  // The length is tested first, so that the prefix and suffix cannot overlap and the subtraction
  // below cannot wrap round for a short name.
  const std::size_t ends = kNodeFilePrefix.size() + kNodeFileSuffix.size();
  return name.size() >= ends &&
         equal_ignoring_ascii_case(name.substr(0, kNodeFilePrefix.size()),
                                   kNodeFilePrefix) &&
         equal_ignoring_ascii_case(name.substr(name.size() - kNodeFileSuffix.size()),
                                   kNodeFileSuffix);
}

// Why a file at `file` may not be written: it is one of zorva's own files (or the
// comparison with one failed); nothing when it is none of them.
std::optional<Error> own_file_refusal(FileSystem& files, const BulletinConfig& config,
                                      const FilePlace& file) {
  const std::string_view own[] = {
      config.config_path, config.door_file_path, kTodayLogPath, kYesterdayLogPath,
      kDatePath,          kLastCallersStatePath, kLockFileName, kHistoryPath,
  };
  // Kept from the loop for the two checks after it, which compare directories and not single
  // files. Either stays empty when its path has no place.
  std::optional<FilePlace> date;
  std::optional<FilePlace> history;
  for (std::string_view path : own) {
    Result<std::optional<FilePlace>> place = place_of(files, path);
    if (!place) return place.error();
    if (!*place) continue;
    if (same_place(file, **place)) return kOwnFile;
    if (path == kDatePath) date = *place;
    if (path == kHistoryPath) history = *place;
  }
  // The node files, whatever their node, and what the history folder holds.
  if (date && file.directory == date->directory && is_node_file_name(file.name)) {
    return kOwnFile;
  }
  // Compares the directory that holds the file with the history folder itself, so a file directly
  // in that folder is refused whatever its name.
  if (history && history->itself && file.directory == *history->itself) return kOwnFile;
  return std::nullopt;
}

}  // namespace

// The result refers into `config`, which must outlive it.
const std::string& bulletin_path(const BulletinConfig& config, Bulletin which) {
  switch (which) {
    case Bulletin::kToday:
      return config.today_bulletin_path;
    case Bulletin::kYesterday:
      return config.yesterday_bulletin_path;
    case Bulletin::kLastCallers:
      break;
  }
  return config.last_callers_path;
}

std::vector<CopyForm> copy_forms(const BulletinCopies& copies) {
  std::vector<CopyForm> forms;
  if (copies.ansi) forms.push_back(CopyForm::kAnsi);
  if (copies.html) forms.push_back(CopyForm::kHtml);
  return forms;
}

std::string copy_path(std::string_view bulletin_path, CopyForm form) {
  const std::size_t name = bulletin_path.find_last_of("/\\") + 1;  // 0 without one
  const std::size_t dot = bulletin_path.rfind('.');
  // A dot counts as the start of an extension only after the name's first character. "TODAY.TXT"
  // gives "TODAY.ANS"; "D.IR/TODAY" has its dot at 1, before the name at 5, and gives
  // "D.IR/TODAY.ANS"; ".TXT" gives ".TXT.ANS".
  const std::size_t stem =
      dot != std::string_view::npos && dot > name ? dot : bulletin_path.size();
  return std::string(bulletin_path.substr(0, stem)) +
         (form == CopyForm::kAnsi ? ".ANS" : ".HTM");
}

std::optional<Error> bulletin_refusal(FileSystem& files, const BulletinConfig& config,
                                      Bulletin which) {
  // Located directly and not through place_of: for the file about to be written, a missing
  // directory or a bad name is itself the refusal.
  Result<FilePlace> bulletin = files.locate(board_path(bulletin_path(config, which)));
  if (!bulletin) return bulletin.error();
  if (std::optional<Error> own = own_file_refusal(files, config, *bulletin)) return own;
  for (Bulletin other : kBulletins) {
    if (other == which) continue;
    Result<std::optional<FilePlace>> place =
        place_of(files, bulletin_path(config, other));
    if (!place) return place.error();
    if (*place && same_place(*bulletin, **place)) return kOtherBulletin;
  }
  return std::nullopt;
}

std::optional<Error> copy_refusal(FileSystem& files, const BulletinConfig& config,
                                  Bulletin which, CopyForm form) {
  Result<FilePlace> copy =
      files.locate(board_path(copy_path(bulletin_path(config, which), form)));
  if (!copy) return copy.error();
  if (std::optional<Error> own = own_file_refusal(files, config, *copy)) return own;
  // The copy's own bulletin is compared as well: one named "TODAY.ANS" has that same path for its
  // ANSI copy, which would replace the bulletin it was made from.
  for (Bulletin bulletin : kBulletins) {
    Result<std::optional<FilePlace>> place =
        place_of(files, bulletin_path(config, bulletin));
    if (!place) return place.error();
    if (*place && same_place(*copy, **place)) return kBulletin;
  }
  for (Bulletin bulletin : kBulletins) {
    const std::string& path = bulletin_path(config, bulletin);
    // An unset path would otherwise yield the copy path ".ANS" and refuse a copy over a file that
    // is not written.
    if (path.empty()) continue;
    for (CopyForm other : copy_forms(config.copies)) {
      // Skips just the copy being checked. "TODAY.TXT" and "TODAY.LST" as two bulletins both lead
      // to "TODAY.ANS"; each one's check finds the other, so neither ANSI copy is written.
      if (bulletin == which && other == form) continue;
      Result<std::optional<FilePlace>> place = place_of(files, copy_path(path, other));
      if (!place) return place.error();
      if (*place && same_place(*copy, **place)) return kOtherCopy;
    }
  }
  return std::nullopt;
}

// Lists the paths as configured, without asking whether they would be refused. With both copy
// forms on, "TODAY.TXT" gives three entries: itself, "TODAY.ANS" and "TODAY.HTM".
std::vector<WrittenFile> files_runs_write(const BulletinConfig& config,
                                          const std::optional<std::string>& node_file) {
  std::vector<WrittenFile> files;
  // A bulletin, and the copies of it that item 28 asks for.
  auto bulletin = [&](const std::string& path, const std::string& what) {
    files.push_back({path, what});
    for (CopyForm form : copy_forms(config.copies)) {
      files.push_back(
          {copy_path(path, form),
           (form == CopyForm::kAnsi ? "the ANSI copy of " : "the HTML copy of ") +
               what});
    }
  };
  bulletin(config.today_bulletin_path, "today's bulletin");
  bulletin(config.yesterday_bulletin_path, "yesterday's bulletin");
  // The stored last callers are listed along with their bulletin, and left out when it has no
  // path.
  if (!config.last_callers_path.empty()) {
    bulletin(config.last_callers_path, "the \"Last Callers\" bulletin");
    files.push_back({std::string(kLastCallersStatePath), "the last callers"});
  }
  files.push_back({std::string(kTodayLogPath), "today's log"});
  files.push_back({std::string(kYesterdayLogPath), "yesterday's log"});
  files.push_back({std::string(kDatePath), "the date of the day"});
  if (node_file) files.push_back({*node_file, "the node's last call"});
  return files;
}

}  // namespace zorva
