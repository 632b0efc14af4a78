#include "history/history_folder.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <span>
#include <vector>

#include "bulletin/own_files.h"
#include "platform/clock.h"
#include "platform/names.h"

namespace zorva {
namespace {

// The length of every kept day's name: eight digits, a dot, three characters.
constexpr std::size_t kNameLength = 12;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_digit);
}

int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Whether `yyyymmdd` is eight digits that name a day of the calendar: "20010229"
// and "20261131" do not.
bool is_date(std::string_view yyyymmdd) {
  if (yyyymmdd.size() != 8 || !all_digits(yyyymmdd)) return false;
  return is_calendar_day({number(yyyymmdd.substr(0, 4)), number(yyyymmdd.substr(4, 2)),
                          number(yyyymmdd.substr(6, 2))});
}

// The eight digits of a kept day's name: its date, in the order that sorts days.
std::string_view date_of(std::string_view name) { return name.substr(0, 8); }

std::string history_path(std::string_view name) {
  return std::string(kHistoryPath) + "/" + std::string(name);
}

std::string keep_context(std::string_view path) {
  return "cannot keep the day's log in history: " + std::string(path);
}

// The context of what a name of the day holds that is not the day's log, which
// then goes under the next name.
std::string passed_context(std::string_view path) {
  return "the day's log goes under the next name in history: " + std::string(path);
}

// Whether `name` is what a copy into the history folder that was cut short left:
// a kept day's name with ".zorva-new" after it (replacement_path).
bool is_leftover(std::string_view name) {
  const std::string suffix = replacement_path("");
  return name.size() > kNameLength && is_kept_day_name(name.substr(0, kNameLength)) &&
         name.substr(kNameLength).starts_with(suffix);
}

enum class Comparison {
  kSame,           // the kept file holds the log's bytes
  kDifferent,      // it holds other bytes, or cannot be read: another name is used
  kLogUnreadable,  // today's log cannot be read, or no memory to compare: not kept
};

// Compares today's log with the file at `path`; a failure to read either is
// passed over.
Comparison compare_with_log(Env& env, const std::string& path) {
  // One block of memory, half for each file's bytes.
  constexpr std::size_t kHalf = kBlockSize / 2;
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBlockSize]);
  if (!block) {
    env.failures.pass_over(out_of_memory().within(keep_context(path)));
    return Comparison::kLogUnreadable;
  }
  const std::span<char> log_block(block.get(), kHalf);
  const std::span<char> kept_block(block.get() + kHalf, kHalf);
  auto log = env.files.open_input(kTodayLogPath);
  if (!env.succeeded(log, keep_context(kTodayLogPath)))
    return Comparison::kLogUnreadable;
  auto kept = env.files.open_input(path);
  if (!env.succeeded(kept, passed_context(path))) return Comparison::kDifferent;
  while (true) {
    Result<std::size_t> log_count = read_at_least(**log, log_block, log_block.size());
    if (!env.succeeded(log_count, keep_context(kTodayLogPath)))
      return Comparison::kLogUnreadable;
    Result<std::size_t> kept_count =
        read_at_least(**kept, kept_block, kept_block.size());
    if (!env.succeeded(kept_count, passed_context(path))) return Comparison::kDifferent;
    if (*log_count != *kept_count ||
        !std::equal(log_block.begin(), log_block.begin() + *log_count,
                    kept_block.begin())) {
      return Comparison::kDifferent;
    }
    if (*log_count < kHalf) return Comparison::kSame;
  }
}

// Whether the name `path` of the history folder holds a file of its own, not a
// symbolic link that leads elsewhere: where it leads is that name of the folder.
Result<bool> holds_own_file(FileSystem& files, const std::string& path) {
  Result<FilePlace> folder = files.locate(kHistoryPath);
  if (!folder) return folder.error();
  Result<FilePlace> place = files.locate(path);
  if (!place) return place.error();
  return place->directory == folder->itself &&
         equal_ignoring_ascii_case(place->name, path.substr(path.rfind('/') + 1));
}

// Gives today's log the first of the names of the day `date` that is free or
// holds its bytes already, in a regular file, and gives that name; nothing when
// the log was not kept. What is not a regular file is passed over and said.
std::optional<std::string> keep_log(Env& env, std::string_view date) {
  bool folder_made = false;
  for (int attempt = 1; attempt <= kKeptDayNames; ++attempt) {
    const std::string name = *kept_day_name(date, attempt);
    const std::string path = history_path(name);
    Result<NewName> added = env.files.add_name(kTodayLogPath, path);
    if (!added.ok() && added.error().code == ErrorCode::kPathNotFound && !folder_made) {
      folder_made = true;
      if (!env.succeeded(env.files.create_directory(kHistoryPath),
                         keep_context(kHistoryPath))) {
        return std::nullopt;
      }
      added = env.files.add_name(kTodayLogPath, path);
    }
    if (!added.ok()) {
      // A missing log is nothing to keep; the rename that follows says so.
      if (added.error().code != ErrorCode::kNotFound)
        env.failures.pass_over(added.error().within(keep_context(path)));
      return std::nullopt;
    }
    if (*added != NewName::kTaken) return name;
    Result<bool> own = holds_own_file(env.files, path);
    if (own && !*own)
      own = Error{ErrorCode::kRefused, "a symbolic link, not a regular file"};
    if (!env.succeeded(own, passed_context(path))) continue;
    switch (compare_with_log(env, path)) {
      case Comparison::kSame:
        return name;
      case Comparison::kLogUnreadable:
        return std::nullopt;
      case Comparison::kDifferent:
        break;
    }
  }
  env.failures.pass_over(
      Error{ErrorCode::kRefused, "all " + std::to_string(kKeptDayNames) +
                                     " names of the day are taken by other files"}
          .within(keep_context(history_path(*kept_day_name(date)))));
  return std::nullopt;
}

