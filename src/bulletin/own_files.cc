#include "bulletin/own_files.h"

#include <string>
#include <vector>

#include "platform/names.h"

namespace zorva {
namespace {

const Error kOwnFile{ErrorCode::kRefused, "names one of zorva's own files"};
const Error kOtherBulletin{ErrorCode::kRefused, "names the other bulletin"};

// The path of the bulletin `which` as the configuration names it.
const std::string& path_of(const BulletinConfig& config, Bulletin which) {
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

// The place of `path`, a path as the configuration writes it; nothing for a path
// that names no file or lies in a directory that is not there, which no bulletin
// can share.
Result<std::optional<FilePlace>> place_of(FileSystem& files, std::string_view path) {
  if (path.empty()) return std::optional<FilePlace>();
  Result<FilePlace> place = files.locate(board_path(path));
  if (place) return std::optional<FilePlace>(std::move(*place));
  const ErrorCode code = place.error().code;
  if (code == ErrorCode::kPathNotFound || code == ErrorCode::kBadName)
    return std::optional<FilePlace>();
  return place.error().within("cannot compare it with " + std::string(path));
}

// Whether `name`, in the data directory, is a node's last-call file, or might
// become one: "last*.dat" but for ASCII case.
bool is_node_file_name(std::string_view name) {
  const std::size_t ends = kNodeFilePrefix.size() + kNodeFileSuffix.size();
  return name.size() >= ends &&
         equal_ignoring_ascii_case(name.substr(0, kNodeFilePrefix.size()),
                                   kNodeFilePrefix) &&
         equal_ignoring_ascii_case(name.substr(name.size() - kNodeFileSuffix.size()),
                                   kNodeFileSuffix);
}

}  // namespace

std::optional<Error> bulletin_refusal(FileSystem& files, const BulletinConfig& config,
                                      Bulletin which) {
  Result<FilePlace> bulletin = files.locate(board_path(path_of(config, which)));
  if (!bulletin) return bulletin.error();

  const std::string_view own[] = {
      config.config_path, config.door_file_path, kTodayLogPath, kYesterdayLogPath,
      kDatePath,          kLastCallersStatePath, kLockFileName, kHistoryPath,
  };
  std::optional<FilePlace> date;
  std::optional<FilePlace> history;
  for (std::string_view path : own) {
    Result<std::optional<FilePlace>> place = place_of(files, path);
    if (!place) return place.error();
    if (!*place) continue;
    if (same_place(*bulletin, **place)) return kOwnFile;
    if (path == kDatePath) date = *place;
    if (path == kHistoryPath) history = *place;
  }
  // The node files, whatever their node, and what the history folder holds.
  if (date && bulletin->directory == date->directory &&
      is_node_file_name(bulletin->name)) {
    return kOwnFile;
  }
  if (history && history->itself && bulletin->directory == *history->itself)
    return kOwnFile;

  for (Bulletin other :
       {Bulletin::kToday, Bulletin::kYesterday, Bulletin::kLastCallers}) {
    if (other == which) continue;
    Result<std::optional<FilePlace>> place = place_of(files, path_of(config, other));
    if (!place) return place.error();
    if (*place && same_place(*bulletin, **place)) return kOtherBulletin;
  }
  return std::nullopt;
}

std::vector<WrittenFile> files_runs_write(const BulletinConfig& config,
                                          const std::optional<std::string>& node_file) {
  std::vector<WrittenFile> files = {
      {config.today_bulletin_path, "today's bulletin"},
      {config.yesterday_bulletin_path, "yesterday's bulletin"},
  };
  if (!config.last_callers_path.empty()) {
    files.push_back({config.last_callers_path, "the \"Last Callers\" bulletin"});
    files.push_back({std::string(kLastCallersStatePath), "the last callers"});
  }
  files.push_back({std::string(kTodayLogPath), "today's log"});
  files.push_back({std::string(kYesterdayLogPath), "yesterday's log"});
  files.push_back({std::string(kDatePath), "the date of the day"});
  if (node_file) files.push_back({*node_file, "the node's last call"});
  return files;
}

}  // namespace zorva
