// zorva's own files, named in this one place: the modules that keep them take
// their names from here, and no bulletin may be written over one of them.
// doc/files.md describes the files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caller/bulletin_config.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace zorva {

// In the data directory, the directory zorva runs in.
inline constexpr std::string_view kTodayLogPath = "lastcall.dat";
inline constexpr std::string_view kYesterdayLogPath = "yestcall.dat";
inline constexpr std::string_view kDatePath = "date.dat";
// The state file of the "Last Callers" bulletin.
inline constexpr std::string_view kLastCallersStatePath = "callers.dat";
// The folder of the days' logs kept, and everything in it.
inline constexpr std::string_view kHistoryPath = "history";
// Each node's last-call file: the prefix, the node, the suffix ("last2.dat"). No
// other file of zorva's begins with the prefix.
inline constexpr std::string_view kNodeFilePrefix = "last";
inline constexpr std::string_view kNodeFileSuffix = ".dat";
// And the lock's file, kLockFileName (platform/file_system.h).

// The bulletins that the configuration names: items 2, 3 and 25.
enum class Bulletin { kToday, kYesterday, kLastCallers };

// The path of the bulletin `which` as the configuration names it; empty for a
// Last Callers bulletin that it does not name.
const std::string& bulletin_path(const BulletinConfig& config, Bulletin which);

// The copies of each bulletin that item 28 may ask zorva to keep beside it.
enum class CopyForm {
  kAnsi,  // ".ANS": the ANSI form, with a SAUCE record
  kHtml,  // ".HTM": a web page of its own
};

// The copies that `copies` asks for, in the order a run writes them.
std::vector<CopyForm> copy_forms(const BulletinCopies& copies);

// The path of the `form` copy of the bulletin at `bulletin_path`, both as the
// configuration writes paths: the bulletin's, with the extension of the file's own
// name (what follows its last dot, a dot in first place not counting) replaced by
// ".ANS" or ".HTM", or that added where the name has none. "TODAY.TXT" gives
// "TODAY.ANS", "art\today" gives "art\today.ANS", ".today" gives ".today.ANS".
std::string copy_path(std::string_view bulletin_path, CopyForm form);

// Why the bulletin `which` may not be written where the configuration names it,
// or nothing when it may. A bulletin is refused as kRefused "names one of zorva's
// own files" when its path leads to the place (FileSystem::locate: by the name
// rule, after links, whatever the spelling) of the configuration file
// (config.config_path), the door information file, a file named above, any
// "last*.dat" of the data directory or anything in "history"; and as "names the
// other bulletin" when it leads to the place of another bulletin of the
// configuration. A path that cannot be located gives that failure, and so does a
// file that cannot be, "cannot compare it with <file>: <reason>"; a file in a
// missing directory, or an empty path, cannot be the bulletin's place.
std::optional<Error> bulletin_refusal(FileSystem& files, const BulletinConfig& config,
                                      Bulletin which);

// Why the `form` copy of the bulletin `which` may not be written at its copy_path,
// or nothing when it may: as kRefused "names one of zorva's own files" as for a
// bulletin, "names a bulletin" when it leads to the place of one of the
// configuration's bulletins (its own among them), and "names another copy as
// well" when another copy that item 28 asks for leads to the same place; and the
// failures of bulletin_refusal.
std::optional<Error> copy_refusal(FileSystem& files, const BulletinConfig& config,
                                  Bulletin which, CopyForm form);

// A file that runs write, and what it is, for a sysop: "today's log".
struct WrittenFile {
  std::string path;  // as the configuration or zorva names it
  std::string what;

  bool operator==(const WrittenFile&) const = default;
};

// The files that the runs of `config` write on one day or another, the node's
// last-call file `node_file` among them when there is one: the bulletins of
// items 2, 3 and 25 and the copies of each that item 28 asks for, the two logs,
// date.dat, and callers.dat with item 25. The lock's file and the history folder
// are not among them.
std::vector<WrittenFile> files_runs_write(const BulletinConfig& config,
                                          const std::optional<std::string>& node_file);

}  // namespace zorva