// Removes the days kept in the history folder, dated up to the day `kept` names
// (the one this rollover kept), beyond the newest `days` of them: every regular
// file under a name of such a day. Days dated after it (kept under a clock that
// ran ahead) neither count nor go, nor does anything that is no regular file; what
// a copy cut short left there goes. The folder is listed once, holding the names
// of no more than `days` + 1 days.
void remove_oldest_days(Env& env, int days, std::string_view kept) {
  using Name = std::array<char, kNameLength>;
  auto view = [](const Name& name) {
    return std::string_view(name.data(), name.size());
  };
  // The names of the newest days seen so far, and how many days they are.
  std::set<Name> newest;
  int dates = 0;
  auto remove = [&env](std::string_view name) {
    const std::string path = history_path(name);
    env.succeeded(env.files.remove_file(path),
                  "cannot remove an old day from history: " + path);
  };
  // Whether the name at `at` in `newest` is the only one of its day there.
  auto only_of_its_day = [&](std::set<Name>::iterator at) {
    const std::string_view date = date_of(view(*at));
    const auto next = std::next(at);
    return (at == newest.begin() || date_of(view(*std::prev(at))) != date) &&
           (next == newest.end() || date_of(view(*next)) != date);
  };
  const Status listed = env.files.list_directory_kinds(
      kHistoryPath, [&](std::string_view name, EntryKind kind) {
        if (kind == EntryKind::kOther) return;
        if (is_leftover(name)) return remove(name);
        if (!is_kept_day_name(name) || date_of(name) > date_of(kept)) return;
        Name entry;
        std::copy(name.begin(), name.end(), entry.begin());
        const auto [at, added] = newest.insert(entry);
        if (!added || !only_of_its_day(at) || ++dates <= days) return;
        // One day too many: the oldest goes, all its names.
        const Name oldest = *newest.begin();
        while (!newest.empty() &&
               date_of(view(*newest.begin())) == date_of(view(oldest))) {
          const Name gone = *newest.begin();
          newest.erase(newest.begin());
          if (date_of(view(gone)) != date_of(kept)) remove(view(gone));
        }
        --dates;
      });
  env.succeeded(listed,
                "cannot list the days kept in history: " + std::string(kHistoryPath));
}

}  // namespace

std::optional<std::string> kept_day_name(std::string_view date, int attempt) {
  if (!read_date_text(date) || attempt < 1 || attempt > kKeptDayNames)
    return std::nullopt;
  // The digits of "mm-dd-yyyy" in the order that sorts days.
  const std::string yyyymmdd = std::string(date.substr(6, 4)) +
                               std::string(date.substr(0, 2)) +
                               std::string(date.substr(3, 2));
  if (attempt == 1) return yyyymmdd + ".dat";
  const std::string digits = std::to_string(attempt);
  return yyyymmdd + "." + std::string(3 - digits.size(), '0') + digits;
}

bool is_kept_day_name(std::string_view name) {
  if (name.size() != kNameLength || name[8] != '.' || !is_date(name.substr(0, 8)))
    return false;
  const std::string_view extension = name.substr(9);
  if (equal_ignoring_ascii_case(extension, "dat")) return true;
  if (!all_digits(extension)) return false;
  const int attempt = number(extension);
  return attempt >= 2 && attempt <= kKeptDayNames;
}

std::vector<std::string> days_kept_after(FileSystem& files, std::string_view date) {
  std::vector<std::string> later;
  const std::optional<std::string> day = kept_day_name(date);
  if (!day) return later;
  const Status listed = files.list_directory_kinds(
      kHistoryPath, [&](std::string_view name, EntryKind kind) {
        if (kind != EntryKind::kOther && is_kept_day_name(name) &&
            date_of(name) > date_of(*day))
          later.emplace_back(name);
      });
  if (!listed) later.clear();
  std::sort(later.begin(), later.end());
  return later;
}

void keep_day(Env& env, std::string_view date, int days) {
  if (!kept_day_name(date)) {
    auto log = env.files.open_input(kTodayLogPath);
    if (!log.ok() && log.error().code == ErrorCode::kNotFound) return;
    env.failures.pass_over(
        Error{ErrorCode::kRefused,
              "date.dat held no date (mm-dd-yyyy) to name the day by; it stays in " +
                  std::string(kYesterdayLogPath) + " until the next rollover"}
            .within(keep_context(kTodayLogPath)));
    return;
  }
  if (std::optional<std::string> kept = keep_log(env, date))
    remove_oldest_days(env, days, *kept);
}

}  // namespace zorva
