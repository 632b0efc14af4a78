// The folder "history" of the data directory, where the rollover keeps each day's
// log for as many days as item 27 of the configuration says. doc/files.md
// describes the folder and its names for sysops.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/own_files.h"
#include "platform/env.h"

namespace zorva {

// How many names one day's log may be kept under: "yyyymmdd.dat" first, then
// "yyyymmdd.002" up to "yyyymmdd.099" when those before are taken by other files.
inline constexpr int kKeptDayNames = 99;

// Name `attempt` (1 to kKeptDayNames) under which the log of the day `date`
// (mm-dd-yyyy, as date.dat holds it) is kept: "12-21-2026" gives "20261221.dat",
// then "20261221.002" and so on. Nothing when `date` is no day of the calendar.
std::optional<std::string> kept_day_name(std::string_view date, int attempt = 1);

// Whether `name` is one that kept_day_name gives, for any date and attempt, its
// ".dat" in any case. A name of no real date ("20010229.dat") is not.
bool is_kept_day_name(std::string_view name);

// Keeps today's log in the history folder as the log of the day `date`, the
// stored date that the rollover closes, and then removes the oldest days kept
// there beyond the newest `days`. The log gets the first of the day's names that
// is free (the folder is made when it is missing) or that holds the same bytes
// already in a regular file; a name taken by another file is never replaced, and
// one taken by anything but a regular file (a symbolic link, even to today's log,
// a directory, a FIFO) is passed over and said. A log that is missing is nothing
// to keep. When `date` is no date, the log is not kept and the run says so: a name
// taken from a clock might put the day among the wrong ones. Days count by their
// dates (the names of one date are one day), and only those up to `date` count
// and go: a day dated later, kept under a clock that ran ahead, stays, as does
// anything but a regular file of zorva's names, and the day just kept; every
// failure is passed over and the rollover goes on.
void keep_day(Env& env, std::string_view date, int days);

// The names of the days kept in the history folder of `files` dated after the day
// `date` (mm-dd-yyyy), which no rollover counts or removes: days kept under a
// clock that ran ahead. In byte order; none when `date` is no date or the folder
// cannot be listed.
std::vector<std::string> days_kept_after(FileSystem& files, std::string_view date);

}  // namespace zorva
