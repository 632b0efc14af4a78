/*
 * Compares the whole command line with three fixed words and returns a view of constant text, or
 * nullopt, on which main() goes on to use it as a configuration path.
 */
#include "run/help.h"

namespace zorva {
namespace {

// Adjacent literals join into one string, so each line carries its own newline. The help test
// searches for the --new-day and --check usage lines with their seven-space indent, and for a
// newline at the end.
constexpr std::string_view kHelp =
    "Usage: zorva CONFIGURATION-FILE\n"
    "       zorva --new-day CONFIGURATION-FILE\n"
    "       zorva --check CONFIGURATION-FILE\n"
    "       zorva --help | -h | --version\n"
    "\n"
    "The board runs zorva after every call, in the directory where zorva keeps its\n"
    "data files. zorva reads the DOOR.SYS file that the configuration file names,\n"
    "adds the caller to the day's log (lastcall.dat) and rewrites the \"Who Called\n"
    "Today?\" bulletin. On the first call of a new day it first turns the log into\n"
    "yesterday's (yestcall.dat) and writes the \"Who Called Yesterday?\" bulletin.\n"
    "Callers the configuration leaves out, and a second run for the same call, are\n"
    "not listed.\n"
    "\n"
    "zorva --new-day turns the day without a call, run in the same directory by\n"
    "the board's nightly event, cron or a systemd timer just after midnight. It\n"
    "does all that the first call of a new day does but list a caller: yesterday's\n"
    "log and bulletin, and today's bulletin without callers. On a day already\n"
    "begun it changes nothing. It reads the configuration file, not DOOR.SYS.\n"
    "\n"
    "zorva --check, run in the same directory, says what a run would do now for\n"
    "the DOOR.SYS the configuration file names (whether the caller is listed,\n"
    "whether the day turns, which files it would create or replace) and every\n"
    "problem it sees, each on a line that starts with \"problem:\". It writes\n"
    "nothing. Its exit status: 0 when it sees no problem, 1 when a run would end\n"
    "with the usage message, 2 for any other problem.\n"
    "\n"
    "Exit status: 0 when the run did its work, 1 when the configuration file or the\n"
    "door information file could not be read, 2 when a step failed (each failure\n"
    "is one line on standard error).\n"
    "\n"
    "More in the manual page, zorva(1), and in the README, doc/files.md and\n"
    "doc/boards.md (installed in share/doc/zorva/).\n";

// ZORVA_VERSION has to expand to a string literal, as it is joined to its neighbours at compile
// time.
constexpr std::string_view kVersion = "zorva " ZORVA_VERSION "\n";

}  // namespace

// The views point at literals that last for the whole program, so the result outlives
// command_line. Case and spaces count: "--version " with its trailing space gives nullopt.
std::optional<std::string_view> answer_to(std::string_view command_line) {
  if (command_line == "--help" || command_line == "-h") return kHelp;
  if (command_line == "--version") return kVersion;
  return std::nullopt;
}

}  // namespace zorva
