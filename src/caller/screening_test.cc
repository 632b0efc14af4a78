/*
 * Checks screen_caller from the outside: whether it lists a caller and exactly what it prints on
 * the console. Each case joins a door record from door_of, a configuration from config_of and a
 * LastCall, then compares the returned verdict and the captured terminal output with one expected
 * line. The two builders start from a caller whom no check matches, so a case states only the
 * fields that matter to it. A second test covers a name too long to share a console line with the
 * words before it.
 */
#include "caller/screening.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/test_platform.h"

namespace zorva {
namespace {

// Builds the door record of an ordinary caller, then lays `changed` over it. An entry with an
// empty text blanks that line, which is how the cases get a caller without a name or alias, or a
// board without a sysop name.
DoorInfo door_of(const std::map<DoorLine, std::string>& changed = {}) {
  DoorInfo door;
  // These values keep clear of every check by default: the port is not "COM0:", neither name nor
  // alias equals the sysop's name, and neither is among config_of's default excluded names.
  // Altering one of them can change the result of many cases.
  const std::map<DoorLine, std::string> lines = {
      {DoorLine::kComPort, "COM1:"},       {DoorLine::kFullName, "John Smith"},
      {DoorLine::kSysopName, "THE SYSOP"}, {DoorLine::kAlias, "Smitty"},
      {DoorLine::kTotalCalls, "127"},      {DoorLine::kCallTime, "14:02"}};
  for (const auto& [line, text] : lines) door.lines[static_cast<int>(line) - 1] = text;
  // This has to run after the defaults are stored, or they would overwrite the case's own values.
  for (const auto& [line, text] : changed)
    door.lines[static_cast<int>(line) - 1] = text;
  return door;
}

// The flags are passed as text and not as bool, so that a case can try a spelling such as "y",
// which must not count as "Y". The names have defaults because few cases change them.
BulletinConfig config_of(const std::string& exclude_sysop,
                         const std::string& exclude_local,
                         const std::string& name_1 = "TEST CALLER",
                         const std::string& name_2 = "NEW USER",
                         const std::string& name_3 = "GUEST") {
  BulletinConfig config;
  config.exclude_sysop = exclude_sysop;
  config.exclude_local = exclude_local;
  config.excluded_name_1 = name_1;
  config.excluded_name_2 = name_2;
  config.excluded_name_3 = name_3;
  return config;
}

const std::string kListed;  // no console line

// Where a case satisfies two checks, the expected line shows which of them must win. THE SYSOP on
// COM0: with both flags "Y" expects the Sysop line, so swapping those two checks would fail here.
TEST(ScreenCallerTest, TheFirstMatchingCheckLeavesTheCallerOut) {
  using L = DoorLine;
  // Its name and time are empty and its number of calls is absent, so it equals only a door record
  // whose name and time are empty too.
  const LastCall no_last_call;
  // Equal to door_of() in all three fields, so an unchanged record is a repeat run. Changing one
  // field undoes the match: with "128" calls against "127" kept, the caller is listed.
  const LastCall same_call{"John Smith", "14:02", "127"};
  // A node's file written before it kept the number of calls.
  const LastCall same_name_and_time{"John Smith", "14:02"};
  const struct {
    const char* what;
    DoorInfo door;
    BulletinConfig config;
    LastCall last;
    // The expected console text without its line end. Being empty also stands for the verdict
    // "listed", so the two expectations below cannot contradict each other.
    std::string line;
  } cases[] = {
      {"an ordinary caller", door_of(), config_of("Y", "Y"), no_last_call, kListed},
      {"a repeat run", door_of(), config_of("Y", "Y"), same_call,
       "Not outputting bulleting for John Smith:  Duplicate."},
      {"another time of call", door_of({{L::kCallTime, "14:03"}}), config_of("Y", "Y"),
       same_call, kListed},
      // A board with a 12-hour clock: 09:45 in the evening after 09:45 in the
      // morning, one call later.
      {"the same time of call, one call later", door_of({{L::kTotalCalls, "128"}}),
       config_of("Y", "Y"), same_call, kListed},
      {"a number of calls that reads alike but is other bytes",
       door_of({{L::kTotalCalls, " 127"}}), config_of("Y", "Y"), same_call, kListed},
      {"a node's file of two lines: name and time as before", door_of(),
       config_of("Y", "Y"), same_name_and_time,
       "Not outputting bulleting for John Smith:  Duplicate."},
      {"a node's file of two lines, another number of calls",
       door_of({{L::kTotalCalls, "128"}}), config_of("Y", "Y"), same_name_and_time,
       "Not outputting bulleting for John Smith:  Duplicate."},
      {"an empty number of calls kept", door_of({{L::kTotalCalls, ""}}),
       config_of("Y", "Y"), LastCall{"John Smith", "14:02", ""},
       "Not outputting bulleting for John Smith:  Duplicate."},
      {"a repeat run by the sysop: the duplicate comes first",
       door_of({{L::kFullName, "THE SYSOP"}}),
       config_of("Y", "Y"),
       {"THE SYSOP", "14:02", "127"},
       "Not outputting bulleting for THE SYSOP:  Duplicate."},
      {"no last call: only empty name and time are a duplicate",
       door_of({{L::kFullName, ""}, {L::kCallTime, ""}}), config_of("N", "N"),
       no_last_call, "Not outputting bulleting for :  Duplicate."},
      {"the sysop by name", door_of({{L::kFullName, "THE SYSOP"}}), config_of("Y", "N"),
       no_last_call, "Not outputting bulletin for THE SYSOP: Sysop."},
      {"the sysop by alias, named by full name", door_of({{L::kAlias, "THE SYSOP"}}),
       config_of("Y", "N"), no_last_call,
       "Not outputting bulletin for John Smith: Sysop."},
      // An empty line 35 names no sysop: not the caller without an alias, nor the
      // one without a name.
      {"no sysop name and no alias", door_of({{L::kSysopName, ""}, {L::kAlias, ""}}),
       config_of("Y", "N"), no_last_call, kListed},
      {"no sysop name and no full name",
       door_of({{L::kSysopName, ""}, {L::kFullName, ""}}), config_of("Y", "N"),
       no_last_call, kListed},
      {"no sysop name: an excluded name still leaves the sysop out",
       door_of({{L::kSysopName, ""}, {L::kAlias, ""}, {L::kFullName, "GUEST"}}),
       config_of("Y", "N"), no_last_call,
       "Not outputting bulletin for GUEST:  Caller Excluded."},
      {"the sysop, flag a small y", door_of({{L::kFullName, "THE SYSOP"}}),
       config_of("y", "N"), no_last_call, kListed},
      {"the sysop, flag N", door_of({{L::kFullName, "THE SYSOP"}}), config_of("N", "N"),
       no_last_call, kListed},
      {"the sysop before a local login",
       door_of({{L::kFullName, "THE SYSOP"}, {L::kComPort, "COM0:"}}),
       config_of("Y", "Y"), no_last_call,
       "Not outputting bulletin for THE SYSOP: Sysop."},
      {"a local login", door_of({{L::kComPort, "COM0:"}}), config_of("N", "Y"),
       no_last_call, "Not outputting bulletin for John Smith:  Local Login."},
      {"a local login, flag off", door_of({{L::kComPort, "COM0:"}}),
       config_of("N", "N"), no_last_call, kListed},
      {"com0: in small letters", door_of({{L::kComPort, "com0:"}}), config_of("N", "Y"),
       no_last_call, kListed},
      {"COM0 without its colon", door_of({{L::kComPort, "COM0"}}), config_of("N", "Y"),
       no_last_call, kListed},
      {"COM0: and a blank", door_of({{L::kComPort, "COM0: "}}), config_of("N", "Y"),
       no_last_call, kListed},
      {"a local login before an excluded name",
       door_of({{L::kComPort, "COM0:"}, {L::kFullName, "GUEST"}}), config_of("N", "Y"),
       no_last_call, "Not outputting bulletin for GUEST:  Local Login."},
      {"excluded name 1", door_of({{L::kFullName, "TEST CALLER"}}), config_of("N", "N"),
       no_last_call, "Not outputting bulletin for TEST CALLER:  Caller Excluded."},
      {"excluded name 2", door_of({{L::kFullName, "NEW USER"}}), config_of("N", "N"),
       no_last_call, "Not outputting bulletin for NEW USER:  Caller Excluded."},
      {"excluded name 3", door_of({{L::kFullName, "GUEST"}}), config_of("N", "N"),
       no_last_call, "Not outputting bulletin for GUEST:  Caller Excluded."},
      {"an excluded name in other case", door_of({{L::kFullName, "Guest"}}),
       config_of("N", "N"), no_last_call, kListed},
      {"an alias equal to an excluded name", door_of({{L::kAlias, "GUEST"}}),
       config_of("N", "N"), no_last_call, kListed},
      {"an empty excluded name, an empty name", door_of({{L::kFullName, ""}}),
       config_of("N", "N", "A", "", "B"), no_last_call,
       "Not outputting bulletin for :  Caller Excluded."},
      {"an empty excluded name, a name", door_of(), config_of("N", "N", "A", "", "B"),
       no_last_call, kListed},
  };
  for (const auto& c : cases) {
    // A new terminal for each case keeps the output of earlier cases out of the comparison.
    CaptureTerminal terminal;
    Console console(terminal);
    const bool listed = screen_caller(console, c.door, c.config, c.last);
    EXPECT_EQ(listed, c.line.empty()) << c.what;
    // Compares the whole output, so an extra line fails the case, as does any output for a listed
    // caller.
    EXPECT_EQ(terminal.out, c.line.empty() ? "" : c.line + "\n") << c.what;
  }
}

TEST(ScreenCallerTest, ALongNameStartsANewConsoleLine) {
  CaptureTerminal terminal;
  Console console(terminal);
  // The parentheses matter: with braces this would be a string of two characters, not 60 times
  // 'N'.
  const std::string name(60, 'N');
  // With both flags "N" and an empty last call, only the first excluded name can match.
  EXPECT_FALSE(screen_caller(console, door_of({{DoorLine::kFullName, name}}),
                             config_of("N", "N", name), LastCall{}));
  // The words before the name take 28 bytes, and 28 + 60 = 88 do not fit on one line, so the break
  // comes before the name and does not split it. The name and the 19 bytes after it, 79 in all,
  // must stay together on the second line.
  EXPECT_EQ(terminal.out,
            "Not outputting bulletin for \n" + name + ":  Caller Excluded.\n");
}

}  // namespace
}  // namespace zorva
